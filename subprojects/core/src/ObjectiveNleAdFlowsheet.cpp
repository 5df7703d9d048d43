/*
 * Behaves as the vertex objective does, adding only a trace message when it is destroyed.
 */
#include "vurex/core/ObjectiveNleAdFlowsheet.h"

ObjectiveNleAdFlowsheet::ObjectiveNleAdFlowsheet(const std::string& name)
    : ObjectiveNleAdVertex(name) {}

ObjectiveNleAdFlowsheet::~ObjectiveNleAdFlowsheet() {
  VUREX_TRACE(adVerbosity(), 3, "ObjectiveNleAdFlowsheet::~ObjectiveNleAdFlowsheet", "Entered");
}
