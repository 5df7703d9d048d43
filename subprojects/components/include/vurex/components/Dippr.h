#pragma once
// Route bundle of the DIPPR-type components (carbon dioxide, methane,
// nitrogen, oxygen): saturation and liquid heat from AntoineSaturation;
// vapour heat, liquid and vapour volume from its virtual bases, whose sets the
// most derived component class passes.

#include "vurex/components/AntoineSaturation.h"
#include "vurex/components/ComponentInterface.h"
#include "vurex/components/RouteHeatVaporDippr.h"
#include "vurex/components/RouteVolumeLiquidDippr.h"
#include "vurex/components/RouteVolumeVaporIdeal.h"

class dippr : public AntoineSaturation,
              public virtual ComponentInterface,
              public virtual RouteHeatVaporDippr,
              public virtual RouteVolumeLiquidDippr,
              public virtual RouteVolumeVaporIdeal {
 public:
  // dhvl0 and antoine as for AntoineSaturation.
  dippr(const Vurex::Value& dhvl0, const AntoineSet& antoine);
};
