// A fluid's saturation by its own phase models' fugacities.

#include "ModelSaturation.h"

#include "StreamConstants.h"

#include "vurex/components/ListComponents.h"
#include "vurex/streams/FlashTolerances.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

using Vurex::Value;

namespace Vurex::Streams {

namespace {

// Finds where a vapour and a liquid model give equal fugacities, for one component or for a
// mixture. For one component, each state (T, P) is reduced to a sign telling its side of the
// saturation line, and one bracketing bisection on that sign serves both the search in T and the
// search in ln P. A mixture instead iterates the incipient phase's composition and the pressure
// together from a given start. Both paths go through FugacityProbe, which sets the density of the
// models it evaluates, so a density must be read before the next evaluation.
constexpr double temperatureFirstStep = FlashTolerances::boilingFirstStep;
constexpr double boilingWidth = FlashTolerances::boilingWidth;
constexpr double distinctRoots = FlashTolerances::distinctRoots;
constexpr int bisections = FlashTolerances::boilingBisections;

} // namespace

// The sides are held by reference, so the caller's array must outlive this object.
OneComponentSaturation::OneComponentSaturation(const SidedModel (&sides)[2], std::size_t component)
    : sides_(sides), component_(component), z_(componentCount(), 0.0) {
  z_[component] = 1.0;
}

OneComponentSaturation::Side OneComponentSaturation::at(double T, double P) {
  FugacityProbe probe(Value(P, "Pa"), Value(T, "K"));
  Side s;
  if (!probe.lnPhi(sides_[0], z_, lnphiV_, true)) {
    s.sign = -1;
    return s;
  }
  // Read before the liquid is evaluated: where both sides are one model, that evaluation
  // overwrites its density.
  const double betaV = betaOf(sides_[0]);
  if (!probe.lnPhi(sides_[1], z_, lnphiL_, true)) {
    s.sign = 1;
    return s;
  }
  const double betaL = betaOf(sides_[1]);
  // Written as a negation so that a NaN density also counts as no distinct pair of roots.
  if (!(betaL - betaV > distinctRoots * betaL)) {
    s.sign = 1;
    return s;
  }
  s.difference = lnphiL_[component_] - lnphiV_[component_];
  // A difference of exactly zero gives +1, so the sign is never 0 and the bisection always has a
  // side to move.
  s.sign = s.difference < 0.0 ? -1 : 1;
  s.genuine = true;
  return s;
}

template <class At>
std::optional<double> OneComponentSaturation::bisect_(double start, Vurex::Core::SearchRange range,
                                                      double firstStep, int below,
                                                      const Width& width, const At& at) {
  double lo = range.clip(start);
  double hi = lo;
  Side sLo = at(lo);
  Side sHi = sLo;
  // With a first step of 1, a start at 300 tries 299, 297 and 293, and hi follows one place
  // behind, so the bracket is only as wide as the last step. If the start is already below the
  // line, this loop is skipped and the next one climbs.
  for (double step = firstStep; sLo.sign != below && lo > range.lo; step *= 2.0) {
    hi = lo;
    sHi = sLo;
    lo = range.clip(lo - step);
    sLo = at(lo);
  }
  for (double step = firstStep; sHi.sign == below && hi < range.hi; step *= 2.0) {
    lo = hi;
    sLo = sHi;
    hi = range.clip(hi + step);
    sHi = at(hi);
  }
  // Fails where a search reached the end of the range without a change of side.
  if (!(sLo.sign == below && sHi.sign == -below)) return std::nullopt;
  for (int k = 0; k < bisections && width.wider(lo, hi); ++k) {
    const double mid = 0.5 * (lo + hi);
    const Side s = at(mid);
    if (s.sign == below) {
      lo = mid;
      sLo = s;
    } else {
      hi = mid;
      sHi = s;
    }
  }
  // A sign change can also come from a root disappearing, which is no saturation.
  if (!sLo.genuine || !sHi.genuine) return std::nullopt;
  return std::fabs(sLo.difference) < std::fabs(sHi.difference) ? lo : hi;
}

std::optional<double> OneComponentSaturation::temperature(double P, double start) {
  // Below the line (sign -1) at the lower end.
  return bisect_(start, temperatureRange(), temperatureFirstStep, -1,
                 {.size = boilingWidth, .relative = true}, [&](double T) { return at(T, P); });
}

std::optional<double> OneComponentSaturation::pressure(double T) {
  // In ln P: the vapour pressure spans orders of magnitude over the range.
  // Below the line in P (sign +1) at the lower end.
  const Vurex::Core::SearchRange range = pressureRange();
  // Wilson's K is the estimated saturation pressure over P, so at P = 1 Pa it is that pressure in
  // Pa.
  const double estimate = wilsonKValues(1.0, T)[component_];
  if (!std::isfinite(estimate)) return std::nullopt;
  const std::optional<double> lnP =
      bisect_(std::log(estimate), {std::log(range.lo), std::log(range.hi)},
              FlashTolerances::saturationPressureFirstStep, 1,
              {.size = FlashTolerances::saturationPressureWidth, .relative = false},
              [&](double u) { return at(T, std::exp(u)); });
  if (!lnP) return std::nullopt;
  return std::exp(*lnP);
}

double wilsonSaturationTemperature(const ComponentGeneric& c, double P) {
  const double Tc = c.Tc().value();
  const double lnPressure = std::log(c.Pc().value() / P);
  // Also keeps the division below from returning a temperature above Tc. With Pc / P = e and omega
  // = 0 the formula gives Tc / (1 + 1 / 5.373), about 0.843 Tc.
  if (!(lnPressure > 0.0)) return Tc;
  // ln K = ln (Pc / P) + 5.373 (1 + omega) (1 - Tc / T) = 0.
  return Tc / (1.0 + lnPressure / (5.373 * (1.0 + c.omega().value())));
}

std::optional<double> mixtureSaturationPressure(const SidedModel (&sides)[2],
                                                const std::vector<double>& z, double T, bool bubble,
                                                double start) {
  const int feedSide = bubble ? 1 : 0;
  const int incipientSide = 1 - feedSide;
  const std::size_t n = z.size();
  double lnP = std::log(start);
  // The incipient phase from Wilson's K-values: a bubble z K, a drop z / K.
  std::vector<double> w = wilsonKValues(start, T);
  for (std::size_t i = 0; i < n; ++i)
    w[i] = z[i] > 0.0 ? (bubble ? z[i] * w[i] : z[i] / w[i]) : 0.0;
  std::vector<double> lnphiFeed, lnphiIncipient, next(n, 0.0);
  const Vurex::Core::SearchRange range = pressureRange();
  for (int step = 0; step < FlashTolerances::mixtureSaturationSteps; ++step) {
    double sum = 0.0;
    for (double v : w)
      sum += v;
    if (!(sum > 0.0) || !std::isfinite(sum)) return std::nullopt;
    for (double& v : w)
      v /= sum;
    FugacityProbe probe(Value(std::exp(lnP), "Pa"), Value(T, "K"));
    if (!probe.lnPhi(sides[feedSide], z, lnphiFeed, true)) return std::nullopt;
    // Taken before the incipient phase is evaluated, which may move the same model. Without an
    // equation of state the 0 leaves no tolerance in the trivial test below.
    const double feedBeta =
        sides[feedSide].eos != nullptr ? sides[feedSide].eos->beta().value() : 0.0;
    if (!probe.lnPhi(sides[incipientSide], w, lnphiIncipient, true)) return std::nullopt;
    const double incipientBeta =
        sides[incipientSide].eos != nullptr ? sides[incipientSide].eos->beta().value() : 1.0;
    // Equal fugacities: the incipient phase's amounts z phi_feed / phi_incipient
    // sum to 1 at the saturation; their sum goes as 1 / P for a bubble and
    // as P for a drop.
    double total = 0.0;
    double change = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      next[i] = z[i] > 0.0 ? z[i] * std::exp(lnphiFeed[i] - lnphiIncipient[i]) : 0.0;
      total += next[i];
    }
    if (!(total > 0.0) || !std::isfinite(total)) return std::nullopt;
    double difference = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!(z[i] > 0.0)) continue;
      // Compares normalised compositions, so a change of the sum alone does not count here; the
      // pressure step measures that.
      change = std::max(change, std::fabs(std::log(next[i] / total / w[i])));
      difference = std::max(difference, std::fabs(next[i] / total - z[i]));
    }
    // A total of 1.2 multiplies P by 1.2 for a bubble and divides it by 1.2 for a drop, unless the
    // limit cuts the step.
    const double lnStep = std::clamp(bubble ? std::log(total) : -std::log(total),
                                     -FlashTolerances::mixtureSaturationLargestStep,
                                     FlashTolerances::mixtureSaturationLargestStep);
    // The new amounts are not normalised yet; the top of the loop does that.
    w.swap(next);
    if (std::fabs(lnStep) < FlashTolerances::mixtureSaturationChange &&
        change < FlashTolerances::mixtureSaturationChange) {
      // The feed itself on the same root is no second phase.
      const bool trivial = difference < FlashTolerances::mixtureSaturationTrivial &&
                           std::fabs(feedBeta - incipientBeta) <= distinctRoots * feedBeta;
      // Both conditions are needed: equal compositions at different densities, as at an azeotrope,
      // are a real saturation.
      if (trivial) return std::nullopt;
      // The pressure at which the fugacities were evaluated, without the last small step.
      return std::exp(lnP);
    }
    lnP += lnStep;
    if (!(lnP > std::log(range.lo) && lnP < std::log(range.hi))) return std::nullopt;
  }
  return std::nullopt;
}

} // namespace Vurex::Streams
