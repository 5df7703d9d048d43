#include "vurex/components/AntoineSaturation.h"

#include "RouteSupport.h"

#include "vurex/utility/CallerTrail.h"

#include <cassert>
#include <cmath>

using namespace routes;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr double R = 8314.4; // J/(kmol*K)

// ln(psat / 1 Pa) = F(t) = a0 + a1/(t + a2) + a3 t + a4 ln t + a5 t^a6.
template <class X>
X antoineF(const AntoineSet& a, const X& t) {
  using std::log;
  using std::pow;
  return a[0] + a[1] / (t + a[2]) + a[3] * t + a[4] * log(t) + a[5] * pow(t, a[6]);
}

double antoineF1(const AntoineSet& a, double t) {
  return -a[1] / ((t + a[2]) * (t + a[2])) + a[3] + a[4] / t +
         a[5] * a[6] * std::pow(t, a[6] - 1.0);
}

double antoineF2(const AntoineSet& a, double t) {
  return 2.0 * a[1] / ((t + a[2]) * (t + a[2]) * (t + a[2])) - a[4] / (t * t) +
         a[5] * a[6] * (a[6] - 1.0) * std::pow(t, a[6] - 2.0);
}

// Extended Antoine equation with its Clausius-Clapeyron continuations, for
// a temperature above 0 K (psat refuses any other).
Value vapourPressure(const AntoineSet& a, double dhvl0, const Value& T, double* dpsatdt,
                     double* d2psatdt2) {
  assert(a[7] > 0.0);
  assert(a[8] > 0.0);
  const Active& tau = scalarIn(T, kelvin());
  const double t = tau.value();
  const double Tmin = a[7], Tmax = a[8];

  Active p;
  double d1, d2;
  if (a[0] == 0.0) {
    p = 0.0;
    d1 = d2 = 0.0;
  } else if (t < Tmin) {
    // Heat of vaporisation linear in T, from dhvl0 at 0 K to dH0 at Tmin.
    const double pmin = std::exp(antoineF(a, Tmin));
    const double dH0 = R * Tmin * Tmin * antoineF1(a, Tmin);
    const double dcp = (dH0 - dhvl0) / Tmin;
    const double B = Tmin * dcp - dH0;
    p = pmin * exp((B * (1.0 / tau - 1.0 / Tmin) + dcp * log(tau / Tmin)) / R);
    const double G = dcp / t - B / (t * t);
    d1 = p.value() * G / R;
    d2 = p.value() * ((2.0 * B / (t * t * t) - dcp / (t * t)) / R + (G / R) * (G / R));
  } else if (t < Tmax) {
    p = exp(antoineF(a, tau));
    const double F1 = antoineF1(a, t);
    d1 = p.value() * F1;
    d2 = p.value() * (antoineF2(a, t) + F1 * F1);
  } else {
    // Constant heat of vaporisation, that at Tmax.
    const double pmax = std::exp(antoineF(a, Tmax));
    const double B = Tmax * Tmax * antoineF1(a, Tmax);
    p = pmax * exp(B * (1.0 / Tmax - 1.0 / tau));
    d1 = p.value() * B / (t * t);
    d2 = p.value() * (B * B / (t * t * t * t) - 2.0 * B / (t * t * t));
  }
  if (dpsatdt) *dpsatdt = d1;
  if (d2psatdt2) *d2psatdt2 = d2;
  return make(p, pascal());
}

// The vapour pressure at T with T's derivatives; where it falls below
// RouteSaturation::minimumPressure, that floor as a constant instead.
Value flooredPressure(const RouteSaturation& saturation, const Value& T) {
  Value ps = saturation.psat(T);
  if (ps.value() < RouteSaturation::minimumPressure)
    ps = make(RouteSaturation::minimumPressure, pascal());
  return ps;
}

// Prints `line` with the values a, b and c under `function`, where the bundle
// has such a line.
template <class A, class B, class C>
void traceParts(int verbosity, const char* function, const AntoineSaturation::TraceLine& line,
                const A& a, const B& b, const C& c) {
  if (line.labels[0] == nullptr) return;
  VUREX_TRACE(verbosity, line.level, function,
              line.labels[0] << a << line.labels[1] << b << line.labels[2] << c);
}

} // namespace

AntoineSaturation::AntoineSaturation(const Value& dhvl0, const AntoineSet& antoine,
                                     const Traces& traces)
    : antoine_(antoine), dhvl0_(dhvl0.checkuom("J/kg")), traces_(traces) {}

Value AntoineSaturation::psat(const Value& T, double* dpsatdt, double* d2psatdt2) const {
  return withCallerTrail(traces_.psat, [&] {
    // A Newton trial point may reach 0 K or below: an error, not a stop.
    positiveKelvin(T, traces_.psat);
    return vapourPressure(antoine_, dhvl0_, T, dpsatdt, d2psatdt2);
  });
}

Value AntoineSaturation::dhvl(const Value& T, double* ddhvldt) const {
  const char* self = traces_.dhvl;
  return withCallerTrail(self, [&] {
    double p1 = 0.0, p2 = 0.0;
    const Value ps = psat(T, &p1, &p2);
    VUREX_TRACE(verbosity_ - 10, 3, self,
                "psat = " << ps << " dpsatdt = " << p1 << " d2psatdt2 = " << p2);
    if (ps.value() < RouteSaturation::minimumPressure) {
      if (ddhvldt) *ddhvldt = 0.0;
      return make(dhvl0_, joulePerKmol());
    }

    double dRhovdT = 0.0, dRhovdP = 0.0, dRholdT = 0.0, dRholdP = 0.0;
    const Value vv = 1.0 / rhov(T, ps, &dRhovdT, &dRhovdP);
    const Value vl = 1.0 / rhol(T, ps, &dRholdT, &dRholdP);
    // Slope along saturation: its own derivative is psat'' times T's.
    Active slope = T.scalar().derivativePart() * p2;
    slope += p1;
    const Value S = make(slope, pascalPerKelvin());
    const Value dh = T * S * (vv - vl);

    // Both densities change along the saturation curve.
    const double dRhov = dRhovdP * p1 + dRhovdT;
    const double dRhol = dRholdP * p1 + dRholdT;
    VUREX_TRACE(verbosity_ - 10, 3, self, "vv = " << vv << " vl = " << vl);
    VUREX_TRACE(verbosity_ - 10, 3, self,
                "dRhovdT = " << dRhovdT << " dRhovdP = " << dRhovdP << " dRhol = " << dRhol
                             << " dRhov = " << dRhov);
    if (ddhvldt) {
      const double t = T.value();
      const double vvn = vv.value(), vln = vl.value();
      const double deltav = vvn - vln;
      const double first = t * p1 * (dRhol * vln * vln - dRhov * vvn * vvn) + p1 * deltav;
      const double second = t * deltav * p2;
      *ddhvldt = first + second;
      VUREX_TRACE(verbosity_ - 10, 3, self,
                  "derT = " << *ddhvldt << " dhvl = " << dh
                            << " T*dpsatdt*(dRhol*vl2 - dRhov*vv2) + dpsatdt*deltav = " << first
                            << " T*deltav*d2psatdt2 = " << second << " Dpsatdt = " << p1);
    } else {
      VUREX_TRACE(verbosity_ - 10, 3, self, "dhvl = " << dh);
    }
    return dh;
  });
}

Value AntoineSaturation::hl(const Value& T, const Value&) const {
  const char* self = traces_.hl;
  if (traces_.hlEntered) VUREX_TRACE(verbosity_ - 10, 2, self, "Entered with T = " << T);
  return withCallerTrail(self, [&] {
    const Value ps = psat(T);
    const Value h = hv(T, ps);
    const Value dh = dhvl(T);
    traceParts(verbosity_ - 10, self, traces_.hlParts, ps, h, dh);
    return h - dh;
  });
}

Value AntoineSaturation::sl(const Value& T, const Value&) const {
  return withCallerTrail(traces_.sl,
                         [&] { return sv(T, flooredPressure(*this, T)) - dhvl(T) / T; });
}

double AntoineSaturation::dhvlCurvature(double t) const {
  // Differences of the written slope, on plain temperatures, kept within the
  // Antoine piece t lies in: the slope jumps at Tmin and Tmax, where psat''
  // does. The step keeps their rounding (the slope to some 1e-14) far below
  // the curvature's size; the fourth-order stencil's truncation is smaller still.
  constexpr double h = 1e-2; // K
  const auto slopeAt = [&](double x) {
    double d = 0.0;
    dhvl(make(x, kelvin()), &d);
    return d;
  };
  const double Tmin = antoine_[7], Tmax = antoine_[8];
  const auto inPiece = [&](double a, double b) {
    for (double bound : {Tmin, Tmax})
      if (a < bound && bound <= b) return false;
    return true;
  };
  if (t - 2.0 * h > 0.0 && inPiece(t - 2.0 * h, t + 2.0 * h))
    return (slopeAt(t - 2.0 * h) - 8.0 * slopeAt(t - h) + 8.0 * slopeAt(t + h) -
            slopeAt(t + 2.0 * h)) /
           (12.0 * h);
  const double f0 = slopeAt(t);
  if (t - 2.0 * h <= 0.0 || inPiece(t, t + 2.0 * h))
    return (-3.0 * f0 + 4.0 * slopeAt(t + h) - slopeAt(t + 2.0 * h)) / (2.0 * h);
  return (3.0 * f0 - 4.0 * slopeAt(t - h) + slopeAt(t - 2.0 * h)) / (2.0 * h);
}

Value AntoineSaturation::cpl(const Value& T, const Value&) const {
  const char* self = traces_.cpl;
  return withCallerTrail(self, [&] {
    double derT = 0.0;
    const Value dh = dhvl(T, &derT);
    const Value cp = cpv(T, referencePressure);
    traceParts(verbosity_ - 10, self, traces_.cplParts, cp, dh, derT);
    // The slope of dhvl with its own temperature derivative, so that dCp/dT
    // of the liquid holds -d2(dhvl)/dT2; worked out only where T carries
    // derivatives.
    const Active& tau = T.scalar();
    const Active slope = !tau.hasDerivatives()
                             ? Active(derT)
                             : chained(tau, Slope{derT, dhvlCurvature(tau.value())});
    return cp - make(slope, joulePerKmolKelvin());
  });
}
