#pragma once
// Placeholder solid: the heat capacity of liquid water, 4186.8 J/(kg*K) at
// 18 kg/kmol, constant; h = cp T, s = cp ln(T / 1 K).

#include "vurex/components/RouteHeat.h"

class RouteHeatSolidDummy : public virtual RouteHeatSolid {
 public:
  Vurex::Value hs(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value ss(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value cps(const Vurex::Value& T, const Vurex::Value& P) const override;
};
