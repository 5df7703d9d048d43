// The vapour-liquid flash over the components' K-value correlations, with
// the vapour-fraction modes PA and SA.

#include "vurex/streams/FlashVlT.h"

#include "StreamConstants.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/SmartEnum.h"

#include <cstddef>

using Vurex::Value;
using Vurex::Streams::zeroEntropy;
using Vurex::Utility::FlashMode;
using Vurex::Utility::withCallerTrail;

namespace {

const Value& zeroPressure() {
  static const Value zero(0.0, "Pa");
  return zero;
}

} // namespace

// ---- FlashVlT ---------------------------------------------------------------------------------

FlashVlT::FlashVlT() : alfaset_(0.5) {
  setName("FlashVlT");
}

FlashVlT::~FlashVlT() = default;

Value FlashVlT::calculateResidualsFlashMode() {
  if (flashMode_ == FlashMode::PA || flashMode_ == FlashMode::SA)
    return alfaset_ - Fraction(PhaseIndex::vapor, false);
  return Flash::calculateResidualsFlashMode();
}

void FlashVlT::fillkvl(const Value& P, const Value& T, bool estimate) {
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // A component absent from both phases keeps 1 until a split gives it a
    // fraction, so that its correlation cannot spoil the others' split.
    if (estimate || xL_[k].value() > 0.0 || yV_[k].value() > 0.0) {
      kVL_[k] = components[i]->kvli(T, P);
    } else {
      kVL_[k] = adimensionalOne;
    }
  }
}

void FlashVlT::prepare_Flash_residuals() {
  fillkvl(P_, T_, flashMode_ != FlashMode::PT);
}

void FlashVlT::setFlash_(int mode, const Value& first, const Value& second, bool) {
  static constexpr const char* self = "FlashVlT::setFlash_";
  withCallerTrail(self, [&] {
    Flash::setFlash_(mode, first, second, false);
    // The subtraction of a zero of the expected units checks the units.
    if (mode == FlashMode::PA) {
      Pset_ = first - zeroPressure();
      alfaset_ = second - adimensionalZero;
    } else if (mode == FlashMode::SA) {
      Sset_ = first - zeroEntropy();
      alfaset_ = second - adimensionalZero;
    }
  });
}
