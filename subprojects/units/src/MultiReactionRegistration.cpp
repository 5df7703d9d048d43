// The table of the multi-phase reaction types.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/units/MultiReactionRegistration.h"

#include "vurex/persistency/TypeTable.h"
#include "vurex/units/MultiReaction.h"
#include "vurex/units/MultiReactionTransfer.h"

namespace MultiReactionRegistration {

namespace {

// clang-format off
void registerTypes() {
  registerTypeTable({
      rowFor<MultiReaction<2>>({.description = "2-phase reaction", .category = "option"}),
      rowFor<MultiReactionTransfer>({.description = "2-phase reaction with phase transfer", .category = "option"}),
  });
}
// clang-format on

} // namespace

constinit CountedRegistration types(registerTypes);

// This registration's own guard is held by the unit registration's unit
// (UnitRegistration::Guard), so that these types follow the unit types
// whatever the order of static initialisation.

} // namespace MultiReactionRegistration
