// The liquid phases over the activity models: what they report, their copies,
// the rebuilding after a restore, and the model's results through the phase.

#include "ActivitySupport.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/ActivityUnifac.h"
#include "vurex/phases/PhaseActivity.h"
#include "vurex/test/ErrorMessage.h"

#include <algorithm>
#include <memory>
#include <string>

namespace activitytest {
namespace {

using Nrtl1Phase = PhaseActivity<Phase::Activity::Nrtl1>;
using Nrtl2Phase = PhaseActivity<Phase::Activity::Nrtl2>;
using UnifacPhase = PhaseActivity<Phase::Activity::Unifac>;

Defaults plain() {
  return Defaults("L", "activity phase");
}

class PhaseActivityTest : public ActivityTest {
 protected:
  void SetUp() override { fillMethaneWater(); }
};

// Built without settings, an activity phase is a liquid and reports the
// type name of its model, like the generic phase over the same model.
TEST_F(PhaseActivityTest, BuiltWithoutSettings) {
  // clang-format off
  const struct { const char* typeName; std::unique_ptr<Phase::Generic> phase; } cases[] = {
      {"PhaseNrtl1", std::make_unique<Nrtl1Phase>(plain(), 0, nullptr, nullptr, nullptr)},
      {"PhaseNrtl2", std::make_unique<Nrtl2Phase>(plain(), 0, nullptr, nullptr, nullptr)},
      {"PhaseUnifac", std::make_unique<UnifacPhase>(plain(), 0, nullptr, nullptr, nullptr)},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeName);
    EXPECT_EQ(c.phase->type(), c.typeName);
    EXPECT_EQ(int(c.phase->phaseType()), PhaseType::liquid);
    EXPECT_EQ(dynamic_cast<Phase::Ideal&>(c.phase->model()).phaseType(), PhaseType::liquid);
  }
}

// The copy is the generic phase over the same model class, with the same
// values, the same type name and a model of its own.
TEST_F(PhaseActivityTest, CloneIsTheGenericPhase) {
  binaryNrtl1(0.3, 0.3);
  Nrtl1Phase source(plain(), 0, nullptr, nullptr, nullptr);
  source.ndot = Value(2.5, "kmol/s");
  source.x[0] = Value(0.5);
  source.x[1] = Value(0.5);
  source.prepare(kelvin(300));

  const std::unique_ptr<Node> node = source.clone();
  EXPECT_EQ(dynamic_cast<Nrtl1Phase*>(node.get()), nullptr);
  auto* copy = dynamic_cast<PhaseGeneric<Phase::Activity::Nrtl1>*>(node.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->type(), "PhaseNrtl1");
  EXPECT_EQ(int(copy->phaseType()), PhaseType::liquid);
  EXPECT_EQ(copy->ndot.value(), 2.5);
  EXPECT_EQ(copy->x[1].value(), 0.5);
  EXPECT_NE(&copy->model(), &source.model());

  // The copy's model starts afresh and computes as the source's did.
  auto& model = dynamic_cast<Phase::Activity::Nrtl1&>(copy->model());
  EXPECT_EQ(model.gamma(0).value(), 0.0);
  copy->prepare(kelvin(300));
  EXPECT_NEAR(model.gamma(0).value(), 1.8939558, 1e-7);
}

TEST_F(PhaseActivityTest, InitializeNonPersistentsWithoutComponents) {
  Nrtl1Phase phase(plain(), 0, nullptr, nullptr, nullptr);
  components.clear();
  EXPECT_EQ(messageOf([&] { phase.initializeNonPersistents(); }),
            "Error was thrown by function: "
            "PhaseGeneric<class Phase::Activity::Nrtl1>::initializeNonPersistents\n"
            "Generic Run-Time error: No components defined\n");
}

// Through the phase: fugacities with the activity coefficients, enthalpy
// with the excess enthalpy, and the error trail of a refused parameter set.
TEST_F(PhaseActivityTest, ModelResultsThroughThePhase) {
  binaryNrtl1(0.3, 0.3);
  Nrtl1Phase phase(plain(), 0, nullptr, nullptr, nullptr);
  phase.x[0] = Value(0.5);
  phase.x[1] = Value(0.5);
  const Value P = pascal(1e5), T = kelvin(300);
  phase.prepare(T);
  phase.preparefugacity(P, T);
  EXPECT_NEAR(phase.fugacity(0).value(), std::log(components[0]->kvli(T, P).value() * 1.8939558),
              1e-7);
  EXPECT_NEAR(phase.fugacity(1).value(), std::log(components[1]->kvli(T, P).value() * 1.6414454),
              1e-7);

  Phase::Ideal ideal;
  ideal.setPhaseType(PhaseType::liquid);
  std::vector<Value> x = fractions({0.5, 0.5});
  EXPECT_NEAR(phase.calculate_H(P, T).value(),
              ideal.calculate_H_(P, T, Vector(x)).value() + 980724.6, 0.05);

  clearActivityParameters();
  Nrtl1Phase empty(plain(), 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(messageOf([&] { empty.prepare(T); }),
            "Error was thrown by function: Phase::Activity::Nrtl1::computeTau\n"
            "Generic Run-Time error: NCOMPONENTS == ParametersNrtl1::size()\n"
            "Called from function: Phase::Activity::Nrtl::setTemperature\n"
            "Called from function: Phase::Activity::Nrtl::prepare\n");
}

} // namespace
} // namespace activitytest
