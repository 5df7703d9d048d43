#pragma once
// Graph: the tagged directed multigraph of a flowsheet. One vertex per unit
// operation (terminators included), one edge per stream, each addressed by
// the tag of the object it stands for.
//
// The graph owns neither units nor streams; the flowsheet keeps them alive
// while they are in it. Vertices are numbered in the order of addition and
// never removed. Out-edges are ordered by target index and in-edges by
// source index (parallel edges keep the order of addition); the global edge
// list keeps the order of addition, and an edge added again (revertEdge)
// goes to its end.
//
// Tags are unique among vertices and unique among edges; a vertex and an
// edge may share a tag. Every failing operation leaves the graph as it was:
//   addVertex   ErrorConnectivity "<tag> Duplicate vertex tag"
//   addEdge     ErrorConnectivity "<tag> Duplicate edge tag"
//   removeEdge  ErrorBrowsing "Object A->B not found in model  of type Graph"
//               (the empty model tag gives the two blanks), or with the tag
//   revertEdge  ErrorBrowsing with the tag
// The vertex tags given to addEdge and removeEdge(from, to) must be in the
// graph.

#include <boost/graph/adjacency_list.hpp>

#include <cstdint>
#include <map>
#include <string>

#include "vurex/utility/Diagnostic.h"

class EdgeBase;
class VertexBase;

class Graph : public virtual Diagnostic {
 public:
  using Adjacency = boost::adjacency_list<boost::multisetS, boost::vecS, boost::bidirectionalS,
                                          VertexBase*, EdgeBase*, boost::no_property, boost::listS>;
  using Vertex = Adjacency::vertex_descriptor;
  using Edge = Adjacency::edge_descriptor;

  Graph();
  ~Graph() override;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Adds a vertex for `unit` under its tag; returns its index.
  std::uint64_t addVertex(VertexBase* unit);
  // Adds an edge from vertex `from` to vertex `to` for `stream` under its tag.
  Edge addEdge(const std::string& from, const std::string& to, EdgeBase* stream);
  // Removes every edge from `from` to `to` (not those back from `to`).
  void removeEdge(const std::string& from, const std::string& to);
  // Removes the one edge tagged `tag`.
  void removeEdge(const std::string& tag);
  // Reverses the edge tagged `tag`: same tag and stream, now from its former
  // target to its former source, last in the edge list. The stream's own
  // record of its ends is not changed.
  Edge revertEdge(const std::string& tag);
  // True when the graph has no directed cycle (an edge from a vertex to
  // itself is one).
  bool isDag() const;
  std::uint64_t vertexCount() const;
  std::uint64_t edgeCount() const;
  // Writes the graph in Graphviz DOT into `fileName`: vertices in index order
  // with URL = store id - offset, edges in edge-list order with the stream
  // tag as label, both ids as unsigned 32-bit numbers (so they wrap below
  // zero). Failures to write are not reported.
  void printDot(const std::string& fileName, int offset) const;

 protected:
  std::map<std::string, std::uint64_t> vd; // vertex index by unit tag
  std::map<std::string, Edge> ed;          // edge by stream tag
  Adjacency g_;

 public:
  // Read access for the drawing, which lays the graph out.
  const Adjacency& adjacency() const { return g_; }
};
