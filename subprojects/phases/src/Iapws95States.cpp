#include "vurex/phases/Iapws95States.h"

#include "Iapws95Relations.h"
#include "Iapws95RootTolerances.h"
#include "Iapws95Tables.h"

#include "vurex/core/BracketHalving.h"
#include "vurex/core/IllinoisSecant.h"
#include "vurex/phases/Iapws95Helmholtz.h"
#include "vurex/utility/KeptByKey.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Phase {

namespace {

constexpr double vapourStep = Iapws95RootTolerances::vapourStep;
constexpr double liquidStep = Iapws95RootTolerances::liquidStep;
constexpr double pressureRoundOff = Iapws95RootTolerances::pressureRoundOff;
constexpr double gibbsRoundOff = Iapws95RootTolerances::gibbsRoundOff;
constexpr double pressureAgreement = Iapws95RootTolerances::pressureAgreement;
constexpr double gibbsAgreement = Iapws95RootTolerances::gibbsAgreement;

using iapws95_tables::gasConstantMass;
using iapws95_tables::gasConstantMolar;
using iapws95_tables::reducing;

double tauOf(double T) {
  return reducing.Tc / T;
}

// dp/ddelta over R rhoc T.
double reducedSlope(double delta, double T) {
  const HelmholtzPartials r = Iapws95Helmholtz::residual(delta, tauOf(T));
  return iapws95::reducedSlope(delta, r.delta, r.deltaDelta);
}

// The last density where the slope is positive, between a (positive) and b
// (not): false position on the slope, then the end of the narrowed bracket
// on which it holds.
double lastRising(double a, double b, double T) {
  const auto slope = [T](double delta) { return reducedSlope(delta, T); };
  double fa = slope(a);
  double fb = slope(b);
  Vurex::Core::illinoisSecant(a, fa, b, fb, slope,
                              {.relativeWidth = Iapws95RootTolerances::width,
                               .residual = std::numeric_limits<double>::denorm_min(),
                               .maxSteps = Iapws95RootTolerances::rootSteps,
                               .bisectEvery = Iapws95RootTolerances::bisectEvery});
  return fa > 0.0 ? a : b;
}

constexpr double roundOffMiss = Iapws95RootTolerances::roundOffMiss;
constexpr int roundOffSteps = Iapws95RootTolerances::roundOffSteps;

// The root on a branch between lo and hi across which the pressure rises
// through P: Newton's method kept inside the bracket, one evaluation a step.
double rootBetween(double lo, double hi, double start, double T, double P) {
  const auto residual = [T, P](double delta, double& slope) {
    const Iapws95States::PressureWithSlope p = Iapws95States::pressureWithSlope(delta, T);
    slope = p.slope;
    return p.pressure - P;
  };
  const double root = Vurex::Core::newtonInBracket(
      lo, hi, start, residual, Iapws95RootTolerances::width, Iapws95RootTolerances::rootSteps);
  // A cold liquid's pressure at a few kPa carries round-off of some 1e-8 of
  // itself (1 + delta phir_delta is a difference of nearly equal terms),
  // more than a step of one ulp in its density changes it: there, of the
  // densities a few ulps around the root, the one whose pressure is nearest.
  double slope = 0.0;
  double best = root;
  double miss = std::fabs(residual(root, slope));
  if (!(miss > roundOffMiss * P)) return root;
  const double ulp = std::nextafter(root, hi) - root;
  for (int k = -roundOffSteps; k <= roundOffSteps && miss > roundOffMiss * P; ++k) {
    const double delta = root + 4 * k * ulp;
    const double off = std::fabs(residual(delta, slope));
    if (off < miss) {
      miss = off;
      best = delta;
    }
  }
  return best;
}

} // namespace

// ---- one state ------------------------------------------------------------------------------

double Iapws95States::pressure(double delta, double T) {
  return pressureWithSlope(delta, T).pressure;
}

double Iapws95States::pressureSlope(double delta, double T) {
  return pressureWithSlope(delta, T).slope;
}

Iapws95States::PressureWithSlope Iapws95States::pressureWithSlope(double delta, double T) {
  const HelmholtzPartials r = Iapws95Helmholtz::residual(delta, tauOf(T));
  return {iapws95::pressure(gasConstantMass, reducing.rhoc, T, delta, delta * r.delta),
          iapws95::pressureSlope(gasConstantMass, reducing.rhoc, T, delta, r.delta, r.deltaDelta)};
}

double Iapws95States::enthalpy(double delta, double T) {
  const double tau = tauOf(T);
  const HelmholtzPartials i = Iapws95Helmholtz::ideal(delta, tau);
  const HelmholtzPartials r = Iapws95Helmholtz::residual(delta, tau);
  return iapws95::enthalpy(gasConstantMolar, T, tau, i.tau, r.tau, delta * r.delta);
}

double Iapws95States::entropy(double delta, double T) {
  const double tau = tauOf(T);
  const HelmholtzPartials i = Iapws95Helmholtz::ideal(delta, tau);
  const HelmholtzPartials r = Iapws95Helmholtz::residual(delta, tau);
  return iapws95::entropy(gasConstantMolar, tau, i.value, r.value, i.tau, r.tau);
}

double Iapws95States::isobaricHeatCapacity(double delta, double T) {
  const double tau = tauOf(T);
  const HelmholtzPartials i = Iapws95Helmholtz::ideal(delta, tau);
  const HelmholtzPartials r = Iapws95Helmholtz::residual(delta, tau);
  return iapws95::isobaricHeatCapacity(gasConstantMolar, delta, tau, r.delta, r.deltaDelta,
                                       r.deltaTau, i.tauTau + r.tauTau);
}

// ---- branches -------------------------------------------------------------------------------

double Iapws95States::branchEnd(Branch branch, double T) {
  if (!(T < criticalTemperature)) return 1.0;
  // A flash asks for the ends at one temperature many times over, and each
  // is a search: the last one of each branch is kept, keyed on T (water's
  // constants are fixed).
  thread_local Vurex::Utility::KeptByKey<double, double> kept[2];
  return kept[branch == Branch::vapour ? 0 : 1].findOrFill(
      T, [&](double& end) { end = searchBranchEnd(branch, T); });
}

double Iapws95States::searchBranchEnd(Branch branch, double T) {
  const auto rising = [T](double delta) { return reducedSlope(delta, T) > 0.0; };
  if (branch == Branch::vapour) {
    // From the saturated vapour, which lies on the branch, up to where the
    // pressure stops rising.
    double a = std::min(auxiliaryVapourDelta(T), 0.999);
    for (int k = 0; k < Iapws95RootTolerances::scanSteps && !rising(a); ++k)
      a /= Iapws95RootTolerances::vapourScanFactor;
    double b = a;
    while (rising(b)) {
      if (b >= 1.0) return 1.0;
      a = b;
      b = std::min(Iapws95RootTolerances::vapourScanFactor * b, 1.0);
    }
    return lastRising(a, b, T);
  }
  double a = std::max(auxiliaryLiquidDelta(T), 1.001);
  for (int k = 0; k < Iapws95RootTolerances::scanSteps && !rising(a); ++k)
    a += Iapws95RootTolerances::liquidScanStep;
  double b = a;
  while (rising(b)) {
    if (b <= 1.0) return 1.0;
    a = b;
    b = std::max(1.0 + Iapws95RootTolerances::liquidScanShrink * (b - 1.0),
                 b - Iapws95RootTolerances::liquidScanStep);
    if (b - 1.0 < Iapws95RootTolerances::unitDelta) b = 1.0;
  }
  return lastRising(a, b, T);
}

bool Iapws95States::onBranch(Branch branch, double delta, double T) {
  if (!(delta > 0.0) || !(reducedSlope(delta, T) > 0.0)) return false;
  // Up to the saturated density (and a margin) a density lies on its branch
  // without a search for the spinodal.
  if (withinAuxiliaryMargins(T)) {
    if (branch == Branch::vapour && delta <= 1.1 * auxiliaryVapourDelta(T)) return true;
    if (branch == Branch::liquid && delta >= 0.98 * auxiliaryLiquidDelta(T)) return true;
  }
  const double end = branchEnd(branch, T);
  return branch == Branch::vapour ? delta < end : delta > end;
}

bool Iapws95States::reaches(Branch branch, double T, double P) {
  if (!(P > 0.0)) return false;
  if (!(T < criticalTemperature)) {
    const double p1 = pressure(1.0, T);
    return branch == Branch::vapour ? P < p1 : P > p1;
  }
  const bool vapour = branch == Branch::vapour;
  // Within the margins the auxiliary pressure decides without a scan: over
  // 250 to 640 K the vapour spinodal's pressure is 1.009 to 20.2 times it and
  // the liquid spinodal's at most 0.981 times it.
  if (withinAuxiliaryMargins(T)) {
    const double saturation = auxiliaryPressure(T);
    if (vapour && P < 1.005 * saturation) return true;
    if (vapour && P > 21.0 * saturation) return false;
    if (!vapour && P > 0.99 * saturation) return true;
  }
  // Along the branch from the saturated density towards its end: a pressure
  // past P settles it after a few evaluations; only where the pressure turns
  // before P does the spinodal itself decide.
  double delta =
      vapour ? std::min(auxiliaryVapourDelta(T), 0.999) : std::max(auxiliaryLiquidDelta(T), 1.001);
  for (int k = 0; k < Iapws95RootTolerances::reachSteps; ++k) {
    const PressureWithSlope here = pressureWithSlope(delta, T);
    if (!(here.slope > 0.0)) break;
    const double p = here.pressure;
    if (vapour ? p >= P : p <= P) return true;
    const double next =
        vapour ? std::min(Iapws95RootTolerances::vapourScanFactor * delta, 1.0)
               : std::max(1.0 + Iapws95RootTolerances::liquidScanShrink * (delta - 1.0), 1.0);
    if (next == delta) break;
    delta = next;
  }
  const double pEnd = pressure(branchEnd(branch, T), T);
  return vapour ? P < pEnd : P > pEnd;
}

std::optional<double> Iapws95States::densityRoot(Branch branch, double T, double P) {
  if (!(P > 0.0)) return std::nullopt;
  const bool vapour = branch == Branch::vapour;
  // Within the margins the branch rises at least up to 1.1 times the
  // saturated vapour density and down to 0.98 times the saturated liquid's:
  // a pressure within that stretch has its root there, without a search for
  // the spinodal.
  if (withinAuxiliaryMargins(T)) {
    if (vapour) {
      const double hi = 1.1 * auxiliaryVapourDelta(T);
      if (P < pressure(hi, T))
        return rootBetween(
            0.0, hi,
            std::min(iapws95::idealGasDelta(gasConstantMass, reducing.rhoc, T, P), 0.5 * hi), T, P);
    } else {
      const double lo = 0.98 * auxiliaryLiquidDelta(T);
      if (P > pressure(lo, T) && P < pressure(highestLiquidDelta, T))
        return rootBetween(lo, highestLiquidDelta, auxiliaryLiquidDelta(T), T, P);
    }
  }
  const double end = branchEnd(branch, T);
  const double pEnd = pressure(end, T);
  double lo = 0.0, hi = 0.0;
  if (vapour) {
    if (!(P < pEnd)) return std::nullopt;
    lo = 0.0;
    hi = end;
  } else {
    if (!(P > pEnd && P < pressure(highestLiquidDelta, T))) return std::nullopt;
    lo = end;
    hi = highestLiquidDelta;
  }
  const double start =
      vapour
          ? std::min(iapws95::idealGasDelta(gasConstantMass, reducing.rhoc, T, P), 0.5 * (lo + hi))
          : std::clamp(auxiliaryLiquidDelta(std::min(T, 647.0)), lo, hi);
  return rootBetween(lo, hi, start, T, P);
}

bool Iapws95States::withinAuxiliaryMargins(double T) {
  return T >= 250.0 && T <= 640.0;
}

// ---- saturation -----------------------------------------------------------------------------

double Iapws95States::auxiliaryPressure(double T) {
  const double v = 1.0 - T / criticalTemperature;
  const double sum = -7.85951783 * v + 1.84408259 * std::pow(v, 1.5) -
                     11.7866497 * std::pow(v, 3.0) + 22.6807411 * std::pow(v, 3.5) -
                     15.9618719 * std::pow(v, 4.0) + 1.80122502 * std::pow(v, 7.5);
  return criticalPressure * std::exp(criticalTemperature / T * sum);
}

double Iapws95States::auxiliaryLiquidDelta(double T) {
  const double v = std::max(1.0 - T / criticalTemperature, 0.0);
  const double t = std::cbrt(v);
  return 1.0 + 1.99274064 * t + 1.09965342 * t * t - 0.510839303 * std::pow(t, 5.0) -
         1.75493479 * std::pow(t, 16.0) - 45.5170352 * std::pow(t, 43.0) -
         6.74694450e5 * std::pow(t, 110.0);
}

double Iapws95States::auxiliaryVapourDelta(double T) {
  const double v = std::max(1.0 - T / criticalTemperature, 0.0);
  const double t = std::cbrt(std::sqrt(v)); // v^(1/6)
  return std::exp(-2.03150240 * std::pow(t, 2.0) - 2.68302940 * std::pow(t, 4.0) -
                  5.38626492 * std::pow(t, 8.0) - 17.2991605 * std::pow(t, 18.0) -
                  44.7586581 * std::pow(t, 37.0) - 63.9201063 * std::pow(t, 71.0));
}

std::optional<Iapws95States::Saturation> Iapws95States::saturationAtT(double T) {
  if (!(T > 0.0 && T < criticalTemperature - Iapws95RootTolerances::belowCritical))
    return std::nullopt;
  double dV = auxiliaryVapourDelta(T);
  double dL = auxiliaryLiquidDelta(T);
  for (int k = 0; k < Iapws95RootTolerances::saturationSteps; ++k) {
    const HelmholtzPartials rV = Iapws95Helmholtz::residual(dV, tauOf(T));
    const HelmholtzPartials rL = Iapws95Helmholtz::residual(dL, tauOf(T));
    // Pressure over R rhoc T and Gibbs energy over R T of each phase.
    const double pV = iapws95::reducedPressure(dV, dV * rV.delta);
    const double pL = iapws95::reducedPressure(dL, dL * rL.delta);
    const double gV = std::log(dV) + rV.value + dV * rV.delta;
    const double gL = std::log(dL) + rL.value + dL * rL.delta;
    const double sV = iapws95::reducedSlope(dV, rV.delta, rV.deltaDelta);
    const double sL = iapws95::reducedSlope(dL, rL.delta, rL.deltaDelta);
    const double f1 = pV - pL, f2 = gV - gL;
    // d f1 = sV ddV - sL ddL; d f2 = sV / dV ddV - sL / dL ddL.
    const double det = -sV * sL / dL + sL * sV / dV;
    if (!(std::fabs(det) > 0.0)) return std::nullopt;
    double stepV = (f1 * (-sL / dL) - (-sL) * f2) / det;
    double stepL = (sV * f2 - sV / dV * f1) / det;
    // Damped so that each density changes by at most a fifth.
    const double damp = std::min({1.0, 0.2 * dV / std::max(std::fabs(stepV), 1e-300),
                                  0.2 * dL / std::max(std::fabs(stepL), 1e-300)});
    dV -= damp * stepV;
    dL -= damp * stepL;
    if (!(dV > 0.0 && dL > dV)) return std::nullopt;
    // Converged when the steps vanish or, near the critical point where the
    // steps stay noisy, when pressure and Gibbs energy agree to round-off.
    // A cold liquid's pressure carries round-off of some 1e-8 of itself (its
    // 1 + delta phir_delta is a difference of nearly equal terms), which
    // moves its density by some 1e-14: a step of 1e-12 is the end there.
    const bool smallSteps =
        std::fabs(stepV) <= vapourStep * dV && std::fabs(stepL) <= liquidStep * dL;
    const bool roundOff =
        std::fabs(f1) <= pressureRoundOff * std::fabs(pL) && std::fabs(f2) <= gibbsRoundOff;
    if (damp == 1.0 && (smallSteps || roundOff)) break;
    // Steps that keep flipping at round-off end the solve where pressure
    // and Gibbs energy agree as well as they can be computed.
    if (k == Iapws95RootTolerances::saturationSteps - 1 &&
        !(std::fabs(f1) <= pressureAgreement * std::fabs(pV) && std::fabs(f2) <= gibbsAgreement))
      return std::nullopt;
  }
  if (!(dL - dV > Iapws95RootTolerances::distinctDensities) || !onBranch(Branch::vapour, dV, T) ||
      !onBranch(Branch::liquid, dL, T))
    return std::nullopt;
  // The vapour's pressure: a liquid's moves by its bulk modulus times the
  // relative error of its density, 2e-8 of 1 kPa for 1e-14.
  return Saturation{T, pressure(dV, T), dV, dL};
}

std::optional<Iapws95States::Saturation> Iapws95States::saturationAtP(double P) {
  if (!(P > 0.0 && P < criticalPressure)) return std::nullopt;
  // The auxiliary equation inverted by bisection in T, then Newton's method
  // on ln p with the slope of Clapeyron's equation.
  Vurex::Core::Bracket bracket{100.0, criticalTemperature, 0.0, 0.0};
  Vurex::Core::halveBracket(
      bracket, [P](double T) { return auxiliaryPressure(T) - P; },
      Iapws95RootTolerances::auxiliaryWidth, Iapws95RootTolerances::auxiliaryHalvings);
  double T = std::min(0.5 * (bracket.lo + bracket.hi), criticalTemperature - 1e-3);
  for (int k = 0; k < Iapws95RootTolerances::pressureSteps; ++k) {
    const std::optional<Saturation> s = saturationAtT(T);
    if (!s) return std::nullopt;
    const double lnRatio = std::log(s->p / P);
    if (std::fabs(lnRatio) < Iapws95RootTolerances::lnPressureWidth) return s;
    const double dh = enthalpy(s->deltaV, T) - enthalpy(s->deltaL, T); // J/kmol
    const double dv = reducing.M / reducing.rhoc * (1.0 / s->deltaV - 1.0 / s->deltaL);
    const double slope = dh / (T * dv) / s->p; // d ln p / dT
    T = std::min(T - lnRatio / slope, 0.5 * (T + criticalTemperature));
    if (k == 49) return s;
  }
  return std::nullopt;
}

const double Iapws95States::criticalTemperature = reducing.Tc;

} // namespace Phase
