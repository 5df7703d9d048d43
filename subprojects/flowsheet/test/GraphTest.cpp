// The tagged graph: tags, edge removal and reversal, cycles and DOT output.

#include "vurex/flowsheet/Graph.h"
#include "FlowsheetTestSupport.h"

namespace {

using namespace flowsheettest;
using ::testing::ElementsAre;

// Units and streams owned by the test, at the ids asked for, and one graph.
class GraphTest : public FlowsheetTest {
 protected:
  // The fixture keeps the mixer and hands out a plain pointer. That pointer stays valid when
  // units_ grows, because the vector moves only the owning pointers and not the mixers.
  VertexBase* unit(const std::string& tag, int id = 0) {
    units_.push_back(std::make_unique<Mixer>(Defaults(tag, "unit"), id, nullptr, nullptr, nullptr));
    return units_.back().get();
  }
  // Streams are made by the factory under their registered name, so the types must be registered
  // first, which SetUp does. The cast goes from Node to EdgeBase and would give null for a type
  // that is no edge.
  EdgeBase* stream(const std::string& tag, int id = 0) {
    std::unique_ptr<Node> node =
        NodeFactory::create(streamType, Defaults(tag, "stream"), id, nullptr, nullptr, nullptr);
    streams_.push_back(std::move(node));
    return dynamic_cast<EdgeBase*>(streams_.back().get());
  }
  // Vertices named by `tags`, in this order.
  void vertices(Graph& g, std::initializer_list<const char*> tags) {
    // The position in the list becomes the vertex index: with A, B, C, A is 0 and B is 1. The test
    // of the reverted edge relies on this.
    for (const char* tag : tags)
      g.addVertex(unit(tag));
  }
  void edge(Graph& g, const std::string& from, const std::string& to, const std::string& tag) {
    g.addEdge(from, to, stream(tag));
  }

  // Each test gets its own fixture and so an empty graph. The tests that loop over cases build a
  // local graph per case instead.
  Graph graph;

 private:
  std::vector<std::unique_ptr<Mixer>> units_;
  std::vector<std::unique_ptr<Node>> streams_;
};

// Each refused call passes a new object with a tag already in use, so it is the tag that counts
// and not the pointer.
TEST_F(GraphTest, DuplicateTagsAreRefusedAndLeaveTheGraphUnchanged) {
  graph.addVertex(unit("M1"));
  graph.addVertex(unit("M2"));
  graph.addEdge("M1", "M2", stream("S1"));
  // The full DOT text serves as a snapshot of vertices, edges and their order, to compare with
  // after both refusals.
  const std::string before = readDot(graph).text;

  const std::string vertexError = messageOf([&] { graph.addVertex(unit("M1")); });
  EXPECT_EQ(vertexError, "Error was thrown by function: Graph::addVertex\n"
                         "Flowsheet connectivity error: M1 Duplicate vertex tag\n");
  // The edge runs the other way from the existing S1, which shows that an edge tag must be unique
  // in the whole graph and not just between two vertices.
  const std::string edgeError = messageOf([&] { graph.addEdge("M2", "M1", stream("S1")); });
  EXPECT_EQ(edgeError, "Error was thrown by function: Graph::addEdge\n"
                       "Flowsheet connectivity error: S1 Duplicate edge tag\n");
  EXPECT_EQ(readDot(graph).text, before);
  EXPECT_EQ(graph.vertexCount(), 2u);
  EXPECT_EQ(graph.edgeCount(), 1u);

  // A vertex and an edge may share a tag.
  graph.addEdge("M1", "M2", stream("M1"));
  // The new edge also runs parallel to S1, so two edges between the same vertices are accepted
  // when their tags differ.
  EXPECT_EQ(graph.edgeCount(), 2u);
}

TEST_F(GraphTest, RemovingEdges) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas of the table capture nothing.
    void (*remove)(Graph&);
    std::vector<DotEdge> left; // in edge-list order
    const char* error;         // the message's second line, or empty
  };
  // clang-format off
  const Case cases[] = {
      {.name = "between two vertices removes every parallel edge",
       .remove = [](Graph& g) { g.removeEdge("A", "B"); },
       .left = {{"B", "A", "S3"}, {"B", "C", "S4"}}, .error = ""},
      {.name = "by tag removes only that one",
       .remove = [](Graph& g) { g.removeEdge("S2"); },
       .left = {{"A", "B", "S1"}, {"B", "A", "S3"}, {"B", "C", "S4"}}, .error = ""},
      {.name = "without an edge in that direction",
       .remove = [](Graph& g) { g.removeEdge("C", "B"); },
       .left = {{"A", "B", "S1"}, {"A", "B", "S2"}, {"B", "A", "S3"}, {"B", "C", "S4"}},
       .error = "Model browsing error: Object C->B not found in model  of type Graph"},
      {.name = "by an unknown tag",
       .remove = [](Graph& g) { g.removeEdge("S9"); },
       .left = {{"A", "B", "S1"}, {"A", "B", "S2"}, {"B", "A", "S3"}, {"B", "C", "S4"}},
       .error = "Model browsing error: Object S9 not found in model  of type Graph"},
      {.name = "reverting an unknown tag",
       .remove = [](Graph& g) { g.revertEdge("S9"); },
       .left = {{"A", "B", "S1"}, {"A", "B", "S2"}, {"B", "A", "S3"}, {"B", "C", "S4"}},
       .error = "Model browsing error: Object S9 not found in model  of type Graph"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new graph per case, since the removals change it and the loop at the end adds edges.
    Graph g;
    vertices(g, {"A", "B", "C"});
    edge(g, "A", "B", "S1");
    edge(g, "A", "B", "S2");
    edge(g, "B", "A", "S3");
    edge(g, "B", "C", "S4");
    // messageOf gives "(nothing thrown)" when the call succeeds, which is what the cases with an
    // empty error expect.
    const std::string message = messageOf([&] { c.remove(g); });
    if (*c.error == '\0')
      EXPECT_EQ(message, "(nothing thrown)");
    else
      EXPECT_EQ(secondLine(message), c.error);
    // For the failing cases the edges left are all four, so this also checks that a refused call
    // changes nothing.
    EXPECT_EQ(readDot(g).edges, c.left);
    EXPECT_EQ(g.edgeCount(), c.left.size());
    // The tags of removed edges are free again.
    for (const char* tag : {"S1", "S2", "S3", "S4"}) {
      const bool present =
          std::any_of(c.left.begin(), c.left.end(), [&](const DotEdge& e) { return e.tag == tag; });
      if (!present) {
        // A tag still held by the graph would be refused as a duplicate. In the first case S1 and
        // S2 are added again, from C to A; where all four edges are left, nothing is added.
        EXPECT_NO_THROW(g.addEdge("C", "A", stream(tag))) << tag;
      }
    }
  }
}

TEST_F(GraphTest, ARevertedEdgeKeepsItsTagAndGoesLast) {
  vertices(graph, {"A", "B", "C"});
  edge(graph, "A", "B", "S1");
  edge(graph, "B", "C", "S2");
  // A has index 0 and B has index 1, so the returned edge must run from 1 to 0.
  const Graph::Edge e = graph.revertEdge("S1");
  EXPECT_EQ(e.m_source, 1u);
  EXPECT_EQ(e.m_target, 0u);
  EXPECT_EQ(readDot(graph).edges, (std::vector<DotEdge>{{"B", "C", "S2"}, {"B", "A", "S1"}}));
  // Still one edge under the tag: removing it by tag empties that pair.
  graph.removeEdge("S1");
  // The edge left is S2.
  EXPECT_EQ(graph.edgeCount(), 1u);
  // Had the reversal left a second B to A edge without its tag, this removal would succeed and no
  // error would be reported.
  EXPECT_EQ(secondLine(messageOf([&] { graph.removeEdge("B", "A"); })),
            "Model browsing error: Object B->A not found in model  of type Graph");
}

// All five vertices are present in every case, so some have no edges, such as E in the chain. In
// the case of the unreachable cycle, a search from A alone would see just A and B and miss the
// loop between C and D.
TEST_F(GraphTest, Cycles) {
  struct Case {
    const char* name;
    std::vector<DotEdge> edges;
    bool dag;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "chain", .edges = {{"A", "B", "S1"}, {"B", "C", "S2"}, {"C", "D", "S3"}}, .dag = true},
      {.name = "diamond with parallel edges",
       .edges = {{"A", "B", "S1"}, {"A", "C", "S2"}, {"B", "D", "S3"}, {"C", "D", "S4"}, {"C", "D", "S5"}},
       .dag = true},
      {.name = "edge from a vertex to itself", .edges = {{"A", "B", "S1"}, {"B", "B", "S2"}}, .dag = false},
      {.name = "cycle not reachable from vertex 0, vertices after it",
       .edges = {{"A", "B", "S1"}, {"C", "D", "S2"}, {"D", "C", "S3"}, {"D", "E", "S4"}}, .dag = false},
      {.name = "edge back against the index order", .edges = {{"D", "A", "S1"}, {"A", "D", "S2"}}, .dag = false},
      {.name = "edges against the index order, no cycle", .edges = {{"E", "A", "S1"}, {"D", "A", "S2"}}, .dag = true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph g;
    vertices(g, {"A", "B", "C", "D", "E"});
    for (const DotEdge& e : c.edges)
      edge(g, e.from, e.to, e.tag);
    EXPECT_EQ(g.isDag(), c.dag);
  }
}

TEST_F(GraphTest, DotOutputByteForByte) {
  graph.addVertex(unit("M1", 57));
  graph.addVertex(unit("A", 51));
  graph.addVertex(unit("B", 4));
  graph.addEdge("A", "M1", stream("S1", 53));
  // The process id in the name keeps test programs that run at the same time from sharing the
  // file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("graph-test-" + std::to_string(::getpid()) + ".dot");
  {
    std::ofstream old(path);
    // Printing has to replace this text, not append to it. The inner scope closes the stream, and
    // so writes the text out, before printDot opens the same path.
    old << "previous content that must go\n";
  }
  // Each URL is the id minus the offset 50: 57 gives 7, 51 gives 1 and 53 gives 3. Id 4 lies below
  // the offset and wraps round as a 32-bit unsigned number, 4 - 50 = -46, which is 4294967296 - 46
  // = 4294967250.
  graph.printDot(path.string(), 50);
  EXPECT_EQ(readText(path), "digraph Q {\n"
                            "  rankdir = LR;\n"
                            "  \"M1\" [URL=\"7\"];\n"
                            "  \"A\" [URL=\"1\"];\n"
                            "  \"B\" [URL=\"4294967250\"];\n"
                            "  \"A\" -> \"M1\"[label=\"S1\", URL=\"3\"];\n"
                            "}\n");
  // With offset 5, B gives 4 - 5 = -1, which wraps to 4294967295, the largest 32-bit unsigned
  // value.
  graph.printDot(path.string(), 5);
  EXPECT_THAT(readText(path), ::testing::HasSubstr("  \"B\" [URL=\"4294967295\"];\n"));
  std::filesystem::remove(path);
}

} // namespace
