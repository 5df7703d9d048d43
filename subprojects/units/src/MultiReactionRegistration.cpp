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

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace MultiReactionRegistration
