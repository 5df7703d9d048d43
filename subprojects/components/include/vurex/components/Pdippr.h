#pragma once
// Route bundle of water: saturation and liquid heat from AntoineSaturation,
// vapour heat from an ln-polynomial heat capacity (RouteHeatVaporVolp) and the
// liquid density of water (RouteVolumeLiquidWater), both owned here.

#include "vurex/components/AntoineSaturation.h"
#include "vurex/components/ComponentInterface.h"
#include "vurex/components/Parameters.h"
#include "vurex/components/RouteHeatVaporVolp.h"
#include "vurex/components/RouteVolumeLiquidWater.h"
#include "vurex/components/RouteVolumeVaporIdeal.h"

#include <memory>

class pdippr : public AntoineSaturation,
               public virtual ComponentInterface,
               public virtual RouteVolumeVaporIdeal {
 public:
  // dhvl0 and antoine as for AntoineSaturation; cp: six ln-polynomial
  // coefficients in kJ/(kmol*K).
  pdippr(const Vurex::Value& dhvl0, const AntoineSet& antoine, Parameters cp);
  ~pdippr() override;

  // ---- forwarded to the owned routes
  Vurex::Value hv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value sv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value cpv(const Vurex::Value& T, const Vurex::Value& P) const override;
  Vurex::Value rhol(const Vurex::Value& T, const Vurex::Value& P, double* drholdt = nullptr,
                    double* drholdp = nullptr) const override;

 private:
  std::unique_ptr<RouteHeatVaporVolp> heatVapor_;
  std::unique_ptr<RouteVolumeLiquidWater> volumeLiquid_;
};
