/*
 * Forms the Gibbs energy of vapour and solid as h - T s from the enthalpy and entropy of the same
 * route.
 */
#include "vurex/components/RouteHeat.h"

#include "vurex/utility/CallerTrail.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

Value RouteHeatVapor::gv(const Value& T, const Value& P) const {
  constexpr const char* self = "RouteHeatVapor::gv";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  return withCallerTrail(self, [&] { return hv(T, P) - T * sv(T, P); });
}

// Both terms must share one reference state, or the difference is meaningless.
Value RouteHeatSolid::gs(const Value& T, const Value& P) const {
  constexpr const char* self = "RouteHeatSolid::gs";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  return withCallerTrail(self, [&] { return hs(T, P) - T * ss(T, P); });
}
