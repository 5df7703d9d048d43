// Quasi-Newton minimisation inside a box, on textbook functions whose
// least values are known in closed form: Rosenbrock's valley (least value
// 0 at (1, 1)) and a quadratic whose minimum lies inside the box; a
// quadratic whose minimum lies beyond a side, where the iterate closes in
// on that side without crossing it; and a function without a value in part
// of the box.

#include "vurex/core/BoundedQuasiNewton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Vurex::Core::BoundedQuasiNewton;
using Vector = std::vector<double>;

const BoundedQuasiNewton::Curvature unitCurvature = [](const Vector& x, Vector& diagonal) {
  diagonal.assign(x.size(), 1.0);
};

// f = (1 - x)^2 + 100 (y - x^2)^2.
bool rosenbrock(const Vector& x, double& f, Vector& g) {
  const double a = 1.0 - x[0];
  const double b = x[1] - x[0] * x[0];
  f = a * a + 100.0 * b * b;
  g = {-2.0 * a - 400.0 * x[0] * b, 200.0 * b};
  return true;
}

// f = sum w_i (x_i - c_i)^2.
BoundedQuasiNewton::Function quadratic(Vector w, Vector c) {
  return [w, c](const Vector& x, double& f, Vector& g) {
    f = 0.0;
    g.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      f += w[i] * (x[i] - c[i]) * (x[i] - c[i]);
      g[i] = 2.0 * w[i] * (x[i] - c[i]);
    }
    return true;
  };
}

struct Row {
  const char* what;
  BoundedQuasiNewton::Function function;
  Vector lower, upper, start;
  Vector minimum;        // in closed form (on a side: the side)
  double leastValue;     // f at the minimum
  bool gradientVanishes; // the minimum lies inside the box
};

TEST(BoundedQuasiNewton, FindsTheLeastValueOfTextbookFunctions) {
  const Row rows[] = {
      {"Rosenbrock from (-1.2, 1)",
       rosenbrock,
       {-2.0, -2.0},
       {2.0, 2.0},
       {-1.2, 1.0},
       {1.0, 1.0},
       0.0,
       true},
      {"quadratic, minimum inside",
       quadratic({1.0, 10.0, 0.1}, {0.3, -0.7, 2.0}),
       {-1.0, -1.0, -1.0},
       {1.0, 1.0, 3.0},
       {0.9, 0.9, -0.9},
       {0.3, -0.7, 2.0},
       0.0,
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    BoundedQuasiNewton minimiser(row.lower, row.upper,
                                 {.gradientTolerance = 1e-10, .maxSteps = 200});
    Vector x = row.start;
    double f = 0.0;
    Vector g;
    ASSERT_TRUE(row.function(x, f, g));
    const BoundedQuasiNewton::Result result =
        minimiser.minimise(row.function, unitCurvature, x, f, g);
    EXPECT_TRUE(result.converged);
    for (std::size_t i = 0; i < x.size(); ++i)
      EXPECT_NEAR(x[i], row.minimum[i], 1e-8) << i;
    EXPECT_NEAR(f, row.leastValue, 1e-12);
  }
}

// f = (x - 3)^2 + (y - 0.5)^2 in the box (0, 2) x (0, 1): its minimum
// (3, 0.5) lies beyond the side x = 2, its least value on the closed box
// is 1 at (2, 0.5). Each step goes at most 0.9 of the way to the side: x
// closes in on it and never crosses it, and f falls toward 1 but never
// below it; the gradient there is no zero. (With one step length for every
// unknown, the steps that the side shortens move y little: it is not held
// to 0.5.)
TEST(BoundedQuasiNewton, ClosesInOnTheSideBeyondWhichTheMinimumLies) {
  const BoundedQuasiNewton::Function f = quadratic({1.0, 1.0}, {3.0, 0.5});
  BoundedQuasiNewton minimiser({0.0, 0.0}, {2.0, 1.0},
                               {.gradientTolerance = 1e-10, .maxSteps = 200});
  Vector x{0.5, 0.9};
  double value = 0.0;
  Vector g;
  ASSERT_TRUE(f(x, value, g));
  const double start = value;
  EXPECT_FALSE(minimiser.minimise(f, unitCurvature, x, value, g).converged);
  EXPECT_NEAR(x[0], 2.0, 1e-8);
  EXPECT_LE(x[0], 2.0);
  EXPECT_GT(x[1], 0.0);
  EXPECT_LT(x[1], 1.0);
  EXPECT_LT(value, start);
  EXPECT_GE(value, 1.0);
}

// Where the function has no value (here beyond x = 1.5 of a box up to 2), a
// step there is halved back to where it has one.
TEST(BoundedQuasiNewton, HalvesStepsToWhereTheFunctionHasAValue) {
  const BoundedQuasiNewton::Function inner = quadratic({1.0}, {1.4});
  const BoundedQuasiNewton::Function partial = [&](const Vector& x, double& f, Vector& g) {
    return x[0] < 1.5 && inner(x, f, g);
  };
  BoundedQuasiNewton minimiser({0.0}, {2.0}, {.gradientTolerance = 1e-10, .maxSteps = 100});
  Vector x{0.1};
  double f = 0.0;
  Vector g;
  ASSERT_TRUE(partial(x, f, g));
  // A first step of -H g = 2.6 would reach 2.7: cut to 0.9 of the way to
  // the side (1.81), then halved to 0.955.
  EXPECT_TRUE(minimiser.minimise(partial, unitCurvature, x, f, g).converged);
  EXPECT_NEAR(x[0], 1.4, 1e-10);
}

} // namespace
