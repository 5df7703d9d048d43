// IAPWS-95 against the check values published with the formulation: the
// Helmholtz energy and its derivatives at one state, pressure, entropy and
// isochoric heat capacity at eleven single-phase states, the saturation
// states with their equal fugacities, and the isobaric heat capacity of the
// forward differences against the exact second derivatives.

#include "Iapws95CheckStates.h"
#include "IapwsTestSupport.h"

#include "vurex/phases/Iapws95States.h"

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
  GenericActive<double> p;    // Pa
  GenericActive<double> umol; // J/kmol
  GenericActive<double> smol; // J/(kmol K)
  double cpmol;               // J/(kmol K), forward differences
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
  state.cpmol =
      model.calculate_Cp_(pascal(state.p.value()), temperature, Vector(x)).scalar().value();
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

TEST_F(IapwsTest, ForwardDifferenceHeatCapacityAgreesWithTheExactOne) {
  // cp at the check state from the published derivatives of the Helmholtz
  // energy: 4.6022245 kJ/(kg K).
  const SeededState check = seededState(500.0, 838.025);
  EXPECT_NEAR(check.cpmol / M * 1e-3, 4.6022245, 1e-5 * 4.6022245);

  for (const SinglePhaseState& row : singlePhaseStates) {
    SCOPED_TRACE(nameOf(row));
    const SeededState state = seededState(row.T, row.rho);
    const double exact = exactCp(state, row.T, row.rho);
    // Near the critical point the differences lose digits.
    const double tolerance = row.T == 647.0 ? 1e-3 : 1e-5;
    EXPECT_NEAR(state.cpmol, exact, tolerance * exact);
  }
}

// The closed form of the plain-number states against the published cp at the
// check state and the one from the phase model's automatic derivatives at
// the single-phase check states.
TEST_F(IapwsTest, PlainNumberHeatCapacityIsTheExactOne) {
  using States = Phase::Iapws95States;
  EXPECT_NEAR(States::isobaricHeatCapacity(838.025 / rhoc, 500.0) / M * 1e-3, 4.6022245,
              1e-7 * 4.6022245);
  for (const SinglePhaseState& row : singlePhaseStates) {
    SCOPED_TRACE(nameOf(row));
    const double exact = exactCp(seededState(row.T, row.rho), row.T, row.rho);
    EXPECT_NEAR(States::isobaricHeatCapacity(row.rho / rhoc, row.T), exact, 1e-9 * exact);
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
