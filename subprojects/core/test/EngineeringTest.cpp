/*
 * Checks the engineering helpers for mean temperature differences, friction, pressure drop and
 * guarding of values, both in value and in derivative. Small wrappers (mean, friction,
 * runPressureDrop) take and return plain doubles, so tables can state expected numbers. The
 * derivative tests seed each argument with its own direction and compare the result with finite
 * differences of those same wrappers, or with slopes written by hand where differences would not
 * do.
 */
#include "vurex/core/Engineering.h"

#include "vurex/core/Model.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/value/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Vurex::Value;

const double nan = std::numeric_limits<double>::quiet_NaN();
// The expected values of the smooth clamp below are written as multiples of this.
const double eps = 1e-5; // minimumPressure [Pa]

// A model that only collects the warnings the helpers log.
class LogModel : public Model {
 public:
  // Built without store, parent or root, so it can stand alone in a test.
  LogModel() : Model(Defaults("U", "unit"), 0, nullptr, nullptr, nullptr) {}
  int category() const override { return 3; }
  void calculate(int) override {}
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }
};

Value kelvin(double x) {
  return Value(x, "K");
}
Value pascal(double x) {
  return Value(x, "Pa");
}

// Central differences of f's SI value with respect to its two arguments.
std::vector<double> centralDifferences(const std::function<double(double, double)>& f, double a,
                                       double b) {
  // The step is relative for large arguments and at least 1e-6 for small ones: 1e5 gives 0.1, and
  // 0.2 gives 1e-6. For arguments far below 1 the floor is coarse, so the friction tests choose
  // their own roughness step.
  const double ha = 1e-6 * std::max(1.0, std::fabs(a));
  const double hb = 1e-6 * std::max(1.0, std::fabs(b));
  return {(f(a + ha, b) - f(a - ha, b)) / (2 * ha), (f(a, b + hb) - f(a, b - hb)) / (2 * hb)};
}

// ---- mean temperature difference --------------------------------------------------

double mean(const std::string& option, double a, double b) {
  // Starts without a unit, so the check below shows that the helper sets kelvin itself.
  Value result;
  calculateAverage(option, kelvin(a), kelvin(b), result);
  EXPECT_EQ(result.units(), kelvin(0).units()) << option;
  return result.value();
}

TEST(Engineering, MeanTemperatureDifferences) {
  // The clipped logarithmic mean with e = 0.5 K in place of the small side.
  const double clipped = std::pow(0.5 - 10.0, 2) / ((0.2 - 10.0) * std::log(0.05));
  struct Case {
    const char* option;
    double a, b;
    double expected;
    double tolerance;
  };
  // A tolerance of 0 asks for the exact double. Where the logarithm has no meaning, as for "LMTD"
  // of 10 and -5, the result is the constant 2.22e-16 and not zero. The clipped rows of opposite
  // sign give about -2.51 in either order: the result takes the sign of the side larger in
  // magnitude.
  const Case cases[] = {
      {"linear", 10, 20, 15, 0},
      {"linearClipped", 10, 20, 15, 0},
      {"linearClipped", 10, -5, 5, 0}, // half of the larger in magnitude
      {"linearClipped", -10, 5, -5, 0},
      {"LMTD", 10, 20, 14.426950408889635, 4e-15},
      {"LMTD", 10, 10, 10, 0},
      {"LMTD", 10, -5, 2.220446049250313e-16, 0},
      {"LMTD", 0, 20, 2.220446049250313e-16, 0},
      {"LMTD", 10, 10 * (1 + 1e-10), 10 * (1 + 0.5e-10), 1e-15}, // linear mean when nearly equal
      {"LmtdClipped", 10, 10, 10, 0},
      {"LmtdClipped", 0.2, 10, clipped, 1e-14},
      {"LmtdClipped", 10, 0.2, clipped, 1e-14},
      {"LmtdClipped", 0.2, -0.3, 2.220446049250313e-16, 0},
      {"LmtdClipped", 3, 10, 7 / std::log(10.0 / 3.0), 1e-14},
      // opposite signs: the smaller side is clipped to 0.5 K of the other's sign
      {"LmtdClipped", 2, -10, std::pow(-0.5 + 10, 2) / (12 * std::log(0.05)), 1e-14},
      {"LmtdClipped", -10, 2, std::pow(-10 + 0.5, 2) / (-12 * std::log(20.0)), 1e-14},
      {"CSTR", 10, 20, 20, 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(mean(c.option, c.a, c.b), c.expected, c.tolerance)
        << c.option << "(" << c.a << ", " << c.b << ")";
  }
  // Guards the expectation itself: a slip in the formula for `clipped` would otherwise be compared
  // only with the helper.
  EXPECT_NEAR(clipped, 3.0741, 1e-4);
}

TEST(Engineering, ClippedLogMeanJoinsTheLogMeanAtTheThreshold) {
  // At 0.5 K the clipped form must equal the plain one with the small side in either place. The
  // third check steps 1e-9 to both sides of the threshold, so a jump there would show.
  for (double b : {10.0, 2.0, 0.7}) {
    EXPECT_NEAR(mean("LmtdClipped", 0.5, b), mean("LMTD", 0.5, b), 1e-14) << b;
    EXPECT_NEAR(mean("LmtdClipped", b, 0.5), mean("LMTD", b, 0.5), 1e-14) << b;
    EXPECT_NEAR(mean("LmtdClipped", 0.5 + 1e-9, b), mean("LmtdClipped", 0.5 - 1e-9, b), 1e-8) << b;
  }
}

TEST(Engineering, UnknownMeanOptionIsABrowsingErrorAndAssignsNothing) {
  // Near misses on purpose: wrong case, a trailing blank and the empty string must all be refused,
  // so names are matched exactly.
  for (const char* option : {"lmtd", "", "LMTD ", "Linear"}) {
    // Preset to 7 so that an assignment made before the throw would be seen.
    Value result = kelvin(7);
    try {
      calculateAverage(option, kelvin(10), kelvin(20), result);
      // Reached only if nothing was thrown; without it a helper that accepts the option would
      // pass.
      ADD_FAILURE() << option;
    } catch (const ErrorBrowsing& e) {
      // The full text is compared, including the two blanks after "in model".
      EXPECT_EQ(e.message(), std::string("Error was thrown by function: calculateAverage\n"
                                         "Model browsing error: Unsupported option ") +
                                 option + " for String MTD option in model  of type \n");
    }
    EXPECT_EQ(result.value(), 7);
  }
}

// ---- friction factor --------------------------------------------------------------

double friction(double Re, double roughness) {
  return frictionFactor(Value(Re), Value(roughness)).value();
}

TEST(Engineering, FrictionFactor) {
  EXPECT_NEAR(friction(1e5, 0), 0.017995, 1e-5);
  // Zero or reversed flow gives exactly 0, not a division by zero or a negative factor.
  EXPECT_EQ(friction(0, 1e-3), 0);
  EXPECT_EQ(friction(-10, 1e-3), 0);
  // The roughness is clipped into [1e-6, 0.05].
  EXPECT_EQ(friction(1e5, 0.2), friction(1e5, 0.05));
  EXPECT_EQ(friction(1e5, 1e-9), friction(1e5, 1e-6));
  // Shows that roughness does matter inside the range; otherwise the two equalities above would
  // hold for a helper that ignored it.
  EXPECT_NE(friction(1e5, 1e-3), friction(1e5, 1e-6));

  // One Newton step from the estimate nearly solves Colebrook's equation
  //   1/sqrt(f) = -2 log10(roughness / 3.7 + 2.51 / (Re sqrt(f))).
  struct Case {
    double Re, roughness;
  };
  for (const Case& c : {Case{4e3, 1e-6}, Case{1e5, 1e-4}, Case{1e6, 1e-3}, Case{1e7, 0.05}}) {
    const double f = friction(c.Re, c.roughness);
    // The equation is solved for 1/sqrt(f), so the miss is measured in that form: an f of 0.0185
    // gives x of about 7.35, and the two sides may differ by about 0.015.
    const double x = 1 / std::sqrt(f);
    const double colebrook = -2 * std::log10(c.roughness / 3.7 + 2.51 * x / c.Re);
    EXPECT_NEAR(x, colebrook, 2e-3 * x) << c.Re << " " << c.roughness;
  }
}

// ---- pressure option --------------------------------------------------------------

struct PressureResult {
  double deltaP, P, K;
  std::vector<std::string> warnings;
};

Value kgPerSecond() {
  return Value(1.0, "kg/s");
}

// Runs one pressure drop at a fixed inlet of 10 bar, a largest drop of 1 bar and beta 0.8. The
// option decides which of deltaP, P and K is the input; the others are overwritten, or kept where
// the option leaves them. All three come back along with the warnings.
PressureResult runPressureDrop(const std::string& option, double deltaP, double P, double K,
                               double flow) {
  // A fresh model for each call, so warnings of one case do not show up in the next.
  LogModel model;
  Value dP = pascal(deltaP);
  Value outP = pascal(P);
  // The unit follows from deltaP = K flow^2: pascal per (kg/s)^2.
  Value k = pascal(K) / (kgPerSecond() * kgPerSecond());
  pressureDrop(model, option, dP, Value(1e5, "Pa"), Value(0.8), Value(10e5, "Pa"), outP, k,
               Value(flow, "kg/s"), "Unit::go");
  return {dP.value(), outP.value(), k.value(), model.warnings()};
}

TEST(Engineering, PressureOptions) {
  // deltaPMax 1 bar, beta 0.8, inlet 10 bar throughout; flow in kg/s.
  const std::vector<std::string> clipped{"DeltaP clipped"};
  // sqrt(8), about 2.83 kg/s, so the "K" rows at 2 and 4 kg/s lie on either side of the limit.
  const double f0 = std::sqrt(0.8e5 / 1e4); // K = 1e4: K f0^2 reaches 0.8 bar
  struct Case {
    const char* option;
    double deltaP, P, K, flow;
    PressureResult expected;
  };
  // Clipping limits the outlet pressure, not the reported drop. In the first row deltaP stays 2e5
  // while P falls by 0.8e5 only, and K = 2e5 / 4 follows the unclipped drop. In the "K" row at 4
  // kg/s deltaP is 1e4 * 16 = 1.6e5, but P falls by 1e5 * 4 / 4.707, about 84980 Pa.
  const Case cases[] = {
      {"D", 2e5, 0, 0, 2, {2e5, 9.2e5, 2e5 / 4, clipped}}, // K from the given deltaP
      {"D", 0.5e5, 0, 0, 2, {0.5e5, 9.5e5, 0.5e5 / 4, {}}},
      {"D", 0.8e5, 0, 0, 2, {0.8e5, 9.2e5, 0.8e5 / 4, {}}}, // at the limit: not clipped
      {"P", 0, 8e5, 0, 2, {2e5, 8e5, 2e5 / 4, {}}},         // "P" never clips
      {"K", 0, 0, 1e4, 2, {4e4, 10e5 - 4e4, 1e4, {}}},
      {"K", 0, 0, 1e4, 4, {1.6e5, 10e5 - 1e5 * 4 / (4 + f0 * 0.25), 1e4, clipped}},
      // No flow (an empty feed, the first pass of a recycle): the coefficient
      // is kept, pressure and drop follow the option.
      {"D", 0.5e5, 0, 7, 0, {0.5e5, 9.5e5, 7, {}}},
      {"D", 2e5, 0, 7, 0, {2e5, 9.2e5, 7, clipped}},
      {"P", 0, 8e5, 7, 0, {2e5, 8e5, 7, {}}},
      {"K", 0, 0, 1e4, 0, {0, 10e5, 1e4, {}}},
  };
  for (const Case& c : cases) {
    const PressureResult r = runPressureDrop(c.option, c.deltaP, c.P, c.K, c.flow);
    const std::string label = std::string(c.option) + " flow " + std::to_string(c.flow);
    EXPECT_NEAR(r.deltaP, c.expected.deltaP, 1e-9) << label;
    EXPECT_NEAR(r.P, c.expected.P, 1e-9) << label;
    EXPECT_NEAR(r.K, c.expected.K, 1e-9) << label;
    EXPECT_EQ(r.warnings, c.expected.warnings) << label;
  }
}

TEST(Engineering, FlowCoefficientDropNeverExceedsTheMaximum) {
  const double f0 = std::sqrt(0.8e5 / 1e4);
  // At f0 both branches give inP - beta deltaPMax.
  EXPECT_NEAR(runPressureDrop("K", 0, 0, 1e4, f0).P, 9.2e5, 1e-6);
  // Just above the limit the other branch applies; it must join without a step.
  EXPECT_NEAR(runPressureDrop("K", 0, 0, 1e4, f0 * (1 + 1e-9)).P, 9.2e5, 1e-3);
  // The outlet must fall strictly from its value at the limit and stay above 9e5, the inlet less
  // the full 1 bar. At 1.5 f0 the drop is 1e5 * 1.5 / 1.75, about 85714 Pa; at 1e6 f0 it is only
  // 0.025 Pa short of 1e5.
  double previous = 9.2e5;
  for (double factor : {1.5, 10.0, 1e3, 1e6}) {
    const double P = runPressureDrop("K", 0, 0, 1e4, f0 * factor).P;
    EXPECT_LT(P, previous) << factor;
    EXPECT_GT(P, 9e5) << factor;
    previous = P;
  }
  EXPECT_NEAR(previous, 9e5, 1.0);
}

TEST(Engineering, UnknownPressureOptionIsABrowsingErrorAndAssignsNothing) {
  for (const char* option : {"X", "d", "DP", "KK", ""}) {
    LogModel model;
    // Three different presets, so that a value written or swapped before the throw is noticed.
    Value dP = pascal(1), P = pascal(2), K = pascal(3);
    try {
      pressureDrop(model, option, dP, pascal(1e5), Value(0.8), pascal(1e6), P, K, Value(1.0),
                   "Valve::go");
      ADD_FAILURE() << option;
    } catch (const ErrorBrowsing& e) {
      // The option fills the place of the object's name in the message, and the calling function
      // that of the model's.
      EXPECT_EQ(e.message(), std::string("Error was thrown by function: pressureDrop\n"
                                         "Model browsing error: Object ") +
                                 option +
                                 " not found in model Valve::go of type pressure option\n");
    }
    EXPECT_EQ(dP.value(), 1);
    EXPECT_EQ(P.value(), 2);
    EXPECT_EQ(K.value(), 3);
    // A refused option must not leave a clipping warning behind either.
    EXPECT_TRUE(model.warnings().empty());
  }
}

TEST(Engineering, PressureDropTracesFromVerbosityFive) {
  for (int verbosity : {4, 5}) {
    // The verbosity is global, so it is set just for the call and put back to 2 before the check;
    // later tests then run without this trace.
    globalVerbosity = verbosity;
    testing::internal::CaptureStdout();
    runPressureDrop("P", 0, 8e5, 0, 2);
    const std::string printed = testing::internal::GetCapturedStdout();
    globalVerbosity = 2;
    // Nothing at 4 and one full line at 5 pin the threshold. The pressures are printed in SI base
    // units.
    EXPECT_EQ(printed, verbosity < 5 ? ""
                                     : "pressureDrop **** deltaP = 200000 m^-1 kg s^-2 "
                                       "deltaPMax = 100000 m^-1 kg s^-2 inP = 1000000 m^-1 kg s^-2 "
                                       "P = 800000 m^-1 kg s^-2\n");
  }
}

TEST(Engineering, MismatchedUnitsRaiseUnitErrors) {
  LogModel model;
  Value dP = pascal(2e5), P = pascal(0), K = pascal(0);
  EXPECT_THROW(pressureDrop(model, "D", dP, kelvin(1e5), Value(0.8), pascal(1e6), P, K, Value(1.0),
                            "Unit::go"),
               ErrorUnit);
  // The smooth clamp is tied to a minimum pressure in Pa, so a temperature must be refused.
  EXPECT_THROW(smoothPositive(kelvin(1)), ErrorUnit);
  Value x(1.0, "kg/s");
  // A step and its bound must share a unit, as the bound can take the step's place.
  EXPECT_THROW(limitStep(x, pascal(0.5)), ErrorUnit);
}

// ---- derivatives ------------------------------------------------------------------

// The derivatives of y (two directions) against the expected ones.
void expectDerivatives(const Value& y, const std::vector<double>& expected,
                       const std::string& label) {
  // The allowance mixes absolute and relative parts: 1e-6 near zero, and about 0.08 for a slope of
  // 8e4.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(y.scalar().derivative(i), expected[i], 1e-6 * (1 + std::fabs(expected[i])))
        << label << " direction " << i;
  }
}

TEST(Engineering, MeanTemperatureDerivativesMatchFiniteDifferences) {
  // Opened before anything is seeded and kept to the end of the test, so the two directions exist
  // for the whole comparison.
  ActiveStateScope directions(2);
  struct Case {
    const char* option;
    double a, b;
  };
  // None of these points lies on a switch such as equal sides or a side of exactly 0.5 K: a
  // central difference there would mix the slopes of two branches.
  const Case cases[] = {
      {"linear", 10, 20},       {"linearClipped", 10, 20}, {"linearClipped", 10, -5},
      {"linearClipped", -3, 5}, {"LMTD", 10, 20},          {"LMTD", -4, -9},
      {"LmtdClipped", 3, 10},   {"LmtdClipped", 0.2, 10},  {"LmtdClipped", 10, 0.2},
      {"LmtdClipped", 2, -10},  {"LmtdClipped", -10, 2},   {"CSTR", 10, 20},
  };
  for (const Case& c : cases) {
    Value a = kelvin(c.a), b = kelvin(c.b), result;
    // Direction 0 belongs to a and direction 1 to b, the order in which centralDifferences()
    // returns its slopes.
    a.scalar().seed(0);
    b.scalar().seed(1);
    calculateAverage(c.option, a, b, result);
    const std::string option = c.option;
    const auto f = [&option](double x, double y) { return mean(option, x, y); };
    expectDerivatives(result, centralDifferences(f, c.a, c.b),
                      option + "(" + std::to_string(c.a) + ", " + std::to_string(c.b) + ")");
  }
}

TEST(Engineering, ConstantMeansCarryTheDerivativesOfTheLinearMean) {
  ActiveStateScope directions(2);
  struct Case {
    const char* option;
    double a, b;
  };
  // The value is a constant here, so finite differences would give 0. The expected slopes are
  // therefore written out: 0.5 for each side, as for (a + b) / 2.
  for (const Case& c : {Case{"LMTD", 10, -5}, Case{"LmtdClipped", 0.2, -0.3}}) {
    Value a = kelvin(c.a), b = kelvin(c.b), result;
    a.scalar().seed(0);
    b.scalar().seed(1);
    calculateAverage(c.option, a, b, result);
    // Checked exactly, to make sure the constant branch is the one whose derivatives are looked
    // at.
    EXPECT_EQ(result.value(), 2.220446049250313e-16) << c.option;
    expectDerivatives(result, {0.5, 0.5}, c.option);
  }
}

TEST(Engineering, FrictionFactorDerivativesMatchFiniteDifferences) {
  ActiveStateScope directions(2);
  struct Case {
    double Re, roughness;
  };
  for (const Case& c : {Case{1e5, 1e-3}, Case{5e3, 1e-4}, Case{1e6, 0.0}, Case{1e6, 0.1}}) {
    Value Re(c.Re), roughness(c.roughness);
    Re.scalar().seed(0);
    roughness.scalar().seed(1);
    const Value f = frictionFactor(Re, roughness);
    const auto g = [](double x, double y) { return friction(x, y); };
    // Outside [1e-6, 0.05] the clipped roughness is a constant: slope 0.
    const double roughnessStep = c.roughness * 1e-4;
    // Only the Reynolds slope is kept from this call. Its roughness step of 1e-6 would be 1% of a
    // roughness of 1e-4, so the second entry is replaced below.
    std::vector<double> expected = centralDifferences(g, c.Re, c.roughness);
    if (c.roughness > 0) {
      // The step is now 1e-4 of the roughness. For 0.1 both points are clipped to 0.05, and the
      // difference comes out as 0.
      expected[1] = (g(c.Re, c.roughness + roughnessStep) - g(c.Re, c.roughness - roughnessStep)) /
                    (2 * roughnessStep);
    } else {
      // A relative step would be zero here, and the division would fail.
      expected[1] = 0;
    }
    expectDerivatives(f, expected, "Re " + std::to_string(c.Re));
  }
}

// Laminar flow takes 64 / Re below Re 2300, the Colebrook step from 4000 on,
// and a blend linear in Re in between. Expected values of the blend and of
// the turbulent end re-derived outside the code (Python, the Colebrook step
// of the explicit estimate written out by hand, roughness 1e-5):
//   turb(4000) = 0.039917227667994069, blend(3000) = 0.030472469632689469.
// The derivatives are checked against central differences on every branch.
TEST(Engineering, FrictionFactorIsLaminarBelowTransitionAndBlendsContinuously) {
  ActiveStateScope directions(2);
  const double roughness = 1e-5;
  // The rows cover each branch and both ends of the blend. At 3000 the expected 0.0305 lies above
  // the laminar 64 / 3000 = 0.0213, because the turbulent share has begun to count.
  const struct {
    double Re;
    double expected;
  } cases[] = {{1e-3, 64 / 1e-3},
               {6, 64.0 / 6},
               {100, 0.64},
               {1816, 64.0 / 1816},
               {2300, 64.0 / 2300},
               {3000, 0.030472469632689469},
               {4000, 0.039917227667994069},
               {1e5, 0.018043824941475023}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Re " + std::to_string(c.Re));
    Value Re(c.Re), e(roughness);
    Re.scalar().seed(0);
    e.scalar().seed(1);
    const Value f = frictionFactor(Re, e);
    EXPECT_NEAR(f.value(), c.expected, 1e-12 * c.expected);
    // Steps relative to each argument, because centralDifferences() would use at least 1e-6: that
    // is a tenth of this roughness and a thousandth of the smallest Re.
    const double hRe = 1e-6 * c.Re;
    const double hE = 1e-6 * roughness;
    const double dRe =
        (friction(c.Re + hRe, roughness) - friction(c.Re - hRe, roughness)) / (2 * hRe);
    const double dE = (friction(c.Re, roughness + hE) - friction(c.Re, roughness - hE)) / (2 * hE);
    // At the two ends of the blend the slope is one-sided: compare with the
    // side the value comes from.
    const double dReSided =
        c.Re == 2300 || c.Re == 4000 ? (friction(c.Re + hRe, roughness) - c.expected) / hRe : dRe;
    EXPECT_NEAR(f.scalar().derivative(0), dReSided, 1e-4 * std::fabs(dReSided));
    // The allowance is scaled by f / roughness and not by the slope itself, which is zero in
    // laminar flow.
    EXPECT_NEAR(f.scalar().derivative(1), dE, 1e-5 * std::fabs(f.value() / roughness));
  }
  // Continuous across both ends of the blend.
  for (double edge : {2300.0, 4000.0}) {
    // A relative step of 1e-12 moves f far less than the allowance, so only a jump between
    // branches can fail this.
    EXPECT_NEAR(friction(edge * (1 - 1e-12), roughness), friction(edge, roughness), 1e-10) << edge;
  }
}

TEST(Engineering, FlowCoefficientDerivativesMatchFiniteDifferences) {
  ActiveStateScope directions(2);
  // The limit lies at about 2.83 kg/s for this K, so each flow stays on its branch while the
  // differences are taken.
  for (double flowNumber : {2.0, 4.0}) { // below and above the limit
    LogModel model;
    Value K = pascal(1e4) / (kgPerSecond() * kgPerSecond()), flow(flowNumber, "kg/s");
    Value dP = pascal(0), P = pascal(0);
    K.scalar().seed(0);
    flow.scalar().seed(1);
    pressureDrop(model, "K", dP, pascal(1e5), Value(0.8), pascal(1e6), P, K, flow, "Unit::go");
    // P and deltaP need separate references: above the limit the outlet follows the limited drop,
    // while deltaP goes on as K flow^2.
    const auto outlet = [](double k, double q) { return runPressureDrop("K", 0, 0, k, q).P; };
    const auto drop = [](double k, double q) { return runPressureDrop("K", 0, 0, k, q).deltaP; };
    expectDerivatives(P, centralDifferences(outlet, 1e4, flowNumber),
                      "P at flow " + std::to_string(flowNumber));
    // By hand, the slopes of K flow^2 at 4 kg/s are 16 in K and 2 * 1e4 * 4 = 8e4 in the flow.
    expectDerivatives(dP, centralDifferences(drop, 1e4, flowNumber),
                      "deltaP at flow " + std::to_string(flowNumber));
  }
}

// ---- smooth positive clamp ----------------------------------------------------------

TEST(Engineering, SmoothPositiveValueAndSlope) {
  ActiveStateScope directions(1);
  struct Case {
    double x;
    double value, slope;
    double tolerance; // relative, on both
  };
  // Below 2 eps the rows fit eps + eps^2 / (3 eps - x): x = eps gives 1.5 eps, and x = 0 gives 4/3
  // eps. Negative x takes the value at 0 and also keeps its slope of 1/9, not 0. From 2 eps on, x
  // passes unchanged, and value and slope meet there.
  const Case cases[] = {
      {-1.0, 4 * eps / 3, 1.0 / 9, 1e-15},
      {0.0, 4 * eps / 3, 1.0 / 9, 1e-15},
      {eps, 1.5 * eps, 0.25, 1e-15},            // eps^2 / (x - 3 eps)^2
      {2 * eps * (1 - 1e-9), 2 * eps, 1, 1e-8}, // both sides of 2 eps agree
      {2 * eps, 2 * eps, 1, 0},
      {1e5, 1e5, 1, 0},
  };
  for (const Case& c : cases) {
    Value x = pascal(c.x);
    x.scalar().seed(0);
    const Value y = smoothPositive(x);
    EXPECT_NEAR(y.value(), c.value, c.tolerance * c.value) << c.x;
    // The added 1e-15 leaves room for rounding in the rows whose tolerance is 0.
    EXPECT_NEAR(y.scalar().derivative(0), c.slope, c.tolerance * c.slope + 1e-15) << c.x;
    EXPECT_EQ(y.units(), x.units()) << c.x;

    // The plain scalar version must give the same numbers as the one with units, so it is held to
    // the same table.
    GenericActive<double> s(c.x);
    s.seed(0);
    const GenericActive<double> z = smoothPositiveActive(s);
    EXPECT_NEAR(z.value(), c.value, c.tolerance * c.value) << c.x;
    EXPECT_NEAR(z.derivative(0), c.slope, c.tolerance * c.slope + 1e-15) << c.x;
  }
  EXPECT_EQ(smoothPositiveActive(GenericActive<double>(-3.0)).value(), 1.3333333333333335e-5);
}

// ---- guards -----------------------------------------------------------------------

TEST(Engineering, LimitStep) {
  struct Case {
    double x, bound, expected;
  };
  // Only the size of the bound counts and the step keeps its sign: 5 with bound -2 gives 2, and -5
  // with bound 2 gives -2. A bound of 0 means no limit, and a NaN step becomes 0 whatever the
  // bound.
  const Case cases[] = {
      {5, -2, 2}, {-5, -2, -2}, {-5, 2, -2}, {1, 2, 1}, {5, 0, 5}, {nan, 2, 0}, {nan, 0, 0},
  };
  for (const Case& c : cases) {
    Value x = pascal(c.x);
    limitStep(x, pascal(c.bound));
    EXPECT_EQ(x.value(), c.expected) << c.x << " " << c.bound;
    EXPECT_EQ(x.units(), pascal(0).units());
  }
  // A NaN step loses its derivatives; a limited step takes the bound's.
  ActiveStateScope directions(1);
  Value x = pascal(nan);
  // Seeded with 3 so that a derivative left over from the NaN step would be visible.
  x.scalar().setDerivative(0, 3);
  limitStep(x, pascal(2));
  EXPECT_EQ(x.scalar().derivative(0), 0);
  Value y = pascal(5);
  y.scalar().setDerivative(0, 3);
  Value bound = pascal(2);
  // 7 against the step's own 3 shows which derivative the limited value carries.
  bound.scalar().setDerivative(0, 7);
  limitStep(y, bound);
  EXPECT_EQ(y.scalar().derivative(0), 7);
}

TEST(Engineering, ClipValue) {
  struct Case {
    double x, minimum, maximum, expected;
  };
  // A NaN ends at the maximum, so the result is a number even then.
  const Case cases[] = {
      {5, 0, 10, 5},    {15, 0, 10, 10},  {-1, 0, 10, 0},
      {nan, 0, 10, 10}, {15, 20, 10, 20}, // crossed limits: the minimum wins
      {5, 20, 10, 20},
  };
  for (const Case& c : cases) {
    Value x = kelvin(c.x);
    clipValue(x, kelvin(c.minimum), kelvin(c.maximum));
    EXPECT_EQ(x.value(), c.expected) << c.x << " in [" << c.minimum << ", " << c.maximum << "]";
  }
}

TEST(Engineering, ApproximatelyEqual) {
  struct Case {
    double a, b, tolerance;
    bool expected;
  };
  // The comparison is strict: 0 and 0 with tolerance 0 are not equal. The row with -1 shows that
  // the sign does not upset the scale, and a NaN in any of the three places gives false.
  const Case cases[] = {
      {1, 1.0000001, 1e-6, true},   {1, 1.01, 1e-6, false}, {0, 0, 0, false},
      {-1, -1.0000001, 1e-6, true}, {nan, 1, 1, false},     {1, nan, 1, false},
      {1, 1, nan, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(approximatelyEqual(c.a, c.b, c.tolerance), c.expected)
        << c.a << " " << c.b << " " << c.tolerance;
  }
}

} // namespace
