// Newton's method kept inside a bracket: roots known in closed form, from
// brackets where a plain Newton step from the midpoint would leave them.

#include "vurex/core/BracketHalving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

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

// The first evaluation is at the given start where it lies inside the
// bracket, else at the midpoint; the root is found either way.
TEST(NewtonInBracket, StartsInsideTheBracketOnly) {
  struct StartRow {
    double start;
    double firstEvaluation;
  };
  const StartRow rows[] = {{1.9, 1.9}, {1.2, 1.2}, {5.0, 1.5}, {1.0, 1.5}, {NAN, 1.5}};
  for (const StartRow& row : rows) {
    SCOPED_TRACE(row.start);
    std::vector<double> evaluated;
    const auto residual = [&](double x, double& s) {
      evaluated.push_back(x);
      s = 2.0 * x;
      return x * x - 2.0;
    };
    const double x = Vurex::Core::newtonInBracket(1.0, 2.0, row.start, residual, 1e-14, 100);
    ASSERT_FALSE(evaluated.empty());
    EXPECT_EQ(evaluated.front(), row.firstEvaluation);
    EXPECT_NEAR(x, std::sqrt(2.0), 1e-13);
  }
}

// Halving at the geometric midpoint: each halving takes the square root of
// the ratio hi / lo, and the bracket keeps the sign change.
TEST(HalveBracket, GeometricMidpointHalvesTheLogarithm) {
  struct LogRow {
    double lo, hi, root;
    int halvings;
  };
  const LogRow rows[] = {{1e-6, 1.0, 2e-4, 10}, {1e-3, 1e3, 7.0, 20}, {0.5, 0.8, 0.6, 30}};
  for (const LogRow& row : rows) {
    SCOPED_TRACE(row.root);
    Vurex::Core::Bracket bracket{row.lo, row.hi, row.lo - row.root, row.hi - row.root};
    const int done = Vurex::Core::halveBracket(
        bracket, [&](double x) { return x - row.root; }, 0.0, row.halvings,
        Vurex::Core::geometricMidpoint);
    EXPECT_EQ(done, row.halvings);
    EXPECT_LE(bracket.lo, row.root);
    EXPECT_GE(bracket.hi, row.root);
    const double expected = std::log(row.hi / row.lo) / std::pow(2.0, row.halvings);
    EXPECT_NEAR(std::log(bracket.hi / bracket.lo), expected, 1e-12 + 1e-9 * expected);
  }
}

} // namespace
