#include "vurex/phases/KwongRedlichSoave.h"

using Vurex::Value;

namespace Phase::EosCubic {

KwongRedlichSoave::KwongRedlichSoave()
    : KwongPengRedlichRobinsonSoave(0.42747, 0.08664, 0.25992, 1.0, 0.0) {}

KwongRedlichSoave::~KwongRedlichSoave() = default;

Value KwongRedlichSoave::alphaSlope(const Value& omega) {
  return 0.48 + omega * (1.574 - 0.176 * omega);
}

} // namespace Phase::EosCubic
