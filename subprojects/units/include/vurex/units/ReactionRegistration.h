#pragma once
// The registration of the reaction types in the node factory: 22 reaction
// classes (category "option", not instantiable, icon "option" at 100 by 100)
// and ten aliases of "ReactionOxidationHydrocarbon" that preset its numbers of
// carbon and hydrogen atoms, x and y ("ReactionOxidationCH4" and others).
// Units create their embedded reactions by these names.
//
// The body runs once per process under a counted guard: every construction
// of a ReactionRegistration::Guard raises the counter and the one that finds
// it at 0 registers; every destruction lowers it and removes nothing. Two
// translation units hold a guard: the kernel's start-up unit, where it takes
// its place in the start-up order (after the phase types, before the membrane
// types), and the registration's own unit.

#include "vurex/units/CountedRegistration.h"

namespace ReactionRegistration {

// The registration's body under its counted guards: types.count() is the
// number of guards alive (0 before start-up).
extern CountedRegistration types;

using Guard = CountedGuard<types>;

} // namespace ReactionRegistration
