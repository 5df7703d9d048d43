#include "vurex/core/CubicRoots.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Vurex::Core {

namespace {

// The discriminant's rounding relative to its terms: a double root leaves
// one of either sign that small, which counts as zero.
constexpr double doubleRootWidth = 64.0 * std::numeric_limits<double>::epsilon();
constexpr int polishSteps = 3;

struct Cubic {
  double c2, c1, c0;
  double value(double z) const { return ((z + c2) * z + c1) * z + c0; }
  double slope(double z) const { return (3.0 * z + 2.0 * c2) * z + c1; }
};

// Newton steps on the cubic while they lower its magnitude.
double polished(const Cubic& f, double z) {
  double value = f.value(z);
  for (int k = 0; k < polishSteps && value != 0.0; ++k) {
    const double slope = f.slope(z);
    if (slope == 0.0) break;
    const double next = z - value / slope;
    const double nextValue = f.value(next);
    if (!(std::fabs(nextValue) < std::fabs(value))) break;
    z = next;
    value = nextValue;
  }
  return z;
}

} // namespace

CubicRoots realCubicRoots(double c2, double c1, double c0) {
  const Cubic f{c2, c1, c0};
  CubicRoots roots;
  // z = t - c2 / 3: t^3 + p t + q = 0.
  const double shift = c2 / 3.0;
  const double p = c1 - c2 * shift;
  const double q = (2.0 * shift * shift - c1) * shift + c0;
  const double halfQ = 0.5 * q;
  const double thirdP = p / 3.0;
  const double cubeOfThirdP = thirdP * thirdP * thirdP;
  double discriminant = halfQ * halfQ + cubeOfThirdP;
  if (!std::isfinite(discriminant)) return roots;
  if (std::fabs(discriminant) <= doubleRootWidth * (halfQ * halfQ + std::fabs(cubeOfThirdP)))
    discriminant = 0.0;
  if (discriminant > 0.0) {
    // One real root (Cardano), its two cube roots formed without
    // cancellation: the second is -p / 3 over the first.
    const double first = -std::copysign(std::cbrt(std::fabs(halfQ) + std::sqrt(discriminant)), q);
    const double second = first != 0.0 ? -thirdP / first : 0.0;
    roots.z[0] = polished(f, first + second - shift);
    roots.count = 1;
    return roots;
  }
  // Three real roots (the trigonometric form), p <= 0.
  const double radius = std::sqrt(std::max(-thirdP, 0.0));
  const double cosine =
      radius > 0.0 ? std::clamp(-halfQ / (radius * radius * radius), -1.0, 1.0) : 1.0;
  const double angle = std::acos(cosine) / 3.0;
  constexpr double third = 2.0 * std::numbers::pi / 3.0;
  for (int k = 0; k < 3; ++k)
    roots.z[static_cast<std::size_t>(k)] =
        polished(f, 2.0 * radius * std::cos(angle - third * k) - shift);
  std::sort(roots.z.begin(), roots.z.end());
  roots.count = 3;
  return roots;
}

} // namespace Vurex::Core
