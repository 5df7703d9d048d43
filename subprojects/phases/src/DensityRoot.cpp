// The stable density roots of an equation of state: scans from a thin gas
// up and from the densest state down, each root refined inside its bracket.

#include "vurex/phases/DensityRoot.h"

#include "vurex/core/BracketHalving.h"
#include "vurex/core/Engineering.h"
#include "vurex/core/GoldenSection.h"
#include "vurex/core/IllinoisSecant.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

using Vurex::Value;
using Vurex::Utility::PhaseType;

namespace Phase {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// The reduced density below which no equation of state has a root of
// interest, and the share of the top of a model's range that is the highest
// one tried (b / v and the packing fraction both stay below 1; a model
// whose liquids are denser than its co-volume raises the top).
constexpr double lowestReducedDensity = 1e-14;
constexpr double highestReducedDensityShare = 0.999;
// Steps of the scans for a root: the vapour side grows by a factor, the
// liquid side falls by a step.
constexpr double vapourScanFactor = 1.5;
constexpr double liquidScanStep = 0.02;
// The vapour's scan starts at this share of the ideal gas's density (a root
// below it, Z > 10, has its pressure there above the target, and the scan
// then starts lower).
constexpr double vapourScanStart = 0.1;
// Where the liquid's pressure is convex in the density, a Newton step toward
// the target from above stays above the root: the scan takes it where it is
// longer than its step, up to this length.
constexpr double liquidNewtonStep = 0.1;
constexpr int rootIterations = 100;
// A search at the T and P of the last one starts from its root: within a
// stability test the trial composition moves little from one step to the
// next. Newton's method from there is taken if it stays within this share
// of the start and ends on the phase's own side (see warmRoot); else the
// scans run.
constexpr double warmReach = 0.1;
constexpr int warmIterations = 8;
// For a model whose loop need not lie around the critical reduced density
// (not a cubic), a root from the last one's is taken only below this share
// of it (a vapour) or above it divided by this share (a liquid).
constexpr double warmMargin = 2.0 / 3.0;
// The relative width of the reduced density at which a bracketed root ends.
// It is a measure of the density, rootTolerance one of the pressure: a
// liquid's pressure moves by its bulk modulus over P (1e4 and more at
// ambient pressure) times a relative change of its density, so the width
// lies that far below rootTolerance.
constexpr double bracketWidth = 1e-14;
static_assert(bracketWidth <= 1e-4 * rootTolerance);
// The Newton steps at most that take a root found on to one that meets the
// root test (rootMeetingTest).
constexpr int rootMeetingSteps = 4;
// The relative width at which the search for an extremum ends: the pressure
// there is the extremum's to some 1e-20 of itself (it is flat there).
constexpr double extremumTolerance = 1e-10;
constexpr int extremumSteps = 60;
// The least slope of a model that is not a cubic is sought between these
// shares of its critical reduced density, in at most this many golden
// sections: they narrow the interval to some 1e-4 of the critical reduced
// density, below the width of the loop 1e-6 under the model's critical
// temperature.
constexpr double loopSearchLow = 0.5;
constexpr double loopSearchHigh = 2.0;
constexpr int loopSearchSteps = 20;

// Pressure and slope of an equation of state along its reduced density.
class PressureCurve {
 public:
  PressureCurve(EosInterface& eos, const Value& T)
      : eos_(eos), T_(T), one_(1.0), raised_(eos.betaLiquidMax() > 1.0),
        top_(highestTried(eos, raised_)) {}
  // The highest reduced density a scan tries.
  double top() const { return top_; }
  // Whether that is the top of a range raised past the co-volume (a model
  // whose liquids lie denser than it).
  bool topRaised() const { return raised_; }
  // P [Pa] at beta, and dP/dbeta into slope.
  double at(double beta, double& slope) {
    double p = 0.0;
    if (eos_.plainPressure(T_.value(), beta, p, slope)) return p;
    const Value b(beta);
    p = eos_.eos(T_, b, one_).value();
    // A model may answer the slope of its last pressure: this comes second.
    slope = eos_.dpdbeta(T_, b, one_).value();
    return p;
  }

 private:
  // The top of the model's range where it is raised; else no higher than
  // the model's densest fluid: past close packing a model's pressure may
  // rise again through any target, and no root there is a fluid's.
  static double highestTried(EosInterface& eos, bool raised) {
    const double top = highestReducedDensityShare * eos.betaLiquidMax();
    return raised ? top : std::min(top, eos.densestFluid());
  }

  EosInterface& eos_;
  const Value& T_;
  const Value one_;
  const bool raised_;
  const double top_;
};

// p(beta) - target and its slope, for Newton's method in a bracket. A model
// that holds a negative pressure at a small positive constant still gives
// its own slope there: Newton's steps from such a point move by target /
// slope, a crawl that ends far short of a liquid's root when the branch
// rises from deep below zero. There the pressure is flat, its slope 0, and
// the bracket is halved instead.
double pressureResidual(PressureCurve& curve, double target, double beta, double& slope) {
  const double p = curve.at(beta, slope);
  if (p == heldNegativePressure()) slope = 0.0;
  return p - target;
}

// The root of p(beta) = target between lo and hi, where p rises through the
// target; with the pressures at both ends, Newton's method starts where
// their chord meets the target.
double refineRoot(PressureCurve& curve, double target, double lo, double hi) {
  return Vurex::Core::newtonInBracket(
      lo, hi,
      [&](double beta, double& slope) { return pressureResidual(curve, target, beta, slope); },
      bracketWidth, rootIterations);
}
double refineRoot(PressureCurve& curve, double target, double lo, double pLo, double hi,
                  double pHi) {
  const double start = lo + (target - pLo) / (pHi - pLo) * (hi - lo);
  return Vurex::Core::newtonInBracket(
      lo, hi, start,
      [&](double beta, double& slope) { return pressureResidual(curve, target, beta, slope); },
      bracketWidth, rootIterations);
}

// A point whose pressure passed the target, or none (NaN).
struct Passed {
  double at = notANumber;
  double p = notANumber;
};

// Where a scan met the turn of the pressure between `from`, the last point of
// its own branch (slope slopeFrom > 0), and `past` (slope slopePast <= 0,
// either side of from): false position on the slope between them until a
// point passes the target (`passes`) or the turn is found. The root, if
// any, lies between from and the point that passed: the branch rises (or
// falls) through it once to the turn, and the pressure stays past the
// target from there to that point.
template <class Passes>
Passed branchEnd(PressureCurve& curve, double from, double slopeFrom, double past, double slopePast,
                 Passes passes) {
  Passed passed;
  const auto slopeAt = [&](double beta) {
    double slope = 0.0;
    const double p = curve.at(beta, slope);
    if (!passes(p)) return slope;
    passed = {beta, p};
    return 0.0; // ends the search
  };
  const Vurex::Core::SecantStop stop{extremumTolerance, std::numeric_limits<double>::min(),
                                     extremumSteps};
  Vurex::Core::illinoisSecant(from, slopeFrom, past, slopePast, slopeAt, stop);
  return passed;
}

// The next point of a scan from beta toward `next`: the critical reduced
// density where the step would pass it. Below the pseudo-critical
// temperature the loop between the vapour's maximum and the liquid's
// minimum lies around it, and near the critical point it is narrower than a
// step: a scan that stepped over it would take a root of the other branch
// or an unstable one for its own.
double scanPoint(double beta, double next, double critical) {
  const bool passes = beta < critical ? next > critical : beta > critical && next < critical;
  return passes ? critical : next;
}

// The points of a scan, as many as it can take (from 1e-14 up by factors of
// 1.5, from the top of the range down by steps of 0.02), as the scan forms them.
constexpr std::size_t scanCapacity = 128;
struct ScanPoints {
  std::array<double, scanCapacity> at{};
  std::size_t count = 0;
};

// Where the pressure rises with density everywhere (above the pseudo-
// critical temperature of a model without a loop there) a scan meets no
// extremum and stops at its first point past the target: the first point
// where `passes` holds, found by halving the list of points, is that one,
// and the bracket the same. points.count where none passes.
template <class Passes>
std::size_t firstPassing(PressureCurve& curve, const ScanPoints& points, Passes passes) {
  std::size_t failing = 0; // every point before it fails
  std::size_t passing = points.count;
  while (failing < passing) {
    const std::size_t middle = failing + (passing - failing) / 2;
    double slope = 0.0;
    if (passes(curve.at(points.at[middle], slope)))
      passing = middle;
    else
      failing = middle + 1;
  }
  return passing;
}

// The lowest stable root: up from a thin gas until the pressure reaches the
// target (on a rising branch) or a maximum below it (no vapour root).
// `rising`: the pressure rises everywhere, no scan point is critical.
double lowestRoot(PressureCurve& curve, double target, double start, double critical, bool rising) {
  double slope = 0.0;
  double beta = std::max(start, lowestReducedDensity);
  double p = curve.at(beta, slope);
  // The start must lie below the root.
  while (p >= target && beta > lowestReducedDensity) {
    beta = std::max(beta / 100.0, lowestReducedDensity);
    p = curve.at(beta, slope);
  }
  if (p >= target) return beta;
  if (rising) {
    ScanPoints points;
    for (double b = beta; b < curve.top() && points.count < scanCapacity;)
      points.at[points.count++] = b = std::min(b * vapourScanFactor, curve.top());
    if (points.count < scanCapacity) {
      const std::size_t k = firstPassing(curve, points, [&](double pk) { return pk >= target; });
      if (k == points.count) return notANumber;
      return refineRoot(curve, target, k == 0 ? beta : points.at[k - 1], points.at[k]);
    }
  }
  while (beta < curve.top()) {
    const double next = scanPoint(beta, std::min(beta * vapourScanFactor, curve.top()), critical);
    double nextSlope = 0.0;
    const double pNext = curve.at(next, nextSlope);
    if (pNext >= target) return refineRoot(curve, target, beta, p, next, pNext);
    if (!(nextSlope > 0.0)) {
      // Past a maximum: a root below it only if the maximum reaches the target.
      const Passed top =
          branchEnd(curve, beta, slope, next, nextSlope, [&](double pk) { return pk >= target; });
      if (std::isnan(top.at)) return notANumber;
      return refineRoot(curve, target, beta, p, top.at, top.p);
    }
    beta = next;
    p = pNext;
    slope = nextSlope;
  }
  return notANumber;
}

// Where the liquid's scan starts, with the pressure and its slope there.
struct ScanStart {
  double beta;
  double p;
  double slope;
};

// Where the liquid's scan starts: the model's densest fluid, or the top of
// its range in a model whose liquids lie denser than its co-volume (its top
// raised past it) where the pressure at the densest fluid does not rise
// above the target: beyond what that density reaches, or a loop whose
// liquid lies denser (GERG-2004's cold water). Elsewhere the densest fluid
// is the limit (close packing), and what the model gives past it is no
// liquid: a pressure rising there but still below the target has no liquid
// root; a pressure falling there has passed a maximum short of it, still
// above the target or fallen deep below zero (water on PC-SAFT far below
// its critical temperature), and the scan starts below that maximum, on
// the liquid's branch.
ScanStart liquidScanStart(PressureCurve& curve, double target, double densest) {
  ScanStart start{std::min(densest, curve.top()), 0.0, 0.0};
  start.p = curve.at(start.beta, start.slope);
  const bool topRaised = curve.topRaised();
  if (topRaised && !(start.p > target && start.slope > 0.0) && start.beta < curve.top()) {
    start.beta = curve.top();
    start.p = curve.at(start.beta, start.slope);
  }
  while (!(start.slope > 0.0) && (start.p > target || !topRaised) &&
         start.beta > 2.0 * liquidScanStep) {
    start.beta -= liquidScanStep;
    start.p = curve.at(start.beta, start.slope);
  }
  return start;
}

// The highest stable root: down from where the liquid's scan starts
// (liquidScanStart) until the pressure falls to the target (on a rising
// branch) or a minimum above it.
double highestRoot(PressureCurve& curve, double target, double densest, double critical,
                   bool rising) {
  auto [beta, p, slope] = liquidScanStart(curve, target, densest);
  if (!(p > target)) return notANumber;
  if (rising) {
    ScanPoints points;
    for (double b = beta; b > liquidScanStep && points.count < scanCapacity;)
      points.at[points.count++] = b = b - liquidScanStep;
    if (points.count < scanCapacity) {
      const std::size_t k = firstPassing(curve, points, [&](double pk) { return pk <= target; });
      if (k == points.count) return notANumber;
      return refineRoot(curve, target, points.at[k], k == 0 ? beta : points.at[k - 1]);
    }
  }
  while (beta > liquidScanStep) {
    // A step no shorter than the scan's, nor longer than the Newton step to
    // the target (capped), that stays above the scan's last point.
    const double newton = std::min({(p - target) / slope, liquidNewtonStep, beta - liquidScanStep});
    const double step = slope > 0.0 ? std::max(newton, liquidScanStep) : liquidScanStep;
    const double next = scanPoint(beta, beta - step, critical);
    double nextSlope = 0.0;
    const double pNext = curve.at(next, nextSlope);
    if (pNext <= target) return refineRoot(curve, target, next, pNext, beta, p);
    if (!(nextSlope > 0.0)) {
      // Past a minimum: a root above it only if the minimum reaches the target.
      const Passed bottom =
          branchEnd(curve, beta, slope, next, nextSlope, [&](double pk) { return pk <= target; });
      if (std::isnan(bottom.at)) return notANumber;
      return refineRoot(curve, target, bottom.at, bottom.p, beta, p);
    }
    beta = next;
    p = pNext;
    slope = nextSlope;
  }
  // Dilute: what remains is the vapour side's root.
  return notANumber;
}

// The root from the last one found at the same T and P: Newton's method
// from `start`, taken where every iterate has a rising pressure and stays
// within warmReach of the start. NaN where it is not.
double warmRoot(PressureCurve& curve, double target, double start) {
  double beta = start;
  for (int k = 0; k < warmIterations; ++k) {
    double slope = 0.0;
    const double p = curve.at(beta, slope);
    if (!(slope > 0.0) || !std::isfinite(p)) return notANumber;
    const double next = beta - (p - target) / slope;
    if (!(std::fabs(next - start) <= warmReach * start)) return notANumber;
    if (std::fabs(next - beta) <= bracketWidth * beta) return next;
    beta = next;
  }
  return notANumber;
}

// A root of a model that gives them in closed form taken to the rounding of
// its pressure as the scans' refinement takes it: Newton's method on the
// model's own pressure until a step falls below bracketWidth. NaN where it
// does not get there in a few steps from the closed form's root, or meets
// a pressure that does not rise (roots that are not those of the model's
// plain pressure): the scans then decide.
double polishedRoot(PressureCurve& curve, double target, double beta) {
  constexpr int polishSteps = 4;
  for (int k = 0; k < polishSteps; ++k) {
    double slope = 0.0;
    const double p = curve.at(beta, slope);
    if (!(slope > 0.0) || !std::isfinite(p)) return notANumber;
    const double step = (p - target) / slope;
    beta -= step;
    if (std::fabs(step) <= bracketWidth * beta) return beta;
  }
  return notANumber;
}

// A root whose pressure misses the root test (relativeRootMiss) taken on
// by Newton's steps on the model's own pressure, each within the bracket's
// width of the last, until one meets it (stableDensityRootMeetingTest). Its
// pressure at water on PC-SAFT at 115 K and 1 bar (rho dP/drho near 5e4 P)
// moves by some 5e-11 of itself about its trend from one double to the
// next, so that a step ending within a few roundings of the root may miss
// 1e-10 beside neighbours that meet it. The root as found where none of
// rootMeetingSteps meets the test.
double rootMeetingTest(PressureCurve& curve, double target, double root) {
  double beta = root;
  for (int k = 0; k <= rootMeetingSteps && std::isfinite(beta); ++k) {
    double slope = 0.0;
    const double p = curve.at(beta, slope);
    if (!(slope > 0.0) || !std::isfinite(p)) break;
    const double miss =
        relativeRootMiss(std::fabs(p - target), target, beta, [&] { return slope; });
    if (miss <= rootTolerance) return beta;
    const double step = (p - target) / slope;
    if (!(std::fabs(step) <= bracketWidth * beta)) break;
    beta -= step;
  }
  return root;
}

// The stable root of a phase among every root of the model (ascending),
// chosen as the scans choose it; nullopt where the scans must decide.
// Below the pseudo-critical temperature the loop lies around the critical
// reduced density: the lowest root is the vapour's where it lies below it
// (else it is the one root, on the liquid's branch), the highest the
// liquid's where it lies above it. Above it the one root is a vapour's
// anywhere and a liquid's at or above the critical reduced density. Without
// a root of its own kind a phase takes the other kind's, unless
// `ownSideOnly`. Roots reach up to `rangeTop`, the top of the model's range.
std::optional<double> rootAmong(PressureCurve& curve, double target,
                                const EosInterface::PressureRoots& roots, bool vapour,
                                bool belowPseudoCritical, double critical, bool ownSideOnly,
                                double rangeTop) {
  int count = roots.count;
  // A cubic's pressure rises without bound toward its co-volume: its roots
  // reach every liquid, also those denser than the scans try (water below
  // 8 K at 1 bar, within 1e-3 of the co-volume, where the bulk modulus over
  // P reaches 2e7 to 2e8 and the root test reads the miss against its
  // pressure's resolution).
  while (count > 0 && !(roots.beta[static_cast<std::size_t>(count - 1)] < rangeTop))
    --count;
  if (count == 0 || !(roots.beta[0] >= lowestReducedDensity)) return std::nullopt;
  const double lowest = roots.beta[0];
  const double highest = roots.beta[static_cast<std::size_t>(count - 1)];
  double own = notANumber;
  double other = notANumber;
  if (belowPseudoCritical) {
    const double vapourRoot = lowest <= critical ? lowest : notANumber;
    const double liquidRoot = highest >= critical ? highest : notANumber;
    own = vapour ? vapourRoot : liquidRoot;
    other = vapour ? liquidRoot : vapourRoot;
  } else {
    if (count != 1) return std::nullopt;
    own = vapour || lowest >= critical ? lowest : notANumber;
    other = lowest;
  }
  const double chosen = !std::isnan(own) || ownSideOnly ? own : other;
  if (std::isnan(chosen)) return notANumber;
  const double root = polishedRoot(curve, target, chosen);
  if (std::isnan(root)) return std::nullopt;
  return root;
}

// Where the pressure of a model whose loop need not lie around its critical
// reduced density (not a cubic) turns: a point inside its loop, where the
// slope is negative, or none where the slope stays positive around the
// critical reduced density. Near the model's own critical point the loop is
// narrower than a scan's step and may lie off the critical reduced density
// its correlation gives; the pseudo-critical temperature of the cubic says
// nothing of it. The least slope is sought by golden sections around
// `critical`, stopping at the first negative one.
struct Loop {
  bool present = false;
  double inside = notANumber;
};

Loop loopAround(PressureCurve& curve, double critical, double densest) {
  double slope = 0.0;
  curve.at(critical, slope);
  if (!(slope > 0.0)) return {true, critical};
  const auto slopeAt = [&](double beta) {
    double s = 0.0;
    curve.at(beta, s);
    return s;
  };
  Vurex::Core::GoldenSection section(loopSearchLow * critical,
                                     std::min(loopSearchHigh * critical, densest), slopeAt);
  for (int k = 0; k < loopSearchSteps; ++k) {
    if (!(section.fc > 0.0)) return {true, section.c};
    if (!(section.fd > 0.0)) return {true, section.d};
    section.step();
  }
  return {};
}

// The reduced density of an ideal gas at P and T (molar density per reduced
// density from the model itself).
double idealGasReducedDensity(EosInterface& eos, const Value& P, const Value& T) {
  constexpr double probe = 1e-2;
  const Value saved = eos.beta();
  eos.beta() = Value(probe);
  const double perBeta = eos.rho_(eos.beta(), Value(1.0)).value() / probe;
  eos.beta() = saved;
  const double rho = P.value() / (gasConstant.value() * T.value());
  return perBeta > 0.0 ? rho / perBeta : 1e-6;
}

// The side of the critical reduced density a phase's roots lie on: a
// vapour's below it (anywhere where `anywhere`), a liquid's above it.
struct Side {
  bool vapour;
  bool anywhere;
  double critical;
  bool owns(double root) const { return vapour ? anywhere || root <= critical : root >= critical; }
};

// Where the scans look: the loop around `critical` below the
// pseudo-critical temperature; none above it.
struct ScanLoop {
  double critical;
  bool below;
};

// The root the scans find from the dilute end for a vapour, the dense end
// for a liquid, remembered as the next call's hint where it lies on the
// phase's own side; else the other kind's root unless `ownSideOnly`.
double scannedRoot(EosInterface& eos, PressureCurve& curve, int phaseType, const Value& P,
                   const Value& T, ScanLoop loop, bool ownSideOnly) {
  const double target = P.value();
  const bool vapour = phaseType == PhaseType::vapor;
  const bool cubicLike = eos.plainPressureRisesAbovePseudoCritical();
  // A model that is not a cubic has its own loop, where its pressure turns:
  // its sides lie below and above it. Below the pseudo-critical temperature
  // the loop is wide and holds the critical reduced density, as a cubic's;
  // above it the model's own critical point may lie further.
  if (!cubicLike && !loop.below &&
      T.value() < eos.loopTemperatureReach() * eos.pseudoCriticalTemperature()) {
    const Loop found = loopAround(curve, loop.critical, std::min(eos.densestFluid(), curve.top()));
    loop.below = found.present;
    if (found.present) loop.critical = found.inside;
  }
  const Side side{vapour, vapour && !loop.below, loop.critical};
  const double ideal = idealGasReducedDensity(eos, P, T);
  // Below the pseudo-critical temperature the scans pass through the
  // critical reduced density (scanPoint); above it there is no loop.
  const double scanCritical = loop.below ? loop.critical : -1.0;
  const bool rising = !loop.below && cubicLike;
  double root = vapour ? lowestRoot(curve, target, vapourScanStart * ideal, scanCritical, rising)
                       : highestRoot(curve, target, eos.densestFluid(), scanCritical, rising);
  if (!std::isnan(root) && side.owns(root)) {
    eos.rootHint() = {T.value(), target, root, phaseType};
    return root;
  }
  if (ownSideOnly) return notANumber;
  if (std::isnan(root))
    root = vapour ? highestRoot(curve, target, eos.densestFluid(), scanCritical, rising)
                  : lowestRoot(curve, target, vapourScanStart * ideal, scanCritical, rising);
  return root;
}

} // namespace

double stableDensityRoot(EosInterface& eos, int phaseType, const Value& P, const Value& T,
                         const Vector& x, bool ownSideOnly) {
  eos.precompute(T, x);
  return stableDensityRootPrepared(eos, phaseType, P, T, ownSideOnly);
}

double stableDensityRootOfAmounts(EosInterface& eos, int phaseType, const Value& P, const Value& T,
                                  const Vector& amounts, bool ownSideOnly) {
  double sum = 0.0;
  for (std::size_t i = 0; i < amounts.size(); ++i)
    sum += amounts[i].value();
  std::vector<Value> fractions;
  fractions.reserve(amounts.size());
  for (std::size_t i = 0; i < amounts.size(); ++i)
    fractions.emplace_back(amounts[i].value() / sum);
  return stableDensityRoot(eos, phaseType, P, T, Vector(fractions), ownSideOnly);
}

double stableDensityRootPrepared(EosInterface& eos, int phaseType, const Value& P, const Value& T,
                                 bool ownSideOnly) {
  PressureCurve curve(eos, T);
  const double target = P.value();
  // A phase's pressure equation in the flash is the model's own only on its
  // side of the critical reduced density (a vapour anywhere above the
  // pseudo-critical temperature): elsewhere it is corrected and has no root.
  const Value one(1.0);
  const double critical = eos.betac(one).value();
  const bool vapour = phaseType == PhaseType::vapor;
  const bool cubicLike = eos.plainPressureRisesAbovePseudoCritical();
  const bool belowPseudoCritical = T.value() < eos.pseudoCriticalTemperature();
  const Side side{vapour, vapour && !belowPseudoCritical, critical};
  // A root from the last one's is the scans' where the branch it lies on is
  // known: for a cubic, the side of the loop around the critical reduced
  // density below Tcm, anywhere above it (no loop); for other models, whose
  // loop lies only near it, well away from it on the phase's side (which
  // puts it on that side of the loop, wherever the loop lies).
  const auto warmSide = [&](double root) {
    if (cubicLike) return side.owns(root);
    return vapour ? root <= warmMargin * critical : root >= critical / warmMargin;
  };
  // A model with its roots in closed form (a cubic) needs no search.
  EosInterface::PressureRoots roots;
  if (eos.plainPressureRoots(T.value(), target, roots)) {
    if (const std::optional<double> root =
            rootAmong(curve, target, roots, vapour, belowPseudoCritical, critical, ownSideOnly,
                      eos.betaLiquidMax()))
      return *root;
  }
  EosInterface::RootHint& hint = eos.rootHint();
  if (hint.T == T.value() && hint.P == target && hint.phaseType == phaseType) {
    const double root = warmRoot(curve, target, hint.beta);
    if (!std::isnan(root) && warmSide(root)) {
      hint.beta = root;
      return root;
    }
  }
  return scannedRoot(eos, curve, phaseType, P, T, {critical, belowPseudoCritical}, ownSideOnly);
}

double stableDensityRootMeetingTest(EosInterface& eos, int phaseType, const Value& P,
                                    const Value& T, const Vector& amounts) {
  const double root = stableDensityRootOfAmounts(eos, phaseType, P, T, amounts, true);
  if (std::isnan(root)) return root;
  PressureCurve curve(eos, T);
  return rootMeetingTest(curve, P.value(), root);
}

} // namespace Phase
