// The flash drum's embedded reactions: series and parallel application, the
// scaling back of an over-consuming parallel set, the mass check of the
// reactions, the processing mode, and equilibrium reactions solved together
// with the drum's flash.

#include "FlashDrumTestSupport.h"
#include "ReactionTestSupport.h"
#include "UnitMessages.h"

#include "vurex/components/ComponentGeneric.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"
#include "vurex/units/FlashDrum.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionYield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace flashdrumreactiontest {

namespace {

using namespace unittest;

constexpr double bar = 1e5;
// Methane and oxygen in excess of each other by turns, with nitrogen.
const std::vector<double> methaneRich{0.1, 0.7, 0.0, 0.15, 0.05};
const std::vector<double> oxygenRich{0.1, 0.05, 0.0, 0.45, 0.4};

int at(const char* name) {
  return components.lookup(name);
}

double flowOf(Stream& stream, const char* name) {
  return stream.totalPhase()->flow(at(name)).value();
}

// A ReactionYield of the drum with the given coefficients and key, its rate
// given ("conv", kmol/s) or its conversion of the key ("z"). The drum binds
// its reactions first, so that the rate takes the unit of the outlet's flows.
struct Stoichiometry {
  const char* key;
  std::vector<std::pair<const char*, double>> coefficients;
};
const Stoichiometry combustion{.key = "O2",
                               .coefficients = {{"CH4", -1}, {"O2", -2}, {"CO2", 1}, {"H2O", 2}}};

ReactionYield& configure(FlashDrum& drum, std::size_t i, const Stoichiometry& s) {
  drum.setup();
  auto& r = dynamic_cast<ReactionYield&>(*drum.reactions[i]);
  for (const auto& [name, value] : s.coefficients)
    r.setCoefficient(name, value);
  r.keycomp = at(s.key);
  return r;
}
void giveRate(FlashDrum& drum, std::size_t i, const Stoichiometry& s, double conv) {
  ReactionYield& r = configure(drum, i, s);
  r.option = std::string("conv");
  r.conv = Value(conv, "kmol/s");
}
void giveConversion(FlashDrum& drum, std::size_t i, const Stoichiometry& s, double z) {
  ReactionYield& r = configure(drum, i, s);
  r.option = std::string("z");
  r.z = Value(z);
}

// A drum at 600 K and 5 bar on 2 kg/s of gas at 600 K, with the reactions
// `types`; all vapour.
struct GasDrum : DrumCase<> {
  explicit GasDrum(const std::vector<std::string>& types,
                   const std::vector<double>& z = methaneRich)
      : DrumCase<>({{2.0, 600.0, 5 * bar}}, z, "StreamIdealLiquidVapor", drumSettings(types)) {
    unit.T = kelvin(600.0);
    unit.P = pascal(5 * bar);
  }
};

TEST_F(UnitTest, FlashDrumWithoutReactionsKeepsTheFeed) {
  for (const char* mode : {"series", "parallel"}) {
    DrumCase<> c({{2.0, 330.0, 5 * bar}});
    c.unit.reactionMode = std::string(mode);
    c.unit.calculate(0);
    EXPECT_TRUE(c.unit.errors().empty()) << mode;
    EXPECT_TRUE(c.unit.warnings().empty()) << mode;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const double in = c.ins[0]->totalPhase()->flow(i).value();
      EXPECT_NEAR(c.out.totalPhase()->flow(i).value(), in, 1e-14 * (1.0 + in)) << mode << " " << i;
      EXPECT_NEAR(c.out.totalPhase()->frac(i).value(), wetGas()[static_cast<std::size_t>(i)], 1e-12)
          << mode << " " << i;
    }
  }
}

TEST_F(UnitTest, FlashDrumAppliesItsReactionsInSeriesOrInParallel) {
  // A given rate c1 burns 2 c1 of the oxygen n; then half of the oxygen
  // goes: in series half of what the first reaction left, in parallel half
  // of the feed's.
  struct Case {
    const char* name;
    const char* mode;
    double left; // the oxygen left, in units of n, for c1 = n / 8
  };
  // clang-format off
  const Case cases[] = {
      {.name = "series",   .mode = "series",   .left = 0.75 * 0.5},
      {.name = "parallel", .mode = "parallel", .left = 1.0 - 0.25 - 0.5},
  };
  // clang-format on
  for (const Case& k : cases) {
    GasDrum c({"ReactionYield", "ReactionYield"});
    c.unit.reactionMode = std::string(k.mode);
    const double n = flowOf(*c.ins[0], "O2");
    giveRate(c.unit, 0, combustion, n / 8);
    giveConversion(c.unit, 1, combustion, 0.5);
    c.unit.calculate(0);
    EXPECT_TRUE(c.unit.errors().empty()) << k.name;
    EXPECT_TRUE(c.unit.warnings().empty()) << k.name;
    EXPECT_NEAR(flowOf(c.out, "O2") / n, k.left, 1e-12) << k.name;
    // Both burn methane as well: two moles of water per mole of methane.
    EXPECT_NEAR(flowOf(*c.ins[0], "CH4") - flowOf(c.out, "CH4"), flowOf(c.out, "H2O") / 2,
                1e-12 * n)
        << k.name;
  }
}

TEST_F(UnitTest, FlashDrumScalesBackAnOverConsumingParallelSet) {
  // Every reaction is the combustion at a rate given in units of what the
  // feed holds; the factor is the one by which each rate is scaled back.
  struct Case {
    const char* name;
    std::vector<double> z;
    std::vector<double> rates;         // in units of the feed's oxygen flow
    double factor;                     // expected scaling of every reaction
    std::vector<const char*> consumed; // the components reported, in list order
    const char* gone;                  // the component that ends at 0
  };
  // clang-format off
  const Case cases[] = {
      // Two reactions each burning all the oxygen: together twice of it.
      {.name = "oxygen twice",        .z = methaneRich, .rates = {0.5, 0.5}, .factor = 0.5,        .consumed = {"O2"},        .gone = "O2"},
      // One reaction burning more methane and more oxygen than there is:
      // the smaller of the two ratios rules, whichever component it is.
      {.name = "oxygen limits",       .z = methaneRich, .rates = {100.0},    .factor = 0.5 / 100.0, .consumed = {"CH4", "O2"}, .gone = "O2"},
      {.name = "methane limits",      .z = oxygenRich,  .rates = {2.0},      .factor = 0.125 / 2.0, .consumed = {"CH4", "O2"}, .gone = "CH4"},
      // Within what there is: nothing to scale back.
      {.name = "within the feed",     .z = methaneRich, .rates = {0.2, 0.2}, .factor = 1.0,        .consumed = {},            .gone = ""},
  };
  // clang-format on
  for (const Case& k : cases) {
    const std::vector<std::string> types(k.rates.size(), "ReactionYield");
    GasDrum c(types, k.z);
    c.unit.reactionMode = std::string("parallel");
    const double oxygen = flowOf(*c.ins[0], "O2");
    for (std::size_t j = 0; j < k.rates.size(); ++j)
      giveRate(c.unit, j, combustion, k.rates[j] * oxygen);
    c.unit.calculate(0);
    EXPECT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    std::vector<std::string> expected;
    for (const char* name : k.consumed)
      expected.push_back(std::string("Conversion too high for component ") + name +
                         " in FlashDrum");
    EXPECT_EQ(c.unit.warnings(), expected) << k.name;
    for (std::size_t j = 0; j < k.rates.size(); ++j) {
      const double rate = k.rates[j] * oxygen;
      EXPECT_NEAR(c.unit.reactions[j]->actconv.value(), rate * k.factor, 1e-12 * rate)
          << k.name << " reaction " << j;
      EXPECT_NEAR(c.unit.reactions[j]->conv.value(), rate, 0.0) << k.name << " reaction " << j;
    }
    if (*k.gone != '\0') {
      EXPECT_NEAR(flowOf(c.out, k.gone), 0.0, 1e-15) << k.name;
    }
    for (int i = 0; i < NCOMPONENTS; ++i)
      EXPECT_GE(c.out.totalPhase()->flow(i).value(), -1e-15) << k.name << " " << i;
    EXPECT_NEAR(mdotOf(c.out), 2.0, 1e-12) << k.name;
  }
}

TEST_F(UnitTest, FlashDrumRejectsAnUnknownReactionMode) {
  // Without equilibrium reactions the reactions run once before the
  // solution; with one they run at every residual evaluation, and the
  // starting values before it skip them in an unknown mode.
  struct Case {
    const char* name;
    const char* mode;
    std::vector<std::string> reactions;
    std::string trail; // the calls between the reactions and the drum's go
  };
  const std::string reactions = calledFrom("FlashDrumBase::computeReactionConversions_");
  const std::string solve = calledFrom("FlashDrumBase::calculateResidualsLocal") +
                            calledFrom("ObjectiveNleAdVertex::operator ()");
  // clang-format off
  const Case cases[] = {
      {.name = "capital",                 .mode = "Series", .reactions = {"ReactionYield"},                  .trail = reactions},
      {.name = "empty",                   .mode = "",       .reactions = {"ReactionYield"},                  .trail = reactions},
      {.name = "capital with equilibrium", .mode = "Series", .reactions = {"ReactionOxidationEquilibriumCH4"}, .trail = reactions + solve},
  };
  // clang-format on
  for (const Case& k : cases) {
    GasDrum c(k.reactions);
    c.unit.reactionMode = std::string(k.mode);
    // The unit's calculation records it; go, as a solve calls it, lets it
    // pass with its trail.
    c.unit.calculate(0);
    ASSERT_EQ(c.unit.errors().size(), 1U) << k.name;
    EXPECT_EQ(c.unit.errors().front(), "Model browsing error: Object " + std::string(k.mode) +
                                           " not found in model DRUM of type Reaction "
                                           "processing mode")
        << k.name;
    const std::string message = messageOf([&] { c.unit.evaluate(1, 0); });
    EXPECT_EQ(message.rfind(thrownBy("FlashDrumBase::computeReactionConversions_") +
                                "Model browsing error: Object " + k.mode +
                                " not found in model DRUM of type Reaction processing mode\n" +
                                k.trail,
                            0),
              0U)
        << k.name << "\n"
        << message;
    EXPECT_EQ(message.find("estimate_"), std::string::npos) << k.name << "\n" << message;
  }
}

TEST_F(UnitTest, FlashDrumChecksTheMassBalanceOfItsReactions) {
  // Methane turned into carbon dioxide at a rate r creates the mass
  // d = r (M_CO2 - M_CH4); the thresholds are (|m| + 0.1 kg/h) / 1e5 for
  // the warning and / 1e3 for the error, m the feed's and outlet's mass
  // flows summed.
  struct Case {
    const char* name;
    double share; // of the threshold below
    double per;   // 1e5 or 1e3
    const char* error;
    const char* warning;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "below the warning", .share = 0.9, .per = 1e5, .error = "",                     .warning = ""},
      {.name = "above the warning", .share = 1.1, .per = 1e5, .error = "",                     .warning = "unbalanced reactions"},
      {.name = "below the error",   .share = 0.9, .per = 1e3, .error = "",                     .warning = "unbalanced reactions"},
      {.name = "above the error",   .share = 1.1, .per = 1e3, .error = "unbalanced reactions", .warning = ""},
  };
  // clang-format on
  const Stoichiometry unbalanced{.key = "CH4", .coefficients = {{"CH4", -1}, {"CO2", 1}}};
  const double gain =
      components[at("CO2")]->mw().value() - components[at("CH4")]->mw().value(); // kg/kmol
  for (const Case& k : cases) {
    GasDrum c({"ReactionYield"});
    const double M = 2.0; // kg/s
    // d = share (2 M + d + offset) / per, solved for d.
    const double q = k.share / k.per;
    const double d = q * (2 * M + 0.1 / 3600.0) / (1.0 - q);
    giveRate(c.unit, 0, unbalanced, d / gain);
    c.unit.calculate(0);
    EXPECT_NEAR(mdotOf(c.out) - M, d, 1e-9 * d) << k.name;
    const auto expected = [](const char* text) {
      return *text == '\0' ? std::vector<std::string>{} : std::vector<std::string>{text};
    };
    EXPECT_EQ(c.unit.errors(), expected(k.error)) << k.name;
    // The drum's balance over its streams has the same limits: it warns
    // with the reactions' check (and is not asked after an error).
    std::vector<std::string> warnings = expected(k.warning);
    if (!warnings.empty()) warnings.push_back("mass flow unbalance");
    EXPECT_EQ(c.unit.warnings(), warnings) << k.name;
  }
}

// ---- equilibrium reactions ------------------------------------------------------------------

// ln K - ln Kist of methane combustion from the outlet's vapour, P / P0 to
// the power of the coefficients (which sum to 0).
double equilibriumGap(Stream& out, const ReactionEquilibrium& r) {
  Phase::Mass& vapor = *out.findPhase(PhaseIndex::vapor);
  const auto x = [&](const char* name) { return vapor.frac(at(name)).value(); };
  const double lnKist =
      std::log(x("CO2")) + 2 * std::log(x("H2O")) - std::log(x("CH4")) - 2 * std::log(x("O2"));
  return std::log(r.K.value()) - lnKist;
}

TEST_F(UnitTest, FlashDrumSolvesEquilibriumRatesWithItsFlash) {
  // The approach temperature brings the target constant below its clipping,
  // so that the equilibrium leaves oxygen enough to measure.
  struct Case {
    const char* name;
    std::vector<std::string> reactions;
    std::size_t index; // of the equilibrium reaction
    // The feed of 2 kg/s and the drum's set-points.
    std::vector<double> z = methaneRich;
    double T = 600.0;   // K, of the feed and of a PT drum
    double P = 5 * bar; // Pa, of the feed
    const char* option = "PT";
    double Pout = 5 * bar;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "alone",             .reactions = {"ReactionOxidationEquilibriumCH4"},                  .index = 0},
      // An unconfigured plain reaction before it (bypassed: rate 0) still
      // counts in the unknown's name.
      {.name = "after a plain one", .reactions = {"ReactionYield", "ReactionOxidationEquilibriumCH4"}, .index = 1},
      // A two-phase wet gas at an enthalpy set-point, its oxygen nearly used
      // up: the last Newton steps on the rate lie far below the solver's
      // relative step while the logarithm of the oxygen still moves.
      {.name = "wet gas at its enthalpy", .reactions = {"ReactionOxidationEquilibriumCH4"}, .index = 0,
       .z = wetGas(), .T = 360.0, .P = 5 * bar, .option = "PH", .Pout = 3 * bar},
  };
  // clang-format on
  for (const Case& k : cases) {
    DrumCase<> c({{2.0, k.T, k.P}}, k.z, "StreamIdealLiquidVapor", drumSettings(k.reactions));
    c.unit.option = std::string(k.option);
    c.unit.T = kelvin(k.T);
    c.unit.P = pascal(k.Pout);
    auto& r = dynamic_cast<ReactionEquilibrium&>(*c.unit.reactions[k.index]);
    r.deltaT = kelvin(3000.0);
    EXPECT_EQ(r.option.value(), "z") << k.name;
    c.unit.calculate(0);
    EXPECT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    EXPECT_TRUE(c.unit.warnings().empty()) << k.name << ": " << c.unit.warnings().front();
    EXPECT_EQ(c.unit.nreactionEquilibriums.value(), 1) << k.name;
    EXPECT_EQ(r.option.value(), "conv") << k.name;
    EXPECT_TRUE(r.convUnknown_) << k.name;
    const unsigned flash = c.out.objective()->size();
    ASSERT_EQ(c.unit.size(), flash + 1) << k.name;
    EXPECT_EQ(c.unit.unknownName(flash), "reaction[" + std::to_string(k.index) + "].conv")
        << k.name;
    EXPECT_EQ(c.unit.unknown(flash), static_cast<Value*>(&r.conv)) << k.name;
    EXPECT_GT(c.unit.NITER.value(), 0) << k.name;
    // The solution: the equilibrium holds in the outlet's vapour, at the
    // oxygen the converged rate leaves.
    EXPECT_NEAR(equilibriumGap(c.out, r), 0.0, 1e-8) << k.name;
    const double oxygen = flowOf(*c.ins[0], "O2");
    EXPECT_NEAR(flowOf(c.out, "O2"), oxygen - 2 * r.conv.value(), 1e-15) << k.name;
    EXPECT_GT(flowOf(c.out, "O2"), 0.0) << k.name;
    EXPECT_LT(flowOf(c.out, "O2"), 1e-3 * oxygen) << k.name;
    EXPECT_NEAR(mdotOf(c.out), 2.0, 1e-12) << k.name;
    // Every residual of the residual pass at the solution is small.
    c.unit.go(2, 0);
    std::vector<Value> y(c.unit.size());
    c.unit.calculateResiduals(y, 0);
    for (unsigned i = 0; i < c.unit.size(); ++i)
      EXPECT_NEAR(y[i].value(), 0.0, 1e-8) << k.name << " " << c.unit.unknownName(i);
  }
}

// The combustion at the drum's own temperature (no approach): the published
// Gibbs energies put its constant far beyond the largest the equilibrium
// takes, 2^52, which leaves a few 1e-11 kmol/s of the 5e-3 kmol/s of
// oxygen fed; one ulp of the rate then moves the residual by some 6e-8,
// beyond the flash's residual tolerance. The drum ends at the rate a
// double holds nearest the root, and its verdict takes no other.
TEST_F(UnitTest, FlashDrumMeetsAnEquilibriumToTheRoundingOfItsRate) {
  // The drum's feed and set-point temperature [K], at 5 bar.
  const double temperatures[] = {600.0, 1000.0};
  for (const double T : temperatures) {
    SCOPED_TRACE(T);
    DrumCase<> c({{2.0, T, 5 * bar}}, methaneRich, "StreamIdealLiquidVapor",
                 drumSettings({"ReactionOxidationEquilibriumCH4"}));
    c.unit.T = kelvin(T);
    c.unit.P = pascal(5 * bar);
    auto& r = dynamic_cast<ReactionEquilibrium&>(*c.unit.reactions[0]);
    ASSERT_EQ(r.deltaT.value(), 0.0);
    c.unit.calculate(0);
    EXPECT_TRUE(c.unit.errors().empty()) << ::testing::PrintToString(c.unit.errors());
    EXPECT_TRUE(c.unit.warnings().empty()) << ::testing::PrintToString(c.unit.warnings());
    const double lnK = std::log(ReactionEquilibrium::largest);
    EXPECT_GT(-reactiontest::combustionGibbsEnergy / (8314.46 * T), lnK + 10.0);
    EXPECT_GT(r.K.value(), ReactionEquilibrium::largest);
    // The outlet's flows are the feed's moved by the stoichiometry at the
    // rate, its atoms those fed.
    Stream& in = *c.ins[0];
    const double conv = r.conv.value();
    for (const auto& [name, nu] : combustion.coefficients)
      EXPECT_NEAR(flowOf(c.out, name), flowOf(in, name) + nu * conv, 1e-15) << name;
    EXPECT_NEAR(flowOf(c.out, "N2"), flowOf(in, "N2"), 1e-15);
    EXPECT_GT(flowOf(c.out, "O2"), 0.0);
    EXPECT_LT(flowOf(c.out, "O2"), 1e-7 * flowOf(in, "O2"));
    const auto atoms = [](Stream& s) {
      return std::vector<double>{flowOf(s, "CO2") + flowOf(s, "CH4"),
                                 4 * flowOf(s, "CH4") + 2 * flowOf(s, "H2O"),
                                 2 * flowOf(s, "CO2") + flowOf(s, "H2O") + 2 * flowOf(s, "O2")};
    };
    const std::vector<double> atomsIn = atoms(in), atomsOut = atoms(c.out);
    for (std::size_t k = 0; k < atomsIn.size(); ++k)
      EXPECT_NEAR(atomsOut[k], atomsIn[k], 1e-12 * atomsIn[k]) << "element " << k;
    // The residual at the rate, counted here from the feed, lies beyond the
    // flash's tolerance; the representable rates either side miss by more,
    // and the drum's verdict takes neither, nor a rate cut short of the root
    // by a millionth of the oxygen left.
    const reactiontest::CombustionFeed feed{flowOf(in, "CO2"), flowOf(in, "CH4"), flowOf(in, "H2O"),
                                            flowOf(in, "O2"), flowOf(in, "N2")};
    const double miss = std::fabs(reactiontest::combustionGapAt(feed, conv, lnK));
    EXPECT_GT(miss, 1e-8);
    const double below = std::nextafter(conv, 0.0), above = std::nextafter(conv, 1.0);
    EXPECT_GT(std::fabs(reactiontest::combustionGapAt(feed, below, lnK)), miss);
    EXPECT_GT(std::fabs(reactiontest::combustionGapAt(feed, above, lnK)), miss);
    const auto missedAt = [&](double rate) {
      r.conv = Value(rate, "kmol/s");
      c.unit.go(2, 0);
      return !c.unit.missedEquilibrium().empty();
    };
    EXPECT_TRUE(missedAt(below));
    EXPECT_TRUE(missedAt(above));
    EXPECT_TRUE(missedAt(conv - 0.5e-6 * flowOf(c.out, "O2")));
    EXPECT_FALSE(missedAt(conv));
  }
}

TEST_F(UnitTest, FlashDrumJacobianWithAnEquilibriumRateMatchesFiniteDifferences) {
  // A two-phase wet gas at an enthalpy set-point, so that the reaction,
  // the enthalpy set-point and the flash all depend on the rate.
  DrumCase<> c({{2.0, 360.0, 5 * bar}}, wetGas(), "StreamIdealLiquidVapor",
               drumSettings({"ReactionOxidationEquilibriumCH4"}));
  auto& r = dynamic_cast<ReactionEquilibrium&>(*c.unit.reactions[0]);
  r.deltaT = kelvin(3000.0);
  c.unit.option = std::string("PH");
  c.unit.P = pascal(3 * bar);
  c.unit.calculate(0);
  ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
  ASSERT_GE(c.out.nphases(), 2);
  ASSERT_GT(c.q("alfa"), 0.0);
  ASSERT_LT(c.q("alfa"), 1.0);
  ObjectiveNleAd& objective = c.unit;
  const unsigned n = objective.size();
  ASSERT_EQ(n, c.out.objective()->size() + 1);
  // Off the solution: every unknown moved, the rate by a tenth.
  std::vector<double> factors(n);
  for (unsigned i = 0; i < n; ++i)
    factors[i] = (i % 2 == 0 ? 1.01 : 0.98);
  factors[n - 1] = 0.9;
  const std::vector<double> f = jacobiancheck::expectJacobianMatchesDifferencesAt(
      objective, jacobiancheck::scaledStartMovedBy(objective, factors),
      {.relativeStep = 1e-6, .stepFloor = 1e-3, .tolerance = 1e-6});
  EXPECT_GT(jacobiancheck::squaredNorm(f), 1e-6); // not converged
}

TEST_F(UnitTest, FlashDrumWithAnEmptyFeedDrivesEquilibriumRatesToZero) {
  GasDrum c({"ReactionOxidationEquilibriumCH4"});
  c.ins[0]->totalPhase()->totalFlow().clear();
  c.ins[0]->calculateXnoFlash(Vurex::Utility::MassBalanceMode::Nx);
  c.unit.setup();
  auto& r = *c.unit.reactions[0];
  r.conv = Value(0.25, "kmol/s");
  // The first evaluation of an empty outlet's flash settles its split; the
  // second pass compares with the flash's own residuals.
  c.unit.go(2, 0);
  c.unit.go(2, 0);
  EXPECT_EQ(c.unit.warnings(), std::vector<std::string>{"Empty inlet stream"});
  const unsigned flash = c.out.objective()->size();
  ASSERT_EQ(c.unit.size(), flash + 1);
  EXPECT_EQ(c.unit.emptyResidualCount(), flash + 1);
  std::vector<Value> y(c.unit.size());
  c.unit.calculateResiduals(y, 0);
  std::vector<Value> own(flash);
  c.out.objective()->calculateResiduals(own, 0);
  for (unsigned i = 0; i < flash; ++i)
    EXPECT_EQ(y[i].value(), own[i].value()) << c.unit.unknownName(i);
  EXPECT_NEAR(y[flash].value(), 0.25, 1e-15);
  EXPECT_EQ(y[flash].units(), Value(1.0).units());
}

} // namespace

} // namespace flashdrumreactiontest
