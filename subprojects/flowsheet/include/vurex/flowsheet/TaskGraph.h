#pragma once
// TaskGraph: the flowsheet's graph seen as tasks (units) and precedences
// (streams).
//
// Tearing: when the graph still has directed cycles, the strong components
// are found, the elementary cycles through every unit and stream of each
// non-trivial component are counted (Tarjan's enumeration, weights kept in
// the units and streams) and one stream per component is chosen, repeating
// on private reduced copies until no cycle remains. The chosen streams are
// reported and handed to cutStream, which does nothing here: the flowsheets
// tear their recycles themselves before they are scheduled.
//
// Scheduling: every unit gets its level (longest path to an exit); the
// units are list-scheduled by level on simulated processors; the graph, the
// task graph and the schedule chart are written as "cpMisf.dot",
// "start<i>.dot" and "tasks<i>.svg" into the working directory.
//
// Passes: singlePass runs every processor's task list in order, one after
// another in the calling thread. At the top level every stream has a
// precedence lock, taken until its producer has run: a consumer that runs
// before its producer reports a deadlock line but runs all the same.

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <boost/dynamic_bitset.hpp>

#include "vurex/flowsheet/Graph.h"

class Node;

class TaskGraph : public Graph {
 public:
  using TaskList = std::list<Vertex>;
  // A chosen edge: source index, target index, stream.
  struct Cut {
    Vertex source;
    Vertex target;
    EdgeBase* stream;
  };

  TaskGraph();
  ~TaskGraph() override;

  // --- tearing ----------------------------------------------------------------------
  // Hook for a stream chosen to tear; does nothing here.
  virtual void cutStream(std::string tag);
  // Reports each stream of `streams`, last first, and hands its tag to
  // cutStream; empties the list.
  void addCuts(std::vector<EdgeBase*>& streams);
  // Traces the strong components of the graph.
  void findStrongComponents() const;
  // Appends to `streams` the streams whose removal leaves `graph` acyclic.
  void makeDag_(const Adjacency& graph, std::vector<EdgeBase*>& streams);
  // Sets the cycle weights of the units and streams of `graph`.
  void findCycles_(const Adjacency& graph);
  // One step of the cycle enumeration from start vertex s at vertex v.
  bool backTrack_(const Adjacency& graph, Vertex s, Vertex v);
  // The stream to tear in the strongly connected `graph`.
  Cut suggestCut(const Adjacency& graph) const;

  // --- scheduling -------------------------------------------------------------------
  // Tears (report only), levels, schedule on `processors` processors, the
  // files; then scheduled() holds. A graph still cyclic after the tear
  // report raises ErrorRunTime "isDag()".
  void doSchedule(int level, int processors, Node& root);
  // Levels of every unit, "cpMisf.dot" and the priority list.
  void setLevels(Node& root);
  // List schedule of the priority list; returns the clock at the end.
  double cpMisf(Node& root);
  // Nothing to parallelise at a nested level or on one processor: false.
  bool parallelize(int level, Node& root);
  // Finish of the unit "sink".
  double makeSpan() const;
  // Sum of the durations of all units.
  double totalCost() const;
  // The schedule's picture; the graph's own with an id offset stays visible.
  void printDot(const std::string& fileName) const;
  using Graph::printDot;
  void printScheduleSvg(const std::string& fileName) const;
  bool scheduled() const { return scheduled_; }
  const std::vector<TaskList>& taskLists() const { return taskLists_; }
  // The task graph's own adjacency list, the top-level work graph of a tear.
  const Adjacency& adjacency() const { return g_; }

  // --- passes -----------------------------------------------------------------------
  // Runs every unit once in schedule order with `mode` at level + 1.
  void singlePass(int mode, int level);
  // Gives every stream leaving processor k's units its lock (once in its
  // life) and takes it.
  void setLocks_(int k);
  // Runs processor k's task list.
  void coreSinglePass(int k, int mode, int level);

 private:
  int idleProcessors_() const;
  int busyProcessors_() const;
  bool isBlocked_(Vertex x) const;
  double advance_(double t);

  std::vector<TaskList> taskLists_;
  std::vector<std::int32_t> running_;
  std::vector<double> available_;
  std::vector<Vertex> markedstack_;
  std::vector<Vertex> pointstack_;
  boost::dynamic_bitset<> mark_;
  // Vertex indices ordered by level, the highest last.
  std::vector<Vertex> priorityList_;
  bool scheduled_ = false;
};

// Orders vertex indices by decreasing level of their units.
class smaller {
 public:
  explicit smaller(const Graph::Adjacency& graph) : graph_(graph) {}
  bool operator()(Graph::Vertex a, Graph::Vertex b) const;

 private:
  const Graph::Adjacency& graph_;
};
