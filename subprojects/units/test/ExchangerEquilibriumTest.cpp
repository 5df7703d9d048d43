// The exchangers with an equilibrium reaction (the water-gas shift on the
// hot side): the Jacobian of the unit's system, rates included, against
// finite differences of its residuals away from the solution.

#include "ExchangerTestSupport.h"
#include "ReactionTestSupport.h"

#include "vurex/units/Exchanger.h"
#include "vurex/units/MultiExchanger.h"
#include "vurex/units/Reaction.h"

#include <gtest/gtest.h>

namespace {

using namespace exchangertest;

// Components: 0 CO2, 1 CH4, 2 H2O, 3 N2, 4 O2, 5 CO, 6 H2.
const Feed syngas{.z = {0.1, 0.0, 0.3, 0.3, 0.0, 0.1, 0.2}, .mdot = 1.0, .T = 700.0, .P = 5e5};
const Feed nitrogen{.z = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}, .mdot = 1.5, .T = 300.0, .P = 3e5};

Defaults withShift(const char* tag) {
  Defaults defaults(tag, "test exchanger");
  defaults.setInteger("nReactions", 1);
  defaults.setString("embeddedTypeReactions[0]", "ReactionWaterGasShiftEquilibrium");
  return defaults;
}

class ExchangerEquilibriumTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    registerReactions();
    reactiontest::fillComponents({"CO2", "CH4", "H2O", "N2", "O2", "CO", "H2"});
  }
};

template <class U>
void expectExactJacobian(U& unit, const std::string& rate) {
  testing::internal::CaptureStdout();
  unit.go(1, 0);
  unit.go(2, 0);
  testing::internal::GetCapturedStdout();
  const unsigned n = unit.size();
  ASSERT_EQ(unit.unknownName(n - 1), rate);
  EXPECT_EQ(unit.residualCount(), n);
  const double norm = expectJacobianMatchesDifferences(unit, {1.01, 0.98, 1.02, 0.99, 0.97, 1.03});
  EXPECT_GT(norm, 1e-12);
}

TEST_F(ExchangerEquilibriumTest, MultiExchangerJacobianWithAnEquilibriumReaction) {
  ExchangerCase<MultiExchanger> c(withShift("MX"), {syngas, nitrogen});
  c.unit.reactionSides[0] = 0;
  expectExactJacobian(c.unit, "reaction[0].conv");
}

TEST_F(ExchangerEquilibriumTest, ExchangerJacobianWithAnEquilibriumReaction) {
  ExchangerCase<Exchanger> c(withShift("HX"), {syngas, nitrogen});
  expectExactJacobian(c.unit, "reaction[0].conv");
}

} // namespace
