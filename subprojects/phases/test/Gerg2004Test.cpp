// The GERG-2004 evaluator and the model around it: reference states, the
// reducing functions of a pure fluid, compositions with zero and negative
// entries, the gradients and the pressure against finite differences, the
// mapping of components to fluids by name, the phase properties (those of the
// Kwong-Redlich-Soave model) and the registered phase over the model.

#include "EosTestSupport.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/Gerg2004.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace eostest;
using Vurex::Utility::PhaseType;
using Amounts = Phase::EosGerg2004::Amounts;

constexpr int methane = 0, nitrogen = 1, carbonDioxide = 2, ethane = 3, propane = 4, oxygen = 13,
              water = 15, helium = 16;

// The 18 fractions of the fluids, dimensionless, 0 where not given.
std::vector<Value> fluidFractions(std::initializer_list<std::pair<int, double>> given) {
  std::vector<Value> x(Gerg2004Data::NC, Value(0.0));
  for (const auto& [fluid, fraction] : given)
    x[static_cast<std::size_t>(fluid)] = Value(fraction);
  return x;
}

// The kernel's mixture CO2 0.1, CH4 0.8, H2O 0, N2 0.07, O2 0.03.
std::vector<Value> kernelMixture() {
  return fluidFractions(
      {{carbonDioxide, 0.1}, {methane, 0.8}, {water, 0.0}, {nitrogen, 0.07}, {oxygen, 0.03}});
}

struct Evaluation {
  double pressure;
  double Z;
};

Evaluation evaluate(std::vector<Value> x, double rho, double T) {
  Phase::EosGerg2004 gerg;
  gerg.Qinit(rho, T, Vector(x));
  return {gerg.pressure().value(), gerg.Z().value()};
}

// Keeps the process-wide direction count of each test to itself.
class Gerg2004Evaluator : public ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    saved_ = DERIV_ndir;
    DERIV_ndir = 20;
  }
  void TearDown() override {
    DERIV_ndir = saved_;
    ComponentsFixture::TearDown();
  }

 private:
  int saved_ = 0;
};

// Expected values: test/gerg2004_reference.py, an independent evaluation from
// the published equations in 40-digit arithmetic.
TEST_F(Gerg2004Evaluator, ReferenceStates) {
  // clang-format off
  const struct {
    const char* name;
    std::vector<Value> x;
    double rho; // kmol/m3
    double pressure; // Pa
    double Z;
    double tolerance; // relative
  } cases[] = {
      {.name = "methane",               .x = fluidFractions({{methane, 1.0}}), .rho = 5.0,  .pressure = 10597856.917079228, .Z = 10597856.917079228 / (5.0 * 8314.472 * 300.0), .tolerance = 1e-12},
      {.name = "kernel mixture",        .x = kernelMixture(),                  .rho = 5.0,  .pressure = 10591627.450966853, .Z = 10591627.450966853 / (5.0 * 8314.472 * 300.0), .tolerance = 1e-12},
      {.name = "thin methane",          .x = fluidFractions({{methane, 1.0}}), .rho = 1e-9, .pressure = 0.0,        .Z = 1.0, .tolerance = 1e-9},
      {.name = "thin kernel mixture",   .x = kernelMixture(),                  .rho = 1e-9, .pressure = 0.0,        .Z = 1.0, .tolerance = 1e-9},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Evaluation e = evaluate(c.x, c.rho, 300.0);
    if (c.pressure != 0.0) {
      EXPECT_NEAR(e.pressure, c.pressure, c.tolerance * c.pressure);
    }
    EXPECT_NEAR(e.Z, c.Z, c.tolerance * c.Z);
    EXPECT_NEAR(e.Z, e.pressure / (c.rho * 8314.472 * 300.0), 1e-15 * e.Z);
  }
  EXPECT_NEAR(evaluate(fluidFractions({{methane, 1.0}}), 1e-9, 300.0).Z, 1.0, 1e-9);
}

// The ideal-gas limit of every fluid: Z -> 1 as the density vanishes (the
// residual part contributes below 4e-12 at 1e-12 kmol/m3).
TEST_F(Gerg2004Evaluator, IdealGasLimitOfEveryFluid) {
  for (int k = 0; k < Gerg2004Data::NC; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(evaluate(fluidFractions({{k, 1.0}}), 1e-12, 300.0).Z, 1.0, 1e-10);
  }
}

// A pure fluid reduces by its own critical values, has no pair term, and its
// ideal-gas part is that of the fluid alone (ln 1 = 0).
TEST_F(Gerg2004Evaluator, PureFluids) {
  const double rho = 3.0, T = 350.0;
  for (int k : {methane, carbonDioxide, propane, water, helium}) {
    SCOPED_TRACE(k);
    const Gerg2004PureFluid& fluid = Gerg2004Data::pure_[k];
    std::vector<Value> x = fluidFractions({{k, 1.0}});
    EXPECT_NEAR(Phase::EosGerg2004::reducingTemperature(Vector(x)).value(), fluid.Tc,
                1e-14 * fluid.Tc);
    EXPECT_NEAR(Phase::EosGerg2004::reducingDensity(Vector(x)).value(), fluid.rhoc,
                1e-14 * fluid.rhoc);

    Phase::EosGerg2004 gerg;
    gerg.Qinit(rho, T, Vector(x));
    const DERIV delta = DERIV(rho / fluid.rhoc);
    const DERIV tau = DERIV(fluid.Tc / T);
    EXPECT_NEAR(gerg.alpha0n().value().value(),
                Phase::EosGerg2004::alpha0Pure(delta, tau, k).value().value(), 1e-13);
    const double pureResidual =
        (Phase::EosGerg2004::polynomialTerms(fluid.polTerms.get(), delta, tau, fluid.KPol) +
         Phase::EosGerg2004::exponentialTerms(fluid.expTerms.get(), delta, tau, fluid.KExp))
            .value()
            .value();
    EXPECT_NEAR(gerg.alpharn().value().value(), pureResidual, 1e-13);
  }
}

// An entry of exactly 0 adds nothing; a negative entry is left out of the
// sums but lowers n = sum n_i; all entries 0 give non-finite results.
TEST_F(Gerg2004Evaluator, ZeroAndNegativeEntries) {
  const double rho = 5.0, T = 300.0;
  const Evaluation binary = evaluate(fluidFractions({{methane, 0.9}, {nitrogen, 0.1}}), rho, T);
  const Evaluation withZero =
      evaluate(fluidFractions({{methane, 0.9}, {nitrogen, 0.1}, {ethane, 0.0}}), rho, T);
  EXPECT_EQ(withZero.pressure, binary.pressure);
  EXPECT_EQ(withZero.Z, binary.Z);

  // With ethane at -0.1, n = 1 and the fractions of the others stay 0.9 and
  // 0.2: the residual part is that of the two positive entries with n = 1.
  std::vector<Value> negative = fluidFractions({{methane, 0.9}, {nitrogen, 0.2}, {ethane, -0.1}});
  Phase::EosGerg2004 gerg;
  gerg.Qinit(rho, T, Vector(negative));
  EXPECT_NEAR(gerg.sumx().value(), 1.0, 1e-15);
  std::vector<Value> positive = fluidFractions({{methane, 0.9}, {nitrogen, 0.2}});
  Amounts x;
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = DERIV(positive[i].value());
  const DERIV delta(rho / Phase::EosGerg2004::reducingDensity(Vector(positive)).value());
  const DERIV tau(Phase::EosGerg2004::reducingTemperature(Vector(positive)).value() / T);
  EXPECT_NEAR(gerg.delta().value(), delta.value().value(), 1e-15);
  EXPECT_NEAR(gerg.alpharn().value().value(),
              Phase::EosGerg2004::alpharMixture(delta, tau, x).value().value(), 1e-14);

  // No fluid enters any sum: the reducing density is 1/0 and the fractions
  // n_i/n are 0/0, and nothing is raised.
  std::vector<Value> none = fluidFractions({});
  Phase::EosGerg2004 empty;
  EXPECT_NO_THROW(empty.Qinit(rho, T, Vector(none)));
  EXPECT_EQ(empty.sumx().value(), 0.0);
  EXPECT_FALSE(std::isfinite(Phase::EosGerg2004::reducingDensity(Vector(none)).value()));
  Amounts zeros;
  for (std::size_t i = 0; i < zeros.size(); ++i) {
    zeros[i] = DERIV(0.0);
    zeros[i][2 + static_cast<int>(i)] = 1.0;
  }
  Amounts nanFractions;
  for (std::size_t i = 0; i < zeros.size(); ++i)
    nanFractions[i] = zeros[i] / (zeros[0] * 0.0);
  EXPECT_TRUE(std::isnan(nanFractions[0].value().value()));
  const DERIV rhoReducing = Phase::EosGerg2004::reducingDensityGrad(nanFractions);
  EXPECT_FALSE(std::isfinite(rhoReducing.value().value()));
  EXPECT_FALSE(std::isfinite(rhoReducing[0].value()));
  // The sums over fluids stay empty, so the energies and the pressure are 0.
  EXPECT_EQ(empty.pressure().value(), 0.0);
  EXPECT_EQ(empty.alpharn().value().value(), 0.0);
}

// pressure_ and Z_ need entry 0 only: two directions give the same numbers.
TEST_F(Gerg2004Evaluator, TwoDirectionsGiveTheSamePressure) {
  const Evaluation all = evaluate(kernelMixture(), 5.0, 300.0);
  DERIV_ndir = 2;
  const Evaluation two = evaluate(kernelMixture(), 5.0, 300.0);
  EXPECT_EQ(two.pressure, all.pressure);
  EXPECT_EQ(two.Z, all.Z);
}

// Entries 0, 1 and 2 + i of n alpha0 and n alphar are the partial
// derivatives by V, T and n_i.
TEST_F(Gerg2004Evaluator, GradientsAreFiniteDifferences) {
  const double rho = 5.0, T = 300.0;
  std::vector<Value> fractions = kernelMixture();
  Phase::EosGerg2004 gerg;
  gerg.Qinit(rho, T, Vector(fractions));

  struct State {
    double V;
    double T;
    double n[Gerg2004Data::NC];
  };
  State base{1.0 / rho, T, {}};
  for (int i = 0; i < Gerg2004Data::NC; ++i)
    base.n[i] = fractions[static_cast<std::size_t>(i)].value();
  using Total = DERIV (*)(const DERIV&, const DERIV&, const Amounts&);
  const auto at = [](Total total, const State& s) {
    Amounts n;
    for (int i = 0; i < Gerg2004Data::NC; ++i)
      n[static_cast<std::size_t>(i)] = DERIV(s.n[i]);
    return total(DERIV(s.V), DERIV(s.T), n).value().value();
  };
  const struct {
    const char* name;
    Total total;
    const DERIV& result;
  } parts[] = {{"n alpha0", &Phase::EosGerg2004::alpha0Total, gerg.alpha0n()},
               {"n alphar", &Phase::EosGerg2004::alpharTotal, gerg.alpharn()}};
  for (const auto& part : parts) {
    SCOPED_TRACE(part.name);
    EXPECT_NEAR(part.result.value().value(), at(part.total, base), 1e-12);
    std::vector<std::pair<int, double*>> directions = {{0, nullptr}, {1, nullptr}};
    for (int i = 0; i < Gerg2004Data::NC; ++i)
      if (base.n[i] > 0.0) directions.push_back({2 + i, nullptr});
    for (const auto& [entry, unused] : directions) {
      const auto along = [&](double step) {
        State s = base;
        if (entry == 0)
          s.V += step;
        else if (entry == 1)
          s.T += step;
        else
          s.n[entry - 2] += step;
        return at(part.total, s);
      };
      const double h = entry == 0 ? 1e-4 * base.V : entry == 1 ? 1e-3 : 1e-4;
      const double difference = firstDerivative(along, 0.0, h);
      EXPECT_NEAR(part.result[entry].value(), difference,
                  1e-8 * std::max(1.0, std::abs(difference)))
          << "entry " << entry;
    }
  }
}

// p = rho R T (1 + delta d alphar / d delta), the delta-derivative taken by
// differences of the residual part per mole.
TEST_F(Gerg2004Evaluator, PressureFromTheResidualSlope) {
  const double rho = 5.0, T = 300.0;
  std::vector<Value> fractions = kernelMixture();
  Phase::EosGerg2004 gerg;
  gerg.Qinit(rho, T, Vector(fractions));
  Amounts x;
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = DERIV(fractions[i].value());
  const DERIV tau(gerg.tau());
  const auto alphar = [&](double delta) {
    return Phase::EosGerg2004::alpharMixture(DERIV(delta), tau, x).value().value();
  };
  const double delta = gerg.delta().value();
  const double slope = firstDerivative(alphar, delta, 1e-4);
  const double expected = rho * 8314.472 * T * (1.0 + delta * slope);
  EXPECT_NEAR(gerg.pressure().value(), expected, 1e-9 * expected);
}

// The derivatives of the pressure along the solver's directions (rho, T and
// the non-zero fractions) agree with differences of the evaluation.
TEST_F(Gerg2004Evaluator, PressureDerivativesAlongTheSolverDirections) {
  const double rho0 = 5.0, T0 = 300.0;
  const std::vector<int> seededFluids = {methane, nitrogen, carbonDioxide, oxygen};
  const int directions = 2 + static_cast<int>(seededFluids.size());
  pushActiveState(directions);
  {
    std::vector<Value> x = kernelMixture();
    GenericActive<double> rho(rho0);
    GenericActive<double> T(T0);
    rho.seed(0);
    T.seed(1);
    for (std::size_t k = 0; k < seededFluids.size(); ++k)
      x[static_cast<std::size_t>(seededFluids[k])].scalar().seed(2 + static_cast<int>(k));
    Phase::EosGerg2004 gerg;
    gerg.Qinit(rho, T, Vector(x));
    const GenericActive<double> pressure = gerg.pressure();

    for (int direction = 0; direction < directions; ++direction) {
      SCOPED_TRACE(direction);
      const auto along = [&](double step) {
        std::vector<Value> shifted = kernelMixture();
        double r = rho0, t = T0;
        if (direction == 0)
          r += step;
        else if (direction == 1)
          t += step;
        else
          shifted[static_cast<std::size_t>(seededFluids[std::size_t(direction - 2)])] = Value(
              shifted[static_cast<std::size_t>(seededFluids[std::size_t(direction - 2)])].value() +
              step);
        return evaluate(shifted, r, t).pressure;
      };
      const double h = direction == 0 ? 1e-4 : direction == 1 ? 1e-3 : 1e-5;
      const double difference = firstDerivative(along, 0.0, h);
      EXPECT_NEAR(pressure.derivative(direction), difference, 1e-6 * std::abs(difference));
    }
  }
  popActiveState();
}

// ---- the model: components matched by name ---------------------------------------------

// Test components with the critical constants of the fluids (only the
// cubic's density depends on them).
struct TestFluid {
  const char* name;
  double Tc;
  double Pc;
  double omega;
};

const TestFluid testFluids[Gerg2004Data::NC] = {
    {"methane", 190.564, 4.599e6, 0.011},         {"nitrogen", 126.192, 3.396e6, 0.037},
    {"carbon dioxide", 304.1282, 7.377e6, 0.224}, {"ethane", 305.322, 4.872e6, 0.099},
    {"propane", 369.825, 4.248e6, 0.152},         {"n-butane", 425.125, 3.796e6, 0.2},
    {"isobutane", 407.817, 3.640e6, 0.184},       {"n-pentane", 469.7, 3.370e6, 0.251},
    {"isopentane", 460.35, 3.378e6, 0.227},       {"n-hexane", 507.82, 3.034e6, 0.3},
    {"n-heptane", 540.13, 2.736e6, 0.35},         {"n-octane", 569.32, 2.497e6, 0.4},
    {"hydrogen", 33.19, 1.296e6, -0.219},         {"oxygen", 154.595, 5.043e6, 0.022},
    {"carbon monoxide", 132.8, 3.494e6, 0.045},   {"water", 647.096, 22.064e6, 0.344},
    {"helium", 5.1953, 0.2276e6, -0.39},          {"argon", 150.687, 4.863e6, -0.002},
};

// The list of the given fluids, in the given order and under the given names.
void fillFluids(const std::vector<std::pair<int, std::string>>& list) {
  components.clear();
  for (const auto& [fluid, name] : list) {
    const TestFluid& f = testFluids[fluid];
    components.add(makeComponent(name.c_str(), f.Tc, f.Pc, f.omega));
  }
}

using Gerg2004Model = Gerg2004Evaluator;

struct ModelState {
  double pressure;
  double Z;
  double delta;
  double tau;
  double density;
};

ModelState prepared(const std::vector<double>& fractions, double T, int verbosity = 0) {
  Phase::Gerg2004 model;
  model.setVerbosity(verbosity);
  model.setPhaseType(PhaseType::vapor);
  model.beta() = Value(0.05);
  Composition x(fractions);
  model.prepare(kelvin(T), x.view());
  return {model.pressure().value(), model.Z().value(), model.delta().value(), model.tau().value(),
          model.density().value()};
}

TEST_F(Gerg2004Model, KernelComponentsMapToTheirFluids) {
  fillKernelComponents();
  Phase::Gerg2004 model;
  const int expected[] = {carbonDioxide, methane, water, nitrogen, oxygen};
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(model.fluidOf(c), expected[c]) << components[c]->name();

  // Pure CO2 through the kernel list reduces by carbon dioxide's values.
  model.setPhaseType(PhaseType::vapor);
  model.beta() = Value(0.05);
  Composition x{1.0, 0.0, 0.0, 0.0, 0.0};
  model.prepare(kelvin(320.0), x.view());
  EXPECT_NEAR(model.tau().value() * 320.0, 304.1282, 1e-12);
  EXPECT_NEAR(model.density().value() / model.delta().value(), 10.624978698, 1e-12);
}

// Shuffled, and partly named by formula: the same fluids give the same
// results as the list in the GERG-2004 order.
TEST_F(Gerg2004Model, ComponentOrderAndNamesDoNotMatter) {
  std::vector<std::pair<int, std::string>> ordered;
  std::vector<double> orderedFractions;
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    ordered.push_back({i, testFluids[i].name});
    orderedFractions.push_back(0.01 * (i + 1) / 1.71);
  }
  fillFluids(ordered);
  const ModelState inOrder = prepared(orderedFractions, 300.0);

  const int shuffle[Gerg2004Data::NC] = {15, 2, 9,  0, 17, 4, 12, 7, 1,
                                         11, 5, 14, 3, 16, 8, 13, 6, 10};
  const char* formulas[Gerg2004Data::NC] = {"CH4",   "N2",    "CO2",   "C2H6",  "C3H8",  nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            "H2",    "O2",    "CO",    "H2O",   "He",    "Ar"};
  std::vector<std::pair<int, std::string>> shuffled;
  std::vector<double> shuffledFractions;
  for (int k = 0; k < Gerg2004Data::NC; ++k) {
    const int i = shuffle[k];
    const bool byFormula = formulas[i] != nullptr && k % 2 == 0;
    shuffled.push_back({i, byFormula ? formulas[i] : testFluids[i].name});
    shuffledFractions.push_back(orderedFractions[static_cast<std::size_t>(i)]);
  }
  fillFluids(shuffled);
  Phase::Gerg2004 model;
  for (int k = 0; k < Gerg2004Data::NC; ++k)
    EXPECT_EQ(model.fluidOf(k), shuffle[k]) << components[k]->name();
  const ModelState outOfOrder = prepared(shuffledFractions, 300.0);

  // The cubic's mixing sums run in another order: equal to rounding.
  const struct {
    const char* name;
    double inOrder;
    double outOfOrder;
  } results[] = {{"pressure", inOrder.pressure, outOfOrder.pressure},
                 {"Z", inOrder.Z, outOfOrder.Z},
                 {"delta", inOrder.delta, outOfOrder.delta},
                 {"tau", inOrder.tau, outOfOrder.tau}};
  for (const auto& r : results)
    EXPECT_NEAR(r.outOfOrder, r.inOrder, 1e-12 * std::abs(r.inOrder)) << r.name;
}

// "Xe" names no fluid: it adds to no entry, the other fractions are handed
// on unchanged, nothing is raised, and a level-4 trace line says so.
TEST_F(Gerg2004Model, ComponentWithoutAFluid) {
  fillKernelComponents();
  components.add(makeComponent("Xe", 289.733, 5.842e6, 0.0));
  Phase::Gerg2004 model;
  EXPECT_EQ(model.fluidOf(5), -1);
  model.setPhaseType(PhaseType::vapor);
  model.beta() = Value(0.05);
  Composition x{0.1, 0.6, 0.0, 0.05, 0.05, 0.2};
  const std::string line = "Phase::Gerg2004::prepare **** component Xe is not a GERG-2004 fluid\n";
  for (int verbosity : {1, 2}) {
    SCOPED_TRACE(verbosity);
    model.setVerbosity(verbosity);
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(model.prepare(kelvin(300.0), x.view()));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find(line) != std::string::npos, verbosity == 2) << out;
  }

  // The evaluation equals that of the list without Xe at the same state.
  const Evaluation without = evaluate(
      fluidFractions({{carbonDioxide, 0.1}, {methane, 0.6}, {nitrogen, 0.05}, {oxygen, 0.05}}),
      model.density().value(), 300.0);
  EXPECT_EQ(model.pressure().value(), without.pressure);
  EXPECT_EQ(model.Z().value(), without.Z);
  EXPECT_NEAR(model.sumx().value(), 0.8, 1e-15);
}

// The phase's properties are those of the Kwong-Redlich-Soave model driven
// the same way; the calculate_rho_ at 3e6 Pa replaces what prepare's own
// call at 101325 Pa stored.
TEST_F(Gerg2004Model, PropertiesAreThoseOfTheCubicModel) {
  fillKernelComponents();
  const Value T = kelvin(300.0);
  const Value P = pascal(3e6);
  for (PhaseType type : {PhaseType::vapor, PhaseType::liquid}) {
    SCOPED_TRACE(int(type));
    Composition x{0.1, 0.8, 0.0, 0.07, 0.03};
    Phase::Gerg2004 gerg;
    Phase::Eos<Phase::EosCubic::KwongRedlichSoave> krs;
    struct Driven {
      double P, rho, H, S, Cp;
      std::vector<double> lnphi;
    };
    const auto drive = [&](Phase::Eos<Phase::EosCubic::KwongRedlichSoave>& model) {
      model.setPhaseType(type);
      model.beta() = Value(type == PhaseType::vapor ? 0.05 : 0.6);
      model.prepare(T, x.view());
      Driven d{};
      d.P = model.calculate_P_(Value(), T, x.view(), x.sum()).value();
      d.rho = model.calculate_rho_(P, T, x.view()).value();
      d.H = model.calculate_H_(P, T, x.view()).value();
      d.S = model.calculate_S_(P, T, x.view()).value();
      d.Cp = model.calculate_Cp_(P, T, x.view()).value();
      model.preparefugacity(P, T, x.view(), x.sum());
      for (int i = 0; i < NCOMPONENTS; ++i)
        d.lnphi.push_back(model.fugacity_(i).value());
      return d;
    };
    const Driven a = drive(gerg);
    const Driven b = drive(krs);
    EXPECT_EQ(a.P, b.P);
    EXPECT_EQ(a.rho, b.rho);
    EXPECT_EQ(a.H, b.H);
    EXPECT_EQ(a.S, b.S);
    EXPECT_EQ(a.Cp, b.Cp);
    EXPECT_EQ(a.lnphi, b.lnphi);
    EXPECT_TRUE(std::isfinite(gerg.pressure().value()));
  }
}

// ---- the registered phase over the model -------------------------------------------------

using GergPhase = PhaseGeneric<Phase::Gerg2004>;

TEST_F(Gerg2004Model, GenericPhase) {
  fillKernelComponents();
  Defaults defaults("P", "test phase");
  defaults.setString("typeP", "vapor");
  auto phase = std::make_unique<GergPhase>(defaults, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(phase->type(), "PhaseGerg2004");
  EXPECT_EQ(phase->phaseType(), PhaseType::vapor);
  EXPECT_EQ(dynamic_cast<Phase::Ideal&>(phase->model()).phaseType(), PhaseType::vapor);
  EXPECT_NE(dynamic_cast<Phase::Gerg2004*>(&phase->model()), nullptr);

  const std::unique_ptr<Node> copy = phase->clone();
  auto& copied = dynamic_cast<GergPhase&>(*copy);
  EXPECT_EQ(copied.type(), "PhaseGerg2004");
  EXPECT_EQ(copied.phaseType(), PhaseType::vapor);
  EXPECT_NE(&copied.model(), &phase->model());

  components.clear();
  try {
    phase->initializeNonPersistents();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Error was thrown by function: PhaseGeneric<class "
                           "Phase::Gerg2004>::initializeNonPersistents\n"
                           "Generic Run-Time error: No components defined\n");
  }
}

} // namespace
