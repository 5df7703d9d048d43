#include "vurex/components/RouteHeatVaporVolp.h"

#include "RouteSupport.h"

#include "vurex/utility/CallerTrail.h"

#include <cassert>
#include <cmath>
#include <vector>

using namespace routes;
using Vurex::Utility::withCallerTrail;

namespace {

// h_i with d/dt [t sum h_i L^i] = sum c_i L^i (L = ln t): h_i = c_i - (i+1) h_(i+1).
Parameters enthalpyCoefficients(const Parameters& c) {
  std::vector<double> h(static_cast<std::size_t>(c.size()));
  for (int i = 0; i < c.size(); ++i)
    h[static_cast<std::size_t>(i)] = c[i];
  for (std::size_t n = h.size() - 1; n >= 1; --n)
    h[n - 1] -= static_cast<double>(n) * h[n];
  return Parameters::polynomial(std::move(h));
}

// s_(i+1) = c_i / (i+1), s_0 chosen so that the sum vanishes at 298.15 K:
// sum s_i L^i = integral from 298.15 K to t of cp / t'.
Parameters entropyCoefficients(const Parameters& c) {
  std::vector<double> s;
  for (int i = 0; i < c.size(); ++i)
    s.push_back(c[i] / (i + 1));
  assert(t0 > 0.0);
  const double s0 = -std::log(t0) * Parameters::polynomial(s).polynomialLn(t0);
  s.insert(s.begin(), s0);
  return Parameters::polynomial(std::move(s));
}

// sum c_i L^i (L = ln t) with its slope, in the steps of
// Parameters::polynomialLn (t above 0, checked by the caller).
Slope polynomialLn(const Parameters& c, const Slope& t) {
  const Slope L = log(t);
  Slope r{c[c.size() - 1], 0.0};
  for (int i = c.size() - 2; i >= 0; --i)
    r = r * L + c[i];
  return r;
}

} // namespace

RouteHeatVaporVolp::RouteHeatVaporVolp(const ComponentInterface* owner, Parameters cp)
    : cpvolp_(std::move(cp)), hvolp_(enthalpyCoefficients(cpvolp_)),
      svolp_(entropyCoefficients(cpvolp_)), component_(owner) {
  assert(cpvolp_.size() == 6);
}

Value RouteHeatVaporVolp::cpv(const Value& T, const Value&) const {
  constexpr const char* self = "RouteHeatVaporVolp::cpv";
  return withCallerTrail(self, [&] {
    const Active& tau = positiveKelvin(T, self);
    // With its slope, as hv and sv: a heat capacity's temperature
    // derivative enters dCp/dT of every mixture that holds the component.
    const Slope cp = 1000.0 * polynomialLn(cpvolp_, variable(tau.value()));
    return make(chained(tau, cp), joulePerKmolKelvin());
  });
}

Value RouteHeatVaporVolp::hv(const Value& T, const Value&) const {
  constexpr const char* self = "RouteHeatVaporVolp::hv";
  return withCallerTrail(self, [&] {
    const Active& tau = positiveKelvin(T, self);
    // A function of T alone: evaluated with its slope, which then scales T's
    // derivatives once.
    const Slope t = variable(tau.value());
    const Slope integral = 1000.0 * (t * polynomialLn(hvolp_, t) - t0 * hvolp_.polynomialLn(t0));
    return idealGasEnthalpy(*component_, chained(tau, integral));
  });
}

Value RouteHeatVaporVolp::sv(const Value& T, const Value& P) const {
  constexpr const char* self = "RouteHeatVaporVolp::sv";
  return withCallerTrail(self, [&] {
    const Active& tau = positiveKelvin(T, self);
    assert(p0 > 0.0);
    const Active& p = positivePascal(P, self);
    // As in hv: the function of T alone is evaluated with its slope.
    const Slope integral = 1000.0 * polynomialLn(svolp_, variable(tau.value()));
    return idealGasEntropy(*component_, chained(tau, integral), p);
  });
}
