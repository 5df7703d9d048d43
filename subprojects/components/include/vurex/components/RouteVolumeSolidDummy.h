#pragma once
// Placeholder solid: 1000 kg/m3 at 18 kg/kmol, i.e. 55.5556 kmol/m3.

#include "vurex/components/RouteVolume.h"

class RouteVolumeSolidDummy : public virtual RouteVolumeSolid {
 public:
  RouteVolumeSolidDummy();
  using RouteVolumeSolid::rhos;
  Vurex::Value rhos() const override;

 private:
  double rhos_;
};
