#pragma once
// Liquid density of water in temperature and pressure (kmol/m3): a cubic in T
// at low pressure, corrected linearly in P below 1e8 Pa and by a power law in
// log10(P / 1e8) above. T is limited to [273.16, 1015] K. The result carries
// the derivatives of both T and P, so that a density taken at a pressure that
// itself depends on T (the saturation pressure) differentiates correctly.

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/RouteVolume.h"

class RouteVolumeLiquidWater : public virtual RouteVolumeLiquid {
 public:
  explicit RouteVolumeLiquidWater(const ComponentInterface* owner);

  Vurex::Value rhol(const Vurex::Value& T, const Vurex::Value& P, double* drholdt = nullptr,
                    double* drholdp = nullptr) const override;

 private:
  const ComponentInterface* component_;
};
