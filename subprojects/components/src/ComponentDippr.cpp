#include "vurex/components/ComponentDippr.h"

#include "Henry.h"

ComponentDippr::ComponentDippr(
    const std::string& name, const GenericValue<GenericActive<double>>& mw,
    const GenericValue<GenericActive<double>>& Pc, const GenericValue<GenericActive<double>>& Tc,
    const GenericValue<GenericActive<double>>& rhoc,
    const GenericValue<GenericActive<double>>& diffvol,
    const GenericValue<GenericActive<double>>& vb, const GenericValue<GenericActive<double>>& dh0,
    const GenericValue<GenericActive<double>>& dg0,
    const GenericValue<GenericActive<double>>& dhvl0, const GenericValue<GenericActive<double>>& zc,
    const GenericValue<GenericActive<double>>& omega, const AntoineSet& antoine,
    const Parameters& cpig, const Parameters& dnldip, const Parameters& kl, const Parameters& kv,
    const Parameters& mul, const Parameters& muv, const Parameters& sigma, const Parameters& henry)
    : RouteHeatVaporDippr(nullptr, cpig), RouteVolumeLiquidDippr(nullptr, dnldip),
      ComponentGeneric(name), ComponentBase(mw, Pc, Tc, rhoc, diffvol, vb, dh0, dg0, zc, omega),
      dippr(dhvl0, antoine), RouteTransportDippr(kl, kv, mul, muv, sigma),
      henry_(henry.isNonZero(false)), henryParameters_(henry) {}

GenericValue<GenericActive<double>>
ComponentDippr::kvli(const GenericValue<GenericActive<double>>& T,
                     const GenericValue<GenericActive<double>>& P) const {
  VUREX_TRACE_KVLI(verbosity_, 7, "ComponentDippr::kvli", "Entered");
  try {
    GenericValue<GenericActive<double>> ps;
    if (henry_) {
      ps = henry::pressure(henryParameters_, T, 1e6);
      VUREX_TRACE_KVLI(verbosity_, 10, "ComponentDippr::kvli", "ps Henry = " << ps);
    } else {
      ps = psat(T);
      VUREX_TRACE_KVLI(verbosity_, 10, "ComponentDippr::kvli", "ps = " << ps);
    }
    return ps / P;
  } catch (Error& e) {
    e.appendCaller("ComponentDippr::kvli");
    throw;
  }
}
