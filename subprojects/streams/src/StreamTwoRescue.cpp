// The two-phase stream's fallback path: for PT the split of its seed
// (StreamTwoSeed.cpp), for PH and PS the split at a boiling point or the
// search on the temperature (StreamTwoTemperatureSearch.cpp), each
// polished by the Newton solve.

#include "StreamTwoRescueSupport.h"

template <class F>
bool StreamTwo<F>::rescueFlash_(int& code) {
  if constexpr (!StreamTwo::hasCorrelationKValues) {
    return false;
  } else {
    switch (this->flashMode_) {
    case FlashMode::PT:
      // The seed solves the equations to the accuracy of the substitution:
      // the caller's full Newton steps finish it. The line search of a
      // solve could leave it for the trivial solution.
      if (!seedOneComponent_() && !seedSplit_()) return false;
      code = 0;
      return true;
    case FlashMode::PH:
    case FlashMode::PS:
      // The Newton steps of the caller finish the answer in its own mode.
      if (splitAtBoilingPoint_() || searchTemperature_())
        code = 0;
      else if (setPointBeyondBounds_())
        code = Stream::noAnswerCode;
      else if (solveForTemperature_())
        code = 0;
      return true;
    default:
      return false;
    }
  }
}

template <class F>
bool StreamTwo<F>::hasFlashFallback_() const {
  if constexpr (!StreamTwo::hasCorrelationKValues) {
    return false;
  } else {
    const int mode = this->flashMode_;
    return mode == FlashMode::PT || mode == FlashMode::PH || mode == FlashMode::PS;
  }
}

template <class F>
bool StreamTwo<F>::seedsFreshFlash_() const {
  if constexpr (!StreamTwo::hasKValueUnknowns || StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const int mode = this->flashMode_;
    return mode == FlashMode::PT || mode == FlashMode::PH || mode == FlashMode::PS;
  }
}

template <class F>
bool StreamTwo<F>::seedFreshFlash_() {
  if (!seedsFreshFlash_()) return false;
  if (this->flashMode_ == FlashMode::PT) return seedOneComponent_() || seedSplit_();
  return splitAtBoilingPoint_() || searchTemperature_();
}

template <class F>
void StreamTwo<F>::prepareSeed_() {
  if (this->flashMode_ == FlashMode::PT)
    this->restartIterations();
  else
    Stream::prepareSeed_();
}

// The class instances are declared extern in the header: each member
// defined here is instantiated here.
#define VUREX_STREAM_TWO_RESCUE(F)                                                                 \
  template bool StreamTwo<F>::rescueFlash_(int&);                                                  \
  template bool StreamTwo<F>::hasFlashFallback_() const;                                           \
  template bool StreamTwo<F>::seedFreshFlash_();                                                   \
  template bool StreamTwo<F>::seedsFreshFlash_() const;                                            \
  template void StreamTwo<F>::prepareSeed_();

VUREX_STREAM_TWO_RESCUE(FlashVl)
VUREX_STREAM_TWO_RESCUE(FlashVlT)
VUREX_STREAM_TWO_RESCUE(FlashVlTx)
VUREX_STREAM_TWO_RESCUE(FlashLlTx)
