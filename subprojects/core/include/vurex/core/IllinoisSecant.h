#pragma once
// False position with the Illinois modification inside a bracket across
// which a residual changes sign: the root finder of one unknown where each
// residual is costly (a flash at every temperature). Faster than the
// halving of BracketHalving.h, and like it never leaves the bracket: a
// secant point outside it, or where the residual has no value, gives way to
// the bracket's middle. Beside it, the search outward from a start for
// such a bracket.

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace Vurex::Core {

// The range an unknown is searched in; points beyond it are clipped to it.
struct SearchRange {
  double lo;
  double hi;
  double clip(double x) const { return std::clamp(x, lo, hi); }
};

// The steps of a search outward from a start for a bracket: the first and
// largest step, the limit of steps, the fractions of the step tried in turn
// where the residual has no value at the full one, the step below which
// halving it there gives up (infinite: never halve), and whether the step
// grows to the secant's estimate of the root where that is further.
inline constexpr double wholeStep[] = {1.0};
struct OutwardSteps {
  double first;
  double largest;
  int maxSteps;
  std::span<const double> factors = wholeStep;
  double smallest = std::numeric_limits<double>::infinity();
  bool secantGrowth = false;
};

// A bracket of the root of `residual` (double(double), NaN where it has no
// value, rising in x) from the point a inside `range` with a finite residual
// fa: steps of growing length down from a positive residual, up from a
// negative one, until the residual changes sign. On success [a, b] with fa
// and fb holds the sign change (or fb is 0); false where the range's end
// is reached or no step finds a value.
template <class Residual>
bool bracketOutward(double& a, double& fa, double& b, double& fb, const Residual& residual,
                    const SearchRange& range, const OutwardSteps& steps) {
  b = a;
  fb = fa;
  if (fa == 0.0) return true;
  double step = (fa > 0.0 ? -1.0 : 1.0) * steps.first;
  for (int k = 0; k < steps.maxSteps; ++k) {
    bool moved = false;
    bool undefined = false;
    for (double factor : steps.factors) {
      const double x = range.clip(a + factor * step);
      if (x == a) continue;
      const double fx = residual(x);
      if (!std::isfinite(fx)) {
        undefined = true;
        continue;
      }
      b = x;
      fb = fx;
      moved = true;
      break;
    }
    if (!moved) {
      if (!undefined) return false;
      step *= 0.5;
      if (!(std::fabs(step) >= steps.smallest)) return false;
      continue;
    }
    if ((fa < 0.0) != (fb < 0.0) || fb == 0.0) return true;
    double next = 2.0 * std::fabs(step);
    if (steps.secantGrowth) {
      const double slope = (fb - fa) / (b - a);
      if (slope > 0.0) next = std::max(next, 1.5 * std::fabs(fb / slope));
    }
    step = std::copysign(std::min(next, steps.largest), step);
    a = b;
    fa = fb;
  }
  return false;
}

// When the search ends: the bracket narrower than `relativeWidth` times its
// end b, a residual smaller than `residual` in magnitude, or after
// `maxSteps` evaluations. Every `bisectEvery`-th step (0: none) is a halving,
// so that a residual bent to one side cannot stall the search.
struct SecantStop {
  double relativeWidth;
  double residual;
  int maxSteps;
  int bisectEvery = 0;
};

// The last point evaluated and its residual; `finite` false where the
// residual had no finite value at a point and at the middle after it (the
// point is then the last one that had one).
struct SecantEnd {
  double x;
  double fx;
  bool finite;
};

// The root of `residual` (double(double), NaN where it has no value) in the
// bracket [a, b] with residuals fa and fb of opposite signs, starting the
// search from b. The bracket is narrowed in place.
template <class Residual>
SecantEnd illinoisSecant(double& a, double& fa, double& b, double& fb, const Residual& residual,
                         const SecantStop& stop) {
  SecantEnd end{b, fb, true};
  int side = 0;
  for (int k = 0; k < stop.maxSteps && !(std::fabs(end.fx) < stop.residual) &&
                  !(std::fabs(b - a) < stop.relativeWidth * std::fabs(b));
       ++k) {
    double trial = (a * fb - b * fa) / (fb - fa);
    const bool halving = stop.bisectEvery > 0 && k % stop.bisectEvery == stop.bisectEvery - 1;
    if (halving || !(trial > std::min(a, b) && trial < std::max(a, b))) trial = 0.5 * (a + b);
    double fTrial = residual(trial);
    if (!std::isfinite(fTrial)) {
      trial = 0.5 * (a + b);
      fTrial = residual(trial);
    }
    if (!std::isfinite(fTrial)) {
      end.finite = false;
      return end;
    }
    end = {trial, fTrial, true};
    if ((fTrial < 0.0) == (fb < 0.0)) {
      b = trial;
      fb = fTrial;
      if (side == -1) fa *= 0.5;
      side = -1;
    } else {
      a = trial;
      fa = fTrial;
      if (side == 1) fb *= 0.5;
      side = 1;
    }
  }
  return end;
}

// The steps of a secant search from one point: the largest step, and how
// often a step to a point where the residual has no value is halved before
// the search gives up.
struct SecantSteps {
  double largest;
  int halvings = 4;
};

// The root of `residual` (double(double), NaN where it has no value, rising
// in x) from x0 with the finite residual f0: steps by the larger of the
// secant's slope and `lowerSlope()`, a lower bound of the slope at the last
// point evaluated that the caller knows (0 where it knows none; the first
// step takes it alone, or the largest step where it is 0), each step at
// most `steps.largest` long and inside `range`; once two points lie across
// the root, illinoisSecant between them. Where the bound is the slope
// itself these are Newton's steps; where it falls short, the secant's. Ends
// as `stop` says (its steps counting every evaluation), at the end of the
// range, or where no halving finds a value (`finite` false, the point the
// last one that had one).
template <class Residual, class LowerSlope>
SecantEnd safeguardedSecant(double x0, double f0, const Residual& residual,
                            const LowerSlope& lowerSlope, const SearchRange& range,
                            const SecantSteps& steps, const SecantStop& stop) {
  double a = x0, fa = f0;
  double secant = 0.0;
  for (int k = 0; k < stop.maxSteps && !(std::fabs(fa) < stop.residual); ++k) {
    const double slope = std::max(secant, lowerSlope());
    double step = slope > 0.0 ? -fa / slope : -std::copysign(steps.largest, fa);
    if (!std::isfinite(step)) step = -std::copysign(steps.largest, fa);
    step = std::clamp(step, -steps.largest, steps.largest);
    double x = range.clip(a + step);
    if (x == a) break;
    double fx = residual(x);
    for (int h = 0; h < steps.halvings && !std::isfinite(fx); ++h) {
      x = range.clip(a + 0.5 * (x - a));
      fx = residual(x);
    }
    if (!std::isfinite(fx)) return {a, fa, false};
    if (fx == 0.0) return {x, fx, true};
    if ((fx < 0.0) != (fa < 0.0)) {
      SecantStop rest = stop;
      rest.maxSteps = stop.maxSteps - k - 1;
      return illinoisSecant(a, fa, x, fx, residual, rest);
    }
    const bool narrow = std::fabs(x - a) < stop.relativeWidth * std::fabs(x);
    const double through = (fx - fa) / (x - a);
    // A secant that falls is no slope of a rising residual.
    secant = through > 0.0 ? through : 0.0;
    a = x;
    fa = fx;
    if (narrow) break;
  }
  return {a, fa, true};
}

} // namespace Vurex::Core
