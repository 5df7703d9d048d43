// The layered drawing of a flowsheet: layout graph and vertex geometry,
// layering with dummies, vertical placement, channel tracks and x positions.
// The edge routing and the SVG writers are in LayoutSvg.cpp.

#include "vurex/flowsheet/Layout.h"

#include <boost/graph/topological_sort.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <iterator>

#include "LayoutAssert.h"
#include "vurex/core/EdgeBase.h"
#include "vurex/flowsheet/Graph.h"

using Vurex::Flowsheet::layoutAssert;

namespace {

// The test goes by dynamic type, so it also holds for classes derived from T.
template <class T>
bool is(const Layout::Vertex& v) {
  return dynamic_cast<const T*>(&v) != nullptr;
}

// A long-edge or label dummy: the vertices that carry an edge through a layer.
bool isEdgeDummy(const Layout::Vertex& v) {
  return is<Layout::LongEdgeDummy>(v) || is<Layout::EdgeLabelDummy>(v);
}

// A record with only the stream attributes of `record`.
Layout::Edge attributesOf(const Layout::Edge& record) {
  // Sides, port positions and coordinates are left out on purpose: a piece of a split edge has at
  // least one new end, and the callers fill in the ends themselves. The backward flag is carried
  // over so that it survives the splitting.
  Layout::Edge e;
  e.backward = record.backward;
  e.type = record.type;
  e.tag = record.tag;
  e.color = record.color;
  e.width = record.width;
  e.id = record.id;
  return e;
}

bool eastOrWest(VertexBase::Location location) {
  return location == VertexBase::east || location == VertexBase::west;
}

constexpr const char* eastOrWestText =
    "location == VertexBase::east || location == VertexBase::west";

// The edges of a vertex that need dummies, by the side they meet it on.
struct SideEdges {
  // Incoming edges on the west and outgoing edges on the east follow the left-to-right direction
  // of the layers and need no detour, so they have no list here.
  std::vector<Layout::EdgeHandle> inN, inS, inE, outN, outS, outW;
};

// The handles are gathered before anything is changed, because the callers add and remove edges of
// the same vertex, which would disturb a running walk over its edge lists.
SideEdges sideEdgesOf(const Layout::LayoutGraph& graph, Layout::VertexIndex v) {
  SideEdges sides;
  for (const Layout::EdgeHandle e : boost::make_iterator_range(boost::in_edges(v, graph))) {
    switch (graph[e].targetLocation) {
    case VertexBase::north:
      sides.inN.push_back(e);
      break;
    case VertexBase::south:
      sides.inS.push_back(e);
      break;
    case VertexBase::east:
      sides.inE.push_back(e);
      break;
    case VertexBase::west:
      break;
    }
  }
  for (const Layout::EdgeHandle e : boost::make_iterator_range(boost::out_edges(v, graph))) {
    switch (graph[e].sourceLocation) {
    case VertexBase::north:
      sides.outN.push_back(e);
      break;
    case VertexBase::south:
      sides.outS.push_back(e);
      break;
    case VertexBase::west:
      sides.outW.push_back(e);
      break;
    case VertexBase::east:
      break;
    }
  }
  return sides;
}

// Into a dummy's west side from the source end of `e`.
void enterDummy(Layout::LayoutGraph& graph, Layout::EdgeHandle e, Layout::VertexIndex t) {
  const Layout::Edge& record = graph[e];
  // The piece is completed before add_edge changes the graph, so the reference to the old record
  // is not used after that. The old edge stays in place; the caller removes it once the pieces it
  // needs have been made.
  Layout::Edge piece = attributesOf(record);
  piece.sourceLocation = record.sourceLocation;
  piece.sourcePosition = record.sourcePosition;
  piece.targetLocation = VertexBase::west;
  piece.targetPosition = 0;
  boost::add_edge(boost::source(e, graph), t, piece, graph);
}

// From a dummy's east side to the target end of `e`.
void leaveDummy(Layout::LayoutGraph& graph, Layout::EdgeHandle e, Layout::VertexIndex t) {
  const Layout::Edge& record = graph[e];
  Layout::Edge piece = attributesOf(record);
  piece.sourceLocation = VertexBase::east;
  piece.sourcePosition = 0;
  piece.targetLocation = record.targetLocation;
  piece.targetPosition = record.targetPosition;
  boost::add_edge(t, boost::target(e, graph), piece, graph);
}

} // namespace

// --- vertex geometry ----------------------------------------------------------------------

double Layout::NormalVertex::width() const {
  return std::max(layout->textWidth(unit->tag()), unit->iconWidth());
}

// One line of text is added for the tag, and room for an arrow if edges meet the south side. The
// south count comes from numberPorts, so heights are meaningful only after that step.
double Layout::NormalVertex::height() const {
  double h = unit->iconHeight() + layout->fontSize();
  if (ports[VertexBase::south] > 0) h += layout->arrowLength() + layout->clearance();
  return h;
}

double Layout::NormalVertex::border(VertexBase::Location location) const {
  // The icon is centred in a box that may be wider because of the tag. With an icon 60 wide and a
  // tag 100 wide the margin is 20, so the west border lies at x + 20 and the east border at x +
  // 80. Edges thus end at the icon and not at the text.
  const double margin = (width() - unit->iconWidth()) / 2.0;
  switch (location) {
  case VertexBase::north:
    return y;
  case VertexBase::south:
    return y + unit->iconHeight();
  case VertexBase::west:
    return x + margin;
  case VertexBase::east:
    break;
  }
  return x + width() - margin;
}

double Layout::NormalVertex::edgeShift(VertexBase::Location location, unsigned position) const {
  const double extent = (location == VertexBase::north || location == VertexBase::south)
                            ? unit->iconWidth()
                            : unit->iconHeight();
  // The ports share a side evenly, each in the middle of its part: on an icon 40 high with two
  // west ports they lie at 10 and 30. The count for the side must already include this port, or
  // the division has no valid divisor.
  return (position + 0.5) * extent / ports[location];
}

std::string Layout::NormalVertex::print() const {
  return "NormalVertex[" + unit->tag() + "]";
}

double Layout::TerminalVertex::border(VertexBase::Location location) const {
  layoutAssert(eastOrWest(location), eastOrWestText);
  return x;
}

double Layout::TerminalVertex::edgeShift(VertexBase::Location, unsigned) const {
  // Source and sink have no port heights. assignEdgeCoordinates takes the height from the other
  // end of their edges, and alignBlocks leaves out the first and last layers, so block offsets do
  // not ask for it either.
  layoutAssert(false, "edgeShift shouldn't be called on a TerminalVertex");
  return 0.0;
}

double Layout::DummyVertex::edgeShift(VertexBase::Location location, unsigned position) const {
  layoutAssert(eastOrWest(location), eastOrWestText);
  // A dummy carries a single edge on a side, so the port position can be nothing but 0 and the
  // edge meets the dummy at its own y.
  layoutAssert(position == 0, "pos == 0");
  return 0.0;
}

double Layout::LongEdgeDummy::border(VertexBase::Location location) const {
  layoutAssert(eastOrWest(location), eastOrWestText);
  return x;
}

double Layout::EdgeLabelDummy::width() const {
  return layout->textWidth(label);
}

double Layout::EdgeLabelDummy::height() const {
  return layout->fontSize();
}

double Layout::EdgeLabelDummy::border(VertexBase::Location location) const {
  layoutAssert(eastOrWest(location), eastOrWestText);
  return location == VertexBase::east ? x + width() : x;
}

double Layout::PortDummy::border(VertexBase::Location location) const {
  layoutAssert(eastOrWest(location), eastOrWestText);
  return location == VertexBase::east ? x + width() : x;
}

std::string Layout::NorthernPortDummy::print() const {
  return "NorthernPortDummy[" + owner->unit->tag() + "]";
}

std::string Layout::SouthernPortDummy::print() const {
  return "SouthernPortDummy[" + owner->unit->tag() + "]";
}

// --- construction and settings ----------------------------------------------------------

Layout::Layout(const Graph& flowsheetGraph) {
  const Graph::Adjacency& g = flowsheetGraph.adjacency();
  // Vertices are added in the order of the flowsheet graph, so an index in graph_ equals the
  // descriptor there. The edge loop below relies on this when it uses from and to unchanged. The
  // tags "source" and "sink" are reserved: such units become terminals without icon geometry.
  for (const Graph::Vertex v : boost::make_iterator_range(boost::vertices(g))) {
    const VertexBase* unit = g[v];
    const std::string& tag = unit->tag();
    if (tag == "source")
      addVertex(new SourceVertex);
    else if (tag == "sink")
      addVertex(new SinkVertex);
    else
      addVertex(new NormalVertex(unit, this));
  }
  for (const Graph::Edge e : boost::make_iterator_range(boost::edges(g))) {
    const EdgeBase* stream = g[e];
    const Graph::Vertex from = boost::source(e, g);
    const Graph::Vertex to = boost::target(e, g);
    Edge record;
    record.sourceLocation = g[from]->locationFromEdge(stream->tag());
    record.targetLocation = g[to]->locationFromEdge(stream->tag());
    record.backward = false;
    record.type = stream->type();
    record.tag = stream->tag();
    record.id = static_cast<std::int32_t>(stream->id());
    record.color = stream->color();
    record.width = stream->width();
    boost::add_edge(from, to, record, graph_);
  }
}

Layout::~Layout() = default;

// owned_ takes over the pointer, while graph_ holds a plain copy of it. The returned index stays
// valid because vertices are added here but not removed.
Layout::VertexIndex Layout::addVertex(Vertex* vertex) {
  owned_.emplace_back(vertex);
  return boost::add_vertex(vertex, graph_);
}

// This has to happen before run: until then one edge carries the tag, and the flag is copied into
// the pieces made from it. Afterwards several edges share the tag and just the first one found
// would be marked. The result is false if no edge has the tag.
bool Layout::markBackward(const std::string& tag) {
  for (const EdgeHandle e : boost::make_iterator_range(boost::edges(graph_))) {
    if (graph_[e].tag == tag) {
      graph_[e].backward = true;
      return true;
    }
  }
  return false;
}

void Layout::setMinimumVertexSpacing(double vmvs) {
  layoutAssert(vmvs > 0.0, "vmvs > 0.0");
  vmvs_ = vmvs;
}

void Layout::setMinimumChannelWidth(double mcs) {
  layoutAssert(mcs > 0.0, "mcs > 0.0");
  mcs_ = mcs;
}

void Layout::setTrackSpacing(double svs) {
  layoutAssert(svs > 0.0, "svs > 0.0");
  svs_ = svs;
}

void Layout::setMargin(double p) {
  layoutAssert(p > 0.0, "p > 0.0");
  p_ = p;
}

double Layout::textWidth(const std::string& text) const {
  // This is an estimate of 0.75 font sizes per byte, without font metrics: five characters at size
  // 12 count as 45. A character encoded in several bytes counts several times.
  return fontSize_ * 0.75 * static_cast<double>(text.size());
}

std::vector<std::tuple<Layout::VertexIndex, Layout::VertexIndex, Layout::Edge, Layout::EdgeHandle>>
Layout::edgeList() const {
  // The list is a snapshot with copied records, so callers can add and remove edges while they
  // walk through it. A handle in it is good only as long as its own edge exists.
  std::vector<std::tuple<VertexIndex, VertexIndex, Edge, EdgeHandle>> list;
  for (const EdgeHandle e : boost::make_iterator_range(boost::edges(graph_)))
    list.emplace_back(boost::source(e, graph_), boost::target(e, graph_), graph_[e], e);
  return list;
}

// --- layering -------------------------------------------------------------------------------

void Layout::run() {
  run_ = true;
  // The order matters. Labels must be vertices before layering so that they get layers of their
  // own; long edges are known only once layers exist; ports are numbered before port dummies,
  // which copy the positions; heights and offsets need the port counts; and edge coordinates need
  // the final y of the vertices. A second run would put labels on the pieces left by the first.
  insertLabelDummies();
  assignLayers();
  insertLongEdgeDummies();
  numberPorts();
  insertPortDummies();
  assignYCoordinates();
  assignEdgeCoordinates();
}

void Layout::insertLabelDummies() {
  // An edge u to v becomes u to label to v. Both halves keep the full record, with the new ends on
  // the label's west and east sides, so two units joined by an edge end up at least two layers
  // apart.
  for (const auto& [u, v, record, handle] : edgeList()) {
    const VertexIndex d = addVertex(new EdgeLabelDummy(record.tag, record.id, this));
    Edge in = record;
    in.targetLocation = VertexBase::west;
    boost::add_edge(u, d, in, graph_);
    Edge out = record;
    out.sourceLocation = VertexBase::east;
    boost::add_edge(d, v, out, graph_);
    boost::remove_edge(handle, graph_);
  }
}

void Layout::assignLayers() {
  const std::size_t n = boost::num_vertices(graph_);
  // The vertex count is no valid index and so stands for "no sink".
  VertexIndex sinkVertex = n;
  for (VertexIndex v = 0; v < n; ++v) {
    at(v).layer = is<SourceVertex>(at(v)) ? 0 : 1;
    if (is<SinkVertex>(at(v))) sinkVertex = v;
  }
  // Finishing order of the depth-first search: a reverse topological order.
  // A cycle raises the graph library's not-a-DAG error to the caller.
  std::vector<VertexIndex> finished;
  finished.reserve(n);
  boost::topological_sort(graph_, std::back_inserter(finished));
  unsigned m = 0;
  for (auto u = finished.rbegin(); u != finished.rend(); ++u) {
    for (const EdgeHandle e : boost::make_iterator_range(boost::out_edges(*u, graph_))) {
      const VertexIndex w = boost::target(e, graph_);
      // In topological order the layer of *u is final when its outgoing edges are visited, so w
      // gets the length of the longest path leading to it. For source, label, unit, label and sink
      // in a row this gives 0, 1, 2, 3 and 4.
      at(w).layer = std::max(at(w).layer, at(*u).layer + 1);
      if (w != sinkVertex) m = std::max(m, at(w).layer);
    }
  }
  // The sink is left out of m and then put one layer behind the others, which keeps it alone at
  // the right edge even when the other units would allow an earlier layer.
  if (sinkVertex < n) at(sinkVertex).layer = m + 1;
  layers_.assign(m + 2, {});
  for (const VertexIndex v : finished) {
    if (at(v).layer >= layers_.size()) layers_.resize(at(v).layer + 1);
    // The position is the index within the layer. Later steps find a vertex's neighbours through
    // it, so it has to be updated whenever a layer's order changes.
    at(v).position = static_cast<unsigned>(layers_[at(v).layer].size());
    layers_[at(v).layer].push_back(v);
  }
}

void Layout::insertLongEdgeDummies() {
  for (const auto& [u, v, record, handle] : edgeList()) {
    const int span = static_cast<int>(at(v).layer) - static_cast<int>(at(u).layer);
    if (span <= 1) continue;
    const int k = span - 1;
    VertexIndex from = u;
    VertexIndex to = v;
    Edge chain = record;
    EdgeHandle replaced = handle;
    if (is<EdgeLabelDummy>(at(u)) && is<SinkVertex>(at(v))) {
      // Keep the label next to the sink: the chain goes before the label.
      replaced = *boost::in_edges(u, graph_).first;
      from = boost::source(replaced, graph_);
      to = u;
      chain = graph_[replaced];
    }
    VertexIndex previous = from;
    for (int i = 1; i <= k; ++i) {
      const VertexIndex d = addVertex(new LongEdgeDummy(chain.tag));
      Edge piece = attributesOf(chain);
      // The first piece keeps the side on which the edge left its source, and the last piece below
      // keeps the side at the target. In between the chain runs from east to west sides. Port
      // positions are not set here, because numberPorts assigns them afterwards.
      piece.sourceLocation = i == 1 ? chain.sourceLocation : VertexBase::east;
      piece.targetLocation = VertexBase::west;
      boost::add_edge(previous, d, piece, graph_);
      previous = d;
    }
    Edge last = attributesOf(chain);
    last.sourceLocation = VertexBase::east;
    last.targetLocation = chain.targetLocation;
    boost::add_edge(previous, to, last, graph_);
    boost::remove_edge(replaced, graph_);
  }
  // The new dummies have no layer or position yet, so both are computed again for the whole graph.
  assignLayers();
}

void Layout::numberPorts() {
  for (const VertexIndex v : boost::make_iterator_range(boost::vertices(graph_)))
    at(v).ports = {0, 0, 0, 0};
  for (const EdgeHandle e : boost::make_iterator_range(boost::edges(graph_))) {
    Edge& record = graph_[e];
    // The counter of a side serves first as the position of this edge and is then raised. Two
    // edges on one side get positions 0 and 1 and leave a count of 2, which is the divisor in
    // edgeShift.
    record.sourcePosition = at(boost::source(e, graph_)).ports[record.sourceLocation]++;
    record.targetPosition = at(boost::target(e, graph_)).ports[record.targetLocation]++;
  }
}

void Layout::insertPortDummies() {
  for (unsigned d = 0; d < layers_.size(); ++d) {
    std::vector<VertexIndex> order;
    // The walk covers the vertices present before this step and visits each once. A second visit
    // would split again the piece that still ends on a unit's east side. Positions are renumbered
    // afterwards because the dummies push the vertices behind them down.
    const std::vector<VertexIndex> current = layers_[d];
    for (const VertexIndex v : current) {
      const std::vector<VertexIndex> around = insertDummiesAround(v, d);
      order.insert(order.end(), around.begin(), around.end());
    }
    layers_[d] = order;
    for (unsigned i = 0; i < order.size(); ++i)
      at(order[i]).position = i;
  }
}

std::vector<Layout::VertexIndex> Layout::insertDummiesAround(VertexIndex v, unsigned layer) {
  const SideEdges sides = sideEdgesOf(graph_, v);
  std::vector<VertexIndex> before;
  std::vector<VertexIndex> after;
  // An edge that enters on the east has to pass the vertex first. It crosses the layer through a
  // dummy placed above the vertex, and its last piece then turns back from the dummy's east side
  // to the vertex's east side within the same layer.
  for (const EdgeHandle e : sides.inE) {
    const VertexIndex t = addDummy(new LongEdgeDummy(graph_[e].tag), layer, before);
    at(t).ports = {0, 0, 1, 1};
    enterDummy(graph_, e, t);
    leaveDummy(graph_, e, t);
    boost::remove_edge(e, graph_);
  }
  if (!sides.inN.empty() || !sides.outN.empty())
    insertPortDummiesOn(v, layer, sides.inN, sides.outN, true, before);
  if (!sides.inS.empty() || !sides.outS.empty())
    insertPortDummiesOn(v, layer, sides.inS, sides.outS, false, after);
  for (const EdgeHandle e : sides.outW) {
    const VertexIndex t = addDummy(new LongEdgeDummy(graph_[e].tag), layer, after);
    at(t).ports = {0, 0, 1, 1};
    const Edge& record = graph_[e];
    // This mirrors the east case: the edge leaves on the west, turns within the channel to the
    // west side of a dummy below the vertex, and continues from there to the right. If its other
    // end also needs a detour, the piece keeps that side, and the other vertex handles it on its
    // own visit.
    Edge turn = attributesOf(record);
    turn.sourceLocation = VertexBase::west;
    turn.sourcePosition = record.sourcePosition;
    turn.targetLocation = VertexBase::west;
    turn.targetPosition = 0;
    boost::add_edge(v, t, turn, graph_);
    leaveDummy(graph_, e, t);
    boost::remove_edge(e, graph_);
  }
  std::vector<VertexIndex> order;
  order.insert(order.end(), before.begin(), before.end());
  order.push_back(v);
  order.insert(order.end(), after.begin(), after.end());
  return order;
}

Layout::VertexIndex Layout::addDummy(Vertex* dummy, unsigned layer,
                                     std::vector<VertexIndex>& list) {
  const VertexIndex t = addVertex(dummy);
  at(t).layer = layer;
  list.push_back(t);
  return t;
}

void Layout::insertPortDummiesOn(VertexIndex v, unsigned layer, const std::vector<EdgeHandle>& in,
                                 const std::vector<EdgeHandle>& out, bool north,
                                 std::vector<VertexIndex>& list) {
  const auto* owner = dynamic_cast<const NormalVertex*>(&at(v));
  layoutAssert(owner != nullptr, "owner != nullptr");
  // The k-th incoming and the k-th outgoing edge share a dummy. Two incoming edges and one
  // outgoing edge on the north give two dummies: the first carries one of each, the second only an
  // incoming edge. The dummy replaces the unit as the end of these edges and knows it through
  // owner.
  for (unsigned k = 0; k < in.size() || k < out.size(); ++k) {
    Vertex* dummy = north ? static_cast<Vertex*>(new NorthernPortDummy(owner, k))
                          : static_cast<Vertex*>(new SouthernPortDummy(owner, k));
    const VertexIndex t = addDummy(dummy, layer, list);
    at(t).ports = {0, 0, 0, 0};
    if (k < in.size()) {
      enterDummy(graph_, in[k], t);
      at(t).ports[VertexBase::west] = 1;
      boost::remove_edge(in[k], graph_);
    }
    if (k < out.size()) {
      leaveDummy(graph_, out[k], t);
      at(t).ports[VertexBase::east] = 1;
      boost::remove_edge(out[k], graph_);
    }
  }
}

// --- vertical placement -------------------------------------------------------------------

void Layout::assignYCoordinates() {
  // Four candidates are computed and stored at index 2 * vertical + horizontal: 0 and 1 are packed
  // from the top, 2 and 3 from the bottom. The one with the smallest extent is the most compact,
  // and a tie goes to the lower index.
  for (int vertical = 0; vertical < 2; ++vertical)
    for (int horizontal = 0; horizontal < 2; ++horizontal)
      computeCandidate(vertical, horizontal);
  const std::size_t n = boost::num_vertices(graph_);
  std::array<double, 4> extent{0.0, 0.0, 0.0, 0.0};
  for (VertexIndex v = 0; v < n; ++v)
    for (int k = 0; k < 4; ++k)
      extent[k] = std::max(extent[k], at(v).candidates[k]);
  int best = 0;
  for (int k = 1; k < 4; ++k)
    if (extent[k] < extent[best]) best = k;
  if (!balanced_) {
    for (VertexIndex v = 0; v < n; ++v)
      at(v).y = at(v).candidates[best];
    return;
  }
  double top = 0.0;
  for (VertexIndex v = 0; v < n; ++v) {
    Vertex& vertex = at(v);
    // The candidates packed from the bottom are moved so that their largest y matches that of the
    // best one, which makes the four comparable. This must precede the sort, which loses track of
    // which candidate is which. The result is the mean of the middle two: 0, 10, 20 and 40 give
    // 15.
    vertex.candidates[2] += extent[best] - extent[2];
    vertex.candidates[3] += extent[best] - extent[3];
    std::sort(vertex.candidates.begin(), vertex.candidates.end());
    vertex.y = (vertex.candidates[1] + vertex.candidates[2]) / 2.0;
    top = v == 0 ? vertex.y : std::min(top, vertex.y);
  }
  for (VertexIndex v = 0; v < n; ++v)
    at(v).y -= top;
}

void Layout::computeCandidate(int vertical, int horizontal) {
  for (const EdgeHandle e : boost::make_iterator_range(boost::edges(graph_)))
    graph_[e].mark = false;
  markConflicts();
  const std::size_t n = boost::num_vertices(graph_);
  for (VertexIndex v = 0; v < n; ++v) {
    // A block is a ring linked through align, starting at its root and returning to it from the
    // last member. Here each vertex is a block of its own, and leftovers of the previous candidate
    // are discarded.
    at(v).root = v;
    at(v).align = v;
    at(v).alignEdge = EdgeHandle{};
  }
  alignBlocks(vertical, horizontal);
  for (VertexIndex r = 0; r < n; ++r) {
    if (at(r).root != r) continue;
    at(r).blockOffset = 0.0;
    for (VertexIndex p = r, q = at(r).align; q != r; p = q, q = at(q).align) {
      const Edge& e = graph_[at(p).alignEdge];
      // Offsets are chosen so that the edge between two members comes out straight: if it leaves p
      // at height 30 and meets q at 10, q lies 20 lower than p. In the other horizontal direction
      // q is the source of the edge, so the two ends swap roles.
      if (horizontal == 0)
        at(q).blockOffset = at(p).blockOffset +
                            at(p).edgeShift(e.sourceLocation, e.sourcePosition) -
                            at(q).edgeShift(e.targetLocation, e.targetPosition);
      else
        at(q).blockOffset = at(p).blockOffset +
                            at(p).edgeShift(e.targetLocation, e.targetPosition) -
                            at(q).edgeShift(e.sourceLocation, e.sourcePosition);
    }
  }
  placed_.assign(n, false);
  shifted_.assign(n, false);
  classAssigned_.assign(n, false);
  for (VertexIndex v = 0; v < n; ++v) {
    at(v).sink = v;
    at(v).shift = 0.0;
  }
  // Classes are settled before blocks are placed, and blocks are placed before shifts are
  // measured, because a shift is the free space left between placed blocks of different classes.
  // Members get their y from the root last, when the root no longer moves.
  for (VertexIndex v = 0; v < n; ++v)
    assignClass(v, vertical);
  for (VertexIndex r = 0; r < n; ++r)
    if (at(r).root == r) placeBlock(r, vertical);
  for (VertexIndex r = 0; r < n; ++r)
    if (at(r).root == r) computeClassShifts(r, vertical);
  for (VertexIndex r = 0; r < n; ++r)
    if (at(r).root == r && shifted_[at(r).sink]) at(r).y += at(at(r).sink).shift;
  for (VertexIndex v = 0; v < n; ++v)
    at(v).y = at(at(v).root).y + at(v).blockOffset;
  // Packing from the bottom works upwards from 0 and yields tops at or below 0. Subtracting the
  // smallest brings the topmost vertex to 0, as in the other direction.
  if (vertical == 1) {
    double m = 0.0;
    for (VertexIndex v = 0; v < n; ++v)
      m = std::min(m, at(v).y);
    for (VertexIndex v = 0; v < n; ++v)
      at(v).y -= m;
  }
  for (VertexIndex v = 0; v < n; ++v)
    at(v).candidates[2 * vertical + horizontal] = at(v).y;
}

void Layout::markConflicts() {
  if (layers_.size() < 3) return;
  // The scan looks for edges that conflict with an inner segment, one that joins two edge dummies.
  // Long edges should stay straight, so the other edge is marked and alignBlocks passes it over.
  // Layer 0 holds terminals, hence the first pair examined is layers 1 and 2.
  for (unsigned i = 2; i < layers_.size(); ++i) {
    const std::vector<VertexIndex>& layer = layers_[i];
    const std::vector<VertexIndex>& previous = layers_[i - 1];
    long k0 = 0;
    std::size_t l = 0;
    for (std::size_t p = 0; p < layer.size(); ++p) {
      const VertexIndex v = layer[p];
      bool inner = false;
      if (isEdgeDummy(at(v))) {
        for (const EdgeHandle e : boost::make_iterator_range(boost::in_edges(v, graph_)))
          if (isEdgeDummy(at(boost::source(e, graph_)))) inner = true;
      }
      // Edges are judged in groups: the scan moves on to the next vertex that ends an inner
      // segment or to the last vertex of the layer, and then the inner loop catches up from l.
      if (p + 1 != layer.size() && !inner) continue;
      const long k1 =
          inner ? static_cast<long>(
                      at(boost::source(*boost::in_edges(v, graph_).first, graph_)).position)
                : static_cast<long>(previous.size()) - 1;
      for (; l <= p; ++l) {
        for (const EdgeHandle e : boost::make_iterator_range(boost::in_edges(layer[l], graph_))) {
          const Vertex& from = at(boost::source(e, graph_));
          // Turns around a vertex join two vertices of the same layer, so their positions say
          // nothing about crossings between the two layers.
          if (from.layer == i) continue;
          const long k = from.position;
          if (k + 1 < k0 || k > k1) graph_[e].mark = true;
        }
      }
      k0 = k1;
    }
  }
}

void Layout::alignBlocks(int vertical, int horizontal) {
  const std::size_t n = layers_.size();
  // The first and last layers take no part, so at least two layers must lie between them before
  // there is something to align.
  if (n < 4) return;
  std::vector<std::pair<std::size_t, std::size_t>> sweep; // (layer, neighbour layer)
  if (horizontal == 0)
    for (std::size_t i = 2; i + 1 < n; ++i)
      sweep.emplace_back(i, i - 1);
  else
    for (std::size_t i = n - 3; i >= 1; --i)
      sweep.emplace_back(i, i + 1);
  for (const auto& [i, neighbour] : sweep) {
    const std::vector<VertexIndex>& layer = layers_[i];
    // r is the position in the neighbour layer used by the latest alignment. Later ones must lie
    // strictly beyond it, which keeps the aligned edges from crossing and prevents two vertices of
    // this layer from joining the same neighbour.
    long r = vertical == 0 ? -1 : static_cast<long>(layers_[neighbour].size());
    for (std::size_t step = 0; step < layer.size(); ++step) {
      const VertexIndex v = vertical == 0 ? layer[step] : layer[layer.size() - 1 - step];
      std::vector<EdgeHandle> candidates;
      auto consider = [&](EdgeHandle e) {
        if (graph_[e].sourceLocation == VertexBase::east &&
            graph_[e].targetLocation == VertexBase::west)
          candidates.push_back(e);
      };
      if (horizontal == 0)
        for (const EdgeHandle e : boost::make_iterator_range(boost::in_edges(v, graph_)))
          consider(e);
      else
        for (const EdgeHandle e : boost::make_iterator_range(boost::out_edges(v, graph_)))
          consider(e);
      const std::size_t d = candidates.size();
      if (d == 0) continue;
      // With three candidates h is 2 and the single median has index 1; with four, h is also 2 and
      // indexes 1 and 2 are tried in turn. For the upward direction the order is reversed.
      const std::size_t h = (d + 1) / 2;
      std::vector<std::size_t> medians{h - 1};
      if (d - h != h - 1) medians.push_back(d - h);
      if (vertical == 1) std::reverse(medians.begin(), medians.end());
      for (const std::size_t m : medians) {
        if (at(v).align != v) break;
        const EdgeHandle e = candidates[m];
        const VertexIndex u = horizontal == 0 ? boost::source(e, graph_) : boost::target(e, graph_);
        const long position = at(u).position;
        if (!graph_[e].mark && (vertical == 0 ? r < position : r > position)) {
          // v is hooked in behind u and closes the ring to the root. Since u has not been taken in
          // this sweep, it was the last member, so overwriting its link loses nobody. The edge is
          // kept on u because the offset calculation walks from u to v.
          at(u).align = v;
          at(u).alignEdge = e;
          at(v).root = at(u).root;
          at(v).align = at(v).root;
          r = position;
        }
      }
    }
  }
}

// A vertex at the starting end of its layer is its own class; another one takes over the class of
// the block next to it, which is resolved first by recursion. For the downward direction the
// neighbour is the one above, so position 2 follows the root of position 1. The sink field here
// names the class and has nothing to do with the flowsheet's sink.
void Layout::assignClass(VertexIndex v, int vertical) {
  if (classAssigned_[v]) return;
  classAssigned_[v] = true;
  const Vertex& vertex = at(v);
  const std::vector<VertexIndex>& layer = layers_[vertex.layer];
  const bool neighbour = vertical == 0 ? vertex.position > 0 : vertex.position + 1 < layer.size();
  if (!neighbour) return;
  const VertexIndex w = layer[vertical == 0 ? vertex.position - 1 : vertex.position + 1];
  const VertexIndex rootW = at(w).root;
  assignClass(rootW, vertical);
  at(v).sink = at(rootW).sink;
}

// The y of a root must satisfy the members in their different layers at once, so the ring is
// walked and the strictest demand wins. Neighbouring blocks are placed first by recursion, and the
// flag keeps a block from being placed twice. Block offsets must already be known.
void Layout::placeBlock(VertexIndex r, int vertical) {
  if (placed_[r]) return;
  placed_[r] = true;
  at(r).y = 0.0;
  VertexIndex d = r;
  do {
    const Vertex& member = at(d);
    const std::vector<VertexIndex>& layer = layers_[member.layer];
    if (vertical == 0) {
      if (member.position > 0) {
        const VertexIndex w = layer[member.position - 1];
        placeBlock(at(w).root, 0);
        // The member has to start below its neighbour plus the minimum spacing. A neighbour with
        // root y 50, offset 0 and height 40, with spacing 10 and a member offset of 20, asks for a
        // root y of at least 80.
        at(r).y = std::max(at(r).y, at(at(w).root).y + at(w).blockOffset + at(w).height() + vmvs_ -
                                        member.blockOffset);
      } else {
        at(r).y = std::max(at(r).y, -member.blockOffset);
      }
    } else {
      if (member.position + 1 < layer.size()) {
        const VertexIndex w = layer[member.position + 1];
        placeBlock(at(w).root, 1);
        at(r).y = std::min(at(r).y, at(at(w).root).y + at(w).blockOffset - member.height() - vmvs_ -
                                        member.blockOffset);
      } else {
        // From the bottom, the lower edge of the last vertex may not pass 0, so its own height
        // counts here, unlike in the downward case.
        at(r).y = std::min(at(r).y, -member.blockOffset - member.height());
      }
    }
    d = member.align;
  } while (d != r);
}

void Layout::computeClassShifts(VertexIndex r, int vertical) {
  VertexIndex d = r;
  do {
    const Vertex& member = at(d);
    const std::vector<VertexIndex>& layer = layers_[member.layer];
    const bool neighbour = vertical == 0 ? member.position > 0 : member.position + 1 < layer.size();
    if (neighbour) {
      const VertexIndex w = layer[vertical == 0 ? member.position - 1 : member.position + 1];
      const VertexIndex rootW = at(w).root;
      const VertexIndex cls = at(rootW).sink;
      if (cls != at(r).sink) {
        // This is the space left between the member and a neighbour of another class. If the
        // member starts at 100 and the neighbour ends at 60 with spacing 10, that class can move
        // down by 30. The smallest such value is kept so that the tightest place decides; upwards
        // the values are negative or zero, and the largest is kept.
        const double value = vertical == 0 ? at(r).y + member.blockOffset - at(rootW).y -
                                                 at(w).blockOffset - at(w).height() - vmvs_
                                           : at(r).y + member.blockOffset + member.height() +
                                                 vmvs_ - at(rootW).y - at(w).blockOffset;
        if (!shifted_[cls])
          at(cls).shift = value;
        else
          at(cls).shift =
              vertical == 0 ? std::min(at(cls).shift, value) : std::max(at(cls).shift, value);
        shifted_[cls] = true;
      }
    }
    d = member.align;
  } while (d != r);
}

// --- channels and edge coordinates ----------------------------------------------------------

void Layout::assignEdgeCoordinates() {
  for (const EdgeHandle e : boost::make_iterator_range(boost::edges(graph_))) {
    Edge& record = graph_[e];
    const Vertex& from = at(boost::source(e, graph_));
    const Vertex& to = at(boost::target(e, graph_));
    if (is<SourceVertex>(from)) {
      // Edges at a terminal are drawn level, at the height of the port at the other end.
      record.sourceY = record.targetY =
          to.y + to.edgeShift(record.targetLocation, record.targetPosition);
    } else if (is<SinkVertex>(to)) {
      record.sourceY = record.targetY =
          from.y + from.edgeShift(record.sourceLocation, record.sourcePosition);
    } else {
      record.sourceY = from.y + from.edgeShift(record.sourceLocation, record.sourcePosition);
      record.targetY = to.y + to.edgeShift(record.targetLocation, record.targetPosition);
    }
  }
  // Tracks depend on the edge heights just set, channel widths depend on the number of tracks, and
  // the borders used below depend on the resulting x positions, so these steps cannot be swapped.
  assignTracks();
  assignXCoordinates();
  for (const EdgeHandle e : boost::make_iterator_range(boost::edges(graph_))) {
    Edge& record = graph_[e];
    const Vertex& from = at(boost::source(e, graph_));
    const Vertex& to = at(boost::target(e, graph_));
    record.sourceX = from.border(record.sourceLocation);
    record.targetX = to.border(record.targetLocation);
    const unsigned b = from.layer;
    double left = 0.0;
    double right = 0.0;
    unsigned channel = 0;
    if (record.sourceLocation == VertexBase::west) {
      layoutAssert(record.targetLocation == VertexBase::west,
                   "e.targetLocation == VertexBase::west");
      layoutAssert(b > 0, "b > 0");
      channel = b;
      left = layerX_[b - 1] + layerWidth_[b - 1];
      right = layerX_[b];
    } else {
      layoutAssert(b + 1 < layers_.size(), "b + 1 < layers_.size()");
      // Channel b + 1 lies between layers b and b + 1, and channel b lies to the left of layer b,
      // where edges leaving on the west make their turn.
      channel = b + 1;
      left = layerX_[b] + layerWidth_[b];
      right = layerX_[b + 1];
    }
    const double lo = left + arrowLength_ + clearance_;
    const double hi = right - clearance_ - arrowLength_;
    // The vertical run sits in the middle of its track, with room for an arrow kept free at both
    // ends. For a range of 100 to 140 and two tracks, track 1 lies at 100 + 1.5 * 40 / 2 = 130.
    record.segmentX = lo + (record.track + 0.5) * (hi - lo) / tracks_[channel];
  }
}

void Layout::assignTracks() {
  tracks_.assign(layers_.size() + 1, 0);
  for (const EdgeHandle e : boost::make_iterator_range(boost::edges(graph_))) {
    graph_[e].mark = false;
    graph_[e].track = 0;
  }
  for (std::size_t channel = 0; channel <= layers_.size(); ++channel) {
    // An empty channel still counts as one track, so later divisions by the count are valid.
    tracks_[channel] = 1;
    std::vector<Edge*> segments;
    // An ordinary edge between two layers appears both among the outgoing edges on the left and
    // the incoming ones on the right, so the mark keeps it from being gathered twice. The two
    // passes are both needed, because a turn within one layer shows up in just one of them.
    if (channel > 0) {
      for (const VertexIndex v : layers_[channel - 1])
        for (const EdgeHandle e : boost::make_iterator_range(boost::out_edges(v, graph_))) {
          Edge& record = graph_[e];
          if (record.mark || record.sourceLocation != VertexBase::east) continue;
          record.mark = true;
          segments.push_back(&record);
        }
    }
    if (channel < layers_.size()) {
      for (const VertexIndex v : layers_[channel])
        for (const EdgeHandle e : boost::make_iterator_range(boost::in_edges(v, graph_))) {
          Edge& record = graph_[e];
          if (record.mark || record.targetLocation != VertexBase::west) continue;
          record.mark = true;
          segments.push_back(&record);
        }
    }
    if (segments.empty()) continue;
    tracks_[channel] = static_cast<unsigned>(assignChannelTracks(segments));
  }
}

namespace {

// One end of a segment: its height and the side of the vertex it meets.
struct SegmentEnd {
  double y;
  VertexBase::Location side;
};

struct Segment {
  SegmentEnd top;
  SegmentEnd bottom;
};

Segment segmentOf(const Layout::Edge& e) {
  const SegmentEnd source{e.sourceY, e.sourceLocation};
  const SegmentEnd target{e.targetY, e.targetLocation};
  // The ends are ordered by height so that ranges can be compared directly, while each end
  // remembers its side: an end on an east side is reached from the left of the channel, one on a
  // west side from the right.
  return e.sourceY < e.targetY ? Segment{source, target} : Segment{target, source};
}

// Requests of a rule: +1 m left of f, -1 f left of m; 0 none or disagreeing.
int agreement(const std::vector<bool>& mLeft) {
  if (mLeft.empty()) return 0;
  const bool first = mLeft.front();
  for (const bool request : mLeft)
    if (request != first) return 0;
  return first ? 1 : -1;
}

} // namespace

std::int32_t Layout::assignChannelTracks(const std::vector<Edge*>& segments) {
  // Each segment is a vertex here, and an edge from m to f asks for m to lie left of f. Segments
  // with equal ends have no vertical run, so they get no such edges and stay on track 0.
  ConflictGraph conflicts(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i)
    conflicts[i] = segments[i];
  for (std::size_t m = 0; m < segments.size(); ++m) {
    if (segments[m]->sourceY == segments[m]->targetY) continue;
    for (std::size_t f = m + 1; f < segments.size(); ++f) {
      if (segments[f]->sourceY == segments[f]->targetY) continue;
      const Segment a = segmentOf(*segments[m]);
      const Segment b = segmentOf(*segments[f]);
      // End rule: ends closer than 5 must not cross each other's run.
      std::vector<bool> endRequests;
      for (const auto& [em, ef] : {std::pair{a.top, b.top}, std::pair{a.bottom, b.bottom},
                                   std::pair{a.top, b.bottom}, std::pair{a.bottom, b.top}}) {
        if (std::abs(em.y - ef.y) < 5.0)
          endRequests.push_back(em.side == VertexBase::east && ef.side == VertexBase::west);
      }
      const int end = agreement(endRequests);
      // The weight expresses priority: where requests form a loop, the cycle removal weighs an
      // end-rule request as much as ten crossing requests.
      if (end > 0) boost::add_edge(m, f, 10, conflicts);
      if (end < 0) boost::add_edge(f, m, 10, conflicts);
      // Crossing rule: an end inside the other's range runs across it
      // unless the two stand in the order it asks for.
      std::vector<bool> crossRequests;
      for (const SegmentEnd& end : {a.top, a.bottom})
        if (end.y > b.top.y && end.y < b.bottom.y)
          crossRequests.push_back(end.side == VertexBase::east);
      for (const SegmentEnd& end : {b.top, b.bottom})
        if (end.y > a.top.y && end.y < a.bottom.y)
          crossRequests.push_back(end.side != VertexBase::east);
      const int cross = agreement(crossRequests);
      if (cross > 0) {
        boost::add_edge(m, f, 1, conflicts);
      } else if (cross < 0) {
        boost::add_edge(f, m, 1, conflicts);
      } else if (a.top.y <= b.bottom.y && b.top.y <= a.bottom.y) {
        // The ranges overlap but neither order is better. The pair of opposite edges with weight 0
        // does not influence the removal, which later turns one of them around; both then point
        // the same way and force the two segments onto different tracks.
        boost::add_edge(m, f, 0, conflicts);
        boost::add_edge(f, m, 0, conflicts);
      }
    }
  }
  GreedyCycleRemoval removal(conflicts);
  removal.run();
  return numberTracks(conflicts);
}

std::int32_t Layout::numberTracks(ConflictGraph& graph) {
  if (boost::num_vertices(graph) == 0) return 0;
  std::vector<ConflictGraph::vertex_descriptor> finished;
  // The sort needs a graph without cycles, which the removal that ran just before provides.
  boost::topological_sort(graph, std::back_inserter(finished));
  for (const auto v : boost::make_iterator_range(boost::vertices(graph)))
    graph[v]->track = 0;
  unsigned largest = 0;
  for (auto a = finished.rbegin(); a != finished.rend(); ++a) {
    for (const auto e : boost::make_iterator_range(boost::out_edges(*a, graph))) {
      Edge& b = *graph[boost::target(e, graph)];
      // A segment goes one track to the right of the furthest segment that must be left of it, so
      // segments without a conflict can share a track. A chain of three gets tracks 0, 1 and 2,
      // and the function returns 3.
      b.track = std::max(b.track, graph[*a]->track + 1);
    }
  }
  for (const auto v : boost::make_iterator_range(boost::vertices(graph)))
    largest = std::max(largest, graph[v]->track);
  return static_cast<std::int32_t>(largest) + 1;
}

double Layout::channelWidth(unsigned channel) const {
  // With three tracks at spacing 10, an arrow length of 5 and a clearance of 2 the tracks need 44;
  // a minimum of 50 would take precedence.
  return std::max(mcs_, tracks_[channel] * svs_ + 2.0 * (arrowLength_ + clearance_));
}

void Layout::assignXCoordinates() {
  layerWidth_.assign(layers_.size(), 0.0);
  layerX_.assign(layers_.size(), 0.0);
  for (std::size_t i = 0; i < layers_.size(); ++i)
    for (const VertexIndex v : layers_[i])
      layerWidth_[i] = std::max(layerWidth_[i], at(v).width());
  // A layer starts where the previous one ends plus the channel between them, so tracks_ must be
  // filled before. Vertices narrower than their layer are centred in it below.
  for (std::size_t i = 1; i < layers_.size(); ++i)
    layerX_[i] = layerX_[i - 1] + layerWidth_[i - 1] + channelWidth(static_cast<unsigned>(i));
  for (std::size_t i = 0; i < layers_.size(); ++i)
    for (const VertexIndex v : layers_[i])
      at(v).x = layerX_[i] + (layerWidth_[i] - at(v).width()) / 2.0;
}

// --- greedy cycle removal ----------------------------------------------------------------------

GreedyCycleRemoval::GreedyCycleRemoval(Layout::ConflictGraph& graph) : graph_(graph) {
  const std::size_t n = boost::num_vertices(graph_);
  entry_.assign(n, bins_.end());
  position_.assign(n, 0);
  inWeight_.assign(n, 0);
  outWeight_.assign(n, 0);
  placed_.assign(n, false);
  inBins_.assign(n, false);
  for (std::size_t v = 0; v < n; ++v) {
    for (const auto e : boost::make_iterator_range(boost::out_edges(v, graph_)))
      outWeight_[v] += graph_[e];
    for (const auto e : boost::make_iterator_range(boost::in_edges(v, graph_)))
      inWeight_[v] += graph_[e];
    // Zero-weight edges add nothing to the sums, so a vertex with no other edges, or with none at
    // all, counts as a sink. The later updates skip these edges for the same reason.
    if (outWeight_[v] == 0)
      sinks_.push_back(v);
    else if (inWeight_[v] == 0)
      sources_.push_back(v);
    else
      enter(v);
  }
}

void GreedyCycleRemoval::enter(std::size_t u) {
  // A multimap inserts after the entries with an equal key.
  entry_[u] = bins_.insert({outWeight_[u] - inWeight_[u], u});
  inBins_[u] = true;
}

void GreedyCycleRemoval::run() {
  const std::size_t n = boost::num_vertices(graph_);
  std::int32_t front = 0;
  std::int32_t back = static_cast<std::int32_t>(n) - 1;
  while (!sinks_.empty() || !sources_.empty() || !bins_.empty()) {
    // Sinks fill the order from the back and sources from the front, which turns no weighted edge
    // around. Only when both queues are empty does a vertex from the bins have to be chosen, and
    // one at a time, because its removal may create new sinks or sources.
    while (!sinks_.empty()) {
      const std::size_t v = sinks_.front();
      sinks_.pop_front();
      position_[v] = back--;
      placed_[v] = true;
      removeVertex(v);
    }
    while (!sources_.empty()) {
      const std::size_t v = sources_.front();
      sources_.pop_front();
      position_[v] = front++;
      placed_[v] = true;
      removeVertex(v);
    }
    if (!bins_.empty()) {
      const auto last = std::prev(bins_.end());
      const std::size_t v = last->second;
      bins_.erase(last);
      inBins_[v] = false;
      position_[v] = front++;
      placed_[v] = true;
      removeVertex(v);
    }
  }
  // Edges that run against the final order are collected first and reversed afterwards, since
  // changing the graph would disturb the walk over its edges. As positions are distinct, every
  // edge then leads to a higher position and no cycle remains.
  std::vector<Layout::ConflictGraph::edge_descriptor> backwards;
  for (const auto e : boost::make_iterator_range(boost::edges(graph_)))
    if (position_[boost::target(e, graph_)] < position_[boost::source(e, graph_)])
      backwards.push_back(e);
  for (const auto e : backwards) {
    const auto u = boost::source(e, graph_);
    const auto w = boost::target(e, graph_);
    const std::int32_t weight = graph_[e];
    boost::remove_edge(e, graph_);
    boost::add_edge(w, u, weight, graph_);
  }
}

void GreedyCycleRemoval::removeVertex(std::size_t v) {
  for (const auto e : boost::make_iterator_range(boost::in_edges(v, graph_))) {
    const std::size_t u = boost::source(e, graph_);
    // Vertices waiting in a queue or already placed have no entry in the bins, and reclassify must
    // not be called for them because it erases through that entry.
    if (graph_[e] <= 0 || !inBins_[u] || placed_[u]) continue;
    outWeight_[u] -= graph_[e];
    reclassify(u);
  }
  for (const auto e : boost::make_iterator_range(boost::out_edges(v, graph_))) {
    const std::size_t w = boost::target(e, graph_);
    if (graph_[e] <= 0 || !inBins_[w] || placed_[w]) continue;
    inWeight_[w] -= graph_[e];
    reclassify(w);
  }
}

void GreedyCycleRemoval::reclassify(std::size_t u) {
  // The key of a map entry cannot be changed in place, so the vertex is taken out and sorted in
  // again with its new weights. Outgoing weight is tested first, as in the constructor, so a
  // vertex left without weight on both sides becomes a sink.
  bins_.erase(entry_[u]);
  inBins_[u] = false;
  if (outWeight_[u] == 0)
    sinks_.push_back(u);
  else if (inWeight_[u] == 0)
    sources_.push_back(u);
  else
    enter(u);
}
