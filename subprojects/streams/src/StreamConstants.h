#pragma once
// Small constants shared by the stream implementations.

#include "vurex/components/ListComponents.h"
#include "vurex/core/IllinoisSecant.h"
#include "vurex/value/Value.h"

#include <cstddef>

namespace Vurex::Streams {

// The number of components of the case, as an index bound.
inline std::size_t componentCount() {
  return static_cast<std::size_t>(NCOMPONENTS);
}

// The molar entropy 0, built once: construction from a unit text looks the
// unit up, which the residual evaluations must not repeat.
inline const Vurex::Value& zeroEntropy() {
  static const Vurex::Value zero(0.0, "J/(kmol*K)");
  return zero;
}

// The flash's temperature range [K], in which its searches on T stay.
inline Vurex::Core::SearchRange temperatureRange() {
  return {minimumTemperature.value(), maximumTemperature.value()};
}

// The program's pressure range [Pa], in which searches on P stay.
inline Vurex::Core::SearchRange pressureRange() {
  return {minimumPressure.value(), maximumPressure.value()};
}

} // namespace Vurex::Streams
