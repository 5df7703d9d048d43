#include "vurex/components/RouteHeat.h"

using Vurex::Value;

Value RouteHeatVapor::gv(const Value& T, const Value& P) const {
  VUREX_TRACE(verbosity_, 3, "RouteHeatVapor::gv", "Entered");
  try {
    return hv(T, P) - T * sv(T, P);
  } catch (Error& e) {
    e.appendCaller("RouteHeatVapor::gv");
    throw;
  }
}

Value RouteHeatSolid::gs(const Value& T, const Value& P) const {
  VUREX_TRACE(verbosity_, 3, "RouteHeatSolid::gs", "Entered");
  try {
    return hs(T, P) - T * ss(T, P);
  } catch (Error& e) {
    e.appendCaller("RouteHeatSolid::gs");
    throw;
  }
}
