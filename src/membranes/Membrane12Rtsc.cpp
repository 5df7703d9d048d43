// The RTSC one-side membrane module: its split fraction.

#include "membranes/Membrane12Rtsc.h"

using Vurex::Value;

namespace {

// The function-local static is built on first use, so the reference given to the base constructor
// is valid whatever the order of static initialization.
const OneSideMembrane::OperationNames& operationNames() {
  static const OneSideMembrane::OperationNames names{
      "Membrane12Rtsc::Membrane12Rtsc", "Membrane12Rtsc::go", "Membrane12Rtsc::pre_calculate",
      "Membrane12Rtsc::post_calculate", "Membrane12Rtsc::calculateResidualsLocal"};
  return names;
}

} // namespace

Membrane12Rtsc::Membrane12Rtsc(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      OneSideMembrane(defaults, id, store, parent, root, operationNames()) {}

Membrane12Rtsc::~Membrane12Rtsc() = default;

Value Membrane12Rtsc::permeateSplit(const Value& pressureRatio, const Value& cutEstimate,
                                    const Value& factor) const {
  // The result is not capped here: a pressure ratio of 5 with estimate and factor both 0.5 gives 5
  // / (2 + 2) = 1.25.
  return pressureRatio / (1.0 / cutEstimate + 1.0 / factor);
}
