#include "vurex/phases/VanDerWaals.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase::EosCubic {

VanDerWaals::VanDerWaals() : Interface(0.421875, 0.125, 0.3333333333333333) {}

VanDerWaals::~VanDerWaals() = default;

Value VanDerWaals::a(int i, const Value&, Value& dadT, Value& d2adT2) {
  constexpr const char* self = "Phase::EosCubic::VanDerWaals::a";
  return withCallerTrail(self, [&] {
    static const Value zeroT(0.0, "Pa*m6/kmol2/K");
    static const Value zeroTT(0.0, "Pa*m6/kmol2/K2");
    const ComponentGeneric& c = *components[i];
    const Value Tc = c.Tc();
    dadT = zeroT;
    d2adT2 = zeroTT;
    return Omega_a_ * gasConstant * gasConstant * Tc * Tc / c.Pc();
  });
}

Value VanDerWaals::b(int i) {
  const ComponentGeneric& c = *components[i];
  return Omega_b_ * gasConstant * c.Tc() / c.Pc();
}

// (R T v^2 - a v + a b) / (v^2 (v - b))
Value VanDerWaals::eos(const Value& T, const Value& v, const Value& a, const Value& b) {
  constexpr const char* self = "Phase::EosCubic::VanDerWaals::eos";
  return withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with v = " << v << " a = " << a << " b = " << b);
    const Value v2 = v * v;
    return (gasConstant * T * v2 - a * v + a * b) / (v2 * (v - b));
  });
}

// (2 a (v - b)^2 - R T v^3) / (v^3 (v - b)^2)
Value VanDerWaals::deosdv(const Value& T, const Value& v, const Value& a, const Value& b) {
  constexpr const char* self = "Phase::EosCubic::VanDerWaals::deosdv";
  return withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with v = " << v << " a = " << a << " b = " << b);
    const Value vb = v - b;
    const Value v3 = v * v * v;
    return (2.0 * a * vb * vb - gasConstant * T * v3) / (v3 * vb * vb);
  });
}

// (R v^2 + a' (b - v)) / (v^2 (v - b)); a' is 0 for this model.
Value VanDerWaals::deosdT(const Value&, const Value& v, const Value&, const Value& b) {
  constexpr const char* self = "Phase::EosCubic::VanDerWaals::deosdT";
  return withCallerTrail(self, [&] {
    const Value v2 = v * v;
    return (gasConstant * v2 + aTMolar_ * (b - v)) / (v2 * (v - b));
  });
}

Value VanDerWaals::attractiveIntegral(const Value& v, const Value&) {
  return 1.0 / (gasConstant * v);
}

Value VanDerWaals::dattractiveIntegraldv(const Value& v, const Value&) {
  return -1.0 / (gasConstant * v * v);
}

} // namespace Phase::EosCubic
