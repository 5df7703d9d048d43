#include "vurex/core/SolverNleRecipes.h"

#include "FunctionObjective.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using Set = std::function<void(int, int, double)>;

// F(x) = A·x - b.
FunctionObjective linear(int n, std::vector<double> A, std::vector<double> b) {
  return FunctionObjective(
      n,
      [=](const double* x, double* f) {
        for (int i = 0; i < n; ++i) {
          f[i] = -b[i];
          for (int j = 0; j < n; ++j)
            f[i] += A[i * n + j] * x[j];
        }
      },
      [=](const double*, const Set& set) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j)
            set(i, j, A[i * n + j]);
      });
}

// One unknown: F(x) = residual(x), J = slope(x).
FunctionObjective scalar(std::function<double(double)> residual,
                         std::function<double(double)> slope) {
  return FunctionObjective(
      1, [=](const double* x, double* f) { f[0] = residual(x[0]); },
      [=](const double* x, const Set& set) { set(0, 0, slope(x[0])); });
}

struct Solve {
  std::unique_ptr<FunctionObjective> objective;
  std::unique_ptr<SolverNleRecipesAutomatic> solver;
  int code = 0;
};

Solve solveFrom(FunctionObjective objective, std::vector<double> start,
                const std::function<void(SolverNleInterface&)>& settings = {}) {
  Solve run;
  run.objective = std::make_unique<FunctionObjective>(std::move(objective));
  const int n = static_cast<int>(start.size());
  run.solver = std::make_unique<SolverNleRecipesAutomatic>(n, run.objective.get());
  std::copy(start.begin(), start.end(), run.solver->x());
  if (settings) settings(*run.solver);
  run.code = run.solver->solve();
  return run;
}

TEST(SolverNleRecipes, ConvergedStartNeedsNoJacobian) {
  Solve run =
      solveFrom(scalar([](double x) { return x - 1; }, [](double) { return 1.0; }), {1.0 + 5e-8});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.objective->jacobians, 0);
  EXPECT_EQ(run.solver->jacobianEvaluations(), 0);
  EXPECT_EQ(run.solver->residualEvaluations(), 1);
  EXPECT_EQ(run.objective->scalexCalls, 1);
  EXPECT_EQ(run.objective->unscalexCalls, 1);
}

TEST(SolverNleRecipes, LinearSystemConvergesInOneIteration) {
  const std::vector<double> A = {4, 1, 0, 1, 3, 1, 0, 1, 2};
  const std::vector<double> solution = {0.5, -0.5, 1.0}; // |step| 1.22 < stpmax 1.5
  std::vector<double> b(3, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      b[i] += A[i * 3 + j] * solution[j];
  Solve run = solveFrom(linear(3, A, b), {0, 0, 0});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.solver->iterations(), 0);
  EXPECT_EQ(run.objective->jacobians, 1);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(run.solver->x()[i], solution[i], 1e-12);
  EXPECT_EQ(run.objective->lastUnscaled, std::vector<double>(run.solver->x(), run.solver->x() + 3));
}

TEST(SolverNleRecipes, RejectedFullStepBacktracks) {
  // Newton on atan overshoots from 2: the full step lands at -3.54 with a
  // larger residual, so the line search shortens it.
  Solve run = solveFrom(
      scalar([](double x) { return std::atan(x); }, [](double x) { return 1.0 / (1.0 + x * x); }),
      {2.0}, [](SolverNleInterface& s) { s.setStepFactor(100); });
  ASSERT_EQ(run.code, 0);
  EXPECT_NEAR(run.solver->x()[0], 0.0, 1e-5);
  const auto& points = run.objective->points; // start, Jacobian, trials ...
  ASSERT_GE(points.size(), 4u);
  const double full = 2.0 - std::atan(2.0) * 5.0;
  EXPECT_NEAR(points[2][0], full, 1e-12);
  EXPECT_GT(points[3][0], full); // the second trial lies between x0 and the full step
  EXPECT_LT(points[3][0], 2.0);
}

// F(x) = (x - 3)² - 1 from 3.01: the slope 0.02 sends the full Newton step
// to 53 (f 3.1e6); a tenth of it still lands at 8.01 with f 290, far above
// f 0.5 at the start.
FunctionObjective flatStart(double domainLimit = std::numeric_limits<double>::infinity()) {
  return scalar(
      [=](double x) {
        if (x > domainLimit) throw ErrorRunTime("flatStart", "outside the domain");
        return (x - 3) * (x - 3) - 1;
      },
      [](double x) { return 2 * (x - 3); });
}

double meritAt(double x) {
  const double F = (x - 3) * (x - 3) - 1;
  return 0.5 * F * F;
}

TEST(SolverNleRecipes, OnlyAMonotoneLineSearchKeepsTheMeritFromRising) {
  const double start = 3.01;
  const struct {
    bool monotone;
    double growthLimit;
    // f after the first iteration over f at the start lies in (above, atMost].
    double above;
    double atMost;
  } cases[] = {
      {false, inf, 100.0, inf}, // the tenth of the step at 8.01: 580 times
      {false, 100.0, 1.0, 100.0},
      {true, inf, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.monotone ? "monotone" : "compared with the previous trial") +
                 ", growth limit " + std::to_string(c.growthLimit));
    Solve run = solveFrom(flatStart(), {start}, [&](SolverNleInterface& s) {
      s.setStepFactor(100);
      s.setMaxIterations(1);
      auto& recipes = dynamic_cast<SolverNleRecipes&>(s);
      recipes.setMonotone(c.monotone);
      recipes.setGrowthLimit(c.growthLimit);
    });
    EXPECT_EQ(run.code, 2);
    const double ratio = meritAt(run.solver->x()[0]) / meritAt(start);
    EXPECT_GT(ratio, c.above) << run.solver->x()[0];
    EXPECT_LE(ratio, c.atMost) << run.solver->x()[0];
  }
}

TEST(SolverNleRecipes, AMonotoneLineSearchShortensAStepToAPointItCannotEvaluate) {
  // The full step to 53 lies outside the objective's domain (x <= 20).
  Solve run = solveFrom(flatStart(20.0), {3.01}, [](SolverNleInterface& s) {
    s.setStepFactor(100);
    dynamic_cast<SolverNleRecipes&>(s).setMonotone(true);
  });
  EXPECT_EQ(run.code, 0);
  EXPECT_NEAR(run.solver->x()[0], 4.0, 1e-6);
  // Without it the objective's error reaches the caller.
  EXPECT_THROW(
      solveFrom(flatStart(20.0), {3.01}, [](SolverNleInterface& s) { s.setStepFactor(100); }),
      ErrorRunTime);
}

TEST(SolverNleRecipes, AStepShorterThanTheMinimumStepIsTakenOnlyWhereAsked) {
  // Near the root at 1e6 of F = 1e-3 (x - 1e6) every Newton step (about
  // -1e-4) is far below the smallest relative step TOLX·|x| (1e-2). With the
  // exact slope the step lands on the root and meets TOLF: it is always
  // taken. With twice the slope each step halves the residual without
  // meeting TOLF: taken only where asked; otherwise the search ends on the
  // smallest step with x back at the start of the iteration.
  // Where a step is taken with twice the slope: one half step, 5e-5, after
  // which the relative step (5e-11) is below TOLX.
  struct Row {
    const char* name;
    double slope;
    bool take;
    int code;
    double end;
  };
  const double start = 1e6 + 1e-4;
  const Row rows[] = {{"exact step, short steps refused", 1e-3, false, 0, 1e6},
                      {"half steps, short steps taken", 2e-3, true, 0, 1e6 + 5e-5},
                      {"half steps, short steps refused", 2e-3, false, -5, start}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const double slope = row.slope;
    Solve run = solveFrom(
        scalar([](double x) { return 1e-3 * (x - 1e6); }, [slope](double) { return slope; }),
        {start}, [&](SolverNleInterface& s) {
          s.setTolerances(0, 0, 1e-11, 0);
          dynamic_cast<SolverNleRecipes&>(s).setTakeShortSteps(row.take);
        });
    EXPECT_EQ(run.code, row.code);
    EXPECT_NEAR(run.solver->x()[0], row.end, 1e-8);
    // The residual held is that of the point returned.
    EXPECT_NEAR(run.solver->F()[0], 1e-3 * (run.solver->x()[0] - 1e6), 1e-15);
    EXPECT_EQ(run.objective->lastUnscaled, std::vector<double>{run.solver->x()[0]});
  }
}

// One iteration from x0 = 2 on F = atan(x) (J = 1/(1+x²)): the full Newton
// step, 2 - 5·atan 2 = -3.5357, raises |F| from 1.1071 to 1.2952. Worked
// out in a few lines of Python: the sum of squares' quadratic model puts the
// second trial at lambda = F0²/(2(f1 - f0 + F0²)) = 0.4222103; the largest
// residual halves the step to -0.76787, where |F| = 0.65484. A trial where F is NaN or cannot be
// evaluated counts as infinitely far.
TEST(SolverNleRecipes, TheLargestResidualAsMeritHalvesTheStep) {
  const double start = 2.0;
  const double step = -std::atan(start) * (1.0 + start * start);
  struct Row {
    const char* name;
    SolverNleInterface::Merit merit;
    // Where the objective stops being evaluable: NaN or an error below it.
    double domain;
    bool throws;
    double secondTrial; // lambda of the second trial point
  };
  const Row rows[] = {
      {"sum of squares", SolverNleInterface::Merit::halfSumOfSquares, -inf, false, 0.4222103},
      {"largest residual", SolverNleInterface::Merit::largestResidual, -inf, false, 0.5},
      {"largest residual, NaN at the full step", SolverNleInterface::Merit::largestResidual, -3.0,
       false, 0.5},
      {"largest residual, no value at the full step", SolverNleInterface::Merit::largestResidual,
       -3.0, true, 0.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Solve run = solveFrom(scalar(
                              [row](double x) {
                                if (x < row.domain) {
                                  if (row.throws) throw ErrorRunTime("atan", "outside the domain");
                                  return nan;
                                }
                                return std::atan(x);
                              },
                              [](double x) { return 1.0 / (1.0 + x * x); }),
                          {start}, [&](SolverNleInterface& s) {
                            s.setStepFactor(100);
                            s.setMaxIterations(1);
                            s.setMerit(row.merit);
                          });
    EXPECT_EQ(run.code, SolverNleRecipes::iterationLimit);
    const auto& points = run.objective->points; // start, Jacobian, trials ...
    ASSERT_GE(points.size(), 4u);
    EXPECT_NEAR(points[2][0], start + step, 1e-12);
    EXPECT_NEAR(points[3][0], start + row.secondTrial * step, 1e-6);
    EXPECT_NEAR(run.solver->x()[0], start + row.secondTrial * step, 1e-6);
  }
}

TEST(SolverNleRecipes, TheLargestResidualUndoesAStepNoHalvingHelps) {
  // F = x - 1 with the slope's sign wrong: every trial, 2 + lambda for
  // lambda = 1, 1/2, ... 1/2^halvings, lies farther from the root than the
  // start. Rows: the default number of halvings and one set for the solve.
  struct Row {
    int halvings;
    std::vector<double> expected; // every point evaluated
  };
  const Row rows[] = {
      {SolverNleInterface::halvingsOfTheLargestResidual,
       {2.0, 2.0, 3.0, 2.5, 2.25, 2.125, 2.0625, 2.0}},
      {6, {2.0, 2.0, 3.0, 2.5, 2.25, 2.125, 2.0625, 2.03125, 2.015625, 2.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.halvings);
    Solve run = solveFrom(scalar([](double x) { return x - 1; }, [](double) { return -1.0; }),
                          {2.0}, [&](SolverNleInterface& s) {
                            s.setStepFactor(100);
                            s.setMerit(SolverNleInterface::Merit::largestResidual);
                            SolverNleInterface::Settings settings = s.settings();
                            settings.halvings = row.halvings;
                            s.apply(settings);
                          });
    EXPECT_EQ(run.code, -5);
    const auto& points = run.objective->points;
    ASSERT_EQ(points.size(), row.expected.size());
    for (std::size_t k = 0; k < row.expected.size(); ++k)
      EXPECT_EQ(points[k][0], row.expected[k]) << "evaluation " << k;
    EXPECT_EQ(run.solver->x()[0], 2.0);
    EXPECT_EQ(run.solver->F()[0], 1.0);
    EXPECT_EQ(run.objective->lastUnscaled, std::vector<double>{2.0});
  }
}

// F0 = x0 + 0.1·x1 - 2.1, F1 = 0.1·x0 + x1 - 1.2 (root (2, 1)) from (0, 0),
// one iteration. Holding x1 in row 1 leaves x0 = 2.1 - 0.1·0 from row 0;
// holding x0 in row 0 leaves x1 = 1.2 from row 1.
TEST(SolverNleRecipes, AHeldUnknownStaysWhereItIs) {
  struct Row {
    const char* name;
    SolverNleInterface::HeldUnknown held;
    double x0;
    double x1;
  };
  const Row rows[] = {
      {"none held", {}, 2.0, 1.0},
      {"x1 held in row 1", {1, 1}, 2.1, 0.0},
      {"x0 held in row 0", {0, 0}, 0.0, 1.2},
  };
  for (const auto merit :
       {SolverNleInterface::Merit::halfSumOfSquares, SolverNleInterface::Merit::largestResidual}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (merit == SolverNleInterface::Merit::largestResidual
                                                ? ", largest residual"
                                                : ", sum of squares"));
      Solve run =
          solveFrom(linear(2, {1, 0.1, 0.1, 1}, {2.1, 1.2}), {0, 0}, [&](SolverNleInterface& s) {
            s.setStepFactor(100);
            s.setMaxIterations(1);
            s.setMerit(merit);
            s.setHeldUnknown(row.held);
          });
      EXPECT_NEAR(run.solver->x()[0], row.x0, 1e-14);
      EXPECT_NEAR(run.solver->x()[1], row.x1, 1e-14);
    }
  }
  // A held unknown or row outside the system is the owner's fault, found
  // before anything is evaluated.
  for (const SolverNleInterface::HeldUnknown outside :
       {SolverNleInterface::HeldUnknown{2, 0}, SolverNleInterface::HeldUnknown{0, 2}}) {
    FunctionObjective objective = linear(2, {1, 0.1, 0.1, 1}, {2.1, 1.2});
    SolverNleRecipesAutomatic solver(2, &objective);
    solver.setHeldUnknown(outside);
    EXPECT_THROW(solver.solve(), ErrorRunTime);
    EXPECT_TRUE(objective.points.empty());
  }
}

// A scope's settings hold for the solves inside it; after it, the solver has
// the settings and the record of its last solve back, however it was left.
TEST(SolverNleInterface, ASettingsScopePutsTheSettingsBack) {
  bool raise = false;
  FunctionObjective objective = scalar(
      [&raise](double x) {
        if (raise) throw ErrorRunTime("objective", "no value");
        return x * x - 4;
      },
      [](double x) { return 2 * x; });
  SolverNleRecipesAutomatic solver(1, &objective);
  solver.setMaxIterations(30);
  solver.setStallWindow(5);
  solver.setStepFactor(0.25);
  solver.setTolerances(0, 0, 1e-9, 0);
  solver.x()[0] = 3.0;
  ASSERT_EQ(solver.solve(), 0);
  const int iterations = solver.iterations();
  const int residuals = solver.residualEvaluations();
  const int jacobians = solver.jacobianEvaluations();
  ASSERT_GT(iterations, 0);

  const SolverNleInterface::Settings inside{.maxIterations = 1,
                                            .stallWindow = 0,
                                            .stepFactor = inf,
                                            .residualTolerance = 1e-300,
                                            .merit = SolverNleInterface::Merit::largestResidual,
                                            .held = {0, 0},
                                            .halvings = 9};
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "left by an exception" : "left at its end");
    raise = throws;
    solver.x()[0] = 5.0;
    try {
      const SolverNleInterface::SettingsScope scope(solver, inside);
      EXPECT_EQ(solver.maxIterations(), 1);
      EXPECT_EQ(solver.stallWindow(), 0);
      EXPECT_EQ(solver.stepFactor(), inf);
      EXPECT_EQ(solver.residualTolerance(), 1e-300);
      EXPECT_EQ(solver.merit(), SolverNleInterface::Merit::largestResidual);
      EXPECT_EQ(solver.heldUnknown().unknown, 0);
      EXPECT_EQ(solver.heldUnknown().row, 0);
      EXPECT_EQ(solver.halvings(), 9);
      solver.solve();
      EXPECT_FALSE(throws);
    } catch (const ErrorRunTime&) {
      EXPECT_TRUE(throws);
    }
    EXPECT_EQ(solver.maxIterations(), 30);
    EXPECT_EQ(solver.stallWindow(), 5);
    EXPECT_EQ(solver.stepFactor(), 0.25);
    EXPECT_EQ(solver.residualTolerance(), 1e-9);
    EXPECT_EQ(solver.merit(), SolverNleInterface::Merit::halfSumOfSquares);
    EXPECT_EQ(solver.heldUnknown().unknown, -1);
    EXPECT_EQ(solver.halvings(), SolverNleInterface::halvingsOfTheLargestResidual);
    EXPECT_EQ(solver.iterations(), iterations);
    EXPECT_EQ(solver.residualEvaluations(), residuals);
    EXPECT_EQ(solver.jacobianEvaluations(), jacobians);
  }
}

TEST(SolverNleRecipes, LongStepIsLimitedToStpmax) {
  // x0 = (3, 4): stpmax = 0.5·max(5, 2) = 2.5; the Newton step (6, 8) of
  // length 10 is cut to (1.5, 2).
  Solve run = solveFrom(linear(2, {1, 0, 0, 1}, {9, 12}), {3, 4});
  EXPECT_EQ(run.code, 0);
  EXPECT_DOUBLE_EQ(run.solver->stpmax(), 2.5);
  const auto& points = run.objective->points;
  ASSERT_GE(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[2][0], 4.5);
  EXPECT_DOUBLE_EQ(points[2][1], 6.0);
}

TEST(SolverNleRecipes, ResultCodesAndMessages) {
  struct Case {
    const char* name;
    std::function<FunctionObjective()> objective;
    std::vector<double> start;
    std::function<void(SolverNleInterface&)> settings;
    int code;
    const char* message;
    bool startKept; // x is back at the start point
  };
  // One unknown with the given residual and slope, built afresh for each run.
  auto oneUnknown = [](std::function<double(double)> residual,
                       std::function<double(double)> slope) {
    return [=] { return scalar(residual, slope); };
  };
  auto growing = [] {
    // Every evaluation returns a larger residual whatever x: the line search
    // never finds a decrease and ends on its minimum step.
    auto calls = std::make_shared<int>(0);
    return scalar([calls](double) { return std::pow(1.0001, (*calls)++); },
                  [](double) { return 1.0; });
  };
  // Two residuals of x0 alone: the column of x1 is zero.
  auto zeroColumn = [] {
    return FunctionObjective(
        2,
        [](const double* x, double* f) {
          f[0] = x[0] - 1;
          f[1] = x[0] - 2;
        },
        [](const double*, const Set& set) {
          set(0, 0, 1.0);
          set(1, 0, 1.0);
        });
  };
  const auto plateau =
      oneUnknown([](double x) { return 1 + 1e-4 * x; }, [](double) { return 1e-4; });
  const auto nearlyFlat =
      oneUnknown([](double x) { return 1 + 1e-12 * x; }, [](double) { return 1e-12; });
  const auto rootAtOne = oneUnknown([](double x) { return x - 1; }, [](double) { return 1.0; });
  const auto alwaysNan = oneUnknown([](double) { return nan; }, [](double) { return 1.0; });
  const auto minusInfinity = oneUnknown([](double) { return -inf; }, [](double) { return 1.0; });
  const auto nanBelowZero =
      oneUnknown([](double x) { return x >= 0 ? x + 1 : nan; }, [](double) { return 1.0; });
  // A Jacobian ten times too steep: each full step takes a tenth of the
  // residual off, which needs seven iterations to halve it.
  const auto tooSteep = oneUnknown([](double x) { return x; }, [](double) { return 10.0; });
  // A slope the Newton step cannot use: 1/inf is no step, 1/NaN none either.
  const auto infiniteSlope = oneUnknown([](double x) { return x + 1; }, [](double) { return inf; });
  const auto nanSlope = oneUnknown([](double x) { return x + 1; }, [](double) { return nan; });
  const auto stallWindowOfFive = [](SolverNleInterface& s) { s.setStallWindow(5); };
  const auto smallSteps = [](SolverNleInterface& s) { s.setStepFactor(1e-3); };
  const auto noIterations = [](SolverNleInterface& s) { s.setMaxIterations(0); };
  // clang-format off
  const Case cases[] = {
    // name                                      objective      start        settings      code  message                                                          start kept
    {"plateau",                                  plateau,       {0.0},       smallSteps,   -4,   "objective function insensitive (plateau)",                      false},
    {"step below minimum",                       growing,       {0.0},       {},           -5,   "convergence on deltax; dubious convergence",                    true},
    {"local minimum",                            nearlyFlat,    {0.0},       {},           -1,   "converged to a local minimum; try a different initial guess",   false},
    {"no iterations allowed",                    rootAtOne,     {0.0},       noIterations, 2,    "exceeded maximum iterations limit",                             true},
    {"no iterations allowed, converged start",   rootAtOne,     {1.0},       noIterations, 0,    "converged fine",                                                true},
    {"NaN start",                                alwaysNan,     {0.0},       noIterations, 3,    "error when evaluating the residuals",                           true},
    {"infinite start",                           minusInfinity, {0.0},       {},           3,    "error when evaluating the residuals",                           true},
    {"zero Jacobian column",                     zeroColumn,    {0.5, 0.5},  {},           6,    "singular matrix, type 1",                                       true},
    {"NaN in the line search",                   nanBelowZero,  {0.2},       {},           8,    "NaN encountered",                                               false},
    {"infinite slope",                           infiniteSlope, {0.0},       {},           9,    "the Newton step is zero or not a number: no direction to search", true},
    {"NaN slope",                                nanSlope,      {0.0},       {},           9,    "the Newton step is zero or not a number: no direction to search", true},
    {"residual not halved within the window",    tooSteep,      {1.0},       stallWindowOfFive, 4, "the residuals stopped falling",                              false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Solve run = solveFrom(c.objective(), c.start, c.settings);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.solver->message(run.code), c.message);
    const int n = static_cast<int>(c.start.size());
    const std::vector<double> x(run.solver->x(), run.solver->x() + n);
    if (c.startKept) {
      EXPECT_EQ(x, c.start);
    }
    // The objective was left at the final point on every way out, and the
    // residuals the solver holds are those of that point.
    EXPECT_GE(run.objective->unscalexCalls, 1);
    EXPECT_EQ(run.objective->lastUnscaled, x);
    ASSERT_FALSE(run.objective->points.empty());
    EXPECT_EQ(run.objective->points.back(), x);
  }
}

TEST(SolverNleRecipes, MessagesOfOtherCodes) {
  const SolverNleRecipesAutomatic solver(0, nullptr);
  const struct {
    int code;
    const char* text;
  } cases[] = {{7, "singular matrix, type 2"},
               {9, "the Newton step is zero or not a number: no direction to search"},
               {10, "unknown error code 10"},
               {1, "unknown error code 1"},
               {-12, "unknown error code -12"}};
  for (const auto& c : cases)
    EXPECT_EQ(solver.message(c.code), c.text);
}

// What ended a solve its owner judged unconverged: the failure codes keep
// their texts; the codes whose texts claim convergence say what the
// iteration did instead.
TEST(SolverNleRecipes, StopReasonsOfAnUnconvergedSolveNeverClaimConvergence) {
  const SolverNleRecipesAutomatic solver(0, nullptr);
  for (const int code : {0, -1, -4, -5, -12, 2, 3, 6, 7, 8, 9}) {
    SCOPED_TRACE(code);
    const std::string reason = solver.stopReason(code);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(reason.find("converge"), std::string::npos) << reason;
    if (code > 0) {
      EXPECT_EQ(reason, solver.message(code));
    }
  }
}

TEST(SolverNleRecipes, SetTolerancesKeepsZeroArguments) {
  SolverNleRecipesAutomatic solver(0, nullptr);
  solver.setTolerances(0, 0, 1e-9, 0);
  EXPECT_EQ(solver.ALF(), 1e-4);
  EXPECT_EQ(solver.TOLX(), 1e-8);
  EXPECT_EQ(solver.TOLF(), 1e-9);
  EXPECT_EQ(solver.TOLMIN(), 1e-6);
  solver.setTolerances(1e-7, 1e-7, 0, 1e-3);
  EXPECT_EQ(solver.ALF(), 1e-7);
  EXPECT_EQ(solver.TOLX(), 1e-7);
  EXPECT_EQ(solver.TOLF(), 1e-9);
  EXPECT_EQ(solver.TOLMIN(), 1e-3);
}

// Constant residuals, for failed() and verifySolution.
FunctionObjective constant(std::vector<double> values) {
  const int n = static_cast<int>(values.size());
  return FunctionObjective(
      n, [=](const double*, double* f) { std::copy(values.begin(), values.end(), f); },
      [=](const double*, const Set& set) {
        for (int i = 0; i < n; ++i)
          set(i, i, 1.0);
      });
}

TEST(SolverNleInterface, FailedLooksAtTheLastResiduals) {
  const struct {
    std::vector<double> residuals;
    bool failed;
  } cases[] = {{{0.0, 0.0}, false}, {{0.04}, false}, {{0.0448}, true},
               {{nan, 0.0}, true},  {{inf}, true},   {{0.03, 0.03}, false}};
  for (const auto& c : cases) {
    FunctionObjective objective = constant(c.residuals);
    SolverNleRecipesNumeric solver(static_cast<int>(c.residuals.size()), &objective);
    solver.calculateF();
    EXPECT_EQ(solver.failed(), c.failed) << c.residuals[0];
  }
}

TEST(SolverNleInterface, VerifySolutionReportsTheFirstLargestResidual) {
  const struct {
    std::vector<double> residuals;
    int index;
    double value;
  } cases[] = {{{1, -3, 3, 2}, 1, -3}, {{nan, 2, -2}, 1, 2}, {{0, 0, 0}, 0, 0.0}, {{0.5}, 0, 0.5}};
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.residuals.size());
    FunctionObjective a = constant(c.residuals), b = constant(c.residuals);
    SolverNleRecipesAutomatic automatic(n, &a);
    SolverNleRecipesNumeric numeric(n, &b);
    for (SolverNleInterface* solver : {static_cast<SolverNleInterface*>(&automatic),
                                       static_cast<SolverNleInterface*>(&numeric)}) {
      const ResidualMaximum largest = solver->verifySolution();
      EXPECT_EQ(largest.index, c.index);
      EXPECT_EQ(largest.value, c.value);
    }
    EXPECT_EQ(a.scalexCalls, 1);
    EXPECT_EQ(a.unscalexCalls, 1);
    EXPECT_EQ(a.jacobians, 1); // the automatic mixin evaluates with J
    EXPECT_EQ(b.jacobians, 0);
  }
}

// What a convergence test reads: unlike verifySolution's report, a residual
// that is not a number is the largest, so that it never passes for small.
TEST(SolverNleInterface, LargestResidualOrNaNTakesTheFirstNaN) {
  const struct {
    std::vector<double> residuals;
    int index;
    double value; // NaN where the residual found is not a number
  } cases[] = {{{1, -3, 3, 2}, 1, -3}, {{2, nan, -5, nan}, 1, nan}, {{-inf, nan}, 1, nan},
               {{0, 0, 0}, 0, 0.0},    {{-inf, 2}, 0, -inf},        {{0.5}, 0, 0.5}};
  for (const auto& c : cases) {
    const int n = static_cast<int>(c.residuals.size());
    FunctionObjective objective = constant(c.residuals);
    SolverNleRecipesNumeric solver(n, &objective);
    solver.calculateF();
    const ResidualMaximum largest = solver.largestResidualOrNaN();
    EXPECT_EQ(largest.index, c.index) << c.residuals[0];
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(largest.value)) << c.residuals[0];
    else
      EXPECT_EQ(largest.value, c.value) << c.residuals[0];
    const ResidualMaximum direct = largestMagnitudeOrNaN(c.residuals.data(), n);
    EXPECT_EQ(direct.index, c.index);
  }
}

// Each residual judged against its scale: an infinite scale hides a finite
// residual, never one that is not a finite number (inf / inf is NaN).
TEST(SolverNleInterface, LargestScaledResidualJudgesEachRowAgainstItsScale) {
  const struct {
    std::vector<double> residuals;
    std::vector<double> scales;
    int index;
    double value; // the scaled residual; NaN where it is not a number
  } cases[] = {
      {{2, 100, -3}, {1, inf, 1}, 2, -3},  {{2, nan, 1}, {1, inf, 1}, 1, nan},
      {{2, -inf, 1}, {1, inf, 1}, 1, nan}, {{2e5, 3}, {1e5, 1}, 1, 3},
      {{-4e5, 3}, {1e5, 1}, 0, -4},        {{5, 7}, {inf, inf}, 0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.residuals));
    const ResidualMaximum largest = largestScaledMagnitudeOrNaN(
        c.residuals.data(), c.scales.data(), static_cast<int>(c.residuals.size()));
    EXPECT_EQ(largest.index, c.index);
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(largest.value));
    else
      EXPECT_EQ(largest.value, c.value);
  }
}

TEST(SolverNleInterface, ResizeToThePresentSizeKeepsTheState) {
  FunctionObjective objective = constant({1, 2});
  SolverNleRecipesNumeric solver(2, &objective);
  solver.x()[0] = 7;
  solver.calculateF();
  solver.resize(2);
  EXPECT_EQ(solver.x()[0], 7);
  EXPECT_EQ(solver.F()[1], 2);
  solver.resize(3);
  EXPECT_EQ(solver.size(), 3);
  EXPECT_EQ(solver.x()[0], 0);
  EXPECT_EQ(solver.J().size(), 3);
}

// An owner declares its unknowns in steps, resizing the solver each time;
// the solve works at the last size, its Jacobian and step arrays included.
// f_i = 2 x_i - 1 - i has the root x_i = (1 + i) / 2.
TEST(SolverNleRecipes, ResizedInStepsBeforeItsFirstSolveSolvesAtTheLastSize) {
  const int n = 3;
  FunctionObjective objective(n, [](const double* x, double* f) {
    for (int i = 0; i < n; ++i)
      f[i] = 2 * x[i] - 1 - i;
  });
  SolverNleRecipesNumeric solver(1, &objective);
  solver.resize(2);
  solver.resize(n);
  EXPECT_EQ(solver.solve(), 0);
  EXPECT_EQ(solver.J().size(), n);
  for (int i = 0; i < n; ++i)
    EXPECT_NEAR(solver.x()[i], 0.5 * (1 + i), 1e-9);
}

TEST(Numeric, ForwardDifferencesStayFiniteWhereTheStepVanishes) {
  FunctionObjective objective(2, [](const double* x, double* f) {
    f[0] = x[0] * x[0];
    f[1] = x[0] * x[1] + 3 * x[1];
  });
  SolverNleRecipesNumeric solver(2, &objective);
  for (double x0 : {-1.0001, 0.0, 2.5, -1e6}) {
    solver.x()[0] = x0;
    solver.x()[1] = 0.5;
    solver.calculateFJ();
    SCOPED_TRACE(x0);
    const double tolerance = 1e-3 * std::max(1.0, std::fabs(x0));
    EXPECT_NEAR(solver.J().at(0, 0), 2 * x0, tolerance);
    EXPECT_NEAR(solver.J().at(1, 0), 0.5, 1e-6);
    EXPECT_NEAR(solver.J().at(0, 1), 0.0, 1e-12);
    EXPECT_NEAR(solver.J().at(1, 1), x0 + 3, 1e-6 * std::max(1.0, std::fabs(x0)));
    EXPECT_EQ(solver.x()[0], x0); // restored
  }
}

TEST(Numeric, SparseJacobianStoresEveryElement) {
  const int n = 100;
  FunctionObjective objective(n, [](const double* x, double* f) {
    for (int i = 0; i < n; ++i)
      f[i] = 2 * x[i] - 1;
  });
  SolverNleRecipesNumeric solver(n, &objective);
  ASSERT_TRUE(solver.J().isSparse());
  EXPECT_EQ(solver.solve(), 0);
  EXPECT_EQ(solver.J().nonZeros(), n * n);
  for (int i = 0; i < n; ++i)
    EXPECT_NEAR(solver.x()[i], 0.5, 1e-9);
}

} // namespace
