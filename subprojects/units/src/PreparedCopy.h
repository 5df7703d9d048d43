#pragma once
// The outlet of a routing unit (divider, multiplier, selector) as a copy of
// a source stream that is ready for a pressure-enthalpy flash but not
// flashed: it keeps the source's temperature, pressure and phase split.

#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

namespace Vurex::Units {

// outlet := source, scaled by `factor` when given; flash mode PH with the
// outlet's own pressure and molar enthalpy; flash estimate at the outlet's
// P and T, residuals laid out, the stream type's own estimate.
inline void prepareCopy(Stream& outlet, const Stream& source, const Vurex::Value* factor) {
  outlet = source;
  if (factor != nullptr) outlet *= *factor;
  outlet.setFlash(Vurex::Utility::FlashMode::PH);
  outlet.estimate(outlet.pressure, outlet.temperature);
  outlet.prepare_residuals();
  outlet.estimateFlash();
}

} // namespace Vurex::Units
