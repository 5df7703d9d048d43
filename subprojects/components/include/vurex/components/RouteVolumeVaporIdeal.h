#pragma once
// Ideal-gas vapour volume: rho = P / (R T).

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/RouteVolume.h"

class RouteVolumeVaporIdeal : public virtual ComponentInterface, public virtual RouteVolumeVapor {
 public:
  // p = R T rho; the molar volume is floored at 1e-6 m3/kmol (rho >= 1e6).
  double pv(double rho, double T, double* dpdrho = nullptr, double* dpdt = nullptr) const override;
  Vurex::Value rhov(const Vurex::Value& T, const Vurex::Value& P, double* drhovdt = nullptr,
                    double* drhovdp = nullptr) const override;
};
