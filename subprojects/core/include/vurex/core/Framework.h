#pragma once
// Start-up and shut-down of the modelling framework.
//
// The kernel calls initializeFramework once before it registers its own case
// types, options and components, and uninitializeFramework when it ends;
// every command runs in between. Both are guarded by one counter (0 or 1),
// so a second call of either is refused and changes nothing.
//
// The process-wide state that must exist before the program's entry (the
// library registry with the framework's credits entry, and the core's other
// registries) is set up by the static initialisers of the core's sources.

#include "vurex/utility/LibraryRegistry.h" // VUREX_VERSION

// When not yet initialised: globalVerbosity = 2, a differentiation state of 0
// directions pushed (calculations outside a Newton solve carry no
// derivatives), the credits banner printed, strict_ro set; returns true.
// Otherwise returns false.
bool initializeFramework();

// When initialised: the global component list emptied and the state pushed by
// initializeFramework popped; returns true. Otherwise returns false.
bool uninitializeFramework();
