/*
 * Treats a solid as having constant heat capacity, 75362.4 J/(kmol*K), so enthalpy is proportional
 * to T.
 */
#include "vurex/components/RouteHeatSolidDummy.h"

#include "RouteSupport.h"

using namespace routes;

namespace {
// 18 kg/kmol times 4186.8 J/(kg*K).
constexpr double cpSolid = 18.0 * 4186.8;
} // namespace

Value RouteHeatSolidDummy::hs(const Value& T, const Value&) const {
  return make(cpSolid, joulePerKmolKelvin()) * T;
}

// scalarIn rejects a T not in kelvin; the entropy is 0 at 1 K.
Value RouteHeatSolidDummy::ss(const Value& T, const Value&) const {
  return make(cpSolid * log(scalarIn(T, kelvin())), joulePerKmolKelvin());
}

Value RouteHeatSolidDummy::cps(const Value&, const Value&) const {
  return make(cpSolid, joulePerKmolKelvin());
}
