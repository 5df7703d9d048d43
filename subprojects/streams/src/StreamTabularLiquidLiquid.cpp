// The tabular stream of two ideal liquids.

#include "vurex/streams/StreamTabularLiquidLiquid.h"

#include "StreamClone.h"

#include "vurex/persistency/TypeName.h"

namespace {

// Fixes phase 0 of the tabular stream as an ideal liquid; withPhaseTypes makes phase 1 one too.
// The constructor applies the types to Model's defaults itself, because the most derived class
// initialises that shared base, while StreamTabular applies them again for StreamTwo.
constexpr const char* phase0Type = "PhaseIdeal<liquid>";

} // namespace

StreamTabularLiquidLiquid::StreamTabularLiquidLiquid(Defaults defaults, int id, Persistency* store,
                                                     Node* parent, Node* root, bool mostDerived)
    : Model(withPhaseTypes(defaults, phase0Type), id, store, parent, root),
      StreamTabular(defaults, id, store, parent, root, mostDerived, phase0Type) {}

StreamTabularLiquidLiquid::~StreamTabularLiquidLiquid() = default;

const std::string& StreamTabularLiquidLiquid::type() const {
  return typeNameOf<StreamTabularLiquidLiquid>();
}

std::unique_ptr<Node> StreamTabularLiquidLiquid::clone() const {
  return cloneStream(*this);
}
