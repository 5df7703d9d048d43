#pragma once
// The registration of the stream types in the node factory: the stream
// classes (category "stream", not instantiable, icon "stream" at 100 by 100)
// with the string options that choose their embedded phase types, and the
// aliases that preset those options, which the rows of the phase model table
// offer (vurex/phases/PhaseModelTable.h): "StreamVapor" is a "StreamOne"
// over "PhaseIdeal<vapor>", "StreamIdealLiquidVapor" a "StreamVlT" over
// "PhaseIdeal<vapor>" and "PhaseIdeal<liquid>". Every alias follows its base
// type. Flowsheets and units create their streams by these names, and the
// store re-creates a stream by the type name that it reports.
//
// The body runs once per process under a counted guard: every construction
// of a StreamTypesGuard raises the counter and the one that finds it at 0
// registers; every destruction lowers it and removes nothing. Two
// translation units hold a guard: the kernel's start-up unit, where it takes
// its place in the start-up order (after the unit types, before the phase
// types), and the registration's own unit. Both define their guard after
// the node factory's storage guard, so the registry exists when the body
// runs. The option records name the value list "phaseEnum" as text only: no
// enumerator is published.

void registerStreamTypes();
void unregisterStreamTypes();
// The counter: the number of guards alive (0 before start-up).
int streamTypeRegistrations();

class StreamTypesGuard {
 public:
  StreamTypesGuard() { registerStreamTypes(); }
  ~StreamTypesGuard() { unregisterStreamTypes(); }
  StreamTypesGuard(const StreamTypesGuard&) = delete;
  StreamTypesGuard& operator=(const StreamTypesGuard&) = delete;
};
