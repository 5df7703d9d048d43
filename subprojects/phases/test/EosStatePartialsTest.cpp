// The results of an equation of state with their partials in dense form
// (pressurePartials, energyPartials, amountPartials): the same numbers as the
// derivatives the solver scalar carries out of eos, helmholtz, its T
// derivatives, dpdT, dpdv and helmholtzi (another route to the same
// partials, so to 1e-12), and the slopes of central differences of plain
// values (an outside check).
// The solver scalar is taken with five directions or fewer (its inline
// mode) and with more (its pair lists); some fractions are exactly 0.

#include "EosTestSupport.h"
#include "PcsaftTestSupport.h"

#include "vurex/phases/EosPcsaft.h"
#include "vurex/phases/Gerg2004.h"
#include "vurex/phases/KwongRedlichSoave.h"
#include "vurex/phases/PengRobinson.h"
#include "vurex/utility/SmartEnum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace statepartialstest {

using namespace eostest;
using Phase::EosInterface;
using StatePartials = EosInterface::StatePartials;

constexpr int inputDirections = StatePartials::directions;

// The component list, and the PC-SAFT tables, of one model.
void useKernelComponents() {
  fillKernelComponents();
}
void usePcsaftFluids() {
  pcsafttest::useFluids({pcsafttest::methane, pcsafttest::ethane, pcsafttest::nitrogen});
}

struct Model {
  const char* name;
  void (*fill)();
  std::unique_ptr<EosInterface> (*make)();
};

const Model pengRobinson{"PR", useKernelComponents, [] {
                           return std::unique_ptr<EosInterface>(new Phase::EosCubic::PengRobinson);
                         }};
const Model kwongRedlichSoave{
    "RKS", useKernelComponents,
    [] { return std::unique_ptr<EosInterface>(new Phase::EosCubic::KwongRedlichSoave); }};
const Model pcsaft{"PC-SAFT", usePcsaftFluids,
                   [] { return std::unique_ptr<EosInterface>(new Phase::EosPcsaft); }};

class EosStatePartials : public pcsafttest::TablesFixture {};

// The results in their order: P, a, aT, aTT, dP/dT, dP/dV, then
// d(A_res / R T)/dx_i of each component.
std::string resultName(std::size_t r) {
  const char* names[] = {"P", "a", "aT", "aTT", "dP/dT", "dP/dV"};
  return r < 6 ? names[r] : "a_" + std::to_string(r - 6);
}

// The results through the solver scalar with T, beta and the fractions
// seeded as directions 0, 1 and 2 + i, their derivatives in the entries of a
// StatePartials.
std::vector<StatePartials> solverResults(EosInterface& eos, double t, double beta,
                                         const std::vector<double>& x) {
  const int n = static_cast<int>(x.size());
  pushActiveState(n + 2);
  Value T = kelvin(t);
  Value b(beta);
  Composition fractions(x);
  T.scalar().seed(0);
  b.scalar().seed(1);
  for (int i = 0; i < n; ++i)
    fractions.values[static_cast<std::size_t>(i)].scalar().seed(2 + i);
  const Value s = fractions.sum();
  eos.precompute(T, fractions.view());
  std::vector<Value> values{eos.eos(T, b, s),        eos.helmholtz(s, T, b),
                            eos.helmholtzT(s, T, b), eos.helmholtzT2(s, T, b),
                            eos.dpdT(T, b, s),       eos.dpdv(T, b, s)};
  for (int i = 0; i < n; ++i)
    values.push_back(eos.helmholtzi(s, T, b, i));
  std::vector<StatePartials> results;
  for (const Value& v : values) {
    StatePartials r(v.value());
    for (int k = 0; k < n + 2; ++k)
      r[k] = v.scalar().derivative(k);
    results.push_back(r);
  }
  popActiveState();
  return results;
}

// The dense results after a precompute at (t, x), with `directions` solver
// directions in force (none: plain numbers).
std::vector<StatePartials> denseResults(EosInterface& eos, double t, double beta,
                                        const std::vector<double>& x, int directions) {
  pushActiveState(directions);
  Composition fractions(x);
  eos.precompute(kelvin(t), fractions.view());
  StatePartials P(-1.0);
  EosInterface::EnergyPartials e;
  std::vector<StatePartials> ai;
  EXPECT_TRUE(eos.pressurePartials(t, beta, P));
  EXPECT_TRUE(eos.energyPartials(t, beta, e));
  EXPECT_TRUE(eos.amountPartials(t, beta, ai));
  popActiveState();
  std::vector<StatePartials> results{P, e.a, e.aT, e.aTT, e.dPdT, e.dPdV};
  results.insert(results.end(), ai.begin(), ai.end());
  return results;
}

TEST_F(EosStatePartials, AgreeWithTheSolverScalarAndWithDifferences) {
  const struct {
    const char* what;
    const Model& model;
    double T, beta; // beta: the packing fraction for PC-SAFT
    std::vector<double> x;
    // Below zero the pressure is clamped to 4/3 of 1e-5 Pa with a ninth of
    // the slope kept: differences of the values see no slope there.
    bool clamped = false;
  } rows[] = {
      {"gas without water", pengRobinson, 300.0, 0.05, {0.1, 0.8, 0.0, 0.07, 0.03}},
      {"liquid of three", pengRobinson, 250.0, 0.85, {0.5, 0.2, 0.3, 0.0, 0.0}},
      {"inside the loop", pengRobinson, 220.0, 0.3, {0.5, 0.5, 0.0, 0.0, 0.0}},
      {"gas summing to 1.3", kwongRedlichSoave, 320.0, 0.1, {0.13, 0.65, 0.26, 0.0, 0.26}},
      {"liquid of three", kwongRedlichSoave, 250.0, 0.85, {0.5, 0.2, 0.3, 0.0, 0.0}},
      {"thin gas", pcsaft, 300.0, 1e-3, {0.7, 0.3, 0.0}},
      {"dense gas", pcsaft, 250.0, 0.2, {0.6, 0.1, 0.3}},
      {"liquid", pcsaft, 150.0, 0.45, {0.2, 0.8, 0.0}},
      {"negative pressure, clamped", pcsaft, 120.0, 0.2, {0.7, 0.3, 0.0}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.model.name) + ", " + row.what);
    components.clear();
    pcsafttest::clearTables();
    row.model.fill();
    ASSERT_EQ(NCOMPONENTS, static_cast<int>(row.x.size()));
    const int inputs = 2 + NCOMPONENTS;
    auto eos = row.model.make();

    const std::vector<StatePartials> solver = solverResults(*eos, row.T, row.beta, row.x);
    for (int directions : {0, inputs}) {
      SCOPED_TRACE("solver directions " + std::to_string(directions));
      const std::vector<StatePartials> dense =
          denseResults(*eos, row.T, row.beta, row.x, directions);
      ASSERT_EQ(dense.size(), solver.size());
      for (std::size_t r = 0; r < dense.size(); ++r) {
        SCOPED_TRACE(resultName(r));
        const double value = solver[r].value();
        EXPECT_NEAR(dense[r].value(), value, 1e-12 * std::fabs(value));
        for (int k = 0; k < inputs; ++k) {
          SCOPED_TRACE(k);
          const double scale = std::max(std::fabs(solver[r][k]), 1e-6 * std::fabs(value));
          EXPECT_NEAR(dense[r][k], solver[r][k], 1e-12 * scale);
        }
        for (int k = inputs; k < inputDirections; ++k)
          EXPECT_EQ(dense[r][k], 0.0) << "past the list, direction " << k;
      }
    }

    const std::vector<StatePartials> dense = denseResults(*eos, row.T, row.beta, row.x, 0);
    if (row.clamped) {
      EXPECT_DOUBLE_EQ(dense[0].value(), 4.0 / 3.0 * 1e-5);
    }
    for (std::size_t r = row.clamped ? 1 : 0; r < dense.size(); ++r) {
      SCOPED_TRACE(resultName(r));
      for (int k = 0; k < inputs; ++k) {
        SCOPED_TRACE(k);
        const auto f = [&](double shift) {
          double t = row.T, beta = row.beta;
          std::vector<double> x = row.x;
          if (k == 0) t += shift;
          if (k == 1) beta += shift;
          if (k >= 2) x[static_cast<std::size_t>(k - 2)] += shift;
          return denseResults(*eos, t, beta, x, 0)[r].value();
        };
        const double h = k == 0 ? 1e-2 : k == 1 ? 1e-4 * row.beta : 1e-4;
        const double scale = std::max(1.0, std::fabs(dense[r].value()));
        EXPECT_LT(relativeError(dense[r][k], firstDerivative(f, 0.0, h), 1e-4 * scale), 1e-7);
      }
    }
  }
}

// The corrected pressure in dense form (correctedPressurePartials) against
// calculatePressureEos_ on the solver scalar, with T, beta and the fractions
// seeded, on each side of the critical reduced density for each phase type,
// below and above the pseudo-critical temperature: two routes to the same
// branch and numbers, so to 1e-12 (the partials by x_i include those through
// sumx). A phase on the wrong side of betac below Tcm, and a liquid on it at
// any T, is always corrected.
TEST_F(EosStatePartials, CorrectedPressureAgreesWithTheSolverScalar) {
  using Vurex::Utility::PhaseType;
  const struct {
    const char* what;
    const Model& model;
    double T, beta;
    int phaseType;
    bool wrongSide;
  } rows[] = {
      {"vapour on its side", pengRobinson, 220.0, 0.05, PhaseType::vapor, false},
      {"vapour past betac", pengRobinson, 220.0, 0.28, PhaseType::vapor, true},
      {"liquid short of betac", pengRobinson, 220.0, 0.22, PhaseType::liquid, true},
      {"liquid inside the loop", pengRobinson, 220.0, 0.3, PhaseType::liquid, false},
      {"liquid on its side", pengRobinson, 220.0, 0.85, PhaseType::liquid, false},
      {"vapour past betac above Tcm", pengRobinson, 400.0, 0.28, PhaseType::vapor, false},
      {"liquid short of betac above Tcm", pengRobinson, 400.0, 0.22, PhaseType::liquid, true},
      {"vapour past betac", kwongRedlichSoave, 220.0, 0.3, PhaseType::vapor, true},
      {"liquid short of betac", kwongRedlichSoave, 220.0, 0.22, PhaseType::liquid, true},
  };
  const std::vector<double> x{0.5, 0.4, 0.0, 0.1, 0.0};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.model.name) + ", " + row.what);
    components.clear();
    row.model.fill();
    auto eos = row.model.make();
    const int n = NCOMPONENTS;
    pushActiveState(n + 2);
    Value T = kelvin(row.T);
    Composition fractions(x);
    T.scalar().seed(0);
    for (int i = 0; i < n; ++i)
      fractions.values[static_cast<std::size_t>(i)].scalar().seed(2 + i);
    const Value s = fractions.sum();
    eos->beta() = Value(row.beta);
    eos->beta().scalar().seed(1);
    Value P;
    eos->calculatePressureEos_(T, fractions.view(), s, row.phaseType, P);
    if (row.wrongSide) {
      EXPECT_TRUE(eos->pressureCorrected());
    }
    EosInterface::ResultPartials dense;
    ASSERT_TRUE(eos->correctedPressurePartials(row.T, row.beta, s.value(), row.phaseType, dense));
    EXPECT_NEAR(dense.value.value(), P.value(), 1e-12 * std::fabs(P.value()));
    for (int k = 0; k < n + 2; ++k) {
      SCOPED_TRACE(k);
      const double solver = P.scalar().derivative(k);
      const double partial = dense.value[k] + (k >= 2 ? dense.bySum : 0.0);
      EXPECT_NEAR(partial, solver, 1e-12 * std::max(std::fabs(solver), std::fabs(P.value())));
    }
    popActiveState();
  }
}

// GERG-2004's dense form (pressurePartials, slopePartials, fugacityPartials,
// caloricPartials): the same numbers as the derivatives the solver scalar
// carries out of eos, dpdbeta, preparefugacity_eos and calculate_H_ /
// calculate_S_ after calculate_rho_ (to 1e-12), and the slopes of central
// differences of the dense values (to 1e-7). Directions: T, beta, the x_i,
// then P (H and S only). Along a fraction at exactly 0 the ideal-gas part of
// H and S has no slope to follow (that of x ln x is unbounded), so H and S
// are not compared there.
namespace gerg {

constexpr double P = 2e6; // Pa, for ln phi and the residual properties

// P, dP/dbeta, ln phi of each component, H, S.
std::string resultName(std::size_t r, std::size_t n) {
  if (r == 0) return "P";
  if (r == 1) return "dP/dbeta";
  if (r < 2 + n) return "lnphi_" + std::to_string(r - 2);
  return r == 2 + n ? "H" : "S";
}

using Wide = Vurex::Dual<double, inputDirections + 1>; // and P last
constexpr int byPressure = inputDirections;

Wide widen(const StatePartials& p, double byP = 0.0) {
  Wide w = Vurex::widened<Wide>(p);
  w[byPressure] = byP;
  return w;
}

std::vector<Wide> solverResults(double t, double beta, const std::vector<double>& x, int type) {
  const int n = static_cast<int>(x.size());
  pushActiveState(n + 3);
  Phase::Gerg2004 model;
  model.setPhaseType(static_cast<Vurex::Utility::PhaseType>(type));
  Value T = kelvin(t);
  Value b(beta);
  Value p = pascal(P);
  Composition fractions(x);
  T.scalar().seed(0);
  b.scalar().seed(1);
  for (int i = 0; i < n; ++i)
    fractions.values[static_cast<std::size_t>(i)].scalar().seed(2 + i);
  p.scalar().seed(n + 2);
  const Value s = fractions.sum();
  model.prepare(T, fractions.view());
  model.beta() = b;
  std::vector<Value> values{model.eos(T, b, s), model.dpdbeta(T, b, s)};
  std::vector<Value> lnphi(static_cast<std::size_t>(n));
  model.preparefugacity_eos(p, T, fractions.view(), s, type, lnphi);
  values.insert(values.end(), lnphi.begin(), lnphi.end());
  model.calculate_rho_(p, T, fractions.view());
  values.push_back(model.calculate_H_(p, T, fractions.view()));
  values.push_back(model.calculate_S_(p, T, fractions.view()));
  std::vector<Wide> results;
  for (const Value& v : values) {
    Wide r(v.value());
    for (int k = 0; k < n + 2; ++k)
      r[k] = v.scalar().derivative(k);
    r[byPressure] = v.scalar().derivative(n + 2);
    results.push_back(r);
  }
  popActiveState();
  return results;
}

std::vector<Wide> denseResults(double t, double beta, double p, const std::vector<double>& x,
                               int type, int directions) {
  pushActiveState(directions);
  Phase::Gerg2004 model;
  Composition fractions(x);
  model.prepare(kelvin(t), fractions.view());
  const double sumx = fractions.sum().value();
  StatePartials pressure, slope;
  EosInterface::FugacityPartials f;
  EosInterface::ResultPartials h, s;
  EXPECT_TRUE(model.pressurePartials(t, beta, pressure));
  EXPECT_TRUE(model.slopePartials(t, beta, slope));
  EXPECT_TRUE(model.fugacityPartials(p, t, beta, sumx, type, f));
  EXPECT_TRUE(model.caloricPartials(EosInterface::Caloric::enthalpy, p, t, beta, sumx, x, h));
  EXPECT_TRUE(model.caloricPartials(EosInterface::Caloric::entropy, p, t, beta, sumx, x, s));
  popActiveState();
  std::vector<Wide> results{widen(pressure), widen(slope)};
  for (const StatePartials& l : f.lnphi)
    results.push_back(widen(l, f.byPressure));
  results.push_back(widen(h.value, h.byPressure));
  results.push_back(widen(s.value, s.byPressure));
  EXPECT_EQ(f.bySum, 0.0);
  EXPECT_EQ(h.bySum, 0.0);
  EXPECT_EQ(s.bySum, 0.0);
  return results;
}

} // namespace gerg

TEST_F(EosStatePartials, GergDenseFormAgreesWithTheSolverScalarAndWithDifferences) {
  using Vurex::Utility::PhaseType;
  const struct {
    const char* what;
    double T, beta;
    std::vector<double> x; // CO2, CH4, H2O, N2, O2
    int type;
  } rows[] = {
      {"gas", 250.0, 0.05, {0.1, 0.8, 0.01, 0.06, 0.03}, PhaseType::vapor},
      {"liquid without water", 170.0, 0.75, {0.3, 0.6, 0.0, 0.07, 0.03}, PhaseType::liquid},
      {"dense gas summing to 1.3", 300.0, 0.3, {0.13, 0.65, 0.0, 0.26, 0.26}, PhaseType::vapor},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    components.clear();
    useKernelComponents();
    ASSERT_EQ(NCOMPONENTS, static_cast<int>(row.x.size()));
    const std::size_t n = row.x.size();
    const int inputs = 2 + NCOMPONENTS;
    // The directions compared for result r: H and S not along a fraction at 0.
    const auto compared = [&](std::size_t r, int k) {
      return r < 2 + n || k < 2 || k == gerg::byPressure ||
             row.x[static_cast<std::size_t>(k - 2)] > 0.0;
    };
    std::vector<int> directions;
    for (int k = 0; k < inputs; ++k)
      directions.push_back(k);
    directions.push_back(gerg::byPressure);

    const std::vector<gerg::Wide> solver = gerg::solverResults(row.T, row.beta, row.x, row.type);
    for (int solverDirections : {0, inputs}) {
      SCOPED_TRACE("solver directions " + std::to_string(solverDirections));
      const std::vector<gerg::Wide> dense =
          gerg::denseResults(row.T, row.beta, gerg::P, row.x, row.type, solverDirections);
      ASSERT_EQ(dense.size(), solver.size());
      for (std::size_t r = 0; r < dense.size(); ++r) {
        SCOPED_TRACE(gerg::resultName(r, n));
        const double value = solver[r].value();
        EXPECT_NEAR(dense[r].value(), value, 1e-12 * std::fabs(value));
        // A partial formed by the cancellation of larger terms (the
        // pressure is of degree 0 in the amounts) carries their rounding:
        // it is judged against the larger of itself and 1e-3 of the largest.
        double largest = 0.0;
        for (int k : directions)
          if (compared(r, k)) largest = std::max(largest, std::fabs(solver[r][k]));
        for (int k : directions) {
          if (!compared(r, k)) continue;
          SCOPED_TRACE(k);
          const double scale = std::max(std::fabs(solver[r][k]), 1e-3 * largest);
          EXPECT_NEAR(dense[r][k], solver[r][k], 1e-12 * scale);
        }
        for (int k = inputs; k < inputDirections; ++k)
          EXPECT_EQ(dense[r][k], 0.0) << "past the list, direction " << k;
      }
    }

    const std::vector<gerg::Wide> dense =
        gerg::denseResults(row.T, row.beta, gerg::P, row.x, row.type, 0);
    for (std::size_t r = 0; r < dense.size(); ++r) {
      SCOPED_TRACE(gerg::resultName(r, n));
      for (int k : directions) {
        if (!compared(r, k)) continue;
        SCOPED_TRACE(k);
        const auto f = [&](double shift) {
          double t = row.T, beta = row.beta, p = gerg::P;
          std::vector<double> x = row.x;
          if (k == 0) t += shift;
          if (k == 1) beta += shift;
          if (k >= 2 && k < inputs) x[static_cast<std::size_t>(k - 2)] += shift;
          if (k == gerg::byPressure) p += shift;
          return gerg::denseResults(t, beta, p, x, row.type, 0)[r].value();
        };
        const double h = k == 0                  ? 1e-2
                         : k == 1                ? 1e-4 * row.beta
                         : k == gerg::byPressure ? 1e-4 * gerg::P
                                                 : 1e-4;
        const double scale = std::max(1.0, std::fabs(dense[r].value()));
        EXPECT_LT(relativeError(dense[r][k], firstDerivative(f, 0.0, h), 1e-4 * scale), 1e-7);
      }
    }
  }
}

// Where the dense form cannot hold the state, the model says so and leaves
// the number as it was: a list longer than the partials hold, and for
// PC-SAFT a temperature other than that of the last precompute. GERG-2004,
// built on a cubic, gives its pressure but declines the energy and amount
// partials, which would be the cubic's.
void fillMoreComponentsThanThePartialsHold() {
  for (int i = 0; i <= EosInterface::partialComponents; ++i) {
    const std::string name = "C" + std::to_string(i);
    components.add(makeComponent(name.c_str(), 190.0 + 10.0 * i, 4.6e6, 0.01 * i));
  }
}

TEST_F(EosStatePartials, DeclinedWhereTheyCannotHold) {
  const Model gerg{"GERG-2004", useKernelComponents,
                   [] { return std::unique_ptr<EosInterface>(new Phase::Gerg2004); }};
  const Model longList{"PR", fillMoreComponentsThanThePartialsHold, pengRobinson.make};
  const struct {
    const char* what;
    const Model& model;
    double precomputedT, askedT;
    bool pressureGiven = false;
  } rows[] = {
      {"one component more than the partials hold", longList, 300.0, 300.0},
      {"whose cubic base's energy is not its own", gerg, 250.0, 250.0, true},
      {"at another temperature than the precompute's", pcsaft, 300.0, 301.0},
  };
  const StatePartials untouched(-1.0);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.model.name) + ", " + row.what);
    components.clear();
    pcsafttest::clearTables();
    row.model.fill();
    auto eos = row.model.make();
    Composition x(std::vector<double>(static_cast<std::size_t>(NCOMPONENTS),
                                      1.0 / static_cast<double>(NCOMPONENTS)));
    eos->precompute(kelvin(row.precomputedT), x.view());
    StatePartials P = untouched;
    EXPECT_EQ(eos->pressurePartials(row.askedT, 0.05, P), row.pressureGiven);
    EXPECT_EQ(P.value() == untouched.value(), !row.pressureGiven);
    EosInterface::EnergyPartials e;
    e.a = untouched;
    EXPECT_FALSE(eos->energyPartials(row.askedT, 0.05, e));
    EXPECT_EQ(e.a.value(), untouched.value());
    std::vector<StatePartials> ai{untouched};
    EXPECT_FALSE(eos->amountPartials(row.askedT, 0.05, ai));
    EXPECT_EQ(ai.size(), 1u);
  }
}

} // namespace statepartialstest
