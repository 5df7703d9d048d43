// What a flowsheet tells about itself as a whole: its connection check, its
// mass and energy balances as a unit of an outer flowsheet, its drawing with
// the cuts drawn backward, the errors of a drawing that cannot be written
// and its plain DOT graph.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>

#include "FlowsheetTestSupport.h"

namespace flowsheettest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using unittest::hOf;
using unittest::mdotOf;

namespace fs = std::filesystem;

// A fresh directory of its own under the temporary directory, removed with
// everything in it at the end of the test.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("flowsheet-drawing-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDirectory() { fs::remove_all(path_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class FlowSheetDrawingTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    sheet = makeRoot("TestFlowSheet", Defaults("FS", "flowsheet"));
  }
  void addStream(FlowSheet& f, const std::string& tag, const std::string& from,
                 const std::string& fromPort, const std::string& to, const std::string& toPort) {
    f.addStream(streamType, Defaults(tag, tag), from, fromPort, to, toPort);
  }
  static Stream& stream(FlowSheet& f, const std::string& tag) {
    return dynamic_cast<Stream&>(f.at(tag));
  }
  // The drawing of `f` as FlowSheet::printSvg writes it (standard output
  // swallowed).
  static std::string draw(FlowSheet& f, bool tiny) {
    const ScratchDirectory dir("draw");
    const std::string file = (dir / "drawing.svg").string();
    ::testing::internal::CaptureStdout();
    const std::string message = messageOf([&] { f.printSvg(file, tiny, false, 0); });
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(message, "(nothing thrown)");
    return readText(file);
  }
  // The class of the stroke of the path drawn for the object `id`.
  static std::string pathClass(const std::string& svg, int id) {
    const std::size_t group = svg.find("<g data-id=\"" + std::to_string(id) + "\"");
    if (group == std::string::npos) return "(not drawn)";
    const std::string marker = "<use class=\"";
    const std::size_t pad = svg.find(marker, group);
    const std::size_t stroke = svg.find(marker, pad + marker.size()) + marker.size();
    return svg.substr(stroke, svg.find('"', stroke) - stroke);
  }

  std::unique_ptr<TestFlowSheet> sheet;
};

// ---- check ------------------------------------------------------------------------------------

TEST_F(FlowSheetDrawingTest, CheckNamesTheFirstStreamWhosePortHoldsAnotherStream) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> toPorts; // changed "toPort" of streams into M1
    const char* error;                          // empty: nothing raised
  };
  // clang-format off
  const Case cases[] = {
      {.name = "unchanged",                   .toPorts = {},                             .error = ""},
      {.name = "second inlet moved to first", .toPorts = {{"B", "in1"}},                 .error = "B"},
      {.name = "both inlets swapped",         .toPorts = {{"A", "in2"}, {"B", "in1"}},   .error = "A"},
      {.name = "first inlet moved to second", .toPorts = {{"A", "in2"}},                 .error = "A"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = makeRoot("TestFlowSheet", Defaults("FS", "flowsheet"));
    f->addUnit("Mixer", Defaults("M1", "mixer"));
    addStream(*f, "A", "source", "out", "M1", "in");
    addStream(*f, "B", "source", "out", "M1", "in");
    addStream(*f, "C", "M1", "out", "sink", "in");
    ASSERT_EQ(stream(*f, "A").S("toPort"), "in1");
    ASSERT_EQ(stream(*f, "B").S("toPort"), "in2");
    for (const auto& [tag, port] : c.toPorts)
      stream(*f, tag).S("toPort") = port;
    const std::string message = messageOf([&] { f->check(); });
    if (*c.error == '\0')
      EXPECT_EQ(message, "(nothing thrown)");
    else
      EXPECT_EQ(secondLine(message),
                std::string("Flowsheet connectivity error: ") + c.error + " connectivity mismatch");
  }
}

// ---- balances -----------------------------------------------------------------------------

// The mixer M1 takes F1 and F2 from "source" and gives P to "sink"; the
// streams are fed so that the mixer is out of balance.
class BalanceTest : public FlowSheetDrawingTest {
 protected:
  // The embedded flowsheet IN of the host H: the mixers M1 and M2 take F1
  // (in1) and F2 (in2) from "source" and give P (out1) to "sink"; the
  // streams are fed so that the flows do not balance.
  void SetUp() override {
    FlowSheetDrawingTest::SetUp();
    host = makeRoot("TestHost", Defaults("H", "host"));
    host->addUnit("TestFlowSheet", Defaults("IN", "embedded"));
    inner = &dynamic_cast<TestFlowSheet&>(host->at("IN"));
    inner->addUnit("Mixer", Defaults("M1", "mixer"));
    inner->addUnit("Mixer", Defaults("M2", "mixer"));
    addStream(*inner, "F1", "source", "out", "M1", "in");
    addStream(*inner, "F2", "source", "out", "M1", "in");
    addStream(*inner, "S", "M1", "out", "M2", "in");
    addStream(*inner, "P", "M2", "out", "sink", "in");
    feed(stream(*inner, "F1"), dryGas(), 2.0, 320.0, 3e5);
    feed(stream(*inner, "F2"), wetGas(), 1.5, 350.0, 3e5);
    feed(stream(*inner, "S"), dryGas(), 4.0, 330.0, 3e5);
    feed(stream(*inner, "P"), dryGas(), 3.0, 300.0, 3e5);
    // F1 enters at in1 from the host; F2 (in2) and P (out1) stay open.
    addStream(*host, "X", "source", "out", "IN", "in1");
    feed(stream(*host, "X"), dryGas(), 2.0, 320.0, 3e5);
  }
  std::unique_ptr<TestFlowSheet> host;
  TestFlowSheet* inner = nullptr;
};

TEST_F(BalanceTest, AnEmbeddedFlowsheetAddsItsOpenPortsOnly) {
  ASSERT_TRUE(inner->inletConnected(0));
  ASSERT_FALSE(inner->inletConnected(1));
  ASSERT_FALSE(inner->outletConnected(0));
  // The mixers themselves report no imbalance; only the open ports count.
  Stream& f2 = stream(*inner, "F2");
  Stream& p = stream(*inner, "P");
  const double mass = mdotOf(p) - mdotOf(f2);
  const double energy = mdotOf(p) * hOf(p) - mdotOf(f2) * hOf(f2);
  ASSERT_GT(std::abs(mass), 0.1);
  EXPECT_NEAR(inner->massBalance().value(), mass, 1e-12);
  EXPECT_NEAR(inner->energyBalance().value(), energy, 1e-9 * std::abs(energy));
  // Closing the outlet takes P out of the sums.
  addStream(*host, "Y", "IN", "out1", "sink", "in");
  EXPECT_NEAR(inner->massBalance().value(), -mdotOf(f2), 1e-12);
}

TEST_F(BalanceTest, ARootSumsItsUnitsWithoutTheTerminators) {
  host->addUnit("Mixer", Defaults("M", "mixer"));
  addStream(*host, "Z", "source", "out", "M", "in");
  addStream(*host, "W", "M", "out", "sink", "in");
  const double mass = inner->massBalance().value();
  const double energy = inner->energyBalance().value();
  ASSERT_GT(std::abs(mass), 0.1);
  // The root has no external ports of its own to add, although X and W are
  // open at its terminators.
  EXPECT_NEAR(host->massBalance().value(), mass, 1e-12);
  EXPECT_NEAR(host->energyBalance().value(), energy, 1e-9 * std::abs(energy));
}

// ---- drawing -----------------------------------------------------------------------------

TEST_F(FlowSheetDrawingTest, CutsAreJoinedAndDrawnBackward) {
  auto plant = makeRoot<TestPlant>("TestPlant", Defaults("PL", "plant"));
  plant->addCut("S1");
  plant->addCut("S2");
  ASSERT_TRUE(plant->hasChild("S1bis"));
  const std::string svg = draw(*plant, false);
  EXPECT_FALSE(plant->hasChild("S1bis"));
  EXPECT_FALSE(plant->hasChild("S2bis"));
  for (const std::string tag : {"S1", "S2"})
    EXPECT_THAT(pathClass(svg, plant->at(tag).id()), HasSubstr("backward edge style")) << tag;
  for (const std::string tag : {"R1", "F1", "L"})
    EXPECT_THAT(pathClass(svg, plant->at(tag).id()), HasSubstr("forward edge style")) << tag;
}

// The points of every stream path of a document (the path definitions of
// SVG 1.1, the drawn paths of SVG Tiny), in document order.
std::vector<std::vector<std::pair<double, double>>> streamPaths(const std::string& svg) {
  static const std::regex path(R"re(<path id="(?:edge|a)\d+"[^>]* d="([^"]*)")re");
  std::vector<std::vector<std::pair<double, double>>> paths;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
       ++it) {
    std::istringstream data((*it)[1].str());
    std::string command;
    double x = 0.0;
    double y = 0.0;
    paths.emplace_back();
    while (data >> command >> x >> y)
      paths.back().emplace_back(x, y);
  }
  return paths;
}

TEST_F(FlowSheetDrawingTest, EveryPathRunsHorizontallyOrVertically) {
  struct Case {
    const char* name;
    const char* backward; // the torn stream
    std::function<std::unique_ptr<TestFlowSheet>()> make;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "recycle", .backward = "R", .make = [] {
         auto f = makeRoot("TestFlowSheet", Defaults("FS", "recycle")); addDegasserRecycle(*f); return f; }},
      {.name = "plant", .backward = "R1", .make = [] {
         auto f = makeRoot<TestFlowSheet>("TestPlant", Defaults("PL", "plant")); f->addCut("R1"); return f; }},
      {.name = "plant cut twice", .backward = "S2", .make = [] {
         auto f = makeRoot<TestFlowSheet>("TestPlant", Defaults("PL", "plant"));
         f->addCut("S1"); f->addCut("S2"); return f; }},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (const bool tiny : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (tiny ? " tiny" : " full"));
      auto f = c.make();
      const std::string svg = draw(*f, tiny);
      const auto paths = streamPaths(svg);
      ASSERT_FALSE(paths.empty());
      for (const auto& points : paths) {
        ASSERT_GE(points.size(), 2u);
        for (std::size_t k = 1; k < points.size(); ++k)
          EXPECT_TRUE(points[k - 1].first == points[k].first ||
                      points[k - 1].second == points[k].second)
              << "segment " << k << " from (" << points[k - 1].first << ", " << points[k - 1].second
              << ") to (" << points[k].first << ", " << points[k].second << ")";
      }
      if (!tiny) {
        EXPECT_THAT(pathClass(svg, f->at(c.backward).id()), HasSubstr("backward edge"));
      }
    }
  }
}

TEST_F(FlowSheetDrawingTest, AStreamTaggedBisIsNoCut) {
  sheet->addUnit("Mixer", Defaults("M1", "mixer"));
  addStream(*sheet, "bis", "source", "out", "M1", "in");
  addStream(*sheet, "P", "M1", "out", "sink", "in");
  const std::string svg = draw(*sheet, false);
  EXPECT_TRUE(sheet->hasChild("bis"));
  EXPECT_THAT(pathClass(svg, sheet->at("bis").id()), HasSubstr("forward edge"));
}

TEST_F(FlowSheetDrawingTest, AnUnwritableFileIsAnError) {
  sheet->addUnit("Mixer", Defaults("M1", "mixer"));
  addStream(*sheet, "S1", "source", "out", "M1", "in");
  addStream(*sheet, "S2", "M1", "out", "sink", "in");
  const ScratchDirectory dir("unwritable");
  std::vector<std::string> files{(dir / "missing" / "drawing.svg").string()};
  if (fs::exists("/dev/full")) files.push_back("/dev/full");
  for (const std::string& file : files) {
    for (const bool tiny : {false, true}) {
      SCOPED_TRACE(file + (tiny ? " tiny" : " full"));
      ::testing::internal::CaptureStdout();
      const std::string message = messageOf([&] { sheet->printSvg(file, tiny, false, 0); });
      ::testing::internal::GetCapturedStdout();
      EXPECT_THAT(message,
                  ::testing::StartsWith("Error was thrown by function: FlowSheet::printSvg\n"
                                        "Generic Run-Time error: can not write to " +
                                        file + ": "));
    }
  }
}

// The host H holds the embedded flowsheet IN; the pictures are named by id.
class PictureWalkTest : public FlowSheetDrawingTest {
 protected:
  void SetUp() override {
    FlowSheetDrawingTest::SetUp();
    host = makeRoot("TestHost", Defaults("H", "host"));
    host->addUnit("Mixer", Defaults("M1", "mixer"));
    addStream(*host, "S1", "source", "out", "M1", "in");
    addStream(*host, "S2", "M1", "out", "sink", "in");
    host->addUnit("TestFlowSheet", Defaults("IN", "embedded"));
    inner = &dynamic_cast<TestFlowSheet&>(host->at("IN"));
    inner->addUnit("Mixer", Defaults("A", "mixer"));
    inner->addUnit("Divider", Defaults("D", "divider").replaceInteger("nOutlets", 2));
    addStream(*inner, "T1", "source", "out", "A", "in");
    addStream(*inner, "T2", "A", "out", "D", "in");
    addStream(*inner, "T3", "D", "out", "sink", "in");
  }
  static std::string name(const Node& node) { return std::to_string(node.id() + 7) + ".svg"; }
  std::unique_ptr<TestFlowSheet> host;
  TestFlowSheet* inner = nullptr;
};

TEST_F(PictureWalkTest, APictureThatCannotBeWrittenIsReportedAndLeftOut) {
  const ScratchDirectory dir("walk");
  fs::create_directory(dir / name(*inner));
  std::vector<std::string> names;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  host->printSvgAll(dir.path().string(), false, false, 7, names);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(errors, "Model::printSvgAll: can not write to " + (dir / name(*inner)).string() + "\n");
  EXPECT_THAT(names, Not(::testing::Contains(name(*inner))));
  EXPECT_THAT(names, ::testing::Contains(name(*host)));
  EXPECT_THAT(readText(dir / name(*host)), HasSubstr("<svg version=\"1.1\""));
  // The inner flowsheet's units are pictured after it.
  EXPECT_THAT(names, ::testing::Contains(name(inner->at("A"))));
  EXPECT_TRUE(fs::is_directory(dir / name(*inner)));
}

TEST_F(PictureWalkTest, AnUncutRecycleStopsTheWalk) {
  addStream(*inner, "R", "D", "out", "A", "in");
  const ScratchDirectory dir("recycle");
  std::vector<std::string> names;
  ::testing::internal::CaptureStdout();
  std::string message;
  try {
    host->printSvgAll(dir.path().string(), true, false, 7, names);
    message = "(nothing thrown)";
  } catch (const std::exception& e) {
    message = e.what();
  }
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(message, "The graph must be a DAG.");
  EXPECT_THAT(names, Not(::testing::Contains(name(*inner))));
}

TEST_F(FlowSheetDrawingTest, PrintDotWritesTheGraphWithItsOffset) {
  auto plant = makeRoot<TestPlant>("TestPlant", Defaults("PL", "plant"));
  const ScratchDirectory dir("dot");
  std::set<std::string> texts;
  for (const int offset : {0, 40}) {
    SCOPED_TRACE(offset);
    const fs::path own = dir / "flowsheet.dot";
    const fs::path graph = dir / "graph.dot";
    plant->printDot(own.string(), offset);
    plant->bookkeeping().taskGraph().printDot(graph.string(), offset);
    const std::string text = readText(own);
    EXPECT_THAT(text, HasSubstr("\"M1\" -> \"D1\""));
    EXPECT_EQ(text, readText(graph));
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), 2u); // the offset reaches the numbers
}

} // namespace
} // namespace flowsheettest
