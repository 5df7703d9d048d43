// The layered drawing of flowsheets: vertex geometry, layering, placement,
// channels, the two SVG writers and one drawing worked out by hand.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "FlowsheetTestSupport.h"
#include "vurex/flowsheet/Layout.h"

namespace flowsheettest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::filesystem::path tempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("layout-test-" + std::to_string(::getpid()) + "-" + name);
}

// A flowsheet with units and streams placed by a test.
class LayoutTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    fs = makeRoot("TestFlowSheet", Defaults("FS", "drawn flowsheet"));
  }
  void unit(const std::string& type, const std::string& tag) {
    fs->addUnit(type, Defaults(tag, tag));
  }
  void stream(const std::string& tag, const std::string& from, const std::string& fromPort,
              const std::string& to, const std::string& toPort) {
    fs->addStream(streamType, Defaults(tag, tag), from, fromPort, to, toPort);
  }
  const Graph& graph() { return fs->bookkeeping().taskGraph(); }
  // The document that FlowSheet::printSvg writes, and what it prints.
  std::string draw(bool tiny, bool raster = true, std::string* printed = nullptr) {
    const std::filesystem::path file = tempFile(tiny ? "tiny.svg" : "full.svg");
    ::testing::internal::CaptureStdout();
    fs->printSvg(file.string(), tiny, raster, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (printed != nullptr) *printed = out;
    const std::string text = readText(file);
    std::filesystem::remove(file);
    return text;
  }
  std::unique_ptr<TestFlowSheet> fs;
};

// The layers in which vertices printed as `print` stand after run.
std::vector<unsigned> layersOf(const Layout& layout, const std::string& print) {
  std::vector<unsigned> found;
  for (unsigned i = 0; i < layout.layers().size(); ++i)
    for (const auto v : layout.layers()[i])
      if (layout.graph()[v]->print() == print) found.push_back(i);
  return found;
}

TEST_F(LayoutTest, AMixerBetweenSourceAndSinkIsDrawnAsWorkedOutByHand) {
  unit("Mixer", "M1");
  stream("S1", "source", "out", "M1", "in");
  stream("S2", "M1", "out", "sink", "in");
  std::string printed;
  const std::string full = draw(false, true, &printed);
  EXPECT_EQ(printed, "Layer 0\n  Vertex 0: SourceVertex\nLayer 1\n  Vertex 0: EdgeLabelDummy[S1]\n"
                     "Layer 2\n  Vertex 0: NormalVertex[M1]\nLayer 3\n"
                     "  Vertex 0: EdgeLabelDummy[S2]\nLayer 4\n  Vertex 0: SinkVertex\n");
  const std::string tiny = draw(true);
  for (const std::string& svg : {full, tiny}) {
    EXPECT_THAT(svg, HasSubstr("width=\"366\" height=\"138.438\" viewBox=\"-20 -20 366 138.438\""));
    EXPECT_THAT(svg, HasSubstr("x=\"126.5\" y=\"0\" width=\"73\" height=\"83.4375\""));
    EXPECT_THAT(svg, HasSubstr("xlink:href=\"/static/Mixer.png\""));
    EXPECT_THAT(svg, HasSubstr("x=\"63.25\" y=\"56.7188\">S1</text>"));
    EXPECT_THAT(svg, HasSubstr("x=\"262.75\" y=\"56.7188\">S2</text>"));
    EXPECT_THAT(svg, HasSubstr("x=\"163\" y=\"98.4375\">M1</text>"));
  }
  EXPECT_THAT(full, HasSubstr("<path id=\"edge0\" d=\"M 0 41.7188 L 110.5 41.7188\" />"));
  EXPECT_THAT(full, HasSubstr("<path id=\"edge1\" d=\"M 199.5 41.7188 L 310 41.7188\" />"));
  EXPECT_THAT(full, HasSubstr("<rect fill=\"#e1ffff\" stroke=\"none\" x=\"-20\" y=\"-20\" "
                              "width=\"366\" height=\"138.438\" />"));
  EXPECT_THAT(full, HasSubstr("<rect fill=\"#b2ffff\" stroke=\"none\" x=\"0\" y=\"0\" "
                              "width=\"326\" height=\"98.4375\" />"));
  // One red rectangle per layer, at the layers' x.
  for (const std::string x : {"0", "52", "126.5", "251.5", "326"})
    EXPECT_THAT(full, HasSubstr("<rect fill=\"none\" stroke=\"red\" x=\"" + x + "\" y=\"0\""));
  EXPECT_THAT(
      tiny, HasSubstr("d=\"M 0 41.7188 L 126.5 41.7188 \" />\n"
                      "    <use xlink:href=\"#arrow\" transform=\"translate(110.5 35.7188)\" />"));
  EXPECT_THAT(tiny,
              HasSubstr("d=\"M 199.5 41.7188 L 326 41.7188 \" />\n"
                        "    <use xlink:href=\"#arrow\" transform=\"translate(310 35.7188)\" />"));
  EXPECT_THAT(tiny, Not(HasSubstr("stroke=\"red\"")));
}

TEST_F(LayoutTest, VerticesTakeTheirClassAndGeometryFromTheirUnit) {
  unittest::TestFlowsheet host;
  Graph g;
  for (const std::string tag : {"source", "Source", "sources", "ABCDEFGHIJ"})
    g.addVertex(&host.unit<Mixer>(Defaults(tag, "unit")));
  Mixer& tall = host.unit<Mixer>(Defaults("T", "unit"));
  tall.setIcon("Tall", 40, 60);
  g.addVertex(&tall);
  Layout layout(g);
  const auto& graph = layout.graph();
  EXPECT_EQ(graph[0]->print(), "SourceVertex");
  EXPECT_EQ(graph[1]->print(), "NormalVertex[Source]");
  EXPECT_EQ(graph[2]->print(), "NormalVertex[sources]");
  Layout::Vertex& wide = *graph[3];
  EXPECT_DOUBLE_EQ(wide.width(), 112.5);
  EXPECT_DOUBLE_EQ(wide.border(VertexBase::west) - wide.x, 19.75);
  EXPECT_DOUBLE_EQ(wide.height(), 83.4375 + 15);
  wide.ports[VertexBase::south] = 1;
  EXPECT_DOUBLE_EQ(wide.height(), 83.4375 + 15 + 21);
  Layout::Vertex& t = *graph[4];
  t.ports[VertexBase::east] = 3;
  EXPECT_DOUBLE_EQ(t.edgeShift(VertexBase::east, 0), 10);
  EXPECT_DOUBLE_EQ(t.edgeShift(VertexBase::east, 1), 30);
  EXPECT_DOUBLE_EQ(t.edgeShift(VertexBase::east, 2), 50);
  const Layout::EdgeLabelDummy empty("", 0, &layout);
  EXPECT_DOUBLE_EQ(empty.width(), 0);
  EXPECT_DOUBLE_EQ(empty.height(), 15);
  EXPECT_FALSE(layout.markBackward("nothing"));
}

// ---- layering ---------------------------------------------------------------------------------

struct LayeringCase {
  std::string name;
  std::function<void(LayoutTest&)> build;
  std::vector<std::pair<std::string, std::vector<unsigned>>> layers; // print -> layers
};

class LayeringTest : public LayoutTest, public ::testing::WithParamInterface<LayeringCase> {
 public:
  using LayoutTest::stream;
  using LayoutTest::unit;
  TestFlowSheet& flowsheet() { return *fs; }
};

TEST_P(LayeringTest, VerticesStandInTheirLayers) {
  GetParam().build(*this);
  Layout layout(graph());
  layout.run();
  for (const auto& [print, layers] : GetParam().layers)
    EXPECT_EQ(layersOf(layout, print), layers) << print;
}

void divider(LayoutTest& t, const std::string& tag) {
  static_cast<LayeringTest&>(t).flowsheet().addUnit(
      "Divider", Defaults(tag, tag).replaceInteger("nOutlets", 2));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, LayeringTest, ::testing::Values(
  LayeringCase{.name = "SourceStraightToSink",
    .build = [](LayoutTest& t) { static_cast<LayeringTest&>(t).stream("S", "source", "out", "sink", "in"); },
    .layers = {{"SourceVertex", {0}}, {"EdgeLabelDummy[S]", {1}}, {"SinkVertex", {2}}}},
  LayeringCase{.name = "LongStreamIntoTheSinkKeepsItsLabelNextToIt",
    .build = [](LayoutTest& t) {
      auto& l = static_cast<LayeringTest&>(t);
      divider(t, "U"); l.unit("Mixer", "A");
      l.stream("UA", "U", "out", "A", "in"); l.stream("AO", "A", "out", "sink", "in");
      l.stream("UO", "U", "out", "sink", "in"); },
    .layers = {{"NormalVertex[U]", {1}}, {"NormalVertex[A]", {3}}, {"SinkVertex", {5}},
               {"LongEdgeDummy[UO]", {2, 3}}, {"EdgeLabelDummy[UO]", {4}}}},
  LayeringCase{.name = "LongStreamToAUnitHasItsLabelAfterItsSource",
    .build = [](LayoutTest& t) {
      auto& l = static_cast<LayeringTest&>(t);
      l.unit("Mixer", "U"); l.unit("Mixer", "B"); l.unit("Mixer", "C");
      l.stream("F", "source", "out", "B", "in"); l.stream("BC", "B", "out", "C", "in");
      l.stream("UC", "U", "out", "C", "in"); },
    .layers = {{"NormalVertex[U]", {1}}, {"NormalVertex[C]", {4}}, {"SinkVertex", {5}},
               {"EdgeLabelDummy[UC]", {2}}, {"LongEdgeDummy[UC]", {3}}}},
  LayeringCase{.name = "UnitsJoinedToNothingShareLayerOneWithTheSink",
    .build = [](LayoutTest& t) {
      auto& l = static_cast<LayeringTest&>(t); l.unit("Mixer", "M1"); l.unit("Mixer", "M2"); },
    .layers = {{"SourceVertex", {0}}, {"NormalVertex[M1]", {1}}, {"NormalVertex[M2]", {1}},
               {"SinkVertex", {1}}}},
  LayeringCase{.name = "ParallelStreamsStackTheirLabelsInOneLayer",
    .build = [](LayoutTest& t) {
      auto& l = static_cast<LayeringTest&>(t);
      divider(t, "D"); l.unit("Mixer", "M");
      l.stream("P1", "D", "out", "M", "in"); l.stream("P2", "D", "out", "M", "in"); },
    .layers = {{"EdgeLabelDummy[P1]", {2}}, {"EdgeLabelDummy[P2]", {2}}, {"NormalVertex[M]", {3}}}}
), [](const auto& info) { return info.param.name; });
// clang-format on

TEST_F(LayoutTest, AnUncutRecycleIsNoDag) {
  unit("Mixer", "M1");
  fs->addUnit("Divider", Defaults("D1", "d").replaceInteger("nOutlets", 2));
  stream("S1", "M1", "out", "D1", "in");
  stream("R", "D1", "out", "M1", "in");
  stream("P", "D1", "out", "sink", "in");
  Layout layout(graph());
  try {
    layout.run();
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "The graph must be a DAG.");
  }
}

// A separator whose every port sits on its north side.
class NorthSeparator : public Separator {
 public:
  NorthSeparator(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        Separator(defaults, id, store, parent, root) {}
  const std::string& type() const override {
    static const std::string name = "NorthSeparator";
    return name;
  }
  Location locationFromPort(const std::string&) const override { return north; }
};

TEST_F(LayoutTest, NorthernPortsGetOneDummyPerPairOfEnds) {
  static const bool registered = [] {
    NodeFactory::registerType<NorthSeparator>("NorthSeparator", "separator with north ports",
                                              "unit", true, {}, {}, {}, "Separator", 60, 99.985695);
    return true;
  }();
  (void)registered;
  fs->addUnit("NorthSeparator", Defaults("N", "north").replaceInteger("nOutlets", 2));
  stream("I1", "source", "out", "N", "in");
  stream("I2", "source", "out", "N", "in");
  stream("O1", "N", "out", "sink", "in");
  stream("O2", "N", "out", "sink", "in");
  Layout layout(graph());
  layout.run();
  const auto& g = layout.graph();
  unsigned dummies = 0;
  for (const auto v : boost::make_iterator_range(boost::vertices(g))) {
    if (dynamic_cast<const Layout::NorthernPortDummy*>(g[v]) == nullptr) continue;
    ++dummies;
    ASSERT_EQ(boost::in_degree(v, g), 1u) << g[v]->print();
    ASSERT_EQ(boost::out_degree(v, g), 1u) << g[v]->print();
    EXPECT_EQ(g[*boost::in_edges(v, g).first].targetLocation, VertexBase::west);
    EXPECT_EQ(g[*boost::out_edges(v, g).first].sourceLocation, VertexBase::east);
  }
  EXPECT_EQ(dummies, 2u);
  EXPECT_THAT(draw(false), HasSubstr("data-type=\"NorthSeparator\""));
}

// ---- placement and channels -------------------------------------------------------------

// The vertex printed as `print`.
const Layout::Vertex& vertexOf(const Layout& layout, const std::string& print) {
  for (const auto v : boost::make_iterator_range(boost::vertices(layout.graph())))
    if (layout.graph()[v]->print() == print) return *layout.graph()[v];
  throw std::runtime_error("no vertex " + print);
}

TEST_F(LayoutTest, AStraightChainKeepsItsStreamsLevelInEveryCandidate) {
  unit("Mixer", "A");
  fs->addUnit("Separator", Defaults("B", "separator").replaceInteger("nOutlets", 2));
  stream("F", "source", "out", "A", "in");
  stream("S", "A", "out", "B", "in");
  stream("P", "B", "out", "sink", "in");
  stream("Q", "B", "out", "sink", "in");
  Layout layout(graph());
  layout.run();
  const Layout::Vertex& a = vertexOf(layout, "NormalVertex[A]");
  const Layout::Vertex& b = vertexOf(layout, "NormalVertex[B]");
  ASSERT_NE(a.height(), b.height());
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(a.candidates[k] + a.edgeShift(VertexBase::east, 0),
                b.candidates[k] + b.edgeShift(VertexBase::west, 0), 1e-9)
        << "candidate " << k;
}

TEST_F(LayoutTest, AChannelOfOneTrackUnderTheInitialSettingsIs62Wide) {
  unit("Mixer", "M1");
  stream("S1", "source", "out", "M1", "in");
  stream("S2", "M1", "out", "sink", "in");
  Layout layout(graph());
  layout.run();
  ASSERT_EQ(layout.tracks()[1], 1u);
  EXPECT_DOUBLE_EQ(layout.layerX()[1] - layout.layerX()[0] - layout.layerWidth()[0], 62);
}

} // namespace
} // namespace flowsheettest
