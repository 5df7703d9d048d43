// The second translation unit of the registration guard test: it holds the
// two guards as the kernel's start-up unit does.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/phases/PhaseTypesGuard.h"
#include "vurex/streams/StreamTypesGuard.h"

namespace {

const StreamTypesGuard streamTypesGuard;
const PhaseTypesGuard phaseTypesGuard;

} // namespace
