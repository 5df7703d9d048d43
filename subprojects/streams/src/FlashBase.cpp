#include "vurex/streams/FlashBase.h"

FlashBase::FlashBase()
    : T_(referenceTemperature), P_(referencePressure), Pset_(referencePressure),
      Tset_(referenceTemperature), Hset_(0.0, "J/kmol"), Sset_(0.0, "J/kmol/K"),
      rhoset_(0.0, "kmol/m3") {}

FlashBase::~FlashBase() = default;

Vurex::Value FlashBase::formationEnthalpy() {
  static const Vurex::Value none(0.0, "J/kmol");
  return none;
}

Vurex::Value FlashBase::formationEntropy() {
  static const Vurex::Value none(0.0, "J/(kmol*K)");
  return none;
}
