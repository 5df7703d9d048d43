// The flowsheet's structure: terminators, streams and their ports, external
// connections, cuts, nesting and the setup walk.

#include "FlowsheetTestSupport.h"

namespace {

using namespace flowsheettest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Every test starts from the same flowsheet, which SetUp builds with only "source" and "sink" in
// it. The helpers all work on `fs`, so a test that assigns a new flowsheet to it redirects them
// too, and references taken from the old one are then dead.
class FlowSheetTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    fs = makeRoot("TestFlowSheet", Defaults("FS", "test flowsheet"));
  }
  // The cast is to a reference, so a child of another type throws std::bad_cast instead of giving
  // a null pointer.
  Stream& stream(const std::string& tag) { return dynamic_cast<Stream&>(fs->at(tag)); }
  Connectivity& unit(const std::string& tag) { return dynamic_cast<Connectivity&>(fs->at(tag)); }
  // The tests pass a port as a bare prefix and the flowsheet completes it with a number: two
  // streams to "in" of a fresh mixer end at "in1" and "in2". The description "stream " + tag
  // matters to the cut test, which expects it extended to "stream S1 cut".
  void addStream(const std::string& tag, const std::string& from, const std::string& fromPort,
                 const std::string& to, const std::string& toPort) {
    fs->addStream(streamType, Defaults(tag, "stream " + tag), from, fromPort, to, toPort);
  }
  // The units A and B, each with any number of inlets and four outlets.
  void addSeparators() {
    for (const char* tag : {"A", "B"})
      fs->addUnit("Separator", Defaults(tag, "separator").setInteger("nOutlets", 4));
  }
  // Compares two independent accounts of the connections: the edges kept by the task graph and
  // those derived from the strings of the streams. A change that updates only one of them fails
  // here.
  void expectGraphFollowsStreams() {
    EXPECT_EQ(edgesOfGraph(fs->bookkeeping().taskGraph()), edgesOfStreams(*fs));
  }

  std::unique_ptr<TestFlowSheet> fs;
};

TEST_F(FlowSheetTest, ANewFlowsheetHasOnlyItsTerminators) {
  std::vector<std::string> children;
  for (const auto& [tag, child] : fs->children())
    children.push_back(tag + " " + child->type() + " " + child->description());
  // The children come in tag order, so "sink" stands before "source", while the task graph checked
  // below lists "source" first.
  EXPECT_THAT(children, ElementsAre("sink Terminator Destination for all streams exiting the graph",
                                    "source Terminator Source of all feed streams to the graph"));
  EXPECT_EQ(fs->maxNIn.value(), 0);
  EXPECT_EQ(fs->maxNOut.value(), 0);
  EXPECT_EQ(fs->NITER.value(), -1);
  EXPECT_EQ(fs->enableAssignment.size(), 0u);
  EXPECT_EQ(fs->name(), "FlowSheet/FS");
  EXPECT_EQ(fs->category(), 4);
  EXPECT_EQ(fs->sequential(), 5);
  EXPECT_TRUE(fs->supportsSimultaneous());
  // The flowsheet is its own objective. The cast gives the address of its ObjectiveNleAd part,
  // which under multiple inheritance may differ from that of the whole object.
  EXPECT_EQ(fs->objective(), static_cast<ObjectiveNleAd*>(fs.get()));
  EXPECT_THAT(readDot(fs->bookkeeping().taskGraph()).vertices, ElementsAre("source", "sink"));
  // The registered items, in their order.
  std::vector<std::string> integers;
  for (const auto& [tag, item] : fs->integers())
    integers.push_back(tag);
  // Only the presence of these three is required; further integers and any order pass.
  EXPECT_THAT(integers, ::testing::IsSupersetOf({"NITER", "maxNIn", "maxNOut"}));
  EXPECT_TRUE(fs->hasQuantity("seqTol"));
  EXPECT_TRUE(fs->hasQuantity("seqErr"));
  EXPECT_DOUBLE_EQ(fs->seqTol.value(), 1e-6);
  // Only the terminators: nothing to calculate.
  fs->go(0, 0);
  // A run without units does not throw: it leaves its reason in errors() and counts no
  // calculation.
  EXPECT_THAT(fs->errors(), ElementsAre("flowsheet contains no units, bypassing"));
  EXPECT_EQ(fs->calculations(), 0);
}

TEST_F(FlowSheetTest, StreamsGetTheirPortsAndTheFlowsheetItsExternalPorts) {
  fs->addUnit("Mixer", Defaults("M1", "mixer"));
  fs->addUnit("Degasser", Defaults("G1", "degasser"));
  addStream("F1", "source", "out", "M1", "in");
  // F1 has three numbers that must agree: "out1" at the terminator "source", "in1" as external
  // port of the flowsheet, and index 0 from inletConnection, which counts from zero.
  EXPECT_EQ(stream("F1").S("fromPort"), "out1");
  EXPECT_EQ(stream("F1").S("toPort"), "in1");
  EXPECT_EQ(fs->maxNIn.value(), 1);
  EXPECT_EQ(fs->inletConnection("F1"), 0);
  EXPECT_EQ(fs->bookkeeping().inputPorts().at("in1"), "F1");
  addStream("F2", "source", "out", "M1", "in");
  // The number at "source" counts the streams leaving it, whatever unit they go to, and the
  // external port takes the same number: "out2" becomes "in2", index 1.
  EXPECT_EQ(stream("F2").S("fromPort"), "out2");
  EXPECT_EQ(fs->bookkeeping().inputStreams().at("F2"), "in2");
  EXPECT_EQ(fs->inletConnection("F2"), 1);
  addStream("S1", "M1", "out", "G1", "in");
  addStream("V", "G1", "vapor", "sink", "in");
  // The degasser's "vapor" is stored as its numbered port "out1". At "sink" the stream takes
  // "in1", which the flowsheet shows to the outside as "out1", so the prefix is swapped and the
  // number kept.
  EXPECT_EQ(stream("V").S("fromPort"), "out1");
  EXPECT_EQ(stream("V").S("toPort"), "in1");
  EXPECT_EQ(fs->bookkeeping().outputPorts().at("out1"), "V");
  EXPECT_EQ(fs->maxNOut.value(), 1);
  addStream("L", "G1", "condensate", "sink", "in");
  // This is the port at G1, where "condensate" stands for "out2" however many outlets are in use.
  // The external "out2" below comes from L being the second stream into "sink".
  EXPECT_EQ(stream("L").S("fromPort"), "out2");
  EXPECT_EQ(fs->bookkeeping().outputStreams().at("L"), "out2");
  // Both limits have grown with the streams at the terminators, two in and two out; S1 between the
  // units counts in neither.
  EXPECT_EQ(fs->maxNIn.value(), 2);
  EXPECT_EQ(fs->maxNOut.value(), 2);
  expectGraphFollowsStreams();

  const std::string self = messageOf([&] { addStream("X", "M1", "out", "M1", "in"); });
  EXPECT_EQ(self, "Error was thrown by function: FlowSheet::addStream\n"
                  "Flowsheet connectivity error: FS can not attach to self\n");
  // A refused stream must leave no child behind, or its tag would stay taken without an edge in
  // the graph.
  EXPECT_FALSE(fs->hasChild("X"));
  // S1 runs from M1 to G1 and so has no external port whose index could be returned.
  EXPECT_EQ(secondLine(messageOf([&] { fs->inletConnection("S1"); })),
            "Flowsheet connectivity error: FS the supplied tag does not correspond to an inlet "
            "stream");
  // An inlet of "source" is refused by its port limits.
  EXPECT_THAT(messageOf([&] { addStream("Y", "M1", "out", "source", "in"); }),
              HasSubstr("Connectivity::attach"));
}

// The name is checked in two stages, each with its own error. First the prefix must stand at the
// very start with something after it, so "in" and "xin1" fail. Then the rest must begin with a
// number of at least 1, so "in0", "in-1" and "inA" fail. The result is that number less one,
// "in12" giving 11, and characters after the digits are ignored, "in3x" giving 2.
TEST_F(FlowSheetTest, PortNames) {
  struct Case {
    const char* port;
    bool inlet;
    int index;         // when valid
    const char* error; // else
  };
  // clang-format off
  const Case cases[] = {
      {.port = "in",    .inlet = true,  .index = 0,  .error = "port name is invalid"},
      {.port = "xin1",  .inlet = true,  .index = 0,  .error = "port name is invalid"},
      {.port = "out1",  .inlet = true,  .index = 0,  .error = "port name is invalid"},
      {.port = "in0",   .inlet = true,  .index = 0,  .error = "port id is invalid"},
      {.port = "inA",   .inlet = true,  .index = 0,  .error = "port id is invalid"},
      {.port = "in-1",  .inlet = true,  .index = 0,  .error = "port id is invalid"},
      {.port = "in12",  .inlet = true,  .index = 11, .error = ""},
      {.port = "in3x",  .inlet = true,  .index = 2,  .error = ""},
      {.port = "out",   .inlet = false, .index = 0,  .error = "port name is invalid"},
      {.port = "in2",   .inlet = false, .index = 0,  .error = "port name is invalid"},
      {.port = "out0",  .inlet = false, .index = 0,  .error = "port id is invalid"},
      {.port = "out2",  .inlet = false, .index = 1,  .error = ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    const char* function = c.inlet ? "FlowSheet::inletIdFromPort" : "FlowSheet::outletIdFromPort";
    // No valid port gives -99, so an index that was never assigned shows up in the comparison.
    int index = -99;
    const std::string message = messageOf(
        [&] { index = c.inlet ? fs->inletIdFromPort(c.port) : fs->outletIdFromPort(c.port); });
    if (*c.error == '\0') {
      EXPECT_EQ(message, "(nothing thrown)");
      EXPECT_EQ(index, c.index);
    } else {
      EXPECT_EQ(message, std::string("Error was thrown by function: ") + function +
                             "\nFlowsheet connectivity error: FS " + c.error + "\n");
    }
  }
}

// S4 runs straight from "source" to "sink" and so meets the origin and destination rules of both
// directions. It is already bound as "in3" and "out2", yet the expected error names the port,
// which shows that the port is checked before the stream.
TEST_F(FlowSheetTest, ExternalConnectionsAreChecked) {
  fs->addUnit("Mixer", Defaults("M1", "mixer"));
  addStream("S1", "source", "out", "M1", "in");
  addStream("S2", "source", "out", "M1", "in");
  addStream("S3", "M1", "out", "sink", "in");
  addStream("S4", "source", "out", "sink", "in");
  struct Case {
    const char* name;
    bool inlet;
    const char* port;
    const char* stream;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "bound port, new stream", .inlet = true, .port = "in1", .stream = "S4",
       .error = "FlowSheet::Private::checkConnection_\nGeneric Run-Time error: port in1 already connected"},
      {.name = "stream bound under another port", .inlet = true, .port = "in7", .stream = "S1",
       .error = "FlowSheet::Private::checkInputConnection_\nGeneric Run-Time error: stream S1 already connected"},
      {.name = "stream from a unit", .inlet = true, .port = "in7", .stream = "S3",
       .error = "FlowSheet::Private::checkInputConnection_\nGeneric Run-Time error: stream S3 is not coming from source"},
      {.name = "bound outlet port", .inlet = false, .port = "out1", .stream = "S4",
       .error = "FlowSheet::Private::checkConnection_\nGeneric Run-Time error: port out1 already connected"},
      {.name = "outlet stream bound under another port", .inlet = false, .port = "out7", .stream = "S3",
       .error = "FlowSheet::Private::checkOutputConnection_\nGeneric Run-Time error: stream S3 already connected"},
      {.name = "stream to a unit", .inlet = false, .port = "out7", .stream = "S1",
       .error = "FlowSheet::Private::checkOutputConnection_\nGeneric Run-Time error: stream S1 is not going to sink"},
  };
  // clang-format on
  const int maxNIn = fs->maxNIn.value();
  // The limits are taken before the refused calls. Several of these name port 7, above both
  // limits, and a limit raised before the checks were done would show afterwards.
  const int maxNOut = fs->maxNOut.value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = messageOf([&] {
      if (c.inlet)
        fs->setInputConnection(c.port, c.stream);
      else
        fs->setOutputConnection(c.port, c.stream);
    });
    // Only the function and its message are compared, as callers may append lines of their own to
    // the error.
    EXPECT_THAT(message, HasSubstr(std::string("Error was thrown by function: ") + c.error + "\n"));
  }
  EXPECT_EQ(fs->maxNIn.value(), maxNIn);
  EXPECT_EQ(fs->maxNOut.value(), maxNOut);
  // The three are S1, S2 and S4; no refused call may have added or replaced an entry.
  EXPECT_EQ(fs->bookkeeping().inputPorts().size(), 3u);
}

// A -> B through S1 (A out1 to B in2, after the feed G at B in1); A and B
// are separators with four outlets, so further streams may run between them
// either way.
class CutTest : public FlowSheetTest {
 protected:
  // The order of the streams fixes the port numbers the cut tests rely on: F and G take "out1" and
  // "out2" of "source", and G takes "in1" of B before S1 arrives there. S1 is given a state and a
  // flash option so that their copy onto the cut half can be checked.
  void SetUp() override {
    FlowSheetTest::SetUp();
    addSeparators();
    addStream("F", "source", "out", "A", "in");
    addStream("G", "source", "out", "B", "in");
    addStream("S1", "A", "out", "B", "in");
    feed(stream("S1"), dryGas(), 2.0, 320.0, 3e5);
    stream("S1").S("flashoption") = "PT";
  }
};

// Cutting S1 from A to B leaves S1 running from A to "sink" and adds S1bis from "source" to B.
// Joining deletes S1bis and gives S1 its old end back.
TEST_F(CutTest, ACutSplitsTheStreamIntoTwoHalves) {
  Stream& s1 = stream("S1");
  ASSERT_EQ(s1.S("fromPort"), "out1");
  ASSERT_EQ(s1.S("toPort"), "in2");
  // Marked as an input here so that the check after the cut can see the mark taken off S1.
  s1.pressure.setInput();
  fs->addCut("S1");

  // This reference is valid only until removeCut deletes S1bis, while `s1` stays valid throughout
  // because the original stream is kept.
  Stream& bis = stream("S1bis");
  EXPECT_EQ(bis.type(), s1.type());
  EXPECT_EQ(bis.description(), "stream S1 cut");
  EXPECT_EQ(bis.S("flashoption"), "PT");
  EXPECT_DOUBLE_EQ(bis.temperature.value(), 320.0);
  EXPECT_DOUBLE_EQ(bis.pressure.value(), 3e5);
  EXPECT_DOUBLE_EQ(unittest::mdotOf(bis), 2.0);
  EXPECT_EQ(s1.S("toTAG"), "sink");
  EXPECT_EQ(s1.S("fromTAG"), "A");
  EXPECT_EQ(s1.S("cutdest"), "S1bis");
  EXPECT_EQ(bis.S("cutsource"), "S1");
  EXPECT_EQ(bis.S("fromTAG"), "source");
  // F and G hold "out1" and "out2" of "source", so the new half gets the third.
  EXPECT_EQ(bis.S("fromPort"), "out3");
  EXPECT_EQ(bis.S("toTAG"), "B");
  // S1bis takes over the very port S1 had at B instead of the next free one, so B sees the same
  // inlet under a new tag.
  EXPECT_EQ(bis.S("toPort"), "in2");
  // The assignment of S1's state brings none of its connection or cut
  // strings onto S1bis.
  EXPECT_EQ(bis.S("cutdest"), "");
  EXPECT_EQ(s1.S("cutsource"), "");
  EXPECT_EQ(s1.S("fromPort"), "out1");
  EXPECT_EQ(unit("B").edgeFromPort("in2"), "S1bis");
  // The port at "sink" is read from S1 itself, so the check holds whatever number the cut
  // assigned.
  EXPECT_EQ(unit("sink").edgeFromPort(s1.S("toPort")), "S1");
  EXPECT_FALSE(s1.pressure.input());
  ASSERT_EQ(fs->cuts().count("S1"), 1u);
  // The names follow the terminators: out() is the half that comes out of "source", in() the half
  // that goes into "sink". The record is filed under the tag of the original stream.
  EXPECT_EQ(fs->cuts().at("S1")->out(), &bis);
  EXPECT_EQ(fs->cuts().at("S1")->in(), &s1);
  EXPECT_EQ(edgesOfGraph(fs->bookkeeping().taskGraph()).count({"A", "B", "S1"}), 0u);
  expectGraphFollowsStreams();
  // A cut stream is no external inlet.
  EXPECT_EQ(fs->bookkeeping().inputStreams().count("S1bis"), 0u);

  // The call takes the tag of the original stream, not that of the half it deletes.
  fs->removeCut("S1");
  EXPECT_FALSE(fs->hasChild("S1bis"));
  EXPECT_EQ(s1.S("fromTAG"), "A");
  EXPECT_EQ(s1.S("fromPort"), "out1");
  EXPECT_EQ(s1.S("toTAG"), "B");
  EXPECT_EQ(s1.S("toPort"), "in2");
  EXPECT_EQ(s1.S("cutdest"), "");
  EXPECT_TRUE(fs->cuts().empty());
  EXPECT_EQ(edgesOfGraph(fs->bookkeeping().taskGraph()).count({"A", "B", "S1"}), 1u);
  expectGraphFollowsStreams();
}

TEST_F(CutTest, AStreamWithoutDescriptionGivesACutDescribedCut) {
  fs->addStream(streamType, Defaults("S0", ""), "A", "out", "B", "in");
  fs->addCut("S0");
  // With nothing to extend, the word stands alone, without the blank that separates it in "stream
  // S1 cut".
  EXPECT_EQ(stream("S0bis").description(), "cut");
}

TEST_F(CutTest, CutRecordsComeAndGoWithTheCutStrings) {
  fs->addStream(streamType, Defaults("T", "other"), "source", "out", "B", "in");
  stream("S1").S("cutdest") = "T"; // as addCut leaves it
  // The arguments are the half from "source" first and the cut stream second. The call writes
  // "cutsource" on the first and files the record under the second; "cutdest" is set beforehand by
  // the caller.
  fs->bookkeeping().addCut_("T", "S1");
  EXPECT_EQ(stream("T").S("cutsource"), "S1");
  ASSERT_EQ(fs->cuts().count("S1"), 1u);
  // Removal clears the strings on both streams, including the "cutdest" that was set by hand, and
  // leaves the streams themselves in place.
  fs->bookkeeping().removeCut_("T", "S1");
  EXPECT_EQ(stream("T").S("cutsource"), "");
  EXPECT_EQ(stream("S1").S("cutdest"), "");
  EXPECT_TRUE(fs->cuts().empty());
}

// After every sequence of streams, cuts and joins, each stream child is
// exactly one edge under its tag from its "fromTAG" to its "toTAG".
TEST_F(FlowSheetTest, TheGraphAlwaysFollowsTheStreams) {
  // One operation of a sequence. For a cut or a join the tag is that of the original stream, so
  // "S1" and never "S1bis".
  struct Step {
    char op; // 's' stream A->B, 'b' stream B->A, 'c' cut, 'r' remove cut
    const char* tag;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "one stream cut and joined", .steps = {{'s', "S1"}, {'c', "S1"}, {'r', "S1"}}},
      {.name = "two parallel streams, the first cut", .steps = {{'s', "S1"}, {'s', "S2"}, {'c', "S1"}}},
      {.name = "two parallel streams, both cut", .steps = {{'s', "S1"}, {'s', "S2"}, {'c', "S1"}, {'c', "S2"}}},
      {.name = "both cut, joined in the other order",
       .steps = {{'s', "S1"}, {'s', "S2"}, {'c', "S2"}, {'c', "S1"}, {'r', "S2"}, {'r', "S1"}}},
      {.name = "a stream added after a cut", .steps = {{'s', "S1"}, {'c', "S1"}, {'s', "S2"}, {'c', "S2"}}},
      {.name = "streams both ways, the back one cut",
       .steps = {{'s', "S1"}, {'b', "R1"}, {'b', "R2"}, {'c', "R1"}, {'r', "R1"}, {'c', "R2"}}},
      {.name = "cut again after joining", .steps = {{'s', "S1"}, {'c', "S1"}, {'r', "S1"}, {'c', "S1"}}},
      {.name = "the first of two cuts joined and cut again",
       .steps = {{'s', "S1"}, {'s', "S2"}, {'c', "S1"}, {'c', "S2"}, {'r', "S1"}, {'c', "S1"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh flowsheet, since the tags and ports of the previous one would
    // otherwise still be taken.
    fs = makeRoot("TestFlowSheet", Defaults("FS", "test flowsheet"));
    addSeparators();
    addStream("F", "source", "out", "A", "in");
    for (const Step& step : c.steps) {
      // Nested in the trace of the case, this names the exact step at which graph and streams
      // part.
      SCOPED_TRACE(std::string(1, step.op) + " " + step.tag);
      switch (step.op) {
      case 's':
        addStream(step.tag, "A", "out", "B", "in");
        break;
      case 'b':
        addStream(step.tag, "B", "out", "A", "in");
        break;
      case 'c':
        fs->addCut(step.tag);
        break;
      case 'r':
        fs->removeCut(step.tag);
        break;
      }
      // Checked after each step and not just at the end, because a later join could hide a graph
      // that was wrong in between.
      expectGraphFollowsStreams();
    }
  }
}

TEST_F(FlowSheetTest, SetupAndEstimationVisitTheChildrenInTagOrder) {
  // Added out of order on purpose. Tags compare as text, so U10 comes between U1 and U2, and the
  // lower-case "sink" follows all upper-case tags.
  for (const char* tag : {"U2", "U10", "U1"})
    fs->addUnit("Mixer", Defaults(tag, "mixer"));
  // The visits can be seen only in the printed messages, so the level is raised for the walk and
  // set back to 2 afterwards, as the variable is global.
  globalVerbosity = 4;
  testing::internal::CaptureStdout();
  fs->setup();
  fs->initializeNonPersistents();
  const std::string out = testing::internal::GetCapturedStdout();
  globalVerbosity = 2;
  EXPECT_THAT(out, HasSubstr("Invoking setup() of sub-model: U1\n"));
  // The line break belongs to the search text: without it, looking for U1 would also match the
  // line of U10.
  const auto setupAt = [&](const std::string& tag) {
    return out.find("Invoking setup() of sub-model: " + tag + "\n");
  };
  EXPECT_LT(setupAt("U1"), setupAt("U10"));
  EXPECT_LT(setupAt("U10"), setupAt("U2"));
  EXPECT_LT(setupAt("U2"), setupAt("sink"));
  // The estimation walk keeps the same text order as setup.
  EXPECT_LT(out.find("About to estimate object U10\n"), out.find("About to estimate object U2\n"));
}

// A child whose setup fails: the error names the flowsheet's operation.
TEST_F(FlowSheetTest, ErrorsOfChildrenGetTheWalkAppended) {
  fs->addUnit("TestPlant", Defaults("P", "plant"));
  // The plant's setup cuts R1; a stream already tagged R1bis stops it.
  dynamic_cast<FlowSheet&>(fs->at("P"))
      .addStream(streamType, Defaults("R1bis", "in the way"), "source", "out", "M1", "in");
  const std::string message = messageOf([&] { fs->setup(); });
  // The error must still name the tag that was in the way after passing up through the plant and
  // the outer flowsheet.
  EXPECT_THAT(message, HasSubstr("R1bis"));
  // Each level adds its line at the end, so the last one belongs to the outermost call, the setup
  // of `fs`.
  EXPECT_THAT(message, ::testing::EndsWith("\nCalled from function: FlowSheet::setup\n"));
}

} // namespace
