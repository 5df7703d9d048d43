#pragma once
// The outlet of a unit made ready for a pressure-enthalpy flash but not
// flashed: as it is (degasser, splitter) or as a copy of a source stream
// (divider, multiplier, selector) that keeps the source's temperature,
// pressure and phase split.

#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

namespace Vurex::Units {

// Flash mode PH with the stream's own pressure and molar enthalpy; flash
// estimate at the stream's P and T, residuals laid out, the stream type's
// own estimate.
inline void prepareFlash(Stream& stream) {
  stream.setFlash(Vurex::Utility::FlashMode::PH);
  stream.estimate(stream.pressure, stream.temperature);
  stream.prepare_residuals();
  stream.estimateFlash();
}

// outlet := source, scaled by `factor` when given, then prepared for the
// flash as above.
inline void prepareCopy(Stream& outlet, const Stream& source, const Vurex::Value* factor) {
  outlet = source;
  if (factor != nullptr) outlet *= *factor;
  prepareFlash(outlet);
}

} // namespace Vurex::Units
