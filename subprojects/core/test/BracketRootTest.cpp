// Newton's method kept inside a bracket: roots known in closed form, from
// brackets where a plain Newton step from the midpoint would leave them.

#include "vurex/core/BracketHalving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct RootRow {
  const char* what;
  std::function<double(double, double&)> residual;
  double lo, hi;
  double root; // in closed form
};

TEST(NewtonInBracket, FindsTheRootInsideTheBracket) {
  const RootRow rows[] = {
      {"x^2 - 2",
       [](double x, double& s) {
         s = 2.0 * x;
         return x * x - 2.0;
       },
       1.0, 2.0, std::sqrt(2.0)},
      {"exp(x) - 3",
       [](double x, double& s) {
         s = std::exp(x);
         return s - 3.0;
       },
       0.0, 5.0, std::log(3.0)},
      // Flat far from the root: Newton's first step leaves the bracket.
      {"atan(x - 0.3)",
       [](double x, double& s) {
         s = 1.0 / (1.0 + (x - 0.3) * (x - 0.3));
         return std::atan(x - 0.3);
       },
       0.1, 40.0, 0.3},
      // A slope that is not positive at the midpoint 0.575: halving instead.
      // The largest root by the trigonometric solution of the cubic.
      {"x^3 - x + 0.1 near its largest root",
       [](double x, double& s) {
         s = 3.0 * x * x - 1.0;
         return x * x * x - x + 0.1;
       },
       0.15, 1.0, 2.0 / std::sqrt(3.0) * std::cos(std::acos(-0.15 * std::sqrt(3.0)) / 3.0)},
  };
  for (const RootRow& row : rows) {
    SCOPED_TRACE(row.what);
    const double x = Vurex::Core::newtonInBracket(row.lo, row.hi, row.residual, 1e-14, 100);
    EXPECT_NEAR(x, row.root, 1e-9 * row.root);
    double slope = 0.0;
    EXPECT_NEAR(row.residual(x, slope), 0.0, 1e-12);
  }
}

} // namespace
