// IAPWS-95 against the check values published with the formulation: the
// Helmholtz energy and its derivatives at one state, pressure, entropy and
// isochoric heat capacity at eleven single-phase states, the saturation
// states with their equal fugacities, and the isobaric heat capacity against
// the one the automatic derivatives of p and u give.

#include "Iapws95CheckStates.h"
#include "IapwsTestSupport.h"

#include "vurex/phases/Iapws95States.h"

#include <optional>

namespace phasetest::iapws {
namespace {

using Gradient = Phase::Iapws::Gradient;

// ---- the Helmholtz energy ------------------------------------------------------------------

// phi0 and phir at (delta, tau) with delta and tau seeded as the solver's
// directions 0 and 1, so that the derivatives of the two entries are the
// second partials.
struct Evaluation {
  Gradient phi0;
  Gradient phir;
};

Evaluation evaluateSeeded(double delta, double tau) {
  ActiveStateScope directions(2);
  Gradient d(delta);
  Gradient t(tau);
  d[0] = 1.0;
  t[1] = 1.0;
  d.value().seed(0);
  t.value().seed(1);
  Evaluation e;
  Phase::Iapws::phi0(e.phi0, d, t);
  Phase::Iapws::phir(e.phir, d, t);
  d.value().unseed(0);
  t.value().unseed(1);
  return e;
}

TEST_F(IapwsTest, HelmholtzEnergyAndItsDerivativesAtTheCheckState) {
  const Evaluation e = evaluateSeeded(838.025 / rhoc, Tc / 500.0);
  struct Row {
    const char* name;
    double computed;
    double published;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "phi0",             .computed = e.phi0.value().value(),     .published = 2.04797733},
      {.name = "phi0_delta",       .computed = e.phi0[0].value(),          .published = 0.384236747},
      {.name = "phi0_tau",         .computed = e.phi0[1].value(),          .published = 9.04611106},
      {.name = "phi0_deltadelta",  .computed = e.phi0[0].derivative(0),    .published = -0.147637878},
      {.name = "phi0_tautau",      .computed = e.phi0[1].derivative(1),    .published = -1.93249185},
      {.name = "phir",             .computed = e.phir.value().value(),     .published = -3.42693206},
      {.name = "phir_delta",       .computed = e.phir[0].value(),          .published = -0.364366650},
      {.name = "phir_tau",         .computed = e.phir[1].value(),          .published = -5.81403435},
      {.name = "phir_deltadelta",  .computed = e.phir[0].derivative(0),    .published = 0.856063701},
      {.name = "phir_tautau",      .computed = e.phir[1].derivative(1),    .published = -2.23440737},
      {.name = "phir_deltatau",    .computed = e.phir[0].derivative(1),    .published = -1.12176915},
      {.name = "phir_taudelta",    .computed = e.phir[1].derivative(0),    .published = -1.12176915},
  };
  // clang-format on
  for (const Row& row : rows)
    EXPECT_NEAR(row.computed, row.published, lastDigit(row.published)) << row.name;
  // The ideal part has no mixed derivative.
  EXPECT_EQ(e.phi0[0].derivative(1), 0.0);
  EXPECT_EQ(e.phi0[1].derivative(0), 0.0);
}

// ---- single-phase states -------------------------------------------------------------------

using iapws95check::SinglePhaseState;
using iapws95check::singlePhaseStates;

std::string nameOf(const SinglePhaseState& state) {
  return std::to_string(state.T) + " K, " + std::to_string(state.rho) + " kg/m3";
}

// Properties of a state with T and delta seeded as the solver's directions 0
// and 1: pressure, energy, enthalpy and entropy carry their partial
// derivatives.
struct SeededState {
  std::unique_ptr<Phase::Iapws> model;
  GenericActive<double> p;     // Pa
  GenericActive<double> umol;  // J/kmol
  GenericActive<double> smol;  // J/(kmol K)
  GenericActive<double> cpmol; // J/(kmol K)
};

SeededState seededState(double T, double rho) {
  ActiveStateScope directions(2);
  SeededState state;
  state.model = std::make_unique<Phase::Iapws>();
  Phase::Iapws& model = *state.model;
  std::vector<Value> x(static_cast<std::size_t>(NCOMPONENTS), Value(1.0));
  model.initializeNonPersistents(Vector(x), Value(rho, "kg/m3"), Value(M, "kg/kmol"));
  Value temperature = kelvin(T);
  temperature.scalar().seed(0);
  model.delta().scalar().seed(1);
  state.p = model.calculate_P_(adimensionalOne, temperature, Vector(x), adimensionalOne).scalar();
  model.calculate_H_(pascal(state.p.value()), temperature, Vector(x));
  state.umol = model.umol().scalar();
  state.smol = model.calculate_S_(pascal(state.p.value()), temperature, Vector(x)).scalar();
  state.cpmol = model.calculate_Cp_(pascal(state.p.value()), temperature, Vector(x)).scalar();
  temperature.scalar().unseed(0);
  model.delta().scalar().unseed(1);
  return state;
}

TEST_F(IapwsTest, PressureEntropyAndIsochoricHeatCapacityAtTheCheckStates) {
  for (const SinglePhaseState& row : singlePhaseStates) {
    SCOPED_TRACE(nameOf(row));
    const SeededState state = seededState(row.T, row.rho);
    const double p = state.p.value() * 1e-6;
    const double s = state.smol.value() / M * 1e-3;
    const double cv = state.umol.derivative(0) / M * 1e-3;
    EXPECT_NEAR(p, row.p, lastDigit(row.p));
    EXPECT_NEAR(s, row.s, lastDigit(row.s));
    EXPECT_NEAR(cv, row.cv, lastDigit(row.cv));
  }
}

// cp = cv + T (dp/dT)^2 / (rho^2 dp/drho), from the automatic derivatives.
double exactCp(const SeededState& state, double T, double rho) {
  const double cv = state.umol.derivative(0) / M;           // J/(kg K)
  const double dpdT = state.p.derivative(0);                // Pa/K
  const double dpdrho = state.p.derivative(1) / rhoc;       // Pa m3/kg
  return M * (cv + T * dpdT * dpdT / (rho * rho * dpdrho)); // J/(kmol K)
}

// The phase model's cp and the plain-number states' are one formula: the
// same to the bit, the published cp at the check state (4.6022245 kJ/(kg K),
// from the published derivatives of the Helmholtz energy), and at the
// single-phase check states the cp of the automatic derivatives of p and u.
TEST_F(IapwsTest, HeatCapacityIsTheExactOneOnBothNumberTypes) {
  using States = Phase::Iapws95States;
  const SeededState check = seededState(500.0, 838.025);
  EXPECT_NEAR(check.cpmol.value() / M * 1e-3, 4.6022245, 1e-7 * 4.6022245);
  for (const SinglePhaseState& row : singlePhaseStates) {
    SCOPED_TRACE(nameOf(row));
    const SeededState state = seededState(row.T, row.rho);
    const double exact = exactCp(state, row.T, row.rho);
    EXPECT_NEAR(state.cpmol.value(), exact, 1e-9 * exact);
    EXPECT_EQ(States::isobaricHeatCapacity(row.rho / rhoc, row.T), state.cpmol.value());
  }
}

// cp's derivatives along seeded T and delta (phi's third partials, which the
// model differences from the second ones) against fourth-order central
// differences of the plain cp in T and in rho (relative step 1e-5); near the
// critical point (647 K) too, where cp changes fastest.
TEST_F(IapwsTest, HeatCapacityCarriesItsDerivativesByTemperatureAndDensity) {
  using States = Phase::Iapws95States;
  const auto fourthOrder = [](const auto& f, double x, double h) {
    return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
  };
  for (const SinglePhaseState& row : singlePhaseStates) {
    SCOPED_TRACE(nameOf(row));
    const SeededState state = seededState(row.T, row.rho);
    const double delta = row.rho / rhoc;
    const double byT = fourthOrder([&](double T) { return States::isobaricHeatCapacity(delta, T); },
                                   row.T, 1e-5 * row.T);
    const double byDelta = fourthOrder(
        [&](double d) { return States::isobaricHeatCapacity(d, row.T); }, delta, 1e-5 * delta);
    EXPECT_NEAR(state.cpmol.derivative(0), byT, 1e-5 * std::fabs(byT));
    EXPECT_NEAR(state.cpmol.derivative(1), byDelta, 1e-5 * std::fabs(byDelta));
  }
}

// ---- against an independent implementation -----------------------------------------------

// Water at (T, P) on the branch of its phase against python3-iapws (Debian's
// package, not this project's code; iapws95_property_reference.py prints the
// rows): compressed liquid, vapour, both sides of the saturation 0.01 K off
// it at 1 to 22 MPa, supercritical. The density root and the phase model's
// h, s and cp agree to 1e-8, and the plain-number states give the model's
// numbers to the bit.
TEST_F(IapwsTest, PropertiesAgreeWithAnIndependentImplementation) {
  using States = Phase::Iapws95States;
  constexpr auto vapour = States::Branch::vapour;
  constexpr auto liquid = States::Branch::liquid;
  struct Row {
    double T, P;           // K, MPa
    States::Branch branch; // a supercritical "liquid" is denser than 322 kg/m3
    double rho, h, s, cp;  // kg/m3, kJ/kg, kJ/(kg K), kJ/(kg K)
  };
  // clang-format off
  const Row rows[] = {
      {300.0, 1.0, liquid, 996.9600226950615, 113.48204749206573, 0.39281390289326756, 4.178103605594258},
      {350.0, 10.0, liquid, 978.0890341909637, 329.78612848164437, 1.031677227999316, 4.173435098937311},
      {450.0, 5.0, liquid, 892.9869127290976, 751.2830057936291, 2.10323492106268, 4.375474032217616},
      {400.0, 0.1, vapour, 0.5476054152259426, 2730.4271568027093, 7.502525471863245, 2.0077579608546885},
      {500.0, 1.0, vapour, 4.532294271839078, 2891.2182989588896, 6.824994379140851, 2.2794779264396876},
      {600.0, 5.0, vapour, 20.393170853075997, 3005.8651934927543, 6.347796015583404, 2.8334046524090994},
      {453.01800788352216, 1.0, liquid, 887.1400983020658, 762.4710251373795, 2.13796724640746, 4.404443332907454},
      {453.03800788352214, 1.0, vapour, 5.1448805244077445, 2777.135716511243, 6.585075717649846, 2.7111163828961327},
      {537.0807189132946, 5.0, liquid, 777.3861089151548, 1154.591088037911, 2.9209007448864055, 5.036686235177133},
      {537.1007189132946, 5.0, vapour, 25.349964198439835, 2794.2496137940666, 5.973752821434368, 4.437214163635239},
      {584.1371409467571, 10.0, liquid, 688.4501674320015, 1408.0026627307734, 3.360543064249591, 6.123197118195834},
      {584.1571409467571, 10.0, vapour, 55.4584121420786, 2725.5638014291044, 5.616072592134467, 7.138612138718759},
      {615.295391972796, 15.0, liquid, 603.5643266414138, 1610.1152753676138, 3.6844203175490082, 8.510832210353865},
      {615.315391972796, 15.0, vapour, 96.71068462284052, 2610.8267340279062, 5.31078581181882, 12.95709880132939},
      {638.8892418091502, 20.0, liquid, 490.35504233477315, 1826.9835928730793, 4.015240450739332, 22.930492305965544},
      {638.9092418091502, 20.0, vapour, 170.38026720361174, 2412.800222546338, 4.932155946939871, 45.320812604989975},
      {646.8453974848326, 22.0, liquid, 376.3003017822225, 2002.5418110172216, 4.280944629985585, 660.2696717363648},
      {646.8653974848326, 22.0, vapour, 267.7866943281305, 2186.924911467719, 4.565989890114682, 1054.4613318277648},
      {650.0, 25.0, liquid, 488.8460341015236, 1876.3520773487382, 4.07600714948261, 15.70087926710466},
      {700.0, 30.0, vapour, 184.23678566070026, 2631.4398235883914, 5.1753806053138005, 10.351184260689418},
      {800.0, 50.0, vapour, 218.07030506258386, 2898.4924671644185, 5.399906259729842, 5.904148815659948},
      {1000.0, 100.0, vapour, 265.44559211797866, 3440.122556371826, 5.774875282720096, 3.9787602868538006},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.P) + " MPa");
    const std::optional<double> delta = States::densityRoot(row.branch, row.T, row.P * 1e6);
    ASSERT_TRUE(delta.has_value());
    const double rho = *delta * rhoc;
    EXPECT_NEAR(rho, row.rho, 1e-8 * row.rho);
    const auto model =
        modelAt(row.T, rho, row.branch == vapour ? PhaseType::vapor : PhaseType::liquid);
    std::vector<Value> x(1, Value(1.0));
    const Value P = pascal(row.P * 1e6), T = kelvin(row.T);
    const double h = model->calculate_H_(P, T, Vector(x)).value();
    const double s = model->calculate_S_(P, T, Vector(x)).value();
    const double cp = model->calculate_Cp_(P, T, Vector(x)).value();
    EXPECT_NEAR(h / M * 1e-3, row.h, 1e-8 * std::fabs(row.h));
    EXPECT_NEAR(s / M * 1e-3, row.s, 1e-8 * std::fabs(row.s));
    EXPECT_NEAR(cp / M * 1e-3, row.cp, 1e-8 * row.cp);
    EXPECT_EQ(States::enthalpy(*delta, row.T), h);
    EXPECT_EQ(States::entropy(*delta, row.T), s);
    EXPECT_EQ(States::isobaricHeatCapacity(*delta, row.T), cp);
  }
}

// ---- saturation ------------------------------------------------------------------------------

using iapws95check::SaturationState;
using iapws95check::saturationStates;

struct PhaseAtSaturation {
  double p;      // Pa
  double h;      // kJ/kg
  double s;      // kJ/(kg K)
  double lnPhiP; // ln phi + ln p, p in Pa
};

// One phase at its density, with the fugacity at its own model pressure.
PhaseAtSaturation phaseAt(double T, double rho, PhaseType type) {
  const auto model = modelAt(T, rho, type);
  std::vector<Value> x(1, Value(1.0));
  const Value P = model->calculate_P_(adimensionalOne, kelvin(T), Vector(x), adimensionalOne);
  const double h = model->calculate_H_(P, kelvin(T), Vector(x)).value() / M * 1e-3;
  const double s = model->calculate_S_(P, kelvin(T), Vector(x)).value() / M * 1e-3;
  model->preparefugacity(P, kelvin(T), Vector(x), adimensionalOne);
  return {P.value(), h, s, model->fugacity_(0).value() + std::log(P.value())};
}

TEST_F(IapwsTest, SaturationStatesHaveThePublishedPropertiesAndEqualFugacities) {
  for (const SaturationState& row : saturationStates) {
    SCOPED_TRACE(std::to_string(row.T) + " K");
    const PhaseAtSaturation liquid = phaseAt(row.T, row.rhoLiquid, PhaseType::liquid);
    const PhaseAtSaturation vapour = phaseAt(row.T, row.rhoVapour, PhaseType::vapor);
    EXPECT_NEAR(liquid.lnPhiP, vapour.lnPhiP, 1e-8);
    if (row.psat == 0.0) continue;
    EXPECT_NEAR(vapour.p * 1e-6, row.psat, lastDigit(row.psat));
    EXPECT_NEAR(liquid.h, row.hLiquid, lastDigit(row.hLiquid));
    EXPECT_NEAR(vapour.h, row.hVapour, lastDigit(row.hVapour));
    EXPECT_NEAR(liquid.s, row.sLiquid, lastDigit(row.sLiquid));
    EXPECT_NEAR(vapour.s, row.sVapour, lastDigit(row.sVapour));
  }
}

// The saturation solved from the Maxwell condition (started from the
// auxiliary equations) reproduces the published table, at T and inverted at
// the published pressure.
TEST_F(IapwsTest, MaxwellSaturationReproducesThePublishedTable) {
  using States = Phase::Iapws95States;
  for (const SaturationState& row : saturationStates) {
    SCOPED_TRACE(std::to_string(row.T) + " K");
    const auto atT = States::saturationAtT(row.T);
    ASSERT_TRUE(atT.has_value());
    EXPECT_NEAR(atT->deltaV * 322.0, row.rhoVapour, lastDigit(row.rhoVapour));
    EXPECT_NEAR(atT->deltaL * 322.0, row.rhoLiquid, lastDigit(row.rhoLiquid));
    if (row.psat == 0.0) continue;
    EXPECT_NEAR(atT->p * 1e-6, row.psat, lastDigit(row.psat));
    const auto atP = States::saturationAtP(row.psat * 1e6);
    ASSERT_TRUE(atP.has_value());
    EXPECT_NEAR(atP->T, row.T, 1e-7 * row.T);
  }
  EXPECT_FALSE(States::saturationAtP(23e6).has_value());
}

// A density is a phase's only where the pressure rises with it on the
// phase's own side of the spinodal: the saturated densities are, the
// liquid of 340.6 kg/m3 at 613.5 K (between the spinodals) is not, and
// above the critical temperature the side follows the critical density.
TEST_F(IapwsTest, MechanicalStabilityFollowsTheSpinodals) {
  struct Row {
    const char* name;
    double T, rho;
    PhaseType type;
    bool stable;
  };
  // clang-format off
  const Row rows[] = {
      {"saturated liquid, 450 K",       450.0, 890.341250, PhaseType::liquid, true},
      {"saturated vapour, 450 K",       450.0, 4.81200360, PhaseType::vapor,  true},
      {"liquid between the spinodals",  613.496, 340.6,    PhaseType::liquid, false},
      {"vapour between the spinodals",  613.496, 280.0,    PhaseType::vapor,  false},
      {"saturated vapour as a liquid",  450.0, 4.81200360, PhaseType::liquid, false},
      {"dense fluid, 700 K",            700.0, 500.0,      PhaseType::liquid, true},
      {"light fluid, 700 K",            700.0, 200.0,      PhaseType::vapor,  true},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto model = modelAt(row.T, row.rho, row.type);
    std::vector<Value> water(1, Value(1.0));
    Phase::MechanicalStability& query = *model;
    EXPECT_EQ(query.mechanicallyStable(kelvin(row.T), Vector(water), adimensionalOne), row.stable);
    // dP/drho by central differences agrees where the side is right.
    if (row.stable) {
      const auto pressureAt = [&](double rho) {
        std::vector<Value> x(static_cast<std::size_t>(NCOMPONENTS), Value(1.0));
        return modelAt(row.T, rho, row.type)
            ->calculate_P_(adimensionalOne, kelvin(row.T), Vector(x), adimensionalOne)
            .value();
      };
      const double up = pressureAt(row.rho * (1 + 1e-6));
      const double down = pressureAt(row.rho * (1 - 1e-6));
      EXPECT_GT(up - down, 0.0);
    }
  }
}

// The miss of a density's root is the density's relative distance to it:
// |p - P| / (delta dp/ddelta), to first order |delta / delta_root - 1|, on
// either side of the root and on every branch (a cold liquid's pressure,
// stiff in its density, would otherwise fail a root tolerance of 1e-10
// from one ulp of its density at a few kPa).
TEST_F(IapwsTest, PressureDeviationIsTheDensitysRelativeDistanceToItsRoot) {
  struct Row {
    const char* name;
    double T, rho;
    PhaseType type;
  };
  // clang-format off
  const Row rows[] = {
      {"cold liquid, 275 K",        275.0, 999.9,     PhaseType::liquid},
      {"saturated liquid, 450 K",   450.0, 890.34125, PhaseType::liquid},
      {"saturated vapour, 450 K",   450.0, 4.8120036, PhaseType::vapor},
      {"dense fluid, 700 K",        700.0, 500.0,     PhaseType::liquid},
  };
  // clang-format on
  std::vector<Value> water(static_cast<std::size_t>(NCOMPONENTS), Value(1.0));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const double P =
        modelAt(row.T, row.rho, row.type)
            ->calculate_P_(adimensionalOne, kelvin(row.T), Vector(water), adimensionalOne)
            .value();
    for (const double offset : {1e-8, -1e-8}) {
      const auto model = modelAt(row.T, row.rho * (1.0 + offset), row.type);
      Phase::MechanicalStability& query = *model;
      const double miss =
          query.pressureDeviation(Value(P, "Pa"), kelvin(row.T), Vector(water), adimensionalOne);
      EXPECT_NEAR(miss / std::fabs(offset), 1.0, 1e-4);
    }
  }
}

// On its branch a density is reached from the branch's far end with the
// pressure rising all the way: checked by a scan of the pressure from
// delta = 1e-6 up (vapour) or from delta = 4 down (liquid) over 250 - 700 K;
// and a branch reaches a pressure where one of its densities has it.
TEST_F(IapwsTest, DensitiesOnABranchAreReachedWithRisingPressure) {
  using States = Phase::Iapws95States;
  for (double T = 250.0; T <= 700.0; T += 15.0) {
    SCOPED_TRACE(std::to_string(T) + " K");
    std::vector<double> deltas;
    for (double delta = 1e-6; delta < 4.0; delta *= 1.02)
      deltas.push_back(delta);
    bool rising = true;
    double highest = 0.0; // the vapour branch's highest pressure on the scan
    for (const double delta : deltas) {
      rising = rising && States::pressure(delta * (1 + 1e-7), T) > States::pressure(delta, T);
      if (delta < 1.0) {
        EXPECT_EQ(States::onBranch(States::Branch::vapour, delta, T), rising);
        if (rising) highest = States::pressure(delta, T);
      }
    }
    EXPECT_TRUE(States::reaches(States::Branch::vapour, T, 0.99 * highest));
    if (T < 640.0) {
      EXPECT_FALSE(States::reaches(States::Branch::vapour, T, 1.03 * highest));
    }
    rising = true;
    double lowest = 0.0; // the liquid branch's lowest pressure on the scan
    for (auto it = deltas.rbegin(); it != deltas.rend(); ++it) {
      rising = rising && States::pressure(*it, T) > States::pressure(*it / (1 + 1e-7), T);
      if (*it > 1.0) {
        EXPECT_EQ(States::onBranch(States::Branch::liquid, *it, T), rising);
        if (rising) lowest = States::pressure(*it, T);
      }
    }
    const double margin = 0.03 * std::fabs(lowest);
    if (lowest > 0.0) {
      EXPECT_TRUE(States::reaches(States::Branch::liquid, T, lowest + margin));
    }
    if (lowest > 0.0 && T < 640.0) {
      EXPECT_FALSE(States::reaches(States::Branch::liquid, T, lowest - margin));
    }
  }
}

} // namespace
} // namespace phasetest::iapws
