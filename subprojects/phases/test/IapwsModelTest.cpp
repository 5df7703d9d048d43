// The IAPWS-95 water model as a property model: estimates, the critical
// point, the order of its cached evaluations, the fugacity by component name
// and phase type, its errors, the direction count it sets, automatic against
// numerical derivatives, thermodynamic consistency at constant pressure and
// along the saturation line, and the generic phase over it.

#include "IapwsTestSupport.h"

#include "vurex/phases/Iapws95Helmholtz.h"
#include "vurex/test/ErrorMessage.h"

#include <gmock/gmock.h>

#include <functional>

namespace phasetest::iapws {
namespace {

using ::testing::HasSubstr;
using Helmholtz = Phase::Iapws95Helmholtz;

// The model calls need a composition argument even for pure water. Each entry is 1.0, so the
// vector is not normalised when NCOMPONENTS exceeds 1, and the expected values in these tests do
// not depend on its sum.
std::vector<Value> ones() {
  return std::vector<Value>(static_cast<std::size_t>(NCOMPONENTS), Value(1.0));
}

// ln phi of pure water at (delta, tau), straight from the residual energy.
double lnPhiOf(double delta, double tau) {
  // With Z = 1 + delta phir_delta, the coefficient is ln phi = phir + (Z - 1) - ln Z. It goes to 0
  // as delta goes to 0, the ideal gas, and needs a state with positive Z.
  const Phase::HelmholtzPartials phir = Helmholtz::residual(delta, tau);
  const double z = 1.0 + delta * phir.delta;
  return phir.value + delta * phir.delta - std::log(z);
}

// The pressure [Pa] at (delta, T), straight from the residual energy.
double pressureOf(double delta, double T) {
  const Phase::HelmholtzPartials phir = Helmholtz::residual(delta, Tc / T);
  // This is rho R T Z with rho = delta rhoc. R is per kilogram and in kJ, hence the factor 1000 to
  // reach Pa. At 500 K and 838.025 kg/m3 it gives about 1.000039e7 Pa.
  return 1000.0 * R * rhoc * delta * T * (1.0 + delta * phir.delta);
}

// ---- estimates -----------------------------------------------------------------------------

TEST_F(IapwsTest, LiquidEstimateFollowsTheDensityCorrelation) {
  // The rows sit on both sides of each end of the correlation. Just below 275 K the expected
  // density is a flat 1000.0 instead of 1001.8, and from 647.096 K upward it stays at 421.11.
  struct Row {
    double T;   // K
    double rho; // kg/m3
  };
  // clang-format off
  const Row rows[] = {
      {.T = 274.9,   .rho = 1000.0},
      {.T = 275.0,   .rho = 1001.8},
      {.T = 373.15,  .rho = 968.79},
      {.T = 500.0,   .rho = 829.08},
      {.T = 647.096, .rho = 421.11},
      {.T = 647.1,   .rho = 421.11},
      {.T = 900.0,   .rho = 421.11},
  };
  // clang-format on
  ActiveStateScope directions(2);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.T);
    // A new model for each row keeps the delta of the previous temperature from passing as the
    // result of this one.
    Phase::Iapws model;
    Value P = pascal(1e6);
    Value T = kelvin(row.T);
    // Both inputs are seeded although no derivative is expected: without live directions the zero
    // checks below would hold for any estimate.
    P.scalar().seed(0);
    T.scalar().seed(1);
    model.estimate(P, T, PhaseType::liquid);
    P.scalar().unseed(0);
    T.scalar().unseed(1);
    // The bound is half a unit of the second decimal, the precision of the densities in the table.
    EXPECT_NEAR(model.delta().value() * rhoc, row.rho, 0.005);
    EXPECT_TRUE(model.delta().units().isAll(0));
    // A constant: neither P nor T moves it.
    EXPECT_EQ(model.delta().scalar().derivative(0), 0.0);
    EXPECT_EQ(model.delta().scalar().derivative(1), 0.0);
  }
}

// The ideal gas gives delta proportional to P / T, so the expected slopes are delta / P and -delta
// / T. At 101325 Pa and 300 K these are about 2.24e-8 per Pa and -7.58e-6 per K.
TEST_F(IapwsTest, VapourEstimateIsTheIdealGasWithTheDerivativesOfPAndT) {
  ActiveStateScope directions(2);
  Phase::Iapws model;
  Value P = pascal(101325.0);
  Value T = kelvin(300.0);
  P.scalar().seed(0);
  T.scalar().seed(1);
  model.estimate(P, T, PhaseType::vapor);
  // The derivatives checked below are held by the model's delta, so the local inputs can be
  // unseeded as soon as the estimate is done.
  P.scalar().unseed(0);
  T.scalar().unseed(1);
  const double delta = model.delta().value();
  EXPECT_NEAR(delta, 0.00227275, 5e-9);
  EXPECT_NEAR(delta * rhoc, 0.731824, 5e-7);
  EXPECT_TRUE(model.delta().units().isAll(0));
  EXPECT_NEAR(model.delta().scalar().derivative(0), delta / 101325.0, 1e-12 * delta);
  EXPECT_NEAR(model.delta().scalar().derivative(1), -delta / 300.0, 1e-12 * delta);
}

// ---- the critical point and the cached evaluations -------------------------------------------

TEST_F(IapwsTest, NonanalyticTermsVanishAtTheCriticalPointOnly) {
  // The exact comparison with 0 also rejects not-a-number, which a division by the vanishing
  // distance from the critical point would produce.
  const Phase::HelmholtzPartials at = Helmholtz::residualTerms(1.0, 1.0, 55, 56);
  for (double partial : {at.value, at.delta, at.tau, at.deltaDelta, at.deltaTau, at.tauTau})
    EXPECT_EQ(partial, 0.0);
  // Through the model's gradient values as well.
  Phase::Iapws::Gradient delta(1.0), tau(1.0), all, analytic;
  // Entry 0 carries the direction of delta and entry 1 that of tau, each with slope 1, so the
  // entries of the result are the two first partials themselves.
  delta[0] = 1.0;
  tau[1] = 1.0;
  Phase::Iapws::phir(all, delta, tau);
  // When terms 55 and 56 contribute exact zeros, the full sum must equal terms 1 to 54 to the last
  // bit, which is why no tolerance is used.
  const Phase::HelmholtzPartials first54 = Helmholtz::residualTerms(1.0, 1.0, 1, 54);
  EXPECT_EQ(all.value().value(), first54.value);
  EXPECT_EQ(all[0].value(), first54.delta);
  EXPECT_EQ(all[1].value(), first54.tau);
  // Beside it they do not vanish.
  const Phase::HelmholtzPartials near = Helmholtz::residualTerms(1.01, 0.99, 55, 56);
  // These checks keep a zero that is meant for the single point from spreading to its
  // surroundings.
  EXPECT_NE(near.value, 0.0);
  EXPECT_NE(near.delta, 0.0);
  EXPECT_NE(near.tau, 0.0);
}

// The non-analytic terms' partials against five-point central differences
// of their value and first partials, around the critical point where they
// matter and on both sides of delta = 1 and tau = 1 (not at tau = 1 itself,
// where Delta shrinks to some 1e-13 and no difference of step 1e-5 resolves it).
TEST_F(IapwsTest, NonanalyticPartialsMatchCentralDifferences) {
  const struct {
    double delta, tau;
  } states[] = {{1.01, 0.99}, {0.9, 1.02}, {1.2, 0.98}, {0.95, 1.005}, {1.3, 1.05}, {0.98, 0.995}};
  const auto terms = [](double d, double t) { return Helmholtz::residualTerms(d, t, 55, 56); };
  for (const auto& state : states) {
    SCOPED_TRACE("delta " + std::to_string(state.delta) + ", tau " + std::to_string(state.tau));
    const Phase::HelmholtzPartials at = terms(state.delta, state.tau);
    const double h = 1e-5;
    // The function receives the offset from the state, not the coordinate. For f(e) = e the
    // weights give (-2h + 8h + 8h - 2h) / (12h) = 1. The error is of fourth order in h.
    const auto fivePoint = [h](const std::function<double(double)>& f) {
      return (-f(2 * h) + 8 * f(h) - 8 * f(-h) + f(-2 * h)) / (12 * h);
    };
    // The part to difference is passed as a plain function pointer, so the lambdas in the table
    // below must not capture anything.
    const auto byDelta = [&](double (*part)(const Phase::HelmholtzPartials&)) {
      return fivePoint([&](double e) { return part(terms(state.delta + e, state.tau)); });
    };
    const auto byTau = [&](double (*part)(const Phase::HelmholtzPartials&)) {
      return fivePoint([&](double e) { return part(terms(state.delta, state.tau + e)); });
    };
    using P = const Phase::HelmholtzPartials&;
    // The mixed partial appears twice, once as the slope of the delta partial along tau and once
    // as the slope of the tau partial along delta. An error in either first partial or in the
    // shared second one then shows separately.
    const struct {
      const char* name;
      double exact, differenced;
    } rows[] = {
        {"delta", at.delta, byDelta([](P p) { return p.value; })},
        {"tau", at.tau, byTau([](P p) { return p.value; })},
        {"deltaDelta", at.deltaDelta, byDelta([](P p) { return p.delta; })},
        {"deltaTau", at.deltaTau, byTau([](P p) { return p.delta; })},
        {"tauDelta", at.deltaTau, byDelta([](P p) { return p.tau; })},
        {"tauTau", at.tauTau, byTau([](P p) { return p.tau; })},
    };
    // The floor of 1e-3 turns the relative tolerance into an absolute one of 1e-9 where a partial
    // is close to 0.
    for (const auto& row : rows)
      EXPECT_NEAR(row.exact, row.differenced, 1e-6 * (std::fabs(row.differenced) + 1e-3))
          << row.name;
  }
}

// The molar enthalpy is u + R T (1 + delta phir_delta), and the product delta phir_delta is read
// from what a pressure evaluation left. With none made it is 0, and h - u is just R T, about
// 4.16e6 J/kmol at 500 K.
TEST_F(IapwsTest, EnthalpyBeforeAnyPressureHasNoResidualPressureTerm) {
  Phase::Iapws model;
  std::vector<Value> x = ones();
  model.initializeNonPersistents(Vector(x), Value(838.025, "kg/m3"), Value(M, "kg/kmol"));
  // No calculate_P_ stands between this and the enthalpy. Adding one would fill the cached product
  // and defeat the test.
  model.prepare(kelvin(500.0), Vector(x));
  const double h = model.calculate_H_(pascal(1e7), kelvin(500.0), Vector(x)).value();
  EXPECT_EQ(model.deltaPhirDelta().value(), 0.0);
  EXPECT_NEAR(h - model.umol().value(), 1000.0 * R * M * 500.0, 1e-9 * std::fabs(h));
}

// The heat capacity steps beside the state; the enthalpy and entropy read
// after it are still the state's own (a cache left at the volume step gave
// liquid water the enthalpy of a state some 1e-4 K warmer).
TEST_F(IapwsTest, HeatCapacityPutsBackTheStatesOwnEnergy) {
  const double T = 500.0, delta = 838.025 / rhoc;
  const auto model = modelAt(T, 838.025);
  std::vector<Value> x = ones();
  const double H = model->calculate_H_(pascal(1e7), kelvin(T), Vector(x)).value();
  const double S = model->calculate_S_(pascal(1e7), kelvin(T), Vector(x)).value();
  model->calculate_Cp_(pascal(1e7), kelvin(T), Vector(x));
  // The state must come back bit for bit, so the comparison is exact. Undoing a step by arithmetic
  // could leave a rounding error behind.
  EXPECT_EQ(model->deltaD().value().value(), delta);
  EXPECT_EQ(model->tauD().value().value(), Tc / T);
  // The caches are inspected before enthalpy and entropy are asked for again, because those calls
  // could refresh them and hide a leftover from the heat capacity.
  const double phir = model->phirCache().value().value();
  EXPECT_NEAR(phir, Helmholtz::residual(delta, Tc / T).value, 1e-13 * std::fabs(phir));
  // Entry 1 is the tau partial of the ideal part.
  EXPECT_NEAR(model->phi0Cache()[1].value(), Helmholtz::ideal(delta, Tc / T).tau, 1e-13);
  // Same caches and same state have to reproduce the earlier results exactly; a tolerance would
  // let a slightly displaced state through.
  EXPECT_EQ(model->calculate_H_(pascal(1e7), kelvin(T), Vector(x)).value(), H);
  EXPECT_EQ(model->calculate_S_(pascal(1e7), kelvin(T), Vector(x)).value(), S);
}

TEST_F(IapwsTest, InitializeNonPersistentsTakesDeltaFromTheMassDensity) {
  Phase::Iapws model;
  EXPECT_EQ(model.delta().value(), 0.0);
  std::vector<Value> x = ones();
  // The mass density is divided by the critical density: 644 / 322 = 2.
  model.initializeNonPersistents(Vector(x), Value(644.0, "kg/m3"), Value(M, "kg/kmol"));
  EXPECT_DOUBLE_EQ(model.delta().value(), 2.0);
  EXPECT_TRUE(model.delta().units().isAll(0));
  // The molar density follows from delta alone, 2 * 322 / M or about 35.7 kmol/m3. The pressure
  // and temperature passed here do not belong to that density and must not matter.
  EXPECT_DOUBLE_EQ(model.calculate_rho_(pascal(1e5), kelvin(300.0), Vector(x)).value(),
                   2.0 * 322.0 / M);
}

// ---- fugacity
// ------------------------------------------------------------------------------------

TEST_F(IapwsTest, FugacityGoesToTheComponentNamedH2OWithTheLiquidPressureRatio) {
  // A liquid held below the model's own pressure p gets ln(p / P) on top of ln phi; for P = 1e6 Pa
  // that is about ln 10.00004 = 2.3026. At or above p the term is 0, and a vapour gets none at
  // either pressure tried. Components other than the exact name H2O keep 0.
  const double T = 500.0, rho = 838.025;
  const double lnPhi = lnPhiOf(rho / rhoc, Tc / T);
  const double p = pressureOf(rho / rhoc, T);
  // smoothPositive holds a pressure at or below 0 at 4/3 of 1e-5 Pa.
  const double floor = 4e-5 / 3.0;
  struct Row {
    const char* name;
    std::vector<std::string> names;
    PhaseType type;
    double Pres;                // Pa
    std::vector<double> lnPhis; // per component
  };
  // clang-format off
  const Row rows[] = {
      {.name = "vapour in the kernel list", .names = {"CO2", "CH4", "H2O", "N2", "O2"}, .type = PhaseType::vapor,  .Pres = 1e6,  .lnPhis = {0, 0, lnPhi, 0, 0}},
      {.name = "vapour below its pressure", .names = {"H2O"},                        .type = PhaseType::vapor,  .Pres = 1e5,  .lnPhis = {lnPhi}},
      {.name = "liquid below its pressure", .names = {"CH4", "H2O"},                 .type = PhaseType::liquid, .Pres = 1e6,  .lnPhis = {0, lnPhi + std::log(p / 1e6)}},
      {.name = "liquid at no pressure",     .names = {"H2O"},                        .type = PhaseType::liquid, .Pres = -1.0, .lnPhis = {lnPhi + std::log(p / floor)}},
      {.name = "liquid at its pressure",    .names = {"H2O"},                        .type = PhaseType::liquid, .Pres = p,    .lnPhis = {lnPhi}},
      {.name = "liquid above its pressure", .names = {"H2O"},                        .type = PhaseType::liquid, .Pres = 2e7,  .lnPhis = {lnPhi}},
      {.name = "lower-case name",           .names = {"h2o", "water", "H2O "},       .type = PhaseType::liquid, .Pres = 1e6,  .lnPhis = {0, 0, 0}},
      {.name = "no water",                  .names = {"CO2", "CH4"},                 .type = PhaseType::vapor,  .Pres = 1e6,  .lnPhis = {0, 0}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The component list is shared by the whole program, so each row replaces it, and does so
    // before the model is made and its fugacities are prepared.
    components.clear();
    for (const std::string& name : row.names)
      components.add(new purecomps::water(name));
    auto model = modelAt(T, rho, row.type);
    std::vector<Value> x = ones();
    // The exact comparison of doubles is sound here: one row copies p into Pres unchanged, and the
    // other rows hold different numbers.
    if (row.Pres == p) {
      // Exactly the model's own pressure.
      const Value own = model->calculate_P_(adimensionalOne, kelvin(T), Vector(x), adimensionalOne);
      // The model's pressure is passed back to it instead of p, since the two computations may
      // differ in the last bits and the row is meant to sit exactly on the switch.
      model->preparefugacity(own, kelvin(T), Vector(x), adimensionalOne);
    } else {
      model->preparefugacity(pascal(row.Pres), kelvin(T), Vector(x), adimensionalOne);
    }
    for (std::size_t i = 0; i < row.lnPhis.size(); ++i) {
      const Value& entry = model->fugacity_(static_cast<int>(i));
      EXPECT_NEAR(entry.value(), row.lnPhis[i], 1e-12) << i;
      EXPECT_TRUE(entry.units().isAll(0)) << i;
    }
  }
}

// The fugacity belongs to the pressure of the last calculate_P_, also when a
// heat capacity was computed in between.
TEST_F(IapwsTest, FugacityAfterTheHeatCapacityIsThatOfThePressureState) {
  // The model is typed as vapour, so no pressure ratio enters and the expected value is the bare
  // lnPhiOf. The heat capacity evaluates neighbouring states, whose partials must not reach the
  // fugacity.
  const double T = 500.0, rho = 838.025;
  const auto model = modelAt(T, rho, PhaseType::vapor);
  std::vector<Value> x = ones();
  model->calculate_H_(pascal(1e7), kelvin(T), Vector(x));
  model->calculate_S_(pascal(1e7), kelvin(T), Vector(x));
  model->calculate_Cp_(pascal(1e7), kelvin(T), Vector(x));
  model->preparefugacity(pascal(1e7), kelvin(T), Vector(x), adimensionalOne);
  EXPECT_NEAR(model->fugacity_(0).value(), lnPhiOf(rho / rhoc, Tc / T), 1e-13);
}

// ---- errors and the direction count ---------------------------------------------------------

TEST_F(IapwsTest, UnitErrorsNameTheOperation) {
  // Each row breaks the units of one argument and leaves the rest valid, so the error has to come
  // from the operation named. The newline closing each expected text makes the match cover the
  // full function name.
  std::vector<Value> x = ones();
  struct Row {
    const char* name;
    std::function<void(Phase::Iapws&)> run;
    const char* caller;
  };
  const Row rows[] = {
      {"pressure before any density",
       [&](Phase::Iapws& m) {
         // This row leaves delta as a new model has it, where the others assign a dimensionless
         // 2.0 first.
         m.calculate_P_(adimensionalOne, kelvin(300.0), Vector(x), adimensionalOne);
       },
       "Called from function: Phase::Iapws::calculate_P_\n"},
      {"density that is no mass density",
       [&](Phase::Iapws& m) {
         m.delta() = Value(2.0);
         m.initializeNonPersistents(Vector(x), kelvin(300.0), Value(M, "kg/kmol"));
       },
       "Called from function: Phase::Iapws::initializeNonPersistents\n"},
      {"vapour estimate from a temperature for a pressure",
       [&](Phase::Iapws& m) {
         m.delta() = Value(2.0);
         m.estimate(kelvin(300.0), kelvin(300.0), PhaseType::vapor);
       },
       "Called from function: Phase::Iapws::estimate\n"},
      {"liquid ratio against a temperature",
       [&](Phase::Iapws& m) {
         m.delta() = Value(2.0);
         // The pressure has to succeed first, so that preparefugacity is the call that meets the
         // temperature passed in place of a pressure.
         m.calculate_P_(adimensionalOne, kelvin(300.0), Vector(x), adimensionalOne);
         m.preparefugacity(kelvin(300.0), kelvin(300.0), Vector(x), adimensionalOne);
       },
       "Called from function: Phase::Iapws::preparefugacity\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Phase::Iapws model;
    // The last row depends on the liquid type: the ratio of the model's pressure to the requested
    // one, where the units clash, is a matter of the liquid alone.
    model.setPhaseType(PhaseType::liquid);
    const std::string message = messageOf([&] { row.run(model); });
    EXPECT_THAT(message, HasSubstr("Unit"));
    EXPECT_THAT(message, HasSubstr(row.caller));
  }
}

// ---- derivatives
// -----------------------------------------------------------------------------------

// Pressure, enthalpy, entropy and ln phi of a vapour-typed model at T and
// delta, with delta and T seeded as the solver's directions 0 and 1.
std::array<GenericActive<double>, 4> propertiesAt(double T, double delta) {
  // The scope has to be open before anything is seeded, and it must hold two directions, one for
  // delta and one for T.
  ActiveStateScope directions(2);
  Phase::Iapws model;
  model.setPhaseType(PhaseType::vapor);
  std::vector<Value> x = ones();
  model.delta() = Value(delta);
  Value temperature = kelvin(T);
  // Seeding follows the assignment of delta, because assigning a new value afterwards would
  // replace the seeded one.
  model.delta().scalar().seed(0);
  temperature.scalar().seed(1);
  // Pressure comes first: the enthalpy and the fugacity both use what this call leaves in the
  // model. The braces below then evaluate enthalpy before entropy, as list initialisation runs
  // from left to right.
  const Value P = model.calculate_P_(adimensionalOne, temperature, Vector(x), adimensionalOne);
  std::array<GenericActive<double>, 4> result{
      P.scalar(), model.calculate_H_(P, temperature, Vector(x)).scalar(),
      model.calculate_S_(P, temperature, Vector(x)).scalar(), GenericActive<double>()};
  // With the vapour type this gives the plain ln phi at (delta, T). A liquid type could add a
  // pressure ratio and change the function being differentiated.
  model.preparefugacity(P, temperature, Vector(x), adimensionalOne);
  result[3] = model.fugacity_(0).scalar();
  model.delta().scalar().unseed(0);
  temperature.scalar().unseed(1);
  return result;
}

TEST_F(IapwsTest, AutomaticDerivativesMatchCentralDifferences) {
  const struct {
    double T;
    double rho;
  } states[] = {{300.0, 996.556}, {300.0, 1188.202}, {500.0, 0.435},  {500.0, 838.025},
                {647.0, 358.0},   {900.0, 0.241},    {900.0, 52.615}, {900.0, 870.769}};
  const char* names[] = {"p", "hmol", "smol", "ln phi"};
  for (const auto& state : states) {
    const double delta = state.rho / rhoc;
    SCOPED_TRACE(std::to_string(state.T) + " K, delta " + std::to_string(delta));
    const auto automatic = propertiesAt(state.T, delta);
    // Five-point central differences: the liquid's ln Z moves fast with
    // delta and T, and near the critical point dp/d delta is small beside
    // the rounding of p, so the stencil is of fourth order.
    const auto fivePoint = [](const std::function<std::array<GenericActive<double>, 4>(double)>& f,
                              double x, std::size_t k) {
      // The step is relative to the variable, so 3e-4 K at 300 K, and suits a dilute gas as well
      // as a dense liquid.
      const double h = 1e-6 * x;
      // Each call evaluates all four properties afresh and picks number k, so one stencil serves
      // every property and both variables.
      return (-f(x + 2 * h)[k].value() + 8 * f(x + h)[k].value() - 8 * f(x - h)[k].value() +
              f(x - 2 * h)[k].value()) /
             (12 * h);
    };
    for (std::size_t k = 0; k < 4; ++k) {
      const double byDelta =
          fivePoint([&](double d) { return propertiesAt(state.T, d); }, delta, k);
      const double byT = fivePoint([&](double t) { return propertiesAt(t, delta); }, state.T, k);
      // Relative to the derivative, with a floor for the rounding of the
      // differenced values.
      const double scaleDelta = std::fabs(byDelta) + 1e-2 * std::fabs(automatic[k].value()) / delta;
      const double scaleT = std::fabs(byT) + 1e-2 * std::fabs(automatic[k].value()) / state.T;
      EXPECT_NEAR(automatic[k].derivative(0), byDelta, 1e-6 * scaleDelta) << names[k];
      EXPECT_NEAR(automatic[k].derivative(1), byT, 1e-6 * scaleT) << names[k];
    }
  }
}

// ---- consistency
// ---------------------------------------------------------------------------------

// The reduced density at which the model's pressure is P [Pa] at T [K],
// by Newton steps from `start`.
double deltaAt(double P, double T, double start) {
  // Below the critical temperature one pressure can belong to several densities, and the start
  // decides which is found: at 500 K, 2.6 leads to the liquid and 0.014 to the steam.
  double delta = start;
  for (int k = 0; k < 50; ++k) {
    const auto p = propertiesAt(T, delta)[0];
    // Direction 0 is delta, so derivative(0) is dp/d delta at constant T and the step is the plain
    // Newton one.
    const double step = (p.value() - P) / p.derivative(0);
    delta -= step;
    // The loop may also end through its limit of 50 steps. The last delta is returned in either
    // case, without a sign of whether it converged.
    if (std::fabs(step) < 1e-15 * delta) break;
  }
  return delta;
}

struct AtPressure {
  double h;  // J/kmol
  double s;  // J/(kmol K)
  double cp; // J/(kmol K)
  double v;  // m3/kmol
};

AtPressure atPressure(double P, double T, double start) {
  const double delta = deltaAt(P, T, start);
  // modelAt takes a mass density, hence the conversion from the reduced one.
  const auto model = modelAt(T, delta * rhoc);
  std::vector<Value> x = ones();
  AtPressure a{};
  a.h = model->calculate_H_(pascal(P), kelvin(T), Vector(x)).value();
  a.s = model->calculate_S_(pascal(P), kelvin(T), Vector(x)).value();
  a.cp = model->calculate_Cp_(pascal(P), kelvin(T), Vector(x)).value();
  // Read after the heat capacity, the density also depends on that call having restored the state.
  a.v = 1.0 / model->calculate_rho_(pascal(P), kelvin(T), Vector(x)).value();
  return a;
}

// At constant pressure both dh/dT and T ds/dT equal cp, and at constant temperature the Gibbs
// energy h - T s has the slope v in pressure. This ties four separately computed properties
// together without reference values.
TEST_F(IapwsTest, HeatCapacityEntropyAndVolumeAreConsistentAtConstantPressure) {
  struct Row {
    const char* name;
    double P;     // Pa
    double T;     // K
    double start; // delta
    // The tolerance is ten times wider near the critical point, where cp changes steeply with
    // temperature.
    double cpTolerance;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "cold liquid",       .P = 1e5,      .T = 300.0, .start = 3.1,   .cpTolerance = 1e-5},
      {.name = "hot liquid",        .P = 1e7,      .T = 500.0, .start = 2.6,   .cpTolerance = 1e-5},
      {.name = "steam",             .P = 1e6,      .T = 500.0, .start = 0.014, .cpTolerance = 1e-5},
      {.name = "supercritical gas", .P = 2e7,      .T = 900.0, .start = 0.16,  .cpTolerance = 1e-5},
      {.name = "near critical",     .P = 25e6,     .T = 660.0, .start = 1.5,   .cpTolerance = 1e-4},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const AtPressure mid = atPressure(row.P, row.T, row.start);
    const double hT = 1e-3;
    // Each neighbour solves for its own density at the same pressure. Reusing the density of the
    // middle state would follow a line of constant volume, whose enthalpy slope is not cp.
    const AtPressure warmer = atPressure(row.P, row.T + hT, row.start);
    const AtPressure cooler = atPressure(row.P, row.T - hT, row.start);
    EXPECT_NEAR((warmer.h - cooler.h) / (2.0 * hT), mid.cp, row.cpTolerance * mid.cp);
    EXPECT_NEAR(row.T * (warmer.s - cooler.s) / (2.0 * hT), mid.cp, row.cpTolerance * mid.cp);
    // dG/dP = V at constant T.
    const double hP = 1e-4 * row.P;
    const AtPressure higher = atPressure(row.P + hP, row.T, row.start);
    const AtPressure lower = atPressure(row.P - hP, row.T, row.start);
    // The same T multiplies both entropies because only the pressure differs between the two
    // states.
    const double dGdP = ((higher.h - row.T * higher.s) - (lower.h - row.T * lower.s)) / (2.0 * hP);
    EXPECT_NEAR(dGdP, mid.v, 1e-6 * mid.v);
  }
}

// The saturation state at T: equal pressures and equal ln phi + ln p of a
// liquid and a vapour, by Newton steps in both reduced densities.
struct Saturation {
  double p;      // Pa
  double hL, hV; // J/kmol
  double vL, vV; // m3/kmol
};

// The two starts must differ. If both densities were equal, the two rows of the Jacobian would be
// proportional, det would be 0 and the steps undefined. The pressures met on the way must also be
// positive for their logarithms.
Saturation saturationAt(double T, double deltaL, double deltaV) {
  for (int k = 0; k < 50; ++k) {
    const auto liquid = propertiesAt(T, deltaL);
    const auto vapour = propertiesAt(T, deltaV);
    // f1 = pL/pV - 1, f2 = (ln phiL + ln pL) - (ln phiV + ln pV).
    const double f1 = liquid[0].value() / vapour[0].value() - 1.0;
    // Equal ln phi + ln p means equal fugacity, the condition for the phases to coexist at the
    // shared T.
    const double f2 = liquid[3].value() + std::log(liquid[0].value()) - vapour[3].value() -
                      std::log(vapour[0].value());
    // The Jacobian of (f1, f2) by (deltaL, deltaV). Each phase depends on its own density alone,
    // so the first column has liquid derivatives and the second those of the vapour.
    const double a11 = liquid[0].derivative(0) / vapour[0].value();
    const double a12 =
        -liquid[0].value() * vapour[0].derivative(0) / (vapour[0].value() * vapour[0].value());
    const double a21 = liquid[3].derivative(0) + liquid[0].derivative(0) / liquid[0].value();
    const double a22 = -vapour[3].derivative(0) - vapour[0].derivative(0) / vapour[0].value();
    const double det = a11 * a22 - a12 * a21;
    // The 2 by 2 system is solved by Cramer's rule, and both steps come from the same old
    // densities before either one is changed.
    const double stepL = (f1 * a22 - f2 * a12) / det;
    const double stepV = (a11 * f2 - a21 * f1) / det;
    deltaL -= stepL;
    deltaV -= stepV;
    if (std::fabs(stepL) < 1e-14 * deltaL && std::fabs(stepV) < 1e-14 * deltaV) break;
  }
  // The values inside the loop belong to the densities before the last step, so both phases are
  // evaluated once more at the final ones.
  const auto liquid = propertiesAt(T, deltaL);
  const auto vapour = propertiesAt(T, deltaV);
  // M / rhoc is the molar volume at delta = 1; dividing it by a reduced density gives the volume
  // of that phase.
  const double v = M / rhoc;
  return {vapour[0].value(), liquid[1].value(), vapour[1].value(), v / deltaL, v / deltaV};
}

// Clapeyron: dpsat/dT = (h'' - h') / (T (v'' - v')), with the saturation
// found from equal fugacities.
TEST_F(IapwsTest, SaturationFromEqualFugacitiesObeysClapeyron) {
  struct Row {
    double T;      // K
    double deltaL; // start: the published saturated densities
    double deltaV;
    double psat; // MPa, published
  };
  // clang-format off
  const Row rows[] = {
      {.T = 275.0, .deltaL = 999.887406 / rhoc, .deltaV = 0.00550664919 / rhoc, .psat = 0.000698451167},
      {.T = 450.0, .deltaL = 890.341250 / rhoc, .deltaV = 4.81200360 / rhoc,    .psat = 0.932203564},
      {.T = 625.0, .deltaL = 567.090385 / rhoc, .deltaV = 118.290280 / rhoc,    .psat = 16.9082693},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.T);
    const Saturation mid = saturationAt(row.T, row.deltaL, row.deltaV);
    // The published pressure is in MPa, and a deviation of two units in its last printed digit is
    // accepted.
    EXPECT_NEAR(mid.p * 1e-6, row.psat, 2.0 * lastDigit(row.psat));
    const double h = 1e-3;
    // The neighbours are solved anew from the same starting densities, which stay close enough for
    // a shift of 1e-3 K.
    const Saturation warmer = saturationAt(row.T + h, row.deltaL, row.deltaV);
    const Saturation cooler = saturationAt(row.T - h, row.deltaL, row.deltaV);
    const double slope = (warmer.p - cooler.p) / (2.0 * h);
    // At 450 K the published values give 2025.249 kJ/kg over 450 K * 0.206690 m3/kg, about 21.8
    // kPa/K. The molar mass cancels, so molar quantities give the same slope.
    const double clapeyron = (mid.hV - mid.hL) / (row.T * (mid.vV - mid.vL));
    EXPECT_NEAR(slope, clapeyron, 1e-6 * clapeyron);
  }
}

// ---- trace lines
// -----------------------------------------------------------------------------------

TEST_F(IapwsTest, TraceLinesOfTheOperations) {
  std::vector<Value> x = ones();
  const Value P = pascal(1e7), T = kelvin(500.0);
  // All rows share this model and run in table order. The estimate stands last because it replaces
  // delta with 829.08 / 322 = 2.5747, which would change the results of the other rows.
  const auto model = modelAt(500.0, 838.025);
  struct Row {
    const char* what;
    std::function<void()> run;
    // Each text is only the beginning of a line, so the digits and units that follow are left
    // open.
    std::vector<std::string> lines; // line starts at verbosity 4
  };
  const std::string head = "Phase::Iapws::";
  // clang-format off
  const Row rows[] = {
      {"density from the store", [&] { model->initializeNonPersistents(Vector(x), Value(838.025, "kg/m3"), Value(M, "kg/kmol")); },
       {head + "initializeNonPersistents *** Entered", head + "initializeNonPersistents **** Done, delta = 2.6025"}},
      {"pressure", [&] { model->calculate_P_(adimensionalOne, T, Vector(x), adimensionalOne); },
       {head + "calculate_P_ *** Entered", head + "calculate_P_ **** Done, P = 10000385"}},
      {"enthalpy", [&] { model->calculate_H_(P, T, Vector(x)); },
       {head + "calculate_H_ *** Entered", head + "calculate_H_ **** Done, hmol_ = "}},
      {"entropy", [&] { model->calculate_S_(P, T, Vector(x)); },
       {head + "calculate_S_ *** Entered", head + "calculate_S_ **** Done, smol_ = "}},
      {"heat capacity", [&] { model->calculate_Cp_(P, T, Vector(x)); },
       {head + "calculate_Cp_ *** Entered", head + "calculate_Cp_ **** Done, cpmol_ = "}},
      {"liquid fugacity", [&] { model->preparefugacity(P, T, Vector(x), adimensionalOne); },
       {head + "preparefugacity *** Entered", head + "preparefugacity **** P / Pres = 1.00003858"}},
      {"estimate", [&] { model->estimate(P, T, PhaseType::liquid); },
       {head + "estimate *** Entered with T = 500 K", head + "estimate **** Done, delta = 2.5747"}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const int saved = globalVerbosity;
    globalVerbosity = 4;
    testing::internal::CaptureStdout();
    row.run();
    // The verbosity is global and goes back right after the run, before any check can print or
    // later code can trace.
    globalVerbosity = saved;
    // The newline put in front lets the first captured line match the same pattern as the others,
    // a newline followed by the text, so a text in the middle of a line does not count.
    const std::string out = "\n" + testing::internal::GetCapturedStdout();
    for (const std::string& line : row.lines)
      EXPECT_NE(out.find("\n" + line), std::string::npos) << line << " in\n" << out;
  }
}

// ---- the generic phase over the model ----------------------------------------------------------

TEST_F(IapwsTest, GenericPhaseIsALiquidPhaseIapwsOverTheModel) {
  Defaults defaults("W", "water");
  defaults.setString("typeP", "liquid");
  PhaseGeneric<Phase::Iapws> phase(defaults, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(phase.type(), "PhaseIapws");
  EXPECT_EQ(phase.phaseType(), PhaseType::liquid);
  // A cast to a reference throws if the phase holds another model type, so the test stops here
  // instead of going on with a null pointer.
  auto& model = dynamic_cast<Phase::Iapws&>(phase.model());
  EXPECT_EQ(model.phaseType(), PhaseType::liquid);
  // The phase hands its own rho to the model, which gives delta = 966 / 322 = 3.
  phase.rho = Value(966.0, "kg/m3");
  phase.initializeNonPersistents();
  EXPECT_DOUBLE_EQ(model.delta().value(), 3.0);

  phase.rho = Value(644.0, "kg/m3");
  // With an empty component list the call must raise before the model is touched. The density was
  // changed to 644 first, so a delta of 2 instead of 3 afterwards would reveal an update made
  // ahead of the check.
  components.clear();
  EXPECT_EQ(messageOf([&] { phase.initializeNonPersistents(); }),
            "Error was thrown by function: PhaseGeneric<class Phase::Iapws>::"
            "initializeNonPersistents\nGeneric Run-Time error: No components defined\n");
  EXPECT_DOUBLE_EQ(model.delta().value(), 3.0);
}

} // namespace
} // namespace phasetest::iapws
