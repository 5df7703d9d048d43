#include "vurex/components/RouteHeatVaporDippr.h"

#include "RouteSupport.h"

#include "vurex/utility/CallerTrail.h"

#include <cassert>
#include <cmath>

using namespace routes;
using Vurex::Utility::withCallerTrail;

namespace {

// The B and D parts of the heat capacity and its integrals fall off as
// exp(-x) with x = 2C/t or 2E/t (C/t, E/t in cp). Beyond x = 300 they are
// below 1e-120 of their coefficients, while evaluating them would overflow
// (exp(x) or its square) and turn values or derivatives into NaN at very low
// temperatures; there they are left out.
constexpr double negligibleExponent = 300.0;

double numberOf(double x) {
  return x;
}
double numberOf(const Slope& x) {
  return x.value;
}
template <class X>
bool negligible(const X& x) {
  return std::abs(numberOf(x)) > negligibleExponent;
}

// DIPPR equation 107, cp = A + B (x / sinh x)^2 + D (y / cosh y)^2 with
// x = C / t, y = E / t: a function of t alone, written once for plain
// numbers and for a number with its slope.
template <class X>
X heatCapacity(const Parameters& c, const X& t) {
  using std::cosh;
  using std::sinh;
  const double A = c[0], B = c[1], C = c[2], D = c[3], E = c[4];
  X cp = constant<X>(A);
  const X x = C / t;
  if (!negligible(x)) {
    const X sx = x / sinh(x);
    cp += B * sx * sx;
  }
  const X y = E / t;
  if (!negligible(y)) {
    const X cy = y / cosh(y);
    cp += D * cy * cy;
  }
  return cp;
}

// Integrals of DIPPR equation 107 with the constant B C coth and D E tanh
// parts dropped (they cancel against the reference state):
//   H(t) = integral of cp dt,  S(t) = integral of cp / t dt.
// Written once for plain numbers and for a number with its slope.
template <class X>
X enthalpyIntegral(const Parameters& c, const X& t) {
  using std::exp;
  const double A = c[0], B = c[1], C = c[2], D = c[3], E = c[4];
  X h = A * t;
  if (!negligible(2.0 * C / t)) h += 2.0 * B * C / (exp(2.0 * C / t) - 1.0);
  if (!negligible(2.0 * E / t)) h += 2.0 * D * E / (exp(2.0 * E / t) + 1.0);
  return h;
}

template <class X>
X entropyIntegral(const Parameters& c, const X& t) {
  using std::exp;
  using std::log;
  const double A = c[0], B = c[1], C = c[2], D = c[3], E = c[4];
  X s = A * log(t);
  if (!negligible(2.0 * C / t)) {
    const X eC = exp(2.0 * C / t);
    s += 2.0 * B * C * eC / (t * (eC - 1.0));
    s -= B * log(eC - 1.0);
  }
  if (!negligible(2.0 * E / t)) {
    const X eE = exp(2.0 * E / t);
    s += D * log(eE + 1.0);
    s -= 2.0 * D * E * eE / (t * (eE + 1.0));
  }
  return s;
}

} // namespace

RouteHeatVaporDippr::RouteHeatVaporDippr(const ComponentInterface* owner, const Parameters& cpig)
    : cpig_(cpig), component_(owner), enthalpyAtReference_(enthalpyIntegral(cpig_, t0)),
      entropyAtReference_(entropyIntegral(cpig_, t0)) {
  // Fixed by the parameters: checked once here rather than on every call.
  assert(std::exp(2 * cpig_[4] / t0) + 1 > 0.0);
  assert(std::exp(cpig_[2] / t0) + 1 > 0.0);
}

Value RouteHeatVaporDippr::cpv(const Value& T, const Value&) const {
  constexpr const char* self = "RouteHeatVaporDippr::cpv";
  return withCallerTrail(self, [&] {
    const Active& tau = scalarIn(T, kelvin());
    if (cpig_[1] == 0.0) return make(cpig_[0], joulePerKmolKelvin());
    const Active cp = ofTemperature(tau, [&](const auto& t) { return heatCapacity(cpig_, t); });
    return make(cp, joulePerKmolKelvin());
  });
}

Value RouteHeatVaporDippr::hv(const Value& T, const Value&) const {
  constexpr const char* self = "RouteHeatVaporDippr::hv";
  VUREX_TRACE(verbosity_ - 10, 2, self, "Entered with T = " << T);
  return withCallerTrail(self, [&] {
    const Active& tau = scalarIn(T, kelvin());
    // A function of T alone: evaluated with its slope where derivatives are
    // in force, which then scales T's derivatives once.
    const Active integral =
        cpig_[1] == 0.0 ? cpig_[0] * (tau - t0) : ofTemperature(tau, [&](const auto& t) {
          return enthalpyIntegral(cpig_, t) - enthalpyAtReference_;
        });
    VUREX_TRACE(verbosity_ - 10, 3, self, "Done, hv - dh0 = " << integral.value() << " J/kmol");
    return idealGasEnthalpy(*component_, integral);
  });
}

Value RouteHeatVaporDippr::sv(const Value& T, const Value& P) const {
  constexpr const char* self = "RouteHeatVaporDippr::sv";
  return withCallerTrail(self, [&] {
    const Active& tau = positiveKelvin(T, self);
    const Active& p = positivePascal(P, self);
    const Active integral =
        cpig_[1] == 0.0 ? cpig_[0] * log(tau / t0) : ofTemperature(tau, [&](const auto& t) {
          return entropyIntegral(cpig_, t) - entropyAtReference_;
        });
    return idealGasEntropy(*component_, integral, p);
  });
}
