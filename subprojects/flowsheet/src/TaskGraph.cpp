// The task graph: tears, levels, the list schedule, its files and the
// sequential pass.

#include "vurex/flowsheet/TaskGraph.h"

#include <boost/graph/depth_first_search.hpp>
#include <boost/graph/strong_components.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <sstream>

#include "Invariant.h"
#include "vurex/core/EdgeBase.h"
#include "vurex/core/IterationHistory.h"
#include "vurex/core/ObjectiveNleAdFlowsheet.h"
#include "vurex/core/VertexBase.h"
#include "vurex/persistency/Node.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/OutputFile.h"
#include "vurex/utility/Stopwatch.h"

using Vurex::Flowsheet::requireInvariant;

namespace {

using Adjacency = Graph::Adjacency;
using Vertex = Graph::Vertex;

// Strong components of `graph` numbered in completion order.
std::vector<int> strongComponents(const Adjacency& graph, int& count) {
  // The component numbers are written through the iterator map, so `component[v]` is the number of
  // vertex v, from 0 to count - 1. Two vertices share a number exactly when each can be reached
  // from the other.
  std::vector<int> component(boost::num_vertices(graph));
  count = boost::strong_components(
      graph,
      boost::make_iterator_property_map(component.begin(), boost::get(boost::vertex_index, graph)));
  return component;
}

// Fill colours for printDot(), picked by processor number modulo 10, so processors 2 and 12 are
// both khaki. A table of another length needs the modulus there changed too.
const std::array<const char*, 10>& colours() {
  static const std::array<const char*, 10> table = {"lightgray", "lightpink", "khaki", "orange",
                                                    "yellow",    "green",     "cyan",  "blue",
                                                    "lightblue", "violet"};
  return table;
}

// Row counters of the two iteration histories, advanced by the passes only.
double sequentialRow = 0.0;
// Both counters are shared by all task graphs of the process and rise by one per unit, not per
// pass: a pass over five units moves one of them from 0 to 5.
double simultaneousRow = 0.0;

// Sets the level of the predecessors of every finished vertex.
struct LevelVisitor : boost::default_dfs_visitor {
  template <class G>
  void finish_vertex(Vertex u, const G& graph) const {
    // In an acyclic graph all successors of u have finished before u does, so the level of u is
    // final here and can be handed on. On a cycle that would not hold.
    const int next = graph[u]->level() + 1;
    for (const auto e : boost::make_iterator_range(boost::in_edges(u, graph))) {
      VertexBase* w = graph[boost::source(e, graph)];
      // Levels are only raised, which makes the result the longest path to the end of the graph.
      // With a->b->c and a->c, c has 0, b has 1 and a ends at 2, whatever the order of its edges.
      if (w->level() < next) w->setLevel(next);
    }
  }
};

// The residuals of `unit` in a simultaneous solve's pass. What stops them
// carries the unit that raised it (the innermost, in a unit made of units):
// the solver rejects the trial point, and a solve that cannot even start
// names the unit.
void residualsOf(VertexBase& unit, int level) {
  // The name of the caller is used on purpose, so that a wrapped standard exception is reported
  // under the pass that was running.
  constexpr const char* self = "TaskGraph::coreSinglePass";
  try {
    if (auto* flowsheet = dynamic_cast<ObjectiveNleAdFlowsheet*>(&unit))
      flowsheet->calculateResidualsLocal();
    else
      unit.evaluate(2, static_cast<unsigned>(level + 1));
  } catch (const ErrorInUnit&) {
    // This handler has to stay ahead of the others. An error that already names a unit passes
    // unchanged, otherwise each enclosing unit would wrap it again under its own tag.
    throw;
  } catch (const Error& e) {
    throw ErrorInUnit(e, unit.fullTag());
  } catch (const std::exception& e) {
    throw ErrorInUnit(self, unit.fullTag(), e.what());
  }
}

} // namespace

// Puts the vertex with the higher level first, in spite of the name. Equal levels compare as
// equivalent, so their order is left to the stable sort in setLevels().
bool smaller::operator()(Graph::Vertex a, Graph::Vertex b) const {
  return graph_[a]->level() > graph_[b]->level();
}

TaskGraph::TaskGraph() = default;

TaskGraph::~TaskGraph() = default;

// ---- tearing ----------------------------------------------------------------------------

void TaskGraph::cutStream(std::string) {}

// Uses up the vector: streams are cut from the back, the last one chosen first, and the caller
// gets it back empty. The stream pointer is not used again once cutStream() has returned.
void TaskGraph::addCuts(std::vector<EdgeBase*>& streams) {
  constexpr const char* self = "TaskGraph::addCuts";
  VUREX_TRACE(verbosity_, 3, self, "Entered, now cutting " << streams.size() << " streams");
  while (!streams.empty()) {
    EdgeBase* stream = streams.back();
    VUREX_TRACE(verbosity_, 4, self,
                "Cutting stream: " << stream->tag() << " with weight = " << stream->weight());
    cutStream(stream->tag());
    streams.pop_back();
  }
}

// Writes the components to the trace and changes nothing. A stream is listed only if both its ends
// lie in the same component, so streams between components appear in no list.
void TaskGraph::findStrongComponents() const {
  constexpr const char* self = "TaskGraph::findStrongComponents";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  int count = 0;
  const std::vector<int> component = strongComponents(g_, count);
  VUREX_TRACE(verbosity_, 4, self, "Total number of strong components: " << count);
  VUREX_TRACE(verbosity_, 4, self, "Vertex partitioning in strong components");
  for (int j = 0; j < count; ++j) {
    std::ostringstream line;
    int n = 0;
    for (std::size_t v = 0; v < component.size(); ++v)
      if (component[v] == j) line << g_[v]->id() << " ", ++n;
    VUREX_TRACE(verbosity_, 4, self, "Component " << j << " = [" << line.str() << "] " << n);
  }
  VUREX_TRACE(verbosity_, 4, self, "Edges partitioning in strong components");
  for (int j = 0; j < count; ++j) {
    std::ostringstream line;
    int n = 0;
    for (const auto e : boost::make_iterator_range(boost::edges(g_)))
      if (component[boost::source(e, g_)] == j && component[boost::target(e, g_)] == j)
        line << g_[e]->id() << " ", ++n;
    VUREX_TRACE(verbosity_, 4, self, "Component " << j << " = [" << line.str() << "] " << n);
  }
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Collects in `streams` the edges whose removal breaks the cycles of `graph`. Each component with
// more than one vertex is copied, loses one edge and goes through the same method again until no
// such component is left. The graph passed in keeps all its edges; the real cutting is left to
// addCuts().
void TaskGraph::makeDag_(const Adjacency& graph, std::vector<EdgeBase*>& streams) {
  constexpr const char* self = "TaskGraph::makeDag_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  int count = 0;
  const std::vector<int> component = strongComponents(graph, count);
  VUREX_TRACE(verbosity_, 4, self, "Total number of strong components: " << count);
  // As many components as vertices means that no two vertices lie on a common cycle, which ends
  // the recursion.
  if (static_cast<std::size_t>(count) == boost::num_vertices(graph)) return;
  VUREX_TRACE(verbosity_, 4, self, "Vertex partitioning in strong components");
  for (int c = 0; c < count; ++c) {
    std::ostringstream line;
    int n = 0;
    for (std::size_t v = 0; v < component.size(); ++v)
      if (component[v] == c) line << v << " ", ++n;
    VUREX_TRACE(verbosity_, 4, self, "Component " << c << " = [" << line.str() << "] " << n);
    if (n == 1) continue;
    VUREX_TRACE(verbosity_, 4, self, "Component is non trivial.");
    // The copy has its own vertices and edges but holds the same unit and stream pointers. Weights
    // set on it therefore land on the flowsheet's own objects, and the chosen stream can be
    // returned directly.
    Adjacency sub;
    for (const Vertex v : boost::make_iterator_range(boost::vertices(graph)))
      boost::add_vertex(graph[v], sub);
    for (const auto e : boost::make_iterator_range(boost::edges(graph)))
      boost::add_edge(boost::source(e, graph), boost::target(e, graph), graph[e], sub);
    // Removing a vertex moves all higher numbers down by one, so the loop runs from the top to
    // keep `component[j]` in step with `sub`. To drop 1 and 3 of five vertices, 3 goes first and 1
    // is still 1; the other way round, the old 3 would already be 2.
    for (std::size_t j = component.size(); j-- > 0;) {
      if (component[j] == c) continue;
      VUREX_TRACE(verbosity_, 4, self, "Removing vertex: " << j);
      // The edges have to go first, since remove_vertex() expects a vertex with no edges left.
      boost::clear_vertex(j, sub);
      boost::remove_vertex(j, sub);
    }
    if (verbosity_ >= 4) {
      std::ostringstream list;
      for (const Vertex v : boost::make_iterator_range(boost::vertices(sub))) {
        list << "\n" << v << "  in: ";
        for (const auto e : boost::make_iterator_range(boost::in_edges(v, sub)))
          list << "(" << boost::source(e, sub) << "," << boost::target(e, sub) << ") ";
        list << "  out: ";
        for (const auto e : boost::make_iterator_range(boost::out_edges(v, sub)))
          list << "(" << boost::source(e, sub) << "," << boost::target(e, sub) << ") ";
      }
      list << "\nEdge list:";
      for (const auto e : boost::make_iterator_range(boost::edges(sub)))
        list << " (" << boost::source(e, sub) << "," << boost::target(e, sub) << ")";
      VUREX_TRACE(verbosity_, 4, self, "Vertex list:" << list.str());
    }
    // suggestCut() reads the weights this call leaves on the streams, so the two belong together
    // in this order. The recursion below overwrites the weights, which is harmless once the cut is
    // chosen.
    findCycles_(sub);
    const Cut cut = suggestCut(sub);
    VUREX_TRACE(verbosity_, 4, self, "Select edge " << cut.stream->id());
    streams.push_back(cut.stream);
    VUREX_TRACE(verbosity_, 4, self, "Remove edge " << cut.stream->id());
    // The edge is matched by its stream and not by its end points, because two streams may join
    // the same pair of units. The loop must stop after the removal, which invalidates the
    // iterators of the range.
    for (const auto e : boost::make_iterator_range(boost::out_edges(cut.source, sub)))
      if (sub[e] == cut.stream) {
        boost::remove_edge(e, sub);
        break;
      }
    VUREX_TRACE(verbosity_, 4, self, "Recurse");
    // One edge need not open every loop. With A->B->A and B->C->B all three units form one
    // component, the first cut opens one loop, and this call finds and cuts the other.
    makeDag_(sub, streams);
  }
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Counts for each vertex and edge of `graph` the cycles that run through it, and leaves the counts
// as weights on the units and streams. Every vertex serves once as start s, and backTrack_()
// ignores vertices below s, so a cycle is counted only from its lowest vertex.
void TaskGraph::findCycles_(const Adjacency& graph) {
  constexpr const char* self = "TaskGraph::findCycles_";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  // The marks and both stacks are members shared with the recursion in backTrack_(). They are
  // sized for this graph, so they must be reset before each search.
  mark_.clear();
  mark_.resize(boost::num_vertices(graph), false);
  markedstack_.clear();
  pointstack_.clear();
  for (const Vertex v : boost::make_iterator_range(boost::vertices(graph)))
    graph[v]->setWeight(0);
  for (const auto e : boost::make_iterator_range(boost::edges(graph)))
    graph[e]->setWeight(0);
  for (const Vertex s : boost::make_iterator_range(boost::vertices(graph))) {
    VUREX_TRACE(verbosity_, 3, self,
                "Now looking at cycles starting from vertex " << s << " = " << graph[s]->id());
    backTrack_(graph, s, s);
    // Vertices that led to no cycle through s are still marked. They may lie on a cycle through
    // the next start, so their marks are taken back here.
    while (!markedstack_.empty()) {
      mark_[markedstack_.back()] = false;
      markedstack_.pop_back();
    }
  }
  std::ostringstream weights;
  for (const Vertex v : boost::make_iterator_range(boost::vertices(graph)))
    weights << "\nweight[" << graph[v]->id() << "] = " << graph[v]->weight();
  VUREX_TRACE(verbosity_, 1, self, "Vertex weights:" << weights.str());
}

// Extends the path on `pointstack_` by v and returns whether some continuation closed a cycle back
// to s. With 0->1->2->0 and 1->0, start 0 finds two cycles: vertices 0 and 1 and edge 0->1 get
// weight 2, vertex 2 and the other edges get 1. Start 1 finds none, as vertex 0 is then skipped.
bool TaskGraph::backTrack_(const Adjacency& graph, Vertex s, Vertex v) {
  constexpr const char* self = "TaskGraph::backTrack_";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered with start = " << s << " = " << graph[s]->id()
                                      << " and current vertex = " << v << " = " << graph[v]->id());
  pointstack_.push_back(v);
  mark_[v] = true;
  markedstack_.push_back(v);
  bool found = false;
  for (const auto e : boost::make_iterator_range(boost::out_edges(v, graph))) {
    const Vertex w = boost::target(e, graph);
    // Cycles through a lower vertex were already counted when that vertex was the start.
    if (w < s) continue;
    if (w == s) {
      for (std::size_t i = 0; i < pointstack_.size(); ++i) {
        const Vertex u = pointstack_[i];
        // The last vertex of the path is followed by s, which closes the cycle; the others are
        // followed by their neighbour on the stack.
        const Vertex next = i + 1 < pointstack_.size() ? pointstack_[i + 1] : s;
        graph[u]->setWeight(graph[u]->weight() + 1);
        bool edgeFound = false;
        for (const auto f : boost::make_iterator_range(boost::out_edges(u, graph)))
          if (boost::target(f, graph) == next) {
            graph[f]->setWeight(graph[f]->weight() + 1);
            edgeFound = true;
            break;
          }
        requireInvariant(edgeFound, self, "found", "TaskGraph");
      }
      found = true;
    } else if (!mark_[w]) {
      // The call stands to the left of the `||` so that it is made even when a cycle has already
      // been found; the other way round, further cycles would go uncounted.
      found = backTrack_(graph, s, w) || found;
    }
  }
  // After a success v and everything marked after it are released, as they may lie on other cycles
  // through s. Without one v stays marked, which keeps the search from walking the same dead end
  // again until a vertex further down the path is released.
  if (found) {
    while (!markedstack_.empty() && markedstack_.back() != v) {
      mark_[markedstack_.back()] = false;
      markedstack_.pop_back();
    }
    requireInvariant(!markedstack_.empty() && markedstack_.back() == v, self,
                     "markedstack_.back() == v", "TaskGraph");
    mark_[v] = false;
    markedstack_.pop_back();
  }
  requireInvariant(!pointstack_.empty() && pointstack_.back() == v, self, "pointstack_.back() == v",
                   "TaskGraph");
  // The path shrinks on both outcomes, unlike the marks, so on return it is the caller's path
  // again.
  pointstack_.pop_back();
  return found;
}

// Orders the vertices by mean inlet weight minus mean outlet weight and picks the heaviest edge
// that runs against that order. In the example at backTrack_() vertices 0, 1 and 2 get -1, 1 and
// 0; only 0->1 climbs, and cutting it opens both cycles.
TaskGraph::Cut TaskGraph::suggestCut(const Adjacency& graph) const {
  constexpr const char* self = "TaskGraph::suggestCut";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  VUREX_TRACE(verbosity_, 4, self,
              "Graph has " << boost::num_vertices(graph) << " vertexes and "
                           << boost::num_edges(graph) << " edges");
  std::vector<float> ordering(boost::num_vertices(graph));
  for (const Vertex u : boost::make_iterator_range(boost::vertices(graph))) {
    const auto in = boost::in_degree(u, graph);
    const auto out = boost::out_degree(u, graph);
    // A vertex with no inlets or no outlets has no mean to divide by and gets a fixed value
    // instead. In a component passed by makeDag_() each vertex has both.
    if (in == 0) {
      ordering[u] = 100.0F;
    } else if (out == 0) {
      ordering[u] = -100.0F;
    } else {
      int inSum = 0;
      int outSum = 0;
      for (const auto e : boost::make_iterator_range(boost::in_edges(u, graph)))
        inSum += graph[e]->weight();
      for (const auto e : boost::make_iterator_range(boost::out_edges(u, graph)))
        outSum += graph[e]->weight();
      ordering[u] = static_cast<float>(inSum) / static_cast<float>(in) -
                    static_cast<float>(outSum) / static_cast<float>(out);
    }
    VUREX_TRACE(verbosity_, 4, self, "vertexordering[" << graph[u]->id() << "] = " << ordering[u]);
  }
  std::vector<Cut> candidates;
  for (const auto e : boost::make_iterator_range(boost::edges(graph))) {
    const Vertex s = boost::source(e, graph);
    const Vertex t = boost::target(e, graph);
    // Equal values are decided by the vertex number, so the order is strict. Going round a cycle
    // it cannot fall at every edge, hence each cycle of two or more vertices supplies at least one
    // candidate.
    if (ordering[t] > ordering[s] || (ordering[t] == ordering[s] && s > t))
      candidates.push_back({s, t, graph[e]});
  }
  // Stable: among the greatest weights the one latest in the edge list wins.
  std::stable_sort(candidates.begin(), candidates.end(), [](const Cut& a, const Cut& b) {
    return a.stream->weight() < b.stream->weight();
  });
  // Needs a graph with a cycle, as back() on an empty list is undefined. makeDag_() calls this
  // only for components of at least two vertices.
  return candidates.back();
}

// ---- scheduling -------------------------------------------------------------------------

void TaskGraph::doSchedule(int level, int processors, Node& root) {
  constexpr const char* self = "TaskGraph::doSchedule";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  const bool dag = isDag();
  VUREX_TRACE(verbosity_, 4, self, "TaskGraph is DAG ? " << (dag ? "True" : "False"));
  if (!dag) {
    findStrongComponents();
    std::vector<EdgeBase*> streams;
    makeDag_(g_, streams);
    addCuts(streams);
    // The cuts were chosen on copies, so the real graph is tested again; levels and scheduling
    // both need it without cycles.
    requireInvariant(isDag(), self, "isDag()", "TaskGraph");
  }
  VUREX_TRACE(verbosity_, 4, self, "NTHREADS = " << processors);
  VUREX_TRACE(verbosity_, 4, self, "NODES = " << vertexCount());
  VUREX_TRACE(verbosity_, 4, self, "ARCS = " << edgeCount());
  VUREX_TRACE(verbosity_, 4, self,
              "ARCS/NODES = " << static_cast<double>(edgeCount()) /
                                     static_cast<double>(vertexCount()));
  const auto n = static_cast<std::size_t>(processors);
  // An entry of `running_` is the vertex a processor is working on, or -1 when idle, and
  // `available_` is the time it becomes free. All three tables are indexed by processor and must
  // have the same length.
  running_.assign(n, -1);
  available_.assign(n, 0.0);
  taskLists_.assign(n, TaskList());
  setLevels(root);
  const double C = totalCost();
  for (int i = 4;;) {
    cpMisf(root);
    printDot("start" + std::to_string(i) + ".dot");
    printScheduleSvg("tasks" + std::to_string(i) + ".svg");
    ++i;
    // cpMisf() has emptied the priority list, so it is built again here.
    setLevels(root);
    const bool W = parallelize(level, root);
    const double M = makeSpan();
    VUREX_TRACE(verbosity_, 4, self, "Total cost = " << C);
    VUREX_TRACE(verbosity_, 4, self, "Ideal make span = " << C / processors);
    VUREX_TRACE(verbosity_, 4, self, "Make span = " << M);
    VUREX_TRACE(verbosity_, 4, self, "Speedup = " << C * 100 / M << " %");
    VUREX_TRACE(verbosity_, 4, self, "Ideal speedup = " << processors * 100 << " %");
    VUREX_TRACE(verbosity_, 4, self,
                "Speedup/isIdeal speedup = " << (C * 100 / M) / processors << " %");
    // Another round needs a true result from parallelize() and a make span more than 10 % above
    // the ideal: for a cost of 100 on 4 processors the ideal is 25 and the limit 27.5. The
    // parallelize() below returns false, so the loop ends after one round, with start4.dot and
    // tasks4.svg written.
    if (!(W && M > C * 1.1 / processors && i < 50)) break;
  }
  scheduled_ = true;
}

// Gives each unit its level and fills the priority list that cpMisf() takes from the back. The
// graph must be free of cycles.
void TaskGraph::setLevels(Node&) {
  constexpr const char* self = "TaskGraph::setLevels";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  priorityList_.clear();
  for (const Vertex v : boost::make_iterator_range(boost::vertices(g_))) {
    priorityList_.push_back(v);
    // LevelVisitor only raises levels, so values from an earlier call have to be cleared before
    // the search.
    g_[v]->setLevel(0);
  }
  std::vector<boost::default_color_type> colour(boost::num_vertices(g_));
  boost::depth_first_search(g_, boost::visitor(LevelVisitor())
                                    .color_map(boost::make_iterator_property_map(
                                        colour.begin(), boost::get(boost::vertex_index, g_))));
  Graph::printDot("cpMisf.dot", 0);
  // Sorting and reversing leave the highest level at the back and, among equals, the lowest vertex
  // number nearest the back. For levels 2, 1, 1, 0 of vertices 0 to 3 the list becomes 3, 2, 1, 0,
  // so vertex 0 is taken first and 1 before 2.
  std::stable_sort(priorityList_.begin(), priorityList_.end(), smaller(g_));
  std::reverse(priorityList_.begin(), priorityList_.end());
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

int TaskGraph::idleProcessors_() const {
  return static_cast<int>(std::count(running_.begin(), running_.end(), -1));
}

int TaskGraph::busyProcessors_() const {
  return static_cast<int>(running_.size()) - idleProcessors_();
}

// Only predecessors that are running block x. One not yet scheduled need not be looked for: its
// level is higher than that of x, so the priority list has handed it out earlier.
bool TaskGraph::isBlocked_(Vertex x) const {
  for (const auto e : boost::make_iterator_range(boost::in_edges(x, g_))) {
    const auto source = static_cast<std::int32_t>(boost::source(e, g_));
    if (std::find(running_.begin(), running_.end(), source) != running_.end()) return true;
  }
  return false;
}

// Finds the shortest remaining time among the running tasks, frees each processor whose task ends
// then, and returns that time for the caller to add to t. At t = 2, tasks with 3, 3 and 6 left
// give 3: two processors become idle and the caller moves to 5. At least one task must be running,
// or the result is the largest double.
double TaskGraph::advance_(double t) {
  double m = std::numeric_limits<double>::max();
  for (const std::int32_t x : running_)
    if (x != -1) {
      const Task& task = *g_[static_cast<Vertex>(x)];
      m = std::min(m, task.duration() - (t - task.start()));
    }
  for (std::int32_t& x : running_)
    if (x != -1) {
      const Task& task = *g_[static_cast<Vertex>(x)];
      // Exact comparison works because the same expression is evaluated with the same t as in the
      // loop above, so tasks that tie for the minimum are all freed together.
      if (task.duration() - (t - task.start()) == m) x = -1;
    }
  return m;
}

// List scheduling: the task at the back of the priority list goes to the processor that can start
// it first, and the clock t advances whenever no processor is idle or that task is blocked.
// Returns the time at which the last running task has ended, and leaves the priority list empty.
double TaskGraph::cpMisf(Node&) {
  constexpr const char* self = "TaskGraph::cpMisf";
  VUREX_TRACE(verbosity_, 3, self, "Entered with m = " << running_.size());
  double t = 0.0;
  for (;;) {
    while (idleProcessors_() > 0 && !priorityList_.empty()) {
      const Vertex x = priorityList_.back();
      // A blocked task is waited for; no task of lower priority is moved ahead of it.
      if (isBlocked_(x)) break;
      double earliest = 0.0;
      for (const auto e : boost::make_iterator_range(boost::in_edges(x, g_)))
        earliest = std::max(earliest, g_[boost::source(e, g_)]->finish());
      int processor = -1;
      double best = 0.0;
      for (std::size_t p = 0; p < running_.size(); ++p) {
        if (running_[p] != -1) continue;
        const double candidate = std::max(earliest, available_[p]);
        // The strict comparison keeps the lowest processor number on a tie. With inputs ready at 3
        // and processors free at 3 and 2, both could start at 3 and processor 0 is taken.
        if (processor < 0 || candidate < best) processor = static_cast<int>(p), best = candidate;
      }
      requireInvariant(processor >= 0, self, "processor >= 0", "TaskGraph");
      const auto p = static_cast<std::size_t>(processor);
      VertexBase& unit = *g_[x];
      unit.setProcessor(processor);
      taskLists_[p].push_back(x);
      const double start = std::max(earliest, available_[p]);
      available_[p] = unit.schedule(start);
      // A task that takes no time does not occupy its processor, which can take the next task at
      // the same t.
      if (available_[p] > t) running_[p] = static_cast<std::int32_t>(x);
      VUREX_TRACE(verbosity_, 4, self,
                  "Scheduled task " << x << " to process " << p << " at time = " << start);
      priorityList_.pop_back();
      if (idleProcessors_() == 0) break;
    }
    if (priorityList_.empty()) break;
    // The list is not empty here. If the loop goes on, either all processors are busy or a
    // predecessor is running, so advance_() has a task to work with.
    while (!(idleProcessors_() > 0 && !isBlocked_(priorityList_.back())))
      t += advance_(t);
  }
  // Lets the remaining tasks run out, so that t covers them and every entry of `running_` is -1
  // again.
  while (busyProcessors_() > 0)
    t += advance_(t);
  return t;
}

bool TaskGraph::parallelize(int level, Node&) {
  constexpr const char* self = "TaskGraph::parallelize";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  if (level > 0 || running_.size() < 2) {
    VUREX_TRACE(verbosity_, 4, self, "Done (single core)");
    return false;
  }
  return false;
}

// The finish time of the unit "sink" stands for the whole schedule, so it is meaningful only after
// cpMisf() has placed that unit. A graph without a vertex of that name fails the invariant.
double TaskGraph::makeSpan() const {
  const auto q = vd.find("sink");
  requireInvariant(vd.end() != q, "TaskGraph::makeSpan", "vd.end() != q", "TaskGraph");
  return g_[q->second]->finish();
}

// The time one processor would need for all units. Divided by the number of processors it is the
// ideal make span that doSchedule() and printScheduleSvg() compare with.
double TaskGraph::totalCost() const {
  double cost = 0.0;
  for (const Vertex v : boost::make_iterator_range(boost::vertices(g_)))
    cost += g_[v]->duration();
  return cost;
}

// Each unit must have been given a processor first, as its number selects the colour.
void TaskGraph::printDot(const std::string& fileName) const {
  std::ostringstream out;
  out << "digraph Q {\n  rankdir = TB;\n";
  for (const Vertex v : boost::make_iterator_range(boost::vertices(g_)))
    out << "  \"" << g_[v]->tag()
        << "\" [style=filled,color=" << colours()[static_cast<std::size_t>(g_[v]->processor() % 10)]
        << "];\n";
  for (const auto e : boost::make_iterator_range(boost::edges(g_)))
    out << "  \"" << g_[boost::source(e, g_)]->tag() << "\" -> \""
        << g_[boost::target(e, g_)]->tag() << "\";\n";
  out << "}\n";
  Vurex::Utility::rewriteSideFile("TaskGraph::printDot", fileName, out.view());
}

// Draws processors as columns 20 wide and time downwards at 15 per unit, inside a margin of 10. A
// unit on processor 1 that starts at 2 and lasts 3 gets a box at x = 30, y = 40 with height 45.
void TaskGraph::printScheduleSvg(const std::string& fileName) const {
  std::ostringstream out;
  const auto P = static_cast<int>(taskLists_.size());
  const double M = makeSpan();
  const double C = totalCost();
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
  out << "<svg xmlns:svg=\"http://www.w3.org/2000/svg\" xmlns=\"http://www.w3.org/2000/svg\" "
         "version=\"1.0\" width=\""
      << P * 20 + 20 << "\" height=\"" << M * 15 + 10 + 10 << "\">\n";
  out << "  <rect\n     width=\"" << P * 20 << "\"\n     height=\"" << M * 15
      << "\"\n     x=\"10\"\n     y=\"10\"\n     style=\"opacity:1;fill:#888888;fill-opacity:1.0;"
         "fill-rule:nonzero;stroke:#000000;stroke-width:1;stroke-linecap:round;stroke-linejoin:"
         "miter;stroke-miterlimit:0;stroke-dasharray:none;stroke-dashoffset:0;stroke-opacity:1\"/>"
         "\n";
  // The paler area marks the time beyond the ideal span. With cost 12, two processors and make
  // span 8 the ideal is 6, so it starts at y = 100 and is 30 high.
  const double ideal = C / P;
  out << "  <rect\n     width=\"" << P * 20 << "\"\n     height=\"" << (M - ideal) * 15
      << "\"\n     x=\"10\"\n     y=\"" << ideal * 15 + 10
      << "\"\n     style=\"opacity:1;fill:#DDDDDD;fill-opacity:1.0;fill-rule:nonzero;stroke-width:"
         "0;\"/>\n";
  for (const Vertex v : boost::make_iterator_range(boost::vertices(g_))) {
    const VertexBase& unit = *g_[v];
    // Units without duration would give boxes of no height, so they are left out.
    if (!(unit.duration() > 0)) continue;
    out << "  <g id=\"task" << unit.id() << "\">\n";
    out << "    <rect width=\"20\" height=\"" << unit.duration() * 15 << "\" x=\""
        << unit.processor() * 20 + 10 << "\" y=\"" << unit.start() * 15 + 10
        << "\" style=\"fill:#ffffff;stroke:#000000;stroke-width:1;stroke-linecap:square;"
           "stroke-linejoin:miter;stroke-miterlimit:0\"/>\n";
    out << "    <text x=\"" << unit.processor() * 20 + 15 << "\" y=\"" << unit.start() * 15 + 22
        << "\" style=\"font-size:12px;fill:#000000;font-family:Arial\">" << unit.id()
        << "</text>\n";
    out << "  </g>\n";
  }
  out << "</svg>\n";
  Vurex::Utility::rewriteSideFile("TaskGraph::printScheduleSvg", fileName, out.view());
}

// ---- passes -----------------------------------------------------------------------------

void TaskGraph::singlePass(int mode, int level) {
  constexpr const char* self = "TaskGraph::singlePass";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  if (level != 0) {
    coreSinglePass(0, mode, level);
  } else {
    VUREX_TRACE(verbosity_, 4, self, "=== set up locks");
    // The streams of all lists are locked before the first unit runs, because a unit may take a
    // stream that comes from a unit of another list.
    for (std::size_t k = 0; k < taskLists_.size(); ++k)
      setLocks_(static_cast<int>(k));
    VUREX_TRACE(verbosity_, 4, self, "=== synch all threads");
    VUREX_TRACE(verbosity_, 4, self, "=== start actual computation");
    for (std::size_t k = 0; k < taskLists_.size(); ++k)
      coreSinglePass(static_cast<int>(k), mode, 0);
  }
  VUREX_TRACE(verbosity_, 3, self, "Done");
}

// Locks the outlet streams of the units on processor k, to be unlocked by coreSinglePass() once
// the unit that feeds them has run.
void TaskGraph::setLocks_(int k) {
  constexpr const char* self = "TaskGraph::setLocks_";
  VUREX_TRACE(verbosity_, 3, self, "Entered for TaskList " << k);
  for (const Vertex v : boost::make_iterator_range(boost::vertices(g_))) {
    if (g_[v]->processor() != k) continue;
    VUREX_TRACE(verbosity_, 4, self, "Processing task " << g_[v]->id() << " to run on core " << k);
    for (const auto e : boost::make_iterator_range(boost::out_edges(v, g_))) {
      VUREX_TRACE(verbosity_, 4, self,
                  "  edge (" << boost::source(e, g_) << "," << boost::target(e, g_) << ")");
      // One lock number per stream for its whole life, so that repeated
      // passes never exhaust the process-wide counter.
      EdgeBase& stream = *g_[e];
      if (!stream.hasLock()) stream.createLock();
      // The unit that takes a stream locks it in coreSinglePass() and does not unlock it, so a
      // stream still carries that lock from the previous pass. It is dropped before the new one is
      // set.
      stream.unlock();
      stream.lock();
    }
  }
}

// Runs the units of list k in order. Mode 3 evaluates residuals, any other mode runs and times the
// unit, and each kind writes to its own history. A unit that throws ends the pass without adding a
// row here and, at level 0, with its outlet streams still locked; the next setLocks_() unlocks
// them first.
void TaskGraph::coreSinglePass(int k, int mode, int level) {
  constexpr const char* self = "TaskGraph::coreSinglePass";
  Stopwatch stopwatch;
  for (const Vertex x : taskLists_[static_cast<std::size_t>(k)]) {
    if (level == 0)
      for (const auto e : boost::make_iterator_range(boost::in_edges(x, g_)))
        g_[e]->lock();
    VertexBase& unit = *g_[x];
    VUREX_TRACE(verbosity_, 2, self,
                std::string(static_cast<std::size_t>(level) + 1, '=') << " " << unit.fullTag());
    if (mode == 3) {
      residualsOf(unit, level);
      simultaneousIterations().addRow(simultaneousRow);
      simultaneousRow += 1;
    } else {
      stopwatch.restart();
      unit.run(mode, static_cast<unsigned>(level + 1), false);
      unit.setCalculationTime(stopwatch.elapsed());
      sequentialIterations().addRow(sequentialRow);
      sequentialRow += 1;
    }
    if (level == 0)
      for (const auto e : boost::make_iterator_range(boost::out_edges(x, g_)))
        g_[e]->unlock();
  }
}
