// A converged column on a two-component list whose vapour pressures differ
// by a factor of three: component and energy balances, the signs of the
// duties, the temperature profile and the separation, for a liquid and for
// a two-phase feed; and the Jacobian of its simultaneous system.

#include "ColumnTestSupport.h"
#include "vurex/test/JacobianCheck.h"

namespace {

using namespace columntest;

class ColumnPhysicsTest : public TwoComponentTest {
 protected:
  InTemporaryDirectory directory;
};

const std::vector<double> equimolar{0.5, 0.5};
constexpr double atmosphere = 101325.0;

TEST_F(ColumnPhysicsTest, AConvergedColumnClosesItsBalancesAndSeparates) {
  struct Case {
    const char* name;
    double alfa; // vapour fraction of the feed
  };
  const Case cases[] = {{"liquid feed at its bubble point", 0.0}, {"two-phase feed", 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColumnHost h(columnSettings(10, 4));
    Stream& F = h.stream("F");
    const double T = c.alfa == 0.0 ? bubbleTemperature(equimolar, atmosphere)
                                   : temperatureAtVapourFraction(F, equimolar, atmosphere, c.alfa);
    feed(F, equimolar, 1.0, T, atmosphere);
    h.host->setup();
    h.column->calculate(0);
    Column& col = *h.column;
    EXPECT_TRUE(col.errors().empty()) << ::testing::PrintToString(col.errors());
    EXPECT_NEAR(col.Q("alfa").value(), c.alfa, 0.02);

    Stream& DV = h.stream("DV");
    Stream& D = h.stream("D");
    Stream& B = h.stream("B");
    const double tolerance = col.seqTol.value();
    for (int i : {light, heavy}) {
      SCOPED_TRACE(i);
      const double in = ndotOf(F, i);
      EXPECT_NEAR(ndotOf(DV, i) + ndotOf(D, i) + ndotOf(B, i), in, tolerance * in);
    }
    // Duties are inlet minus outlet enthalpy flows.
    const double balance =
        enthalpyFlowOf(F) - enthalpyFlowOf(DV) - enthalpyFlowOf(D) - enthalpyFlowOf(B);
    const double Q1 = col.Q1.value();
    const double QN = col.QN.value();
    EXPECT_GT(Q1, 0.0);
    EXPECT_LT(QN, 0.0);
    EXPECT_NEAR(balance, Q1 + QN, 1e-6 * std::fabs(Q1));

    for (std::size_t k = 1; k < col.T.size(); ++k)
      EXPECT_GE(col.T[k].value(), col.T[k - 1].value()) << "T[" << k << "]";
    const auto x = [](Stream& s) { return s.totalPhase()->frac(light).value(); };
    const double distillate = (ndotOf(DV, light) + ndotOf(D, light)) / (ndotOf(DV) + ndotOf(D));
    EXPECT_GT(distillate, x(F) + 0.2);
    EXPECT_LT(x(B), x(F) - 0.2);
    EXPECT_NEAR(col.BRs.value(), ndotOf(h.inner("BV")) / ndotOf(B), 1e-12);
    // The profiles: condenser, stages from the top, reboiler.
    const std::size_t last = col.T.size() - 1;
    EXPECT_EQ(col.T[0].value(), col.Q("COND.T").value());
    EXPECT_EQ(col.V[0].value(), ndotOf(h.inner("DV")));
    EXPECT_EQ(col.L[0].value(), ndotOf(h.inner("DL")));
    EXPECT_EQ(col.T[5].value(), col.at("STRIP:S[0]").Q("T").value());
    EXPECT_EQ(col.V[4].value(),
              ndotOf(streamOf(dynamic_cast<FlowSheet&>(col.at("ENRICH")), "A[3]")));
    EXPECT_EQ(col.T[last].value(), col.Q("REB.T").value());
    EXPECT_EQ(col.L[last].value(), ndotOf(h.inner("B")));
    EXPECT_EQ(Q1, col.Q("COND.duty").value());
    EXPECT_EQ(QN, col.Q("REB.duty").value());
    for (const char* section : {"ENRICH", "STRIP"}) {
      const auto& errors = dynamic_cast<Model&>(col.at(section)).errors();
      EXPECT_EQ(std::count(errors.begin(), errors.end(), "non-adiabatic equilibrium stage"), 0)
          << section;
    }
  }
}

// The simultaneous system of a 4-stage column (the assignments and the
// residuals of every unit) at a point away from the solution.
TEST_F(ColumnPhysicsTest, JacobianOfTheSimultaneousSystemMatchesDifferences) {
  ColumnHost h(columnSettings(4, 2));
  feed(h.stream("F"), equimolar, 1.0, bubbleTemperature(equimolar, atmosphere), atmosphere);
  h.host->setup();
  h.column->go(1, 0);
  ObjectiveNleAd& objective = *h.column->objective();
  ASSERT_GT(objective.size(), 20u);
  // Moved off the solution; every vapour fraction moved inside (0, 1), away
  // from the kink of the clipped phase fractions at 0.
  std::vector<double> x(objective.size());
  objective.init(x.data());
  const double factors[] = {1.001, 0.999, 1.0};
  for (unsigned i = 0; i < objective.size(); ++i) {
    const std::string name = objective.unknownName(i);
    if (name.size() >= 5 && name.compare(name.size() - 5, 5, "/alfa") == 0)
      x[i] = 0.02 + 0.9 * x[i];
    else
      x[i] *= factors[i % 3];
  }
  objective.scalex(x.data());
  jacobiancheck::DifferenceCheck check;
  check.relativeStep = 1e-5;
  const std::vector<double> f =
      jacobiancheck::expectJacobianMatchesDifferencesAt(objective, x, check);
  EXPECT_GT(jacobiancheck::squaredNorm(f), 0.0);
}

} // namespace
