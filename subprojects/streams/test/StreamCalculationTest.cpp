// Calculation of a stream: go with its solution modes, solver codes and
// torn streams; the flash mode and set-points; the totals, equation-of-state
// residuals and estimates; the enthalpy of vaporisation.

#include "StreamTestFixture.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/test/UnitValues.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace streamtest::streamcalculationtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using CalculationTest = StreamTest;

const std::vector<double> feed{0.1, 0.2, 0.3, 0.25, 0.15};

// A vapour-liquid stream of ideal phases with 1 kmol/s of the feed, its
// phases holding 0.4 and 0.6 of it.
std::unique_ptr<TwoPhaseTestStream> vapourLiquid(Vurex::Value flow = Vurex::Value(1.0, "kmol/s")) {
  auto stream = makeTwoPhaseStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"));
  for (Phase::MassMolar* phase : {&stream->total(), &stream->molar(0), &stream->molar(1)})
    for (std::size_t i = 0; i < feed.size(); ++i)
      phase->x[i] = Vurex::Value(feed[i]);
  stream->total().ndot = flow;
  stream->phase(0)->fraction = Vurex::Value(0.4);
  stream->phase(1)->fraction = Vurex::Value(0.6);
  return stream;
}

// A single-phase stream of a mass-only phase with 2 kg/s.
std::unique_ptr<TestStream> massOnly() {
  Defaults defaults = singleLayout("PhaseSimple<vapor>");
  defaults.setInteger("representation", Mode::Mw);
  auto stream = makeStream(defaults);
  stream->flowoption = "Mw";
  auto& total = *stream->totalPhase();
  for (std::size_t i = 0; i < feed.size(); ++i)
    total.w[i] = Vurex::Value(feed[i]);
  total.mdot = Vurex::Value(2.0, "kg/s");
  return stream;
}

// The components' K-values at T [K] and P [Pa].
std::vector<double> kValues(double T, double P) {
  std::vector<double> K;
  for (int i = 0; i < NCOMPONENTS; ++i)
    K.push_back(components[i]->kvli(kelvin(T), pascal(P)).value());
  return K;
}

// The vapour fraction of z at these K-values: the root of the Rachford-Rice
// function sum z (K - 1) / (1 + a (K - 1)), which falls through [0, 1]
// without a pole when sum K z > 1 > sum z / K; by bisection.
double rachfordRiceRoot(const std::vector<double>& z, const std::vector<double>& K) {
  const auto g = [&](double a) {
    double sum = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i)
      sum += z[i] * (K[i] - 1.0) / (1.0 + a * (K[i] - 1.0));
    return sum;
  };
  double low = 0.0;
  double high = 1.0;
  EXPECT_GT(g(low), 0.0);
  EXPECT_LT(g(high), 0.0);
  for (int i = 0; i < 100; ++i) {
    const double middle = 0.5 * (low + high);
    (g(middle) > 0.0 ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

// ---- go --------------------------------------------------------------------------------------

TEST_F(CalculationTest, FirstCalculationEstimatesOnce) {
  const auto stream = vapourLiquid();
  stream->go(1, 0);
  ASSERT_EQ(stream->setFlashCalls.size(), 1u);
  const TestStream::SetFlashCall& call = stream->setFlashCalls[0];
  EXPECT_EQ(call.mode, FlashMode::PT);
  EXPECT_EQ(call.first.value(), 101325.0);
  EXPECT_EQ(call.second.value(), 298.15);
  EXPECT_TRUE(call.strict);
  EXPECT_THAT(stream->estimates, ElementsAre(std::make_pair(101325.0, 298.15)));
  EXPECT_EQ(stream->precomputes, 1);
  ASSERT_EQ(stream->solveCalls.size(), 1u);
  EXPECT_FALSE(stream->solveCalls[0].simultaneous);
  EXPECT_FALSE(stream->solveCalls[0].zeroFlow);
  EXPECT_EQ(stream->temperature.value(), 298.15);
  EXPECT_EQ(stream->pressure.value(), 101325.0);
  // The flash has solved: its vapour fraction is the feed's at the
  // components' K-values, to the flash's step tolerance.
  EXPECT_NEAR(stream->Fraction(PhaseIndex::vapor, false).value(),
              rachfordRiceRoot(feed, kValues(298.15, 101325.0)), 1e-6);
  EXPECT_GT(stream->iterations(), 0);
  EXPECT_EQ(stream->niterFlash.value(), stream->iterations());
  EXPECT_EQ(stream->calculations(), 1);
  EXPECT_TRUE(stream->errors().empty());
  EXPECT_TRUE(stream->warnings().empty());
  // The balances ran: the phases carry their shares.
  EXPECT_DOUBLE_EQ(stream->molar(0).ndot.value(), 0.4);
  EXPECT_DOUBLE_EQ(stream->molar(1).ndot.value(), 0.6);

  // The second calculation starts from the first one's solution.
  stream->temperature = kelvin(310.0);
  stream->niterFlash = -1;
  stream->calculate(0);
  EXPECT_EQ(stream->estimates.size(), 1u);
  EXPECT_EQ(stream->precomputes, 1);
  EXPECT_NEAR(stream->flashT().value(), 310.0, 1e-9);
  EXPECT_NEAR(stream->Fraction(PhaseIndex::vapor, false).value(),
              rachfordRiceRoot(feed, kValues(310.0, 101325.0)), 1e-6);
  EXPECT_GT(stream->iterations(), 0);
  EXPECT_EQ(stream->niterFlash.value(), stream->iterations());
  EXPECT_EQ(stream->calculations(), 2);
}

TEST_F(CalculationTest, SimultaneousModesOnlyBalance) {
  for (int solutionMode : {2, 3}) {
    SCOPED_TRACE(solutionMode);
    const auto stream = vapourLiquid();
    // A flash whose solver has failed: go must not report it in these modes.
    stream->estimate(stream->pressure, stream->temperature);
    stream->solver().setMaxIterations(0);
    stream->solveFlash(false, false);
    ASSERT_TRUE(stream->solver().failed());
    stream->estimates.clear();
    stream->solveCalls.clear();

    stream->go(solutionMode, 0);
    EXPECT_TRUE(stream->estimates.empty());
    EXPECT_EQ(stream->precomputes, 0);
    ASSERT_EQ(stream->solveCalls.size(), 1u);
    EXPECT_TRUE(stream->solveCalls[0].simultaneous);
    EXPECT_DOUBLE_EQ(stream->molar(0).ndot.value(), 0.4);
    EXPECT_EQ(stream->niterFlash.value(), -1);
    EXPECT_TRUE(stream->errors().empty());
    EXPECT_TRUE(stream->warnings().empty());
    EXPECT_EQ(stream->calculations(), 0);
  }
}

TEST_F(CalculationTest, ZeroFlowFlagBelowTheFlashTolerance) {
  struct Row {
    double kmolPerSecond;
    bool zeroFlow;
  };
  for (const Row& row : {Row{.kmolPerSecond = 1e-14, .zeroFlow = true},
                         Row{.kmolPerSecond = -1e-14, .zeroFlow = true},
                         Row{.kmolPerSecond = 1e-13, .zeroFlow = false}}) {
    SCOPED_TRACE(row.kmolPerSecond);
    const auto stream = vapourLiquid(Vurex::Value(row.kmolPerSecond, "kmol/s"));
    stream->go(1, 0);
    ASSERT_EQ(stream->solveCalls.size(), 1u);
    EXPECT_EQ(stream->solveCalls[0].zeroFlow, row.zeroFlow);
    // A skipped flash has only zero residuals: its solver stops at once.
    EXPECT_EQ(stream->zeroResiduals(), row.zeroFlow);
    EXPECT_EQ(stream->iterations() == 0, row.zeroFlow);
  }
}

TEST_F(CalculationTest, SolverOutcomeIsRecordedNotThrown) {
  struct Row {
    const char* name;
    std::optional<int> reportedCode = {}; // in place of the solver's own
    bool solverGivesUp;                   // before its first step, far from the solution
    std::vector<std::string> errors = {};
    std::vector<std::string> warnings = {};
    int calculations;
  };
  const std::string tooMany = "exceeded maximum iterations limit";
  const Row rows[] = {
      {.name = "Converged", .solverGivesUp = false, .calculations = 1},
      {.name = "Plateau",
       .reportedCode = -4,
       .solverGivesUp = false,
       .warnings = {"objective function insensitive (plateau)"},
       .calculations = 1},
      // A failure code on a first attempt whose answer passes its verdict
      // unaided is not turned into a warning: nothing mended it.
      {.name = "TooManyIterationsOnAPassingAnswer",
       .reportedCode = 2,
       .solverGivesUp = false,
       .errors = {tooMany},
       .calculations = 1},
      // The answer is judged, not the solver's code: full Newton steps from
      // where the solver gave up reach the solution, whose residuals pass.
      {.name = "GaveUpThenPolished",
       .solverGivesUp = true,
       .warnings = {tooMany},
       .calculations = 1},
      {.name = "GaveUpWithoutCodeThenPolished",
       .reportedCode = 0,
       .solverGivesUp = true,
       .calculations = 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = vapourLiquid();
    stream->reportedCode = row.reportedCode;
    if (row.solverGivesUp) stream->solver().setMaxIterations(0);
    stream->go(0, 0);
    EXPECT_FALSE(stream->solver().failed());
    EXPECT_EQ(stream->errors(), row.errors);
    EXPECT_EQ(stream->warnings(), row.warnings);
    EXPECT_EQ(stream->calculations(), row.calculations);
    EXPECT_EQ(stream->niterFlash.value(), stream->iterations());
    // The balances ran in any case.
    EXPECT_DOUBLE_EQ(stream->molar(1).ndot.value(), 0.6);
  }
}

TEST_F(CalculationTest, TornMolarStreamFlashesPhWithComponentFlows) {
  const auto stream = vapourLiquid();
  stream->Object::S("cutsource") = "S9";
  stream->flowoption = "Mx";
  stream->total().mdot = Vurex::Value(30.0, "kg/s");
  stream->go(1, 0);
  // First calculation: the options.
  EXPECT_EQ(stream->setFlashCalls.back().mode, FlashMode::PT);
  EXPECT_DOUBLE_EQ(stream->total().mdot.value(), 30.0);
  EXPECT_EQ(stream->calculations(), 1);

  // From now on PH at the flowsheet's enthalpy and component flows. The
  // flowsheet gives the enthalpy of the first solution, at twice the flows:
  // the flash finds the first solution's temperature again.
  for (Quantity& flow : stream->total().ndotcomps)
    flow = 2.0 * flow;
  const double ndot = 2.0 * stream->total().ndot.value();
  const double H = stream->calculateTotalH().value();
  stream->total().H = Vurex::Value(H, "J/kmol");
  stream->temperature = kelvin(350.0);
  stream->flashT() = kelvin(350.0);
  stream->go(1, 0);
  const TestStream::SetFlashCall& call = stream->setFlashCalls.back();
  EXPECT_EQ(call.mode, FlashMode::PH);
  EXPECT_EQ(call.second.value(), H);
  EXPECT_EQ(stream->setH().value(), H);
  EXPECT_TRUE(stream->errors().empty());
  // The enthalpy residual is relative: 1e-8 of |H| (some 1e8 J/kmol) is
  // about 1e-5 K.
  EXPECT_NEAR(stream->temperature.value(), 298.15, 1e-4);
  EXPECT_DOUBLE_EQ(stream->total().ndot.value(), ndot);
  EXPECT_EQ(stream->total().H.value(), H);
  EXPECT_EQ(stream->flowoption.value(), "Mx");
  EXPECT_EQ(stream->flashoption.value(), "PH");
  EXPECT_EQ(stream->estimates.size(), 1u);
}

// In a simultaneous pass the component flows of a torn stream are the
// solve's unknowns, also before the stream's first calculation (a study
// restarts its case from scratch after a failed point): the pass keeps them
// and never rebalances them from the stream's fractions.
TEST_F(CalculationTest, TornStreamKeepsItsComponentFlowsInASimultaneousPassFromTheStart) {
  const auto stream = vapourLiquid();
  stream->Object::S("cutsource") = "S9";
  stream->flowoption = "Mx";
  ASSERT_EQ(stream->calculations(), 0);
  std::vector<double> flows;
  double total = 0.0;
  for (std::size_t i = 0; i < stream->total().ndotcomps.size(); ++i) {
    flows.push_back(0.1 * static_cast<double>(i + 1));
    total += flows.back();
    stream->total().ndotcomps[i] = Vurex::Value(flows.back(), "kmol/s");
  }
  stream->go(2, 0);
  for (std::size_t i = 0; i < flows.size(); ++i)
    EXPECT_DOUBLE_EQ(stream->total().ndotcomps[i].value(), flows[i]) << i;
  EXPECT_DOUBLE_EQ(stream->total().ndot.value(), total);
}

TEST_F(CalculationTest, TornMassStreamFlashesPtWithComponentFlows) {
  const auto stream = massOnly();
  stream->Object::S("cutsource") = "S9";
  stream->go(1, 0);
  EXPECT_EQ(stream->setFlashCalls.back().mode, FlashMode::PT);
  for (Quantity& flow : stream->totalPhase()->mdotcomps)
    flow = 2.0 * flow;
  stream->go(1, 0);
  EXPECT_EQ(stream->setFlashCalls.back().mode, FlashMode::PT);
  EXPECT_DOUBLE_EQ(stream->totalPhase()->mdot.value(), 4.0);
  EXPECT_EQ(stream->flowoption.value(), "Mw");
}

// ---- flash mode and set-points ----------------------------------------------------------------

// Where the flash keeps a set-point.
using SetPointOf = Vurex::Value& (TestStream::*)();

struct SetPointCase {
  const char* name;
  int mode;
  double first;
  const char* firstUnit;
  SetPointOf firstStored;
  double second;
  const char* secondUnit;
  SetPointOf secondStored;
};

TEST_F(CalculationTest, SetPointsByMode) {
  // clang-format off
  const SetPointCase cases[] = {
      {.name = "PT", .mode = FlashMode::PT, .first = 2e5,  .firstUnit = "Pa",      .firstStored = &TestStream::setP,   .second = 350.0, .secondUnit = "K",          .secondStored = &TestStream::setT},
      {.name = "PH", .mode = FlashMode::PH, .first = 2e5,  .firstUnit = "Pa",      .firstStored = &TestStream::setP,   .second = -5e7,  .secondUnit = "J/kmol",     .secondStored = &TestStream::setH},
      {.name = "RH", .mode = FlashMode::RH, .first = 20.0, .firstUnit = "kmol/m3", .firstStored = &TestStream::setRho, .second = -5e7,  .secondUnit = "J/kmol",     .secondStored = &TestStream::setH},
      {.name = "RT", .mode = FlashMode::RT, .first = 20.0, .firstUnit = "kmol/m3", .firstStored = &TestStream::setRho, .second = 350.0, .secondUnit = "K",          .secondStored = &TestStream::setT},
      {.name = "PS", .mode = FlashMode::PS, .first = 2e5,  .firstUnit = "Pa",      .firstStored = &TestStream::setP,   .second = 100.0, .secondUnit = "J/(kmol*K)", .secondStored = &TestStream::setS},
  };
  // clang-format on
  for (const SetPointCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto stream = vapourLiquid();
    stream->pressure = Vurex::Value(2e5, "Pa");
    stream->temperature = Vurex::Value(350.0, "K");
    stream->total().H = Vurex::Value(-5e7, "J/kmol");
    stream->total().S = Vurex::Value(100.0, "J/(kmol*K)");
    stream->total().v = Vurex::Value(0.05, "m3/kmol");
    stream->setFlash(FlashMode(c.mode));
    ASSERT_EQ(stream->setFlashCalls.size(), 1u);
    const TestStream::SetFlashCall& call = stream->setFlashCalls[0];
    EXPECT_EQ(call.mode, c.mode);
    EXPECT_DOUBLE_EQ(call.first.value(), c.first);
    EXPECT_EQ(call.first.unitString(), Vurex::Value(1.0, c.firstUnit).unitString());
    EXPECT_DOUBLE_EQ(call.second.value(), c.second);
    EXPECT_EQ(call.second.unitString(), Vurex::Value(1.0, c.secondUnit).unitString());
    EXPECT_TRUE(call.strict);
    EXPECT_EQ(stream->flashoption.value(), c.name);
    // The flash took the mode and both set-points.
    EXPECT_EQ(stream->flashMode(), c.mode);
    EXPECT_DOUBLE_EQ(((*stream).*c.firstStored)().value(), c.first);
    EXPECT_DOUBLE_EQ(((*stream).*c.secondStored)().value(), c.second);
  }
}

TEST_F(CalculationTest, SetPointsWithoutPropertiesAreZero) {
  const auto stream = massOnly();
  struct Row {
    int mode;
    SetPointOf stored; // where the flash keeps the property set-point
    const char* unit;
  };
  // clang-format off
  const Row rows[] = {
      {.mode = FlashMode::PH, .stored = &TestStream::setH,   .unit = "J/kmol"},
      {.mode = FlashMode::RH, .stored = &TestStream::setRho, .unit = "kmol/m3"},
      {.mode = FlashMode::PS, .stored = &TestStream::setS,   .unit = "J/(kmol*K)"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(FlashMode::entry(row.mode).first);
    // Non-zero before, so that the zero is seen to arrive.
    ((*stream).*row.stored)() = Vurex::Value(7.0, row.unit);
    stream->setFlash(FlashMode(row.mode));
    const TestStream::SetFlashCall& call = stream->setFlashCalls.back();
    if (row.mode == FlashMode::RH) {
      EXPECT_EQ(call.first.value(), 0.0);
      EXPECT_EQ(call.first.unitString(), Vurex::Value(1.0, "kmol/m3").unitString());
    }
    EXPECT_EQ(call.second.value(), 0.0);
    const char* unit = row.mode == FlashMode::PS ? "J/(kmol*K)" : "J/kmol";
    EXPECT_EQ(call.second.unitString(), Vurex::Value(1.0, unit).unitString());
    EXPECT_EQ(((*stream).*row.stored)().value(), 0.0);
  }
}

TEST_F(CalculationTest, ModeZeroReadsTheOption) {
  const auto stream = vapourLiquid();
  stream->total().v = Vurex::Value(0.05, "m3/kmol");
  stream->flashoption = "RT";
  stream->setFlash(FlashMode());
  const TestStream::SetFlashCall& call = stream->setFlashCalls.back();
  EXPECT_EQ(call.mode, FlashMode::RT);
  EXPECT_DOUBLE_EQ(call.first.value(), 20.0);
  EXPECT_EQ(call.second.value(), 298.15);
  EXPECT_EQ(stream->flashoption.value(), "RT");
  EXPECT_EQ(stream->flashMode(), FlashMode::RT);
  EXPECT_DOUBLE_EQ(stream->setRho().value(), 20.0);
  EXPECT_EQ(stream->setT().value(), 298.15);
}

TEST_F(CalculationTest, RefusedModeLeavesTheOption) {
  struct Row {
    const char* name;
    const char* option; // "flashoption" before
    int mode;           // 0: through go
    const char* shown;  // the mode's name in the message
  };
  // clang-format off
  const Row rows[] = {
      {.name = "PA",         .option = "PT", .mode = FlashMode::PA, .shown = "PA"},
      {.name = "SA",         .option = "PH", .mode = FlashMode::SA, .shown = "SA"},
      {.name = "OutOfRange", .option = "PT", .mode = 12,            .shown = "Null"},
      {.name = "Misspelt",   .option = "PX", .mode = 0,             .shown = "Null"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = vapourLiquid();
    stream->flashoption = row.option;
    const std::string message = messageOf([&] {
      if (row.mode == 0) {
        stream->go(1, 0);
      } else {
        stream->setFlash(FlashMode(row.mode));
      }
    });
    EXPECT_EQ(message, std::string("Error was thrown by function: Stream::setFlash\n"
                                   "Smart enumerator error: Unrecognized Flash mode: ") +
                           row.shown + "\nCalled from function: Stream::setFlash\n");
    EXPECT_EQ(stream->flashoption.value(), row.option);
    EXPECT_TRUE(stream->setFlashCalls.empty());
    EXPECT_EQ(stream->flashMode(), FlashMode::PT);
  }
}

// ---- totals ---------------------------------------------------------------------------------

// The ideal model of a phase, asked directly.
Phase::Generic::Interface& modelOf(TestStream& stream, int i) {
  return dynamic_cast<Phase::Generic&>(*stream.phase(i)).model();
}

// The stream's flash estimated, then at the iterate T [K], P [Pa] and vapour
// fraction alfa, its phases prepared there as for a residual evaluation.
void atIterate(TwoPhaseTestStream& stream, double T, double P, double alfa) {
  stream.estimate(pascal(P), kelvin(T));
  stream.flashT() = kelvin(T);
  stream.flashP() = pascal(P);
  stream.alfa() = Vurex::Value(alfa);
  stream.prepare_residuals();
}

TEST_F(CalculationTest, TotalsWeighContributingPhases) {
  struct Row {
    const char* name;
    double vapour;
  };
  const double T = 320.0;
  const double P = 3e5;
  const std::vector<double> K = kValues(T, P);
  for (const Row& row :
       {Row{.name = "both", .vapour = 0.4}, Row{.name = "liquidOnly", .vapour = 0.0},
        Row{.name = "vapourOnly", .vapour = 1.0}}) {
    SCOPED_TRACE(row.name);
    const auto stream = vapourLiquid();
    atIterate(*stream, T, P, row.vapour);
    // The split of the feed at the K-values: x = z / (1 + alfa (K - 1)), y = K x.
    std::vector<Vurex::Value> x;
    std::vector<Vurex::Value> y;
    for (std::size_t i = 0; i < feed.size(); ++i) {
      x.emplace_back(feed[i] / (1.0 + row.vapour * (K[i] - 1.0)));
      y.emplace_back(K[i] * x.back().value());
      EXPECT_NEAR(stream->X(PhaseIndex::liquid1)[i].value(), x[i].value(), 1e-12 * x[i].value());
      EXPECT_NEAR(stream->X(PhaseIndex::vapor)[i].value(), y[i].value(), 1e-12 * y[i].value());
    }
    const double vapour = row.vapour;
    const double liquid = 1.0 - row.vapour;
    const Vurex::Value& Pflash = stream->flashP();
    const Vurex::Value& Tflash = stream->flashT();
    const double hv = modelOf(*stream, 0).calculate_H_(Pflash, Tflash, Vector(y)).value();
    const double hl = modelOf(*stream, 1).calculate_H_(Pflash, Tflash, Vector(x)).value();
    const double sv = modelOf(*stream, 0).calculate_S_(Pflash, Tflash, Vector(y)).value();
    const double sl = modelOf(*stream, 1).calculate_S_(Pflash, Tflash, Vector(x)).value();
    const double rv = modelOf(*stream, 0).calculate_rho_(Pflash, Tflash, Vector(y)).value();
    const double rl = modelOf(*stream, 1).calculate_rho_(Pflash, Tflash, Vector(x)).value();
    const double H = vapour * hv + liquid * hl;
    const double S = vapour * sv + liquid * sl;
    EXPECT_NEAR(stream->calculateTotalH().value(), H, 1e-12 * std::abs(H));
    EXPECT_NEAR(stream->calculateTotalS().value(), S, 1e-12 * std::abs(S));
    double v = 0.0;
    if (vapour > 0) v += vapour / rv;
    if (liquid > 0) v += liquid / rl;
    EXPECT_NEAR(stream->calculateTotalRho().value(), 1.0 / v, 1e-12 / v);
    EXPECT_EQ(stream->calculateTotalH().unitString(), Vurex::Value(1.0, "J/kmol").unitString());
  }
}

TEST_F(CalculationTest, TotalPressureFromTheVapourVolume) {
  const Vurex::Value rho(2.0, "kmol/m3");
  const double T = 320.0;
  // Without a vapour phase and without an equation of state: the pressure
  // P - 101325 Pa rho V, at which the liquids fill 1 / rho where V, what
  // both liquids leave, is 0 (a gas in V would have an infinite pressure).
  {
    const auto stream = makeTwoPhaseStream(layout("PhaseIdeal<liquid>,PhaseIdeal<liquid>"));
    setComposition(stream->total(), {0.1, 0.2, 0.3, 0.25, 0.15});
    atIterate(*stream, T, 101325.0, 0.5);
    double V = 1.0 / 2.0;
    for (int i : {0, 1}) {
      const PhaseIndex index = stream->phase(i)->phaseIndex();
      V -= 0.5 / modelOf(*stream, i)
                     .calculate_rho_(stream->flashP(), stream->flashT(), stream->X(index))
                     .value();
    }
    EXPECT_NEAR(stream->calculateTotalP(rho).value(), 101325.0 - 101325.0 * 2.0 * V, 1e-9);
  }
  // With an ideal vapour: the pressure of its moles in the volume left. Off
  // the flash's solution the split's vapour fractions need not sum to 1: per
  // mole of stream the vapour holds alfa sum y = sum alfa K z / (1 + alfa (K - 1)).
  {
    const auto stream = vapourLiquid();
    const double alfa = 0.3;
    atIterate(*stream, T, 101325.0, alfa);
    const std::vector<double> K = kValues(T, 101325.0);
    double vapourMoles = 0.0;
    for (std::size_t i = 0; i < feed.size(); ++i)
      vapourMoles += alfa * K[i] * feed[i] / (1.0 + alfa * (K[i] - 1.0));
    const double rl =
        modelOf(*stream, 1)
            .calculate_rho_(stream->flashP(), stream->flashT(), stream->X(PhaseIndex::liquid1))
            .value();
    const double V = 1.0 / 2.0 - (1.0 - alfa) / rl;
    const Vurex::Value& P = stream->calculateTotalP(rho);
    EXPECT_NEAR(P.value(), 8314.4 * T * vapourMoles / V, 1e-12 * P.value());
    EXPECT_EQ(P.unitString(), Vurex::Value(1.0, "Pa").unitString());
  }
}

// ---- equation-of-state residuals and estimates ------------------------------------------------

// A stream of a Kwong-Redlich-Soave vapour and liquid at 320 K and 5 bar,
// its densities estimated and its phases prepared there.
std::unique_ptr<TwoPhaseTestStream> krsStream(int mode = FlashMode::PT) {
  auto stream = streamtest::krsStream(mode);
  stream->prepare_residuals();
  return stream;
}

// The model's pressure at its current reduced density.
double eosPressure(TestStream& stream, int i) {
  const PhaseIndex index = stream.phase(i)->phaseIndex();
  return modelOf(stream, i)
      .calculate_P_(adimensionalOne, stream.flashT(), stream.X(index), stream.eosRoot(index))
      .value();
}

TEST_F(CalculationTest, EstimatesPutTheDensitiesOnTheirSides) {
  const auto stream = krsStream();
  EXPECT_GT(stream->krs(0).beta().value(), 0.0);
  EXPECT_LT(stream->krs(0).beta().value(), 0.25992);
  EXPECT_GT(stream->krs(1).beta().value(), 0.25992);
  EXPECT_LT(stream->krs(1).beta().value(), 1.0);
}

TEST_F(CalculationTest, EosResidualsByMode) {
  struct Row {
    const char* name;
    int mode;
    bool densityFirst;
    double reference; // the pressure the later phases are measured against
  };
  // clang-format off
  const Row rows[] = {
      {.name = "PT", .mode = FlashMode::PT, .densityFirst = false, .reference = 4e5},
      {.name = "PH", .mode = FlashMode::PH, .densityFirst = false, .reference = 4e5},
      {.name = "RH", .mode = FlashMode::RH, .densityFirst = true,  .reference = 5e5},
      {.name = "RT", .mode = FlashMode::RT, .densityFirst = true,  .reference = 5e5},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = krsStream(row.mode);
    std::vector<Vurex::Value> residuals(6, Vurex::Value(-7.0));
    EXPECT_EQ(stream->calculateResidualsEos(residuals, 3), 2);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(residuals[std::size_t(i)].value(), -7.0) << i;
    if (row.densityFirst) {
      const double rho = stream->calculateTotalRho().value();
      EXPECT_DOUBLE_EQ(residuals[3].value(), rho / 3.0 - 1.0);
    } else {
      EXPECT_DOUBLE_EQ(residuals[3].value(), eosPressure(*stream, 0) / row.reference - 1.0);
    }
    EXPECT_DOUBLE_EQ(residuals[4].value(), eosPressure(*stream, 1) / row.reference - 1.0);
    EXPECT_TRUE(residuals[4].units().isAll(0));
  }
}

TEST_F(CalculationTest, IdealPhasesHaveNoEosResidual) {
  const auto stream = vapourLiquid();
  std::vector<Vurex::Value> residuals(2, Vurex::Value(-7.0));
  EXPECT_EQ(stream->calculateResidualsEos(residuals, 0), 0);
  EXPECT_EQ(residuals[0].value(), -7.0);
}

TEST_F(CalculationTest, EosEstimateNeedsAMolarPhase) {
  Defaults defaults = layout("MassBasedKrs<vapor>");
  defaults.setString("total", "PhaseSimpleTotal");
  defaults.setInteger("representation", Mode::Mw);
  const auto stream = makeStream(defaults);
  EXPECT_EQ(messageOf([&] { stream->estimateEos(stream->flashP(), stream->flashT()); }),
            "Error was thrown by function: Stream::estimateEos\n"
            "Generic Run-Time error: phase->representation() == "
            "Vurex::Utility::MassBalanceMode::Nx in ../subprojects/streams/src/Stream\n"
            "Called from function: Stream::estimateEos\n");
}

// ---- enthalpy of vaporisation -----------------------------------------------------------------

TEST_F(CalculationTest, EnthalpyOfVaporisationOfTheFluidComponents) {
  components.clear();
  components.add(new purecomps::CO2("CO2", true));
  components.add(new purecomps::water("H2O"));
  components.add(new SolidWater("ice"));
  struct Row {
    const char* name;
    std::vector<double> x;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "PureWater",      .x = {0.0, 1.0, 0.0}},
      {.name = "WaterAndSolid",  .x = {0.0, 0.6, 0.4}},
      {.name = "NegativeIgnored", .x = {-0.1, 0.7, 0.4}},
  };
  // clang-format on
  const Vurex::Value T(350.0, "K");
  const double water = components[1]->dhvl(T).value();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = makeStream(singleLayout("PhaseIdeal<liquid>"));
    for (std::size_t i = 0; i < row.x.size(); ++i)
      stream->total().x[i] = Vurex::Value(row.x[i]);
    const Vurex::Value dhvl = stream->dhvl(T);
    EXPECT_DOUBLE_EQ(dhvl.value(), water);
    EXPECT_EQ(dhvl.unitString(), Vurex::Value(1.0, "J/kmol").unitString());
  }
  // Mixed: mole-fraction weighted over the fluid components.
  const auto stream = makeStream(singleLayout("PhaseIdeal<liquid>"));
  stream->total().x[0] = Vurex::Value(0.25);
  stream->total().x[1] = Vurex::Value(0.25);
  stream->total().x[2] = Vurex::Value(0.5);
  EXPECT_DOUBLE_EQ(stream->dhvl(T).value(), 0.5 * (components[0]->dhvl(T).value() + water));
}

} // namespace
} // namespace streamtest::streamcalculationtest
