#include "vurex/components/RouteHeat.h"

GenericValue<GenericActive<double>>
RouteHeatVapor::gv(const GenericValue<GenericActive<double>>& T,
                   const GenericValue<GenericActive<double>>& P) const {
  VUREX_TRACE(verbosity_, 3, "RouteHeatVapor::gv", "Entered");
  try {
    return hv(T, P) - T * sv(T, P);
  } catch (Error& e) {
    e.appendCaller("RouteHeatVapor::gv");
    throw;
  }
}

GenericValue<GenericActive<double>>
RouteHeatSolid::gs(const GenericValue<GenericActive<double>>& T,
                   const GenericValue<GenericActive<double>>& P) const {
  VUREX_TRACE(verbosity_, 3, "RouteHeatSolid::gs", "Entered");
  try {
    return hs(T, P) - T * ss(T, P);
  } catch (Error& e) {
    e.appendCaller("RouteHeatSolid::gs");
    throw;
  }
}
