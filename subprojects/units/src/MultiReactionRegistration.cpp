// The registration of the multi-phase reaction types.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/units/MultiReactionRegistration.h"

#include "vurex/units/MultiReaction.h"
#include "vurex/units/MultiReactionTransfer.h"

namespace MultiReactionRegistration {

namespace {

void registerTypes() {
  NodeFactory::registerType<MultiReaction<2>>("MultiReaction<2>", "2-phase reaction", "option",
                                              false, {}, {}, {}, "", 100.0, 100.0);
  NodeFactory::registerType<MultiReactionTransfer>("MultiReactionTransfer",
                                                   "2-phase reaction with phase transfer", "option",
                                                   false, {}, {}, {}, "", 100.0, 100.0);
}

constinit CountedRegistration registration(registerTypes);

} // namespace

void registerMultiReactionTypes() {
  registration.enter();
}

void unregisterMultiReactionTypes() {
  registration.leave();
}

int registrations() {
  return registration.count();
}

// This registration's own guard is held by the unit registration's unit
// (UnitRegistration::Guard), so that these types follow the unit types
// whatever the order of static initialisation.

} // namespace MultiReactionRegistration
