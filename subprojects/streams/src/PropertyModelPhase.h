#pragma once
// The streams' view of a child phase as a property-model phase.

#include "vurex/phases/Generic.h"
#include "vurex/phases/Mass.h"

// The phase as a property-model phase; ErrorDynamicCast naming `function`
// otherwise, since the flash cannot compute with it.
Phase::Generic* propertyModelPhase(Phase::Mass* phase, const char* function);
