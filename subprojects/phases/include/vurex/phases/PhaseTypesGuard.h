#pragma once
// The registration of the phase types in the node factory: the rows of the
// phase model table (vurex/phases/PhaseModelTable.h), each a phase class
// (category "phase", not instantiable, icon "phase" at 100 by 100) followed
// by the aliases that preset its phase type "typeP" ("PhaseIdeal<vapor>"
// and others), in the order of the type listing. Streams create their
// phases by these names, and the store re-creates a phase by the type name
// that it reports.
//
// The body runs once per process under a counted guard: every call of
// registerPhaseTypes (every construction of a PhaseTypesGuard) raises the
// counter and the one that finds it at 0 registers; every unregisterPhaseTypes
// lowers it and removes nothing. Two translation units hold a guard: the
// kernel's start-up unit, where it takes its place in the start-up order
// (after the stream types, before the reaction types), and the
// registration's own unit. Both define their guard after the node factory's
// storage guard, so the registry exists when the body runs.

#include "vurex/core/Enumerator.h"

void registerPhaseTypes();
void unregisterPhaseTypes();
// The counter: the number of registrations alive (0 before start-up).
int phaseTypeRegistrations();

// The value lists that the "typeP" option records name: "phaseTypeEnum"
// (vapor, liquid, solid) and "phaseTypeEnum1" (vapor, liquid). The type
// listing carries only their names; they are not among the kernel's
// enumerators.
const Vurex::Core::Enumerator& phaseTypeEnum();
const Vurex::Core::Enumerator& phaseTypeEnum1();

struct PhaseTypesGuard {
  PhaseTypesGuard() { registerPhaseTypes(); }
  ~PhaseTypesGuard() { unregisterPhaseTypes(); }
  PhaseTypesGuard(const PhaseTypesGuard&) = delete;
  PhaseTypesGuard& operator=(const PhaseTypesGuard&) = delete;
};
