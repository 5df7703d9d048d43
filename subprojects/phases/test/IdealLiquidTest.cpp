// The ideal liquid's enthalpy, entropy and heat capacity against each other
// and against the fugacity coefficients of the same model: the entropy of an
// ideal solution does not change with pressure, and H - T S is the sum of
// the components' chemical potentials.

#include "PhasesSupport.h"

#include <string>

namespace phasetest {
namespace {

const double R = 8314.4;

// A liquid of the kernel components (CO2, CH4, H2O, N2, O2) at T, P.
struct LiquidState {
  const char* name;
  std::vector<double> x;
  double T, P;
};

void PrintTo(const LiquidState& s, std::ostream* os) {
  *os << s.name;
}

struct Properties {
  double H, S, Cp;
  double dSdP; // carried by the entropy
};

Properties liquidProperties(const std::vector<double>& fractions, double T, double P) {
  Phase::Ideal model;
  model.setPhaseType(PhaseType::liquid);
  std::vector<Value> x(fractions.begin(), fractions.end());
  Value Pv = pascal(P);
  pushActiveState(1);
  Pv.scalar().seed(0);
  Properties p{};
  p.H = model.calculate_H_(Pv, kelvin(T), Vector(x)).value();
  const Value& S = model.calculate_S_(Pv, kelvin(T), Vector(x));
  p.S = S.value();
  p.dSdP = S.scalar().derivative(0);
  p.Cp = model.calculate_Cp_(Pv, kelvin(T), Vector(x)).value();
  Pv.scalar().unseed(0);
  popActiveState();
  return p;
}

class IdealLiquid : public BuiltInComponents {};

// Water at 25 degC, 1 bar: the entropy does not depend on the pressure, so
// a reversible adiabatic compression to 10 bar leaves the temperature as it
// was (a liquid's real rise is a few millikelvin).
TEST_F(IdealLiquid, WaterEntropyDoesNotDependOnPressure) {
  const std::vector<double> water = {0, 0, 1, 0, 0};
  const double T = 298.15;
  const Properties p = liquidProperties(water, T, 1e5);
  const double fd =
      centralDifference([&](double P) { return liquidProperties(water, T, P).S; }, 1e5, 1e3);
  EXPECT_NEAR(p.dSdP, 0.0, 1e-12 * p.Cp / T);
  EXPECT_NEAR(fd, 0.0, 1e-9 * p.Cp / T);

  // Bisection on S(T2, 10 bar) = S(T, 1 bar); S rises with T.
  double low = 250.0, high = 400.0;
  while (high - low > 1e-6) {
    const double T2 = 0.5 * (low + high);
    (liquidProperties(water, T2, 1e6).S < p.S ? low : high) = T2;
  }
  const double T2 = 0.5 * (low + high);
  EXPECT_LT(std::abs(T2 - T), 0.1) << "isentropic 1 -> 10 bar ends at " << T2 << " K";
}

class IdealLiquidStates : public ::testing::TestWithParam<LiquidState> {
 protected:
  void SetUp() override { fillKernelComponents(); }
  void TearDown() override { components.clear(); }
};

// Cp = dH/dT, and T dS/dT = Cp up to the one term the routes leave out of
// the liquid's Gibbs energy: Clapeyron's heat of vaporisation counts the
// liquid's own volume, psat' vl per kmol (a few parts in 1e5 of Cp for water
// at 25 degC), which the ideal solution's G = sum x (hv - T sv(T, psat))
// does not carry.
TEST_P(IdealLiquidStates, HeatCapacityAgreesWithEnthalpyAndEntropy) {
  const LiquidState& s = GetParam();
  const Properties p = liquidProperties(s.x, s.T, s.P);
  const double h = 1e-3 * s.T;
  const double dHdT =
      centralDifference([&](double t) { return liquidProperties(s.x, t, s.P).H; }, s.T, h);
  const double dSdT =
      centralDifference([&](double t) { return liquidProperties(s.x, t, s.P).S; }, s.T, h);
  double volumeTerm = 0;
  for (int i = 0; i < NCOMPONENTS; ++i) {
    if (s.x[static_cast<std::size_t>(i)] == 0) continue;
    double slope = 0;
    const Value ps = components[i]->psat(kelvin(s.T), &slope);
    volumeTerm +=
        s.x[static_cast<std::size_t>(i)] * slope / components[i]->rhol(kelvin(s.T), ps).value();
  }
  EXPECT_LT(relativeError(dHdT, p.Cp, 1.0), 1e-7) << "dH/dT " << dHdT << " Cp " << p.Cp;
  EXPECT_LT(relativeError(s.T * dSdT + volumeTerm, p.Cp, 1.0), 1e-7)
      << "T dS/dT " << s.T * dSdT << " Cp " << p.Cp << " psat' vl " << volumeTerm;
  EXPECT_LT(volumeTerm, 0.05 * p.Cp);
}

// H - T S = sum x_i mu_i, with mu_i = gv_i(T, P) + R T ln(x_i phi_i) and
// ln phi_i from the same model: the liquid's entropy and its fugacity
// coefficients use the same vapour pressure.
void expectGibbsEnergyIsTheSumOfChemicalPotentials(const LiquidState& s) {
  const Properties p = liquidProperties(s.x, s.T, s.P);
  ASSERT_TRUE(std::isfinite(p.H) && std::isfinite(p.S));
  Phase::Ideal model;
  model.setPhaseType(PhaseType::liquid);
  std::vector<Value> x(s.x.begin(), s.x.end());
  model.preparefugacity(pascal(s.P), kelvin(s.T), Vector(x), Value(1.0));
  double G = 0;
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const double xi = s.x[static_cast<std::size_t>(i)];
    if (xi == 0) continue;
    const double lnphi = model.fugacity_(i).value();
    ASSERT_TRUE(std::isfinite(lnphi)) << components[i]->name();
    G += xi *
         (components[i]->gv(kelvin(s.T), pascal(s.P)).value() + R * s.T * (std::log(xi) + lnphi));
  }
  EXPECT_LT(relativeError(p.H - s.T * p.S, G, 1.0), 1e-12)
      << "H - T S " << p.H - s.T * p.S << " sum x mu " << G;
}

TEST_P(IdealLiquidStates, GibbsEnergyIsTheSumOfChemicalPotentials) {
  expectGibbsEnergyIsTheSumOfChemicalPotentials(GetParam());
}

// The components without Henry data (methane, water), whose fugacity
// coefficient is psat / P; the last rows lie where water's vapour pressure
// falls below the routes' floor and where it underflows to 0.
const LiquidState states[] = {
    {"water_25degC_1bar", {0, 0, 1, 0, 0}, 298.15, 1e5},
    {"water_200degC_20bar", {0, 0, 1, 0, 0}, 473.15, 2e6},
    {"methane_water_150K", {0, 0.3, 0.7, 0, 0}, 150.0, 2e6},
    {"methane_120K", {0, 1, 0, 0, 0}, 120.0, 5e5},
};
const LiquidState floorStates[] = {
    {"water_15K_below_floor", {0, 0, 1, 0, 0}, 15.0, 1e5},
    {"water_5K_psat_underflows", {0, 0.5, 0.5, 0, 0}, 5.0, 1e5},
};

INSTANTIATE_TEST_SUITE_P(States, IdealLiquidStates, ::testing::ValuesIn(states),
                         [](const auto& info) { return std::string(info.param.name); });

class IdealLiquidFloor : public IdealLiquidStates {};

// Where the vapour pressure is below the floor both sides take the floor,
// and nothing becomes infinite.
TEST_P(IdealLiquidFloor, GibbsEnergyIsTheSumOfChemicalPotentials) {
  expectGibbsEnergyIsTheSumOfChemicalPotentials(GetParam());
}

INSTANTIATE_TEST_SUITE_P(States, IdealLiquidFloor, ::testing::ValuesIn(floorStates),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace phasetest
