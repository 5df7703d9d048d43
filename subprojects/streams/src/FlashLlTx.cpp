// The liquid-liquid flash: K-value unknowns started from 1, mode PT only.

#include "vurex/streams/FlashLlTx.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Utility::FlashMode;
using Vurex::Utility::withCallerTrail;

// ---- FlashLlTx --------------------------------------------------------------------------------

FlashLlTx::FlashLlTx() {
  setName("FlashLlTx");
  setIdeal(false);
}

FlashLlTx::~FlashLlTx() = default;

void FlashLlTx::fillkvl(const Value&, const Value&, bool) {
  for (Value& K : kVL_)
    K = adimensionalOne;
}

void FlashLlTx::setFlash_(int mode, const Value& first, const Value& second, bool strict) {
  static constexpr const char* self = "FlashLlTx::setFlash_";
  withCallerTrail(self, [&] {
    if (mode != FlashMode::PT)
      throw ErrorSmartEnum(self, "Flash mode", FlashMode::entry(mode).first.c_str());
    FlashVlT::setFlash_(mode, first, second, strict);
  });
}
