#include "vurex/components/ComponentPdippr.h"

#include "Henry.h"

ComponentPdippr::ComponentPdippr(
    const std::string& name, const GenericValue<GenericActive<double>>& mw,
    const GenericValue<GenericActive<double>>& Pc, const GenericValue<GenericActive<double>>& Tc,
    const GenericValue<GenericActive<double>>& rhoc,
    const GenericValue<GenericActive<double>>& diffvol,
    const GenericValue<GenericActive<double>>& vb, const GenericValue<GenericActive<double>>& dh0,
    const GenericValue<GenericActive<double>>& dg0,
    const GenericValue<GenericActive<double>>& dhvl0, const GenericValue<GenericActive<double>>& zc,
    const GenericValue<GenericActive<double>>& omega, const AntoineSet& antoine,
    const Parameters& cp, const Parameters& kl, const Parameters& kv, const Parameters& mul,
    const Parameters& muv, const Parameters& sigma, const Parameters& henry)
    : ComponentGeneric(name), ComponentBase(mw, Pc, Tc, rhoc, diffvol, vb, dh0, dg0, zc, omega),
      pdippr(dhvl0, antoine, cp), RouteTransportDippr(kl, kv, mul, muv, sigma),
      henry_(henry.isNonZero(false)), henryParameters_(henry) {}

GenericValue<GenericActive<double>>
ComponentPdippr::kvli(const GenericValue<GenericActive<double>>& T,
                      const GenericValue<GenericActive<double>>& P) const {
  VUREX_TRACE_KVLI(verbosity_, 7, "ComponentPdippr::kvli", "Entered for " << name());
  try {
    GenericValue<GenericActive<double>> ps;
    if (henry_) {
      VUREX_TRACE_KVLI(verbosity_, 8, "ComponentPdippr::kvli", "Henry; T = " << T);
      // The same Henry's-law scale as ComponentDippr.
      ps = henry::pressure(henryParameters_, T, 1e6);
    } else {
      VUREX_TRACE_KVLI(verbosity_, 8, "ComponentPdippr::kvli", "Non-Henry; T = " << T);
      ps = psat(T);
    }
    return ps / P;
  } catch (Error& e) {
    e.appendCaller("ComponentPdippr::kvli");
    throw;
  }
}
