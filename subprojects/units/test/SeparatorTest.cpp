// The split-fraction separator: split normalisation, outlet flows, the
// pressure options, the duty, the simultaneous path and its derivatives, and
// the contract with derived classes.

#include "UnitMessages.h"
#include "UnitTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"
#include "vurex/units/Separator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace unittest;

// Leaves nOutlets unset for a negative argument, which lets the construction test see how a
// missing count is refused.
Defaults separatorSettings(int nOutlets, const std::string& tag = "SEP") {
  Defaults defaults(tag, "test separator");
  if (nOutlets >= 0) defaults.setInteger("nOutlets", nOutlets);
  return defaults;
}

// A separator with one two-phase ideal feed (or `feeds` of them) and
// nOutlets outlets of `type`, all in a test flowsheet.
template <class S = Separator>
struct SeparatorCase {
  // Has to stay declared before `unit`, because members are initialised in declaration order and
  // the reference is bound to a unit that fs creates.
  TestFlowsheet fs;
  S& unit;
  std::vector<Stream*> ins;
  std::vector<Stream*> outs;

  SeparatorCase(int nOutlets, const std::string& type = "StreamIdealLiquidVapor",
                double mdot = 10.0, int feeds = 1)
      : unit(fs.unit<S>(separatorSettings(nOutlets))) {
    for (int k = 0; k < feeds; ++k) {
      ins.push_back(&fs.stream(type, "IN" + std::to_string(k)));
      // Each further feed is 10 K warmer and 1 bar lower than the one before, e.g. 330 K at 10
      // bar, then 340 K at 9 bar. The stream has its state before it is attached.
      feed(*ins.back(), wetGas(), mdot, 330.0 + 10.0 * k, 10e5 - 1e5 * k);
      TestFlowsheet::attach(unit, *ins.back(), "in");
    }
    for (int i = 0; i < nOutlets; ++i) {
      outs.push_back(&fs.stream(type, "OUT" + std::to_string(i)));
      TestFlowsheet::attach(unit, *outs.back(), "out");
    }
  }
  // The first index is the outlet and the second the component. After a calculation this reads the
  // normalised split, not the one the test set.
  double split(int i, int j) { return unit.outSplit[std::size_t(i)][std::size_t(j)].value(); }
  void setSplit(int i, int j, double v) {
    unit.outSplit[std::size_t(i)][std::size_t(j)] = Value(v);
  }
};

// ---- splits --------------------------------------------------------------------------------

TEST_F(UnitTest, SeparatorNormalizesTheSplitsPerComponent) {
  // Worked rule behind the expected numbers: only positive entries count in the sums. If those
  // before the last outlet add up to at most one, the last outlet is overwritten with the
  // remainder, as in 1 - 0.4 = 0.6 for {-0.3, 0.4, 0.9}. Above one, each entry is divided by the
  // positive sum with the last outlet included: 0.7 + 0.5 plus the default 1 gives 2.2, while 0.8
  // + 0.6 with a last entry of -1 gives 1.4.
  struct Case {
    const char* name;
    int nOutlets;
    std::vector<double> given; // component 0, one per outlet; NaN keeps the default
    std::vector<double> normalized;
  };
  // NaN marks "not given" because negative splits are real inputs here. It compares unequal even
  // to itself, so the loop below tests it with std::isnan.
  const double keep = std::nan("");
  // clang-format off
  const Case cases[] = {
      {.name = "two outlets, defaults",   .nOutlets = 2, .given = {keep, keep},       .normalized = {1.0, 0.0}},
      {.name = "three outlets, defaults", .nOutlets = 3, .given = {keep, keep, keep}, .normalized = {1 / 3.0, 1 / 3.0, 1 / 3.0}},
      {.name = "others above one",        .nOutlets = 3, .given = {0.7, 0.5, keep},  .normalized = {0.7 / 2.2, 0.5 / 2.2, 1 / 2.2}},
      {.name = "negative first entry",    .nOutlets = 3, .given = {-0.3, 0.4, 0.9},  .normalized = {-0.3, 0.4, 0.6}},
      {.name = "negative and above one",  .nOutlets = 3, .given = {0.8, 0.6, -1.0},  .normalized = {0.8 / 1.4, 0.6 / 1.4, -1.0 / 1.4}},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto unit = rootUnit<Separator>("SEP", separatorSettings(c.nOutlets));
    for (std::size_t i = 0; i < c.given.size(); ++i)
      if (!std::isnan(c.given[i])) unit->outSplit[i][0] = Value(c.given[i]);
    // Called directly, so the rule is tested without streams or a flowsheet.
    unit->normalize_();
    for (std::size_t i = 0; i < c.normalized.size(); ++i)
      EXPECT_NEAR(unit->outSplit[i][0].value(), c.normalized[i], 1e-15) << c.name << " " << i;
  }
}

// Outlet 0 takes half of each component and outlet 1 takes 0.1 j, which leaves 0.5 - 0.1 j for
// outlet 2, e.g. 0.1 for component 4. That last split is never set here; normalisation fills it
// in.
TEST_F(UnitTest, SeparatorSendsTheSplitOfEveryComponentToEachOutlet) {
  SeparatorCase c(3);
  for (int j = 0; j < NCOMPONENTS; ++j) {
    c.setSplit(0, j, 0.5);
    c.setSplit(1, j, 0.1 * j);
  }
  // 10 K below the feed, so that the duty is not trivially zero and the outlet temperature can be
  // told from the feed's.
  c.unit.T = kelvin(320.0);
  // The feed's enthalpy and component flows are taken before the calculation, so the expected
  // values do not depend on anything the unit does.
  const double enthalpyIn = mdotOf(*c.ins[0]) * hOf(*c.ins[0]);
  std::vector<double> feedFlows;
  for (int j = 0; j < NCOMPONENTS; ++j)
    feedFlows.push_back(c.ins[0]->totalPhase()->flow(j).value());
  c.unit.go(1, 0);
  EXPECT_TRUE(errorsOf(c.unit).empty());
  // The total sums an outlet's splits over the components: 5 times 0.5.
  EXPECT_NEAR(c.unit.outSplitTotal[0].value(), 2.5, 1e-15);
  double outletEnthalpy = 0.0;
  for (int i = 0; i < 3; ++i) {
    Stream& out = *c.outs[std::size_t(i)];
    EXPECT_TRUE(errorsOf(out).empty()) << i;
    EXPECT_NEAR(out.temperature.value(), 320.0, 1e-6) << i;
    EXPECT_EQ(out.flowoption.value(), "Nx") << i;
    for (int j = 0; j < NCOMPONENTS; ++j) {
      // Uses the splits after normalisation; for outlet 2 this is the remainder.
      const double expected = feedFlows[std::size_t(j)] * c.split(i, j);
      // The absolute part of the tolerance is needed where the expected flow is zero, as for
      // component 0 in outlet 1.
      EXPECT_NEAR(out.totalPhase()->flow(j).value(), expected, 1e-12 + 1e-9 * expected)
          << i << " " << j;
    }
    outletEnthalpy += mdotOf(out) * hOf(out);
  }
  // The duty is feed minus outlet enthalpy flow, so it is positive when heat is taken out.
  EXPECT_NEAR(quantity(c.unit, "duty"), enthalpyIn - outletEnthalpy, 1e-6 * std::abs(enthalpyIn));
  // Tavg follows the feed at 330 K, not the 320 K set for the outlets.
  EXPECT_NEAR(quantity(c.unit, "Tavg"), 330.0, 1e-9);
  EXPECT_NEAR(quantity(c.unit, "deltaPMax"), 10e5, 1e-6);
  EXPECT_EQ(c.unit.calculations(), 1);
  c.unit.checkBalance();
  EXPECT_TRUE(errorsOf(c.unit).empty());
  EXPECT_TRUE(warningsOf(c.unit).empty());
}

// With two outlets the default split of the first is 1, so the remainder for the second is exactly
// 0 and can be compared without a tolerance.
TEST_F(UnitTest, SeparatorWithDefaultSplitsSendsEverythingToOut1) {
  SeparatorCase c(2);
  c.unit.go(1, 0);
  EXPECT_NEAR(mdotOf(*c.outs[0]), 10.0, 1e-9);
  EXPECT_EQ(c.outs[1]->totalPhase()->totalFlow().value(), 0.0);
  for (int j = 0; j < NCOMPONENTS; ++j) {
    EXPECT_EQ(c.split(1, j), 0.0) << j;
    // An outlet without flow still carries the feed's composition, although fractions cannot be
    // formed from flows that are all zero.
    EXPECT_NEAR(c.outs[1]->totalPhase()->frac(j).value(), wetGas()[std::size_t(j)], 1e-12) << j;
  }
}

// ---- pressures -------------------------------------------------------------------------------

struct PressureCase {
  const char* name;
  const char* option;
  // Input of option "S", one drop per outlet; the "D" cases leave it at zero and expect it to be
  // overwritten.
  std::vector<double> deltaPstream; // Pa, per outlet
  double deltaP;                    // Pa, given
  std::vector<double> outletP;      // Pa
  // With "S" these are the largest drop and the lowest pressure over the outlets: drops of 1 and 3
  // bar give 3 bar and 7 bar.
  double unitDeltaP, unitP;         // Pa
  // Whether the unit warns "DeltaP clipped". Beta 0.9 limits the drop to 0.9 * 10 = 9 bar, so a
  // request of 9.5 bar leaves the outlet at 1 bar. Under "S" the unit then reports 9 bar without a
  // warning; under "D" it keeps reporting the requested 9.5 bar and warns.
  bool clipped;
};

TEST_F(UnitTest, SeparatorOutletPressuresByOption) {
  // Feed at 10 bar, beta 0.9.
  // clang-format off
  const PressureCase cases[] = {
      {.name = "S", .option = "S", .deltaPstream = {1e5, 3e5}, .deltaP = 0,
       .outletP = {9e5, 7e5}, .unitDeltaP = 3e5, .unitP = 7e5, .clipped = false},
      {.name = "S beyond the limit", .option = "S", .deltaPstream = {9.5e5, 0}, .deltaP = 0,
       .outletP = {1e5, 10e5}, .unitDeltaP = 9e5, .unitP = 1e5, .clipped = false},
      {.name = "D", .option = "D", .deltaPstream = {0, 0}, .deltaP = 2e5,
       .outletP = {8e5, 8e5}, .unitDeltaP = 2e5, .unitP = 8e5, .clipped = false},
      {.name = "D beyond the limit", .option = "D", .deltaPstream = {0, 0}, .deltaP = 9.5e5,
       .outletP = {1e5, 1e5}, .unitDeltaP = 9.5e5, .unitP = 1e5, .clipped = true},
  };
  // clang-format on
  for (const PressureCase& p : cases) {
    // A new flowsheet for each case, so no drop or warning carries over from the one before.
    SeparatorCase c(2);
    c.unit.option = std::string(p.option);
    for (std::size_t i = 0; i < 2; ++i)
      c.unit.deltaPstream[i] = pascal(p.deltaPstream[i]);
    c.unit.deltaP = pascal(p.deltaP);
    c.unit.go(1, 0);
    for (std::size_t i = 0; i < 2; ++i)
      EXPECT_NEAR(c.outs[i]->pressure.value(), p.outletP[i], 1e-6) << p.name << " " << i;
    EXPECT_NEAR(quantity(c.unit, "deltaP"), p.unitDeltaP, 1e-6) << p.name;
    EXPECT_NEAR(quantity(c.unit, "P"), p.unitP, 1e-6) << p.name;
    EXPECT_EQ(warningsOf(c.unit),
              p.clipped ? std::vector<std::string>{"DeltaP clipped"} : std::vector<std::string>{})
        << p.name;
    // Under "D" the unit's single drop is copied to the outlets' own entries, and in the limited
    // case that is the requested 9.5 bar.
    if (std::string(p.option) != "S") {
      for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(c.unit.deltaPstream[i].value(), p.unitDeltaP, 1e-6) << p.name;
    }
  }
}

TEST_F(UnitTest, SeparatorFlowCoefficientFromTheMixtureVolumeFlow) {
  // The volume flow is the mixture's, read before the outlets are flashed.
  SeparatorCase c(2);
  c.unit.option = std::string("D");
  c.unit.deltaP = pascal(2e5);
  // A separate stream in the same state as the feed supplies the expected volume flow, independent
  // of the unit. The coefficient is then the pressure drop over the square of that flow.
  Stream& probe = c.fs.stream("StreamIdealLiquidVapor", "PROBE");
  feed(probe, wetGas(), 10.0, 330.0, 10e5);
  const double q = probe.Q("Tphase.vdot").value();
  c.unit.go(1, 0);
  EXPECT_NEAR(quantity(c.unit, "flowcoefficient"), 2e5 / q / q, 1e-6 * 2e5 / q / q);
}

// Option names must match exactly: lower case "s", longer strings such as "SS" and the empty
// string are refused. The error comes out of evaluate as an exception, which messageOf turns into
// text.
TEST_F(UnitTest, SeparatorRefusesUnknownPressureOptions) {
  for (const char* option : {"SS", "s", "DP", ""}) {
    SeparatorCase c(2);
    c.unit.option = std::string(option);
    EXPECT_EQ(messageOf([&] { c.unit.evaluate(1, 0); }),
              thrownBy("pressureDrop") + "Model browsing error: Object " + option +
                  " not found in model Separator::go of type pressure option\n" +
                  calledFrom("Separator::go"))
        << "'" << option << "'";
  }
}

TEST_F(UnitTest, SeparatorWithAnEmptyFeedKeepsTheFlowCoefficient) {
  for (const char* option : {"S", "D", "P"}) {
    SeparatorCase c(2, "StreamIdealLiquidVapor", 0.0);
    c.unit.option = std::string(option);
    // The coefficient is pressure drop over volume flow squared, Pa/(m3/s)^2 = kg/m7. At zero flow
    // that would divide by zero, so the value given here has to survive the calculation unchanged.
    c.unit.flowcoefficient = Value(1234.0, "kg/m7");
    c.unit.go(1, 0);
    EXPECT_EQ(quantity(c.unit, "flowcoefficient"), 1234.0) << option;
    EXPECT_TRUE(std::isfinite(quantity(c.unit, "deltaP"))) << option;
    // Without flow the outlet ends at 101325 Pa under each of the three options, not at a pressure
    // derived from the 10 bar feed.
    EXPECT_NEAR(c.outs[0]->pressure.value(), 101325.0, 1e-6) << option;
  }
}

TEST_F(UnitTest, SeparatorWhoseFeedEmptiesSendsNothing) {
  // Calculated with a flowing feed first: the outlet that gathers the
  // mixture then holds its component flows.
  SeparatorCase c(2);
  for (int j = 0; j < NCOMPONENTS; ++j)
    c.setSplit(0, j, 0.3);
  c.unit.go(1, 0);
  // Makes sure outlet 1 really holds its 0.7 share first; otherwise the zero flows checked below
  // would prove nothing.
  ASSERT_GT(mdotOf(*c.outs[1]), 0.0);
  feed(*c.ins[0], wetGas(), 0.0, 330.0, 10e5);
  c.unit.go(1, 0);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < NCOMPONENTS; ++j)
      EXPECT_EQ(c.outs[std::size_t(i)]->totalPhase()->flow(j).value(), 0.0) << i << " " << j;
  // Only a mass balance error fails the test; other errors are tolerated for an empty feed.
  for (const std::string& error : errorsOf(c.unit))
    EXPECT_EQ(error.find("mass flow unbalance"), std::string::npos) << error;
}

TEST_F(UnitTest, SeparatorWithMassOnlyStreams) {
  SeparatorCase c(2, "StreamSimpleVapor", 3.0);
  c.unit.option = std::string("D");
  c.unit.deltaP = pascal(1e5);
  c.unit.go(1, 0);
  EXPECT_TRUE(errorsOf(c.unit).empty());
  // Volume flow of 0.003 m3/s, so the expected coefficient is 1e5 / 0.003^2, about 1.1e10 kg/m7.
  const double q = 3.0 / 1000.0;
  EXPECT_NEAR(quantity(c.unit, "flowcoefficient"), 1e5 / q / q, 1e-6 * 1e5 / q / q);
  EXPECT_EQ(quantity(c.unit, "duty"), 0.0);
  EXPECT_NEAR(mdotOf(*c.outs[0]), 3.0, 1e-12);
}

TEST_F(UnitTest, SeparatorRefusesOutletsOfDifferentRepresentationsBeforeChangingThem) {
  TestFlowsheet fs;
  auto& unit = fs.unit<Separator>(separatorSettings(2));
  Stream& in = fs.stream("StreamVapor", "IN");
  feed(in, dryGas(), 1.0, 330.0, 5e5);
  Stream& out1 = fs.stream("StreamVapor", "OUT1");
  Stream& out2 = fs.stream("StreamSimpleVapor", "OUT2");
  TestFlowsheet::attach(unit, in, "in1");
  TestFlowsheet::attach(unit, out1, "out1");
  TestFlowsheet::attach(unit, out2, "out2");
  // Compared exactly after the throw: the representations must be checked before any outlet is
  // written, or a refused calculation would leave out1 altered.
  const double before = mdotOf(out1);
  EXPECT_EQ(messageOf([&] { unit.evaluate(1, 0); }),
            invariant("Separator::go",
                      "outletstreams_[j]->representation() == "
                      "outletstreams_[0]->representation()",
                      "Separator") +
                calledFrom("Separator::go"));
  EXPECT_EQ(mdotOf(out1), before);
}

// ---- construction and connections ------------------------------------------------------------

TEST_F(UnitTest, SeparatorConstructionNeedsOutletsAndComponents) {
  const std::string retrieve = thrownBy("Object::retrieveInteger") + "Generic Run-Time error: ";
  // The helper does not set nOutlets for -1, so this is the missing parameter; the next check
  // covers a count that is given but too small. At least two outlets are needed.
  EXPECT_EQ(messageOf([&] { rootUnit<Separator>("SEP", separatorSettings(-1)); }),
            retrieve + "Integer parameter nOutlets = -1 must be stricly greater than 1\n");
  EXPECT_EQ(messageOf([&] { rootUnit<Separator>("SEP", separatorSettings(1)); }),
            retrieve + "Integer parameter nOutlets = 1 must be stricly greater than 1\n");
  auto unit = rootUnit<Separator>("SEP", separatorSettings(3));
  EXPECT_EQ(unit->maxNOut.value(), 3);
  EXPECT_EQ(unit->maxNIn.value(), -1);
  EXPECT_EQ(unit->constraints.value(), "");
  EXPECT_EQ(unit->name(), "Separator/SEP");
  // Indices in tags and descriptions start at zero, outlet first: [2][4] is the third outlet and
  // the fifth component, O2.
  EXPECT_EQ(unit->outSplit[2][4].tag(), "outSplit[2][4]");
  EXPECT_EQ(unit->outSplit[2][4].description(), "Split to out[2] of O2");
  EXPECT_EQ(unit->Q("deltaPstream[1]").units(), Value(0.0, "Pa").units());
  EXPECT_EQ(unit->S("option"), "P");
  // Has to come last, since the component list is shared and the constructions above depend on it.
  components.clear();
  EXPECT_NE(messageOf([&] {
              rootUnit<Separator>("SEP", separatorSettings(2));
            }).find("Generic Run-Time error: no components defined"),
            std::string::npos);
}

TEST_F(UnitTest, SeparatorRetriesTheConnectionsUntilTheyAreComplete) {
  TestFlowsheet fs;
  auto& unit = fs.unit<Separator>(separatorSettings(2));
  Stream& in = fs.stream("StreamIdealLiquidVapor", "IN");
  Stream& out1 = fs.stream("StreamIdealLiquidVapor", "OUT1");
  Stream& out2 = fs.stream("StreamIdealLiquidVapor", "OUT2");
  feed(in, wetGas(), 2.0, 330.0, 5e5);
  // Calculating an incomplete unit records an error instead of throwing, so the same unit can be
  // completed step by step and tried again. By the second attempt the first message is gone.
  unit.go(1, 0);
  EXPECT_EQ(errorsOf(unit), std::vector<std::string>{"no inlet connected, nothing to do"});
  TestFlowsheet::attach(unit, in, "in1");
  TestFlowsheet::attach(unit, out1, "out1");
  unit.go(1, 0);
  EXPECT_EQ(errorsOf(unit),
            std::vector<std::string>{"not all outlets are properly connected, nothing to do"});
  // An incomplete attempt must leave no unknowns behind and must not count as a calculation; the
  // later setup would otherwise start from a partial system.
  EXPECT_EQ(unit.size(), 0U);
  EXPECT_EQ(unit.calculations(), 0);
  TestFlowsheet::attach(unit, out2, "out2");
  unit.go(1, 0);
  EXPECT_TRUE(errorsOf(unit).empty());
  EXPECT_EQ(unit.calculations(), 1);
  // The unit's unknowns are those of the outlet flashes laid end to end in outlet order, each name
  // prefixed with its flash's name.
  EXPECT_EQ(unit.size(), out1.objective()->size() + out2.objective()->size());
  EXPECT_EQ(unit.unknownName(0), out1.objective()->name() + "/" + out1.objective()->unknownName(0));
}

// ---- simultaneous path --------------------------------------------------------------------------

TEST_F(UnitTest, SeparatorInTheSimultaneousModeOnlyEvaluatesTheOutletFlashes) {
  SeparatorCase c(3);
  // Mode 2 prepares the outlet flashes for an outside solver, whereas mode 1, used in most tests
  // here, solves them.
  c.unit.go(2, 0);
  unsigned sizes = 0;
  for (Stream* out : c.outs) {
    sizes += out->objective()->size();
    EXPECT_EQ(out->niterFlash.value(), -1) << out->tag(); // never solved
  }
  EXPECT_EQ(c.unit.size(), sizes);
  EXPECT_EQ(c.unit.outletResidualCount(), sizes);
  EXPECT_EQ(c.unit.calculations(), 1);
}

TEST_F(UnitTest, SeparatorJacobianMatchesFiniteDifferences) {
  // Peng-Robinson outlets: flash unknowns T, P, two densities, the vapour
  // fraction and the K-values, outlet after outlet.
  SeparatorCase c(3, "StreamPengRobinsonLiquidVapor");
  // Every outlet of the feed's composition, split into vapour and a
  // water-rich liquid at 5 bar and 330 K.
  c.ins[0]->pressure = pascal(5e5);
  feed(*c.ins[0], wetGas(), 10.0, 330.0, 5e5);
  c.unit.T = kelvin(330.0);
  // The last outlet gets the remaining 0.4 of each component, so the three outlets differ in flow
  // but not in composition.
  for (int j = 0; j < NCOMPONENTS; ++j) {
    c.setSplit(0, j, 0.3);
    c.setSplit(1, j, 0.3);
  }
  c.unit.go(1, 0); // a solution to start from
  for (const Stream* out : c.outs)
    ASSERT_TRUE(errorsOf(*out).empty()) << out->tag();
  // Switches to the evaluating mode from the solved state, so the residuals and derivatives are
  // those a simultaneous solver would see.
  c.unit.go(2, 0);
  ObjectiveNleAd& objective = c.unit;
  const unsigned n = objective.size();
  // Three outlets with ten unknowns each: T, P, two densities, the vapour fraction and five
  // K-values.
  ASSERT_EQ(n, 30U);
  // Off the solution, with the vapour fraction inside its admissible range.
  // A step of 1e-5 keeps the round-off of the scaled K-values well below the
  // tolerance.
  const std::vector<double> f = jacobiancheck::expectJacobianMatchesDifferencesAt(
      objective,
      jacobiancheck::scaledStartMovedBy(
          objective, {1.01, 0.98, 1.02, 0.99, 0.97, 1.02, 0.98, 1.01, 0.99, 1.02}),
      {.relativeStep = 1e-5, .stepFloor = 1.0, .tolerance = 1e-6});
  // At a solution the residuals vanish and some derivative errors could go unnoticed, so the point
  // must be clearly away from one.
  EXPECT_GT(jacobiancheck::squaredNorm(f), 1e-12); // not converged
}

// ---- derived classes
// -------------------------------------------------------------------------------

// A separator that adds one unknown and one residual of its own and records
// the calls go makes into it.
class RecordingSeparator : public Separator {
 public:
  // Model and VertexBase are virtual bases, so the most derived class has to initialise them
  // itself; the calls in Separator's own constructor are ignored for them.
  RecordingSeparator(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        Separator(defaults, id, store, parent, root) {}
  // Runs on each go, so the call is recorded before the early return. The own unknown is added
  // only in the pass where the base completes its setup: returning when it was already done
  // prevents a duplicate, and returning when it is still not done leaves a later attempt possible.
  // Adding after the base puts `extra` behind the outlets' unknowns.
  void setup_of() override {
    calls.push_back("setup_of");
    if (setupDone_) return;
    Separator::setup_of();
    if (!setupDone_) return;
    addUnknown(&extra, Scaler(Scaler::Mode::noscaling, 0.0, 10.0, 0.0, 10.0), "extra");
  }
  // The base fills the outlet residuals first; the own one goes to the next index,
  // outletResidualCount(), matching the position of `extra` among the unknowns.
  void calculateResidualsLocal() override {
    calls.push_back("calculateResidualsLocal");
    Separator::calculateResidualsLocal();
    residuals[outletResidualCount()] = extra - Value(2.0);
  }
  std::vector<std::string> calls;
  Value extra = Value(1.0);
};

TEST_F(UnitTest, SeparatorGoCallsTheOverridesOfADerivedClass) {
  SeparatorCase<RecordingSeparator> c(2);
  c.unit.go(1, 0);
  EXPECT_EQ(c.unit.calls, std::vector<std::string>{"setup_of"});
  // Drops the first run's record, so that the next comparison covers the second go alone.
  c.unit.calls.clear();
  c.unit.go(2, 0);
  EXPECT_EQ(c.unit.calls, (std::vector<std::string>{"setup_of", "calculateResidualsLocal"}));
  const unsigned own = c.unit.outletResidualCount();
  EXPECT_EQ(c.unit.size(), own + 1);
  std::vector<Value> y(c.unit.size());
  c.unit.calculateResiduals(y, 0);
  // The own residual sits right after the outlets': extra - 2 with extra still at its initial 1
  // gives -1.
  EXPECT_EQ(y[own].value(), -1.0);
}

} // namespace
