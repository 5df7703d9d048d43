// The routing units: divider, multiplier and selector. Their outlets are
// copies of an inlet, scaled or not, prepared for a PH flash but not
// flashed.

#include "UnitMessages.h"
#include "UnitTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/Divider.h"
#include "vurex/units/Multiplier.h"
#include "vurex/units/Selector.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace unittest;

// Whether `outlet` has the state and composition of `source` and is set to
// flash at PH.
void expectPreparedCopyOf(const Stream& outlet, const Stream& source, const std::string& label) {
  EXPECT_NEAR(outlet.temperature.value(), source.temperature.value(), 1e-12) << label;
  EXPECT_NEAR(outlet.pressure.value(), source.pressure.value(), 1e-9) << label;
  EXPECT_EQ(outlet.flashoption.value(), "PH") << label;
  // The constness is cast away because totalPhase() is called on a plain Stream reference; the
  // loop below only reads mole fractions through it.
  auto& out = const_cast<Stream&>(outlet);
  auto& in = const_cast<Stream&>(source);
  for (int i = 0; i < NCOMPONENTS; ++i)
    EXPECT_NEAR(out.totalPhase()->frac(i).value(), in.totalPhase()->frac(i).value(), 1e-12)
        << label << " component " << i;
  // The outlet has not been flashed, so its enthalpy can only match if it was carried over with
  // the state. The tolerance scales with the source's enthalpy.
  EXPECT_NEAR(hOf(outlet), hOf(source), 1e-9 * std::abs(hOf(source))) << label;
}

// What a unit may change of a stream.
struct StreamState {
  double mdot, T, P;
  std::string flashoption;
  // The defaulted comparison is exact on the doubles, without tolerance: any rewrite of an outlet
  // that shifts a value shows up. Composition and enthalpy are not part of the snapshot.
  bool operator==(const StreamState&) const = default;
};

// Takes the values out of the streams, so a snapshot made before a run can be compared with one
// made after it. The braces fill StreamState in member order, and mixing up two of the doubles
// would still compile.
std::vector<StreamState> statesOf(const std::vector<Stream*>& streams) {
  std::vector<StreamState> states;
  for (const Stream* s : streams)
    states.push_back(
        {mdotOf(*s), s->temperature.value(), s->pressure.value(), s->flashoption.value()});
  return states;
}

// ---- divider -----------------------------------------------------------------------------

Defaults dividerSettings(int nOutlets) {
  Defaults defaults("D1", "test divider");
  defaults.setInteger("nOutlets", nOutlets);
  return defaults;
}

TEST_F(UnitTest, DividerFractions) {
  struct Case {
    const char* name;
    std::vector<double> splits;
    std::vector<double> fractions;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "last takes the rest",       .splits = {0.2, 0.3, 0.9},  .fractions = {0.2, 0.3, 0.5}},
      {.name = "others above one",          .splits = {0.7, 0.6, 0.1},  .fractions = {0.7 / 1.3, 0.6 / 1.3, 0.0}},
      {.name = "all zero",                  .splits = {0.0, 0.0, 0.0},  .fractions = {1 / 3.0, 1 / 3.0, 1 / 3.0}},
      {.name = "entries summing to zero",   .splits = {0.5, -0.5, 0.0}, .fractions = {1 / 3.0, 1 / 3.0, 1 / 3.0}},
      {.name = "negative entry",            .splits = {-0.2, 0.3, 0.4}, .fractions = {0.0, 0.3, 0.7}},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto divider = rootUnit<Divider>("D1", dividerSettings(3));
    for (std::size_t i = 0; i < c.splits.size(); ++i)
      divider->outSplit[i] = Value(c.splits[i]);
    const std::vector<Value> f = divider->fractions();
    // An assertion rather than an expectation, since the loop below indexes the expected fractions
    // by the size of the result.
    ASSERT_EQ(f.size(), c.fractions.size()) << c.name;
    for (std::size_t i = 0; i < f.size(); ++i) {
      EXPECT_NEAR(f[i].value(), c.fractions[i], 1e-15) << c.name << " outlet " << i;
      // A tolerance of zero: fractions() may normalise only what it returns, and the entries the
      // user set must stay as they were.
      EXPECT_NEAR(divider->outSplit[i].value(), c.splits[i], 0.0) << c.name << " kept " << i;
    }
  }
  // Without settings the divider has two outlets with half the inlet each.
  auto fresh = rootUnit<Divider>("D1");
  ASSERT_EQ(fresh->outSplit.size(), 2U);
  EXPECT_EQ(fresh->outSplit[0].value(), 0.5);
  EXPECT_EQ(fresh->outSplit[1].value(), 0.5);
  EXPECT_EQ(fresh->nOutlets.value(), 2);
}

// With 10 kg/s in, the set fractions 0.2 and 0.3 give 2 and 3 kg/s. The third split is left unset,
// as the last outlet takes the remaining 5 kg/s.
TEST_F(UnitTest, DividerSplitsTheInletIntoPreparedCopies) {
  TestFlowsheet fs;
  auto& divider = fs.unit<Divider>(dividerSettings(3));
  Stream& in = fs.stream("StreamIdealLiquidVapor", "IN");
  feed(in, wetGas(), 10.0, 330.0, 5e5);
  TestFlowsheet::attach(divider, in, "in1");
  std::vector<Stream*> outs;
  for (const char* tag : {"O1", "O2", "O3"}) {
    outs.push_back(&fs.stream("StreamIdealLiquidVapor", tag));
    // The order of attaching decides which split an outlet gets, so outs[j] belongs to outSplit[j]
    // and expected[j].
    TestFlowsheet::attach(divider, *outs.back(), "out");
  }
  divider.outSplit[0] = Value(0.2);
  divider.outSplit[1] = Value(0.3);
  divider.go(1, 0);
  const double expected[] = {2.0, 3.0, 5.0};
  double sum = 0.0;
  for (std::size_t j = 0; j < outs.size(); ++j) {
    EXPECT_NEAR(mdotOf(*outs[j]), expected[j], 1e-12) << j;
    expectPreparedCopyOf(*outs[j], in, "outlet " + std::to_string(j));
    EXPECT_NEAR(outs[j]->Q("Vphase.fraction").value(), in.Q("Vphase.fraction").value(), 1e-12);
    sum += mdotOf(*outs[j]);
  }
  EXPECT_NEAR(sum, mdotOf(in), 1e-12);
  EXPECT_EQ(divider.calculations(), 1);
  // Called before the errors and warnings are read, so that anything the balance verification
  // records is seen by the two checks below.
  divider.checkBalance();
  EXPECT_TRUE(errorsOf(divider).empty());
  EXPECT_TRUE(warningsOf(divider).empty());
}

// The split of 0.25 must have no effect: a scaled copy would carry 1 kg/s instead of the full 4
// kg/s, since a single outlet is also the last one and takes everything.
TEST_F(UnitTest, DividerWithOneOutletCopiesUnscaled) {
  TestFlowsheet fs;
  auto& divider = fs.unit<Divider>(dividerSettings(1));
  Stream& in = fs.stream("StreamVapor", "IN");
  Stream& out = fs.stream("StreamVapor", "OUT");
  feed(in, dryGas(), 4.0, 350.0, 3e5);
  TestFlowsheet::attach(divider, in, "in1");
  TestFlowsheet::attach(divider, out, "out1");
  divider.outSplit[0] = Value(0.25);
  divider.go(1, 0);
  EXPECT_NEAR(mdotOf(out), 4.0, 1e-12);
  expectPreparedCopyOf(out, in, "single outlet");
}

// Three outlets are attached to a divider set up for two. The count has to be checked ahead of the
// first write to an outlet, or the states compared at the end would differ.
TEST_F(UnitTest, DividerRefusesOtherOutletCountsBeforeTouchingAStream) {
  TestFlowsheet fs;
  auto& divider = fs.unit<Divider>(dividerSettings(2));
  Stream& in = fs.stream("StreamVapor", "IN");
  feed(in, dryGas(), 4.0, 350.0, 3e5);
  TestFlowsheet::attach(divider, in, "in1");
  std::vector<Stream*> outs;
  for (const char* tag : {"O1", "O2", "O3"}) {
    outs.push_back(&fs.stream("StreamVapor", tag));
    TestFlowsheet::attach(divider, *outs.back(), "out");
  }
  const std::vector<StreamState> before = statesOf(outs);
  // evaluate() is used here because messageOf compares the text of what is thrown. That text holds
  // the checked condition word for word, so rewording the condition in Divider::go means changing
  // it here too.
  EXPECT_EQ(messageOf([&] { divider.evaluate(1, 0); }),
            invariant("Divider::go", "nOut.value() == nOutlets.value()", "Divider") +
                calledFrom("Divider::go"));
  EXPECT_EQ(statesOf(outs), before);
  EXPECT_EQ(divider.calculations(), 0);
}

// The inlet is looked for first: with nothing attached only its message appears. Once an inlet is
// there the outlet's message stands alone, so the second run does not keep the first one's error.
// Neither run counts as a calculation.
TEST_F(UnitTest, DividerWithoutStreamsRecordsAndReturns) {
  TestFlowsheet fs;
  auto& divider = fs.unit<Divider>(dividerSettings(2));
  divider.go(1, 0);
  EXPECT_EQ(errorsOf(divider), std::vector<std::string>{"no inlet connected, nothing to do"});
  TestFlowsheet::attach(divider, fs.stream("StreamVapor", "IN"), "in1");
  divider.go(1, 0);
  EXPECT_EQ(errorsOf(divider), std::vector<std::string>{"no outlet connected, nothing to do"});
  EXPECT_EQ(divider.calculations(), 0);
}

// The count is refused while the divider is being constructed, so no unit with zero outlets comes
// into being.
TEST_F(UnitTest, DividerOutletCountMustBePositive) {
  EXPECT_EQ(messageOf([&] { rootUnit<Divider>("D1", dividerSettings(0)); }),
            thrownBy("Object::retrieveInteger") +
                "Generic Run-Time error: Integer parameter nOutlets = 0 must be stricly greater "
                "than 0\n" +
                calledFrom("Divider::Divider"));
}

// ---- multiplier ----------------------------------------------------------------------------

TEST_F(UnitTest, MultiplierCopiesTheInletToEveryOutletAndExpectsTheImbalance) {
  struct Case {
    int outlets;
    double massBalance; // kg/s
  };
  // The balance is inlet less outlets: one copy of 2 kg/s closes it, three copies give 2 - 3 * 2 =
  // -4 kg/s.
  const Case cases[] = {{1, 0.0}, {3, -4.0}};
  for (const Case& c : cases) {
    TestFlowsheet fs;
    auto& multiplier = fs.unit<Multiplier>(Defaults("X1", "test multiplier"));
    Stream& in = fs.stream("StreamIdealLiquidVapor", "IN");
    feed(in, wetGas(), 2.0, 330.0, 5e5);
    TestFlowsheet::attach(multiplier, in, "in1");
    std::vector<Stream*> outs;
    for (int j = 0; j < c.outlets; ++j) {
      outs.push_back(&fs.stream("StreamIdealLiquidVapor", "O" + std::to_string(j)));
      TestFlowsheet::attach(multiplier, *outs.back(), "out");
    }
    multiplier.go(1, 0);
    for (const Stream* out : outs) {
      EXPECT_NEAR(mdotOf(*out), 2.0, 1e-12);
      expectPreparedCopyOf(*out, in, "multiplier outlet");
    }
    EXPECT_NEAR(multiplier.massBalance().value(), c.massBalance, 1e-12) << c.outlets;
    EXPECT_NEAR(multiplier.energyBalance().value(), (1 - c.outlets) * 2.0 * hOf(in),
                1e-9 * std::abs(hOf(in)));
    // calculateBalance() stores the imbalance in the quantity cmdot, which has to agree with
    // massBalance().
    multiplier.calculateBalance();
    EXPECT_NEAR(quantity(multiplier, "cmdot"), c.massBalance, 1e-12) << c.outlets;
    // Even the -4 kg/s of the second case must pass without a warning, because massBalance() and
    // energyBalance() state it as expected.
    multiplier.checkBalance();
    EXPECT_TRUE(errorsOf(multiplier).empty()) << c.outlets;
    EXPECT_TRUE(warningsOf(multiplier).empty()) << c.outlets;
  }
}

TEST_F(UnitTest, MultiplierEnergyBalanceIsTheCopiedEnthalpyFlow) {
  TestFlowsheet fs;
  auto& multiplier = fs.unit<Multiplier>(Defaults("X1", "test multiplier"));
  Stream& in = fs.stream("StreamVapor", "IN");
  feed(in, dryGas(), 2.0, 330.0, 5e5);
  TestFlowsheet::attach(multiplier, in, "in1");
  for (const char* tag : {"O1", "O2", "O3"})
    TestFlowsheet::attach(multiplier, fs.stream("StreamVapor", tag), "out");
  // Only the inlet's enthalpy is set, and the unit is never run. The result, (1 - 3) * 2 kg/s *
  // 100 kJ/kg = -400 kW, therefore has to come from the inlet and the number of outlets, not from
  // the outlets' own enthalpies.
  in.Q("Tphase.h") = Value(100e3, "J/kg");
  EXPECT_NEAR(multiplier.energyBalance().value(), -400e3, 1e-6);
}

// Both balances must cope with a missing inlet and return zero, even though an outlet is attached.
TEST_F(UnitTest, MultiplierWithoutInletHasNoImbalanceAndDoesNothing) {
  TestFlowsheet fs;
  auto& multiplier = fs.unit<Multiplier>(Defaults("X1", "test multiplier"));
  Stream& out = fs.stream("StreamVapor", "O1");
  TestFlowsheet::attach(multiplier, out, "out1");
  EXPECT_EQ(multiplier.massBalance().value(), 0.0);
  EXPECT_EQ(multiplier.energyBalance().value(), 0.0);
  multiplier.go(1, 0);
  EXPECT_EQ(errorsOf(multiplier), std::vector<std::string>{"no inlet connected, nothing to do"});
  EXPECT_EQ(multiplier.calculations(), 0);
}

TEST_F(UnitTest, BalanceVerificationTracesBothExpectationsAtTheDefaultVerbosity) {
  for (const bool selector : {false, true}) {
    TestFlowsheet fs;
    // Held through the base class so that attaching, running and checking are the same steps for
    // both units.
    Connectivity* unit = nullptr;
    if (selector) {
      auto& s = fs.unit<Selector>(Defaults("X1", "test unit"));
      s.selectedInlet = 0;
      unit = &s;
    } else {
      unit = &fs.unit<Multiplier>(Defaults("X1", "test unit"));
    }
    Stream& in = fs.stream("StreamVapor", "IN");
    feed(in, dryGas(), 1.0, 330.0, 5e5);
    TestFlowsheet::attach(*unit, in, "in1");
    TestFlowsheet::attach(*unit, fs.stream("StreamVapor", "OUT"), "out1");
    unit->go(1, 0);
    const std::string name = selector ? "Selector" : "Multiplier";
    // Capturing starts after go(), so the trace lines searched for below must come from
    // checkBalance() itself.
    testing::internal::CaptureStdout();
    unit->checkBalance();
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find(name + "::massBalance * Entered for FS:X1"), std::string::npos) << trace;
    EXPECT_NE(trace.find(name + "::energyBalance * Entered for FS:X1"), std::string::npos) << trace;
  }
}

// ---- selector ------------------------------------------------------------------------------

struct SelectorCase {
  // Declared first because the initialisers of selector and out use it, and members are
  // initialised in order of declaration.
  TestFlowsheet fs;
  Selector& selector = fs.unit<Selector>(Defaults("X1", "test selector"));
  std::vector<Stream*> ins;
  Stream& out = fs.stream("StreamIdealLiquidVapor", "OUT");

  SelectorCase() {
    const double temperatures[] = {320.0, 330.0, 340.0};
    // Each inlet gets its own flow and temperature, 1, 2 and 3 kg/s at 320, 330 and 340 K, so the
    // outlet shows which one was passed on.
    for (int i = 0; i < 3; ++i) {
      ins.push_back(&fs.stream("StreamIdealLiquidVapor", "I" + std::to_string(i)));
      feed(*ins.back(), wetGas(), i + 1.0, temperatures[i], 5e5);
      TestFlowsheet::attach(selector, *ins.back(), "in");
    }
    TestFlowsheet::attach(selector, out, "out1");
  }
};

// Positions count from zero: 1 picks the second inlet with 2 kg/s. The unselected inlets, 1 and 3
// kg/s, make up the expected imbalance of 4 kg/s, and checkBalance() must accept it.
TEST_F(UnitTest, SelectorPassesTheSelectedInlet) {
  SelectorCase c;
  c.selector.selectedInlet = 1;
  c.selector.go(1, 0);
  EXPECT_NEAR(mdotOf(c.out), 2.0, 1e-12);
  expectPreparedCopyOf(c.out, *c.ins[1], "selected");
  EXPECT_NEAR(c.selector.massBalance().value(), 4.0, 1e-12);
  EXPECT_NEAR(c.selector.energyBalance().value(),
              mdotOf(*c.ins[0]) * hOf(*c.ins[0]) + mdotOf(*c.ins[2]) * hOf(*c.ins[2]),
              1e-9 * 4.0 * std::abs(hOf(*c.ins[0])));
  c.selector.calculateBalance();
  EXPECT_NEAR(quantity(c.selector, "cmdot"), 4.0, 1e-12);
  c.selector.checkBalance();
  EXPECT_TRUE(errorsOf(c.selector).empty());
  EXPECT_TRUE(warningsOf(c.selector).empty());
}

TEST_F(UnitTest, SelectorRefusesAPositionOutsideItsInletsBeforeTouchingAStream) {
  struct Case {
    int selected;
    const char* condition;
  };
  // With three inlets the valid positions are 0 to 2, so the rows sit just outside either end, and
  // each names the condition that refuses it.
  const Case cases[] = {{-1, "selectedInlet.value() >= 0"},
                        {3, "selectedInlet.value() < nIn.value()"}};
  for (const Case& row : cases) {
    SelectorCase c;
    c.selector.selectedInlet = row.selected;
    const std::vector<StreamState> before = statesOf({&c.out});
    EXPECT_EQ(messageOf([&] { c.selector.evaluate(1, 0); }),
              invariant("Selector::go", row.condition, "Selector") + calledFrom("Selector::go"))
        << row.selected;
    EXPECT_EQ(statesOf({&c.out}), before);
  }
}

// Attaching at in1 and in3 leaves the position between them free. Position 1 passes the range
// check, and the failure comes only when the inlet itself is fetched.
TEST_F(UnitTest, SelectorAtAFreePositionFailsAsAnUnconnectedInlet) {
  TestFlowsheet fs;
  auto& selector = fs.unit<Selector>(Defaults("X1", "test selector"));
  TestFlowsheet::attach(selector, fs.stream("StreamVapor", "A"), "in1");
  TestFlowsheet::attach(selector, fs.stream("StreamVapor", "B"), "in3");
  TestFlowsheet::attach(selector, fs.stream("StreamVapor", "OUT"), "out1");
  selector.selectedInlet = 1;
  EXPECT_EQ(messageOf([&] { selector.evaluate(1, 0); }),
            connectivityText("Connectivity::inlet", "X1", "the inlet is not connected") +
                calledFrom("Selector::go"));
}

TEST_F(UnitTest, SelectorWithoutOutletRecordsAndWithoutInletHasNoImbalance) {
  TestFlowsheet fs;
  auto& selector = fs.unit<Selector>(Defaults("X1", "test selector"));
  selector.selectedInlet = 0;
  // Asked before anything is attached: position 0 holds no stream yet, and both balances still
  // return zero.
  EXPECT_EQ(selector.massBalance().value(), 0.0);
  EXPECT_EQ(selector.energyBalance().value(), 0.0);
  TestFlowsheet::attach(selector, fs.stream("StreamVapor", "A"), "in1");
  selector.go(1, 0);
  EXPECT_EQ(errorsOf(selector), std::vector<std::string>{"no outlet connected, nothing to do"});
  EXPECT_EQ(selector.calculations(), 0);
}

} // namespace
