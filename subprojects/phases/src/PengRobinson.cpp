/*
 * Supplies the Peng-Robinson constants and the polynomial in the acentric factor to a cubic base
 * class.
 */
#include "vurex/phases/PengRobinson.h"

#include <cmath>

using Vurex::Value;

namespace Phase::EosCubic {

PengRobinson::PengRobinson()
    : KwongPengRedlichRobinsonSoave(0.4572355289, 0.0777960739, 0.25321709393744,
                                    1.0 + std::sqrt(2.0), 1.0 - std::sqrt(2.0)) {}

PengRobinson::~PengRobinson() = default;

Value PengRobinson::alphaSlope(const Value& omega) {
  // At omega = 0.5 the second polynomial takes over, giving about 1.083 against 1.078.
  if (omega.value() < 0.5) return 0.37464 + omega * (1.54226 - 0.26992 * omega);
  return 0.3796 + omega * (1.485 + omega * (0.01666 * omega - 0.1644));
}

} // namespace Phase::EosCubic
