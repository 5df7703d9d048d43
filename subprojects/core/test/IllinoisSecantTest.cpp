#include "vurex/core/IllinoisSecant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using Vurex::Core::bracketOutward;
using Vurex::Core::illinoisSecant;
using Vurex::Core::OutwardSteps;
using Vurex::Core::safeguardedSecant;
using Vurex::Core::SearchRange;
using Vurex::Core::SecantEnd;
using Vurex::Core::SecantSteps;
using Vurex::Core::SecantStop;

const double noValue = std::numeric_limits<double>::quiet_NaN();

// Roots known apart from the search: sqrt(2), ln(10), the fixed point of
// cos (0.7390851332151607, the Dottie number), and 1 where the residual has
// no value on part of the bracket (the secant's points 0.0625 and 0.25 land
// there, and the middles 2 and 1 of the bracket take their place).
TEST(IllinoisSecant, FindsTheRootInsideItsBracket) {
  struct Row {
    const char* name;
    std::function<double(double)> f;
    double a, b;
    double root;
    int bisectEvery;
  };
  const Row rows[] = {
      {"x^2 - 2", [](double x) { return x * x - 2.0; }, 0.0, 2.0, std::sqrt(2.0), 0},
      {"e^x - 10", [](double x) { return std::exp(x) - 10.0; }, 0.0, 5.0, std::log(10.0), 0},
      {"cos x - x", [](double x) { return std::cos(x) - x; }, 0.0, 1.0, 0.7390851332151607, 0},
      {"e^x - 10, halving every 8th step", [](double x) { return std::exp(x) - 10.0; }, 0.0, 5.0,
       std::log(10.0), 8},
      {"x^3 - 1, no value on (0, 0.5)",
       [](double x) { return x > 0.0 && x < 0.5 ? noValue : x * x * x - 1.0; }, 0.0, 4.0, 1.0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double a = row.a, b = row.b;
    double fa = row.f(a), fb = row.f(b);
    const SecantEnd end = illinoisSecant(a, fa, b, fb, row.f,
                                         {.relativeWidth = 1e-14,
                                          .residual = 1e-15,
                                          .maxSteps = 100,
                                          .bisectEvery = row.bisectEvery});
    EXPECT_TRUE(end.finite);
    EXPECT_NEAR(end.x, row.root, 1e-12);
    EXPECT_EQ(end.fx, row.f(end.x));
    // The bracket still holds the root.
    EXPECT_LE(std::min(a, b), row.root + 1e-12);
    EXPECT_GE(std::max(a, b), row.root - 1e-12);
  }
}

TEST(IllinoisSecant, EndsAtTheLastValueWhereTheResidualHasNone) {
  // A value at the ends only: the secant point and the middle both fail.
  const auto f = [](double x) { return x == 0.0 ? -1.0 : x == 4.0 ? 3.0 : noValue; };
  double a = 0.0, b = 4.0, fa = -1.0, fb = 3.0;
  const SecantEnd end = illinoisSecant(a, fa, b, fb, f, {1e-12, 1e-12, 50});
  EXPECT_FALSE(end.finite);
  EXPECT_EQ(end.x, 4.0);
  EXPECT_EQ(end.fx, 3.0);
}

TEST(IllinoisSecant, StopsAtTheResidualToleranceOrTheStepLimit) {
  struct Row {
    const char* name;
    SecantStop stop;
    int evaluations;
  };
  // x^3 - 2 on [0, 2]: each stop rule ends the search first in its row.
  const Row rows[] = {
      {"one step allowed", {0.0, 0.0, 1}, 1},
      {"a start below the residual tolerance", {0.0, 1e3, 100}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int evaluations = 0;
    const auto f = [&](double x) {
      ++evaluations;
      return x * x * x - 2.0;
    };
    double a = 0.0, b = 2.0, fa = -2.0, fb = 6.0;
    illinoisSecant(a, fa, b, fb, f, row.stop);
    EXPECT_EQ(evaluations, row.evaluations);
  }
}

// The steps worked by hand from the start, with first step 1 and largest
// step 64: doubling from 0 toward x = 10 visits 1, 3, 7, 15; the secant's
// step toward x = 100 is 1.5 * 99 from x = 1, cut to 64, so 65 then 129.
TEST(BracketOutward, StepsOutUntilTheResidualChangesSign) {
  static constexpr double halfThenDouble[] = {1.0, 0.5, 2.0};
  static constexpr double halfOnly[] = {1.0, 0.5};
  const auto line = [](double root) { return [root](double x) { return x - root; }; };
  struct Row {
    const char* name;
    std::function<double(double)> f;
    double start;
    SearchRange range;
    OutwardSteps steps;
    bool found;
    double a, b;
  };
  const SearchRange wide{-1e3, 1e3};
  const OutwardSteps doubling{.first = 1.0, .largest = 64.0, .maxSteps = 100};
  const Row rows[] = {
      {"up from a negative residual", line(10.0), 0.0, wide, doubling, true, 7.0, 15.0},
      {"down from a positive residual", line(10.0), 20.0, wide, doubling, true, 13.0, 5.0},
      {"the start is the root", line(10.0), 10.0, wide, doubling, true, 10.0, 10.0},
      {"the range's end is the root", line(9.0), 0.0, {0.0, 9.0}, doubling, true, 7.0, 9.0},
      {"the root beyond the range", line(10.0), 0.0, {0.0, 9.0}, doubling, false, 0.0, 0.0},
      {"too few steps",
       line(10.0),
       0.0,
       wide,
       {.first = 1.0, .largest = 64.0, .maxSteps = 3},
       false,
       0.0,
       0.0},
      {"doubling to a far root", line(100.0), 0.0, wide, doubling, true, 63.0, 127.0},
      {"the secant's step to a far root",
       line(100.0),
       0.0,
       wide,
       {.first = 1.0, .largest = 64.0, .maxSteps = 100, .secantGrowth = true},
       true,
       65.0,
       129.0},
      // No value on [3, 3.5]: the step from 1 is halved to land at 2, then
      // doubles again: 4, 8, 16.
      {"a gap passed by halving",
       [](double x) { return x >= 3.0 && x <= 3.5 ? noValue : x - 10.0; },
       0.0,
       wide,
       {.first = 1.0, .largest = 64.0, .maxSteps = 100, .smallest = 1e-6},
       true,
       8.0,
       16.0},
      {"a gap that halving cannot pass",
       [](double x) { return x > 2.0 ? noValue : x - 10.0; },
       0.0,
       wide,
       {.first = 1.0, .largest = 64.0, .maxSteps = 100, .smallest = 1e-6},
       false,
       0.0,
       0.0},
      // No value on (2.5, 3.5]: from 1 the step 2 fails, its half lands at
      // 2; the step then doubles from 2: 6, 14.
      {"a gap passed by the tried fractions",
       [](double x) { return x > 2.5 && x <= 3.5 ? noValue : x - 10.0; },
       0.0,
       wide,
       {.first = 1.0, .largest = 64.0, .maxSteps = 100, .factors = halfThenDouble},
       true,
       6.0,
       14.0},
      {"no tried fraction has a value",
       [](double x) { return x > 1.5 ? noValue : x - 10.0; },
       0.0,
       wide,
       {.first = 1.0, .largest = 64.0, .maxSteps = 100, .factors = halfOnly},
       false,
       0.0,
       0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double a = row.start;
    double fa = row.f(a);
    double b = 0.0;
    double fb = 0.0;
    const bool found = bracketOutward(a, fa, b, fb, row.f, row.range, row.steps);
    EXPECT_EQ(found, row.found);
    if (!found) continue;
    EXPECT_EQ(a, row.a);
    EXPECT_EQ(b, row.b);
    EXPECT_EQ(fa, row.f(a));
    EXPECT_EQ(fb, row.f(b));
  }
}

// The secant search from one point finds roots known apart from it
// (sqrt(2), ln(10), the Dottie number 0.7390851332151607) from either side:
// with the exact slope as its bound (Newton's steps), a bound far too low
// (steps capped at the largest), none at all, and a residual without a
// value past 1.5 (the step there halved); where the range ends before the
// root, or no halving finds a value, it says so.
TEST(IllinoisSecant, SafeguardedSecantFromOnePoint) {
  struct Row {
    const char* name;
    std::function<double(double)> f;
    std::function<double(double)> lowerSlope; // at the last point evaluated
    double x0;
    double largest;
    SearchRange range;
    bool converges; // the residual ends below the stop's
    bool finite;    // the end had a value
    double root;    // where it converges
  };
  const SearchRange wide{-100.0, 100.0};
  const auto square = [](double x) { return x * x - 2.0; };
  const auto exponential = [](double x) { return std::exp(x) - 10.0; };
  const auto none = [](double) { return 0.0; };
  const Row rows[] = {
      {"x^2 - 2 from above, Newton", square, [](double x) { return 2.0 * x; }, 3.0, 10.0, wide,
       true, true, std::sqrt(2.0)},
      {"x^2 - 2 from below, no bound", square, none, 0.5, 1.0, wide, true, true, std::sqrt(2.0)},
      {"e^x - 10, a bound far too low", exponential, [](double) { return 1e-6; }, 0.0, 0.5, wide,
       true, true, std::log(10.0)},
      {"e^x - 10 from above, no bound", exponential, none, 4.0, 1.0, wide, true, true,
       std::log(10.0)},
      {"x - cos x", [](double x) { return x - std::cos(x); }, [](double) { return 1.0; }, -1.0,
       10.0, wide, true, true, 0.7390851332151607},
      {"no value past 1.5", [](double x) { return x > 1.5 ? noValue : x * x - 2.0; },
       [](double) { return 0.1; }, 0.0, 4.0, wide, true, true, std::sqrt(2.0)},
      {"the range ends before the root",
       square,
       [](double) { return 1.0; },
       0.0,
       10.0,
       {-1.0, 1.0},
       false,
       true,
       0.0},
      {"no halving finds a value", [](double x) { return x > 0.1 ? noValue : x - 1.0; },
       [](double) { return 1.0; }, 0.0, 10.0, wide, false, false, 0.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int evaluations = 0;
    double last = row.x0;
    const auto counted = [&](double x) {
      ++evaluations;
      EXPECT_TRUE(x >= row.range.lo && x <= row.range.hi) << x;
      last = x;
      return row.f(x);
    };
    const auto lowerSlope = [&] { return row.lowerSlope(last); };
    const SecantEnd end = safeguardedSecant(
        row.x0, row.f(row.x0), counted, lowerSlope, row.range, {.largest = row.largest},
        {.relativeWidth = 1e-15, .residual = 1e-12, .maxSteps = 60});
    EXPECT_EQ(end.finite, row.finite);
    EXPECT_EQ(end.fx, row.f(end.x));
    EXPECT_LE(evaluations, 60);
    EXPECT_EQ(std::fabs(end.fx) < 1e-12, row.converges) << end.x;
    if (row.converges) {
      EXPECT_NEAR(end.x, row.root, 1e-10);
    }
  }
}

} // namespace
