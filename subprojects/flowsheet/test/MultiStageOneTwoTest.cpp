// The one-two multi-stage arrangement (through a probe with empty hooks)
// and the compression stage: topology, limits, options, the graph file,
// the sequential iteration count, setup and restore.

#include <climits>
#include <sstream>

#include "../../persistency/test/RecordingStore.h"
#include "MultiStageTestSupport.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace multistageonetwotest {

namespace {

using namespace multistagetest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The arrangement with hooks that do nothing.
class OneTwoProbe : public MultiStageOneTwo {
 public:
  // Naming Model and VertexBase here compiles only because they are virtual bases: the most
  // derived class constructs them itself, and the initialisers that MultiStageOneTwo gives for
  // them are skipped when a probe is built.
  OneTwoProbe(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        MultiStageOneTwo(defaults, id, store, parent, root) {}
  void pre(int, unsigned) override {}
  void post(int, unsigned) override {}
};

class MultiStageOneTwoTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    // SetUp runs before each test, but a function-local static is initialised once per process, so
    // the probe type is registered a single time however many tests run.
    static const bool registered = [] {
      NodeFactory::registerType<OneTwoProbe>("OneTwoProbe", "one-two probe", "unit", true);
      return true;
    }();
    (void)registered;
  }
  // Builds a fresh host, adds one unit of the given factory type and returns it as U. The host
  // owns the unit, so the reference dies with the next placed() call or any other assignment to
  // host. A unit of another class makes the reference cast throw std::bad_cast and so fails the
  // test.
  template <class U>
  U& placed(const std::string& type, Defaults defaults) {
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 300);
    // The tag is copied first because defaults is moved from in the next statement and is still
    // needed for the lookup after it.
    const std::string tag = defaults.tag;
    host->addUnit(type, std::move(defaults));
    return dynamic_cast<U&>(host->at(tag));
  }
  // Stores `unit` and reads it back as a new root of type `type`.
  std::unique_ptr<Node> storedAndRestored(Node& unit, const std::string& type,
                                          const std::map<std::string, std::string>& strings = {}) {
    store.firstFreeId = 100;
    // insert() returns the id under which the unit was stored. The extra strings are written under
    // that id afterwards, so they replace what the unit itself saved under the same names.
    const int id = unit.insert(store);
    for (const auto& [name, value] : strings)
      store.strings[{id, name}] = value;
    // Empty Defaults and null parent and root make the result a root of its own, built from the
    // stored id rather than from settings passed in by the test.
    return NodeFactory::create(type, Defaults(), id, &store, nullptr, nullptr);
  }

  // Members are destroyed in reverse order, so the directory, declared first, outlives the host
  // and the store.
  InTemporaryDirectory directory;
  std::unique_ptr<TestFlowSheet> host;
  RecordingStore store;
};

// One expected stream. The link reads source unit, outlet port, target unit, inlet port: {"S[0]",
// "out2", "MIX", "in1"} runs from the second outlet of stage 0 to the first inlet of the mixer.
struct StreamRow {
  const char* tag;
  const char* description;
  Link link;
};

// For n stages the tables hold n + 3 units and 2n + 2 streams: n - 1 between stages, n crossflows,
// the feed and two products. That gives 6 and 8 for n = 3, and 4 and 4 for n = 1, where no A
// stream exists.
TEST_F(MultiStageOneTwoTest, StagesInSeriesWithTheirCrossflowsMixed) {
  struct Case {
    int stages;
    std::vector<std::string> units;
    std::vector<StreamRow> streams;
  };
  // clang-format off
  const Case cases[] = {
      {.stages = 3, .units = {"source", "sink", "S[0]", "S[1]", "S[2]", "MIX"}, .streams = {
          {"A[0]", "stream from stage 0 to stage 1", {"S[0]", "out1", "S[1]", "in1"}},
          {"B[0]", "crossflow stream from stage 0",  {"S[0]", "out2", "MIX", "in1"}},
          {"A[1]", "stream from stage 1 to stage 2", {"S[1]", "out1", "S[2]", "in1"}},
          {"B[1]", "crossflow stream from stage 1",  {"S[1]", "out2", "MIX", "in2"}},
          {"B[2]", "crossflow stream from stage 2",  {"S[2]", "out2", "MIX", "in3"}},
          {"FEED", "feed to stage 0",                {"source", "out1", "S[0]", "in1"}},
          {"OUT1", "product from stage 2",           {"S[2]", "out1", "sink", "in1"}},
          {"OUT2", "crossflow product",              {"MIX", "out1", "sink", "in2"}}}},
      {.stages = 1, .units = {"source", "sink", "S[0]", "MIX"}, .streams = {
          {"B[0]", "crossflow stream from stage 0",  {"S[0]", "out2", "MIX", "in1"}},
          {"FEED", "feed to stage 0",                {"source", "out1", "S[0]", "in1"}},
          {"OUT1", "product from stage 0",           {"S[0]", "out1", "sink", "in1"}},
          {"OUT2", "crossflow product",              {"MIX", "out1", "sink", "in2"}}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stages);
    // Vapour-liquid streams from stage to stage tell the two stream types apart.
    auto& unit =
        placed<OneTwoProbe>("OneTwoProbe", settings("K", {{"nStage", c.stages}},
                                                    {{"typeU", "StreamIdealLiquidVapor"}}));
    // Both lists are compared as sequences, so a change in the order of creation fails here even
    // when the same children exist.
    EXPECT_EQ(childrenInCreationOrder<VertexBase>(unit), c.units);
    std::vector<std::string> tags;
    for (const StreamRow& row : c.streams)
      tags.push_back(row.tag);
    EXPECT_EQ(childrenInCreationOrder<Stream>(unit), tags);
    for (const StreamRow& row : c.streams) {
      SCOPED_TRACE(row.tag);
      const Stream& s = streamOf(unit, row.tag);
      EXPECT_EQ(s.description(), row.description);
      EXPECT_EQ(linkOf(unit, row.tag), row.link);
      // typeU was set to a two-phase type and typeV left alone, so A streams, FEED and OUT1 must
      // have two phases, while B streams and OUT2 keep one. The tag is wrapped in std::string
      // because comparing two char pointers would compare addresses.
      const bool crossflow = row.tag[0] == 'B' || std::string(row.tag) == "OUT2";
      EXPECT_EQ(s.phases().size(), crossflow ? 1u : 2u);
    }
    for (int i = 0; i < c.stages; ++i)
      EXPECT_EQ(unit.at(MultiStage::stagename(i)).type(), "CompressionStage");
    EXPECT_EQ(unit.at("MIX").type(), "Mixer");
    // The feed is inlet 0 although it is created after the streams between the stages.
    EXPECT_EQ(unit.inletConnection("FEED"), 0);
    EXPECT_EQ(unit.maxNIn.value(), 2);
    EXPECT_EQ(unit.maxNOut.value(), 4);
    EXPECT_EQ(unit.constraints.value(), "R");
    // The probe reports the type name of its base, not the name it was registered under; this is
    // why restoring it needs the factory name passed explicitly.
    EXPECT_EQ(unit.type(), "MultiStageOneTwo");
    EXPECT_EQ(unit.iconFile(false), "MultiStage.svg");
    EXPECT_EQ(unit.iconWidth(), 80.0);
    EXPECT_EQ(unit.iconHeight(), 20.0);
  }
}

TEST_F(MultiStageOneTwoTest, OptionsAndTheirDefaults) {
  // A row names only what differs: the later members hold the values expected when an option is
  // absent. A negative nStage or an empty type string must end at those same values, whereas
  // nStage = 0 must throw.
  struct Case {
    const char* name;
    std::map<std::string, int> integers;
    std::map<std::string, std::string> strings;
    int stages = 1;
    const char* typeT = "CompressionStage";
    // Empty means that construction must succeed; otherwise this is the expected beginning of the
    // message, which may carry further text after it.
    const char* error = "";
  };
  // clang-format off
  const Case cases[] = {
      {.name = "defaults", .integers = {}, .strings = {}},
      {.name = "negative stage count", .integers = {{"nStage", -4}}, .strings = {}},
      {.name = "empty types", .integers = {{"nStage", 2}},
       .strings = {{"typeT", ""}, {"typeU", ""}, {"typeV", ""}}, .stages = 2},
      {.name = "another stage type", .integers = {}, .strings = {{"typeT", "Degasser"}},
       .typeT = "Degasser"},
      {.name = "no stage", .integers = {{"nStage", 0}}, .strings = {},
       .error = "Error was thrown by function: Object::retrieveInteger\n"
                "Generic Run-Time error: Integer parameter nStage = 0 must be stricly greater than 0\n"},
      {.name = "unknown stage type", .integers = {}, .strings = {{"typeT", "NoSuchUnit"}},
       .error = "Error was thrown by function: NodeFactory::create\n"
                "Object factory error: Unsupported type: type NoSuchUnit not found\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new host, so tag K is free again and nothing is left over from a
    // construction that failed.
    host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 300);
    const std::string message =
        messageOf([&] { host->addUnit("OneTwoProbe", settings("K", c.integers, c.strings)); });
    if (*c.error != '\0') {
      EXPECT_THAT(message, StartsWith(c.error));
      continue;
    }
    // ASSERT leaves the whole test, not just this case: without a unit K the lookups below would
    // make no sense.
    ASSERT_EQ(message, "(nothing thrown)");
    auto& unit = dynamic_cast<OneTwoProbe&>(host->at("K"));
    EXPECT_EQ(unit.I("nStage"), c.stages);
    EXPECT_EQ(unit.S("typeT"), c.typeT);
    EXPECT_EQ(unit.S("typeU"), "StreamVapor");
    EXPECT_EQ(unit.S("typeV"), "StreamLiquid");
    EXPECT_EQ(unit.S("pressureoption"), "equilibrium");
    // deltaP has two entries in each accepted case, with one stage as with two, so its size does
    // not follow nStage.
    EXPECT_EQ(unit.deltaP.size(), 2u);
    EXPECT_EQ(unit.Q("deltaP[1]").value(), 0.0);
    // Together with the next check this pins the count: for two stages S[1] must exist and S[2]
    // must not.
    EXPECT_EQ(unit.at(MultiStage::stagename(c.stages - 1)).type(), c.typeT);
    EXPECT_FALSE(unit.hasChild(MultiStage::stagename(c.stages)));
  }
}

TEST_F(MultiStageOneTwoTest, ARestoredArrangementKeepsItsChildrenAndLimits) {
  auto& unit = placed<OneTwoProbe>("OneTwoProbe", settings("K", {{"nStage", 3}}, {}));
  // "separate" is stored but changes nothing.
  const std::unique_ptr<Node> node =
      storedAndRestored(unit, "OneTwoProbe", {{"pressureoption", "separate"}});
  auto& restored = dynamic_cast<OneTwoProbe&>(*node);
  // A new unit reports "equilibrium", so reading "separate" shows that the option came from the
  // store.
  EXPECT_EQ(restored.S("pressureoption"), "separate");
  EXPECT_EQ(restored.I("nStage"), 3);
  EXPECT_EQ(restored.maxNIn.value(), 2);
  EXPECT_EQ(restored.maxNOut.value(), 4);
  // Tags alone would not reveal a stream attached to the wrong port, hence the comparison of links
  // below.
  EXPECT_EQ(childTags(restored), childTags(unit));
  for (const std::string& tag : childrenInCreationOrder<Stream>(unit))
    EXPECT_EQ(linkOf(restored, tag), linkOf(unit, tag)) << tag;
  EXPECT_EQ(restored.inletConnection("FEED"), 0);
}

TEST_F(MultiStageOneTwoTest, SequentialSaysSoAtEveryCallWhateverTheVerbosity) {
  auto& unit = placed<OneTwoProbe>("OneTwoProbe", settings("K", {}, {}));
  // INT_MIN is the lowest verbosity an int can hold, so a line printed there does not depend on
  // any threshold.
  for (const int verbosity : {2, INT_MIN}) {
    SCOPED_TRACE(verbosity);
    globalVerbosity = verbosity;
    int first = 0;
    int second = 0;
    const std::string out = printed([&] {
      first = unit.sequential();
      second = unit.sequential();
    });
    // The global is put back before the checks, so later tests do not inherit INT_MIN.
    globalVerbosity = 2;
    EXPECT_EQ(first, 3);
    // The second call gives 3 again: the count does not build up from call to call.
    EXPECT_EQ(second, 3);
    EXPECT_EQ(out, "MultiStageOneTwo::sequential = 3\nMultiStageOneTwo::sequential = 3\n");
  }
}

// Each edge is source, target and stream tag. Being a multiset, the expectation also fails if an
// edge is written twice.
TEST_F(MultiStageOneTwoTest, EverySetupRewritesTheGraphFile) {
  auto& unit = placed<OneTwoProbe>("OneTwoProbe", settings("K", {{"nStage", 2}}, {}));
  // clang-format off
  const std::multiset<DotEdge> edges = {
      {"S[0]", "S[1]", "A[0]"}, {"S[0]", "MIX", "B[0]"}, {"S[1]", "MIX", "B[1]"},
      {"source", "S[0]", "FEED"}, {"S[1]", "sink", "OUT1"}, {"MIX", "sink", "OUT2"}};
  // clang-format on
  for (int setup = 0; setup < 2; ++setup) {
    SCOPED_TRACE(setup);
    // Without this removal the file left by the first pass would satisfy the second, even if that
    // setup wrote nothing.
    removeDotFiles();
    unit.setup();
    EXPECT_EQ(dotFiles(), std::set<std::string>{"K_Q1.dot"});
    expectDotFile(unit, "K_Q1.dot", {"source", "sink", "S[0]", "S[1]", "MIX"}, edges);
  }
  // All edges run forward from source through S[0], S[1] and MIX to sink, so the graph has no
  // cycle and the list of cuts stays empty.
  EXPECT_TRUE(unit.cuts().empty());
}

// ---- the compression stage ----------------------------------------------------------------

TEST_F(MultiStageOneTwoTest, ACompressionStageIsACompressorAndACooler) {
  auto& stage = placed<CompressionStage>("CompressionStage", Defaults("CS", "stage"));
  EXPECT_EQ(childTags(stage),
            (std::set<std::string>{"source", "sink", "C", "COOL", "S02", "S03", "S04", "S05"}));
  // S03, between the two units, is created before the inlet S02, so creation order differs from
  // tag order; the set above cannot show this.
  EXPECT_EQ(childrenInCreationOrder<Stream>(stage),
            (std::vector<std::string>{"S03", "S02", "S04", "S05"}));
  // clang-format off
  const StreamRow rows[] = {
      {"S03", "Compressed mixture",     {"C", "out1", "COOL", "in1"}},
      {"S02", "Low pressure gas inlet", {"source", "out1", "C", "in1"}},
      {"S04", "Compressed gas outlet",  {"COOL", "out1", "sink", "in1"}},
      {"S05", "Condensate outlet",      {"COOL", "out2", "sink", "in2"}},
  };
  // clang-format on
  for (const StreamRow& row : rows) {
    SCOPED_TRACE(row.tag);
    EXPECT_EQ(streamOf(stage, row.tag).description(), row.description);
    EXPECT_EQ(linkOf(stage, row.tag), row.link);
  }
  EXPECT_EQ(stage.at("C").type(), "Compressor");
  EXPECT_EQ(stage.at("C").description(), "Compressor");
  EXPECT_EQ(stage.at("COOL").type(), "FlashDegasser");
  EXPECT_EQ(stage.at("COOL").description(), "Intercooler");
  EXPECT_EQ(stage.at("COOL").S("embeddedTypeStream"), "StreamIdealLiquidVapor");
  // S02 is inlet 0 although it is the second stream created.
  EXPECT_EQ(stage.inletConnection("S02"), 0);
  EXPECT_EQ(stage.maxNIn.value(), 2);
  EXPECT_EQ(stage.maxNOut.value(), 4);
  EXPECT_EQ(stage.constraints.value(), "R");
  EXPECT_EQ(stage.type(), "CompressionStage");
  EXPECT_EQ(stage.iconFile(false), "flowsheet.svg");
}

TEST_F(MultiStageOneTwoTest, ACompressionStageSetupLeavesItsUnitsAlone) {
  auto& stage = placed<CompressionStage>("CompressionStage", Defaults("CS", "stage"));
  // Takes a child's JSON output as text, so that one string comparison before and after setup
  // covers whatever the child prints.
  const auto dump = [&](const char* tag) {
    std::ostringstream out;
    stage.at(tag).printJson(out, 0);
    return out.str();
  };
  // Set through the stage by a dotted path, and before the first dump, so that a setup which
  // resets the compressor's value would change the text.
  stage.Q("C.theta") = Value(0.7);
  const std::string compressor = dump("C");
  const std::string cooler = dump("COOL");
  stage.setup();
  EXPECT_EQ(dump("C"), compressor);
  EXPECT_EQ(dump("COOL"), cooler);
  EXPECT_EQ(dynamic_cast<Compressor&>(stage.at("C")).isentropic(), nullptr);
  // Unlike the multi-stage arrangement, this setup writes no graph file.
  EXPECT_TRUE(dotFiles().empty());
}

TEST_F(MultiStageOneTwoTest, ARestoredCompressionStageCreatesNoChild) {
  auto& stage = placed<CompressionStage>("CompressionStage", Defaults("CS", "stage"));
  const std::unique_ptr<Node> node = storedAndRestored(stage, "CompressionStage");
  auto& restored = dynamic_cast<CompressionStage&>(*node);
  // An equal set of tags rules out children added on restore under new names, and the link checks
  // show that the streams still join the same ports.
  EXPECT_EQ(childTags(restored), childTags(stage));
  for (const char* tag : {"S02", "S03", "S04", "S05"})
    EXPECT_EQ(linkOf(restored, tag), linkOf(stage, tag)) << tag;
  EXPECT_EQ(restored.maxNIn.value(), 2);
  EXPECT_EQ(restored.maxNOut.value(), 4);
}

TEST_F(MultiStageOneTwoTest, ACompressionStageNamesItselfInItsConstructionErrors) {
  host = makeRootAt("TestFlowSheet", Defaults("HOST", "host"), 300);
  // Every child receives the stage's settings, the cooler this stream type.
  const std::string message = messageOf([&] {
    host->addUnit("CompressionStage",
                  Defaults("CS", "stage").setString("embeddedTypeStream", "NoSuchStream"));
  });
  // Substrings are used because the message combines the failure raised further down with the line
  // naming the stage's constructor; the test requires both but not their positions.
  EXPECT_THAT(message, HasSubstr("NoSuchStream"));
  EXPECT_THAT(message, HasSubstr("Called from function: CompressionStage::CompressionStage\n"));
}

} // namespace

} // namespace multistageonetwotest
