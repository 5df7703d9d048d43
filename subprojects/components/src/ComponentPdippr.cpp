/*
 * Joins the pdippr route bundle and the DIPPR transport correlations to one set of component
 * constants. As in ComponentDippr, the K-value is the Henry pressure or the vapour pressure,
 * divided by P.
 */
#include "vurex/components/ComponentPdippr.h"

#include "Henry.h"

#include "vurex/utility/CallerTrail.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// The heat capacity set goes to the pdippr bundle together with the Antoine set, so no null owner
// is passed to a route here. The Henry flag is fixed at construction and does not follow later
// changes of the parameters.
ComponentPdippr::ComponentPdippr(const std::string& name, const Value& mw, const Value& Pc,
                                 const Value& Tc, const Value& rhoc, const Value& diffvol,
                                 const Value& vb, const Value& dh0, const Value& dg0,
                                 const Value& dhvl0, const Value& zc, const Value& omega,
                                 const AntoineSet& antoine, const Parameters& cp,
                                 const Parameters& kl, const Parameters& kv, const Parameters& mul,
                                 const Parameters& muv, const Parameters& sigma,
                                 const Parameters& henry)
    : ComponentGeneric(name), ComponentBase(mw, Pc, Tc, rhoc, diffvol, vb, dh0, dg0, zc, omega),
      pdippr(dhvl0, antoine, cp), RouteTransportDippr(kl, kv, mul, muv, sigma),
      henry_(henry.isNonZero(false)), henryParameters_(henry) {}

Value ComponentPdippr::kvli(const Value& T, const Value& P) const {
  constexpr const char* self = "ComponentPdippr::kvli";
  VUREX_TRACE_KVLI(verbosity_, 7, self, "Entered for " << name());
  return withCallerTrail(self, [&] {
    Value ps;
    // The Henry branch never calls psat, so the Antoine set has no part in it. With h1 = 1000 K,
    // going from 298.15 K to 308.15 K makes the exponent -0.109 and raises ps by a factor of
    // 1.115.
    if (henry_) {
      VUREX_TRACE_KVLI(verbosity_, 8, self, "Henry; T = " << T);
      // The same Henry's-law scale as ComponentDippr.
      ps = henry::pressure(henryParameters_, T, 1e6);
    } else {
      VUREX_TRACE_KVLI(verbosity_, 8, self, "Non-Henry; T = " << T);
      ps = psat(T);
    }
    return ps / P;
  });
}
