/*
 * Tests how ObjectiveNleAuto evaluates a small set of equations and fills their Jacobian from
 * derivatives carried by Value objects. The models register their unknowns by address; an
 * evaluation writes the numbers in x into those unknowns, runs calculateResiduals and reads values
 * and derivatives back from the residuals. Solvers drive the same models to compare the exact
 * Jacobian with finite differences, to run Newton and to verify a solution. Evaluations share the
 * global stack of active states, so several tests compare its depth before and after a call, also
 * when the equations throw.
 */
#include "vurex/core/ObjectiveNleAuto.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/core/Scaler.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/utility/Error.h"
#include "vurex/value/Active.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace objectivenleautotest {

namespace {

using Vurex::Value;
using Equations = std::function<void(std::vector<Value>&)>;

// A small model: temperature, pressure and a fraction, with its equations
// given by the test.
class Model : public ObjectiveNleAuto {
 public:
  // With registerAll false the objective keeps size 0, which the test of the empty objective
  // needs. Otherwise the order of registration fixes the indices used throughout: 0 is T, 1 is P
  // and 2 is y, both in x and as Jacobian columns.
  explicit Model(Equations equations, bool registerAll = true)
      : ObjectiveNleAuto("model"), equations_(std::move(equations)) {
    if (!registerAll) return;
    addUnknown(&T, "T");
    addUnknown(&P, "P");
    addUnknown(&y, "y");
  }
  // The equations get r without the offset and write from r[0], so they fit an evaluation at
  // offset 0. The count goes up before they run, so an evaluation that throws is counted too.
  unsigned calculateResiduals(std::vector<Value>& r, unsigned offset) override {
    ++evaluations;
    equations_(r);
    return size() - offset;
  }
  const std::vector<Value>& residualValues() const { return residuals; }

  // The starting values carry units, while x holds plain SI numbers: init turns 2 bar into 200000.
  // The members are registered by address, so an evaluation changes them in place and tests can
  // read the result here.
  Value T{300.0, "K"};
  Value P{2.0, "bar"};
  Value y{0.5};
  int evaluations = 0;

 private:
  Equations equations_;
};

// T = 350 K, P·y = 1e5 Pa, y² + T/1000 K = 1.
void analytic(Model& m, std::vector<Value>& r) {
  r[0] = m.T - Value(350.0, "K");
  r[1] = m.P * m.y - Value(1e5, "Pa");
  r[2] = m.y * m.y + m.T / Value(1000.0, "K") - 1.0;
}

// The same model with a scaler per unknown, chained into the Jacobian.
class ScaledModel : public Model {
 public:
  explicit ScaledModel(Equations equations) : Model(std::move(equations)) {}

  // Evaluates in scaled coordinates. The guard is a local object, so its destructor runs on the
  // early return without a Jacobian and on an exception alike. By the chain rule dF/dX = dF/dx *
  // dx/dX, column i is multiplied by scalers[i].dx at the scaled x[i].
  void operator()(double* x, double* f, JacobianMatrix* J) override {
    ActiveStateGuard guard(*this);
    prepare_(x, J);
    calculateResiduals(residuals, 0);
    for (unsigned i = 0; i < size(); ++i)
      f[i] = residuals[i].value();
    if (!J) return;
    J->zero();
    for (unsigned i = 0; i < size(); ++i)
      J->setColumnFromDerivatives(residuals, static_cast<int>(i), scalers[i].dx(x[i]));
  }
  void scalex(double* x) override {
    for (unsigned i = 0; i < size(); ++i)
      x[i] = scalers[i].X(x[i]);
  }
  // x is converted in place first, so the base class receives physical values.
  void unscalex(double* x) override {
    for (unsigned i = 0; i < size(); ++i)
      x[i] = scalers[i].x(x[i]);
    ObjectiveNleAuto::unscalex(x);
  }

  // Indexed like the unknowns: T, P, y. A further unknown would need its own scaler here, since
  // the loops run up to size().
  std::vector<Scaler> scalers = {
      Scaler(Scaler::Mode::arctangent, 50, 1500, 1, 10),
      Scaler(Scaler::Mode::log, 1e3, 1e7, 0, 4),
      Scaler(Scaler::Mode::rational, 0, 1, -1, 1),
  };

 protected:
  // The base call comes first so that the unscaled values are written last: the residuals must see
  // the physical value, not the scaled number held in x.
  void prepare_(double* x, JacobianMatrix* J) override {
    ObjectiveNleAuto::prepare_(x, J);
    for (unsigned i = 0; i < size(); ++i)
      setUnknownValue(i, scalers[i].x(x[i]));
  }
};

// Tests take this before and after a call; equal numbers mean that each state pushed in between
// was popped again.
std::size_t depth() {
  return activeStateStack->size();
}

// The exact Jacobian of `objective` at x agrees with forward differences.
void expectJacobiansAgree(ObjectiveNleInterface& objective, const std::vector<double>& x) {
  // Both solvers work on the same objective but hold their own x, F and J, so each needs its own
  // copy of the point.
  const int n = static_cast<int>(x.size());
  SolverNleRecipesAutomatic exact(n, &objective);
  SolverNleRecipesNumeric numeric(n, &objective);
  std::copy(x.begin(), x.end(), exact.x());
  std::copy(x.begin(), x.end(), numeric.x());
  exact.calculateFJ();
  numeric.calculateFJ();
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const double a = exact.J().at(r, c), b = numeric.J().at(r, c);
      // The tolerance is absolute for small entries and relative for large ones. In the unscaled
      // model at y = 0.4 and P = 3e5, dr1/dP = 0.4 is allowed an error of 1e-3, and dr1/dy = 3e5
      // an error of 300.
      EXPECT_NEAR(a, b, 1e-3 * std::max(1.0, std::fabs(a))) << "(" << r << ", " << c << ")";
    }
}

TEST(ObjectiveNleAuto, JacobianAgreesWithFiniteDifferences) {
  // The equations need the model they belong to, which does not exist yet when the lambda is
  // built. Capturing the pointer by reference lets it be set afterwards; this works because the
  // constructor only stores the equations and does not call them.
  Model* self = nullptr;
  Model model([&self](std::vector<Value>& r) { analytic(*self, r); });
  self = &model;
  expectJacobiansAgree(model, {320.0, 3e5, 0.4});
}

TEST(ObjectiveNleAuto, ScaledJacobianAgreesWithFiniteDifferences) {
  ScaledModel* self = nullptr;
  ScaledModel model([&self](std::vector<Value>& r) { analytic(*self, r); });
  self = &model;
  std::vector<double> x = {320.0, 3e5, 0.4};
  // The solvers iterate on scaled numbers, so the physical point is converted before it is handed
  // over.
  model.scalex(x.data());
  expectJacobiansAgree(model, x);
}

TEST(ObjectiveNleAuto, EvaluationLeavesStateBalancedAndUnknownsUnseeded) {
  Model* self = nullptr;
  Model model([&self](std::vector<Value>& r) { analytic(*self, r); });
  self = &model;
  const std::size_t before = depth();
  const int directions = getNumdir();
  JacobianMatrix J;
  J.resize(3);
  std::vector<double> x = {320.0, 3e5, 0.4}, f(3);
  model(x.data(), f.data(), &J);
  EXPECT_EQ(depth(), before);
  EXPECT_EQ(getNumdir(), directions);
  for (unsigned i = 0; i < 3; ++i)
    EXPECT_FALSE(model.unknown(i)->scalar().isActive()) << i;
  // By hand at this point: r0 = 320 - 350 = -30, dr1/dP = y = 0.4 and dr2/dy = 2y = 0.8.
  EXPECT_DOUBLE_EQ(f[0], -30.0);
  EXPECT_DOUBLE_EQ(f[1], 3e5 * 0.4 - 1e5);
  EXPECT_DOUBLE_EQ(J.at(1, 1), 0.4);
  EXPECT_DOUBLE_EQ(J.at(2, 2), 0.8);

  model(x.data(), f.data(), nullptr); // no Jacobian: no state at all
  EXPECT_EQ(depth(), before);
}

TEST(ObjectiveNleAuto, ErrorsAppendTheCallerAndKeepTheStateBalanced) {
  struct Case {
    const char* name;
    std::function<void(Model&, double*, JacobianMatrix*)> call;
    const char* caller;
  };
  // Three ways into the equations, each with the function name that has to end the error message.
  // J is passed to all of them so that they share one signature, but only the first uses it.
  const Case cases[] = {
      {"with Jacobian",
       [](Model& m, double* x, JacobianMatrix* J) {
         std::vector<double> f(3);
         m(x, f.data(), J);
       },
       "ObjectiveNleAuto::operator ()"},
      {"residuals only",
       [](Model& m, double* x, JacobianMatrix*) {
         std::vector<double> f(3);
         m(x, f.data(), nullptr);
       },
       "ObjectiveNleAuto::operator ()"},
      {"unscalex", [](Model& m, double* x, JacobianMatrix*) { m.unscalex(x); },
       "ObjectiveNleAuto::unscalex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model model([](std::vector<Value>& r) {
      r[0] = Value(1.0, "K") + Value(1.0, "Pa"); // incompatible units
    });
    const std::size_t before = depth();
    JacobianMatrix J;
    J.resize(3);
    std::vector<double> x = {320.0, 3e5, 0.4};
    try {
      c.call(model, x.data(), &J);
      // This failure is not fatal, so the checks of depth and unknowns below still run.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      const std::string tail = std::string("Called from function: ") + c.caller + "\n";
      EXPECT_EQ(e.message().substr(e.message().size() - tail.size()), tail);
    }
    EXPECT_EQ(depth(), before);
    for (unsigned i = 0; i < 3; ++i)
      EXPECT_FALSE(model.unknown(i)->scalar().isActive());
  }
}

TEST(ObjectiveNleAuto, EmptyObjectiveOpensAndClosesAnEmptyState) {
  Model model([](std::vector<Value>&) {}, false);
  EXPECT_EQ(model.size(), 0u);
  JacobianMatrix J;
  const std::size_t before = depth();
  // With no unknowns there is nothing to read from x or write to f, so null pointers are passed
  // for both. The equations are still expected to run once.
  model(nullptr, nullptr, &J);
  EXPECT_EQ(depth(), before);
  EXPECT_EQ(model.evaluations, 1);
}

TEST(ObjectiveNleAuto, SingularityLineFollowsTheTraceRule) {
  // Residuals that do not depend on unknown 2.
  Model* self = nullptr;
  Model model([&self](std::vector<Value>& r) {
    r[0] = self->T - Value(350.0, "K");
    r[1] = self->P - Value(1.0, "bar");
    r[2] = self->T / Value(1.0, "K") - 1.0;
  });
  self = &model;
  const std::string line =
      "ObjectiveNleAuto::packResults_ * Variable 2 has no effect on any equation: singularity\n";
  // In these rows the line is expected exactly when the three levels add up to 5 or more: 2 + 1 +
  // 1 = 4 stays silent, 2 + 2 + 1 = 5 prints.
  const struct {
    int global, diagnostic, own;
    bool printed;
  } cases[] = {{2, 0, 0, false}, {4, 0, 0, false}, {5, 0, 0, true},
               {2, 3, 0, true},  {2, 1, 1, false}, {2, 2, 1, true}};
  // The level is a global shared by the whole test program, so it is put back after the loop.
  const int saved = globalVerbosity;
  for (const auto& c : cases) {
    globalVerbosity = c.global;
    model.setVerbosity(c.diagnostic);
    model.setObjectiveVerbosity(c.own);
    JacobianMatrix J;
    J.resize(3);
    std::vector<double> x = {320.0, 3e5, 0.4}, f(3);
    testing::internal::CaptureStdout();
    model(x.data(), f.data(), &J);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(line) != std::string::npos, c.printed)
        << c.global << " " << c.diagnostic << " " << c.own << "\n"
        << out;
    // The Jacobian column of unknown 2 has to be zero whether or not the line is printed.
    for (int r = 0; r < 3; ++r)
      EXPECT_EQ(J.at(r, 2), 0.0);
  }
  globalVerbosity = saved;
}

// Writes three rows into the upper half of a vector of six. The 7.0 in the lower half shows that
// nothing below the offset is touched. Row 3 + i has value 0 and derivative 1 in direction i only,
// so y[4] has derivatives 0, 1, 0.
TEST(ObjectiveNleAuto, ZeroResidualsWriteUnitRowsAtTheirOffset) {
  Model model([](std::vector<Value>&) {});
  std::vector<Value> y(6, Value(7.0));
  pushActiveState(3);
  for (unsigned i = 0; i < 3; ++i)
    model.activate(i);
  EXPECT_EQ(model.zero_residuals(y, 3), 3u);
  model.inactivate();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(y[i].value(), 7.0);
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(y[i].value(), 0.0);
    EXPECT_EQ(y[i].unitString(), "");
    for (int d = 0; d < 3; ++d)
      EXPECT_EQ(y[i].scalar().derivative(d), d == i - 3 ? 1.0 : 0.0);
  }
  // Popped last, because the derivatives checked above belong to the three directions of this
  // state.
  popActiveState();
}

TEST(ObjectiveNleAuto, InitCopiesSiValuesAndReportsMissingUnknowns) {
  Model model([](std::vector<Value>&) {});
  std::vector<double> x(3, -1.0);
  // init returns true when an unknown is missing, so false is the good outcome here. For a null
  // unknown it leaves the entry of x as it was, hence the -1 expected in more[3].
  EXPECT_FALSE(model.init(x.data()));
  EXPECT_EQ(x, (std::vector<double>{300.0, 200000.0, 0.5}));

  model.addUnknown(nullptr, "missing");
  std::vector<double> more(4, -1.0);
  EXPECT_TRUE(model.init(more.data()));
  EXPECT_EQ(more[1], 200000.0);
  EXPECT_EQ(more[3], -1.0);
}

TEST(ObjectiveNleAuto, UnscalexLeavesTheModelAtX) {
  Model* self = nullptr;
  Model model([&self](std::vector<Value>& r) { analytic(*self, r); });
  self = &model;
  const std::size_t before = depth();
  std::vector<double> x = {360.0, 1e5, 0.25};
  model.unscalex(x.data());
  EXPECT_EQ(depth(), before);
  EXPECT_EQ(model.T.value(), 360.0);
  EXPECT_EQ(model.T.unitString(), "K");
  EXPECT_EQ(model.P.value(), 1e5);
  // The residuals belong to the new point too: 360 - 350 = 10 and 1e5 * 0.25 - 1e5 = -75000.
  EXPECT_DOUBLE_EQ(model.residualValues()[0].value(), 10.0);
  EXPECT_DOUBLE_EQ(model.residualValues()[1].value(), -75000.0);
}

TEST(ObjectiveNleAuto, NewtonSolvesTheModel) {
  Model* self = nullptr;
  Model model([&self](std::vector<Value>& r) { analytic(*self, r); });
  self = &model;
  SolverNleRecipesAutomatic solver(static_cast<int>(model.size()), &model);
  model.init(solver.x());
  const int code = solver.solve();
  ASSERT_EQ(code, 0) << solver.message(code);
  EXPECT_FALSE(solver.failed());
  // The exact solution follows row by row: T = 350, then y² = 1 - 0.35 = 0.65, then P = 1e5 / y,
  // about 1.24e5. That size is why P gets a wider absolute tolerance.
  EXPECT_NEAR(model.T.value(), 350.0, 1e-9);
  EXPECT_NEAR(model.y.value(), std::sqrt(0.65), 1e-9);
  EXPECT_NEAR(model.P.value(), 1e5 / std::sqrt(0.65), 1e-4);
  EXPECT_LT(std::fabs(solver.verifySolution().value), 1e-6);
}

// The Broyden tridiagonal system F_i = (3 - 2 x_i) x_i - x_{i-1} - 2 x_{i+1} + 1
// over n unknowns: from 100 on its Jacobian has sparse storage.
class Tridiagonal : public ObjectiveNleAuto {
 public:
  // x_ has its full length before any address is registered. Resizing it later could move the
  // elements and leave the registered pointers dangling.
  explicit Tridiagonal(int n) : ObjectiveNleAuto("tridiagonal"), x_(n, Value(-1.0)) {
    for (int i = 0; i < n; ++i)
      addUnknown(&x_[i], "x[" + std::to_string(i) + "]");
  }
  // The first and last rows lack one neighbour. With all x_i = -1 an inner row gives -5 + 1 + 1 +
  // 2 = -1, the first -2 and the last -3.
  unsigned calculateResiduals(std::vector<Value>& r, unsigned offset) override {
    const int n = static_cast<int>(x_.size());
    for (int i = 0; i < n; ++i) {
      Value t = (3.0 - 2.0 * x_[i]) * x_[i] + 1.0;
      if (i > 0) t -= x_[i - 1];
      if (i + 1 < n) t -= 2.0 * x_[i + 1];
      r[offset + i] = t;
    }
    return static_cast<unsigned>(n);
  }

 private:
  std::vector<Value> x_;
};

TEST(ObjectiveNleAuto, SparseJacobianAgreesWithFiniteDifferencesAndNewtonConverges) {
  const int n = 120;
  Tridiagonal model(n);
  std::vector<double> x(n);
  // The values run from -1 to 0.19, so the diagonal 3 - 4 x_i differs from row to row (7 down to
  // 2.24) and a misplaced entry would show.
  for (int i = 0; i < n; ++i)
    x[i] = -1.0 + 0.01 * i;
  expectJacobiansAgree(model, x);

  Tridiagonal fresh(n); // from x_i = -1
  SolverNleRecipesAutomatic solver(n, &fresh);
  ASSERT_TRUE(solver.J().isSparse());
  fresh.init(solver.x());
  const int code = solver.solve();
  ASSERT_EQ(code, 0) << solver.message(code);
  EXPECT_FALSE(solver.failed());
  // Three entries per row, less the one missing in each end row: 358 for n = 120.
  EXPECT_EQ(solver.J().nonZeros(), 3 * n - 2);
}

// The equations of `analytic` over unknowns with (identity) scalers.
class IdentityScaledModel : public ObjectiveNleAd {
 public:
  IdentityScaledModel() : ObjectiveNleAd("scaled") {
    // Identity scaling keeps x and the SI values of the unknowns numerically equal, so tests can
    // compare them directly.
    const Scaler identity(Scaler::Mode::noscaling, 0, 1, 0, 1);
    addUnknown(&T, identity, "T");
    addUnknown(&P, identity, "P");
    addUnknown(&y, identity, "y");
  }
  unsigned calculateResiduals(std::vector<Value>& r, unsigned offset) override {
    r[0] = T - Value(350.0, "K");
    r[1] = P * y - Value(1e5, "Pa");
    r[2] = y * y + T / Value(1000.0, "K") - 1.0;
    return size() - offset;
  }
  Value T{300.0, "K"};
  Value P{2.0, "bar"};
  Value y{0.5};
};

TEST(ObjectiveNleAuto, VerifySolutionStartsFromTheUnknownsOnlyWhenScaled) {
  // The unknowns hold T = 300 K, the solver's x says 350 K: a scaled objective
  // is checked at its unknowns, any other at x (which it then takes over).
  const struct {
    bool scaled;
    int index;
    double value;
    double T;
  } cases[] = {{false, 2, -0.4, 350.0}, {true, 0, -50.0, 300.0}};
  // At x (T = 350) r0 and r1 vanish and r2 = 0.25 + 0.35 - 1 = -0.4 is the largest. At the
  // unknowns (T = 300) r0 = -50 outweighs r2 = -0.45. The maximum is taken by size but reported
  // with its sign.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scaled);
    Model* self = nullptr;
    Model plain([&self](std::vector<Value>& r) { analytic(*self, r); });
    self = &plain;
    IdentityScaledModel scaled;
    // The two models have different types, so one branch is cast to the common base. Both branches
    // are then lvalues and the reference binds to the model itself, not to a copy.
    ObjectiveNleAuto& objective = c.scaled ? static_cast<ObjectiveNleAuto&>(scaled) : plain;
    SolverNleRecipesAutomatic solver(3, &objective);
    const double x[] = {350.0, 2e5, 0.5};
    std::copy(std::begin(x), std::end(x), solver.x());
    const ResidualMaximum largest = solver.verifySolution();
    EXPECT_EQ(largest.index, c.index);
    EXPECT_NEAR(largest.value, c.value, 1e-12);
    EXPECT_EQ((c.scaled ? scaled.T : plain.T).value(), c.T);
  }
}

// IdentityScaledModel counting its evaluations and those that ran with
// derivative directions in force.
class CountingScaledModel : public IdentityScaledModel {
 public:
  unsigned calculateResiduals(std::vector<Value>& r, unsigned offset) override {
    ++evaluations;
    if (getNumdir() > 0) ++withDirections;
    return IdentityScaledModel::calculateResiduals(r, offset);
  }
  int evaluations = 0;
  int withDirections = 0;
};

TEST(ObjectiveNleAuto, ResidualCheckMatchesTheVerificationFromOneEvaluation) {
  // Both checks report the largest residual at the unknowns (T = 300 K:
  // r0 = -50, r2 = 0.5^2 + 0.3 - 1) and take x over from them, leaving them
  // without derivatives; the full one evaluates once with the Jacobian and
  // once more in unscalex, the residuals' check once without directions.
  const struct {
    bool residualsOnly;
    int evaluations;
    int withDirections;
  } rows[] = {{false, 2, 2}, {true, 1, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.residualsOnly);
    CountingScaledModel model;
    SolverNleRecipesAutomatic solver(3, &model);
    const double x[] = {350.0, 2e5, 0.5};
    std::copy(std::begin(x), std::end(x), solver.x());
    const ResidualMaximum largest =
        row.residualsOnly ? solver.verifyResiduals() : solver.verifySolution();
    EXPECT_EQ(largest.index, 0);
    EXPECT_NEAR(largest.value, -50.0, 1e-12);
    // The solver started with 350 in x[0]; 300 shows that the value came from the unknown.
    EXPECT_EQ(solver.x()[0], 300.0);
    EXPECT_EQ(solver.x()[1], 2e5);
    EXPECT_EQ(solver.F()[2], 0.25 + 0.3 - 1.0);
    EXPECT_EQ(model.T.value(), 300.0);
    EXPECT_EQ(model.T.scalar().sumDerivatives(), 0.0);
    EXPECT_EQ(model.evaluations, row.evaluations);
    EXPECT_EQ(model.withDirections, row.withDirections);
  }
}

// y appears in no equation, so its Jacobian column is zero and no Newton step can be computed.
// solve has to return 6 and leave the unknowns at their starting values.
TEST(ObjectiveNleAuto, UnknownWithoutEffectStopsNewtonAsSingular) {
  Model* self = nullptr;
  Model model([&self](std::vector<Value>& r) {
    r[0] = self->T - Value(350.0, "K");
    r[1] = self->T / Value(1.0, "K") - 2.0;
    r[2] = self->P - Value(1.0, "bar");
  });
  self = &model;
  SolverNleRecipesAutomatic solver(3, &model);
  model.init(solver.x());
  EXPECT_EQ(solver.solve(), 6);
  EXPECT_EQ(model.T.value(), 300.0);
  EXPECT_EQ(model.P.value(), 2e5);
  EXPECT_EQ(model.y.value(), 0.5);
}

} // namespace

} // namespace objectivenleautotest
