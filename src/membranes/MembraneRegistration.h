#pragma once
// The registration of the membrane models in the node factory: the one-side
// modules, the free-flow multi-stage flowsheet with its two aliases that
// preset the stage type, the two-side modules and their co-current and
// counter-current cascades, none instantiable (they are building blocks
// placed inside flowsheets), and the model library's credits entry.
//
// The body runs once per process under a counted guard: every construction
// of a Guard raises the counter and the one that finds it at 0 registers;
// every destruction lowers it and removes nothing. Two translation units
// hold a guard: the kernel's start-up unit, where it takes its place after
// the reaction types, and the registration's own unit. Both define it after
// the node factory's storage guard.

#include "vurex/units/CountedRegistration.h"

namespace MembraneRegistration {

// The registration's body under its counted guards: types.count() is the
// number of guards alive (0 before start-up).
extern CountedRegistration types;

using Guard = CountedGuard<types>;

} // namespace MembraneRegistration
