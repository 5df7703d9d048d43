#pragma once
// Propane as a component of the global list, for the tests whose states
// need a liquid with a steep vapour pressure beside the kernel's five.

#include "vurex/components/ComponentDippr.h"
#include "vurex/value/Value.h"

namespace testcomponents {

using Vurex::Value;

// Propane with the DIPPR correlations of Perry's Chemical Engineers'
// Handbook (8th ed., tables 2-8, 2-32, 2-69, 2-155 and 2-156): vapour
// pressure (eq. 101, 85.47 to 369.83 K), ideal-gas heat capacity (eq. 107),
// liquid density (eq. 105); critical constants and acentric factor of the
// same tables. Transport, from the handbook's tables 2-312 to 2-315: liquid
// thermal conductivity (eq. 100, 85.47 to 350 K), vapour thermal
// conductivity (eq. 102, 231.11 to 1000 K), liquid viscosity (eq. 101,
// 85.47 to 360 K), vapour viscosity (eq. 102, 85.47 to 1000 K); surface
// tension by the DIPPR eq. 106 (85.47 to 369.83 K).
class Propane : public ComponentDippr {
 public:
  Propane()
      : RouteHeatVaporDippr(nullptr, cpig()), RouteVolumeLiquidDippr(nullptr, dnl()),
        ComponentDippr("C3H8", Value(44.0956, "kg/kmol"), Value(4.248e6, "Pa"), Value(369.83, "K"),
                       Value(220.478, "kg/m3"), Value(0.0), Value(0.0757, "m3/kmol"),
                       Value(-104.68e6, "J/kmol"), Value(-24.29e6, "J/kmol"),
                       Value(2.9209e7, "J/kg"), Value(0.276), Value(0.1523),
                       {59.078, -3492.6, 0, 0, -6.0669, 1.0919e-5, 2, 85.47, 369.83}, cpig(), dnl(),
                       Parameters(0.26755, -6.6457e-4, 2.774e-7, 0, 0, 85.47, 350),
                       Parameters(-1.12, 0.10972, -9834.6, -7.5358e6, 0, 231.11, 1000),
                       Parameters(-17.156, 646.25, 1.1101, -7.3439e-11, 4, 85.47, 360),
                       Parameters(4.9054e-8, 0.90125, 0, 0, 0, 85.47, 1000),
                       Parameters(0.05092, 1.2197, 0, 0, 0, 85.47, 369.83), Parameters(0.0, 0.0)) {}

 private:
  static Parameters cpig() {
    return Parameters(0.5192e5, 1.9245e5, 1626.5, 1.168e5, 723.6, 200, 1500);
  }
  static Parameters dnl() { return Parameters(1.3757, 0.27453, 369.83, 0.29359, 0, 85.47, 369.83); }
};

} // namespace testcomponents
