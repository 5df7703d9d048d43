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
  dippr(const GenericValue<GenericActive<double>>& dhvl0, const AntoineSet& antoine);

  // ---- saturation
  GenericValue<GenericActive<double>> psat(const GenericValue<GenericActive<double>>& T,
                                           double* dpsatdt = nullptr,
                                           double* d2psatdt2 = nullptr) const override;
  GenericValue<GenericActive<double>> dhvl(const GenericValue<GenericActive<double>>& T,
                                           double* ddhvldt = nullptr) const override;

  // ---- liquid heat: the vapour's at the saturation pressure less the heat
  // (or entropy) of vaporisation; P is not used.
  GenericValue<GenericActive<double>>
  hl(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>>
  sl(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>>
  cpl(const GenericValue<GenericActive<double>>& T,
      const GenericValue<GenericActive<double>>& P) const override;

 private:
  AntoineSet antoine_;
  double dhvl0_;
};
