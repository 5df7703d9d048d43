#pragma once
// The real roots of a monic cubic z^3 + c2 z^2 + c1 z + c0 (an equation of
// state's compressibility factor) in closed form: Cardano's where there is
// one, the trigonometric form where there are three, each then polished by
// Newton's method on the cubic itself, which takes a small root of one far
// larger to the rounding of its own size.

#include <array>

namespace Vurex::Core {

struct CubicRoots {
  std::array<double, 3> z{}; // ascending; the first `count` are the roots
  int count = 0;             // 1 or 3 (a double root counted twice); 0 only for NaN coefficients
};

CubicRoots realCubicRoots(double c2, double c1, double c0);

} // namespace Vurex::Core
