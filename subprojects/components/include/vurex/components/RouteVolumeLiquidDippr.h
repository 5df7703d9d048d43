#pragma once
// Liquid density from DIPPR equation 105,
//   rho = A / B^(1 + (1 - T/C)^D)   kmol/m3,
// inside (Tmin, Tmax) and held at its bound value outside. C = 0 makes the
// density the constant A. The pressure is not used (*drholdp = 0).

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/Parameters.h"
#include "vurex/components/RouteVolume.h"

class RouteVolumeLiquidDippr : public virtual RouteVolumeLiquid {
 public:
  RouteVolumeLiquidDippr(const ComponentInterface* owner, const Parameters& dnldip);

  Vurex::Value rhol(const Vurex::Value& T, const Vurex::Value& P, double* drholdt = nullptr,
                    double* drholdp = nullptr) const override;

 protected:
  Parameters dnldip_;
  const ComponentInterface* component_;
};
