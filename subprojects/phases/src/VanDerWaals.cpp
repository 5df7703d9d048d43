/*
 * Supplies the cubic equation's van der Waals constants and an alpha with zero slope.
 */
#include "vurex/phases/VanDerWaals.h"

using Vurex::Value;

namespace Phase::EosCubic {

VanDerWaals::VanDerWaals() : Interface(0.421875, 0.125, 0.3333333333333333, 0.0, 0.0) {}

VanDerWaals::~VanDerWaals() = default;

Value VanDerWaals::alphaSlope(const Value&) {
  return Value(0.0);
}

} // namespace Phase::EosCubic
