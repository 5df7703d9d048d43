#pragma once
// ObjectiveNleAdFlowsheet: the scaled objective of a whole flowsheet solved
// simultaneously. It adds nothing to the vertex role: the flowsheet takes
// over the unknowns of its units with addObjectiveFunction in its setup_of and
// collects their residuals in its calculateResidualsLocal.

#include "vurex/core/ObjectiveNleAdVertex.h"

#include <string>

class ObjectiveNleAdFlowsheet : public ObjectiveNleAdVertex {
 public:
  explicit ObjectiveNleAdFlowsheet(const std::string& name);
  ~ObjectiveNleAdFlowsheet() override;
};
