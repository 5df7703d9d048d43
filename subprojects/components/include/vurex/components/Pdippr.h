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
  pdippr(const Vurex::Value& dhvl0, const AntoineSet& antoine, Parameters cp);
  ~pdippr() override;

  // ---- saturation
  Vurex::Value psat(const Vurex::Value& T, double* dpsatdt = nullptr,
                    double* d2psatdt2 = nullptr) const override;
  Vurex::Value dhvl(const Vurex::Value& T, double* ddhvldt = nullptr) const override;

  // ---- liquid heat, as in `dippr`; P is not used.
  Vurex::Value hl(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value sl(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value cpl(const Vurex::Value& T, const Vurex::Value& P) const override;

  // ---- forwarded to the owned routes
  Vurex::Value hv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value sv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value cpv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value rhol(const Vurex::Value& T, const Vurex::Value& P, double* drholdt = nullptr,
                    double* drholdp = nullptr) const override;

 private:
  AntoineSet antoine_;
  double dhvl0_;
  std::unique_ptr<RouteHeatVaporVolp> heatVapor_;
  std::unique_ptr<RouteVolumeLiquidWater> volumeLiquid_;
};
