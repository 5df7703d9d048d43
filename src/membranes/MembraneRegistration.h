#pragma once
// The registration of the membrane models in the node factory: the one-side
// and two-side modules (category "unit") and their multi-stage flowsheets
// (category "flowsheet"), none instantiable, with the icons "Membrane12"
// (80 x 80) and "Membrane22" (80 x 40) and the option "stages" of the
// cascades. Case flowsheets, case options and the store create them by
// these names.
//
// The body runs once per process under a counted guard: every construction
// of a Guard raises the counter and the one that finds it at 0 registers;
// every destruction lowers it and removes nothing. Two translation units
// hold a guard: the kernel's start-up unit, where it follows the reaction
// types, and the registration's own unit. Both define it after the node
// factory's storage guard.

#include "vurex/units/CountedRegistration.h"

namespace MembraneRegistration {

void registerMembraneTypes();
void unregisterMembraneTypes();
// The counter: the number of guards alive (0 before start-up).
int registrations();

using Guard = RegistrationGuard<registerMembraneTypes, unregisterMembraneTypes>;

} // namespace MembraneRegistration
