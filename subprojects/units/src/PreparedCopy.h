#pragma once
// The outlet of a unit made ready for a pressure-enthalpy flash but not
// flashed: as it is (degasser, splitter) or as a copy of a source stream
// (divider, multiplier, selector) that keeps the source's temperature,
// pressure and phase split.
//
// A route changes neither temperature nor pressure nor the composition of
// any phase, so the source's answer is the outlet's: where the outlet's
// flash has unknowns that its phases do not tell (the reduced densities of
// equation-of-state and water-model phases, the K-values that tie its
// phases), they are taken from the source's flash, with their derivatives.
// Without them the prepared state is no answer of the outlet's flash, and
// nothing solves that flash afterwards.

#include "vurex/streams/Stream.h"
#include "vurex/units/FlashUnknowns.h"
#include "vurex/value/Value.h"

namespace Vurex::Units {

// Flash mode PH with the stream's own pressure and molar enthalpy; flash
// estimate at the stream's P and T, residuals laid out, the stream type's
// own estimate; then the unknowns the route keeps from `source`.
inline void prepareFlash(Stream& stream, const Stream& source) {
  stream.setFlash(Vurex::Utility::FlashMode::PH);
  stream.estimate(stream.pressure, stream.temperature);
  stream.prepare_residuals();
  stream.estimateFlash();
  carryFlashUnknowns(stream, source);
}

// outlet := source, scaled by `factor` when given, then prepared for the
// flash as above.
inline void prepareCopy(Stream& outlet, const Stream& source, const Vurex::Value* factor) {
  outlet = source;
  if (factor != nullptr) outlet *= *factor;
  prepareFlash(outlet, source);
}

} // namespace Vurex::Units
