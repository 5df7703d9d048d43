#pragma once
// Vapour pressure and heat of vaporisation shared by the route bundles
// `dippr` and `pdippr` (private to the library). Errors pass through; the
// bundles add their own names.

#include "vurex/components/ComponentInterface.h"
#include "vurex/components/RouteHeat.h"
#include "vurex/components/RouteSaturation.h"
#include "vurex/components/RouteVolume.h"

namespace saturation {

// Extended Antoine equation with its Clausius-Clapeyron continuations.
Vurex::Value vapourPressure(const AntoineSet& antoine, double dhvl0, const Vurex::Value& T,
                            double* dpsatdt, double* d2psatdt2);

// The routes of the component whose heat of vaporisation is asked for.
struct Routes {
  const ComponentInterface& constants;
  const RouteSaturation& saturation;
  const RouteVolumeVapor& vapour;
  const RouteVolumeLiquid& liquid;
};

// Clapeyron: dhvl = T psat' (vv - vl) at the saturation pressure; dhvl0
// (J/kmol) where the vapour pressure vanishes. `verbosity` is the route's.
Vurex::Value heatOfVaporisation(const Routes& routes, double dhvl0, const Vurex::Value& T,
                                double* ddhvldt, int verbosity, const char* function);

// The vapour pressure at T with T's derivatives; where it falls below
// RouteSaturation::minimumPressure, that floor as a constant instead.
Vurex::Value flooredPressure(const RouteSaturation& saturation, const Vurex::Value& T);

// The liquid's entropy: the vapour's at its saturation pressure less the
// entropy of vaporisation, s_l(T) = s_v(T, psat(T)) - dhvl(T) / T. It does
// not depend on the liquid's pressure, and its Gibbs energy
// h_l - T s_l = h_v - T s_v(T, psat) is the ideal-gas one plus R T ln(psat / P),
// as the fugacity coefficient psat / P of the ideal liquid has it.
Vurex::Value liquidEntropy(const RouteSaturation& saturation, const RouteHeatVapor& vapour,
                           const Vurex::Value& T);

// Checks that dhvl0 has the dimension of J/kg and returns its number.
double heatAtZeroKelvin(const Vurex::Value& dhvl0);

} // namespace saturation
