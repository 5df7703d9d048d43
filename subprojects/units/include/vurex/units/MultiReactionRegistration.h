#pragma once
// The registration of the two multi-phase reaction types in the node
// factory, which multi-stream exchangers create by name:
//   "MultiReaction<2>"       "2-phase reaction"
//   "MultiReactionTransfer"  "2-phase reaction with phase transfer"
// both category "option", not instantiable, without options, icon "option"
// at 100 by 100. They belong to the unit types and take their place in the
// start-up order (after the flowsheet types, before the stream types); the
// registration of the unit operations registers them after "Selector"
// through this guard and never a second time.
//
// Counted like every registration: the guard that finds the counter at 0
// registers, destruction lowers it and removes nothing. The kernel's
// start-up unit and the registration's own unit hold a guard.

#include "vurex/units/CountedRegistration.h"

namespace MultiReactionRegistration {

// The registration's body under its counted guards: types.count() is the
// number of guards alive (0 before start-up).
extern CountedRegistration types;

using Guard = CountedGuard<types>;

} // namespace MultiReactionRegistration
