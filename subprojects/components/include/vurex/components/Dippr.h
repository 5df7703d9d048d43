#pragma once
// Route bundle of the DIPPR-type components (carbon dioxide, methane,
// nitrogen, oxygen): vapour pressure from an extended Antoine equation,
// heat of vaporisation by Clapeyron's equation, liquid heat properties as the
// vapour's minus vaporisation; vapour heat, liquid and vapour volume from its
// virtual bases, whose sets the most derived component class passes.
//
// Vapour pressure outside the Antoine range [Tmin, Tmax):
//   below Tmin  Clausius-Clapeyron with a heat of vaporisation linear in T,
//               from dhvl0 at 0 K to the Antoine slope's value at Tmin;
//   from Tmax   Clausius-Clapeyron with the constant heat at Tmax.
// Value and first derivative are continuous at both bounds.

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/RouteHeat.h"
#include "vurex/components/RouteHeatVaporDippr.h"
#include "vurex/components/RouteSaturation.h"
#include "vurex/components/RouteVolumeLiquidDippr.h"
#include "vurex/components/RouteVolumeVaporIdeal.h"

class dippr : public virtual ComponentInterface,
              public virtual RouteSaturation,
              public virtual RouteHeatLiquid,
              public virtual RouteHeatVaporDippr,
              public virtual RouteVolumeLiquidDippr,
              public virtual RouteVolumeVaporIdeal {
 public:
  // dhvl0: heat of vaporisation at 0 K, a value of the dimension of "J/kg"
  // (ErrorUnit otherwise) whose number is used as J/kmol.
  dippr(const Vurex::Value& dhvl0, const AntoineSet& antoine);

  // ---- saturation
  Vurex::Value psat(const Vurex::Value& T, double* dpsatdt = nullptr,
                    double* d2psatdt2 = nullptr) const override;
  Vurex::Value dhvl(const Vurex::Value& T, double* ddhvldt = nullptr) const override;

  // ---- liquid heat: the vapour's at the saturation pressure less the heat
  // (or entropy) of vaporisation; P is not used.
  Vurex::Value hl(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value sl(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value cpl(const Vurex::Value& T, const Vurex::Value& P) const override;

 private:
  AntoineSet antoine_;
  double dhvl0_;
};
