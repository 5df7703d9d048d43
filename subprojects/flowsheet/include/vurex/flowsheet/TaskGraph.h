#pragma once
// TaskGraph: the flowsheet's graph seen as tasks (units) and precedences
// (streams). For now it is the tagged graph itself; the flowsheet fills it
// through the Graph operations.

#include "vurex/flowsheet/Graph.h"

class TaskGraph : public Graph {
 public:
  TaskGraph();
  ~TaskGraph() override;
};
