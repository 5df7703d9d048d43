// The tagged graph of a flowsheet.

#include "vurex/flowsheet/Graph.h"

#include <boost/graph/depth_first_search.hpp>

#include <sstream>

#include "vurex/core/EdgeBase.h"
#include "vurex/core/VertexBase.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/OutputFile.h"

namespace {

// Stops the depth-first search at the first back edge.
struct CycleFound {};

// In a directed graph a back edge leads to a vertex that is still on the current search path,
// which closes a cycle. The search has no return value to stop it early, so the visitor leaves it
// by throwing, and isDag catches the exception.
struct BackEdgeDetector : boost::default_dfs_visitor {
  template <class E, class G>
  void back_edge(E, const G&) const {
    throw CycleFound();
  }
};

[[noreturn]] void throwNotFound(const char* function, const std::string& object) {
  throw ErrorBrowsing(function, "", "Graph", object.c_str());
}

// Store id minus offset as the unsigned 32-bit number it is written as.
std::uint32_t urlNumber(int id, int offset) {
  // Both operands are converted before the subtraction, so a negative difference wraps instead of
  // overflowing a signed int: id 3 with offset 5 gives 4294967294.
  return static_cast<std::uint32_t>(id) - static_cast<std::uint32_t>(offset);
}

} // namespace

Graph::Graph() = default;

Graph::~Graph() = default;

// The duplicate check precedes both insertions, so a refused unit leaves the graph and the tag
// index unchanged. The tag is copied as the key of vd, so a unit whose tag changed later would
// still be found under the old one.
std::uint64_t Graph::addVertex(VertexBase* unit) {
  const std::string& tag = unit->tag();
  if (vd.count(tag) != 0)
    throw ErrorConnectivity("Graph::addVertex", tag.c_str(), "Duplicate vertex tag");
  const Vertex v = boost::add_vertex(unit, g_);
  vd[tag] = v;
  return v;
}

Graph::Edge Graph::addEdge(const std::string& from, const std::string& to, EdgeBase* stream) {
  const std::string& tag = stream->tag();
  if (ed.count(tag) != 0)
    throw ErrorConnectivity("Graph::addEdge", tag.c_str(), "Duplicate edge tag");
  // An unknown end tag makes at() throw std::out_of_range while the arguments are evaluated,
  // before an edge is added or ed is touched.
  const Edge e = boost::add_edge(vd.at(from), vd.at(to), stream, g_).first;
  ed[tag] = e;
  return e;
}

void Graph::removeEdge(const std::string& from, const std::string& to) {
  constexpr const char* self = "Graph::removeEdge";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << from << " -> " << to);
  const Vertex u = vd.at(from);
  const Vertex v = vd.at(to);
  const auto [first, last] = boost::edge_range(u, v, g_);
  if (first == last) throwNotFound(self, from + "->" + to);
  // Parallel edges may join the same two vertices. Their index entries go first, because the tags
  // are read through the edges that remove_edge(u, v) then deletes together.
  for (auto it = first; it != last; ++it) {
    const std::string& tag = g_[*it]->tag();
    VUREX_TRACE(verbosity_, 4, self,
                "About to remove edge " << tag << ": nodes = " << vertexCount()
                                        << ", arcs = " << edgeCount());
    ed.erase(tag);
  }
  boost::remove_edge(u, v, g_);
  VUREX_TRACE(verbosity_, 4, self, "Done: nodes = " << vertexCount() << ", arcs = " << edgeCount());
}

void Graph::removeEdge(const std::string& tag) {
  constexpr const char* self = "Graph::removeEdge";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag);
  const auto found = ed.find(tag);
  if (found == ed.end()) throwNotFound(self, tag);
  VUREX_TRACE(verbosity_, 4, self,
              "About to remove edge " << tag << ": nodes = " << vertexCount()
                                      << ", arcs = " << edgeCount());
  // The descriptor stored in ed is needed for this removal and is stale afterwards, so the index
  // entry is erased second.
  boost::remove_edge(found->second, g_);
  ed.erase(found);
  VUREX_TRACE(verbosity_, 4, self, "Done: nodes = " << vertexCount() << ", arcs = " << edgeCount());
}

Graph::Edge Graph::revertEdge(const std::string& tag) {
  const auto found = ed.find(tag);
  if (found == ed.end()) throwNotFound("Graph::revertEdge", tag);
  const Edge old = found->second;
  const Vertex source = boost::source(old, g_);
  const Vertex target = boost::target(old, g_);
  // The stream pointer and both ends are read before the removal, which invalidates the old
  // descriptor. The edge is then added again with its ends swapped, and the index entry takes the
  // new descriptor; copies of the old one held elsewhere must be dropped.
  EdgeBase* stream = g_[old];
  boost::remove_edge(old, g_);
  const Edge e = boost::add_edge(target, source, stream, g_).first;
  found->second = e;
  return e;
}

// An edge from a vertex to itself counts as a cycle too, and an empty graph passes as acyclic.
bool Graph::isDag() const {
  try {
    boost::depth_first_search(g_, boost::visitor(BackEdgeDetector()));
  } catch (const CycleFound&) {
    return false;
  }
  return true;
}

std::uint64_t Graph::vertexCount() const {
  return boost::num_vertices(g_);
}

std::uint64_t Graph::edgeCount() const {
  return boost::num_edges(g_);
}

void Graph::printDot(const std::string& fileName, int offset) const {
  std::ostringstream out;
  out << "digraph Q {\n";
  out << "  rankdir = LR;\n";
  for (const Vertex v : boost::make_iterator_range(boost::vertices(g_))) {
    const VertexBase* unit = g_[v];
    out << "  \"" << unit->tag() << "\" [URL=\"" << urlNumber(unit->id(), offset) << "\"];\n";
  }
  for (const Edge e : boost::make_iterator_range(boost::edges(g_))) {
    const EdgeBase* stream = g_[e];
    out << "  \"" << g_[boost::source(e, g_)]->tag() << "\" -> \""
        << g_[boost::target(e, g_)]->tag() << "\"[label=\"" << stream->tag() << "\", URL=\""
        << urlNumber(stream->id(), offset) << "\"];\n";
  }
  out << "}\n";
  Vurex::Utility::rewriteSideFile("Graph::printDot", fileName, out.view());
}
