/*
 * Joins the DIPPR heat, density and transport routes and the Antoine saturation to one set of
 * component constants. Its K-value is a pressure over P: the Henry pressure where a Henry set is
 * given, otherwise the vapour pressure.
 */
#include "vurex/components/ComponentDippr.h"

#include "Henry.h"

#include "vurex/utility/CallerTrail.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// The heat and density routes start with a null owner; the dippr constructor, running after
// theirs, points them at this object. Whether the Henry set is in use is settled here once, and
// kvli only reads the flag.
ComponentDippr::ComponentDippr(const std::string& name, const Value& mw, const Value& Pc,
                               const Value& Tc, const Value& rhoc, const Value& diffvol,
                               const Value& vb, const Value& dh0, const Value& dg0,
                               const Value& dhvl0, const Value& zc, const Value& omega,
                               const AntoineSet& antoine, const Parameters& cpig,
                               const Parameters& dnldip, const Parameters& kl, const Parameters& kv,
                               const Parameters& mul, const Parameters& muv,
                               const Parameters& sigma, const Parameters& henry)
    : RouteHeatVaporDippr(nullptr, cpig), RouteVolumeLiquidDippr(nullptr, dnldip),
      ComponentGeneric(name), ComponentBase(mw, Pc, Tc, rhoc, diffvol, vb, dh0, dg0, zc, omega),
      dippr(dhvl0, antoine), RouteTransportDippr(kl, kv, mul, muv, sigma),
      henry_(henry.isNonZero(false)), henryParameters_(henry) {}

Value ComponentDippr::kvli(const Value& T, const Value& P) const {
  constexpr const char* self = "ComponentDippr::kvli";
  VUREX_TRACE_KVLI(verbosity_, 7, self, "Entered");
  return withCallerTrail(self, [&] {
    Value ps;
    if (henry_) {
      // At 298.15 K the exponent is zero, so a stored h0 of 1 gives 1e6 / 18.0153 = 55508 Pa, and
      // at P = 101325 Pa a K-value of 0.548.
      ps = henry::pressure(henryParameters_, T, 1e6);
      VUREX_TRACE_KVLI(verbosity_, 10, self, "ps Henry = " << ps);
    } else {
      ps = psat(T);
      VUREX_TRACE_KVLI(verbosity_, 10, self, "ps = " << ps);
    }
    return ps / P;
  });
}
