// The real roots of a cubic, against cubics built from their roots:
// (z - r1)(z - r2)(z - r3), or (z - r1)(z^2 + s z + t) with s^2 < 4 t.

#include "vurex/core/CubicRoots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct CubicRow {
  const char* what;
  double c2, c1, c0;
  std::vector<double> roots; // ascending
  double tolerance;          // relative to the largest root's magnitude
};

CubicRow fromRoots(const char* what, double r1, double r2, double r3, double tolerance = 1e-14) {
  return {what,          -(r1 + r2 + r3), r1 * r2 + r1 * r3 + r2 * r3,
          -r1 * r2 * r3, {r1, r2, r3},    tolerance};
}

CubicRow withComplexPair(const char* what, double r, double s, double t) {
  return {what, s - r, t - r * s, -r * t, {r}, 1e-14};
}

TEST(RealCubicRoots, FindsEveryRealRootInOrder) {
  const CubicRow rows[] = {
      // A compressibility factor's: liquid, unstable and vapour roots.
      fromRoots("three apart", 0.012, 0.071, 0.883),
      fromRoots("a liquid's root far below the vapour's", 1e-4, 0.3, 0.95),
      fromRoots("negative and positive", -2.0, 0.5, 3.0),
      fromRoots("the largest twice", 0.2, 0.7, 0.7, 1e-7),
      fromRoots("the smallest twice", 0.1, 0.1, 0.9, 1e-7),
      withComplexPair("a dense fluid's one root", 0.05, -0.4, 0.3),
      withComplexPair("a thin gas's one root", 0.999, 0.1, 0.01),
      withComplexPair("a negative one root", -1.5, 1.0, 2.0),
  };
  for (const CubicRow& row : rows) {
    SCOPED_TRACE(row.what);
    const Vurex::Core::CubicRoots found = Vurex::Core::realCubicRoots(row.c2, row.c1, row.c0);
    ASSERT_EQ(found.count, static_cast<int>(row.roots.size()));
    const double scale = std::fabs(row.roots.back());
    for (std::size_t k = 0; k < row.roots.size(); ++k)
      EXPECT_NEAR(found.z[k], row.roots[k], row.tolerance * scale) << "root " << k;
  }
}

// Round-off splits a triple root into one or three: each within the cube
// root of the rounding of it.
TEST(RealCubicRoots, TripleRootWithinItsRounding) {
  const Vurex::Core::CubicRoots found = Vurex::Core::realCubicRoots(-1.5, 0.75, -0.125);
  ASSERT_GE(found.count, 1);
  for (int k = 0; k < found.count; ++k)
    EXPECT_NEAR(found.z[static_cast<std::size_t>(k)], 0.5, 1e-5);
}

TEST(RealCubicRoots, NoRootForCoefficientsThatAreNotNumbers) {
  EXPECT_EQ(Vurex::Core::realCubicRoots(std::nan(""), 0.0, 0.0).count, 0);
}

} // namespace
