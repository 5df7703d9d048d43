#pragma once
// Placeholder solid: the heat capacity of liquid water, 4186.8 J/(kg*K) at
// 18 kg/kmol, constant; h = cp T, s = cp ln(T / 1 K).

#include "vurex/components/RouteHeat.h"

class RouteHeatSolidDummy : public virtual RouteHeatSolid {
 public:
  GenericValue<GenericActive<double>>
  hs(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>>
  ss(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>>
  cps(const GenericValue<GenericActive<double>>& T,
      const GenericValue<GenericActive<double>>& P) const override;
};
