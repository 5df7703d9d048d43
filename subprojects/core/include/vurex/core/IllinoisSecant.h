#pragma once
// False position with the Illinois modification inside a bracket across
// which a residual changes sign: the root finder of one unknown where each
// residual is costly (a flash at every temperature). Faster than the
// halving of BracketHalving.h, and like it never leaves the bracket: a
// secant point outside it, or where the residual has no value, gives way to
// the bracket's middle.

#include <algorithm>
#include <cmath>

namespace Vurex::Core {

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

} // namespace Vurex::Core
