// Calculation of a stream: go with its solution modes, solver codes and
// torn streams; the flash mode and set-points; the totals, equation-of-state
// residuals and estimates; the enthalpy of vaporisation.

#include "StreamTestFixture.h"

#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace streamtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

using CalculationTest = StreamTest;

const std::vector<double> feed{0.1, 0.2, 0.3, 0.25, 0.15};

// A vapour-liquid stream of ideal phases with 1 kmol/s of the feed, split
// 0.4 / 0.6 by its flash.
std::unique_ptr<TestStream> vapourLiquid(Vurex::Value flow = Vurex::Value(1.0, "kmol/s")) {
  auto stream = makeStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>"));
  for (Phase::MassMolar* phase : {&stream->total(), &stream->molar(0), &stream->molar(1)})
    for (std::size_t i = 0; i < feed.size(); ++i)
      phase->x[i] = Vurex::Value(feed[i]);
  stream->total().ndot = flow;
  stream->phase(0)->fraction = Vurex::Value(0.4);
  stream->phase(1)->fraction = Vurex::Value(0.6);
  stream->fractions[PhaseIndex::vapor] = Vurex::Value(0.4);
  stream->fractions[PhaseIndex::liquid1] = Vurex::Value(0.6);
  stream->compositions[PhaseIndex::vapor] = fractionsOf({0.1, 0.2, 0.3, 0.25, 0.15});
  stream->compositions[PhaseIndex::liquid1] = fractionsOf({0.1, 0.2, 0.3, 0.25, 0.15});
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

// ---- go --------------------------------------------------------------------------------------

TEST_F(CalculationTest, FirstCalculationEstimatesOnce) {
  const auto stream = vapourLiquid();
  stream->go(1, 0);
  ASSERT_EQ(stream->setFlashCalls.size(), 1u);
  const ScriptedFlash::SetFlashCall& call = stream->setFlashCalls[0];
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
  EXPECT_EQ(stream->niterFlash.value(), 7);
  EXPECT_EQ(stream->calculations(), 1);
  EXPECT_TRUE(stream->errors().empty());
  EXPECT_TRUE(stream->warnings().empty());
  // The balances ran: the phases carry their shares.
  EXPECT_DOUBLE_EQ(stream->molar(0).ndot.value(), 0.4);
  EXPECT_DOUBLE_EQ(stream->molar(1).ndot.value(), 0.6);

  stream->iterationCount = 3;
  stream->calculate(0);
  EXPECT_EQ(stream->estimates.size(), 1u);
  EXPECT_EQ(stream->precomputes, 1);
  EXPECT_EQ(stream->niterFlash.value(), 3);
  EXPECT_EQ(stream->calculations(), 2);
}

TEST_F(CalculationTest, SimultaneousModesOnlyBalance) {
  for (int solutionMode : {2, 3}) {
    SCOPED_TRACE(solutionMode);
    const auto stream = vapourLiquid();
    stream->code = 2;
    stream->scriptedSolver.setResidual(1.0);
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
  }
}

TEST_F(CalculationTest, SolverOutcomeIsRecordedNotThrown) {
  struct Row {
    const char* name;
    int code;
    double residual;
    std::vector<std::string> errors = {};
    std::vector<std::string> warnings = {};
    int calculations;
  };
  const std::string failure = "Flash convergence failure in stream::calculate;";
  const Row rows[] = {
      {.name = "Converged", .code = 0, .residual = 0.0, .calculations = 1},
      {.name = "Plateau",
       .code = -4,
       .residual = 0.0,
       .warnings = {"scripted message -4"},
       .calculations = 1},
      {.name = "TooManyIterations",
       .code = 2,
       .residual = 0.0,
       .errors = {"scripted message 2"},
       .calculations = 1},
      {.name = "Failed",
       .code = 2,
       .residual = 1.0,
       .errors = {"scripted message 2", failure},
       .calculations = 0},
      {.name = "FailedWithoutCode",
       .code = 0,
       .residual = 0.05,
       .errors = {failure},
       .calculations = 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto stream = vapourLiquid();
    stream->code = row.code;
    stream->scriptedSolver.setResidual(row.residual);
    stream->go(0, 0);
    EXPECT_EQ(stream->errors(), row.errors);
    EXPECT_EQ(stream->warnings(), row.warnings);
    EXPECT_EQ(stream->calculations(), row.calculations);
    EXPECT_EQ(stream->niterFlash.value(), 7);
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

  // From now on PH at the flowsheet's enthalpy and component flows.
  for (Quantity& flow : stream->total().ndotcomps)
    flow = 2.0 * flow;
  const double ndot = 2.0 * stream->total().ndot.value();
  stream->total().H = Vurex::Value(-4.5e7, "J/kmol");
  stream->go(1, 0);
  const ScriptedFlash::SetFlashCall& call = stream->setFlashCalls.back();
  EXPECT_EQ(call.mode, FlashMode::PH);
  EXPECT_EQ(call.second.value(), -4.5e7);
  EXPECT_DOUBLE_EQ(stream->total().ndot.value(), ndot);
  EXPECT_EQ(stream->total().H.value(), -4.5e7);
  EXPECT_EQ(stream->flowoption.value(), "Mx");
  EXPECT_EQ(stream->flashoption.value(), "PH");
  EXPECT_EQ(stream->estimates.size(), 1u);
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

struct SetPointCase {
  const char* name;
  int mode;
  double first;
  const char* firstUnit;
  double second;
  const char* secondUnit;
};

TEST_F(CalculationTest, SetPointsByMode) {
  // clang-format off
  const SetPointCase cases[] = {
      {.name = "PT", .mode = FlashMode::PT, .first = 2e5,  .firstUnit = "Pa",      .second = 350.0, .secondUnit = "K"},
      {.name = "PH", .mode = FlashMode::PH, .first = 2e5,  .firstUnit = "Pa",      .second = -5e7,  .secondUnit = "J/kmol"},
      {.name = "RH", .mode = FlashMode::RH, .first = 20.0, .firstUnit = "kmol/m3", .second = -5e7,  .secondUnit = "J/kmol"},
      {.name = "RT", .mode = FlashMode::RT, .first = 20.0, .firstUnit = "kmol/m3", .second = 350.0, .secondUnit = "K"},
      {.name = "PS", .mode = FlashMode::PS, .first = 2e5,  .firstUnit = "Pa",      .second = 100.0, .secondUnit = "J/(kmol*K)"},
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
    const ScriptedFlash::SetFlashCall& call = stream->setFlashCalls[0];
    EXPECT_EQ(call.mode, c.mode);
    EXPECT_DOUBLE_EQ(call.first.value(), c.first);
    EXPECT_EQ(call.first.unitString(), Vurex::Value(1.0, c.firstUnit).unitString());
    EXPECT_DOUBLE_EQ(call.second.value(), c.second);
    EXPECT_EQ(call.second.unitString(), Vurex::Value(1.0, c.secondUnit).unitString());
    EXPECT_TRUE(call.strict);
    EXPECT_EQ(stream->flashoption.value(), c.name);
    EXPECT_EQ(stream->flashMode(), c.mode);
  }
}

TEST_F(CalculationTest, SetPointsWithoutPropertiesAreZero) {
  const auto stream = massOnly();
  for (int mode : {FlashMode::PH, FlashMode::RH, FlashMode::PS}) {
    SCOPED_TRACE(FlashMode::entry(mode).first);
    stream->setFlash(FlashMode(mode));
    const ScriptedFlash::SetFlashCall& call = stream->setFlashCalls.back();
    if (mode == FlashMode::RH) {
      EXPECT_EQ(call.first.value(), 0.0);
      EXPECT_EQ(call.first.unitString(), Vurex::Value(1.0, "kmol/m3").unitString());
    }
    EXPECT_EQ(call.second.value(), 0.0);
    const char* unit = mode == FlashMode::PS ? "J/(kmol*K)" : "J/kmol";
    EXPECT_EQ(call.second.unitString(), Vurex::Value(1.0, unit).unitString());
  }
}

TEST_F(CalculationTest, ModeZeroReadsTheOption) {
  const auto stream = vapourLiquid();
  stream->total().v = Vurex::Value(0.05, "m3/kmol");
  stream->flashoption = "RT";
  stream->setFlash(FlashMode());
  const ScriptedFlash::SetFlashCall& call = stream->setFlashCalls.back();
  EXPECT_EQ(call.mode, FlashMode::RT);
  EXPECT_DOUBLE_EQ(call.first.value(), 20.0);
  EXPECT_EQ(call.second.value(), 298.15);
  EXPECT_EQ(stream->flashoption.value(), "RT");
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
  }
}

// ---- totals ---------------------------------------------------------------------------------

// The ideal model of a phase, asked directly.
Phase::Generic::Interface& modelOf(TestStream& stream, int i) {
  return dynamic_cast<Phase::Generic&>(*stream.phase(i)).model();
}

TEST_F(CalculationTest, TotalsWeighContributingPhases) {
  struct Row {
    const char* name;
    double vapour;
    double liquid;
  };
  for (const Row& row : {Row{.name = "both", .vapour = 0.4, .liquid = 0.6},
                         Row{.name = "liquidOnly", .vapour = 0.0, .liquid = 1.0},
                         Row{.name = "vapourOnly", .vapour = 1.0, .liquid = 0.0}}) {
    SCOPED_TRACE(row.name);
    const auto stream = vapourLiquid();
    stream->fractions[PhaseIndex::vapor] = Vurex::Value(row.vapour);
    stream->fractions[PhaseIndex::liquid1] = Vurex::Value(row.liquid);
    stream->compositions[PhaseIndex::vapor] = fractionsOf({0.2, 0.5, 0.05, 0.2, 0.05});
    stream->compositions[PhaseIndex::liquid1] = fractionsOf({0.05, 0.05, 0.8, 0.05, 0.05});
    stream->flashT() = Vurex::Value(320.0, "K");
    stream->flashP() = Vurex::Value(3e5, "Pa");
    const Vurex::Value& P = stream->flashP();
    const Vurex::Value& T = stream->flashT();
    const Vector xv = stream->X(PhaseIndex::vapor);
    const Vector xl = stream->X(PhaseIndex::liquid1);
    const double hv = modelOf(*stream, 0).calculate_H_(P, T, xv).value();
    const double hl = modelOf(*stream, 1).calculate_H_(P, T, xl).value();
    const double sv = modelOf(*stream, 0).calculate_S_(P, T, xv).value();
    const double sl = modelOf(*stream, 1).calculate_S_(P, T, xl).value();
    const double rv = modelOf(*stream, 0).calculate_rho_(P, T, xv).value();
    const double rl = modelOf(*stream, 1).calculate_rho_(P, T, xl).value();
    EXPECT_DOUBLE_EQ(stream->calculateTotalH().value(), row.vapour * hv + row.liquid * hl);
    EXPECT_DOUBLE_EQ(stream->calculateTotalS().value(), row.vapour * sv + row.liquid * sl);
    double v = 0.0;
    if (row.vapour > 0) v += row.vapour / rv;
    if (row.liquid > 0) v += row.liquid / rl;
    EXPECT_DOUBLE_EQ(stream->calculateTotalRho().value(), 1.0 / v);
    EXPECT_EQ(stream->calculateTotalH().unitString(), Vurex::Value(1.0, "J/kmol").unitString());
  }
}

TEST_F(CalculationTest, TotalPressureFromTheVapourVolume) {
  const Vurex::Value rho(2.0, "kmol/m3");
  const double T = 320.0;
  // Without a vapour phase: 0.01 R T / V.
  {
    const auto stream = makeStream(layout("PhaseIdeal<liquid>,PhaseIdeal<liquid>"));
    stream->flashT() = Vurex::Value(T, "K");
    stream->fractions[PhaseIndex::liquid1] = Vurex::Value(0.5);
    stream->fractions[PhaseIndex::liquid2] = Vurex::Value(0.0);
    stream->compositions[PhaseIndex::liquid1] = fractionsOf({0.05, 0.05, 0.8, 0.05, 0.05});
    const double rl =
        modelOf(*stream, 0)
            .calculate_rho_(stream->flashP(), stream->flashT(), stream->X(PhaseIndex::liquid1))
            .value();
    const double V = 1.0 / 2.0 - 0.5 / rl;
    EXPECT_DOUBLE_EQ(stream->calculateTotalP(rho).value(), 0.01 * 8314.4 * T / V);
  }
  // With an ideal vapour: its pressure at the fraction over the volume left.
  {
    const auto stream = vapourLiquid();
    stream->flashT() = Vurex::Value(T, "K");
    stream->fractions[PhaseIndex::vapor] = Vurex::Value(0.3);
    stream->fractions[PhaseIndex::liquid1] = Vurex::Value(0.7);
    stream->compositions[PhaseIndex::liquid1] = fractionsOf({0.05, 0.05, 0.8, 0.05, 0.05});
    const double rl =
        modelOf(*stream, 1)
            .calculate_rho_(stream->flashP(), stream->flashT(), stream->X(PhaseIndex::liquid1))
            .value();
    const double V = 1.0 / 2.0 - 0.7 / rl;
    const Vurex::Value& P = stream->calculateTotalP(rho);
    EXPECT_DOUBLE_EQ(P.value(), 8314.4 * T * 0.3 / V);
    EXPECT_EQ(P.unitString(), Vurex::Value(1.0, "Pa").unitString());
  }
}

// ---- equation-of-state residuals and estimates ------------------------------------------------

// A stream of a Kwong-Redlich-Soave vapour and liquid at 320 K and 5 bar,
// its densities estimated.
std::unique_ptr<TestStream> krsStream() {
  auto stream = streamtest::krsStream(Vurex::Utility::FlashMode::PT);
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
    const auto stream = krsStream();
    stream->flashMode() = row.mode;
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
} // namespace streamtest
