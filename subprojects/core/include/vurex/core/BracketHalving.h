#pragma once
// Halving of a bracket across which a residual changes sign: the fallback
// where Newton's method fails (the exchangers), and the search for the first
// sign change of a function known at the ends (a membrane's stage cut, an
// exchanger's pinch). Slow, but it cannot leave the bracket. Beside it,
// Newton's method kept inside such a bracket (an equation of state's density
// root), which halves where a step would leave it.

#include <cmath>

namespace Vurex::Core {

// The ends of the bracket and the residual at each.
struct Bracket {
  double lo;
  double hi;
  double flo;
  double fhi;
};

// The arithmetic midpoint; the geometric one halves a positive bracket that
// spans decades in the logarithm.
inline double arithmeticMidpoint(double lo, double hi) {
  return 0.5 * (lo + hi);
}
inline double geometricMidpoint(double lo, double hi) {
  return std::sqrt(lo * hi);
}

// Halves the bracket while it is wider than width, at most maxHalvings
// times: a midpoint where the residual is negative replaces lo, any other
// replaces hi. Returns the number of halvings, or -1 where the residual at a
// midpoint is not finite (the bracket is then left as it was before that
// midpoint).
template <class Residual, class Midpoint = double (*)(double, double)>
int halveBracket(Bracket& bracket, const Residual& residual, double width, int maxHalvings,
                 Midpoint midpoint = arithmeticMidpoint) {
  int halvings = 0;
  while (halvings < maxHalvings && bracket.hi - bracket.lo > width) {
    const double mid = midpoint(bracket.lo, bracket.hi);
    const double fmid = residual(mid);
    if (!std::isfinite(fmid)) return -1;
    ++halvings;
    if (fmid < 0.0) {
      bracket.lo = mid;
      bracket.flo = fmid;
    } else {
      bracket.hi = mid;
      bracket.fhi = fmid;
    }
  }
  return halvings;
}

// The root of a residual rising through a bracket (negative at lo, positive
// at hi): Newton steps from start (from the midpoint where start lies outside
// the bracket), each narrowing the bracket, and a halving where a step would
// leave it or the slope is not positive. Stops when a step or the bracket
// falls below tolerance relative to the root, at an exact zero, or after
// maxSteps. residual(x, slope) returns the residual and writes its
// derivative into slope.
template <class Residual>
double newtonInBracket(double lo, double hi, double start, const Residual& residual,
                       double tolerance, int maxSteps) {
  double x = start > lo && start < hi ? start : 0.5 * (lo + hi);
  for (int k = 0; k < maxSteps; ++k) {
    double slope = 0.0;
    const double f = residual(x, slope);
    if (f == 0.0) return x;
    if (f < 0.0) {
      lo = x;
    } else {
      hi = x;
    }
    double next = x - f / slope;
    if (!(slope > 0.0) || !(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - x) <= tolerance * std::fabs(x) || hi - lo <= tolerance * std::fabs(hi))
      return next;
    x = next;
  }
  return x;
}

// The same from the midpoint.
template <class Residual>
double newtonInBracket(double lo, double hi, const Residual& residual, double tolerance,
                       int maxSteps) {
  return newtonInBracket(lo, hi, 0.5 * (lo + hi), residual, tolerance, maxSteps);
}

} // namespace Vurex::Core
