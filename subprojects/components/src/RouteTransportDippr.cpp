#include "vurex/components/RouteTransportDippr.h"

#include "RouteSupport.h"

#include "vurex/utility/CallerTrail.h"

#include <algorithm>
#include <cassert>
#include <cmath>

using namespace routes;
using Vurex::Utility::withCallerTrail;

namespace {

// Continuations of a positive property f beyond a bound b where it is f0 with
// slope f1. Both keep value and slope continuous at b and f positive: linear
// where the line moves away from zero, exponential or power law otherwise.
double extrapolateBelow(double t, double Tmin, double f0, double f1) {
  if (f1 < 0.0) return f0 + f1 * (t - Tmin);
  return f0 * std::exp(f1 * (t - Tmin) / f0);
}

double extrapolateAbove(double t, double Tmax, double f0, double f1) {
  if (f1 > 0.0) return f0 + f1 * (t - Tmax);
  return f0 * std::pow(t / Tmax, Tmax * f1 / f0);
}

// f(t) inside [Tmin, Tmax], continued by the rules above outside.
template <class F, class Slope>
double continued(double t, double Tmin, double Tmax, F f, Slope slope) {
  if (t < Tmin) return extrapolateBelow(t, Tmin, f(Tmin), slope(Tmin));
  if (t > Tmax) return extrapolateAbove(t, Tmax, f(Tmax), slope(Tmax));
  return f(t);
}

// f(t) inside [Tmin, Tmax]; outside, ln f continues linearly in 1/t with the
// slope d ln f / d(1/t) that `slope` gives at the bound.
template <class F, class Slope>
double continuedInInverseT(double t, double Tmin, double Tmax, F f, Slope slope) {
  const auto outside = [&](double b) { return f(b) * std::exp(slope(b) * (1.0 / t - 1.0 / b)); };
  return t < Tmin ? outside(Tmin) : t > Tmax ? outside(Tmax) : f(t);
}

} // namespace

RouteTransportDippr::RouteTransportDippr(const Parameters& kl, const Parameters& kv,
                                         const Parameters& mul, const Parameters& muv,
                                         const Parameters& sigma)
    : kldip_(kl), kvdip_(kv), muldip_(mul), muvdip_(muv), sigmadip_(sigma) {}

Value RouteTransportDippr::kl(const Value& T) const {
  constexpr const char* self = "RouteTransportDippr::kl";
  return withCallerTrail(self, [&] {
    const double t = scalarIn(T, kelvin()).value();
    const double A = kldip_[0], B = kldip_[1], C = kldip_[2], D = kldip_[3], E = kldip_[4];
    const auto k = [&](double x) { return A + x * (B + x * (C + x * (D + x * E))); };
    const auto dk = [&](double x) { return B + x * (2 * C + x * (3 * D + x * 4 * E)); };
    return make(continued(t, kldip_[5], kldip_[6], k, dk), wattPerMetreKelvin());
  });
}

Value RouteTransportDippr::kv(const Value& T) const {
  constexpr const char* self = "RouteTransportDippr::kv";
  return withCallerTrail(self, [&] {
    const double t = scalarIn(T, kelvin()).value();
    const double A = kvdip_[0], B = kvdip_[1], C = kvdip_[2], D = kvdip_[3];
    const auto den = [&](double x) { return 1.0 + C / x + D / (x * x); };
    const auto k = [&](double x) { return A * std::pow(x, B) / den(x); };
    const auto dk = [&](double x) {
      return A * B * std::pow(x, B - 1.0) / den(x) -
             A * std::pow(x, B) * (-C / (x * x) - 2.0 * D / (x * x * x)) / (den(x) * den(x));
    };
    return make(continued(t, kvdip_[5], kvdip_[6], k, dk), wattPerMetreKelvin());
  });
}

Value RouteTransportDippr::mul(const Value& T) const {
  constexpr const char* self = "RouteTransportDippr::mul";
  return withCallerTrail(self, [&] {
    // A Newton trial point may reach 0 K or below: an error, not a stop.
    const Active& TT = positiveKelvin(T, self);
    assert(muldip_[5] > 0.0);
    assert(muldip_[6] > 0.0);
    const double t = TT.value();
    const double A = muldip_[0], B = muldip_[1], C = muldip_[2], D = muldip_[3], E = muldip_[4];
    const auto mu = [&](double x) {
      return std::exp(A + B / x + C * std::log(x) + D * std::pow(x, E));
    };
    const auto slope = [&](double b) { return B - C * b - D * E * std::pow(b, E + 1.0); };
    return make(continuedInInverseT(t, muldip_[5], muldip_[6], mu, slope), pascalSecond());
  });
}

Value RouteTransportDippr::muv(const Value& T) const {
  constexpr const char* self = "RouteTransportDippr::muv";
  return withCallerTrail(self, [&] {
    const double t = scalarIn(T, kelvin()).value();
    const double A = muvdip_[0], B = muvdip_[1], C = muvdip_[2], D = muvdip_[3];
    const auto mu = [&](double x) { return A * std::pow(x, B) / (1.0 + C / x + D / (x * x)); };
    const auto slope = [&](double b) {
      const double u = 1.0 / b;
      return -(2.0 * D * u + C) / (D * u * u + C * u + 1.0) - B / u;
    };
    return make(continuedInInverseT(t, muvdip_[5], muvdip_[6], mu, slope), pascalSecond());
  });
}

Value RouteTransportDippr::sigma(const Value& T) const {
  constexpr const char* self = "RouteTransportDippr::sigma";
  return withCallerTrail(self, [&] {
    const double t = scalarIn(T, kelvin()).value();
    const double Tc = this->Tc().value();
    const double A = sigmadip_[0], B = sigmadip_[1], C = sigmadip_[2], D = sigmadip_[3],
                 E = sigmadip_[4];
    const double Tmin = sigmadip_[5], Tmax = sigmadip_[6];
    const auto exponent = [&](double Tr) { return B + Tr * (C + Tr * (D + Tr * E)); };
    const auto s = [&](double x) {
      const double Tr = x / Tc;
      return A * std::pow(1.0 - Tr, exponent(Tr));
    };
    double result;
    if (t < Tmin) {
      const double Tr = Tmin / Tc;
      const double s0 = s(Tmin);
      const double slope = s0 * ((C + 2 * D * Tr + 3 * E * Tr * Tr) / Tc * std::log(1.0 - Tr) -
                                 exponent(Tr) / ((1.0 - Tr) * Tc));
      result = extrapolateBelow(t, Tmin, s0, slope);
    } else {
      // Held at Tmax above it (zero when Tmax is the critical temperature).
      result = s(std::min(t, Tmax));
    }
    return make(result, newtonPerMetre());
  });
}
