#pragma once
// FlashLlTx: the liquid-liquid flash: K-value unknowns as in FlashVlTx, for
// two liquid phases, started from 1, and the mode PT only.

#include "vurex/streams/FlashVlTx.h"
#include "vurex/value/Value.h"

class FlashLlTx : public FlashVlTx {
 public:
  // Objective "FlashLlTx"; not ideal.
  FlashLlTx();
  ~FlashLlTx() override;

  // Every K-value 1, whatever P, T and `estimate`.
  void fillkvl(const Vurex::Value& P, const Vurex::Value& T, bool estimate) override;
  // PT as FlashVlT; any other mode raises ErrorSmartEnum "Flash mode",
  // whatever `strict`.
  void setFlash_(int mode, const Vurex::Value& first, const Vurex::Value& second,
                 bool strict) override;
};
