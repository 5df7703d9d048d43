/*
 * Gives a solid one constant molar density, about 55.6 kmol/m3, whatever its temperature or
 * pressure.
 */
#include "vurex/components/RouteVolumeSolidDummy.h"

#include "RouteSupport.h"

using Vurex::Value;

// 1000 kg/m3 at 18 kg/kmol.
RouteVolumeSolidDummy::RouteVolumeSolidDummy() : rhos_(1000.0 / 18.0) {}

Value RouteVolumeSolidDummy::rhos() const {
  return routes::make(rhos_, routes::kmolPerCubicMetre());
}
