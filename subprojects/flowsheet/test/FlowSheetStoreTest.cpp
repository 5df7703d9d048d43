// Flowsheets stored in and restored from the ODBC store: the graph, the port
// strings and the external connections come back; the cut records come back
// with restoreCuts.
//
// The tests run against the data source "persistency" of the ini file that
// ODBCINI names, a data source of their own in the build tree.

#include "FlowsheetTestSupport.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/utility/Text.h"

namespace {

using namespace flowsheettest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using PortMap = std::map<std::string, std::string>;

// The four connection strings and the two cut strings of every stream child.
std::map<std::string, std::vector<std::string>> streamStrings(const FlowSheet& flowsheet) {
  std::map<std::string, std::vector<std::string>> strings;
  for (const auto& [tag, child] : flowsheet.children()) {
    if (const auto* stream = dynamic_cast<const Stream*>(child.get())) {
      for (const char* item : {"fromTAG", "fromPort", "toTAG", "toPort", "cutsource", "cutdest"})
        strings[tag].push_back(stream->S(item));
    }
  }
  return strings;
}

// The external connections the streams call for: every stream from "source"
// at "out<k>" is the inlet "in<k>", every stream to "sink" at "in<k>" the
// outlet "out<k>".
std::pair<PortMap, PortMap> boundaryOfStreams(const FlowSheet& flowsheet) {
  PortMap inlets;
  PortMap outlets;
  for (const auto& [tag, child] : flowsheet.children()) {
    const auto* stream = dynamic_cast<const Stream*>(child.get());
    if (stream == nullptr) continue;
    if (stream->S("fromTAG") == "source") {
      std::string port = stream->S("fromPort");
      replaceFirst(port, "out", "in");
      inlets[port] = tag;
    }
    if (stream->S("toTAG") == "sink") {
      std::string port = stream->S("toPort");
      replaceFirst(port, "in", "out");
      outlets[port] = tag;
    }
  }
  return {inlets, outlets};
}

std::multiset<std::string> verticesOf(TestFlowSheet& flowsheet) {
  const DotGraph dot = readDot(flowsheet.bookkeeping().taskGraph());
  return {dot.vertices.begin(), dot.vertices.end()};
}

class FlowSheetStoreTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    store = std::make_unique<PersistencyOdbc>("persistency");
    store->purgeAll();
  }

  // Stores `flowsheet` and reads it back as a new object of its type.
  std::unique_ptr<TestFlowSheet> storeAndRestore(TestFlowSheet& flowsheet) {
    const int id = flowsheet.insert(*store);
    return restore(flowsheet.type(), id);
  }
  std::unique_ptr<TestFlowSheet> restore(const std::string& type, int id) {
    std::unique_ptr<Node> node =
        NodeFactory::create(type, Defaults(), id, store.get(), nullptr, nullptr);
    auto* flowsheet = dynamic_cast<TestFlowSheet*>(node.get());
    if (flowsheet == nullptr) throw std::runtime_error(type + " is no test flowsheet");
    node.release();
    return std::unique_ptr<TestFlowSheet>(flowsheet);
  }

  std::unique_ptr<PersistencyOdbc> store;
};

// The plant: the feeds F1 and F2, the products V, P1 and P2, and the recycle
// R1, cut by the plant's setup into R1 (to "sink") and R1bis (from "source").
TEST_F(FlowSheetStoreTest, APlantComesBackWithItsGraphPortsAndConnections) {
  auto plant = makeRoot("TestPlant", Defaults("PLANT", "plant"));
  plant->setup();
  ASSERT_EQ(plant->cuts().count("R1"), 1u);
  auto& bis = dynamic_cast<Stream&>(plant->at("R1bis"));
  bis.flashoption = std::string("PH");

  auto restored = storeAndRestore(*plant);
  auto& taskGraph = restored->bookkeeping().taskGraph();
  EXPECT_EQ(verticesOf(*restored), verticesOf(*plant));
  EXPECT_EQ(taskGraph.vertexCount(), 6u);
  EXPECT_EQ(edgesOfGraph(taskGraph), edgesOfGraph(plant->bookkeeping().taskGraph()));
  EXPECT_EQ(edgesOfGraph(taskGraph), edgesOfStreams(*restored));
  EXPECT_EQ(streamStrings(*restored), streamStrings(*plant));

  // Every stream across the boundary is bound again, the two halves of the
  // cut included.
  const auto [inlets, outlets] = boundaryOfStreams(*restored);
  EXPECT_EQ(restored->bookkeeping().inputPorts(), inlets);
  EXPECT_EQ(restored->bookkeeping().outputPorts(), outlets);
  EXPECT_EQ(inlets.at("in1"), "F1");
  EXPECT_EQ(inlets.at("in3"), "R1bis");
  EXPECT_EQ(outlets.at("out2"), "P1");
  EXPECT_EQ(outlets.at("out4"), "R1");
  EXPECT_EQ(restored->bookkeeping().inputStreams().at("F2"), "in2");
  EXPECT_EQ(restored->bookkeeping().outputStreams().at("P2"), "out3");
  // The port limits are the stored ones, those of the plant as built.
  EXPECT_EQ(restored->maxNIn.value(), plant->maxNIn.value());
  EXPECT_EQ(restored->maxNOut.value(), plant->maxNOut.value());
  EXPECT_EQ(restored->inletConnection("F2"), 1);

  // The cut records live in memory only.
  EXPECT_TRUE(restored->cuts().empty());
  globalVerbosity = 4;
  testing::internal::CaptureStdout();
  restored->restoreCuts();
  const std::string out = testing::internal::GetCapturedStdout();
  globalVerbosity = 2;
  ASSERT_EQ(restored->cuts().size(), 1u);
  const CutPair& cut = *restored->cuts().at("R1");
  EXPECT_EQ(cut.out(), &restored->at("R1bis"));
  EXPECT_EQ(cut.in(), &restored->at("R1"));
  EXPECT_EQ(restored->at("R1bis").S("cutsource"), "R1");
  EXPECT_EQ(restored->at("R1").S("cutdest"), "R1bis");
  // The flash of the cut stream takes the mode its "flashoption" names.
  const std::size_t estimating = out.find("Restoring cut(R1bis, R1)\n");
  ASSERT_NE(estimating, std::string::npos) << out;
  EXPECT_NE(out.find("Entered with fm = PH", estimating), std::string::npos) << out;
  // The restored cut can be joined again.
  restored->removeCut("R1");
  EXPECT_FALSE(restored->hasChild("R1bis"));
  EXPECT_EQ(edgesOfGraph(taskGraph), edgesOfStreams(*restored));
}

TEST_F(FlowSheetStoreTest, CutsOfEmbeddedFlowsheetsComeBackToo) {
  auto host = makeRoot("TestHost", Defaults("HOST", "host"));
  host->addUnit("TestPlant", Defaults("PLANT", "embedded plant"));
  host->setup();
  auto restored = storeAndRestore(*host);
  auto& plant = dynamic_cast<TestFlowSheet&>(restored->at("PLANT"));
  EXPECT_TRUE(plant.cuts().empty());
  restored->restoreCuts();
  EXPECT_TRUE(restored->cuts().empty());
  ASSERT_EQ(plant.cuts().size(), 1u);
  EXPECT_EQ(plant.cuts().at("R1")->out(), &plant.at("R1bis"));
  EXPECT_EQ(plant.cuts().at("R1")->in(), &plant.at("R1"));
}

TEST_F(FlowSheetStoreTest, OnlyTheTerminators) {
  auto flowsheet = makeRoot("TestFlowSheet", Defaults("BARE", "terminators only"));
  auto restored = storeAndRestore(*flowsheet);
  EXPECT_EQ(verticesOf(*restored), (std::multiset<std::string>{"sink", "source"}));
  EXPECT_EQ(restored->bookkeeping().taskGraph().edgeCount(), 0u);
  EXPECT_TRUE(restored->bookkeeping().inputPorts().empty());
  EXPECT_TRUE(restored->bookkeeping().outputPorts().empty());
  EXPECT_EQ(restored->maxNIn.value(), 0);
  EXPECT_EQ(restored->maxNOut.value(), 0);
  restored->restoreCuts();
  EXPECT_TRUE(restored->cuts().empty());
}

// A stored port at a terminator that names no external port stops the
// restore.
TEST_F(FlowSheetStoreTest, ATerminatorPortWithoutItsPrefixStopsTheRestore) {
  struct Case {
    const char* stream;
    const char* item;
    const char* value;
    const char* error;
  };
  // clang-format off
  const Case cases[] = {
      {.stream = "F1", .item = "fromPort", .value = "feed1", .error = "the from port does not contain out"},
      {.stream = "V",  .item = "toPort",   .value = "1",     .error = "the to port does not contain in"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    store->purgeAll();
    auto plant = makeRoot("TestPlant", Defaults("PLANT", "plant"));
    plant->at(c.stream).S(c.item) = c.value;
    const int id = plant->insert(*store);
    const std::string message = messageOf([&] { restore("TestPlant", id); });
    EXPECT_THAT(message, StartsWith(std::string("Error was thrown by function: "
                                                "FlowSheet::Private::build\n"
                                                "Flowsheet connectivity error: PLANT ") +
                                    c.error + "\n"));
    EXPECT_THAT(message, HasSubstr("Called from function: FlowSheet::FlowSheet\n"));
  }
}

} // namespace

#include "vurex/test/OdbcLeakSuppressions.h"
