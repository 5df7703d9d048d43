// The generic multi-stage countercurrent unit: its stages and stream
// couples, its options, the tearing of the recycles with the two DOT files,
// and the start of the torn streams from the feeds.

#include "../../persistency/test/RecordingStore.h"
#include "MultiStageTestSupport.h"

namespace {

using namespace multistagetest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Checks the countercurrent cascade through its public interface, mostly as the unit "MS" inside a
// fresh host flowsheet. The constructor turns stage count, directions and reference couple into
// stages and streams; setup then tears the couple that opposes the reference, and pre starts the
// resulting "bis" copies from the feeds. That order matters: pre needs the copies that setup
// makes, and it starts them only while the unit is pristine, which post ends. The DOT files land
// in the working directory, so tests that look for them clear earlier ones first.
class MultiStageTest : public FlowsheetTest {
 protected:
  // The unit "MS" inside a host at id 500.
  MultiStage& cascade(const std::map<std::string, int>& integers,
                      const std::map<std::string, std::string>& strings) {
    // Replacing the host destroys the previous one together with its unit, so a reference returned
    // by an earlier call must not be used after this line. The loops below therefore fetch a new
    // reference in every pass.
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 500);
    host->addUnit("MultiStage", settings("MS", integers, strings));
    return dynamic_cast<MultiStage&>(host->at("MS"));
  }
  // The example cascade: three stages, couple 0 upwards, couple 1 downwards.
  MultiStage& example(int reference) {
    // The reference does not change the streams that are built, only which couple setup tears: 1
    // tears couple 0, and 0 tears couple 1.
    return cascade({{"nStage", 3}, {"referenceStream", reference}},
                   {{"option[0]", "bottomtop"}, {"option[1]", "topbottom"}});
  }

  // Members are destroyed in reverse order, so the directory outlives the host declared after it.
  // The helpers dotFiles and removeDotFiles work on the current directory.
  InTemporaryDirectory directory;
  std::unique_ptr<TestFlowSheet> host;
};

struct StreamRow {
  const char* tag;
  const char* description;
  Link link;
  std::size_t phases; // 1: "StreamLiquid", 2: "StreamIdealLiquidVapor"
};

// Compares the complete stream list first, so an extra, missing or reordered stream fails even
// when every listed row is right. The rows are then checked one by one for text, connection and
// number of phases, the last telling the two stream types apart.
void expectStreams(const MultiStage& unit, const std::vector<StreamRow>& rows) {
  std::vector<std::string> tags;
  for (const StreamRow& row : rows)
    tags.push_back(row.tag);
  // Creation order is read from the ids, not from the child map, which would give the order of the
  // tags.
  EXPECT_EQ(childrenInCreationOrder<Stream>(unit), tags);
  for (const StreamRow& row : rows) {
    SCOPED_TRACE(row.tag);
    const auto& s = dynamic_cast<const Stream&>(unit.at(row.tag));
    EXPECT_EQ(s.description(), row.description);
    EXPECT_EQ(linkOf(unit, row.tag), row.link);
    EXPECT_EQ(s.phases().size(), row.phases);
  }
}

// One stage: whatever the directions, every couple goes from its feed
// through S[0] to its product, and the graph has no cycle.
TEST_F(MultiStageTest, OneStageHasNoInternalStreamNoCutAndNoFile) {
  // With "bottomtop" the product B is created before its feed FB, because the stream at the stage
  // 0 end of a couple is made first. The phase count changes too: downward couples take typeU,
  // with two phases, and upward ones typeV, with one.
  struct Case {
    const char* name;
    std::map<std::string, std::string> strings;
    std::vector<StreamRow> streams;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "defaults", .strings = {}, .streams = {
          {"FA", "TB feed to stage 00",      {"source", "out1", "S[0]", "in1"}, 2},
          {"A",  "TB product from stage 0",  {"S[0]", "out1", "sink", "in1"},   2},
          {"FB", "TB feed to stage 00",      {"source", "out2", "S[0]", "in2"}, 2},
          {"B",  "TB product from stage 0",  {"S[0]", "out2", "sink", "in2"},   2}}},
      {.name = "opposite couples", .strings = {{"option[1]", "bottomtop"}}, .streams = {
          {"FA", "TB feed to stage 00",      {"source", "out1", "S[0]", "in1"}, 2},
          {"A",  "TB product from stage 0",  {"S[0]", "out1", "sink", "in1"},   2},
          {"B",  "BT product from stage 00", {"S[0]", "out2", "sink", "in2"},   1},
          {"FB", "BT feed to stage 0",       {"source", "out2", "S[0]", "in2"}, 1}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MultiStage& unit = cascade({}, c.strings);
    EXPECT_EQ(childrenInCreationOrder<VertexBase>(unit),
              (std::vector<std::string>{"source", "sink", "S[0]"}));
    expectStreams(unit, c.streams);
    // The connection number is the index of the couple, counted from 0, whatever the direction in
    // which the couple runs.
    EXPECT_EQ(unit.inletConnection("FA"), 0);
    EXPECT_EQ(unit.inletConnection("FB"), 1);
    EXPECT_EQ(unit.sequential(), 10);
    EXPECT_TRUE(unit.isDag());
    const std::set<std::string> before = childTags(unit);
    // Held as a value rather than a reference, so that the last check compares with the pressure
    // from before pre. Without cut copies there is nothing to start, and the feed must stay as it
    // was.
    const Value pressure = streamOf(unit, "FB").pressure;
    unit.pre(1, 0);
    unit.setup();
    EXPECT_TRUE(unit.cuts().empty());
    EXPECT_EQ(childTags(unit), before);
    EXPECT_TRUE(dotFiles().empty());
    EXPECT_EQ(streamOf(unit, "FB").pressure.value(), pressure.value());
  }
}

// Pins the values that a unit takes when its settings name nothing. Other tests here lean on them,
// for instance on the two couples and on typeV being StreamLiquid.
TEST_F(MultiStageTest, ItemsTakeTheirDefaults) {
  MultiStage& unit = cascade({}, {});
  EXPECT_EQ(unit.type(), "MultiStage");
  EXPECT_EQ(unit.I("nStage"), 1);
  EXPECT_EQ(unit.I("nStreams"), 2);
  EXPECT_EQ(unit.I("referenceStream"), 0);
  EXPECT_EQ(unit.S("option[0]"), "topbottom");
  EXPECT_EQ(unit.S("option[1]"), "topbottom");
  EXPECT_EQ(unit.Q("deltaP[1]").value(), 0.0);
  EXPECT_EQ(unit.deltaP[1].units(), pascal(1.0).units());
  EXPECT_EQ(unit.deltaP[1].description(), "Pressure difference of item 1");
  EXPECT_EQ(unit.S("pressureoption"), "equilibrium");
  EXPECT_EQ(unit.S("typeT"), "FlashDegasser<StreamIdealLiquidVapor>");
  EXPECT_EQ(unit.S("typeU"), "StreamIdealLiquidVapor");
  EXPECT_EQ(unit.S("typeV"), "StreamLiquid");
  EXPECT_EQ(unit.at("S[0]").type(), "FlashDegasser");
  EXPECT_EQ(MultiStage::stagename(12), "S[12]");
}

// The internal streams are built gap by gap: B[0] and A[1] join stages 0 and 1, then B[1] and A[2]
// join stages 1 and 2. The outer streams follow couple by couple, the one at stage 0 first. An
// index in a tag is the stage that the stream leaves, so A[2] runs from S[2] to S[1].
TEST_F(MultiStageTest, ThreeStagesWithCouplesRunningAgainstEachOther) {
  MultiStage& unit = example(1);
  EXPECT_EQ(childrenInCreationOrder<VertexBase>(unit),
            (std::vector<std::string>{"source", "sink", "S[0]", "S[1]", "S[2]"}));
  // clang-format off
  expectStreams(unit, {
      {"B[0]", "TB stream from stage 0 to stage 1", {"S[0]", "out2", "S[1]", "in2"},   2},
      {"A[1]", "BT stream from stage 1 to stage 0", {"S[1]", "out1", "S[0]", "in1"},   1},
      {"B[1]", "TB stream from stage 1 to stage 2", {"S[1]", "out2", "S[2]", "in2"},   2},
      {"A[2]", "BT stream from stage 2 to stage 1", {"S[2]", "out1", "S[1]", "in1"},   1},
      {"A",    "BT product from stage 00",          {"S[0]", "out1", "sink", "in1"},   1},
      {"FA",   "BT feed to stage 2",                {"source", "out1", "S[2]", "in1"}, 1},
      {"FB",   "TB feed to stage 00",               {"source", "out2", "S[0]", "in2"}, 2},
      {"B",    "TB product from stage 2",           {"S[2]", "out2", "sink", "in2"},   2},
  });
  // clang-format on
  EXPECT_EQ(unit.inletConnection("FA"), 0);
  EXPECT_EQ(unit.inletConnection("FB"), 1);
  EXPECT_FALSE(unit.isDag());
  // clang-format off
  const struct { int j; int i; const char* name; } names[] = {
      {0, 0, "A"}, {0, 1, "A[1]"}, {0, 2, "A[2]"}, {1, 0, "B[0]"}, {1, 2, "B"}};
  // clang-format on
  for (const auto& n : names) {
    // The arguments are the couple and the stage that the stream leaves. At the stage where the
    // couple ends, the name loses its index because that stream is the product: couple 0 leaves
    // stage 0 as "A", couple 1 leaves stage 2 as "B".
    EXPECT_EQ(unit.streamname(n.j, n.i), n.name);
    EXPECT_EQ(unit.cutname(n.j, n.i), std::string(n.name) + "bis");
  }
}

// The couple that runs against the reference couple is torn in every
// internal stream, in stage order; the graph is written before and after.
TEST_F(MultiStageTest, SetupTearsTheOtherDirectionAndWritesBothGraphs) {
  // Tearing redirects the stream to the sink and adds a copy from the source to the old target.
  // With reference 1, A[1] from S[1] to S[0] becomes A[1] from S[1] to the sink plus A[1]bis from
  // the source to S[0]. Two such cuts turn 8 edges into 10.
  struct Case {
    int reference;
    std::vector<std::string> cut;
    std::multiset<DotEdge> before;
    std::multiset<DotEdge> after;
  };
  // clang-format off
  const std::multiset<DotEdge> untorn = {
      {"S[0]", "S[1]", "B[0]"}, {"S[1]", "S[0]", "A[1]"}, {"S[1]", "S[2]", "B[1]"},
      {"S[2]", "S[1]", "A[2]"}, {"S[0]", "sink", "A"}, {"source", "S[2]", "FA"},
      {"source", "S[0]", "FB"}, {"S[2]", "sink", "B"}};
  const Case cases[] = {
      {.reference = 1, .cut = {"A[1]", "A[2]"}, .before = untorn, .after = {
          {"S[0]", "S[1]", "B[0]"}, {"S[1]", "sink", "A[1]"}, {"source", "S[0]", "A[1]bis"},
          {"S[1]", "S[2]", "B[1]"}, {"S[2]", "sink", "A[2]"}, {"source", "S[1]", "A[2]bis"},
          {"S[0]", "sink", "A"}, {"source", "S[2]", "FA"}, {"source", "S[0]", "FB"},
          {"S[2]", "sink", "B"}}},
      {.reference = 0, .cut = {"B[0]", "B[1]"}, .before = untorn, .after = {
          {"S[0]", "sink", "B[0]"}, {"source", "S[1]", "B[0]bis"}, {"S[1]", "S[0]", "A[1]"},
          {"S[1]", "sink", "B[1]"}, {"source", "S[2]", "B[1]bis"}, {"S[2]", "S[1]", "A[2]"},
          {"S[0]", "sink", "A"}, {"source", "S[2]", "FA"}, {"source", "S[0]", "FB"},
          {"S[2]", "sink", "B"}}},
  };
  // clang-format on
  const std::vector<std::string> vertices{"source", "sink", "S[0]", "S[1]", "S[2]"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    // Both cases write files of the same names into one directory, so leftovers of the first could
    // pass for output of the second.
    removeDotFiles();
    MultiStage& unit = example(c.reference);
    unit.setup();
    EXPECT_TRUE(unit.isDag());
    std::vector<std::string> cuts;
    for (const auto& [tag, pair] : unit.cuts())
      cuts.push_back(tag);
    // The expected tags have the same order by name and by stage, so this comparison alone does
    // not show in which order the cuts were made. The creation order of the copies below does.
    EXPECT_EQ(cuts, c.cut);
    // Cut in stage order: the copies were created in that order.
    std::vector<std::string> streams = childrenInCreationOrder<Stream>(unit);
    EXPECT_EQ(std::vector<std::string>(streams.end() - 2, streams.end()),
              (std::vector<std::string>{c.cut[0] + "bis", c.cut[1] + "bis"}));
    EXPECT_EQ(dotFiles(), (std::set<std::string>{"MS_Q1.dot", "MS_Q2.dot"}));
    // The numbers in the file are compared with ids looked up now, after the tearing, so this also
    // requires that a torn stream keeps its node and id.
    expectDotFile(unit, "MS_Q1.dot", vertices, c.before);
    expectDotFile(unit, "MS_Q2.dot", vertices, c.after);
    EXPECT_EQ(edgesOfStreams(unit), c.after);

    // A second setup finds the graph acyclic: no new cut, no file.
    removeDotFiles();
    // The tags are taken after the first setup and so include the copies; a second tearing would
    // add further children.
    const std::set<std::string> children = childTags(unit);
    unit.setup();
    EXPECT_EQ(childTags(unit), children);
    EXPECT_EQ(unit.cuts().size(), 2u);
    EXPECT_TRUE(dotFiles().empty());
  }
}

TEST_F(MultiStageTest, ARestoredUnitRebuildsItsCutRecordsOnly) {
  MultiStage& unit = example(1);
  // A value other than the default 0, so that finding it in the restored unit proves it was read
  // from the store.
  unit.deltaP[0] = pascal(3000.0);
  unit.setup();
  // Clears the two files of the first setup; whatever the last check finds would then come from
  // the restored unit.
  removeDotFiles();
  RecordingStore store;
  store.firstFreeId = 100;
  const int id = unit.insert(store);
  // The Defaults are empty, so options and children must come from the store. The torn graph is
  // stored as it stands, copies included, while the cut records are not: setup has to find them
  // again without adding a stream or writing a graph.
  std::unique_ptr<Node> node =
      NodeFactory::create("MultiStage", Defaults(), id, &store, nullptr, nullptr);
  auto& restored = dynamic_cast<MultiStage&>(*node);
  EXPECT_EQ(childTags(restored), childTags(unit));
  EXPECT_EQ(restored.S("option[0]"), "bottomtop");
  EXPECT_EQ(restored.I("referenceStream"), 1);
  EXPECT_EQ(restored.Q("deltaP[0]").value(), 3000.0);
  EXPECT_TRUE(restored.cuts().empty());
  restored.setup();
  EXPECT_EQ(childTags(restored), childTags(unit));
  EXPECT_EQ(restored.cuts().size(), 2u);
  EXPECT_EQ(restored.cuts().count("A[2]"), 1u);
  EXPECT_TRUE(dotFiles().empty());
}

// The copy of the stream leaving stage i starts at its couple's feed, the
// pressure raised by i deltaP[j] / nStage, in the first sequential pass of a
// pristine unit only.
TEST_F(MultiStageTest, PreStartsTheCutCopiesFromTheFeeds) {
  // The rise is i deltaP / nStage with i the index in the tag. For 3000 Pa over three stages,
  // A[1]bis gets 1000 Pa and A[2]bis 2000 Pa, while B[0]bis gets none because its index is 0.
  struct Copy {
    const char* tag;
    double rise; // Pa
  };
  struct Case {
    int reference;
    int couple; // the torn couple
    const char* feed;
    std::vector<Copy> copies;
  };
  // clang-format off
  const Case cases[] = {
      {.reference = 1, .couple = 0, .feed = "FA", .copies = {{"A[1]bis", 1000.0}, {"A[2]bis", 2000.0}}},
      {.reference = 0, .couple = 1, .feed = "FB", .copies = {{"B[0]bis", 0.0}, {"B[1]bis", 1000.0}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.feed);
    MultiStage& unit = example(c.reference);
    // The two feeds differ in flow, temperature and pressure, so a copy started from the wrong one
    // fails in each check. From FA at 250000 Pa, A[2]bis must start at 252000 Pa; from FB at
    // 150000 Pa, B[1]bis must start at 151000 Pa.
    feed(streamOf(unit, "FA"), dryGas(), 1.5, 310.0, 2.5e5);
    feed(streamOf(unit, "FB"), dryGas(), 0.5, 290.0, 1.5e5);
    unit.setup();
    // Set after setup on purpose of the check: the rise has to follow the value that holds when
    // pre runs, not the one at the time of the tearing.
    unit.deltaP[static_cast<std::size_t>(c.couple)] = pascal(3000.0);
    const Stream& source = streamOf(unit, c.feed);
    // A pressure of 1 Pa serves as a marker that no start from these feeds could produce, so a
    // copy that still has it was not touched.
    const auto resetCopies = [&] {
      for (const Copy& copy : c.copies)
        streamOf(unit, copy.tag).pressure = pascal(1.0);
    };
    const auto expectCopiesReset = [&] {
      for (const Copy& copy : c.copies)
        EXPECT_EQ(streamOf(unit, copy.tag).pressure.value(), 1.0) << copy.tag;
    };

    // Not in the other solution modes.
    resetCopies();
    // These modes have to be tried while the unit is still pristine. After post the copies would
    // stay untouched in any case, and the check would say nothing about the mode.
    unit.pre(3, 0);
    unit.pre(2, 0);
    expectCopiesReset();

    unit.pre(1, 0);
    for (const Copy& copy : c.copies) {
      SCOPED_TRACE(copy.tag);
      const Stream& s = streamOf(unit, copy.tag);
      EXPECT_DOUBLE_EQ(s.pressure.value(), source.pressure.value() + copy.rise);
      // Temperature and flow are taken over unchanged and compared exactly; the pressure is the
      // result of a sum and gets the tolerance of a few rounding steps.
      EXPECT_EQ(s.temperature.value(), source.temperature.value());
      EXPECT_EQ(mdotOf(s), mdotOf(source));
    }

    // Once calculated, the unit is no longer pristine.
    unit.post(1, 0);
    resetCopies();
    unit.pre(1, 0);
    expectCopiesReset();
  }
}

// In a calculation: the first pass of the first calculation starts the
// copies; later calculations carry them on.
TEST_F(MultiStageTest, OnlyTheFirstCalculationStartsTheCopies) {
  // Setting typeV gives the upward couple the same two-phase stream type as the downward one, in
  // place of the default StreamLiquid.
  MultiStage& unit =
      cascade({{"nStage", 3}, {"referenceStream", 1}}, {{"option[0]", "bottomtop"},
                                                        {"option[1]", "topbottom"},
                                                        {"typeV", "StreamIdealLiquidVapor"}});
  feed(streamOf(unit, "FA"), dryGas(), 1.0, 300.0, 1.2e5);
  feed(streamOf(unit, "FB"), wetGas(), 1.0, 300.0, 1.2e5);
  unit.setup();
  unit.deltaP[0] = pascal(3000.0);
  // The start is visible only as printed text, so the level is raised for the two captured runs.
  // It is a global that outlives this test and is put back afterwards.
  globalVerbosity = 4;
  const std::string first = printed([&] { unit.go(1, 0); });
  const std::string second = printed([&] { unit.go(1, 0); });
  globalVerbosity = 2;
  EXPECT_EQ(occurrences(first, "MultiStage::pre **** Initializing cut streams"), 1u);
  EXPECT_EQ(occurrences(second, "Initializing cut streams"), 0u);
  // Shows that pre ran and printed in the second calculation, so the zero count above cannot come
  // from mere silence.
  EXPECT_GE(occurrences(second, "MultiStage::pre *** Entered for HOST:MS"), 1u);
  EXPECT_FALSE(unit.isPristine());
}

// Covers both sides of each limit. 17 couples pass and 18 fail; a stage count of 0 is refused,
// while -3 falls back to the default of one. The reference is an index from 0, so with two couples
// 1 passes and 2 fails. A bad direction matters only for a couple that exists: option[5] is not
// looked at when there are two.
TEST_F(MultiStageTest, OptionsAreCheckedBeforeTheyShapeTheUnit) {
  struct Case {
    const char* name;
    std::map<std::string, int> integers;
    std::map<std::string, std::string> strings;
    const char* error = ""; // the second line of the message, or empty when accepted
    const char* thrower = "";
    int stages = 1;
    int couples = 2;
    // The expected number of passes is twice the stage count but at least 10: 5 stages give 10, 6
    // give 12 and 10 give 20.
    int sequential = 10;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "17 couples", .integers = {{"nStreams", 17}}, .strings = {}, .couples = 17},
      {.name = "18 couples", .integers = {{"nStreams", 18}}, .strings = {},
       .error = "Generic Run-Time error: Integer parameter nStreams = 18 must be stricly smaller than 18",
       .thrower = "Object::retrieveInteger"},
      {.name = "no stage", .integers = {{"nStage", 0}}, .strings = {},
       .error = "Generic Run-Time error: Integer parameter nStage = 0 must be stricly greater than 0",
       .thrower = "Object::retrieveInteger"},
      {.name = "negative stage count", .integers = {{"nStage", -3}}, .strings = {}, .stages = 1},
      {.name = "5 stages", .integers = {{"nStage", 5}}, .strings = {}, .stages = 5, .sequential = 10},
      {.name = "6 stages", .integers = {{"nStage", 6}}, .strings = {}, .stages = 6, .sequential = 12},
      {.name = "10 stages", .integers = {{"nStage", 10}}, .strings = {}, .stages = 10, .sequential = 20},
      {.name = "unknown direction", .integers = {}, .strings = {{"option[1]", "sideways"}},
       .error = "Model browsing error: Object sideways not found in model MS of type option[1]",
       .thrower = "MultiStage::MultiStage"},
      {.name = "option beyond the couples", .integers = {}, .strings = {{"option[5]", "sideways"}}},
      {.name = "reference beyond the couples", .integers = {{"referenceStream", 2}}, .strings = {},
       .error = "Generic Run-Time error: Integer parameter referenceStream = 2 must be stricly smaller than 2",
       .thrower = "MultiStage::MultiStage"},
      {.name = "reference 1 of 2 couples", .integers = {{"referenceStream", 1}}, .strings = {}},
      {.name = "stages of the unit's own type", .integers = {}, .strings = {{"typeT", "MultiStage"}},
       .error = "Generic Run-Time error: recursive unit type MultiStage", .thrower = "FlowSheet::addUnit"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 500);
    const std::string message =
        messageOf([&] { host->addUnit("MultiStage", settings("MS", c.integers, c.strings)); });
    if (*c.error != '\0') {
      EXPECT_THAT(message, StartsWith(std::string("Error was thrown by function: ") + c.thrower +
                                      "\n" + c.error + "\n"));
      // Each level that an error passes through can add a line to the message, so a short one
      // shows that a unit of its own type was stopped before it began to nest.
      EXPECT_LT(message.size(), 500u) << "refused at once";
      EXPECT_FALSE(host->hasChild("MS"));
      continue;
    }
    // An ASSERT, because the lines below need the unit: after an unexpected error there would be
    // no child "MS" to look up.
    ASSERT_EQ(message, "(nothing thrown)");
    auto& unit = dynamic_cast<MultiStage&>(host->at("MS"));
    EXPECT_EQ(unit.I("nStage"), c.stages);
    EXPECT_EQ(unit.I("nStreams"), c.couples);
    EXPECT_EQ(unit.option.size(), static_cast<std::size_t>(c.couples));
    EXPECT_EQ(unit.deltaP.size(), static_cast<std::size_t>(c.couples));
    EXPECT_EQ(unit.sequential(), c.sequential);
    EXPECT_TRUE(unit.hasChild(MultiStage::stagename(c.stages - 1)));
    // Stages count from 0, so the last is S[stages - 1], and the next name must be absent.
    EXPECT_FALSE(unit.hasChild(MultiStage::stagename(c.stages)));
    // Couples are lettered from A, so the last letter shows that all of them were built: the 17th
    // couple has index 16, and its feed must report connection 16.
    const std::string last = indexToLetter(static_cast<unsigned>(c.couples - 1));
    EXPECT_TRUE(unit.hasChild("F" + last));
    EXPECT_TRUE(unit.hasChild(last));
    EXPECT_EQ(unit.inletConnection("F" + last), c.couples - 1);
    EXPECT_EQ(unit.maxNIn.value(), c.couples);
    EXPECT_EQ(unit.maxNOut.value(), c.couples);
  }
}

// Torn couples need their cut copies: before its setup a cyclic unit has
// none. Its first sequential pass fails in the look-up of the first copy;
// a calculation stops earlier, at the scheduling of the cyclic graph.
TEST_F(MultiStageTest, ACyclicUnitUsedBeforeItsSetupIsRefused) {
  MultiStage& unit = example(1);
  EXPECT_THAT(messageOf([&] { unit.pre(1, 0); }),
              StartsWith("Error was thrown by function: Node::child\n"
                         "Generic Run-Time error: non-existant tag A[1]bis\n"));
  // The call is repeated because messageOf returns one message per run. It fails the same way
  // again, so the first failure did not end the pristine state.
  EXPECT_THAT(messageOf([&] { unit.pre(1, 0); }),
              HasSubstr("Called from function: MultiStage::pre\n"));
  const std::string message = messageOf([&] { unit.evaluate(1, 0); });
  EXPECT_THAT(message, HasSubstr("isDag()"));
  EXPECT_THAT(message, HasSubstr("Called from function: FlowSheet::evaluate\n"));
  // Neither the failed passes nor the refused calculation count as a calculation, so the start
  // from the feeds is still to come.
  EXPECT_TRUE(unit.isPristine());
}

// Rejected again when it comes from the store.
TEST_F(MultiStageTest, ARestoredReferenceBeyondTheCouplesIsRefused) {
  MultiStage& unit = cascade({}, {});
  RecordingStore store;
  store.firstFreeId = 100;
  const int id = unit.insert(store);
  // Stored integers are keyed by node id and name. Matching the id limits the change to this unit,
  // whose two couples allow a reference of 0 or 1.
  for (auto& [key, value] : store.integers)
    if (key.first == id && key.second == "referenceStream") value = 2;
  const std::string message = messageOf(
      [&] { NodeFactory::create("MultiStage", Defaults(), id, &store, nullptr, nullptr); });
  EXPECT_THAT(message, StartsWith("Error was thrown by function: MultiStage::MultiStage\n"
                                  "Generic Run-Time error: Integer parameter referenceStream = 2 "
                                  "must be stricly smaller than 2\n"));
}

} // namespace
