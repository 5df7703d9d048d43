// The two-phase flow models on plain inputs: the Beggs-Brill flow-pattern
// map, holdup and friction exponent, and the homogeneous model.

#include "vurex/units/TwoPhaseFlow.h"
#include "vurex/core/Engineering.h"
#include "vurex/value/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>

namespace Vurex::Units {
// Readable patterns in failure messages.
void PrintTo(FlowPattern pattern, std::ostream* out) {
  *out << patternName(pattern);
}
} // namespace Vurex::Units

namespace {

using Vurex::Value;
using namespace Vurex::Units;

// NaN marks a figure that a row leaves out. Zero could not serve, because a row may expect it, as
// the downhill distributed row does for C and the gas-only result does not state psi at all.
constexpr double unchecked = std::numeric_limits<double>::quiet_NaN();

// Inputs of a horizontal 40 mm pipe with water-like liquid and gas.
TwoPhaseFlowInputs inputs(double lambda, double Fr, double NLv, double theta) {
  // Only lambda, Fr, NLv and theta vary; the rest is fixed and not made consistent with them. The
  // mixture density stays 300 whatever lambda is, and rhoMixture * v * At would be about 0.754
  // kg/s while mdot is 0.5. A Reynolds number built from the mass flow therefore differs from one
  // built from the velocity, and the tests can tell which was used.
  TwoPhaseFlowInputs in;
  in.lambda = Value(lambda);
  in.Fr = Value(Fr);
  in.NLv = Value(NLv);
  in.theta = Value(theta);
  in.rhoMixture = Value(300.0, "kg/m3");
  in.rhoVapour = Value(4.0, "kg/m3");
  in.muL = Value(1e-3, "Pa*s");
  in.muV = Value(1.5e-5, "Pa*s");
  in.v = Value(2.0, "m/s");
  in.di = Value(0.04, "m");
  in.At = Value(std::numbers::pi * 0.04 * 0.04 / 4.0, "m2");
  in.ed = Value(1.1425e-3);
  in.mdot = Value(0.5, "kg/s");
  return in;
}

// Half a unit of the sixth significant digit of the published figures.
void expectFigure(double actual, double expected, const std::string& what) {
  // The tolerance is absolute below one and relative above it: 0.468705 is held to 6e-7, 97.5284
  // to about 5.9e-5. A NaN result still fails against a stated figure, since no comparison with
  // NaN holds.
  if (std::isnan(expected)) return;
  EXPECT_NEAR(actual, expected, 6e-7 * std::max(1.0, std::fabs(expected))) << what;
}

// At lambda 0.3 the limits are L1 = 0.468705 and L2 = 97.5284, so Fr 5 is intermittent, 500 lies
// above L2 and is distributed, and 0.2 lies below L1 and is segregated. The first two rows place
// the gas limit: 0.005 is gas only, while 0.01 itself already goes through the map. The downhill
// holdup 0.368454 is the horizontal 0.431491 times psi 0.853908.
TEST(TwoPhaseFlowTest, BeggsBrillBranches) {
  struct Case {
    const char* name;
    double lambda, Fr, NLv, theta;
    FlowPattern pattern;
    // These defaults let a row state just the figures it has; expectFigure skips the others.
    double L1 = unchecked, L2 = unchecked, C = unchecked, psi = unchecked, hL = unchecked,
           y = unchecked, S = unchecked;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "wet gas",                 .lambda = 0.005, .Fr = 5,   .NLv = 1, .theta = 0,    .pattern = FlowPattern::gasOnly, .hL = 0.005},
      {.name = "lambda at the gas limit", .lambda = 0.01,  .Fr = 5,   .NLv = 1, .theta = 0,    .pattern = FlowPattern::segregated},
      {.name = "horizontal intermittent", .lambda = 0.3,   .Fr = 5,   .NLv = 1, .theta = 0,    .pattern = FlowPattern::intermittent, .L1 = 0.468705, .L2 = 97.5284, .psi = 1, .hL = 0.431491, .S = 0.376200},
      {.name = "downhill intermittent",   .lambda = 0.3,   .Fr = 5,   .NLv = 1, .theta = -0.1, .pattern = FlowPattern::intermittent, .C = 0.824836, .psi = 0.853908, .hL = 0.368454},
      {.name = "downhill distributed",    .lambda = 0.3,   .Fr = 500, .NLv = 1, .theta = -0.1, .pattern = FlowPattern::distributed, .C = 0, .psi = 1, .hL = 0.361791},
      {.name = "uphill segregated",       .lambda = 0.3,   .Fr = 0.2, .NLv = 5, .theta = 0.1,  .pattern = FlowPattern::segregated, .hL = 1, .y = 0.3, .S = 0.235651},
  };
  // clang-format on
  for (const Case& k : cases) {
    const TwoPhaseFlowInputs in = inputs(k.lambda, k.Fr, k.NLv, k.theta);
    const TwoPhaseFlowResult out = beggsBrillFlow(in);
    EXPECT_EQ(out.pattern, k.pattern) << k.name;
    expectFigure(out.L1.value(), k.L1, std::string(k.name) + " L1");
    expectFigure(out.L2.value(), k.L2, std::string(k.name) + " L2");
    expectFigure(out.C.value(), k.C, std::string(k.name) + " C");
    expectFigure(out.psi.value(), k.psi, std::string(k.name) + " psi");
    expectFigure(out.hL.value(), k.hL, std::string(k.name) + " hL");
    expectFigure(out.y.value(), k.y, std::string(k.name) + " y");
    expectFigure(out.S.value(), k.S, std::string(k.name) + " S");
    // The gas-only result has to leave the loop body early, because the mixture relations further
    // down do not describe it.
    if (k.pattern == FlowPattern::gasOnly) {
      // The vapour alone: its density, its viscosity, the mass flow.
      EXPECT_EQ(out.rho.value(), 4.0) << k.name;
      // Built from the mass flow, 0.5 * 0.04 / (1.5e-5 * 1.2566e-3) gives about 1.06e6. The
      // friction factor is then that of this number alone, with no slip exponent.
      const Value Re = in.mdot * in.di / (in.muV * in.At);
      EXPECT_NEAR(out.Re.value(), Re.value(), 1e-9 * Re.value()) << k.name;
      EXPECT_EQ(out.f.value(), frictionFactor(out.Re, in.ed).value()) << k.name;
      continue;
    }
    // The no-slip mixture's friction, corrected by the slip.
    EXPECT_EQ(out.rho.value(), 300.0) << k.name;
    // The viscosities are weighted by the no-slip liquid fraction, not by the holdup. For lambda
    // 0.3 this gives 3.105e-4 Pa*s and a Reynolds number of about 77300.
    const double muM = k.lambda * 1e-3 + (1.0 - k.lambda) * 1.5e-5;
    EXPECT_NEAR(out.muM.value(), muM, 1e-15) << k.name;
    EXPECT_NEAR(out.Re.value(), 300.0 * 2.0 * 0.04 / muM, 1e-9 * out.Re.value()) << k.name;
    // The holdup used here is the final one, after psi. The uphill row has hL = 1, so y is lambda
    // itself, 0.3.
    EXPECT_NEAR(out.y.value(), k.lambda / (out.hL.value() * out.hL.value()), 1e-15) << k.name;
    EXPECT_NEAR(out.f.value(), out.fns.value() * std::exp(out.S.value()), 1e-15) << k.name;
    // C and the horizontal holdup hL0 have lower bounds, zero and lambda. The bound on hL0
    // concerns the value before the inclination correction, so hL is not checked against it here.
    EXPECT_GE(out.C.value(), 0.0) << k.name;
    EXPECT_GE(out.hL0.value(), k.lambda) << k.name;
  }
}

// Both limits belong to the intermittent pattern. The first call supplies L1 and L2, which are fed
// back as Froude numbers; this relies on the limits not moving with Fr. std::nextafter gives the
// neighbouring double, so a single step below L1 must turn segregated and a single step above L2
// distributed, which leaves no room for a tolerance in the comparisons.
TEST(TwoPhaseFlowTest, FroudeNumberOnTheLowerBoundaryIsIntermittent) {
  TwoPhaseFlowInputs in = inputs(0.3, 5, 1, 0);
  const TwoPhaseFlowResult first = beggsBrillFlow(in);
  in.Fr = first.L1;
  EXPECT_EQ(beggsBrillFlow(in).pattern, FlowPattern::intermittent);
  in.Fr = Value(std::nextafter(first.L1.value(), 0.0));
  EXPECT_EQ(beggsBrillFlow(in).pattern, FlowPattern::segregated);
  in.Fr = Value(std::nextafter(first.L2.value(), 1e3));
  EXPECT_EQ(beggsBrillFlow(in).pattern, FlowPattern::distributed);
  in.Fr = first.L2;
  EXPECT_EQ(beggsBrillFlow(in).pattern, FlowPattern::intermittent);
}

// The logarithm applies strictly between 1 and 1.2, and both ends use the general formula. The two
// logarithm rows agree with ln(2.2 y - 1.2): 1.22 at y = 1.1 and 1.44 at 1.2. The linear row is 16
// y, 0.08 at 0.005.
TEST(TwoPhaseFlowTest, FrictionExponentCases) {
  struct Case {
    const char* name;
    double y;
    double S;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "y 1, general formula",           .y = 1.0,   .S = 0.0},
      {.name = "y 1.1, logarithm",               .y = 1.1,   .S = std::log(1.22)},
      {.name = "y 1.2, general formula again",   .y = 1.2,   .S = 0.365473},
      {.name = "y just below 1.2, logarithm",    .y = 1.2 - 1e-12, .S = std::log(1.44)},
      {.name = "y small, linear",                .y = 0.005, .S = 0.08},
      {.name = "y 0.3, general formula",         .y = 0.3,   .S = 0.235651},
  };
  // clang-format on
  for (const Case& k : cases) {
    const double S = frictionExponent(Value(k.y)).value();
    EXPECT_NEAR(S, k.S, 6e-7) << k.name;
  }
  // The general formula at 1.2 is not ln 1.44.
  EXPECT_GT(std::fabs(frictionExponent(Value(1.2)).value() - std::log(1.44)), 5e-4);
}

// This model has no gas-only case: lambda 0.005, which the other model treats as vapour alone,
// still gets the mixture density and the weighted viscosity, 1.9925e-5 Pa*s. The holdup equals
// lambda, and the friction factor carries no slip exponent.
TEST(TwoPhaseFlowTest, HomogeneousModel) {
  for (const double lambda : {0.005, 0.3, 0.9}) {
    const TwoPhaseFlowInputs in = inputs(lambda, 5, 1, 0.2);
    const TwoPhaseFlowResult out = homogeneousFlow(in);
    const std::string name = "lambda " + std::to_string(lambda);
    EXPECT_EQ(out.hL.value(), lambda) << name;
    EXPECT_EQ(out.rho.value(), 300.0) << name;
    const double muM = lambda * 1e-3 + (1.0 - lambda) * 1.5e-5;
    EXPECT_NEAR(out.muM.value(), muM, 1e-18) << name;
    const double Re = 300.0 * 2.0 * 0.04 / muM;
    EXPECT_NEAR(out.Re.value(), Re, 1e-12 * Re) << name;
    EXPECT_EQ(out.f.value(), frictionFactor(out.Re, in.ed).value()) << name;
  }
}

} // namespace
