#pragma once
// The registration of the flowsheet library's types in the node factory:
// the terminator that every flowsheet owns ("source" and "sink") and the
// composite unit operations, none instantiable, with their icons and icon
// sizes; of them only "Column" advertises options (its numbers of stages
// and the types of its internal streams). Flowsheets create their
// terminators by name, and the store re-creates every stored node of these
// types by the type name it reported.
//
// The body runs once per process under a counted guard: every construction
// of a Guard raises the counter and the one that finds it at 0 registers;
// every destruction lowers it and removes nothing. Two translation units
// hold a guard: the kernel's start-up unit, where it is the first
// registration of types (before the unit types), and the registration's own
// unit. Both define it after the node factory's storage guard.

#include "vurex/flowsheet/FlowsheetTypeNames.h"
#include "vurex/units/CountedRegistration.h"

namespace FlowsheetRegistration {

// The registration's body under its counted guards: types.count() is the
// number of guards alive (0 before start-up).
extern CountedRegistration types;

using Guard = CountedGuard<types>;

} // namespace FlowsheetRegistration
