// The tabular stream of an ideal vapour and an ideal liquid.

#include "vurex/streams/StreamTabularLiquidVapor.h"

#include "StreamClone.h"

#include "vurex/persistency/TypeName.h"

namespace {

// Fixes phase 0 of the tabular stream as an ideal vapour, beside the ideal liquid that
// withPhaseTypes sets for phase 1. The type goes in twice: here into Model's defaults, and through
// StreamTabular into those of its StreamTwo base.
constexpr const char* phase0Type = "PhaseIdeal<vapor>";

} // namespace

StreamTabularLiquidVapor::StreamTabularLiquidVapor(Defaults defaults, int id, Persistency* store,
                                                   Node* parent, Node* root, bool mostDerived)
    : Model(withPhaseTypes(defaults, phase0Type), id, store, parent, root),
      StreamTabular(defaults, id, store, parent, root, mostDerived, phase0Type) {}

StreamTabularLiquidVapor::~StreamTabularLiquidVapor() = default;

const std::string& StreamTabularLiquidVapor::type() const {
  return typeNameOf<StreamTabularLiquidVapor>();
}

std::unique_ptr<Node> StreamTabularLiquidVapor::clone() const {
  return cloneStream(*this);
}
