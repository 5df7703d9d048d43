#pragma once
// FlowSheet::Private: what a flowsheet keeps beyond its stored children: the
// task graph of its units and streams, the simultaneous solver and the
// objectives included in it, the sequential iteration count, and the four
// maps between its external ports and its internal streams:
//   inputPorts_    external inlet port  -> internal stream tag
//   outputPorts_   external outlet port -> internal stream tag
//   inputStreams_  internal stream tag  -> external inlet port
//   outputStreams_ internal stream tag  -> external outlet port
// The maps only grow.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vurex/core/SolverNleRecipes.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/flowsheet/TaskGraph.h"

class Stream;

class FlowSheet::Private : public virtual Diagnostic {
 public:
  explicit Private(FlowSheet& owner);
  ~Private() override;
  Private(const Private&) = delete;
  Private& operator=(const Private&) = delete;

  // Restore path: every unit child becomes a vertex, every stream child an
  // edge attached at its stored ports, and the streams from "source" and to
  // "sink" external inlets and outlets again.
  void build();
  // Registers the cut between sout (enters the cut) and sin (leaves it):
  // the CutPair under sout, and sin's "cutsource" = sout.
  void addCut_(std::string sin, std::string sout);
  // Removes that cut again; the cut strings must name each other.
  void removeCut_(std::string sin, std::string sout);
  // Moves the torn stream's far end to "sink" and joins `cut` from "source"
  // to the unit the torn stream entered.
  void rewireCut_(Stream& old, Stream& cut);
  // ErrorRunTime "port <port> already connected" when `map` holds `port`.
  void checkConnection_(const std::map<std::string, std::string>& map, const std::string& port);
  // A new external inlet (outlet): port and stream both free, the stream
  // from "source" (to "sink").
  void checkInputConnection_(const std::string& port, const std::string& streamTag);
  void checkOutputConnection_(const std::string& port, const std::string& streamTag);
  // The outer streams at the flowsheet's inlets into the internal streams
  // bound to them (ports in text order); the outlets the other way. A copy
  // its receiving stream cannot hold (FlashVerdict::missedCopy) is an error
  // of the flowsheet, an inlet's recorded with the outlets: the passes
  // between reset the messages.
  void copyInlets();
  void copyOutlets();
  // Adds the objective of a block or feed stream to the simultaneous system.
  void include(ObjectiveNleAd& objective);
  // Joins the new stream `edge` to its two vertices: graph edge, both
  // attachments (leaving the final port names in the arguments) and the
  // four connection strings of the stream.
  void postMakeEdge_(Node& edge, const std::string& from, std::string& fromPort,
                     const std::string& to, std::string& toPort);

  TaskGraph& taskGraph() { return *taskGraph_; }
  const TaskGraph& taskGraph() const { return *taskGraph_; }
  int sequentialIterations() const { return sequentialIterations_; }
  const std::map<std::string, std::string>& inputPorts() const { return inputPorts_; }
  const std::map<std::string, std::string>& outputPorts() const { return outputPorts_; }
  const std::map<std::string, std::string>& inputStreams() const { return inputStreams_; }
  const std::map<std::string, std::string>& outputStreams() const { return outputStreams_; }

 private:
  friend class FlowSheet;

  // The child `tag` as a stream (ErrorDynamicCast naming `caller`).
  Stream& stream_(const std::string& tag, const char* caller);
  // The child `tag` as a vertex.
  VertexBase& vertex_(const std::string& tag, const char* caller);

  FlowSheet& q_;
  std::unique_ptr<TaskGraph> taskGraph_;
  std::vector<ObjectiveNleAd*> objectives_;
  int sequentialIterations_ = 5;
  // Set while the sequential passes run ahead of a simultaneous solve.
  bool precomputing_ = false;
  // Set while that pre-computation is one pass: the start estimates of
  // outlets never calculated.
  bool onePass_ = false;
  // The last calculation found an input outside its range: nothing was set
  // up, and there are no residuals to write.
  bool inputsRefused_ = false;
  int nEquations_ = 0;
  int nObjectives_ = 0;
  SolverNleRecipesAutomatic solver_;
  std::map<std::string, std::string> inputPorts_;
  std::map<std::string, std::string> outputPorts_;
  std::map<std::string, std::string> inputStreams_;
  std::map<std::string, std::string> outputStreams_;
  // The refusals of the last copyInlets, for copyOutlets to record.
  std::vector<std::string> refusedInlets_;
};
