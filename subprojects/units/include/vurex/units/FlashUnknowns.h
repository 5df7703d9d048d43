#pragma once
// The unknowns of a stream's flash that its phases do not tell (the reduced
// densities of equation-of-state and water-model phases, the K-values that
// tie its phases), carried from another stream whose answer is this
// stream's: a routed outlet, or a copy across a flowsheet's boundary.
// Without them a copy prepared for its flash is no answer of it, and
// nothing solves that flash afterwards.

#include "vurex/streams/Stream.h"

namespace Vurex::Units {

// Where a phase of `outlet` has a density of its own: each such density
// from `source`'s phase of the same index and model, temperature, pressure
// and the K-values from the unknowns of `source`'s flash of the same names,
// the split laid out again. The phase fractions stay the route's. Where
// `source` lacks any of them, nothing changes.
void carryFlashUnknowns(Stream& outlet, const Stream& source);

} // namespace Vurex::Units
