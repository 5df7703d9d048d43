// The CSTR one-side membrane module: its split fraction.

#include "membranes/Membrane12Cstr.h"

using Vurex::Value;

namespace {

const OneSideMembrane::OperationNames& operationNames() {
  static const OneSideMembrane::OperationNames names{
      "Membrane12Cstr::Membrane12Cstr", "Membrane12Cstr::go", "Membrane12Cstr::pre_calculate",
      "Membrane12Cstr::post_calculate", "Membrane12Cstr::calculateResidualsLocal"};
  return names;
}

} // namespace

Membrane12Cstr::Membrane12Cstr(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      OneSideMembrane(defaults, id, store, parent, root, operationNames()) {}

Membrane12Cstr::~Membrane12Cstr() = default;

Value Membrane12Cstr::permeateSplit(const Value& pressureRatio, const Value& cutEstimate,
                                    const Value& factor) const {
  const Value one(1.0);
  return one / (one + (one - cutEstimate) / pressureRatio * (one / cutEstimate + one / factor));
}

bool Membrane12Cstr::splitWithoutFormula(const Value& cutEstimate, Value& split) const {
  // At a stage cut of one or more nothing is left on the retentate side:
  // the whole feed permeates.
  if (cutEstimate.value() < 1.0) return false;
  split = Value(1.0);
  return true;
}
