#include "vurex/flowsheet/TaskGraph.h"

TaskGraph::TaskGraph() = default;

TaskGraph::~TaskGraph() = default;
