// The single-phase flash over a stand-in stream: residuals and their
// assembly, the skipped flash, set-points and estimates by mode, the
// solution and its clipping, the unknowns and the solver settings, and the
// split of inert solids.

#include "FlashTestFixture.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace flashtest {
namespace {

using ::testing::HasSubstr;
using SingleFlash = FlashDouble<Flash>;

// Checks the single-phase flash against an ideal-gas stream half whose properties have closed
// formulas, so expected numbers can be worked out by hand. A test writes set-points and unknowns
// straight into the flash through the double's reference accessors, then calls one residual
// routine, the whole assembly or solveFlash, and reads back the unknowns, the error text or the
// double's record of calls. The fixture refills the shared component list before each test body
// runs, and the solids test refills it again for each row. Table-driven tests build a new flash
// per row, so no mode, set-point or record carries over to the next.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

class FlashTest : public KernelComponentsTest {};

// ---- residuals --------------------------------------------------------------------------------

TEST_F(FlashTest, TemperatureResidualIsThousandKelvinOverReference) {
  // These two modes fix the temperature, so their first residual compares T with its set-point.
  for (int mode : {int(FlashMode::PT), int(FlashMode::RT)}) {
    SCOPED_TRACE(FlashMode::entry(mode).first);
    SingleFlash flash;
    flash.mode() = mode;
    // The set-point keeps its default of 298.15 K. One kelvin above it gives 1000 * (-1) / 298.15
    // = -3.354: the residual is negative when T is too high.
    flash.T() = flash.Tset() + kelvin(1.0);
    EXPECT_DOUBLE_EQ(flash.calculateResidualsFlashMode().value(), -3.3540164346805303);
    // Ties the literal to its formula, so that neither can be changed alone.
    EXPECT_DOUBLE_EQ(-1000.0 / 298.15, -3.3540164346805303);
  }
}

// The relative enthalpy and entropy residuals: (Q + offset) / denominator - 1,
// the offset 1 while the set-point is below 0.1 in magnitude.
struct RelativeCase {
  const char* name;
  int mode;
  bool entropy;        // the set-point and total are the entropy's
  bool secondResidual; // the residual is the second one (SA)
  // In J/kmol for the enthalpy rows and J/(kmol*K) for the entropy rows.
  double setpoint;
  // The threshold is strict: 0.05 and -0.05 take the offset, 0.1 itself does not.
  double offset;
  // Equals setpoint + offset in each row, for example -0.05 + 1 = 0.95. The offset keeps it away
  // from zero when the set-point is zero.
  double denominator;
};

// clang-format off
const RelativeCase relativeCases[] = {
    {.name = "PH_below_threshold", .mode = FlashMode::PH, .entropy = false, .secondResidual = false, .setpoint = 0.05, .offset = 1.0, .denominator = 1.05},
    {.name = "PH_at_threshold",    .mode = FlashMode::PH, .entropy = false, .secondResidual = false, .setpoint = 0.1,  .offset = 0.0, .denominator = 0.1},
    {.name = "PH_zero",            .mode = FlashMode::PH, .entropy = false, .secondResidual = false, .setpoint = 0.0,  .offset = 1.0, .denominator = 1.0},
    {.name = "RH_negative_small",  .mode = FlashMode::RH, .entropy = false, .secondResidual = false, .setpoint = -0.05, .offset = 1.0, .denominator = 0.95},
    {.name = "RH_large",           .mode = FlashMode::RH, .entropy = false, .secondResidual = false, .setpoint = 2e5,  .offset = 0.0, .denominator = 2e5},
    {.name = "PS_below_threshold", .mode = FlashMode::PS, .entropy = true,  .secondResidual = false, .setpoint = 0.05, .offset = 1.0, .denominator = 1.05},
    {.name = "PS_at_threshold",    .mode = FlashMode::PS, .entropy = true,  .secondResidual = false, .setpoint = 0.1,  .offset = 0.0, .denominator = 0.1},
    {.name = "PS_zero",            .mode = FlashMode::PS, .entropy = true,  .secondResidual = false, .setpoint = 0.0,  .offset = 1.0, .denominator = 1.0},
    {.name = "SA_below_threshold", .mode = FlashMode::SA, .entropy = true,  .secondResidual = true,  .setpoint = 0.05, .offset = 1.0, .denominator = 1.05},
    {.name = "SA_at_threshold",    .mode = FlashMode::SA, .entropy = true,  .secondResidual = true,  .setpoint = 0.1,  .offset = 0.0, .denominator = 0.1},
    {.name = "SA_zero",            .mode = FlashMode::SA, .entropy = true,  .secondResidual = true,  .setpoint = 0.0,  .offset = 1.0, .denominator = 1.0},
};
// clang-format on

TEST_F(FlashTest, RelativeResidualsTakeTheOffsetBelowOneTenth) {
  for (const RelativeCase& c : relativeCases) {
    SCOPED_TRACE(c.name);
    SingleFlash flash;
    flash.mode() = c.mode;
    // Off the double's reference state, so that the totals are not zero. At 310 K the enthalpy is
    // 30000 * 11.85 = 355500 J/kmol, and the row with set-point 0.05 expects (355500 + 1) / 1.05 -
    // 1. The pressure on the next line matters to the entropy rows only.
    flash.T() = kelvin(310.0);
    flash.Pflash() = pascal(2e5);
    if (c.entropy) {
      flash.Sset() = perKmolKelvin(c.setpoint);
    } else {
      flash.Hset() = perKmol(c.setpoint);
    }
    // SA fixes the entropy in place of the pressure, so its entropy equation comes from the
    // pressure residual. The flash-mode residual would throw in that mode.
    const double residual = c.secondResidual ? flash.pressureResidual().value()
                                             : flash.calculateResidualsFlashMode().value();
    // Taken from the double at the same T and P, so the check covers the offset and the scaling
    // and not the property formula.
    const double total =
        c.entropy ? flash.calculateTotalS().value() : flash.calculateTotalH().value();
    EXPECT_DOUBLE_EQ(residual, (total + c.offset) / c.denominator - 1.0);
  }
}

// The pressure residual is a difference of two pressures, each divided by 101325 Pa. Modes that
// fix P compare with Pset, and modes that fix the density compare with the pressure the stream
// reports at rhoset. SA is absent because its second residual is an entropy balance.
TEST_F(FlashTest, PressureResidualByMode) {
  for (int mode : {int(FlashMode::PT), int(FlashMode::PH), int(FlashMode::PS), int(FlashMode::RH),
                   int(FlashMode::RT)}) {
    SCOPED_TRACE(FlashMode::entry(mode).first);
    SingleFlash flash;
    flash.mode() = mode;
    flash.T() = kelvin(320.0);
    flash.Pflash() = pascal(3e5);
    // Both set-points are filled in every mode, so a residual that read the wrong one would give a
    // different number.
    flash.Pset() = pascal(2e5);
    flash.rhoset() = kmolPerM3(0.1);
    const double residual = flash.pressureResidual().value();
    if (mode == FlashMode::RH || mode == FlashMode::RT) {
      // Against the stream's pressure at the density set-point.
      ASSERT_EQ(flash.askedRho, std::vector<double>{0.1});
      // 0.1 * 8314.4 * 320 = 266060.8 Pa, which makes the expected residual 2.9608 - 2.6258 =
      // 0.3350.
      const double Prho = 0.1 * 8314.4 * 320.0;
      EXPECT_DOUBLE_EQ(residual, 3e5 / 101325.0 - Prho / 101325.0);
    } else {
      // With P fixed, the stream must not be asked for a pressure at all.
      EXPECT_TRUE(flash.askedRho.empty());
      EXPECT_DOUBLE_EQ(residual, 3e5 / 101325.0 - 2e5 / 101325.0);
    }
  }
}

// PA and SA need a vapour fraction, which one phase cannot supply, and 8 lies outside the seven
// modes. All three are refused when the first residual is worked out, with the mode's entry name
// in the message.
TEST_F(FlashTest, VapourFractionModesHaveNoSinglePhaseResidual) {
  for (int mode : {int(FlashMode::PA), int(FlashMode::SA), 8}) {
    SCOPED_TRACE(mode);
    SingleFlash flash;
    // The lenient form (last argument false) stores the mode without throwing. The strict form
    // would already refuse PA and SA here, and the residual routine would not be reached.
    flash.setFlash_(mode, pascal(1e5), Value(0.5), false);
    EXPECT_EQ(flash.mode(), mode);
    const std::string message = messageOf([&] { flash.calculateResidualsFlashMode(); });
    EXPECT_THAT(message,
                HasSubstr("Error was thrown by function: Flash::calculateResidualsFlashMode\n"
                          "Smart enumerator error: Unrecognized Flash mode: " +
                          FlashMode::entry(mode).first));
  }
}

TEST_F(FlashTest, ResidualsAreAssembledInOrderFromTheFirstIndex) {
  // The density unknown gives the stream half one residual of its own, three in all.
  SingleFlash flash(true);
  flash.mode() = FlashMode::PT;
  flash.T() = flash.Tset() + kelvin(1.0);
  flash.Pflash() = pascal(2e5);
  flash.beta = Value(0.5);
  // Room for a free slot on either side of the three residuals, which start at index 1.
  std::vector<Value> residuals(5);
  // The return value counts the residuals written, 2 + 1 + 0 = 3, and is not the next free index.
  EXPECT_EQ(flash.calculateResiduals(residuals, 1), 3u);
  EXPECT_EQ(flash.prepares, 1);
  // Slots 1 and 2 hold the mode's residual and the pressure residual, so the equation of state
  // starts at 3. It reports one residual, which moves the equilibrium part on to 4.
  EXPECT_EQ(flash.eosOffsets, std::vector<int>{3});
  EXPECT_EQ(flash.equilibriumOffsets, std::vector<int>{4});
  EXPECT_DOUBLE_EQ(residuals[1].value(), -1000.0 / 298.15);
  EXPECT_DOUBLE_EQ(residuals[2].value(), 2e5 / 101325.0 - 1.0);
  // The double's own closure, 0.5 - 2e5 / 1013250 = 0.3026. It shows that the residual landed at
  // the offset passed in.
  EXPECT_DOUBLE_EQ(residuals[3].value(), 0.5 - 2e5 / (10.0 * 101325.0));
}

// The PA refusal starts in an inner routine. The assembly must add its own name as the error
// passes through, so that the message shows the call path.
TEST_F(FlashTest, ErrorsOfTheStreamHalfNameTheResidualAssembly) {
  SingleFlash flash;
  flash.mode() = FlashMode::PA;
  const std::string message = messageOf([&] { flash.residualsNow(); });
  EXPECT_THAT(message, HasSubstr("Called from function: Flash::calculateResiduals\n"));
}

// ---- the skipped flash --------------------------------------------------------------------------

TEST_F(FlashTest, SkippedFlashGivesZeroResidualsWithAnIdentityJacobian) {
  SingleFlash flash(true);
  flash.mode() = FlashMode::PH;
  flash.Hset() = perKmol(1e6);
  // Away from the solution on purpose: the enthalpy set-point of 1e6 J/kmol belongs to 298.15 +
  // 33.33 = 331.48 K. If the flash were solved after all, T would move.
  flash.T() = kelvin(350.0);
  flash.beta = Value(0.3);
  // The first argument leaves the solution to an embedding system, the second asks for the flash
  // to be skipped. Together they only set the zero-residual flag.
  EXPECT_EQ(flash.solveFlash(true, true), 0);
  ASSERT_TRUE(flash.zeroResiduals());

  const unsigned n = flash.size();
  ASSERT_EQ(n, 3u);
  // The directions must be opened before the unknowns are activated and closed after the residuals
  // are formed. The derivatives read below stay in the returned values.
  pushActiveState(static_cast<int>(n));
  for (unsigned i = 0; i < n; ++i)
    flash.activate(i);
  const std::vector<Value> residuals = flash.residualsNow();
  flash.inactivate();
  popActiveState();
  // A zero residual with an identity row gives a Newton step of zero, so an embedding system keeps
  // these unknowns where they are and its matrix does not turn singular on their account.
  for (unsigned k = 0; k < n; ++k) {
    SCOPED_TRACE(flash.unknownName(k));
    EXPECT_EQ(residuals[k].value(), 0.0);
    EXPECT_TRUE(residuals[k].units().isAll(0));
    for (unsigned j = 0; j < n; ++j)
      EXPECT_EQ(residuals[k].scalar().derivative(static_cast<int>(j)), k == j ? 1.0 : 0.0);
  }

  // The solver returns at once and leaves the unknowns as they were (up to
  // the rounding of their scaling).
  EXPECT_EQ(flash.solveFlash(false, true), 0);
  EXPECT_EQ(flash.iterations(), 0);
  EXPECT_DOUBLE_EQ(flash.T().value(), 350.0);
  EXPECT_DOUBLE_EQ(flash.beta.value(), 0.3);

  // Without the flag the same state is solved.
  EXPECT_EQ(flash.solveFlash(false, false), 0);
  // The flag is set anew by each solveFlash call, so one skipped flash does not disable the next.
  EXPECT_FALSE(flash.zeroResiduals());
  EXPECT_GT(flash.iterations(), 0);
  EXPECT_NEAR(flash.T().value(), 298.15 + 1e6 / 30000.0, 1e-6);
}

// ---- set-points and estimates ---------------------------------------------------------------

// Which set-points a mode stores (NaN: the default stays).
struct SetPointCase {
  const char* name;
  int mode;
  // The meaning and unit of both values depend on the mode: first is a pressure, a density or an
  // entropy, second a temperature, an enthalpy, an entropy or a vapour fraction.
  Value first;
  Value second;
  // NaN in the PA row although that row passes a pressure: for PA and SA this flash stores neither
  // value.
  double Pset;
  double Tset;
  double Hset;
  double Sset;
  double rhoset;
};

// clang-format off
const SetPointCase setPointCases[] = {
    {.name = "PT", .mode = FlashMode::PT, .first = pascal(2e5),     .second = kelvin(350.0),         .Pset = 2e5, .Tset = 350.0, .Hset = nan, .Sset = nan, .rhoset = nan},
    {.name = "PH", .mode = FlashMode::PH, .first = pascal(2e5),     .second = perKmol(-4e7),         .Pset = 2e5, .Tset = nan,   .Hset = -4e7, .Sset = nan, .rhoset = nan},
    {.name = "RH", .mode = FlashMode::RH, .first = kmolPerM3(0.2),  .second = perKmol(-4e7),         .Pset = nan, .Tset = nan,   .Hset = -4e7, .Sset = nan, .rhoset = 0.2},
    {.name = "RT", .mode = FlashMode::RT, .first = kmolPerM3(0.2),  .second = kelvin(350.0),         .Pset = nan, .Tset = 350.0, .Hset = nan,  .Sset = nan, .rhoset = 0.2},
    {.name = "PS", .mode = FlashMode::PS, .first = pascal(2e5),     .second = perKmolKelvin(1.5e5),  .Pset = 2e5, .Tset = nan,   .Hset = nan,  .Sset = 1.5e5, .rhoset = nan},
    {.name = "PA", .mode = FlashMode::PA, .first = pascal(2e5),     .second = Value(0.3),            .Pset = nan, .Tset = nan,   .Hset = nan,  .Sset = nan, .rhoset = nan},
    {.name = "SA", .mode = FlashMode::SA, .first = perKmolKelvin(1.5e5), .second = Value(0.3),       .Pset = nan, .Tset = nan,   .Hset = nan,  .Sset = nan, .rhoset = nan},
};
// clang-format on

TEST_F(FlashTest, SetFlashStoresTheModesSetPoints) {
  for (const SetPointCase& c : setPointCases) {
    for (bool strict : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (strict ? " strict" : " lenient"));
      SingleFlash flash;
      // Only the strict call throws for these two modes; the lenient one accepts them in silence.
      const bool refused = c.mode == FlashMode::PA || c.mode == FlashMode::SA;
      const std::string message =
          messageOf([&] { flash.setFlash_(c.mode, c.first, c.second, strict); });
      if (refused && strict) {
        EXPECT_THAT(message, HasSubstr("Error was thrown by function: Flash::setFlash_\n"
                                       "Smart enumerator error: Unrecognized Flash mode: " +
                                       std::string(c.name)));
      } else {
        EXPECT_EQ(message, "(nothing thrown)");
      }
      // The mode is stored before the check.
      EXPECT_EQ(flash.mode(), c.mode);
      // NaN is unequal to itself, so it is recognised by isnan and replaced with the member's
      // default before comparing.
      const auto expect = [](const Value& actual, double expected, double fallback) {
        EXPECT_EQ(actual.value(), std::isnan(expected) ? fallback : expected);
      };
      // These checks also run after a refused call, which must leave all five set-points at their
      // defaults.
      expect(flash.Pset(), c.Pset, 101325.0);
      expect(flash.Tset(), c.Tset, 298.15);
      expect(flash.Hset(), c.Hset, 0.0);
      expect(flash.Sset(), c.Sset, 0.0);
      expect(flash.rhoset(), c.rhoset, 0.0);
    }
  }
}

// Where estimate takes P_ and T_ from: the set-point or the estimate.
struct EstimateCase {
  const char* name;
  int mode;
  // Modes that fix P start from Pset, 2e5; the others start from the estimate, 3e5.
  double P;
  // Only PT and RT fix T and start from Tset, 350; the others start from the estimate, 400.
  double T;
};

// Set-points 2e5 Pa and 350 K; estimates 3e5 Pa and 400 K.
// clang-format off
const EstimateCase estimateCases[] = {
    {.name = "PT", .mode = FlashMode::PT, .P = 2e5, .T = 350.0},
    {.name = "PA", .mode = FlashMode::PA, .P = 2e5, .T = 400.0},
    {.name = "PH", .mode = FlashMode::PH, .P = 2e5, .T = 400.0},
    {.name = "RH", .mode = FlashMode::RH, .P = 3e5, .T = 400.0},
    {.name = "RT", .mode = FlashMode::RT, .P = 3e5, .T = 350.0},
    {.name = "PS", .mode = FlashMode::PS, .P = 2e5, .T = 400.0},
    {.name = "SA", .mode = FlashMode::SA, .P = 3e5, .T = 400.0},
};
// clang-format on

TEST_F(FlashTest, EstimateStartsFromTheSetPointsTheModeFixes) {
  for (const EstimateCase& c : estimateCases) {
    SCOPED_TRACE(c.name);
    SingleFlash flash;
    // A real solve comes first, so that the iteration count is above zero and its reset by
    // estimate can be seen.
    flash.mode() = FlashMode::PT;
    flash.Tset() = kelvin(500.0);
    ASSERT_EQ(flash.solveFlash(false, false), 0);
    ASSERT_GT(flash.iterations(), 0);
    // The set-points differ from the estimates passed below, so each starting value reveals its
    // source.
    flash.Pset() = pascal(2e5);
    flash.Tset() = kelvin(350.0);
    flash.mode() = c.mode;
    flash.estimate(pascal(3e5), kelvin(400.0));
    EXPECT_EQ(flash.Pflash().value(), c.P);
    EXPECT_EQ(flash.T().value(), c.T);
    EXPECT_EQ(flash.iterations(), 0);
    // The phases get the estimates, not the values set above.
    const std::vector<std::pair<double, double>> estimates{{3e5, 400.0}};
    EXPECT_EQ(flash.eosEstimates, estimates);
    EXPECT_EQ(flash.equilibriumEstimates, estimates);
  }
}

TEST_F(FlashTest, EstimateRefusesAModeOutsideTheSeven) {
  SingleFlash flash;
  flash.mode() = 8;
  const std::string message = messageOf([&] { flash.estimate(pascal(3e5), kelvin(400.0)); });
  EXPECT_THAT(message, HasSubstr("Error was thrown by function: Flash::estimate\n"));
  EXPECT_THAT(message, HasSubstr("Smart enumerator error: Unrecognized Flash mode"));
  // The refusal comes before the phases receive any estimate.
  EXPECT_TRUE(flash.eosEstimates.empty());
}

// ---- solution ---------------------------------------------------------------------------------

TEST_F(FlashTest, SolutionIsClippedIntoTheFlashRange) {
  SingleFlash flash;
  flash.mode() = FlashMode::PT;
  // Above the upper limit of T. The solve still reports 0, and the temperature is then cut to 1500
  // K, so a return of 0 does not mean that the set-point was met.
  flash.Tset() = kelvin(2000.0);
  EXPECT_EQ(flash.solveFlash(false, false), 0);
  EXPECT_EQ(flash.T().value(), 1500.0);

  SingleFlash broken;
  broken.Pflash() = pascal(nan);
  broken.solveFlash(false, false);
  // A NaN must not survive the clip. The pressure ends at 1e10 Pa, far above the 101325 Pa of its
  // scaler's xmax, which is therefore no limit on P.
  EXPECT_EQ(broken.Pflash().value(), 1e10);
}

// Unlike the skipped flash, this one keeps its residuals in force: T stays at 400 K, off the
// default set-point of 298.15 K, and the embedding system has to close the gap.
TEST_F(FlashTest, SimultaneousSolutionLeavesTheUnknownsToTheEmbeddingSystem) {
  SingleFlash flash;
  flash.mode() = FlashMode::PT;
  flash.T() = kelvin(400.0);
  EXPECT_EQ(flash.solveFlash(true, false), 0);
  EXPECT_FALSE(flash.zeroResiduals());
  EXPECT_EQ(flash.T().value(), 400.0);
  EXPECT_EQ(flash.iterations(), 0);
}

TEST_F(FlashTest, UnknownsCarryTheirScalersAndTheSolverItsSettings) {
  SingleFlash flash(true);
  flash.betaMin = 0.05; // the scaler takes the bound's value at registration
  struct Expected {
    const char* name;
    Scaler::Mode mode;
    double xmin;
    double xmax;
  };
  // clang-format off
  const Expected expected[] = {
      {.name = "T",       .mode = Scaler::Mode::log,      .xmin = 50.0, .xmax = 1500.0},
      {.name = "P",       .mode = Scaler::Mode::log,      .xmin = 1.0,  .xmax = 101325.0},
      {.name = "beta[0]", .mode = Scaler::Mode::rational, .xmin = 0.0,  .xmax = 1.0},
  };
  // clang-format on
  ASSERT_EQ(flash.size(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(flash.unknownName(i), expected[i].name);
    const Scaler& scaler = flash.scaler(i);
    EXPECT_EQ(scaler.mode(), expected[i].mode);
    EXPECT_EQ(scaler.xmin(), expected[i].xmin);
    EXPECT_EQ(scaler.xmax(), expected[i].xmax);
    // Whatever its physical bounds and scaling mode, each of the three unknowns is mapped to the
    // same range of 1 to 10.
    EXPECT_EQ(scaler.ymin(), 1.0);
    EXPECT_EQ(scaler.ymax(), 10.0);
  }
  // Addresses are compared, not values: the solver works on the flash's own members, so its steps
  // show up in them directly.
  EXPECT_EQ(flash.unknown(0), &flash.T());
  EXPECT_EQ(flash.unknown(1), &flash.Pflash());
  EXPECT_EQ(flash.unknown(2), &flash.beta);
  EXPECT_EQ(flash.name(), "single phase Flash objective function");

  // A cast to a reference throws if the solver has another type, so no null check is needed.
  const auto& solver = dynamic_cast<const SolverNleRecipes&>(flash.solver());
  EXPECT_EQ(solver.size(), 3);
  EXPECT_EQ(solver.stepFactor(), 0.5);
  EXPECT_EQ(solver.ALF(), 1e-7);
  EXPECT_EQ(solver.TOLX(), 1e-7);
  EXPECT_EQ(solver.TOLF(), 1e-8);
  EXPECT_EQ(solver.TOLMIN(), 1e-6);
  // No first attempt goes past 50 iterations.
  EXPECT_EQ(solver.maxIterations(), 50);
  EXPECT_EQ(flash.solverMessage(0), "converged fine");
  EXPECT_EQ(flash.solverMessage(2), "exceeded maximum iterations limit");
}

TEST_F(FlashTest, ConvergedFollowsTheSolversLastResiduals) {
  SingleFlash flash;
  flash.mode() = FlashMode::PT;
  flash.Tset() = kelvin(400.0);
  flash.solveFlash(false, false);
  EXPECT_TRUE(flash.converged());
  // With no iterations allowed the solver cannot take a step, and the shift of T on the next line
  // leaves a residual it cannot remove. It returns 2, the code for the iteration limit, and
  // converged must turn false again after the earlier success.
  flash.solver().setMaxIterations(0);
  flash.T() = kelvin(300.0);
  EXPECT_EQ(flash.solveFlash(false, false), 2);
  EXPECT_FALSE(flash.converged());
}

// ---- inert solids -----------------------------------------------------------------------------

struct SolidsCase {
  const char* name;
  bool solidWater; // the third component (H2O) is solid
  // Need not sum to 1, and may hold a negative entry.
  std::vector<double> total;
  // Each positive fluid amount divided by their sum, as in 0.3 / 0.6 = 0.5. With no fluid at all
  // the entries are 0 and not the result of 0/0.
  std::vector<double> fluid;
  std::vector<double> solid;
  // The sum of the fluid amounts that count. In the negative row -0.1 is left out, which gives 0.5
  // and not 0.4.
  double fluidFraction;
  double inertFraction;
};

// clang-format off
const SolidsCase solidsCases[] = {
    {.name = "no_solid",          .solidWater = false, .total = {0.5, 0.3, 0.2}, .fluid = {0.5, 0.3, 0.2},         .solid = {0, 0, 0},   .fluidFraction = 1.0, .inertFraction = 0.0},
    {.name = "fluid_sums_to_0_8", .solidWater = false, .total = {0.4, 0.4, 0.0}, .fluid = {0.5, 0.5, 0.0},         .solid = {0, 0, 0},   .fluidFraction = 0.8, .inertFraction = 0.0},
    {.name = "solid_component",   .solidWater = true,  .total = {0.3, 0.3, 0.4}, .fluid = {0.5, 0.5, 0.0},         .solid = {0, 0, 1.0}, .fluidFraction = 0.6, .inertFraction = 0.4},
    {.name = "solid_only",        .solidWater = true,  .total = {0.0, 0.0, 0.7}, .fluid = {0.0, 0.0, 0.0},         .solid = {0, 0, 1.0}, .fluidFraction = 0.0, .inertFraction = 0.7},
    {.name = "negative_skipped",  .solidWater = true,  .total = {-0.1, 0.5, 0.5}, .fluid = {0.0, 1.0, 0.0},        .solid = {0, 0, 1.0}, .fluidFraction = 0.5, .inertFraction = 0.5},
};
// clang-format on

class InertSolidsTest : public ComponentsTest {};

TEST_F(InertSolidsTest, SolidComponentsGoWholeToTheSolidSide) {
  for (const SolidsCase& c : solidsCases) {
    SCOPED_TRACE(c.name);
    // The third component changes type between rows, so the list is rebuilt each time. The order
    // matters: index 2 must be H2O to match the tables.
    components.clear();
    components.add(new purecomps::CO2("CO2", true));
    components.add(new purecomps::methane("CH4"));
    if (c.solidWater) {
      components.add(new streamtest::SolidWater("H2O"));
    } else {
      components.add(new purecomps::water("H2O"));
    }
    std::vector<Quantity> total;
    std::vector<Quantity> solid;
    for (double z : c.total) {
      total.emplace_back("x", "total", Value(z), nullptr);
      // The outputs start from values that are wrong for every row, here 0.25 and below 0.25 and
      // 0.5, so an entry the split fails to write is noticed. Zeros would hide a missing reset.
      solid.emplace_back("x", "solid", Value(0.25), nullptr);
    }
    std::vector<Value> fluid(3, Value(0.25));
    Value inert(0.5);
    Value fluidFraction(0.5);
    SingleFlash flash;
    // The call receives amounts only; which component is solid comes from the shared list filled
    // above. The fluid results are written through the Vector into the local array checked below.
    flash.calculateInertSolids(total, solid, Vector(fluid), inert, fluidFraction);
    EXPECT_DOUBLE_EQ(fluidFraction.value(), c.fluidFraction);
    EXPECT_DOUBLE_EQ(inert.value(), c.inertFraction);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(fluid[i].value(), c.fluid[i]) << "fluid " << i;
      EXPECT_DOUBLE_EQ(solid[i].value(), c.solid[i]) << "solid " << i;
    }
  }
}

} // namespace
} // namespace flashtest
