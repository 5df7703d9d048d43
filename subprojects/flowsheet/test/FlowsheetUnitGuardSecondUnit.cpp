// The second translation unit of the guard test program: it holds a guard
// of each registration, as the kernel's start-up unit does.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/flowsheet/FlowsheetRegistration.h"
#include "vurex/units/UnitRegistration.h"

namespace {

const FlowsheetRegistration::Guard flowsheetTypes;
const UnitRegistration::Guard unitTypes;

} // namespace
