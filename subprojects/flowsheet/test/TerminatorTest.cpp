// The terminators "source" and "sink": their tags and port limits, which
// outgoing streams "source" calculates in a root and in an embedded
// flowsheet, and their balances.

#include "FlowsheetTestSupport.h"

namespace {

using namespace flowsheettest;
using ::testing::HasSubstr;
using unittest::hOf;
using unittest::mdotOf;

class TerminatorTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    fs = makeRoot("TestFlowSheet", Defaults("FS", "test flowsheet"));
  }

  static Stream& stream(FlowSheet& flowsheet, const std::string& tag) {
    return dynamic_cast<Stream&>(flowsheet.at(tag));
  }
  static Terminator& terminator(FlowSheet& flowsheet, const std::string& tag) {
    return dynamic_cast<Terminator&>(flowsheet.at(tag));
  }
  // The feeds F1 and F2 into the mixer M1, the stream S1 from M1 to the
  // separator A and its product P to "sink"; S1 is cut. Every stream has a
  // state of its own, so a calculation shows in its counter.
  static void buildPlant(FlowSheet& flowsheet) {
    flowsheet.addUnit("Mixer", Defaults("M1", "mixer"));
    flowsheet.addUnit("Separator", Defaults("A", "separator").setInteger("nOutlets", 2));
    const struct {
      const char* tag;
      const char* from;
      const char* to;
      double mdot;
    } streams[] = {{"F1", "source", "M1", 2.0},
                   {"F2", "source", "M1", 3.0},
                   {"S1", "M1", "A", 7.0},
                   {"P", "A", "sink", 4.0}};
    for (const auto& s : streams) {
      flowsheet.addStream(streamType, Defaults(s.tag, "stream"), s.from, "out", s.to, "in");
      feed(stream(flowsheet, s.tag), dryGas(), s.mdot, 320.0, 3e5);
    }
    flowsheet.addCut("S1");
  }
  // How often each stream was calculated by the call of `f`.
  template <class F>
  static std::map<std::string, int> calculationsDuring(FlowSheet& flowsheet,
                                                       const std::vector<std::string>& tags, F f) {
    std::map<std::string, int> before;
    for (const std::string& tag : tags)
      before[tag] = stream(flowsheet, tag).calculations();
    f();
    std::map<std::string, int> counted;
    for (const std::string& tag : tags)
      counted[tag] = stream(flowsheet, tag).calculations() - before[tag];
    return counted;
  }

  std::unique_ptr<TestFlowSheet> fs;
};

TEST_F(TerminatorTest, TheTagDecidesTheRoleAndThePortLimits) {
  struct Case {
    const char* tag;
    int maxNIn;
    int maxNOut;
    bool valid;
  };
  // clang-format off
  const Case cases[] = {
      {.tag = "source", .maxNIn = 0,  .maxNOut = -1, .valid = true},
      {.tag = "sink",   .maxNIn = -1, .maxNOut = 0,  .valid = true},
      {.tag = "Source", .maxNIn = 0,  .maxNOut = 0,  .valid = false},
      {.tag = "SINK",   .maxNIn = 0,  .maxNOut = 0,  .valid = false},
      {.tag = "source2", .maxNIn = 0, .maxNOut = 0,  .valid = false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    std::unique_ptr<Terminator> made;
    const std::string message = messageOf([&] {
      made =
          std::make_unique<Terminator>(Defaults(c.tag, "terminator"), 0, nullptr, nullptr, nullptr);
    });
    if (!c.valid) {
      EXPECT_EQ(message, std::string("Error was thrown by function: Terminator::Terminator\n"
                                     "Flowsheet connectivity error: ") +
                             c.tag + " invalid tag for Terminator: only source or sink allowed\n");
      continue;
    }
    ASSERT_EQ(message, "(nothing thrown)");
    EXPECT_EQ(made->maxNIn.value(), c.maxNIn);
    EXPECT_EQ(made->maxNOut.value(), c.maxNOut);
    EXPECT_EQ(made->type(), "Terminator");
    EXPECT_EQ(made->objective(), nullptr);
  }
}

TEST_F(TerminatorTest, SourceTakesNoInletAndSinkNoOutlet) {
  fs->addUnit("Separator", Defaults("M1", "separator").setInteger("nOutlets", 4));
  struct Case {
    const char* tag;
    const char* from;
    const char* fromPort;
    const char* to;
    const char* toPort;
    const char* refused; // the terminator's port
  };
  // clang-format off
  const Case cases[] = {
      {.tag = "X1", .from = "M1", .fromPort = "out", .to = "source", .toPort = "in", .refused = "source of type Terminator"},
      {.tag = "X2", .from = "M1", .fromPort = "out", .to = "source", .toPort = "in1", .refused = "source"},
      {.tag = "X3", .from = "sink", .fromPort = "out", .to = "M1", .toPort = "in", .refused = "sink of type Terminator"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string message = messageOf([&] {
      fs->addStream(streamType, Defaults(c.tag, "refused"), c.from, c.fromPort, c.to, c.toPort);
    });
    EXPECT_THAT(message, HasSubstr("Error was thrown by function: Connectivity::attach\n"));
    EXPECT_THAT(message, HasSubstr(c.refused));
  }
  EXPECT_EQ(terminator(*fs, "source").nIn.value(), 0);
  EXPECT_EQ(terminator(*fs, "sink").nOut.value(), 0);
}

TEST_F(TerminatorTest, InARootFlowsheetSourceCalculatesEveryOutgoingStreamOnce) {
  buildPlant(*fs);
  Terminator& source = terminator(*fs, "source");
  const int calculations = source.calculations();
  const auto counted =
      calculationsDuring(*fs, {"F1", "F2", "S1bis", "S1", "P"}, [&] { source.go(1, 0); });
  const std::map<std::string, int> expected{
      {"F1", 1}, {"F2", 1}, {"S1bis", 1}, {"S1", 0}, {"P", 0}};
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(source.calculations(), calculations + 1);
}

// The plant inside the flowsheet IN, whose first inlet (F1's) is fed from
// outside and whose second (F2's) is not.
TEST_F(TerminatorTest, InAnEmbeddedFlowsheetSourceSkipsOnlyFeedsSuppliedFromOutside) {
  fs = makeRoot("TestHost", Defaults("FS", "host"));
  fs->addUnit("TestFlowSheet", Defaults("IN", "embedded"));
  auto& inner = dynamic_cast<FlowSheet&>(fs->at("IN"));
  buildPlant(inner);
  ASSERT_EQ(inner.inletConnection("F1"), 0);
  ASSERT_EQ(inner.inletConnection("F2"), 1);
  fs->addStream(streamType, Defaults("X", "outer feed"), "source", "out", "IN", "in1");
  ASSERT_TRUE(inner.inletConnected(0));
  ASSERT_FALSE(inner.inletConnected(1));

  Terminator& source = terminator(inner, "source");
  globalVerbosity = 4;
  testing::internal::CaptureStdout();
  const auto counted = calculationsDuring(inner, {"F1", "F2", "S1bis"}, [&] { source.go(1, 0); });
  const std::string out = testing::internal::GetCapturedStdout();
  globalVerbosity = 2;
  const std::map<std::string, int> expected{{"F1", 0}, {"F2", 1}, {"S1bis", 1}};
  EXPECT_EQ(counted, expected);
  EXPECT_THAT(out, HasSubstr("skip flash for stream FS:IN:F1\n"));
  EXPECT_THAT(out, HasSubstr("stream S1bis is cut\n"));
  EXPECT_EQ(out.find("skip flash for stream FS:IN:F2"), std::string::npos);

  // The outer flowsheet is a root: its own feed is calculated.
  feed(stream(*fs, "X"), dryGas(), 1.0, 300.0, 2e5);
  const auto outer = calculationsDuring(*fs, {"X"}, [&] { terminator(*fs, "source").go(1, 0); });
  EXPECT_EQ(outer.at("X"), 1);
}

TEST_F(TerminatorTest, WithoutStreamsGoOnlyCounts) {
  for (const char* tag : {"source", "sink"}) {
    SCOPED_TRACE(tag);
    Terminator& t = terminator(*fs, tag);
    EXPECT_EQ(messageOf([&] { t.evaluate(1, 0); }), "(nothing thrown)");
    EXPECT_EQ(messageOf([&] { t.calculate(0); }), "(nothing thrown)");
    EXPECT_EQ(t.calculations(), 2);
  }
}

// The cut halves S1 (to "sink") and S1bis (from "source") carry 7 kg/s and
// are left out.
TEST_F(TerminatorTest, BalancesAreTheFlowsAcrossTheBoundaryWithoutCutStreams) {
  buildPlant(*fs);
  Terminator& source = terminator(*fs, "source");
  Terminator& sink = terminator(*fs, "sink");
  source.calculateBalance();
  sink.calculateBalance();
  const Stream& f1 = stream(*fs, "F1");
  const Stream& f2 = stream(*fs, "F2");
  const Stream& p = stream(*fs, "P");
  EXPECT_NEAR(source.massBalance().value(), -(mdotOf(f1) + mdotOf(f2)), 1e-12);
  EXPECT_NEAR(source.massBalance().value(), -5.0, 1e-9);
  EXPECT_NEAR(sink.massBalance().value(), mdotOf(p), 1e-12);
  EXPECT_NEAR(sink.massBalance().value(), 4.0, 1e-9);
  const double sourceDuty = -(mdotOf(f1) * hOf(f1) + mdotOf(f2) * hOf(f2));
  EXPECT_NEAR(source.energyBalance().value(), sourceDuty, 1e-9 * std::fabs(sourceDuty));
  EXPECT_NEAR(sink.energyBalance().value(), mdotOf(p) * hOf(p), 1e-9 * std::fabs(hOf(p)) * 4.0);
}

// Joining a cut frees a port of "source" (and of "sink") that may lie before
// others: the terminator still calculates what is attached, and a new cut
// takes the freed port.
TEST_F(TerminatorTest, SourceWorksAfterACutIsJoinedAgain) {
  fs->addUnit("Separator", Defaults("A", "separator").setInteger("nOutlets", 4));
  fs->addUnit("Separator", Defaults("B", "separator").setInteger("nOutlets", 4));
  for (const char* tag : {"S1", "S2"}) {
    fs->addStream(streamType, Defaults(tag, "stream"), "A", "out", "B", "in");
    feed(stream(*fs, tag), dryGas(), 1.0, 320.0, 3e5);
  }
  fs->addStream(streamType, Defaults("F", "feed"), "source", "out", "A", "in");
  feed(stream(*fs, "F"), dryGas(), 1.0, 320.0, 3e5);
  Terminator& source = terminator(*fs, "source");
  struct Step {
    const char* name;
    char op; // 'c' cut, 'r' join
    const char* tag;
    std::map<std::string, int> calculated; // by the go that follows
  };
  // clang-format off
  const Step steps[] = {
      {.name = "cut S1", .op = 'c', .tag = "S1", .calculated = {{"F", 1}, {"S1bis", 1}}},
      {.name = "joined again", .op = 'r', .tag = "S1", .calculated = {{"F", 1}}},
      {.name = "cut S1 again", .op = 'c', .tag = "S1", .calculated = {{"F", 1}, {"S1bis", 1}}},
      {.name = "cut S2 as well", .op = 'c', .tag = "S2", .calculated = {{"F", 1}, {"S1bis", 1}, {"S2bis", 1}}},
      {.name = "S1 joined before S2", .op = 'r', .tag = "S1", .calculated = {{"F", 1}, {"S2bis", 1}}},
      {.name = "S1 cut below S2's port", .op = 'c', .tag = "S1", .calculated = {{"F", 1}, {"S1bis", 1}, {"S2bis", 1}}},
      {.name = "S2 joined", .op = 'r', .tag = "S2", .calculated = {{"F", 1}, {"S1bis", 1}}},
  };
  // clang-format on
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.op == 'c')
      fs->addCut(step.tag);
    else
      fs->removeCut(step.tag);
    std::vector<std::string> tags;
    for (const auto& [tag, count] : step.calculated)
      tags.push_back(tag);
    std::map<std::string, int> counted;
    const std::string message =
        messageOf([&] { counted = calculationsDuring(*fs, tags, [&] { source.evaluate(1, 0); }); });
    EXPECT_EQ(message, "(nothing thrown)");
    EXPECT_EQ(counted, step.calculated);
    EXPECT_EQ(source.connectedOutlets().size(), step.calculated.size());
    if (step.op == 'c') {
      // The freed ports are taken again: S1's halves always at out2 of
      // "source" (after the feed) and in1 of "sink".
      const bool first = step.tag == std::string("S1");
      const std::string half = std::string(step.tag) + "bis";
      EXPECT_EQ(stream(*fs, half).S("fromPort"), first ? "out2" : "out3");
      EXPECT_EQ(stream(*fs, step.tag).S("toPort"), first ? "in1" : "in2");
      EXPECT_EQ(source.edgeFromPort(first ? "out2" : "out3"), half);
      EXPECT_EQ(terminator(*fs, "sink").edgeFromPort(first ? "in1" : "in2"), step.tag);
    }
  }
  EXPECT_EQ(edgesOfGraph(fs->bookkeeping().taskGraph()), edgesOfStreams(*fs));
}

} // namespace
