#pragma once
// Route bundle of water: saturation and liquid heat as in `dippr`, vapour heat
// from an ln-polynomial heat capacity (RouteHeatVaporVolp) and the liquid
// density of water (RouteVolumeLiquidWater), both owned here.

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/Parameters.h"
#include "vurex/components/RouteHeat.h"
#include "vurex/components/RouteHeatVaporVolp.h"
#include "vurex/components/RouteSaturation.h"
#include "vurex/components/RouteVolume.h"
#include "vurex/components/RouteVolumeLiquidWater.h"
#include "vurex/components/RouteVolumeVaporIdeal.h"

#include <memory>

class pdippr : public virtual ComponentInterface,
               public virtual RouteSaturation,
               public virtual RouteHeatLiquid,
               public virtual RouteHeatVapor,
               public virtual RouteVolumeLiquid,
               public virtual RouteVolumeVaporIdeal {
 public:
  // dhvl0 as for `dippr`; cp: six ln-polynomial coefficients in kJ/(kmol*K).
  pdippr(const GenericValue<GenericActive<double>>& dhvl0, const AntoineSet& antoine,
         Parameters cp);
  ~pdippr() override;

  // ---- saturation
  GenericValue<GenericActive<double>> psat(const GenericValue<GenericActive<double>>& T,
                                           double* dpsatdt = nullptr,
                                           double* d2psatdt2 = nullptr) const override;
  GenericValue<GenericActive<double>> dhvl(const GenericValue<GenericActive<double>>& T,
                                           double* ddhvldt = nullptr) const override;

  // ---- liquid heat, as in `dippr`; P is not used.
  GenericValue<GenericActive<double>>
  hl(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>>
  sl(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>>
  cpl(const GenericValue<GenericActive<double>>& T,
      const GenericValue<GenericActive<double>>& P) const override;

  // ---- forwarded to the owned routes
  GenericValue<GenericActive<double>>
  hv(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>>
  sv(const GenericValue<GenericActive<double>>& T,
     const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>>
  cpv(const GenericValue<GenericActive<double>>& T,
      const GenericValue<GenericActive<double>>& P) const override;
  GenericValue<GenericActive<double>> rhol(const GenericValue<GenericActive<double>>& T,
                                           const GenericValue<GenericActive<double>>& P,
                                           double* drholdt = nullptr,
                                           double* drholdp = nullptr) const override;

 private:
  AntoineSet antoine_;
  double dhvl0_;
  std::unique_ptr<RouteHeatVaporVolp> heatVapor_;
  std::unique_ptr<RouteVolumeLiquidWater> volumeLiquid_;
};
