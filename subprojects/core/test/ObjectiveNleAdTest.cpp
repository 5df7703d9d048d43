#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/core/ObjectiveNleAdFlowsheet.h"
#include "vurex/core/ObjectiveNleAdVertex.h"

#include "ModelTestSupport.h"
#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace objectivenleadtest {

namespace {

using Vurex::Value;
using Mode = Scaler::Mode;

// Restores the global verbosity on the way out of a test.
struct VerbosityGuard {
  int saved = globalVerbosity;
  ~VerbosityGuard() { globalVerbosity = saved; }
};

std::size_t depth() {
  return activeStateStack->size();
}

// The unknowns of the test systems: a model "C" whose temperature "T" is a
// Quantity (full tag "C:T"), and a pressure and a fraction that are plain
// values of the objective.
struct Variables {
  std::unique_ptr<testmodels::TestModel> model = testmodels::makeRoot("C");
  Quantity& T = model->quantity("T", "Temperature", 300.0, "K");
  Value P{2.0, "bar"};
  Value y{0.5};
};

// Residuals as a function of the variables; the default is an analytic
// system with the solution T = 350 K, y = sqrt(0.65), P = 1e5 Pa / y.
using Equations = std::function<void(Variables&, std::vector<Value>&)>;

void analytic(Variables& v, std::vector<Value>& r) {
  r[0] = v.T - Value(350.0, "K");
  r[1] = v.P * v.y - Value(1e5, "Pa");
  r[2] = v.y * v.y + v.T / Value(1000.0, "K") - 1.0;
}

// Non-trivial scalers: curved maps with derivatives far from 1.
const Scaler scalers[] = {
    Scaler(Mode::arctangent, 50, 1500, 1, 10),
    Scaler(Mode::log, 1e3, 1e7, 0, 4),
    Scaler(Mode::rational, 0, 1, -1, 1),
};

class Flash : public ObjectiveNleAd {
 public:
  explicit Flash(Equations equations = analytic)
      : ObjectiveNleAd("flash"), equations_(std::move(equations)) {
    addUnknown(&v.T, scalers[0], "T");
    addUnknown(&v.P, scalers[1], "P");
    addUnknown(&v.y, scalers[2], "y");
  }
  unsigned calculateResiduals(std::vector<Value>& r, unsigned) override {
    ++evaluations;
    equations_(v, r);
    return size();
  }
  const std::vector<Value>& residualValues() const { return residuals; }

  Variables v;
  int evaluations = 0;

 private:
  Equations equations_;
};

class Unit : public ObjectiveNleAdVertex {
 public:
  explicit Unit(Equations equations = analytic)
      : ObjectiveNleAdVertex("unit"), equations_(std::move(equations)) {
    setup_of();
    setup_of(); // registers once
  }
  void setup_of() override {
    if (setupDone_) return;
    addUnknown(&v.T, scalers[0], "T");
    addUnknown(&v.P, scalers[1], "P");
    addUnknown(&v.y, scalers[2], "y");
    setupDone_ = true;
  }
  void calculateResidualsLocal() override {
    ++evaluations;
    equations_(v, residuals);
  }
  const std::vector<Value>& residualValues() const { return residuals; }

  Variables v;
  int evaluations = 0;

 private:
  Equations equations_;
};

std::vector<double> scaled(std::vector<double> x) {
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = scalers[i].X(x[i]);
  return x;
}

// Central differences of the residuals in the scaled unknowns.
std::vector<std::vector<double>> centralDifferences(ObjectiveNleInterface& objective,
                                                    const std::vector<double>& x) {
  const std::size_t n = x.size();
  std::vector<std::vector<double>> J(n, std::vector<double>(n));
  for (std::size_t c = 0; c < n; ++c) {
    const double h = 1e-6 * std::max(1.0, std::fabs(x[c]));
    std::vector<double> up = x, down = x, fUp(n), fDown(n);
    up[c] += h;
    down[c] -= h;
    objective(up.data(), fUp.data(), nullptr);
    objective(down.data(), fDown.data(), nullptr);
    for (std::size_t r = 0; r < n; ++r)
      J[r][c] = (fUp[r] - fDown[r]) / (up[c] - down[c]);
  }
  return J;
}

TEST(ObjectiveNleAd, ScaledJacobianAgreesWithFiniteDifferences) {
  Flash flash;
  Unit unit;
  ObjectiveNleInterface* const objectives[] = {&flash, &unit};
  const std::vector<double> points[] = {{320.0, 3e5, 0.4}, {900.0, 2e4, 0.9}};
  for (ObjectiveNleInterface* objective : objectives) {
    for (const std::vector<double>& point : points) {
      SCOPED_TRACE(objective->name() + " at T = " + std::to_string(point[0]));
      std::vector<double> x = scaled(point), f(3);
      const auto expected = centralDifferences(*objective, x);
      JacobianMatrix J;
      J.resize(3);
      (*objective)(x.data(), f.data(), &J);
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
          const double a = J.at(r, c), b = expected[r][c];
          EXPECT_NEAR(a, b, 1e-6 * std::max(1.0, std::fabs(a))) << "(" << r << ", " << c << ")";
        }
      // The chain rule matters here: dx/dX is far from 1.
      EXPECT_GT(std::fabs(J.at(0, 0)), 10.0);
    }
  }
  // The residuals are not scaled: f holds them in SI units.
  std::vector<double> x = scaled({320.0, 3e5, 0.4}), f(3);
  flash(x.data(), f.data(), nullptr);
  EXPECT_NEAR(f[0], -30.0, 1e-9);
  EXPECT_NEAR(f[1], 3e5 * 0.4 - 1e5, 1e-6);
}

TEST(ObjectiveNleAd, EvaluationsLeaveTheStateBalancedAlsoOnErrors) {
  const auto failing = [](Variables&, std::vector<Value>& r) {
    r[0] = Value(1.0, "K") + Value(1.0, "Pa"); // incompatible units
  };
  using Call = std::function<void(Flash&, Unit&, double*, JacobianMatrix*)>;
  const Call flashWithJ = [](Flash& o, Unit&, double* x, JacobianMatrix* J) {
    std::vector<double> f(3);
    o(x, f.data(), J);
  };
  const Call flashWithoutJ = [](Flash& o, Unit&, double* x, JacobianMatrix*) {
    std::vector<double> f(3);
    o(x, f.data(), nullptr);
  };
  const Call flashUnscalex = [](Flash& o, Unit&, double* x, JacobianMatrix*) { o.unscalex(x); };
  const Call unitWithJ = [](Flash&, Unit& o, double* x, JacobianMatrix* J) {
    std::vector<double> f(3);
    o(x, f.data(), J);
  };
  struct Case {
    const char* name;
    bool fails;
    Call call;
    const char* caller; // appended to the message of an error
  };
  const Case cases[] = {
      {"flash with J", false, flashWithJ, ""},
      {"unit with J", false, unitWithJ, ""},
      {"flash with J", true, flashWithJ, "ObjectiveNleAd::operator ()"},
      {"flash without J", true, flashWithoutJ, "ObjectiveNleAd::operator ()"},
      {"flash unscalex", true, flashUnscalex, "ObjectiveNleAd::unscalex"},
      {"unit with J", true, unitWithJ, "ObjectiveNleAdVertex::operator ()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.fails ? " failing" : ""));
    const Equations equations = c.fails ? Equations(failing) : Equations(analytic);
    Flash flash(equations);
    Unit unit(equations);
    const std::size_t before = depth();
    const int directions = getNumdir();
    JacobianMatrix J;
    J.resize(3);
    std::vector<double> x = scaled({320.0, 3e5, 0.4});
    try {
      c.call(flash, unit, x.data(), &J);
      EXPECT_FALSE(c.fails) << "no error";
    } catch (const Error& e) {
      EXPECT_TRUE(c.fails) << e.message();
      const std::string tail = std::string("Called from function: ") + c.caller + "\n";
      ASSERT_GE(e.message().size(), tail.size());
      EXPECT_EQ(e.message().substr(e.message().size() - tail.size()), tail);
    }
    EXPECT_EQ(depth(), before);
    EXPECT_EQ(getNumdir(), directions);
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_FALSE(flash.unknown(i)->scalar().isActive()) << i;
      EXPECT_FALSE(unit.unknown(i)->scalar().isActive()) << i;
    }
  }
}

TEST(ObjectiveNleAd, UnknownWithoutEffectIsReportedOncePerJacobian) {
  const std::string head = "ObjectiveNleAd::packResults_  In the Jacobian of flash, unknown ";
  const struct {
    const char* name;
    Equations equations;
    std::string line;
    int column;
  } cases[] = {
      {"quantity",
       [](Variables& v, std::vector<Value>& r) {
         r[0] = v.P - Value(1.0, "bar");
         r[1] = v.y - 0.5;
         r[2] = v.P * v.y - Value(1.0, "bar");
       },
       head + "0 [C:T] has no effect on any equation: singularity\n", 0},
      {"plain value",
       [](Variables& v, std::vector<Value>& r) {
         r[0] = v.T - Value(350.0, "K");
         r[1] = v.y - 0.5;
         r[2] = v.y * v.T - Value(100.0, "K");
       },
       head + "1 has no effect on any equation: singularity\n", 1},
  };
  const VerbosityGuard guard;
  globalVerbosity = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Flash flash(c.equations);
    JacobianMatrix J;
    J.resize(3);
    std::vector<double> x = scaled({320.0, 3e5, 0.4}), f(3);
    testing::internal::CaptureStdout();
    flash(x.data(), f.data(), &J);
    flash(x.data(), f.data(), nullptr);
    flash(x.data(), f.data(), &J);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line + c.line);
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(J.at(r, c.column), 0.0);
  }
}

TEST(ObjectiveNleAd, TraceLevelsFollowTheVerbosities) {
  const struct {
    int global, own;
    bool level3, level4;
  } cases[] = {{2, 0, false, false}, {4, 0, false, false}, {5, 0, true, false},
               {6, 0, true, true},   {2, 3, true, false},  {4, 2, true, true}};
  const VerbosityGuard guard;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.global) + " + " + std::to_string(c.own));
    Flash flash;
    flash.setObjectiveVerbosity(c.own);
    globalVerbosity = c.global;
    JacobianMatrix J;
    J.resize(3);
    std::vector<double> x = scaled({320.0, 3e5, 0.4}), f(3);
    testing::internal::CaptureStdout();
    flash(x.data(), f.data(), &J);
    const std::string out = testing::internal::GetCapturedStdout();
    globalVerbosity = 2;
    EXPECT_EQ(out.find("ObjectiveNleAd::operator () *** Entered for flash\n") != std::string::npos,
              c.level3)
        << out;
    EXPECT_EQ(out.find("ObjectiveNleAd::prepare_ **** Activating unknown[0] C:T\n") !=
                  std::string::npos,
              c.level4)
        << out;
    EXPECT_EQ(out.find("ObjectiveNleAd::prepare_ **** Activating unknown[1]\n") !=
                  std::string::npos,
              c.level4)
        << out;
  }
}

TEST(ObjectiveNleAd, AddObjectiveFunctionTakesOverNamesScalersAndSlots) {
  Flash flash;
  Unit unit;
  EXPECT_EQ(unit.size(), 3u);
  unit.addUnknown(&unit.v.T, Scaler(Mode::linear, 0, 1, 0, 1), "extra");

  const VerbosityGuard guard;
  globalVerbosity = 6;
  testing::internal::CaptureStdout();
  unit.addObjectiveFunction(flash);
  const unsigned n = unit.addUnknown(&unit.v.y, Scaler(Mode::linear, 0, 1, 0, 1), "last");
  const std::string out = testing::internal::GetCapturedStdout();
  globalVerbosity = 2;

  EXPECT_EQ(n, 8u);
  ASSERT_EQ(unit.size(), 8u);
  EXPECT_EQ(flash.size(), 3u);
  const char* const names[] = {"flash/T", "flash/P", "flash/y"};
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(unit.unknownName(4 + i), names[i]);
    EXPECT_EQ(unit.unknown(4 + i), flash.unknown(i));
    EXPECT_EQ(unit.scaler(4 + i).mode(), scalers[i].mode());
    EXPECT_EQ(unit.scaler(4 + i).xmax(), scalers[i].xmax());
  }
  EXPECT_EQ(unit.residualValues().size(), 8u);
  EXPECT_NE(out.find("ObjectiveNleAd::addUnknown **** Setting 4-th variable to flash/T with "
                     "scaling arctangent\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Setting 7-th variable to last with scaling linear\n"), std::string::npos);

  flash.setScaler(1, &flash.v.y, Scaler(Mode::noscaling, 0, 1, 0, 1), "y again");
  EXPECT_EQ(flash.unknown(1), &flash.v.y);
  EXPECT_EQ(flash.unknownName(1), "y again");
  EXPECT_EQ(flash.scaler(1).mode(), Mode::noscaling);
}

TEST(ObjectiveNleAd, UnscalexWritesPhysicalValuesAndOnlyTheFlashReevaluates) {
  Flash flash;
  Unit unit;
  const std::vector<double> evaluated = scaled({320.0, 3e5, 0.4});
  const std::vector<double> solution = {360.0, 1e5, 0.25};
  std::vector<double> f(3);
  std::vector<double> x = evaluated;
  flash(x.data(), f.data(), nullptr);
  x = evaluated;
  unit(x.data(), f.data(), nullptr);

  const std::size_t before = depth();
  std::vector<double> xf = scaled(solution), xu = scaled(solution);
  flash.unscalex(xf.data());
  unit.unscalex(xu.data());
  EXPECT_EQ(depth(), before);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(xf[i], solution[i], 1e-9 * solution[i]);
    EXPECT_NEAR(xu[i], solution[i], 1e-9 * solution[i]);
  }
  EXPECT_NEAR(flash.v.T.value(), 360.0, 1e-9);
  EXPECT_EQ(flash.v.T.unitString(), "K");
  EXPECT_NEAR(unit.v.P.value(), 1e5, 1e-6);
  EXPECT_EQ(flash.evaluations, 2);
  EXPECT_EQ(unit.evaluations, 1);
  EXPECT_NEAR(flash.residualValues()[0].value(), 10.0, 1e-9); // at the solution
  EXPECT_NEAR(unit.residualValues()[0].value(), -30.0, 1e-9); // last evaluation
}

TEST(ObjectiveNleAd, VertexCopiesItsResidualsAtTheOffset) {
  Unit unit;
  std::vector<double> x = scaled({320.0, 3e5, 0.4}), f(3);
  unit(x.data(), f.data(), nullptr);
  std::vector<Value> y = {Value(7.0, "Pa"), Value(7.0, "Pa"), Value(),
                          Value(),          Value(),          Value(7.0, "Pa")};
  EXPECT_EQ(unit.calculateResiduals(y, 2), 3u);
  EXPECT_EQ(unit.evaluations, 1);
  EXPECT_EQ(y[1].value(), 7.0);
  EXPECT_EQ(y[5].value(), 7.0);
  EXPECT_NEAR(y[2].value(), -30.0, 1e-9);
  EXPECT_EQ(y[2].unitString(), "K");
  EXPECT_NEAR(y[3].value(), 2e4, 1e-6);
  EXPECT_EQ(y[3].unitString(), Value(1.0, "Pa").unitString());
}

TEST(ObjectiveNleAd, EmptyObjectiveOpensAndClosesAnEmptyState) {
  struct Empty : ObjectiveNleAdFlowsheet {
    Empty() : ObjectiveNleAdFlowsheet("empty") {}
    void calculateResidualsLocal() override { ++evaluations; }
    void setup_of() override {}
    int evaluations = 0;
  };
  const VerbosityGuard guard;
  Empty empty;
  JacobianMatrix J;
  const std::size_t before = depth();
  const int directions = getNumdir();
  empty(nullptr, nullptr, &J);
  EXPECT_EQ(depth(), before);
  EXPECT_EQ(getNumdir(), directions);
  EXPECT_EQ(empty.evaluations, 1);
  globalVerbosity = 5;
  testing::internal::CaptureStdout();
  { Empty gone; }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ObjectiveNleAuto::ObjectiveNleAuto * Entered for empty\n"
            "ObjectiveNleAd::ObjectiveNleAd *** Entered for empty\n"
            "ObjectiveNleAdFlowsheet::~ObjectiveNleAdFlowsheet *** Entered\n");
}

TEST(SolverNleRecipes, ProgressLineNamesTheLargestResidualOfAScaledObjective) {
  // T = 350 K and y = 0.5, linear in the scaled unknowns: one Newton step.
  const auto linear = [](Variables& v, std::vector<Value>& r) {
    r[0] = v.T - Value(350.0, "K");
    r[1] = v.y - 0.5;
  };
  struct Pair : ObjectiveNleAd {
    Pair(Equations equations) : ObjectiveNleAd("pair"), equations_(std::move(equations)) {
      addUnknown(&v.T, Scaler(Mode::linear, 50, 1500, 1, 10), "T");
      addUnknown(&v.y, Scaler(Mode::linear, 0, 1, -1, 1), "y");
    }
    unsigned calculateResiduals(std::vector<Value>& r, unsigned) override {
      equations_(v, r);
      return 2;
    }
    Variables v;
    Equations equations_;
  };
  const struct {
    double T, y;
    std::string line;
  } cases[] = {
      {300.0, 0.5, "SolverNleRecipes::solve *** 0  1250 max residual: 50 in C:T\n"},
      {350.0, 0.4, "SolverNleRecipes::solve *** 0  0.005 max residual: 0.1\n"},
  };
  const VerbosityGuard guard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Pair pair(linear);
    pair.v.T = Value(c.T, "K");
    pair.v.y = Value(c.y);
    SolverNleRecipesAutomatic solver(2, &pair);
    pair.init(solver.x());
    globalVerbosity = 3;
    testing::internal::CaptureStdout();
    const int code = solver.solve();
    const std::string out = testing::internal::GetCapturedStdout();
    globalVerbosity = 2;
    EXPECT_EQ(code, 0) << solver.message(code);
    EXPECT_EQ(out, c.line);
    EXPECT_NEAR(pair.v.T.value(), 350.0, 1e-9);
    EXPECT_NEAR(pair.v.y.value(), 0.5, 1e-12);
  }
}

TEST(ObjectiveNleAd, NewtonSolvesTheScaledSystem) {
  Flash flash;
  SolverNleRecipesAutomatic solver(3, &flash);
  flash.init(solver.x());
  const int code = solver.solve();
  ASSERT_EQ(code, 0) << solver.message(code);
  EXPECT_NEAR(flash.v.T.value(), 350.0, 1e-6);
  EXPECT_NEAR(flash.v.y.value(), std::sqrt(0.65), 1e-6);
  EXPECT_NEAR(flash.v.P.value(), 1e5 / std::sqrt(0.65), 1.0);
  EXPECT_NEAR(flash.residualValues()[0].value(), flash.v.T.value() - 350.0, 1e-12);
  // The model is evaluated at the points the solver counts and once more on
  // the way out (unscalex), not again between the iterations.
  EXPECT_EQ(flash.evaluations, solver.residualEvaluations() + solver.jacobianEvaluations() + 1);
}

TEST(ObjectiveNleAd, RoundTripScalingEqualsUnscaleThenScaleWithoutEvaluating) {
  // Points in the scaled variables, inside and at the edges of the maps.
  const std::vector<std::vector<double>> points = {
      scaled({320.0, 3e5, 0.4}), scaled({51.0, 1.1e3, 0.999}), {1.0, 0.0, -1.0},
      {10.0, 4.0, 1.0},          {3.3, 2.7, 0.123456789},
  };
  for (const auto& point : points) {
    Flash flash;
    std::vector<double> viaUnscale = point, viaRoundTrip = point;
    flash.unscalex(viaUnscale.data());
    flash.scalex(viaUnscale.data());
    const int evaluations = flash.evaluations;
    flash.roundTripScaling(viaRoundTrip.data());
    EXPECT_EQ(flash.evaluations, evaluations);
    for (std::size_t i = 0; i < point.size(); ++i) // bit for bit: same rounding
      EXPECT_EQ(viaRoundTrip[i], viaUnscale[i]) << "unknown " << i << " at " << point[i];
  }
}

// A check at the unknowns as they are maps each unmoved scaled value back to
// the very value it came from: curved scalings round a value off by some
// ulps on the way there and back (each row's searched start is one that
// does), which a cold liquid's density turns into a pressure off by 1e-8. A
// value outside a bounded scaling's interval, which X folds back into it,
// stands for the folded value and gets no pair.
TEST(ObjectiveNleAd, ExactRoundTripLeavesUnmovedUnknownsAsTheyWere) {
  // The first value from `from` on in steps of `step` that the scaler's
  // round trip moves.
  const auto movedByTheRoundTrip = [](const Scaler& scaler, double from, double step) {
    double value = from;
    while (scaler.x(scaler.X(value)) == value)
      value += step;
    return value;
  };
  struct Row {
    const char* what;
    double T, P, y;
  };
  const Row rows[] = {
      {"temperature of an arctangent scaling", movedByTheRoundTrip(scalers[0], 300.0, 0.37), 2e5,
       0.5},
      {"pressure of a log scaling", 350.0, movedByTheRoundTrip(scalers[1], 2e5, 13.1), 0.5},
      {"fraction of a rational scaling", 350.0, 2e5, movedByTheRoundTrip(scalers[2], 0.3, 1.3e-3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Flash flash;
    const std::vector<double> start{row.T, row.P, row.y};
    flash.v.T.scalar() = row.T;
    flash.v.P.scalar() = row.P;
    flash.v.y.scalar() = row.y;
    std::vector<double> x(3), f(3);
    {
      const ObjectiveNleAd::ExactRoundTrip exact(flash);
      flash.init(x.data());
      flash.scalex(x.data());
    }
    flash(x.data(), f.data(), nullptr);
    EXPECT_EQ(flash.v.T.value(), row.T);
    EXPECT_EQ(flash.v.P.value(), row.P);
    EXPECT_EQ(flash.v.y.value(), row.y);
    flash.unscalex(x.data());
    EXPECT_EQ(x, start);
    // Outside the guard the pairs are forgotten: the round trip's rounding.
    flash.init(x.data());
    flash.scalex(x.data());
    flash.unscalex(x.data());
    EXPECT_NE(x, start);
  }
  // A fraction beyond the rational scaling's (0, 1) is folded into it.
  Flash flash;
  flash.v.y.scalar() = 1.5;
  std::vector<double> x(3);
  const ObjectiveNleAd::ExactRoundTrip exact(flash);
  flash.init(x.data());
  flash.scalex(x.data());
  const double folded = scalers[2].x(x[2]);
  flash.unscalex(x.data());
  EXPECT_EQ(x[2], folded);
  EXPECT_GT(x[2], 0.0);
  EXPECT_LT(x[2], 1.0);
}

// An objective remembers how its scalers mapped the last scaled values back;
// a scaler set up again (as an exchanger rescales its duty between solves)
// or replaced maps the same scaled value by its new maps, in an evaluation
// and in the unscale after it.
TEST(ObjectiveNleAd, AScalerSetUpAgainMapsTheSameScaledValueByItsNewMaps) {
  struct Rescaled : Flash {
    void setUpAgain() { scaler_[0].setup(Mode::linear, 50, 1500, 1, 10); }
    void replace() { scaler_[0] = Scaler(Mode::linear, 50, 1500, 1, 10); }
  };
  // The linear map by hand: (y - ymin) (xmax - xmin) / (ymax - ymin) + xmin.
  const double linear = (7.0 - 1.0) * 1450.0 / 9.0 + 50.0;
  for (const auto rescale : {&Rescaled::setUpAgain, &Rescaled::replace}) {
    Rescaled flash;
    std::vector<double> x = {7.0, scalers[1].X(2e5), scalers[2].X(0.5)}, f(3);
    flash(x.data(), f.data(), nullptr);
    ASSERT_GT(std::fabs(flash.v.T.value() - linear), 1.0);
    (flash.*rescale)();
    flash(x.data(), f.data(), nullptr);
    EXPECT_DOUBLE_EQ(flash.v.T.value(), linear);
    flash.unscaleEvaluated(x.data());
    EXPECT_DOUBLE_EQ(x[0], linear);
  }
}

// After unscaleEvaluated every unknown holds the physical value of its
// scaled one (its scaler's map back), unseeded and without derivatives, as
// writing it in leaves it, whatever it held before: unknowns that hold those
// very values already are left as they are; a value one ulp away, a
// leftover derivative or a seed is written over.
TEST(ObjectiveNleAd, UnscaleEvaluatedLeavesTheUnknownsAsWritingThemIn) {
  enum class Before { same, ulpAway, derivative, seeded };
  struct Row {
    const char* what;
    Before before;
  };
  const Row rows[] = {
      {"the same values, clean", Before::same},
      {"a pressure one ulp away", Before::ulpAway},
      {"a leftover derivative", Before::derivative},
      {"a seeded unknown", Before::seeded},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Flash flash;
    std::vector<double> x = scaled({320.0, 3e5, 0.4});
    std::vector<double> physical(3);
    for (unsigned i = 0; i < 3; ++i)
      physical[i] = scalers[i].x(x[i]);
    flash.v.T.scalar() = physical[0];
    flash.v.P.scalar() =
        row.before == Before::ulpAway ? std::nextafter(physical[1], 0.0) : physical[1];
    flash.v.y.scalar() = physical[2];
    pushActiveState(3);
    if (row.before == Before::derivative) flash.v.P.scalar().setDerivative(1, 2.5);
    if (row.before == Before::seeded) flash.v.T.scalar().seed(0);
    flash.unscaleEvaluated(x.data());
    for (unsigned i = 0; i < 3; ++i) {
      const GenericActive<double>& unknown = flash.unknown(i)->scalar();
      EXPECT_EQ(x[i], physical[i]) << "unknown " << i;
      EXPECT_EQ(unknown.value(), physical[i]) << "unknown " << i;
      EXPECT_FALSE(unknown.hasDerivatives()) << "unknown " << i;
      EXPECT_FALSE(unknown.isActive()) << "unknown " << i;
    }
    popActiveState();
  }
}

// A flash that moves a bound after a unit and a flowsheet took its unknowns
// over (a lone vapour's density opened for a state beyond it): each takes
// the new scaler at its next scalex, the flowsheet through the unit whether
// or not the unit scaled in between. A scaler the unit set for the same
// unknown itself stays until the flash replaces its own again.
TEST(ObjectiveNleAd, AScalerItsSourceReplacesIsTakenOverAtTheNextScalex) {
  Flash flash;
  Unit unit;
  unit.addObjectiveFunction(flash);
  Unit flowsheet;
  flowsheet.addObjectiveFunction(unit);
  const unsigned y = 2;          // the flash's y
  const unsigned inUnit = 3 + y; // after the unit's own three
  const unsigned inFlowsheet = 3 + inUnit;
  const double physical = 0.3;
  const auto scaledBy = [&](ObjectiveNleAd& objective, unsigned i) {
    std::vector<double> x(objective.size(), 0.0);
    for (unsigned k = 0; k < objective.size(); ++k)
      x[k] = objective.unknown(k)->value();
    x[i] = physical;
    objective.scalex(x.data());
    return x[i];
  };
  EXPECT_EQ(scaledBy(flowsheet, inFlowsheet), scalers[2].X(physical));

  const Scaler opened(Mode::rational, 0, 4, -1, 1);
  flash.setScaler(y, &flash.v.y, opened, "y");
  EXPECT_EQ(scaledBy(flowsheet, inFlowsheet), opened.X(physical));
  EXPECT_EQ(scaledBy(unit, inUnit), opened.X(physical));

  const Scaler own(Mode::linear, 0, 1, 0, 1);
  unit.setScaler(inUnit, unit.unknown(inUnit), own, "flash/y");
  EXPECT_EQ(scaledBy(unit, inUnit), own.X(physical));
  const Scaler back(Mode::rational, 0, 1, -1, 1);
  flash.setScaler(y, &flash.v.y, back, "y");
  EXPECT_EQ(scaledBy(unit, inUnit), back.X(physical));

  // Another unknown in the slot no longer follows the flash.
  unit.setScaler(inUnit, &unit.v.y, own, "own y");
  flash.setScaler(y, &flash.v.y, opened, "y");
  EXPECT_EQ(scaledBy(unit, inUnit), own.X(physical));

  // A scaler its source sets up again in place (a unit's own duty range for
  // its own solve) is no replacement: the taker keeps its copy.
  struct Rescaled : Flash {
    void setUpAgain() { scaler_[2].setup(Mode::linear, 0, 1, 0, 1); }
  };
  Rescaled rescaled;
  Unit taker;
  taker.addObjectiveFunction(rescaled);
  rescaled.setUpAgain();
  EXPECT_EQ(scaledBy(taker, 3 + y), scalers[2].X(physical));
}

} // namespace

} // namespace objectivenleadtest
