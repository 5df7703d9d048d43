#pragma once
// Layout: the layered left-to-right drawing of one flowsheet graph.
//
// Every unit becomes a layout vertex ("source" and "sink" the terminal
// vertices, every other unit a NormalVertex), every stream an edge of the
// layout's own graph. Layout::run inserts label, long-edge and port dummies,
// assigns layers (columns from the left) and the order within them, places
// the vertices vertically by four-candidate block placement, gives the
// vertical parts of the edges tracks in the channels between the layers and
// places the layers horizontally. The writers turn a finished layout into an
// SVG 1.1 or SVG 1.1 Tiny document.
//
// Coordinates are in the units of the icon sizes: x grows to the right, y
// downward, and a vertex's coordinates are the top-left corner of its box.
// A layout is built, configured, run once and written once or more; the
// flowsheet graph, its units and streams are only read.
//
// Broken internal invariants are reported on standard error with the
// condition and the source file, and stop the program.

#include <boost/bimap.hpp>
#include <boost/graph/adjacency_list.hpp>

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vurex/core/VertexBase.h"

class Graph;

// Writes `text` with "&", "<" and ">" escaped; every other byte unchanged.
void writeXmlEscaped(std::ostream& out, const std::string& text);

class Layout {
 public:
  // The record of one layout edge. The last six fields are the stream's
  // attributes; every piece of a split edge gets a copy of them.
  struct Edge {
    bool mark = false;
    unsigned sourcePosition = 0;
    unsigned targetPosition = 0;
    unsigned track = 0;
    VertexBase::Location sourceLocation = VertexBase::east;
    VertexBase::Location targetLocation = VertexBase::west;
    double sourceX = 0.0;
    double sourceY = 0.0;
    double segmentX = 0.0;
    double targetX = 0.0;
    double targetY = 0.0;
    bool backward = false;
    std::string type;
    std::string tag;
    std::string color;
    double width = 0.0;
    std::int32_t id = 0;
  };

  class Vertex;
  using LayoutGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::bidirectionalS,
                                            Vertex*, Edge, boost::no_property, boost::listS>;
  using VertexIndex = LayoutGraph::vertex_descriptor;
  using EdgeHandle = LayoutGraph::edge_descriptor;

  class Vertex {
   public:
    virtual ~Vertex() = default;
    virtual double width() const = 0;
    virtual double height() const = 0;
    // The coordinate of the side where ports of `location` sit: a y value
    // for north and south, an x value for east and west.
    virtual double border(VertexBase::Location location) const = 0;
    // The offset of port `position` from the start of its side.
    virtual double edgeShift(VertexBase::Location location, unsigned position) const = 0;
    virtual std::string print() const = 0;

    double x = 0.0;
    double y = 0.0;
    std::array<double, 4> candidates{};
    double shift = 0.0;
    double blockOffset = 0.0;
    unsigned layer = 0;
    unsigned position = 0;
    std::array<unsigned, 4> ports{};
    VertexIndex align = 0;
    VertexIndex root = 0;
    VertexIndex sink = 0;
    EdgeHandle alignEdge{};
  };

  class NormalVertex : public Vertex {
   public:
    NormalVertex(const VertexBase* unit, const Layout* layout) : unit(unit), layout(layout) {}
    double width() const override;
    double height() const override;
    double border(VertexBase::Location location) const override;
    double edgeShift(VertexBase::Location location, unsigned position) const override;
    std::string print() const override;
    const VertexBase* unit;
    const Layout* layout;
  };

  class TerminalVertex : public Vertex {
   public:
    double width() const override { return 0.0; }
    double height() const override { return 0.0; }
    double border(VertexBase::Location location) const override;
    double edgeShift(VertexBase::Location location, unsigned position) const override;
  };
  class SourceVertex : public TerminalVertex {
   public:
    std::string print() const override { return "SourceVertex"; }
  };
  class SinkVertex : public TerminalVertex {
   public:
    std::string print() const override { return "SinkVertex"; }
  };

  class DummyVertex : public Vertex {
   public:
    double edgeShift(VertexBase::Location location, unsigned position) const override;
  };
  class LongEdgeDummy : public DummyVertex {
   public:
    explicit LongEdgeDummy(std::string tag) : tag(std::move(tag)) {}
    double width() const override { return 0.0; }
    double height() const override { return 0.0; }
    double border(VertexBase::Location location) const override;
    std::string print() const override { return "LongEdgeDummy[" + tag + "]"; }
    std::string tag;
  };
  class EdgeLabelDummy : public DummyVertex {
   public:
    EdgeLabelDummy(std::string label, std::int32_t id, const Layout* layout)
        : label(std::move(label)), id(id), layout(layout) {}
    double width() const override;
    double height() const override;
    double border(VertexBase::Location location) const override;
    std::string print() const override { return "EdgeLabelDummy[" + label + "]"; }
    std::string label;
    std::int32_t id;
    const Layout* layout;
  };
  class PortDummy : public DummyVertex {
   public:
    PortDummy(const NormalVertex* owner, unsigned index) : owner(owner), index(index) {}
    double width() const override { return owner->width(); }
    double height() const override { return 0.0; }
    double border(VertexBase::Location location) const override;
    const NormalVertex* owner;
    unsigned index;
  };
  class NorthernPortDummy : public PortDummy {
   public:
    using PortDummy::PortDummy;
    std::string print() const override;
  };
  class SouthernPortDummy : public PortDummy {
   public:
    using PortDummy::PortDummy;
    std::string print() const override;
  };

  // What the writers draw; built afresh by each writer call.
  struct Style {
    std::string color;
    double width = 0.0;
    bool operator<(const Style& other) const {
      return std::tie(color, width) < std::tie(other.color, other.width);
    }
    bool operator==(const Style& other) const = default;
  };
  struct Drawing {
    struct Path {
      std::vector<std::pair<double, double>> points;
      bool backward = false;
      int style = 0;
      std::string tag;
      int id = 0;
      std::string type;
    };
    struct Box {
      double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
      std::string icon;
      std::string tag;
      int id = 0;
      std::string type;
    };
    struct Label {
      double x = 0.0, y = 0.0, height = 0.0;
      std::string text;
    };
    double width = 0.0;
    double height = 0.0;
    std::vector<Path> paths;
    boost::bimap<int, Style> styles;
    std::vector<Box> boxes;
    std::map<std::string, Label> labels;
  };

  // The conflict graph of one channel: one vertex per segment (its edge
  // record), edge weights 10 (end rule), 1 (crossing rule), 0 (overlap).
  using ConflictGraph =
      boost::adjacency_list<boost::listS, boost::vecS, boost::bidirectionalS, Edge*, std::int32_t,
                            boost::no_property, boost::listS>;

  explicit Layout(const Graph& graph);
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // Sets `backward` on the first edge tagged `tag`; false when none is.
  bool markBackward(const std::string& tag);
  void setMinimumVertexSpacing(double vmvs);
  void setMinimumChannelWidth(double mcs);
  void setTrackSpacing(double svs);
  void setMargin(double p);
  void setBalanced(bool balanced) { balanced_ = balanced; }
  void setDebug(bool debug) { debug_ = debug; }

  // Performs the whole layout; once per layout.
  void run();

  // Writes the finished layout; raster chooses ".png" over ".svg" icons.
  void printSvg(std::ostream& out, bool raster) const;
  void printSvgTiny(std::ostream& out, bool raster) const;
  void buildDrawing(Drawing& drawing, bool raster) const;
  // One SVG Tiny arrow line, its tip placed by the caller's translation.
  std::string arrowElement(double x, double y, double angle) const;

  // fontSize × 0.75 per byte of the text.
  double textWidth(const std::string& text) const;

  // The phases of run, in their order.
  void insertLabelDummies();
  void assignLayers();
  void insertLongEdgeDummies();
  void numberPorts();
  void insertPortDummies();
  void assignYCoordinates();
  void computeCandidate(int vertical, int horizontal);
  void markConflicts();
  void alignBlocks(int vertical, int horizontal);
  void assignClass(VertexIndex v, int vertical);
  void placeBlock(VertexIndex root, int vertical);
  void computeClassShifts(VertexIndex root, int vertical);
  void assignEdgeCoordinates();
  void assignTracks();
  // Conflict graph of the channel's segments (in collection order), made
  // acyclic and numbered; returns the number of tracks.
  static std::int32_t assignChannelTracks(const std::vector<Edge*>& segments);
  static std::int32_t numberTracks(ConflictGraph& graph);
  void assignXCoordinates();

  // --- read access ---------------------------------------------------------------------
  const LayoutGraph& graph() const { return graph_; }
  const std::vector<std::vector<VertexIndex>>& layers() const { return layers_; }
  const std::vector<unsigned>& tracks() const { return tracks_; }
  const std::vector<double>& layerX() const { return layerX_; }
  const std::vector<double>& layerWidth() const { return layerWidth_; }
  double fontSize() const { return fontSize_; }
  double arrowLength() const { return arrowLength_; }
  double arrowWidth() const { return arrowWidth_; }
  double clearance() const { return clearance_; }
  bool balanced() const { return balanced_; }
  bool hasRun() const { return run_; }

 private:
  Vertex& at(VertexIndex v) const { return *graph_[v]; }
  VertexIndex addVertex(Vertex* vertex);
  // Steps of insertPortDummies: the vertex with its dummies, in layer order.
  std::vector<VertexIndex> insertDummiesAround(VertexIndex v, unsigned layer);
  VertexIndex addDummy(Vertex* dummy, unsigned layer, std::vector<VertexIndex>& list);
  void insertPortDummiesOn(VertexIndex v, unsigned layer, const std::vector<EdgeHandle>& in,
                           const std::vector<EdgeHandle>& out, bool north,
                           std::vector<VertexIndex>& list);
  // The edges (source, target, record) in global edge-list order.
  std::vector<std::tuple<VertexIndex, VertexIndex, Edge, EdgeHandle>> edgeList() const;
  double channelWidth(unsigned channel) const;

  // The vertex objects; the graph holds plain pointers to them.
  std::vector<std::unique_ptr<Vertex>> owned_;
  // Working flags of the vertical placement, per vertex.
  std::vector<bool> placed_;
  std::vector<bool> shifted_;
  std::vector<bool> classAssigned_;

  std::vector<std::vector<VertexIndex>> layers_;
  std::vector<unsigned> tracks_;
  std::vector<double> layerX_;
  std::vector<double> layerWidth_;
  LayoutGraph graph_;
  bool run_ = false;
  bool balanced_ = true;
  double fontSize_ = 15.0;
  double arrowLength_ = 16.0;
  double arrowWidth_ = 12.0;
  double vmvs_ = 20.0;
  double clearance_ = 5.0;
  double mcs_ = 50.0;
  double svs_ = 20.0;
  double p_ = 0.0;
  bool debug_ = false;
};

// Makes a conflict graph acyclic: orders its vertices greedily by weighted
// out- minus in-degree and reverses every edge that points backwards.
class GreedyCycleRemoval {
 public:
  explicit GreedyCycleRemoval(Layout::ConflictGraph& graph);
  void run();
  const std::vector<std::int32_t>& positions() const { return position_; }

 private:
  using Key = std::multimap<std::int32_t, std::size_t>;
  void removeVertex(std::size_t v);
  void reclassify(std::size_t u);
  void enter(std::size_t u);

  Layout::ConflictGraph& graph_;
  std::deque<std::size_t> sources_;
  std::deque<std::size_t> sinks_;
  Key bins_;
  std::vector<Key::iterator> entry_;
  std::vector<std::int32_t> position_;
  std::vector<std::int32_t> inWeight_;
  std::vector<std::int32_t> outWeight_;
  std::vector<bool> placed_;
  std::vector<bool> inBins_;
};
