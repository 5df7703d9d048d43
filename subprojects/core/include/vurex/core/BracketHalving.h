#pragma once
// Halving of a bracket across which a residual changes sign: the fallback
// where Newton's method fails (the exchangers), and the search for the first
// sign change of a function known at the ends (a membrane's stage cut, an
// exchanger's pinch). Slow, but it cannot leave the bracket.

#include <cmath>

namespace Vurex::Core {

// The ends of the bracket and the residual at each.
struct Bracket {
  double lo;
  double hi;
  double flo;
  double fhi;
};

// Halves the bracket while it is wider than width, at most maxHalvings
// times: a midpoint where the residual is negative replaces lo, any other
// replaces hi. Returns the number of halvings, or -1 where the residual at a
// midpoint is not finite (the bracket is then left as it was before that
// midpoint).
template <class Residual>
int halveBracket(Bracket& bracket, const Residual& residual, double width, int maxHalvings) {
  int halvings = 0;
  while (halvings < maxHalvings && bracket.hi - bracket.lo > width) {
    const double mid = 0.5 * (bracket.lo + bracket.hi);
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

} // namespace Vurex::Core
