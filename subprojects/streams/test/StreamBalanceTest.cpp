// Mass balances after a flash, flash results taken back, mixing, scaling
// and gathering of streams.

#include "StreamTestFixture.h"

#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace streamtest {
namespace {

using ::testing::HasSubstr;

using BalanceTest = StreamTest;

// Mole fractions of five components that sum to 1, so a composition normalised from any multiple
// of them comes back to these numbers.
const std::vector<double> feed{0.1, 0.2, 0.3, 0.25, 0.15};

// A vapour-liquid stream of ideal phases, all of the feed composition.
std::unique_ptr<TwoPhaseTestStream> vapourLiquid(const std::string& tag = "S1") {
  // The layout order fixes the indices used below: phase 0 is the vapour, phase 1 the liquid.
  auto stream = makeTwoPhaseStream(layout("PhaseIdeal<vapor>,PhaseIdeal<liquid>", tag));
  // With one composition everywhere, the phase fractions alone decide how the flow splits, and no
  // flash has to run first.
  for (Phase::MassMolar* phase : {&stream->total(), &stream->molar(0), &stream->molar(1)})
    for (std::size_t i = 0; i < feed.size(); ++i)
      phase->x[i] = Vurex::Value(feed[i]);
  return stream;
}

double inKmolPerHour(const Vurex::Value& flow) {
  return flow.toDouble("kmol/h");
}

// ---- flash results back -------------------------------------------------------------------

TEST_F(BalanceTest, UpdateFlashTakesBackWhatTheModeLeavesFree) {
  struct Row {
    // The flash fixes the two quantities the mode names. Temperature or pressure is expected back
    // only when it is not one of them: PH fixes the pressure and yields T, RT fixes the
    // temperature and yields P, RH yields both.
    int mode;
    bool takesT;
    bool takesP;
  };
  // clang-format off
  const Row rows[] = {
      {.mode = FlashMode::PT, .takesT = false, .takesP = false},
      {.mode = FlashMode::PA, .takesT = true,  .takesP = false},
      {.mode = FlashMode::PH, .takesT = true,  .takesP = false},
      {.mode = FlashMode::RH, .takesT = true,  .takesP = true},
      {.mode = FlashMode::RT, .takesT = false, .takesP = true},
      {.mode = FlashMode::PS, .takesT = true,  .takesP = false},
      {.mode = FlashMode::SA, .takesT = true,  .takesP = true},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(FlashMode::entry(row.mode).first);
    // A fresh stream per row, so that a value taken back under one mode cannot show up under the
    // next.
    const auto stream = vapourLiquid();
    // Both flash results differ from the stream's starting 298.15 K and 101325 Pa, so each check
    // below can tell a copied value from an untouched one.
    stream->flashT() = Vurex::Value(350.0, "K");
    stream->flashP() = Vurex::Value(2e5, "Pa");
    stream->flashMode() = row.mode;
    stream->updateFlash();
    // Exact comparison holds because the values are copied, not computed.
    EXPECT_EQ(stream->temperature.value(), row.takesT ? 350.0 : 298.15);
    EXPECT_EQ(stream->pressure.value(), row.takesP ? 2e5 : 101325.0);
  }
}

TEST_F(BalanceTest, UpdateFlashRefusesAnUnknownMode) {
  const auto stream = vapourLiquid();
  stream->flashMode() = 9;
  // The whole text is compared, with the name Null for the unknown mode and the closing call line,
  // so a change in wording at either level fails here.
  EXPECT_EQ(messageOf([&] { stream->updateFlash(); }),
            "Error was thrown by function: Stream::updateFlash\n"
            "Smart enumerator error: Unrecognized Flash mode: Null\n"
            "Called from function: Stream::updateFlash\n");
}

// ---- phase flows from the phase fractions ---------------------------------------------------

struct SplitCase {
  const char* name;
  Vurex::Value flow; // total molar flow
  double vapour;     // entry fractions
  double liquid;
  double vapourFlow; // kmol/h
  double liquidFlow; // kmol/h
  // Fractions after the balance. They can differ from the entry values, because the last phase
  // gets what the others leave of 1.
  double vapourAfter;
  double liquidAfter;
  // Rows that leave out the messages expect none at all.
  std::vector<std::string> errors = {};
  std::vector<std::string> warnings = {};
};

// The flows follow the entry fractions, while the last fraction is rewritten. In
// LastFractionFromEntry the liquid flows 0.5 * 10 = 5 kmol/h, yet its fraction ends as 1 - 0.6 =
// 0.4. Without flow the fractions become equal shares, 0.5 each, with a warning rather than an
// error. In NegativeFlow even -1e-12 kmol/s is an error; its vapour part is -1.08e-9 kmol/h, still
// far larger than the test's tolerance of 1e-12.
std::vector<SplitCase> splitCases() {
  const Vurex::Value tenPerHour(10.0, "kmol/h");
  return {
      {.name = "Split",
       .flow = tenPerHour,
       .vapour = 0.3,
       .liquid = 0.7,
       .vapourFlow = 3.0,
       .liquidFlow = 7.0,
       .vapourAfter = 0.3,
       .liquidAfter = 0.7},
      {.name = "ZeroFlow",
       .flow = Vurex::Value(0.0, "kmol/h"),
       .vapour = 0.3,
       .liquid = 0.7,
       .vapourFlow = 0.0,
       .liquidFlow = 0.0,
       .vapourAfter = 0.5,
       .liquidAfter = 0.5,
       .warnings = {"zero material flow"}},
      {.name = "LastFractionFromEntry",
       .flow = tenPerHour,
       .vapour = 0.6,
       .liquid = 0.5,
       .vapourFlow = 6.0,
       .liquidFlow = 5.0,
       .vapourAfter = 0.6,
       .liquidAfter = 0.4},
      {.name = "FractionAboveOne",
       .flow = tenPerHour,
       .vapour = 1.2,
       .liquid = 0.1,
       .vapourFlow = 12.0,
       .liquidFlow = 1.0,
       .vapourAfter = 1.2,
       .liquidAfter = -0.2,
       .errors = {"phase fraction larger than one in Stream::calculateXnoFlash",
                  "sum of phase fractions exceeds one"}},
      {.name = "NegativeFraction",
       .flow = tenPerHour,
       .vapour = -0.1,
       .liquid = 1.1,
       .vapourFlow = -1.0,
       .liquidFlow = 11.0,
       .vapourAfter = -0.1,
       .liquidAfter = 1.1,
       .errors = {"negative phase fraction in Stream::calculateXnoFlash"}},
      {.name = "NegativeFlow",
       .flow = Vurex::Value(-1e-12, "kmol/s"),
       .vapour = 0.3,
       .liquid = 0.7,
       .vapourFlow = -0.3e-12 * 3600,
       .liquidFlow = -0.7e-12 * 3600,
       .vapourAfter = 0.3,
       .liquidAfter = 0.7,
       .errors = {"negative material flow"}},
  };
}

TEST_F(BalanceTest, PhaseFlowsFollowTheFractions) {
  for (const SplitCase& c : splitCases()) {
    SCOPED_TRACE(c.name);
    const auto stream = vapourLiquid();
    stream->total().ndot = c.flow;
    stream->phase(0)->fraction = Vurex::Value(c.vapour);
    stream->phase(1)->fraction = Vurex::Value(c.liquid);
    // Needs the total flow and both entry fractions set beforehand, since it derives the phase
    // flows from them.
    stream->calculateXnoFlash(Mode::Nx);
    EXPECT_NEAR(inKmolPerHour(stream->molar(0).ndot), c.vapourFlow, 1e-12);
    EXPECT_NEAR(inKmolPerHour(stream->molar(1).ndot), c.liquidFlow, 1e-12);
    // The tolerance allows for rounding: in doubles 1 - 1.2 misses -0.2 by about 6e-17.
    EXPECT_NEAR(stream->phase(0)->fraction.value(), c.vapourAfter, 1e-15);
    EXPECT_NEAR(stream->phase(1)->fraction.value(), c.liquidAfter, 1e-15);
    // Compares whole lists, so number, order and exact wording of the messages all count.
    EXPECT_EQ(stream->errors(), c.errors);
    EXPECT_EQ(stream->warnings(), c.warnings);
  }
}

TEST_F(BalanceTest, SinglePhaseStreamOnlyBalancesItsTotalPhase) {
  const auto stream = makeStream(singleLayout("PhaseIdeal<vapor>"));
  auto& total = stream->total();
  for (std::size_t i = 0; i < feed.size(); ++i)
    total.x[i] = Vurex::Value(2.0 * feed[i]); // normalised by the balance
  total.ndot = Vurex::Value(1.0, "kmol/s");
  // A value other than 1 shows that the balance leaves the fraction of a single-phase stream as it
  // was.
  total.fraction = Vurex::Value(0.3);
  stream->calculateXnoFlash(Mode::Nx);
  EXPECT_DOUBLE_EQ(total.x[2].value(), feed[2]);
  EXPECT_EQ(total.fraction.value(), 0.3);
  EXPECT_TRUE(stream->errors().empty());
  EXPECT_TRUE(stream->warnings().empty());
}

TEST_F(BalanceTest, UnknownBalanceModeIsPassedOn) {
  const auto stream = vapourLiquid();
  // Only the line added by the stream is checked; the wording of the underlying error is left
  // open.
  EXPECT_THAT(messageOf([&] { stream->calculateXnoFlash(Mode(7)); }),
              HasSubstr("Called from function: Stream::calculateXnoFlash\n"));
}

// ---- properties after the balance -----------------------------------------------------------

TEST_F(BalanceTest, TornStreamKeepsItsTotalEnthalpy) {
  struct Row {
    const char* name;
    // A non-empty source marks the stream as torn.
    const char* cutsource;
    bool keepsH;
  };
  for (const Row& row : {Row{.name = "plain", .cutsource = "", .keepsH = false},
                         Row{.name = "torn", .cutsource = "S9", .keepsH = true}}) {
    SCOPED_TRACE(row.name);
    const auto stream = vapourLiquid();
    stream->Object::S("cutsource") = row.cutsource;
    stream->total().ndot = Vurex::Value(1.0, "kmol/s");
    stream->phase(0)->fraction = Vurex::Value(0.4);
    stream->phase(1)->fraction = Vurex::Value(0.6);
    // The flash's vapour fraction, which the total phase weighs the phases by.
    stream->alfa() = Vurex::Value(0.4);
    // A marker no mixing would give: it must survive in the torn stream and be overwritten in the
    // plain one.
    stream->total().H = Vurex::Value(-123.0, "J/kmol");
    stream->calculateX(Mode::Nx);
    // Phases always get their properties; the total phase sums theirs.
    const double mixed = 0.4 * stream->molar(0).H.value() + 0.6 * stream->molar(1).H.value();
    // Holds for the torn stream too, since only the total enthalpy is kept there. It also keeps
    // the comparison with the mixed value from being one of zeros.
    EXPECT_NE(stream->molar(0).H.value(), 0.0);
    EXPECT_DOUBLE_EQ(stream->total().H.value(), row.keepsH ? -123.0 : mixed);
    EXPECT_GT(stream->total().rho.value(), 0.0);
  }
}

// ---- clearing, mixing and scaling -----------------------------------------------------------

TEST_F(BalanceTest, ClearCompositionUsesTheFlowOption) {
  const auto stream = vapourLiquid();
  // Selects the molar component flows, the ones filled and checked here.
  stream->flowoption = "N";
  for (Quantity& flow : stream->total().ndotcomps)
    flow = Vurex::Value(1.0, "kmol/s");
  stream->clearComposition();
  for (const Quantity& flow : stream->total().ndotcomps)
    EXPECT_EQ(flow.value(), 0.0);
}

// A single-vapour stream at P [bar] and T [K] with a mass flow [kg/s].
std::unique_ptr<TestStream> feedStream(const std::string& tag, double bar, double kelvin,
                                       double kgPerSecond) {
  auto stream = makeStream(singleLayout("PhaseIdeal<vapor>", tag));
  stream->pressure = Vurex::Value(bar, "bar");
  stream->temperature = Vurex::Value(kelvin, "K");
  auto& total = stream->total();
  for (std::size_t i = 0; i < feed.size(); ++i)
    total.x[i] = Vurex::Value(feed[i]);
  total.mdot = Vurex::Value(kgPerSecond, "kg/s");
  // Comes last because it derives the molar flow from the mass flow and composition set above; the
  // tests read both flows.
  total.calculateX(Mode::Mx);
  return stream;
}

// The pressure drops to the lower one even if the added stream has no flow: 2 bar with an idle 1
// bar gives 1 bar. Gathering differs, as idle inlets do not count there.
TEST_F(BalanceTest, AddingTakesTheLowerPressureAndAFlowingTotal) {
  struct Row {
    const char* name;
    double rhsBar;
    double rhsKgPerSecond;
    double bar;
    double kgPerSecond;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "LowerPressure",  .rhsBar = 1.0, .rhsKgPerSecond = 3.0, .bar = 1.0, .kgPerSecond = 5.0},
      {.name = "HigherPressure", .rhsBar = 3.0, .rhsKgPerSecond = 3.0, .bar = 2.0, .kgPerSecond = 5.0},
      {.name = "NoFlow",         .rhsBar = 1.0, .rhsKgPerSecond = 0.0, .bar = 1.0, .kgPerSecond = 2.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto lhs = feedStream("A", 2.0, 300.0, 2.0);
    const auto rhs = feedStream("B", row.rhsBar, 400.0, row.rhsKgPerSecond);
    const double ndotBefore = lhs->total().ndot.value();
    *lhs += *rhs;
    EXPECT_DOUBLE_EQ(lhs->pressure.toDouble("bar"), row.bar);
    EXPECT_DOUBLE_EQ(lhs->total().mdot.value(), row.kgPerSecond);
    // Adding does not mix temperatures: the left side stays at 300 K although the other stream has
    // 400 K.
    EXPECT_EQ(lhs->temperature.value(), 300.0);
    if (row.rhsKgPerSecond == 0.0) {
      // Adding nothing must leave the molar flow bit for bit the same, hence no tolerance.
      EXPECT_EQ(lhs->total().ndot.value(), ndotBefore);
    }
  }
}

TEST_F(BalanceTest, ScalingScalesEveryPhaseOnce) {
  const auto single = feedStream("A", 1.0, 300.0, 2.0);
  *single *= Vurex::Value(0.5);
  // Scaling twice would give 0.5 kg/s instead.
  EXPECT_DOUBLE_EQ(single->total().mdot.value(), 1.0);

  const auto two = vapourLiquid();
  two->total().ndot = Vurex::Value(10.0, "kmol/h");
  two->phase(0)->fraction = Vurex::Value(0.3);
  two->phase(1)->fraction = Vurex::Value(0.7);
  // Fills the phase flows, 3 and 7 kmol/h, so that there is something to scale; halved once they
  // are 1.5 and 3.5.
  two->calculateXnoFlash(Mode::Nx);
  *two *= Vurex::Value(0.5);
  EXPECT_DOUBLE_EQ(inKmolPerHour(two->total().ndot), 5.0);
  EXPECT_DOUBLE_EQ(inKmolPerHour(two->molar(0).ndot), 1.5);
  EXPECT_DOUBLE_EQ(inKmolPerHour(two->molar(1).ndot), 3.5);
}

// ---- gathering ------------------------------------------------------------------------------

struct Inlet {
  double bar;
  double kelvin;
  double kgPerSecond;
};

struct GatherCase {
  const char* name;
  std::vector<Inlet> inlets;
  // Expected pressure, temperature and mass flow of the gathered inlets.
  double pascal;
  double kelvin;
  double kgPerSecond;
};

// TwoInlets weighs the temperatures by flow: (1 * 300 + 3 * 400) / 4 = 375 K, at the lower 1 bar.
// IdleLowPressure ignores the 0.5 bar inlet because it carries nothing. If nothing flows at all,
// 101325 Pa and 298.15 K are returned.
TEST_F(BalanceTest, GatherSumsTheInletsAtTheLowestPressure) {
  // clang-format off
  const GatherCase cases[] = {
      {.name = "TwoInlets",       .inlets = {{2.0, 300.0, 1.0}, {1.0, 400.0, 3.0}}, .pascal = 1e5,      .kelvin = 375.0,  .kgPerSecond = 4.0},
      {.name = "NoFlow",          .inlets = {{2.0, 300.0, 0.0}, {1.0, 400.0, 0.0}}, .pascal = 101325.0, .kelvin = 298.15, .kgPerSecond = 0.0},
      {.name = "IdleLowPressure", .inlets = {{2.0, 300.0, 1.0}, {0.5, 500.0, 0.0}}, .pascal = 2e5,      .kelvin = 300.0,  .kgPerSecond = 1.0},
  };
  // clang-format on
  for (const GatherCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Owns the inlets, while the list below holds plain pointers. These stay valid as the vector
    // grows, because the streams themselves do not move.
    std::vector<std::unique_ptr<TestStream>> streams;
    std::vector<EdgeBase*> inlets;
    for (const Inlet& inlet : c.inlets) {
      streams.push_back(feedStream("I" + std::to_string(streams.size()), inlet.bar, inlet.kelvin,
                                   inlet.kgPerSecond));
      inlets.push_back(streams.back().get());
    }
    // Starts with a flow and a state that no inlet has, so the checks show that the flow is
    // replaced, not added to, and that the state is left alone.
    const auto outlet = feedStream("O", 5.0, 600.0, 7.0);
    Vurex::Value P(0.0, "Pa");
    Vurex::Value T(0.0, "K");
    gather(0, outlet.get(), inlets, P, T);
    EXPECT_DOUBLE_EQ(P.value(), c.pascal);
    EXPECT_DOUBLE_EQ(T.value(), c.kelvin);
    // The expected molar flow is summed over the flowing inlets only. It is 0 in the NoFlow row,
    // where the outlet's earlier flow must vanish.
    double ndot = 0.0;
    for (const auto& inlet : streams)
      if (inlet->total().mdot.value() > 0.0) ndot += inlet->total().ndot.value();
    EXPECT_DOUBLE_EQ(outlet->total().ndot.value(), ndot);
    if (c.kgPerSecond > 0.0) {
      EXPECT_DOUBLE_EQ(outlet->total().mdot.value(), c.kgPerSecond);
    }
    // The outlet's own state is the caller's to set.
    EXPECT_EQ(outlet->temperature.value(), 600.0);
    EXPECT_EQ(outlet->pressure.toDouble("bar"), 5.0);
  }
}

TEST_F(BalanceTest, GatherRefusesAnotherRepresentation) {
  const auto outlet = feedStream("O", 1.0, 300.0, 1.0);
  Defaults massOnly = singleLayout("PhaseSimple<vapor>", "M");
  // Set before the stream is built from these defaults, so that inlet and outlet differ in
  // representation.
  massOnly.setInteger("representation", Mode::Mw);
  const auto inlet = makeStream(massOnly);
  Vurex::Value P;
  Vurex::Value T;
  // The expected text quotes the failed condition and a source path, so renaming a variable in
  // that condition or moving the source changes it.
  EXPECT_EQ(messageOf([&] { gather(0, outlet.get(), {inlet.get()}, P, T); }),
            "Error was thrown by function: gather\n"
            "Generic Run-Time error: outletstream_->representation() == "
            "inletstream_->representation() in ../subprojects/streams/src/Stream\n");
}

} // namespace
} // namespace streamtest
