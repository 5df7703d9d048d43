// The layered drawing of flowsheets: vertex geometry, layering, placement,
// channels, the two SVG writers and one drawing worked out by hand.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "FlowsheetTestSupport.h"
#include "vurex/flowsheet/Layout.h"
#include "vurex/streams/StreamSimple.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace flowsheettest::layouttest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The process id is part of the name, so test programs running side by side do not overwrite each
// other's files. Within one process the same name gives the same path again.
std::filesystem::path tempFile(const std::string& name) {
  return std::filesystem::temp_directory_path() /
         ("layout-test-" + std::to_string(::getpid()) + "-" + name);
}

// A flowsheet with units and streams placed by a test.
class LayoutTest : public FlowsheetTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, then each test gets a fresh flowsheet of its own, so units
    // and streams added by one test never reach another.
    FlowsheetTest::SetUp();
    fs = makeRoot("TestFlowSheet", Defaults("FS", "drawn flowsheet"));
  }
  // The tag doubles as the description, which keeps the calls in the tests short. Units that need
  // further parameters, such as the number of outlets, are added through fs directly.
  void unit(const std::string& type, const std::string& tag) {
    fs->addUnit(type, Defaults(tag, tag));
  }
  void stream(const std::string& tag, const std::string& from, const std::string& fromPort,
              const std::string& to, const std::string& toPort) {
    // The flowsheet is given the ports by name as well as the units. The names "source" and "sink"
    // stand for the two terminals, for which no unit is added.
    fs->addStream(streamType, Defaults(tag, tag), from, fromPort, to, toPort);
  }
  // This is a reference to the flowsheet's own graph, not a copy. A Layout is built from it after
  // the last stream has been added.
  const Graph& graph() { return fs->bookkeeping().taskGraph(); }
  // The document that FlowSheet::printSvg writes, and what it prints.
  std::string draw(bool tiny, bool raster = true, std::string* printed = nullptr) {
    // The two formats use different file names, and the file is removed once its text has been
    // read, so a later call cannot pick up an old drawing.
    const std::filesystem::path file = tempFile(tiny ? "tiny.svg" : "full.svg");
    ::testing::internal::CaptureStdout();
    // Standard output is captured around this call because printSvg also prints the layers. That
    // keeps them out of the test log and lets a caller compare them through `printed`.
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
  // The result is in ascending order with one entry per matching vertex: a stream with long-edge
  // dummies in layers 2 and 3 gives {2, 3}, and two matches in one layer give that layer twice.
  // Without a match it is empty.
  std::vector<unsigned> found;
  for (unsigned i = 0; i < layout.layers().size(); ++i)
    for (const auto v : layout.layers()[i])
      if (layout.graph()[v]->print() == print) found.push_back(i);
  return found;
}

// The numbers follow from a few sizes. Labels S1 and S2 are 22.5 wide and each channel is 52, so
// the layers start at 0, 52, 52 + 22.5 + 52 = 126.5, 126.5 + 73 + 52 = 251.5 and 251.5 + 22.5 + 52
// = 326. The height is 83.4375 for the icon plus 15 for its label, 98.4375. A margin of 20 on each
// side gives 366 by 138.4375, which is written with six significant digits as 138.438.
TEST_F(LayoutTest, AMixerBetweenSourceAndSinkIsDrawnAsWorkedOutByHand) {
  unit("Mixer", "M1");
  stream("S1", "source", "out", "M1", "in");
  stream("S2", "M1", "out", "sink", "in");
  std::string printed;
  const std::string full = draw(false, true, &printed);
  EXPECT_EQ(printed, "Layer 0\n  Vertex 0: SourceVertex\nLayer 1\n  Vertex 0: EdgeLabelDummy[S1]\n"
                     "Layer 2\n  Vertex 0: NormalVertex[M1]\nLayer 3\n"
                     "  Vertex 0: EdgeLabelDummy[S2]\nLayer 4\n  Vertex 0: SinkVertex\n");
  // Both documents must agree on the geometry, so the loop checks them against the same texts.
  // Streams run at half the icon height, 83.4375 / 2 = 41.71875, and their labels are written 15
  // lower, at 56.71875. Label S1 is centred at 52 + 22.5 / 2 = 63.25.
  const std::string tiny = draw(true);
  for (const std::string& svg : {full, tiny}) {
    EXPECT_THAT(svg, HasSubstr("width=\"366\" height=\"138.438\" viewBox=\"-20 -20 366 138.438\""));
    EXPECT_THAT(svg, HasSubstr("x=\"126.5\" y=\"0\" width=\"73\" height=\"83.4375\""));
    EXPECT_THAT(svg, HasSubstr("xlink:href=\"/static/Mixer.png\""));
    EXPECT_THAT(svg, HasSubstr("x=\"63.25\" y=\"56.7188\">S1</text>"));
    EXPECT_THAT(svg, HasSubstr("x=\"262.75\" y=\"56.7188\">S2</text>"));
    EXPECT_THAT(svg, HasSubstr("x=\"163\" y=\"98.4375\">M1</text>"));
  }
  // In the full document the line stops 16 short of its target, which is the length of the
  // arrowhead marker: 126.5 - 16 = 110.5 and 326 - 16 = 310.
  EXPECT_THAT(full, HasSubstr("<path id=\"edge0\" d=\"M 0 41.7188 L 110.5 41.7188\" />"));
  EXPECT_THAT(full, HasSubstr("<path id=\"edge1\" d=\"M 199.5 41.7188 L 310 41.7188\" />"));
  EXPECT_THAT(full, HasSubstr("<rect fill=\"#e1ffff\" stroke=\"none\" x=\"-20\" y=\"-20\" "
                              "width=\"366\" height=\"138.438\" />"));
  EXPECT_THAT(full, HasSubstr("<rect fill=\"#b2ffff\" stroke=\"none\" x=\"0\" y=\"0\" "
                              "width=\"326\" height=\"98.4375\" />"));
  // One red rectangle per layer, at the layers' x.
  for (const std::string x : {"0", "52", "126.5", "251.5", "326"})
    EXPECT_THAT(full, HasSubstr("<rect fill=\"none\" stroke=\"red\" x=\"" + x + "\" y=\"0\""));
  // The tiny document draws the line right up to the unit and places the arrow as a separate
  // shape. The arrow is 16 long and 12 high, so its corner goes to 126.5 - 16 = 110.5 and 41.71875
  // - 6 = 35.71875.
  EXPECT_THAT(
      tiny, HasSubstr("d=\"M 0 41.7188 L 126.5 41.7188 \" />\n"
                      "    <use xlink:href=\"#arrow\" transform=\"translate(110.5 35.7188)\" />"));
  EXPECT_THAT(tiny,
              HasSubstr("d=\"M 199.5 41.7188 L 326 41.7188 \" />\n"
                        "    <use xlink:href=\"#arrow\" transform=\"translate(310 35.7188)\" />"));
  // The red layer rectangles belong to the full document alone.
  EXPECT_THAT(tiny, Not(HasSubstr("stroke=\"red\"")));
}

TEST_F(LayoutTest, VerticesTakeTheirClassAndGeometryFromTheirUnit) {
  unittest::TestFlowsheet host;
  Graph g;
  // Vertices are numbered in the order in which they are added, so graph[0] to graph[3] below
  // follow this list and graph[4] is the tall unit. The near misses "Source" and "sources" show
  // that the tag must match "source" exactly, case included, to become the source vertex.
  for (const std::string tag : {"source", "Source", "sources", "ABCDEFGHIJ"})
    g.addVertex(&host.unit<Mixer>(Defaults(tag, "unit")));
  Mixer& tall = host.unit<Mixer>(Defaults("T", "unit"));
  // An icon 60 high makes the port positions checked further down come out as round numbers.
  tall.setIcon("Tall", 40, 60);
  g.addVertex(&tall);
  Layout layout(g);
  const auto& graph = layout.graph();
  EXPECT_EQ(graph[0]->print(), "SourceVertex");
  EXPECT_EQ(graph[1]->print(), "NormalVertex[Source]");
  EXPECT_EQ(graph[2]->print(), "NormalVertex[sources]");
  Layout::Vertex& wide = *graph[3];
  // The ten characters of the tag take 11.25 each, 112.5 in all, which is more than the icon's 73.
  // The label then sets the width of the vertex, and the icon is centred in it, leaving (112.5 -
  // 73) / 2 = 19.75 on its west side.
  EXPECT_DOUBLE_EQ(wide.width(), 112.5);
  EXPECT_DOUBLE_EQ(wide.border(VertexBase::west) - wide.x, 19.75);
  EXPECT_DOUBLE_EQ(wide.height(), 83.4375 + 15);
  // A port on the south side adds 21 to the height, on top of the icon and the 15 for the label.
  wide.ports[VertexBase::south] = 1;
  EXPECT_DOUBLE_EQ(wide.height(), 83.4375 + 15 + 21);
  Layout::Vertex& t = *graph[4];
  // Three ports divide the icon's height of 60 into parts of 20, and each port sits in the middle
  // of its part: 10, 30 and 50.
  t.ports[VertexBase::east] = 3;
  EXPECT_DOUBLE_EQ(t.edgeShift(VertexBase::east, 0), 10);
  EXPECT_DOUBLE_EQ(t.edgeShift(VertexBase::east, 1), 30);
  EXPECT_DOUBLE_EQ(t.edgeShift(VertexBase::east, 2), 50);
  // A label without text takes no width but still keeps the height of one line.
  const Layout::EdgeLabelDummy empty("", 0, &layout);
  EXPECT_DOUBLE_EQ(empty.width(), 0);
  EXPECT_DOUBLE_EQ(empty.height(), 15);
  // A tag that belongs to no stream is reported by the return value, not by an exception.
  EXPECT_FALSE(layout.markBackward("nothing"));
}

// ---- layering ---------------------------------------------------------------------------------

struct LayeringCase {
  std::string name;
  std::function<void(LayoutTest&)> build;
  // Each entry is compared with the complete list from layersOf, so a missing or surplus dummy
  // fails the case. Vertices that a case does not list are not checked.
  std::vector<std::pair<std::string, std::vector<unsigned>>> layers; // print -> layers
};

void PrintTo(const LayeringCase& c, std::ostream* out) {
  *out << c.name;
}

// The using declarations and flowsheet() make protected members of LayoutTest public, because the
// build functions are free functions and lambdas outside the class.
class LayeringTest : public LayoutTest, public ::testing::WithParamInterface<LayeringCase> {
 public:
  using LayoutTest::stream;
  using LayoutTest::unit;
  TestFlowSheet& flowsheet() { return *fs; }
};

// The flowsheet must be complete before the Layout is built from its graph, and the layers can be
// read once run has returned.
TEST_P(LayeringTest, VerticesStandInTheirLayers) {
  GetParam().build(*this);
  Layout layout(graph());
  layout.run();
  for (const auto& [print, layers] : GetParam().layers)
    EXPECT_EQ(layersOf(layout, print), layers) << print;
}

void divider(LayoutTest& t, const std::string& tag) {
  // The cast is not checked at run time. It holds because this helper is called from the cases of
  // LayeringTest, whose fixture object is a LayeringTest.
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
      // U has no inlet yet stands in layer 1, since layer 0 belongs to the source. The path over A
      // puts A in layer 3 and the sink in layer 5, so UO has to cross layers 2, 3 and 4. Its label
      // takes the last of them and plain dummies take the other two.
      auto& l = static_cast<LayeringTest&>(t);
      divider(t, "U"); l.unit("Mixer", "A");
      l.stream("UA", "U", "out", "A", "in"); l.stream("AO", "A", "out", "sink", "in");
      l.stream("UO", "U", "out", "sink", "in"); },
    .layers = {{"NormalVertex[U]", {1}}, {"NormalVertex[A]", {3}}, {"SinkVertex", {5}},
               {"LongEdgeDummy[UO]", {2, 3}}, {"EdgeLabelDummy[UO]", {4}}}},
  LayeringCase{.name = "LongStreamToAUnitHasItsLabelAfterItsSource",
    .build = [](LayoutTest& t) {
      // B stands in layer 2 behind the label of F, so C comes to stand in layer 4. UC starts at U
      // in layer 1 and crosses layers 2 and 3; here the label comes first and the dummy after it,
      // the reverse of a stream into the sink.
      auto& l = static_cast<LayeringTest&>(t);
      l.unit("Mixer", "U"); l.unit("Mixer", "B"); l.unit("Mixer", "C");
      l.stream("F", "source", "out", "B", "in"); l.stream("BC", "B", "out", "C", "in");
      l.stream("UC", "U", "out", "C", "in"); },
    .layers = {{"NormalVertex[U]", {1}}, {"NormalVertex[C]", {4}}, {"SinkVertex", {5}},
               {"EdgeLabelDummy[UC]", {2}}, {"LongEdgeDummy[UC]", {3}}}},
  LayeringCase{.name = "UnitsJoinedToNothingShareLayerOneWithTheSink",
    .build = [](LayoutTest& t) {
      // With no streams there are no labels to separate the layers, so two layers are enough for
      // the terminals and both units.
      auto& l = static_cast<LayeringTest&>(t); l.unit("Mixer", "M1"); l.unit("Mixer", "M2"); },
    .layers = {{"SourceVertex", {0}}, {"NormalVertex[M1]", {1}}, {"NormalVertex[M2]", {1}},
               {"SinkVertex", {1}}}},
  LayeringCase{.name = "ParallelStreamsStackTheirLabelsInOneLayer",
    .build = [](LayoutTest& t) {
      // D stands in layer 1 and M in layer 3. The second stream adds another label to layer 2 but
      // no further layer.
      auto& l = static_cast<LayeringTest&>(t);
      divider(t, "D"); l.unit("Mixer", "M");
      l.stream("P1", "D", "out", "M", "in"); l.stream("P2", "D", "out", "M", "in"); },
    .layers = {{"EdgeLabelDummy[P1]", {2}}, {"EdgeLabelDummy[P2]", {2}}, {"NormalVertex[M]", {3}}}}
), [](const auto& info) { return info.param.name; });
// clang-format on

TEST_F(LayoutTest, AnUncutRecycleIsNoDag) {
  // S1 and R lead from M1 to D1 and back. Since R is neither cut nor reversed, no order of layers
  // can have every stream pointing forward.
  unit("Mixer", "M1");
  fs->addUnit("Divider", Defaults("D1", "d").replaceInteger("nOutlets", 2));
  stream("S1", "M1", "out", "D1", "in");
  stream("R", "D1", "out", "M1", "in");
  stream("P", "D1", "out", "sink", "in");
  Layout layout(graph());
  try {
    layout.run();
    // Reaching this statement means that run accepted the cycle. The exact text of the exception
    // is compared below, so a different error fails the test as well.
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "The graph must be a DAG.");
  }
}

// A separator whose every port sits on its north side.
class NorthSeparator : public Separator {
 public:
  // Model and VertexBase are virtual bases, so the most derived class has to construct them
  // itself. The same arguments go to each base.
  NorthSeparator(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        Separator(defaults, id, store, parent, root) {}
  const std::string& type() const override {
    // The function returns a reference, so the string has to outlive the call; being static, it is
    // built once.
    static const std::string name = "NorthSeparator";
    return name;
  }
  // The port name is ignored, so inlets and outlets alike end up on the north side.
  Location locationFromPort(const std::string&) const override { return north; }
};

TEST_F(LayoutTest, NorthernPortsGetOneDummyPerPairOfEnds) {
  // The static local registers the type once per process, even when the test is repeated within
  // the same run.
  static const bool registered = [] {
    NodeFactory::registerType<NorthSeparator>("NorthSeparator", "separator with north ports",
                                              "unit", true, {}, {}, {}, "Separator", 60, 99.985695);
    return true;
  }();
  (void)registered;
  // Two inlets and two outlets make four northern ports. Each dummy serves one inlet and one
  // outlet together, so two dummies are expected below instead of four.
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
    // These are assertions rather than expectations because the checks after them dereference the
    // first in-edge and the first out-edge, which exist only if the degrees are not zero.
    ASSERT_EQ(boost::in_degree(v, g), 1u) << g[v]->print();
    ASSERT_EQ(boost::out_degree(v, g), 1u) << g[v]->print();
    // Through a dummy the streams run level like through any long stream: in from the west and out
    // to the east.
    EXPECT_EQ(g[*boost::in_edges(v, g).first].targetLocation, VertexBase::west);
    EXPECT_EQ(g[*boost::out_edges(v, g).first].sourceLocation, VertexBase::east);
  }
  EXPECT_EQ(dummies, 2u);
  // The same sheet also goes through printSvg, so the writer is shown to cope with northern ports
  // too.
  EXPECT_THAT(draw(false), HasSubstr("data-type=\"NorthSeparator\""));
}

// ---- placement and channels -------------------------------------------------------------

// The vertex printed as `print`.
const Layout::Vertex& vertexOf(const Layout& layout, const std::string& print) {
  // The first match in vertex order is returned, so the text should be unique, as unit and
  // terminal texts are here. A missing vertex throws, which spares the callers a null check.
  for (const auto v : boost::make_iterator_range(boost::vertices(layout.graph())))
    if (layout.graph()[v]->print() == print) return *layout.graph()[v];
  throw std::runtime_error("no vertex " + print);
}

TEST_F(LayoutTest, AStraightChainKeepsItsStreamsLevelInEveryCandidate) {
  unit("Mixer", "A");
  // A mixer and a separator have icons of different heights, so their ports lie at different
  // distances from the top of the vertex.
  fs->addUnit("Separator", Defaults("B", "separator").replaceInteger("nOutlets", 2));
  stream("F", "source", "out", "A", "in");
  stream("S", "A", "out", "B", "in");
  stream("P", "B", "out", "sink", "in");
  stream("Q", "B", "out", "sink", "in");
  Layout layout(graph());
  layout.run();
  const Layout::Vertex& a = vertexOf(layout, "NormalVertex[A]");
  const Layout::Vertex& b = vertexOf(layout, "NormalVertex[B]");
  // With equal heights the check below would also pass if the layout merely aligned the tops, so
  // the difference is asserted first.
  ASSERT_NE(a.height(), b.height());
  // The candidates are top edges. A level stream therefore needs equal sums of top and port shift
  // at its two ends, not equal tops. The four candidates are checked one by one, before any choice
  // or mean of them can hide a slant.
  for (std::size_t k = 0; k < 4; ++k)
    EXPECT_NEAR(a.candidates[k] + a.edgeShift(VertexBase::east, 0),
                b.candidates[k] + b.edgeShift(VertexBase::west, 0), 1e-9)
        << "candidate " << k;
}

// The drawing's settings, as FlowSheet::printSvg gives them.
void drawingSettings(Layout& layout) {
  // These calls have to come before run, which uses the values to place vertices and size
  // channels.
  layout.setMargin(20.0);
  layout.setBalanced(false);
  layout.setMinimumVertexSpacing(10.0);
  layout.setMinimumChannelWidth(20.0);
  layout.setTrackSpacing(10.0);
}

struct PlacementCase {
  std::string name;
  // The function takes the common base LayoutTest, so that one builder can serve several suites;
  // placement gives it access to the members it needs.
  std::function<void(LayoutTest&)> build;
};

void PrintTo(const PlacementCase& c, std::ostream* out) {
  *out << c.name;
}

// A layout test whose cases build through a plain reference.
class SheetTest : public LayoutTest {
 public:
  using LayoutTest::stream;
  using LayoutTest::unit;
  // Gives the builder functions, which are not members, access to the protected flowsheet.
  TestFlowSheet& flowsheet() { return *fs; }
};

// Each case of this suite goes through every test written with TEST_P for it, so a new builder is
// checked for spacing, choice of candidate, balance and tracks at once.
class PlacementTest : public SheetTest, public ::testing::WithParamInterface<PlacementCase> {};

SheetTest& placement(LayoutTest& t) {
  // This is an unchecked cast. It is valid for PlacementTest, BlockTest and ChannelTest, which
  // derive from SheetTest, but not for LayeringTest or the writer fixtures.
  return static_cast<SheetTest&>(t);
}

// Gives five layers: source, label, mixer, label, sink. The block and channel suites use the same
// sheet.
void mixerChain(LayoutTest& t) {
  auto& p = placement(t);
  p.unit("Mixer", "M1");
  p.stream("S1", "source", "out", "M1", "in");
  p.stream("S2", "M1", "out", "sink", "in");
}

// A divider whose four outlets feed four separators stacked in one layer:
// three of the four streams run slanted through the channel before them.
void fanOut(LayoutTest& t) {
  // The layers begin with the source in 0, F in 1, the divider in 2, the labels of A1 to A4 in 3
  // and the separators in 4. ChannelTest relies on this numbering when it looks at channel 3.
  auto& p = placement(t);
  p.flowsheet().addUnit("Divider", Defaults("D", "d").replaceInteger("nOutlets", 4));
  p.stream("F", "source", "out", "D", "in");
  for (const std::string n : {"1", "2", "3", "4"}) {
    p.flowsheet().addUnit("Separator", Defaults("E" + n, "s").replaceInteger("nOutlets", 2));
    p.stream("A" + n, "D", "out", "E" + n, "in");
    p.stream("P" + n, "E" + n, "out", "sink", "in");
    p.stream("Q" + n, "E" + n, "out", "sink", "in");
  }
}

// Stages of a mixer and a divider or degasser; each divider's second
// outlet a torn recycle, a branch to the sink or a bypass, at random. The
// cuts are joined and reversed as the drawing does.
void generated(LayoutTest& t, unsigned seed, unsigned stages) {
  auto& p = placement(t);
  TestFlowSheet& f = p.flowsheet();
  // The sequence of mt19937 is laid down by the standard, and the numbers are reduced with %
  // rather than by a library distribution, whose results may differ between implementations. A
  // seed therefore gives the same sheet on every platform.
  std::mt19937 random(seed);
  auto mixer = [](unsigned i) { return "M" + std::to_string(i); };
  auto second = [](unsigned i) { return "X" + std::to_string(i); };
  std::vector<bool> divider(stages);
  for (unsigned i = 0; i < stages; ++i) {
    // About two stages in three get a divider. The kind is stored because the streams are added in
    // a second pass, when all units exist.
    divider[i] = random() % 3 != 0;
    f.addUnit("Mixer", Defaults(mixer(i), "mixer"));
    if (divider[i])
      f.addUnit("Divider", Defaults(second(i), "divider").replaceInteger("nOutlets", 2));
    else
      f.addUnit("Degasser", Defaults(second(i), "degasser"));
  }
  std::vector<std::string> cuts;
  p.stream("F", "source", "out", mixer(0), "in");
  for (unsigned i = 0; i < stages; ++i) {
    const std::string n = std::to_string(i);
    // The last stage has no mixer after it and goes to the sink.
    const std::string next = i + 1 < stages ? mixer(i + 1) : "sink";
    p.stream("S" + n, mixer(i), "out", second(i), "in");
    p.stream("P" + n, second(i), divider[i] ? "out" : "condensate", next, "in");
    // The number is drawn for a degasser as well, though its second outlet, the vapor, goes to the
    // sink whatever the value.
    const unsigned choice = random() % 3;
    if (!divider[i]) {
      p.stream("V" + n, second(i), "vapor", "sink", "in");
    } else if (choice == 0) {
      // The target is any mixer from 0 to i, so the recycle may return to an earlier stage or to
      // the mixer of its own. Either way it closes a cycle and is noted for cutting.
      p.stream("R" + n, second(i), "out", mixer(random() % (i + 1)), "in");
      cuts.push_back("R" + n);
    } else if (choice == 1 && i + 2 < stages) {
      // A bypass skips at least the next mixer. The condition i + 2 < stages keeps the divisor
      // above zero: with 8 stages, i = 5 gives 7 + random() % 1, the last mixer, while i = 6 falls
      // through to the sink.
      p.stream("B" + n, second(i), "out", mixer(i + 2 + random() % (stages - i - 2)), "in");
    } else {
      p.stream("W" + n, second(i), "out", "sink", "in");
    }
  }
  // Every recycle is cut before the first one is joined again, so each cut is added to a complete
  // sheet.
  for (const std::string& cut : cuts)
    f.addCut(cut);
  for (const std::string& cut : cuts) {
    f.removeCut(cut);
    // Reversed, the recycle runs from a mixer to the second unit of the same or a later stage,
    // which is forward. That leaves the graph without cycles, as Layout::run demands. The edge is
    // looked up by the stream's tag, so the cut is removed first.
    f.bookkeeping().taskGraph().revertEdge(cut);
  }
}

TEST_P(PlacementTest, VerticesOfALayerKeepTheirSpacingInEveryCandidate) {
  GetParam().build(*this);
  Layout layout(graph());
  drawingSettings(layout);
  layout.run();
  const auto& g = layout.graph();
  for (const auto& layer : layout.layers())
    for (std::size_t p = 1; p < layer.size(); ++p)
      for (std::size_t k = 0; k < 4; ++k) {
        // The order within a layer runs from top to bottom. The gap is measured from the lower
        // edge of one vertex to the top of the next and may not fall below the 10 set in
        // drawingSettings; 1e-9 allows for rounding.
        const Layout::Vertex& above = *g[layer[p - 1]];
        const Layout::Vertex& below = *g[layer[p]];
        EXPECT_GE(below.candidates[k] - above.candidates[k] - above.height(), 10.0 - 1e-9)
            << above.print() << " over " << below.print() << " in candidate " << k;
      }
}

TEST_P(PlacementTest, WithoutBalanceEveryVertexTakesTheCandidateOfSmallestExtent) {
  GetParam().build(*this);
  Layout layout(graph());
  drawingSettings(layout);
  layout.run();
  const auto& g = layout.graph();
  // The extent of a candidate is taken as the largest top coordinate in it, without the height of
  // the vertex. The test has to measure it as the layout does, or it would expect a different
  // candidate.
  std::array<double, 4> extent{};
  for (const auto v : boost::make_iterator_range(boost::vertices(g)))
    for (std::size_t k = 0; k < 4; ++k)
      extent[k] = std::max(extent[k], g[v]->candidates[k]);
  // min_element returns the first of equal values, so on a tie the candidate with the lower index
  // is expected.
  const auto best = static_cast<std::size_t>(
      std::distance(extent.begin(), std::min_element(extent.begin(), extent.end())));
  for (const auto v : boost::make_iterator_range(boost::vertices(g)))
    EXPECT_EQ(g[v]->y, g[v]->candidates[best]) << g[v]->print();
}

TEST_P(PlacementTest, BalancedPlacementStartsAtZeroBetweenTheMiddleCandidates) {
  GetParam().build(*this);
  // The settings are left as they are, since drawingSettings would turn balancing off; the
  // assertion below confirms that balancing is on initially.
  Layout layout(graph());
  layout.run();
  ASSERT_TRUE(layout.balanced());
  const auto& g = layout.graph();
  double top = std::numeric_limits<double>::max();
  std::optional<double> offset;
  for (const auto v : boost::make_iterator_range(boost::vertices(g))) {
    const Layout::Vertex& vertex = *g[v];
    // The four values must be in ascending order after the run, as the middle two are then simply
    // those at index 1 and 2. For 0, 10, 30 and 40 the mean is 20.
    EXPECT_TRUE(std::is_sorted(vertex.candidates.begin(), vertex.candidates.end()))
        << vertex.print();
    top = std::min(top, vertex.y);
    // One shift for all: the mean of the two middle candidates, less the top.
    const double shift = (vertex.candidates[1] + vertex.candidates[2]) / 2.0 - vertex.y;
    // The first vertex sets the offset and the others must share it. A single common shift moves
    // the drawing without changing any distance within it.
    if (!offset) offset = shift;
    EXPECT_NEAR(shift, *offset, 1e-9) << vertex.print();
  }
  // The highest vertex must lie at exactly zero, so no tolerance is given here.
  EXPECT_EQ(top, 0.0);
}

// Vertical segments of one channel that overlap lie on different tracks,
// so no two streams are drawn over each other.
TEST_P(PlacementTest, OverlappingSegmentsOfAChannelLieOnDifferentTracks) {
  GetParam().build(*this);
  Layout layout(graph());
  drawingSettings(layout);
  layout.run();
  // An edge whose ends are at the same height needs no vertical segment and therefore no track, so
  // it is left out.
  std::vector<const Layout::Edge*> slanted;
  for (const auto e : boost::make_iterator_range(boost::edges(layout.graph())))
    if (layout.graph()[e].sourceY != layout.graph()[e].targetY)
      slanted.push_back(&layout.graph()[e]);
  for (std::size_t i = 0; i < slanted.size(); ++i)
    for (std::size_t j = i + 1; j < slanted.size(); ++j) {
      const Layout::Edge& a = *slanted[i];
      const Layout::Edge& b = *slanted[j];
      // The intervals are closed, so segments that merely touch count as overlapping: 0 to 20 and
      // 20 to 60 must be kept apart, 0 to 20 and 40 to 60 need not. The ends are ordered first
      // because a stream may run upwards or downwards.
      const bool overlap = std::min(a.sourceY, a.targetY) <= std::max(b.sourceY, b.targetY) &&
                           std::min(b.sourceY, b.targetY) <= std::max(a.sourceY, a.targetY);
      if (overlap) {
        // The x positions are those in the drawing, not track numbers. Edges of different channels
        // are compared as well, but they already differ in x.
        EXPECT_NE(a.segmentX, b.segmentX) << a.tag << " and " << b.tag;
      }
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, PlacementTest, ::testing::Values(
  PlacementCase{.name = "MixerChain", .build = mixerChain},
  PlacementCase{.name = "FanOut", .build = fanOut},
  PlacementCase{.name = "Plant", .build = [](LayoutTest& t) {
    // M1, D1, G1 and SEP stand in layers 2, 4, 6 and 8 and the sink in layer 10. W leaves from D1
    // and V from G1, so both pass the later units on their way to the sink, which gives the
    // placement long streams beside the main chain.
    auto& f = placement(t).flowsheet();
    f.addUnit("Mixer", Defaults("M1", "mixer"));
    f.addUnit("Divider", Defaults("D1", "divider").replaceInteger("nOutlets", 2));
    f.addUnit("Degasser", Defaults("G1", "degasser"));
    f.addUnit("Separator", Defaults("SEP", "separator").replaceInteger("nOutlets", 2));
    auto& p = placement(t);
    p.stream("F1", "source", "out", "M1", "in"); p.stream("F2", "source", "out", "M1", "in");
    p.stream("S1", "M1", "out", "D1", "in"); p.stream("S2", "D1", "out", "G1", "in");
    p.stream("W", "D1", "out", "sink", "in"); p.stream("V", "G1", "vapor", "sink", "in");
    p.stream("L", "G1", "condensate", "SEP", "in");
    p.stream("P1", "SEP", "out", "sink", "in"); p.stream("P2", "SEP", "out", "sink", "in"); }},
  PlacementCase{.name = "Generated1", .build = [](LayoutTest& t) { generated(t, 1, 8); }},
  PlacementCase{.name = "Generated2", .build = [](LayoutTest& t) { generated(t, 2, 15); }},
  PlacementCase{.name = "Generated3", .build = [](LayoutTest& t) { generated(t, 3, 25); }},
  PlacementCase{.name = "Generated4", .build = [](LayoutTest& t) { generated(t, 4, 40); }}
), [](const auto& info) { return info.param.name; });
// clang-format on

struct BlockCase {
  std::string name;
  std::function<void(LayoutTest&)> build;
  // The number of layers is asserted before the blocks are looked at, so a change in the layering
  // shows up as such and not as a wrong block.
  std::size_t layers;
  bool blocks;
};

void PrintTo(const BlockCase& c, std::ostream* out) {
  *out << c.name;
}

class BlockTest : public SheetTest, public ::testing::WithParamInterface<BlockCase> {};

// A block is a chain of vertices aligned to one another; with fewer than
// four layers there is nothing between the terminals to align.
TEST_P(BlockTest, BlocksFormFromFourLayersOn) {
  GetParam().build(*this);
  Layout layout(graph());
  drawingSettings(layout);
  layout.run();
  ASSERT_EQ(layout.layers().size(), GetParam().layers);
  // A vertex that belongs to no chain has itself as both align and root. One vertex that differs
  // in either is enough to show that a block was formed.
  bool aligned = false;
  for (const auto v : boost::make_iterator_range(boost::vertices(layout.graph())))
    aligned = aligned || layout.graph()[v]->align != v || layout.graph()[v]->root != v;
  EXPECT_EQ(aligned, GetParam().blocks);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, BlockTest, ::testing::Values(
  BlockCase{.name = "SourceStraightToSink", .build = [](LayoutTest& t) {
    placement(t).stream("S", "source", "out", "sink", "in"); }, .layers = 3, .blocks = false},
  BlockCase{.name = "TwoParallelStreams", .build = [](LayoutTest& t) {
    // The second stream puts another label in layer 1 and leaves the number of layers at three.
    placement(t).stream("S", "source", "out", "sink", "in");
    placement(t).stream("T", "source", "out", "sink", "in"); }, .layers = 3, .blocks = false},
  BlockCase{.name = "MixerChain", .build = mixerChain, .layers = 5, .blocks = true}
), [](const auto& info) { return info.param.name; });
// clang-format on

struct ChannelCase {
  std::string name;
  std::function<void(LayoutTest&)> build;
  bool drawing; // the drawing's settings, else the initial ones
  // Channel c lies between layers c - 1 and c, so the index must be at least 1.
  unsigned channel;
  unsigned tracks;
  double width;
};

void PrintTo(const ChannelCase& c, std::ostream* out) {
  *out << c.name;
}

class ChannelTest : public SheetTest, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(ChannelTest, AChannelIsAsWideAsItsTracksNeed) {
  GetParam().build(*this);
  Layout layout(graph());
  // Settings take effect through run, so they are chosen before it. Without this call the layout
  // keeps the values it was constructed with.
  if (GetParam().drawing) drawingSettings(layout);
  layout.run();
  const unsigned c = GetParam().channel;
  ASSERT_EQ(layout.tracks()[c], GetParam().tracks);
  // The width is the gap between the right edge of one layer and the left edge of the next.
  // Channel 1 of the mixer chain gives 52 - 0 - 0 = 52. Under the drawing's settings each further
  // track adds the track spacing of 10, so three tracks need 52 + 2 * 10 = 72.
  EXPECT_DOUBLE_EQ(layout.layerX()[c] - layout.layerX()[c - 1] - layout.layerWidth()[c - 1],
                   GetParam().width);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, ChannelTest, ::testing::Values(
  ChannelCase{.name = "OneTrackUnderTheDrawingSettings", .build = mixerChain, .drawing = true,
              .channel = 1, .tracks = 1, .width = 52},
  ChannelCase{.name = "ThreeTracksUnderTheDrawingSettings", .build = fanOut, .drawing = true,
              .channel = 3, .tracks = 3, .width = 72},
  ChannelCase{.name = "OneTrackUnderTheInitialSettings", .build = mixerChain, .drawing = false,
              .channel = 1, .tracks = 1, .width = 62}
), [](const auto& info) { return info.param.name; });
// clang-format on

// Segments of one channel given by their ends; the track each gets.
struct TrackCase {
  std::string name;
  std::vector<Layout::Edge> segments; // in collection order
  // Has one entry per segment, in the same order as `segments`.
  std::vector<unsigned> tracks;
  // The value returned by assignChannelTracks, that is, the number of tracks in use, which is one
  // more than the highest track number.
  std::int32_t count;
};

void PrintTo(const TrackCase& c, std::ostream* out) {
  *out << c.name;
}

class TrackTest : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackTest, SegmentsGetTheirTracks) {
  // The parameter is const while the assignment writes the track into each edge, so the test works
  // on a copy. The pointers taken next stay valid because the copy is not resized afterwards.
  std::vector<Layout::Edge> segments = GetParam().segments;
  std::vector<Layout::Edge*> pointers;
  for (Layout::Edge& e : segments)
    pointers.push_back(&e);
  // Of segments 0 to 100 and 30 to 60, the inner one is expected on track 0 and the outer one on
  // track 1, a count of 2. A straight segment such as 10 to 10 is expected at track 0 without
  // adding to the count.
  EXPECT_EQ(Layout::assignChannelTracks(pointers), GetParam().count);
  for (std::size_t i = 0; i < segments.size(); ++i)
    EXPECT_EQ(segments[i].track, GetParam().tracks[i]) << "segment " << i;
}

// Sets just the two ends; the other members keep the values of a default-constructed edge.
Layout::Edge segment(double from, double to) {
  Layout::Edge e;
  e.sourceY = from;
  e.targetY = to;
  return e;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, TrackTest, ::testing::Values(
  TrackCase{.name = "InnerSegmentGoesLeftOfTheOuterOne",
            .segments = {segment(0, 100), segment(30, 60)}, .tracks = {1, 0}, .count = 2},
  TrackCase{.name = "SeparateSegmentsShareATrack",
            .segments = {segment(0, 20), segment(40, 60)}, .tracks = {0, 0}, .count = 1},
  TrackCase{.name = "StraightSegmentsTakeNoPart",
            .segments = {segment(10, 10), segment(0, 100)}, .tracks = {0, 0}, .count = 1}
), [](const auto& info) { return info.param.name; });
// clang-format on

// Random conflict graphs, with opposite pairs of every weight: after the
// removal every edge points to a larger position and no edge is lost.
TEST(GreedyCycleRemoval, LeavesEveryEdgePointingForward) {
  // The fixed seed makes a failure repeatable, and the round in the messages tells which graph
  // caused it.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    // Gives 2 to 11 vertices, so at least one pair is available for edges.
    const std::size_t n = 2 + random() % 10;
    Layout::ConflictGraph graph(n);
    // The removal may turn edges round, so each is recorded with its smaller end first, whatever
    // its direction. A multiset is needed because an opposite pair of equal weight, such as 2 to 5
    // and 5 to 2 with weight 1, gives the tuple (2, 5, 1) twice.
    std::multiset<std::tuple<std::size_t, std::size_t, std::int32_t>> before;
    const std::int32_t weights[] = {0, 1, 10};
    for (std::size_t u = 0; u < n; ++u)
      for (std::size_t w = 0; w < n; ++w)
        if (u != w && random() % 3 == 0) {
          const std::int32_t weight = weights[random() % 3];
          boost::add_edge(u, w, weight, graph);
          before.emplace(std::min(u, w), std::max(u, w), weight);
        }
    GreedyCycleRemoval removal(graph);
    removal.run();
    // This is a copy, since it is sorted further down. The comparison of edge directions needs the
    // unsorted positions, indexed by vertex.
    std::vector<std::int32_t> positions = removal.positions();
    std::multiset<std::tuple<std::size_t, std::size_t, std::int32_t>> after;
    for (const auto e : boost::make_iterator_range(boost::edges(graph))) {
      const auto u = boost::source(e, graph);
      const auto w = boost::target(e, graph);
      EXPECT_LT(positions[u], positions[w]) << "round " << round;
      after.emplace(std::min(u, w), std::max(u, w), graph[e]);
    }
    EXPECT_EQ(after, before) << "round " << round;
    // After sorting, the value at each index must equal the index. This shows that the positions
    // are a permutation of 0 to n - 1, with no gap and no duplicate.
    std::sort(positions.begin(), positions.end());
    for (std::size_t v = 0; v < n; ++v)
      ASSERT_EQ(positions[v], static_cast<std::int32_t>(v)) << "round " << round;
  }
}

// ---- writers ----------------------------------------------------------------------------

// A stream drawn in the colour and line width its description gives as
// "<colour> <width>".
class PaintedStream : public StreamSimple<1, 0, 0> {
 public:
  // Model is a virtual base and has to be constructed here, in the most derived class.
  PaintedStream(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), StreamSimple<1, 0, 0>(defaults, id, store, parent,
                                                                        root) {}
  const std::string& type() const override {
    static const std::string name = "PaintedStream";
    return name;
  }
  // The description is split at its first space, so "blue 2.9" gives the colour "blue" and the
  // width 2.9. The space is required: without it the width would be parsed from the whole text,
  // and std::stod throws on a colour name.
  std::string color() const override { return description().substr(0, description().find(' ')); }
  double width() const override {
    return std::stod(description().substr(description().find(' ') + 1));
  }
};

// A separator whose inlets sit on its south side.
class SouthInletSeparator : public Separator {
 public:
  SouthInletSeparator(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        Separator(defaults, id, store, parent, root) {}
  const std::string& type() const override {
    static const std::string name = "SouthInletSeparator";
    return name;
  }
  Location locationFromPort(const std::string& port) const override {
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for the prefix "in". Ports with other names go to the east side.
    return port.rfind("in", 0) == 0 ? south : east;
  }
};

// SetUp calls this before every writer test, and the static local lets the registration happen on
// the first call only.
void registerWriterTypes() {
  static const bool registered = [] {
    NodeFactory::registerType<PaintedStream>("PaintedStream", "stream of a given colour", "stream",
                                             false, {}, {}, {}, "", 100.0, 100.0);
    NodeFactory::registerType<SouthInletSeparator>("SouthInletSeparator",
                                                   "separator with south inlets", "unit", true, {},
                                                   {}, {}, "Separator", 60, 99.985695);
    return true;
  }();
  (void)registered;
}

// A layout of the fixture's flowsheet under the drawing's settings, run,
// with the streams `backward` marked; what each writer makes of it.
struct Written {
  // The layout is kept together with its output because tests go on to ask it for layers, vertex
  // borders and layer positions.
  std::unique_ptr<Layout> layout;
  Layout::Drawing drawing;
  std::string full;
  std::string tiny;
};

class WriterTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    // The types must be registered before a test adds a unit or stream of them by name.
    registerWriterTypes();
  }
  void painted(const std::string& tag, const std::string& paint, const std::string& from,
               const std::string& fromPort, const std::string& to, const std::string& toPort) {
    // The paint travels in the stream's description, from which PaintedStream reads its colour and
    // width.
    fs->addStream("PaintedStream", Defaults(tag, paint), from, fromPort, to, toPort);
  }
  Written write(const std::vector<std::string>& backward = {}, bool raster = true) {
    Written w;
    w.layout = std::make_unique<Layout>(graph());
    // Streams are marked before run. The expectation catches a mistyped tag, which would otherwise
    // leave the stream drawn forward without notice.
    for (const std::string& tag : backward)
      EXPECT_TRUE(w.layout->markBackward(tag)) << tag;
    w.layout->setMargin(20.0);
    w.layout->setBalanced(false);
    w.layout->setMinimumVertexSpacing(10.0);
    w.layout->setMinimumChannelWidth(20.0);
    w.layout->setTrackSpacing(10.0);
    w.layout->run();
    // The drawing and both documents come from the same finished layout, so coordinates read from
    // `drawing` can be compared with the texts.
    w.layout->buildDrawing(w.drawing, raster);
    std::ostringstream full;
    w.layout->printSvg(full, raster);
    w.full = full.str();
    std::ostringstream tiny;
    w.layout->printSvgTiny(tiny, raster);
    w.tiny = tiny.str();
    return w;
  }
  // Inside the writer fixtures this member hides the free function of the same name. It builds the
  // same chain, but from painted streams, so that the style of each can be chosen.
  void mixerChain(const std::string& first = "blue 2", const std::string& second = "blue 2") {
    unit("Mixer", "M1");
    painted("S1", first, "source", "out", "M1", "in");
    painted("S2", second, "M1", "out", "sink", "in");
  }
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character after the last match, so overlapping matches count too: "aa"
  // occurs twice in "aaa".
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

std::string number(double value) {
  // A stream prints six significant digits by default, so 41.71875 becomes 41.7188, the form found
  // in the documents. std::to_string would give 41.718750 instead.
  std::ostringstream out;
  out << value;
  return out.str();
}

// The drawn path of the stream tagged `tag`.
const Layout::Drawing::Path& pathOf(const Written& w, const std::string& tag) {
  // The result refers into w.drawing, so `w` has to outlive it. A tag without a path throws and
  // thereby fails the test.
  for (const auto& path : w.drawing.paths)
    if (path.tag == tag) return path;
  throw std::runtime_error("no path " + tag);
}

struct WriterCase {
  std::string name;
  std::function<void(WriterTest&)> build;
  // Tags of streams drawn against their direction. For S1 the line in the full document starts at
  // x = 16 to make room for the head. In the tiny one the arrow is turned by 180 degrees about its
  // corner and moved to (16, 41.71875 + 6), which puts its tip at (0, 41.71875).
  std::vector<std::string> backward;
  // Texts each document holds (full, tiny) and texts it must not hold.
  std::function<std::vector<std::string>(const Written&)> full;
  // The expected texts are functions of the result, so a case can compute them from coordinates of
  // the finished drawing instead of fixing them in advance.
  std::function<std::vector<std::string>(const Written&)> tiny;
  // Checked against both documents.
  std::vector<std::string> absent;
};

void PrintTo(const WriterCase& c, std::ostream* out) {
  *out << c.name;
}

class WriterTableTest : public WriterTest, public ::testing::WithParamInterface<WriterCase> {
 public:
  using WriterTest::mixerChain;
  using WriterTest::painted;
  using WriterTest::unit;
  // Lets the build lambdas, which are outside the class, add units with parameters of their own.
  TestFlowSheet& flowsheet() { return *fs; }
};

TEST_P(WriterTableTest, DocumentsHoldWhatTheLayoutGives) {
  GetParam().build(*this);
  // The layout runs once per case, and the expected texts and both documents are taken from that
  // one result.
  const Written w = write(GetParam().backward);
  for (const std::string& part : GetParam().full(w))
    EXPECT_THAT(w.full, HasSubstr(part));
  for (const std::string& part : GetParam().tiny(w))
    EXPECT_THAT(w.tiny, HasSubstr(part));
  for (const std::string& part : GetParam().absent) {
    EXPECT_THAT(w.full, Not(HasSubstr(part)));
    EXPECT_THAT(w.tiny, Not(HasSubstr(part)));
  }
}

WriterTableTest& table(WriterTest& t) {
  // The cast is unchecked and holds for fixtures of WriterTableTest, the suite whose cases call
  // it.
  return static_cast<WriterTableTest&>(t);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Layout, WriterTableTest, ::testing::Values(
  WriterCase{.name = "OneColourOfWidths2And29SharesOneStyle",
    .build = [](WriterTest& t) {
      auto& w = table(t);
      // The width is cut to a whole number, not rounded, so 2.0 and 2.9 both give 2 and S1 and S2
      // share style0. The text "2.9" must then appear in neither document.
      w.mixerChain("blue 2.0", "blue 2.9");
      // S3 is added last yet is drawn as edge1, ahead of S2, so the style numbers follow the order
      // of the drawn paths and red becomes style1.
      w.painted("S3", "red 2.0", "source", "out", "M1", "in"); },
    .backward = {},
    .full = [](const Written&) { return std::vector<std::string>{
      "  .style0 {\n    stroke: blue;\n    stroke-width: 2;\n  }\n"
      "  .style1 {\n    stroke: red;\n    stroke-width: 2;\n  }\n  </style>\n",
      "<use class=\"forward edge style0\" xlink:href=\"#edge0\" />",
      "<use class=\"forward edge style1\" xlink:href=\"#edge1\" />",
      "<use class=\"forward edge style0\" xlink:href=\"#edge2\" />"}; },
    .tiny = [](const Written&) { return std::vector<std::string>{
      "<path id=\"a0\" fill=\"none\" stroke=\"blue\" stroke-width=\"2\" ",
      "<path id=\"a1\" fill=\"none\" stroke=\"red\" stroke-width=\"2\" ",
      "<path id=\"a2\" fill=\"none\" stroke=\"blue\" stroke-width=\"2\" "}; },
    .absent = {"2.9", ".style2"}},
  WriterCase{.name = "ArrowShapes",
    .build = [](WriterTest& t) { table(t).mixerChain(); },
    .backward = {},
    .full = [](const Written&) { return std::vector<std::string>{
      "    <marker id=\"arrowhead-forward\" markerUnits=\"userSpaceOnUse\" refY=\"6\" refX=\"0\" "
      "markerWidth=\"16\" markerHeight=\"12\" orient=\"auto\">\n"
      "      <path stroke-width=\"0\" fill=\"black\" d=\"M 0 0 L 0 12 L 16 6 Z\" />\n",
      "    <marker id=\"arrowhead-backward\" markerUnits=\"userSpaceOnUse\" refY=\"6\" refX=\"16\" "
      "markerWidth=\"16\" markerHeight=\"12\" orient=\"auto\">\n"
      "      <path stroke-width=\"0\" fill=\"black\" d=\"M 16 0 16 12 0 6 Z\" />\n"}; },
    .tiny = [](const Written&) { return std::vector<std::string>{
      "  <defs>\n    <path id=\"arrow\" stroke-width=\"0\" d=\"M 0 0 L 0 12 L 16 6 Z\" />\n  </defs>\n"}; },
    .absent = {}},
  WriterCase{.name = "BackwardStreamIsShortenedAndHeadedAtItsStart",
    .build = [](WriterTest& t) { table(t).mixerChain(); },
    .backward = {"S1"},
    .full = [](const Written&) { return std::vector<std::string>{
      "<path id=\"edge0\" d=\"M 16 41.7188 L 126.5 41.7188\" />",
      "<use class=\"backward edge style0\" xlink:href=\"#edge0\" />",
      "<path id=\"edge1\" d=\"M 199.5 41.7188 L 310 41.7188\" />",
      "<use class=\"forward edge style0\" xlink:href=\"#edge1\" />"}; },
    .tiny = [](const Written&) { return std::vector<std::string>{
      "d=\"M 0 41.7188 L 126.5 41.7188 \" />\n"
      "    <use xlink:href=\"#arrow\" transform=\"translate(16 47.7188) rotate(180 0.0 0.0)\" />"}; },
    .absent = {}},
  WriterCase{.name = "StreamRisingIntoASouthInletHasItsArrowTurnedUp",
    .build = [](WriterTest& t) {
      auto& w = table(t);
      w.flowsheet().addUnit("SouthInletSeparator",
                            Defaults("N", "south").replaceInteger("nOutlets", 2));
      w.painted("I", "blue 2", "source", "out", "N", "in");
      w.painted("O1", "blue 2", "N", "out", "sink", "in");
      w.painted("O2", "blue 2", "N", "out", "sink", "in"); },
    .backward = {},
    .full = [](const Written&) { return std::vector<std::string>{}; },
    .tiny = [](const Written& w) {
      const auto& points = pathOf(w, "I").points;
      // The last point (px, py) is where the stream meets the inlet from below. Turning the arrow
      // by 270 degrees moves its tip from (16, 6) to (6, -16), and the shift by (px - 6, py + 16)
      // brings that tip to (px, py). The coordinates are read from the drawing because they depend
      // on the placement.
      const auto [px, py] = points.back();
      return std::vector<std::string>{
        "<use xlink:href=\"#arrow\" transform=\"translate(" + number(px - 6) + " " +
        number(py + 16) + ") rotate(270 0.0 0.0)\" />"}; },
    .absent = {}}
), [](const auto& info) { return info.param.name; });
// clang-format on

TEST_F(WriterTest, TinyIdsRunOverThePathsAndThenTheRectangles) {
  registerWriterTypes();
  unit("Mixer", "M1");
  unit("Mixer", "M2");
  painted("S1", "blue 2", "source", "out", "M1", "in");
  painted("S2", "blue 2", "source", "out", "M2", "in");
  painted("S3", "blue 2", "M1", "out", "M2", "in");
  painted("S4", "blue 2", "M2", "out", "sink", "in");
  const Written w = write();
  // Captures the kind of element and its number, so that one pass over the document gives both in
  // the order of writing.
  static const std::regex element(R"re(<(path|rect) id="a(\d+)")re");
  std::vector<std::pair<std::string, unsigned>> ids;
  for (auto it = std::sregex_iterator(w.tiny.begin(), w.tiny.end(), element);
       it != std::sregex_iterator(); ++it)
    ids.emplace_back((*it)[1], std::stoul((*it)[2]));
  // Four streams and two units make six elements.
  ASSERT_EQ(ids.size(), 6u);
  for (unsigned k = 0; k < ids.size(); ++k) {
    // The numbers go on from the paths to the rectangles without starting again: a0 to a3 are
    // paths, a4 and a5 the rectangles of the units.
    EXPECT_EQ(ids[k].first, k < 4 ? "path" : "rect") << k;
    EXPECT_EQ(ids[k].second, k) << k;
  }
}

TEST_F(WriterTest, AStreamThroughSeveralDummiesIsOnePathWithOneId) {
  // U stands in layer 2, A in 4 and the sink in 6. UO therefore crosses layers 3 to 5, with two
  // long-edge dummies and then its label.
  fs->addUnit("Divider", Defaults("U", "U").replaceInteger("nOutlets", 2));
  unit("Mixer", "A");
  painted("F", "blue 2", "source", "out", "U", "in");
  painted("UA", "blue 2", "U", "out", "A", "in");
  painted("AO", "blue 2", "A", "out", "sink", "in");
  painted("UO", "blue 2", "U", "out", "sink", "in");
  const Written w = write();
  // Confirms that the stream really is split into several edges, without which a single path would
  // prove nothing.
  ASSERT_EQ(layersOf(*w.layout, "LongEdgeDummy[UO]").size(), 2u);
  ASSERT_EQ(w.drawing.paths.size(), 4u);
  const auto& path = pathOf(w, "UO");
  // From the divider's outlet to the sink, across both dummies and the label.
  EXPECT_EQ(path.points.front().first,
            vertexOf(*w.layout, "NormalVertex[U]").border(VertexBase::east));
  // The sink has no width, so the x of the last layer is also where the stream ends.
  EXPECT_EQ(path.points.back().first, w.layout->layerX().back());
  const std::string id = "data-id=\"" + std::to_string(fs->at("UO").id()) + "\"";
  // Were each edge between dummies written by itself, the stream's id would appear several times.
  EXPECT_EQ(occurrences(w.full, id), 1u);
  EXPECT_EQ(occurrences(w.tiny, id), 1u);
  // One group for each of the four streams and one for each of the two units; dummies get none.
  EXPECT_EQ(occurrences(w.full, "<g data-id="), 4u + 2u);
}

TEST_F(WriterTest, TheRasterFlagChangesOnlyTheIconExtension) {
  mixerChain();
  // Each call lays out the same flowsheet anew, so the comparison also requires that two runs give
  // identical coordinates.
  const Written raster = write({}, true);
  const Written vector = write({}, false);
  for (const auto& [withPng, withSvg] :
       {std::pair{raster.full, vector.full}, std::pair{raster.tiny, vector.tiny}}) {
    // Without an icon in the text the replacement would change nothing and two equal documents
    // would pass, so its presence is asserted first.
    ASSERT_THAT(withPng, HasSubstr("xlink:href=\"/static/Mixer.png\""));
    EXPECT_EQ(std::regex_replace(withPng, std::regex(R"re(/static/Mixer\.png")re"),
                                 "/static/Mixer.svg\""),
              withSvg);
  }
}

TEST(XmlEscaping, OnlyAmpersandAndAngleBracketsAreEscaped) {
  std::ostringstream out;
  // The input ends in an entity that is already escaped. Its ampersand is escaped again, giving
  // "&amp;amp;", so text must be passed in unescaped and just once. Quotes come through unchanged.
  writeXmlEscaped(out, "a&b<c>\"'&amp;");
  EXPECT_EQ(out.str(), "a&amp;b&lt;c&gt;\"'&amp;amp;");
}

} // namespace
} // namespace flowsheettest::layouttest
