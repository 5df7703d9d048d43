// The PC-SAFT equation of state: its parameter tables and universal
// constants, the critical and initial packing fractions, density and packing
// fraction, the smoothed pressure, the state kept between evaluations, the
// consistency of pressure, residual Helmholtz energy and fugacity
// coefficients (finite differences, the limits of the equation, a computed
// vapour-liquid equilibrium of methane), and the energy every result comes
// from against a closed form, with its slopes, residual properties and
// solver derivatives against differences (a component at fraction 0).

#include "EosTestSupport.h"
#include "PcsaftTestSupport.h"

#include "vurex/core/Engineering.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosPcsaft.h"
#include "vurex/phases/PcsaftEnergy.h"
#include "vurex/phases/PcsaftHelmholtz.h"
#include "vurex/phases/PcsaftUniversal.h"
#include "vurex/test/ErrorMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace eostest;
using namespace pcsafttest;
using Phase::PcsaftParameters;
using Scalar = GenericActive<double>;

constexpr int NC = PcsaftParameters::NC;
// Factor from a number density in A^-3 to kmol/m3, as the model forms it.
constexpr double perKmol = 1e-30 * 6.022045e23 * 1000.0;

// The model with its internal steps and state in reach.
class Probe : public Phase::EosPcsaft {
 public:
  using EosPcsaft::beta_;
  using EosPcsaft::dPdeta_;
  using EosPcsaft::eta_;
  using EosPcsaft::P_;
  using EosPcsaft::zeta3t_;

  // P at eta before the smoothing [Pa], at the temperature and composition
  // of the last precompute: rho R T (1 + rho A_rho) from the energy's own
  // density derivative, the model's state untouched.
  double unsmoothedPressure(double eta) {
    const double rho = eta / (zeta3t_.value() * perKmol);
    const double T = temperature_.value();
    double aR = 0.0, aRR = 0.0;
    energy().densityDerivatives(rho, T, fractions_, aR, aRR);
    return rho * Phase::PcsaftEnergy::gasConstant * T * (1.0 + rho * aR);
  }
  // Z of that pressure.
  double compressibility(double eta) {
    const double rho = eta / (zeta3t_.value() * perKmol);
    return unsmoothedPressure(eta) /
           (rho * Phase::PcsaftEnergy::gasConstant * temperature_.value());
  }
  // a_res [-] at eta through the interface (helmholtz of one kmol).
  double ares(double eta) { return helmholtz(Value(1.0), temperature_, Value(eta)).value(); }
  // ln phi through the interface, one value per component of the list.
  std::vector<double> lnPhi() {
    std::vector<Value> lnphi(static_cast<std::size_t>(NCOMPONENTS));
    preparefugacity_eos(Value(), Value(), Vector(lnphi), Value(), 1, lnphi);
    std::vector<double> values;
    for (const Value& v : lnphi)
      values.push_back(v.value());
    return values;
  }
};

// The parameter tables and the component list (as many components as
// fluids) belong to one test each.
class PcsaftEos : public pcsafttest::TablesFixture {};

// ---- tables and constants --------------------------------------------------------------

TEST(PcsaftUniversal, CompiledConstants) {
  // clang-format off
  const struct { int q, l; double a, b; } cases[] = {
      {.q = 0, .l = 0, .a = 0.91056314451539,  .b = 0.72409469413165},
      {.q = 1, .l = 3, .a = 21.4197936296668,  .b = -17.21547164777212},
      {.q = 0, .l = 6, .a = 91.2977740839123,  .b = -355.6023561220795},
      {.q = 2, .l = 6, .a = -8.67284703679646, .b = -29.66690558514725},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.q) + "," + std::to_string(c.l));
    EXPECT_EQ(Phase::PcsaftUniversal::a[c.q][c.l], c.a);
    EXPECT_EQ(Phase::PcsaftUniversal::b[c.q][c.l], c.b);
  }
}

using PcsaftParametersDeathTest = PcsaftEos;

TEST_F(PcsaftParametersDeathTest, ResizeOutsideTheCapacityEndsTheProgram) {
  // clang-format off
  const struct { int nc; const char* condition; } cases[] = {
      {.nc = 10, .condition = "nc <= NC"},
      {.nc = -1, .condition = "nc >= 0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nc);
    EXPECT_DEATH(PcsaftParameters::resize(c.nc),
                 std::string("subprojects/phases/src/EosPcsaft.*") + c.condition);
  }
  PcsaftParameters::resize(9);
  EXPECT_EQ(PcsaftParameters::ncomp, 9);
}

TEST_F(PcsaftEos, ResizeZeroesTheInteractionsOfTheComponentsInUse) {
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      PcsaftParameters::kij[i][j] = 0.01 * (i + 1) + 0.001 * (j + 1);
  PcsaftParameters::m[4] = 2.5;
  PcsaftParameters::resize(3);
  EXPECT_EQ(PcsaftParameters::ncomp, 3);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) {
      const double expected = (i < 3 && j < 3) ? 0.0 : 0.01 * (i + 1) + 0.001 * (j + 1);
      EXPECT_EQ(PcsaftParameters::kij[i][j], expected) << i << "," << j;
    }
  EXPECT_EQ(PcsaftParameters::m[4], 2.5);
}

// ---- critical and initial packing fractions ---------------------------------------------

TEST_F(PcsaftEos, CriticalPackingFraction) {
  useFluids({{.m = 1.0, .sigma = 3.7, .epsk = 150.0}, {.m = 2.0, .sigma = 3.5, .epsk = 200.0}});
  // clang-format off
  const struct { const char* name; std::vector<double> x; double sumx, betac; } cases[] = {
      {.name = "m = 1",   .x = {1.0, 0.0}, .sumx = 1.0, .betac = 0.142195},
      {.name = "m = 2",   .x = {0.0, 1.0}, .sumx = 1.0, .betac = 0.132759},
      {.name = "amounts", .x = {0.5, 1.5}, .sumx = 2.0, .betac = (0.5 * 0.142195 + 1.5 * 0.132759) / 2.0},
  };
  // clang-format on
  const int saved = globalVerbosity;
  globalVerbosity = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe eos;
    eos.setVerbosity(0);
    Composition x(c.x);
    eos.precompute(kelvin(300.0), x.view());
    testing::internal::CaptureStdout();
    const Value betac = eos.betac(Value(c.sumx));
    const std::string quiet = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(betac.value(), c.betac, 5e-7);
    EXPECT_EQ(quiet, "");
    // Each component's value goes to the trace at the most verbose level only.
    eos.setVerbosity(5);
    testing::internal::CaptureStdout();
    eos.betac(Value(c.sumx));
    const std::string loud = testing::internal::GetCapturedStdout();
    EXPECT_NE(loud.find("Phase::EosPcsaft::betac ***** betac[0] = 0.142195\n"
                        "Phase::EosPcsaft::betac ***** betac[1] = 0.132759\n"),
              std::string::npos)
        << loud;
  }
  globalVerbosity = saved;
}

TEST_F(PcsaftEos, EstimateByPhaseType) {
  useFluids({methane});
  // clang-format off
  const struct { int phaseType; double beta; } cases[] = {
      {.phaseType = 1, .beta = 1e-5},
      {.phaseType = 2, .beta = 0.45},
      {.phaseType = 3, .beta = 0.45},
  };
  // clang-format on
  for (const auto& c : cases) {
    Probe eos;
    Composition x{1.0};
    eos.estimate(pascal(1e5), kelvin(300.0), x.view(), c.phaseType);
    EXPECT_EQ(eos.beta().value(), c.beta) << c.phaseType;
  }
}

// ---- density and pressure ------------------------------------------------------------------

TEST_F(PcsaftEos, PackingFractionOfAMolarDensity) {
  useFluids({methane, ethane});
  // clang-format off
  const struct { double T; std::vector<double> x; double rho; } cases[] = {
      {.T = 250.0, .x = {0.6, 0.4}, .rho = 0.05},
      {.T = 150.0, .x = {1.0, 0.0}, .rho = 25.0},
      {.T = 400.0, .x = {0.3, 0.9}, .rho = 8.0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.T);
    Probe eos;
    Composition x(c.x);
    eos.precompute(kelvin(c.T), x.view());
    eos.setbeta(Value(c.rho, "kmol/m3"));
    EXPECT_NEAR(eos.beta().value(), c.rho * eos.zeta3t_.value() * perKmol, 1e-15);
    eos.pressure(eos.beta());
    const Value rho = eos.molarDensity();
    EXPECT_NEAR(rho.toDouble("kmol/m3"), c.rho, 1e-13 * c.rho);
    EXPECT_NEAR(eos.rho_(Value(), Value()).toDouble("kmol/m3"), c.rho, 1e-13 * c.rho);
  }
}

// Below 2e-5 Pa, negative values included, the pressure is replaced by a
// small positive one; dP/deta stays that of the computed pressure, and Z of
// the fugacity coefficients is that of the returned pressure.
TEST_F(PcsaftEos, SmoothedPressure) {
  useFluids({methane});
  // clang-format off
  const struct { const char* name; double T, eta; } cases[] = {
      {.name = "in the loop", .T = 100.0, .eta = 0.2},
      {.name = "thin gas",    .T = 250.0, .eta = 1e-14},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe eos;
    Composition x{1.0};
    eos.precompute(kelvin(c.T), x.view());
    const double computed = eos.unsmoothedPressure(c.eta);
    ASSERT_LT(computed, 2e-5);

    // The unsmoothed pressure is formed here on another route: equal to
    // round-off.
    const Value P = eos.pressure(Value(c.eta));
    const double smoothed = smoothPositiveActive(Scalar(computed)).value();
    EXPECT_NEAR(P.value(), smoothed, 1e-12 * smoothed);
    EXPECT_GT(P.value(), 0.0);
    EXPECT_EQ(P.unitString(), Value(0.0, "Pa").unitString());
    const double slope = eos.dPdeta_.value();
    const double h = 1e-6 * c.eta;
    EXPECT_LT(
        relativeError(
            slope, firstDerivative([&](double e) { return eos.unsmoothedPressure(e); }, c.eta, h)),
        1e-6);

    eos.pressure(Value(c.eta));
    const std::vector<double> lnphi = eos.lnPhi();
    const double rho = eos.molarDensity().value();
    const double Z = P.value() / (rho * 8314.41 * c.T);
    EXPECT_NEAR(lnphi[0], eos.ares(c.eta) + Z - 1.0 - std::log(Z), 1e-9);
  }
}

// A precompute at a new state keeps what the last pressure left; the
// density then combines the old packing fraction with the new terms.
TEST_F(PcsaftEos, PrecomputeKeepsThePressureState) {
  useFluids({methane, ethane});
  Probe eos;
  Composition x{0.6, 0.4};
  eos.precompute(kelvin(250.0), x.view());
  eos.pressure(Value(0.1));
  const double eta = eos.eta_.value(), P = eos.P_.value(), dPdeta = eos.dPdeta_.value();

  Composition other{0.2, 0.8};
  eos.precompute(kelvin(320.0), other.view());
  EXPECT_EQ(eos.eta_.value(), eta);
  EXPECT_EQ(eos.P_.value(), P);
  EXPECT_EQ(eos.dPdeta_.value(), dPdeta);
  EXPECT_EQ(eos.dpdbeta(Value(), Value(), Value()).value(), dPdeta);
  EXPECT_EQ(eos.molarDensity().value(), eta / (eos.zeta3t_.value() * perKmol));
}

// The model never corrects its pressure, whoever asks: a caller holding only
// the equation-of-state interface (the flash's density placement does) gets
// the model's own pressure, not a cubic's correction of it, for a liquid in
// the loop (230 K at a packing fraction of 0.01 gave -1.3e9 Pa there, the
// model 1.2e6 Pa) as for a vapour on the liquid's side.
TEST_F(PcsaftEos, PressureThroughTheInterfaceIsTheModelsOwn) {
  useFluids({methane, ethane});
  // clang-format off
  const struct { const char* name; double T, eta; int phaseType; } cases[] = {
      {.name = "liquid in the loop", .T = 230.0, .eta = 0.01, .phaseType = Vurex::Utility::PhaseType::liquid},
      {.name = "dense liquid",       .T = 230.0, .eta = 0.45, .phaseType = Vurex::Utility::PhaseType::liquid},
      {.name = "dense vapour",       .T = 230.0, .eta = 0.3,  .phaseType = Vurex::Utility::PhaseType::vapor},
      {.name = "thin vapour",        .T = 300.0, .eta = 1e-4, .phaseType = Vurex::Utility::PhaseType::vapor},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Composition x{0.6, 0.4};
    Probe own;
    own.precompute(kelvin(c.T), x.view());
    const double expected = own.pressure(Value(c.eta)).value();

    Probe eos;
    eos.beta_ = Value(c.eta);
    Phase::EosInterface& asked = eos;
    Value P;
    asked.calculatePressureEos_(kelvin(c.T), x.view(), Value(1.0), c.phaseType, P);
    EXPECT_EQ(P.value(), expected);
    EXPECT_EQ(asked.Pcalc().value(), expected);
  }
}

// A density root's search reads the pressure on plain numbers: the smoothed
// pressure the model gives at eta under solver directions too, its slope
// that of a central difference, and the model's own pressure state left as
// it was. At another temperature than the last precompute's it declines.
TEST_F(PcsaftEos, PlainPressureForADensitySearch) {
  useFluids({methane, ethane});
  const struct {
    const char* name;
    double T, eta;
  } rows[] = {{"thin gas", 300.0, 1e-3},
              {"near critical", 200.0, 0.13},
              {"in the loop", 120.0, 0.2},
              {"liquid", 150.0, 0.45},
              {"past close packing", 150.0, 0.9}};
  Composition x{0.7, 0.3};
  for (int directions : {0, 4}) {
    SCOPED_TRACE(directions);
    pushActiveState(directions);
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      Probe eos;
      eos.precompute(kelvin(row.T), x.view());
      eos.pressure(Value(0.05));
      const double eta = eos.eta_.value(), P = eos.P_.value(), dPdeta = eos.dPdeta_.value();

      double plain = 0.0, slope = 0.0;
      ASSERT_TRUE(eos.plainPressure(row.T, row.eta, plain, slope));
      EXPECT_EQ(eos.eta_.value(), eta);
      EXPECT_EQ(eos.P_.value(), P);
      EXPECT_EQ(eos.dPdeta_.value(), dPdeta);
      EXPECT_FALSE(eos.plainPressure(row.T + 1.0, row.eta, plain, slope));

      ASSERT_TRUE(eos.plainPressure(row.T, row.eta, plain, slope));
      const double own = eos.pressure(Value(row.eta)).value();
      EXPECT_NEAR(plain, own, 1e-12 * std::fabs(own));
      const double fd = firstDerivative([&](double e) { return eos.unsmoothedPressure(e); },
                                        row.eta, 1e-4 * row.eta);
      EXPECT_LT(relativeError(slope, fd), 1e-8);
    }
    popActiveState();
  }
}

// The liquid's root, sought from closest packing down: the pressure there is
// the target, and none lies higher up to the densest state tried (a scan of
// a fine grid). A pressure beyond what closest packing reaches has no root:
// the pressure stays below it on the whole grid up to close packing, and
// what the model gives past it is no fluid's.
TEST_F(PcsaftEos, HighestDensityRoot) {
  useFluids({methane, ethane});
  const struct {
    const char* name;
    double T, P; // K, Pa
    bool beyondClosePacking;
  } rows[] = {{"cold liquid", 120.0, 1e6, false},
              {"compressed liquid", 200.0, 2e7, false},
              {"dense gas", 300.0, 5e6, false},
              {"beyond close packing", 150.0, 5e10, true}};
  Composition x{0.7, 0.3};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Probe eos;
    const int liquid = Vurex::Utility::PhaseType::liquid;
    eos.estimate(pascal(row.P), kelvin(row.T), x.view(), liquid);
    const double root =
        Phase::stableDensityRoot(eos, liquid, pascal(row.P), kelvin(row.T), x.view());
    double P = 0.0, slope = 0.0;
    if (row.beyondClosePacking) {
      EXPECT_TRUE(std::isnan(root)) << root;
      for (double eta = 1e-3; eta < eos.densestFluid(); eta += 1e-3) {
        ASSERT_TRUE(eos.plainPressure(row.T, eta, P, slope));
        ASSERT_LT(P, row.P) << eta;
      }
      continue;
    }
    ASSERT_FALSE(std::isnan(root));
    EXPECT_LT(root, eos.densestFluid());
    ASSERT_TRUE(eos.plainPressure(row.T, root, P, slope));
    EXPECT_NEAR(P, row.P, 1e-9 * row.P);
    for (double eta = root + 1e-3; eta < 0.999; eta += 1e-3) {
      ASSERT_TRUE(eos.plainPressure(row.T, eta, P, slope));
      ASSERT_GT(P, row.P) << eta;
    }
  }
}

// Water without its association terms (Gross and Sadowski's m, sigma and
// epsilon / k) far below its critical temperature: its pressure falls from
// deep below zero (held there at a small positive constant) to a liquid's
// branch that rises through the target, and from 100 K down it passes a
// maximum short of close packing and falls again: above the target there
// at 80 K and up, deep below zero from 70 K down (the model rises again
// past close packing, through the target at a packing fraction of 0.89,
// which is no liquid). The liquid's root is the one on the rising branch,
// at the packing fraction a short python3 script (pcsaft_water_reference.py)
// of the pure-component equations of Gross and Sadowski (2001) finds
// (bisection on P = Z rho k T, Z from a complex-step derivative of a_res);
// above the maximum (1.17e9 Pa at 60 K, the script's) the script finds no
// root up to close packing, and there is no liquid (NaN). The root a phase
// stands on as an answer meets the root test: from 100 to 135 K its
// pressure moves by some 5e-11 of itself from one double to the next about
// its trend (rho dP/drho near 5e4 P), and not every double next to the
// root meets it.
TEST_F(PcsaftEos, LiquidRootOnTheRisingBranchFarBelowTheCriticalTemperature) {
  useFluids({{.m = 1.0656, .sigma = 3.0007, .epsk = 366.51}});
  constexpr double none = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double T, P; // K, Pa
    double eta;  // the script's
  } rows[] = {{300.0, 1e5, 0.404020704964103}, {115.0, 1e5, 0.504389957796331},
              {105.0, 1e5, 0.509125678685143}, {100.0, 1e5, 0.511406199352644},
              {90.0, 1e5, 0.515709704670997},  {80.0, 1e5, 0.519492235006844},
              {70.0, 1e5, 0.52239919663035},   {60.0, 1e5, 0.523777898638252},
              {50.0, 1e5, 0.522365704046222},  {40.0, 1e5, 0.515583474760037},
              {60.0, 1e9, 0.616392957993229},  {60.0, 2e9, none}};
  Composition x{1.0};
  const int liquid = Vurex::Utility::PhaseType::liquid;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa");
    Probe eos;
    eos.estimate(pascal(row.P), kelvin(row.T), x.view(), liquid);
    const double root =
        Phase::stableDensityRoot(eos, liquid, pascal(row.P), kelvin(row.T), x.view(), true);
    if (std::isnan(row.eta)) {
      EXPECT_TRUE(std::isnan(root)) << root;
      continue;
    }
    EXPECT_NEAR(root, row.eta, 1e-8 * row.eta);
    const double answer =
        Phase::stableDensityRootMeetingTest(eos, liquid, pascal(row.P), kelvin(row.T), x.view());
    EXPECT_NEAR(answer, root, 1e-13 * root);
    eos.beta() = Value(answer);
    EXPECT_LE(eos.pressureDeviation(pascal(row.P), kelvin(row.T), x.view(), x.sum()),
              Phase::rootTolerance);
  }
}

// Methane and ethane with their critical constants (K, Pa, acentric factor)
// beside their PC-SAFT parameters.
void useMethaneAndEthane() {
  components.add(makeComponent("methane", 190.56, 4.599e6, 0.011));
  components.add(makeComponent("ethane", 305.32, 4.872e6, 0.0995));
  const Fluid fluids[] = {methane, ethane};
  for (int i = 0; i < 2; ++i) {
    PcsaftParameters::m[i] = fluids[i].m;
    PcsaftParameters::sigma[i] = fluids[i].sigma;
    PcsaftParameters::epsk[i] = fluids[i].epsk;
  }
  PcsaftParameters::resize(2);
}

// The pseudo-critical temperature is the Kwong-Redlich-Soave one of the
// temperature and composition of the last precompute, the temperature at
// which the mixture's a and b would be the critical values of one component:
//   a_i = 0.42747 R^2 Tc_i^2 / Pc_i (1 + m_i (1 - sqrt(T / Tc_i)))^2,
//   b_i = 0.08664 R Tc_i / Pc_i,  m_i = 0.48 + 1.574 w_i - 0.176 w_i^2,
//   A = (sum_i x_i sqrt(a_i))^2,  B = sum_i x_i b_i,  Tcm = 0.08664 A / (0.42747 R B),
// derived here by hand (R cancels); for a pure fluid Tc (1 + m (1 - sqrt(T / Tc)))^2.
struct CriticalConstants {
  double Tc, Pc, omega; // K, Pa, -
};

double handPseudoCritical(const CriticalConstants (&c)[2], double T, const std::vector<double>& x) {
  double sqrtA = 0.0, B = 0.0;
  for (std::size_t i = 0; i < 2; ++i) {
    const double m = 0.48 + 1.574 * c[i].omega - 0.176 * c[i].omega * c[i].omega;
    const double alpha = 1.0 + m * (1.0 - std::sqrt(T / c[i].Tc));
    sqrtA += x[i] * std::sqrt(0.42747 * c[i].Tc * c[i].Tc / c[i].Pc) * alpha;
    B += x[i] * 0.08664 * c[i].Tc / c[i].Pc;
  }
  return 0.08664 * sqrtA * sqrtA / (0.42747 * B);
}

const CriticalConstants methaneCritical{190.56, 4.599e6, 0.011};
const CriticalConstants ethaneCritical{305.32, 4.872e6, 0.0995};

TEST_F(PcsaftEos, PseudoCriticalTemperatureOfTheCubicBase) {
  useMethaneAndEthane();
  const CriticalConstants critical[] = {methaneCritical, ethaneCritical};
  const struct {
    double T; // K
    std::vector<double> x;
  } rows[] = {{150.0, {1.0, 0.0}}, {250.0, {0.0, 1.0}}, {200.0, {0.7, 0.3}}, {320.0, {0.2, 0.8}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, x0 = " + std::to_string(row.x[0]));
    const double expected = handPseudoCritical(critical, row.T, row.x);
    Probe eos;
    Composition x(row.x);
    eos.precompute(kelvin(row.T), x.view());
    // Asked first without solver directions, then with the base's precompute.
    EXPECT_NEAR(eos.pseudoCriticalTemperature(), expected, 1e-12 * expected);
    EXPECT_NEAR(eos.Tcm(Value(1.0)).value(), expected, 1e-12 * expected);
    EXPECT_NEAR(eos.pseudoCriticalTemperature(), expected, 1e-12 * expected);
    // Amounts twice the fractions: the mixture's a and b per amount are the same.
    Composition twice{2.0 * row.x[0], 2.0 * row.x[1]};
    eos.precompute(kelvin(row.T), twice.view());
    EXPECT_NEAR(eos.Tcm(Value(2.0)).value(), expected, 1e-12 * expected);
  }
}

// A new component list (the two critical constants swapped, the PC-SAFT
// parameters kept) gives the new list's Tcm, whichever of the two is asked
// first after the change.
TEST_F(PcsaftEos, PseudoCriticalTemperatureFollowsTheComponentList) {
  const double T = 220.0;
  const std::vector<double> fractions{0.6, 0.4};
  const CriticalConstants swapped[] = {ethaneCritical, methaneCritical};
  const double expected = handPseudoCritical(swapped, T, fractions);
  for (const bool plainFirst : {true, false}) {
    SCOPED_TRACE(plainFirst ? "plain first" : "with the base's precompute first");
    useMethaneAndEthane();
    Probe eos;
    Composition x(fractions);
    eos.precompute(kelvin(T), x.view());
    ASSERT_GT(eos.Tcm(Value(1.0)).value(), 0.0);
    components.clear();
    components.add(
        makeComponent("ethane", ethaneCritical.Tc, ethaneCritical.Pc, ethaneCritical.omega));
    components.add(
        makeComponent("methane", methaneCritical.Tc, methaneCritical.Pc, methaneCritical.omega));
    eos.precompute(kelvin(T), x.view());
    if (plainFirst) {
      EXPECT_NEAR(eos.pseudoCriticalTemperature(), expected, 1e-12 * expected);
    }
    EXPECT_NEAR(eos.Tcm(Value(1.0)).value(), expected, 1e-12 * expected);
    EXPECT_NEAR(eos.pseudoCriticalTemperature(), expected, 1e-12 * expected);
    components.clear();
  }
}

// A vapour's own root below the pseudo-critical temperature is the lowest
// root on the rising branch that starts at the dilute gas; where that branch
// turns below the pressure, there is none. Expected: a walk up that branch
// in steps of 1e-4 in the packing fraction. Near the critical point the loop
// is narrower than a step of the search's scan, which must not step over it
// onto the liquid's root (190 K, 4.6 MPa).
TEST_F(PcsaftEos, VapourRootBelowThePseudoCriticalTemperature) {
  useMethaneAndEthane();
  const struct {
    double T, P; // K, Pa
  } rows[] = {{150.0, 5e5},   {150.0, 3e6},   {180.0, 3e6},
              {185.0, 4.2e6}, {188.0, 4.6e6}, {190.0, 4.6e6}};
  Composition x{1.0, 0.0};
  const int vapour = Vurex::Utility::PhaseType::vapor;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa");
    Probe eos;
    eos.estimate(pascal(row.P), kelvin(row.T), x.view(), vapour);
    eos.precompute(kelvin(row.T), x.view());
    ASSERT_LT(row.T, eos.pseudoCriticalTemperature());
    double expected = std::nan("");
    double previous = 1e-8;
    for (double eta = 1e-4; eta < 0.7; eta += 1e-4) {
      double P = 0.0, slope = 0.0;
      ASSERT_TRUE(eos.plainPressure(row.T, eta, P, slope));
      if (P >= row.P) {
        expected = previous; // the root within this step
        break;
      }
      if (!(slope > 0.0)) break; // the branch turns below P
      previous = eta;
    }
    const double root =
        Phase::stableDensityRoot(eos, vapour, pascal(row.P), kelvin(row.T), x.view(), true);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(root)) << root;
    } else {
      EXPECT_GE(root, expected);
      EXPECT_LE(root, expected + 1e-4);
    }
  }
}

// What one object keeps between evaluations (the mixture's part at its
// temperature, the energy's derivatives at a state) follows every
// precompute: one object led through the rows in turn gives, with and
// without solver directions, what a fresh object gives at each row.
TEST_F(PcsaftEos, KeptEvaluationsFollowThePrecompute) {
  useFluids({methane, ethane});
  // The last row changes only k_ij: the same temperature, composition and
  // density as the one before.
  const struct {
    double T, eta;
    std::vector<double> x;
    double kij;
  } rows[] = {
      {250.0, 0.1, {0.6, 0.4}, 0.0}, {320.0, 0.1, {0.6, 0.4}, 0.0}, {320.0, 0.3, {0.6, 0.4}, 0.0},
      {320.0, 0.3, {0.2, 0.8}, 0.0}, {250.0, 0.1, {0.6, 0.4}, 0.0}, {250.0, 0.1, {0.6, 0.4}, 0.05},
  };
  for (int directions : {0, 4}) {
    SCOPED_TRACE(directions);
    pushActiveState(directions);
    Probe kept;
    for (const auto& row : rows) {
      SCOPED_TRACE(row.T);
      SCOPED_TRACE(row.eta);
      Composition x(row.x);
      PcsaftParameters::kij[0][1] = PcsaftParameters::kij[1][0] = row.kij;
      const Value P = pascal(1e6);
      const auto state = [&](Probe& eos) {
        eos.precompute(kelvin(row.T), x.view());
        eos.pressure(Value(row.eta));
        eos.calculateResiduals(P, kelvin(row.T), Value(1.0));
        std::vector<double> values{eos.P_.value(), eos.dPdeta_.value(), eos.hResidual().value(),
                                   eos.cpResidual().value()};
        for (double lnphi : eos.lnPhi())
          values.push_back(lnphi);
        return values;
      };
      Probe fresh;
      EXPECT_EQ(state(kept), state(fresh));
    }
    popActiveState();
  }
}

// ---- consistency of pressure, Helmholtz energy and fugacity ------------------------------------

// Methane and ethane at 250 K, x = (0.6, 0.4), at three packing fractions.
// The fourth-order differences are good to about 1e-11 here; the tolerances
// keep a margin of a hundred, so that a slip in a small term still shows.
class PcsaftConsistency : public PcsaftEos {
 protected:
  static constexpr double T = 250.0;
  static constexpr double etas[] = {0.01, 0.1, 0.35};

  void SetUp() override {
    PcsaftEos::SetUp();
    useFluids({methane, ethane});
  }
  void at(Probe& eos, const std::vector<double>& fractions, double temperature, double eta) {
    Composition x(fractions);
    eos.precompute(kelvin(temperature), x.view());
    eos.pressure(Value(eta));
  }
  const std::vector<double> base{0.6, 0.4};
};

TEST_F(PcsaftConsistency, CompressibilityIsTheSlopeOfTheHelmholtzEnergy) {
  for (double eta : etas) {
    SCOPED_TRACE(eta);
    Probe eos;
    at(eos, base, T, eta);
    const double Z = eos.compressibility(eta);
    const double slope = firstDerivative([&](double e) { return eos.ares(e); }, eta, 1e-3 * eta);
    EXPECT_NEAR(Z, 1.0 + eta * slope, 1e-10);
  }
}

TEST_F(PcsaftConsistency, PressureSlope) {
  for (double eta : etas) {
    SCOPED_TRACE(eta);
    Probe eos;
    at(eos, base, T, eta);
    const double slope = eos.dPdeta_.value();
    const double fd =
        firstDerivative([&](double e) { return eos.unsmoothedPressure(e); }, eta, 1e-4 * eta);
    EXPECT_LT(relativeError(slope, fd), 1e-9);
  }
}

// ln phi_k = d(n a_res)/dn_k at constant T and volume - ln Z.
TEST_F(PcsaftConsistency, FugacityCoefficientsFromTheHelmholtzEnergy) {
  for (double eta : etas) {
    SCOPED_TRACE(eta);
    Probe eos;
    at(eos, base, T, eta);
    const double volume = 1.0 / eos.molarDensity().value(); // m3 per kmol of the base
    const double Z = eos.compressibility(eta);
    at(eos, base, T, eta);
    const std::vector<double> lnphi = eos.lnPhi();

    for (std::size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(k);
      const auto nA = [&](double nk) {
        std::vector<double> n = base;
        n[k] = nk;
        const double N = n[0] + n[1];
        Composition x{n[0] / N, n[1] / N};
        eos.precompute(kelvin(T), x.view());
        eos.setbeta(Value(N / volume, "kmol/m3"));
        return N * eos.ares(eos.beta().value());
      };
      EXPECT_NEAR(lnphi[k], firstDerivative(nA, base[k], 1e-4) - std::log(Z), 1e-9);
    }
  }
}

TEST_F(PcsaftConsistency, MeanFugacityCoefficient) {
  for (double eta : etas) {
    SCOPED_TRACE(eta);
    Probe eos;
    at(eos, base, T, eta);
    const double Z = eos.compressibility(eta);
    at(eos, base, T, eta);
    const std::vector<double> lnphi = eos.lnPhi();
    EXPECT_NEAR(base[0] * lnphi[0] + base[1] * lnphi[1], eos.ares(eta) + Z - 1.0 - std::log(Z),
                1e-12);
  }
}

// Directions: 0 eta, 1 T, 2 and 3 the two fractions.
TEST_F(PcsaftConsistency, DerivativesAlongTheSolverDirections) {
  const auto evaluate = [&](Probe& eos, double eta, double temperature,
                            const std::vector<double>& x, bool seeded) {
    Value etaValue(eta), Tvalue = kelvin(temperature);
    Composition fractions(x);
    if (seeded) {
      etaValue.scalar().seed(0);
      Tvalue.scalar().seed(1);
      fractions.values[0].scalar().seed(2);
      fractions.values[1].scalar().seed(3);
    }
    eos.precompute(Tvalue, fractions.view());
    std::vector<Value> results{eos.pressure(etaValue)};
    std::vector<Value> lnphi(2);
    eos.preparefugacity_eos(Value(), Value(), fractions.view(), Value(), 1, lnphi);
    results.insert(results.end(), lnphi.begin(), lnphi.end());
    return results;
  };

  pushActiveState(4);
  for (double eta : etas) {
    SCOPED_TRACE(eta);
    Probe eos;
    const std::vector<Value> ad = evaluate(eos, eta, T, base, true);
    for (int direction = 0; direction < 4; ++direction) {
      SCOPED_TRACE(direction);
      for (std::size_t r = 0; r < ad.size(); ++r) {
        SCOPED_TRACE(r == 0 ? "pressure" : "ln phi " + std::to_string(r - 1));
        const auto f = [&](double shift) {
          double e = eta, t = T;
          std::vector<double> x = base;
          if (direction == 0) e += shift;
          if (direction == 1) t += shift;
          if (direction >= 2) x[std::size_t(direction - 2)] += shift;
          return evaluate(eos, e, t, x, false)[r].value();
        };
        const double h = direction == 0 ? 1e-4 * eta : direction == 1 ? 1e-2 : 1e-4;
        EXPECT_LT(relativeError(ad[r].scalar().derivative(direction), firstDerivative(f, 0.0, h)),
                  1e-8);
      }
    }
  }
  popActiveState();
}

// ---- limits ---------------------------------------------------------------------------------

TEST_F(PcsaftEos, IdenticalComponentsHaveIdenticalFugacityCoefficients) {
  useFluids({methane, ethane, methane});
  Probe eos;
  Composition x{0.3, 0.4, 0.3};
  eos.precompute(kelvin(250.0), x.view());
  eos.pressure(Value(0.2));
  const std::vector<double> lnphi = eos.lnPhi();
  EXPECT_NEAR(lnphi[0], lnphi[2], 1e-14);
  EXPECT_GT(std::abs(lnphi[0] - lnphi[1]), 0.1);
}

TEST_F(PcsaftEos, IdealGasLimit) {
  useFluids({methane, ethane});
  Composition x{0.6, 0.4};
  for (double eta : {1e-4, 1e-6, 1e-8}) {
    SCOPED_TRACE(eta);
    Probe eos;
    eos.precompute(kelvin(250.0), x.view());
    eos.pressure(Value(eta));
    for (double lnphi : eos.lnPhi()) {
      EXPECT_LT(std::abs(lnphi), 100.0 * eta);
      EXPECT_GT(std::abs(lnphi), 0.1 * eta);
    }
  }
}

TEST_F(PcsaftEos, InteractionParametersAreReadAsStored) {
  useFluids({methane, ethane});
  Composition x{0.6, 0.4};
  const auto helmholtzWith = [&](double k01, double k10, double* e01 = nullptr,
                                 double* e10 = nullptr) {
    PcsaftParameters::kij[0][1] = k01;
    PcsaftParameters::kij[1][0] = k10;
    Probe eos;
    eos.precompute(kelvin(250.0), x.view());
    if (e01 != nullptr) *e01 = eos.energy().function().crossEnergy(0, 1);
    if (e10 != nullptr) *e10 = eos.energy().function().crossEnergy(1, 0);
    return eos.helmholtz(Value(1.0), kelvin(250.0), Value(0.2)).value();
  };
  const double e = std::sqrt(methane.epsk * ethane.epsk);
  double e01 = 0.0, e10 = 0.0;
  const double skew = helmholtzWith(0.05, 0.0, &e01, &e10);
  EXPECT_EQ(e01, 0.95 * e);
  EXPECT_EQ(e10, e);
  // The double sums see k_01 and k_10 alike, but their squares do not average.
  EXPECT_NEAR(helmholtzWith(0.0, 0.05), skew, 1e-14 * std::abs(skew));
  EXPECT_GT(std::abs(helmholtzWith(0.025, 0.025) - skew), 1e-9 * std::abs(skew));
}

// ---- a computed equilibrium -------------------------------------------------------------------

// A pure fluid below its critical temperature: the vapour and liquid packing
// fractions of equal pressure and equal fugacity. Their pressure is the
// measured vapour pressure (within the fit of the parameters), and the
// pressure integrated over the volume between them gives the same work as the
// saturation pressure (equal areas).
TEST_F(PcsaftEos, VapourLiquidEquilibrium) {
  // clang-format off
  const struct { const char* name; Fluid fluid; double T, Psat; } cases[] = {
      {.name = "methane", .fluid = methane, .T = 150.0, .Psat = 1.0405e6},
      {.name = "ethane",  .fluid = ethane,  .T = 250.0, .Psat = 1.3012e6},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    components.clear();
    useFluids({c.fluid});
    Composition x{1.0};
    Probe eos;
    eos.precompute(kelvin(c.T), x.view());

    // The root of P(eta) = P from a start on its branch (Newton).
    const auto root = [&](double P, double eta) {
      for (int i = 0; i < 100; ++i) {
        eos.pressure(Value(eta));
        const double step = (eos.unsmoothedPressure(eta) - P) / eos.dPdeta_.value();
        eta -= step;
        if (std::abs(step) < 1e-15 * eta) break;
      }
      return eta;
    };
    const auto lnPhiAt = [&](double eta) {
      eos.pressure(Value(eta));
      return eos.lnPhi()[0];
    };
    // Successive substitution on the pressure: P phi_V = P phi_L at equilibrium.
    double P = 1e6, etaV = 0.0, etaL = 0.0;
    for (int iteration = 0; iteration < 500; ++iteration) {
      etaV = root(P, P / (8314.41 * c.T) * eos.zeta3t_.value() * perKmol);
      etaL = root(P, 0.45);
      const double step = lnPhiAt(etaL) - lnPhiAt(etaV);
      P *= std::exp(step);
      if (std::abs(step) < 1e-15) break;
    }
    const double Pv = eos.pressure(Value(etaV)).value();
    const std::vector<double> lnphiV = eos.lnPhi();
    const double Pl = eos.pressure(Value(etaL)).value();
    const std::vector<double> lnphiL = eos.lnPhi();
    ASSERT_LT(etaV, 0.1);
    ASSERT_GT(etaL, 0.3);
    EXPECT_NEAR(Pl, Pv, 1e-9 * Pv);
    EXPECT_NEAR(lnphiL[0], lnphiV[0], 1e-12);
    EXPECT_NEAR(Pv, c.Psat, 0.01 * c.Psat);

    // v = k / eta with k = 1 / (zeta3t_ perKmol): the integral of P dv by
    // Simpson's rule in eta.
    const double k = 1.0 / (eos.zeta3t_.value() * perKmol);
    const int n = 4000;
    const double h = (etaL - etaV) / n;
    double integral = 0.0;
    for (int i = 0; i <= n; ++i) {
      const double eta = etaV + i * h;
      const double weight = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
      integral += weight * eos.unsmoothedPressure(eta) * k / (eta * eta);
    }
    integral *= h / 3.0;
    EXPECT_NEAR(integral, Pv * k * (1.0 / etaV - 1.0 / etaL), 1e-7 * Pv * k / etaV);
  }
}

// ---- everything from the one energy ------------------------------------------------------

// Without dispersion (eps = 0) a pure fluid of m segments is a hard chain,
// whose energy and compressibility have a closed form in eta alone, derived
// by hand from the hard-sphere energy (4 eta - 3 eta^2)/(1 - eta)^2 and the
// contact value g = (1 - eta/2)/(1 - eta)^3:
//   a = m (4 eta - 3 eta^2)/(1 - eta)^2 - (m - 1) ln g
//   Z = 1 + m (4 eta - 2 eta^2)/(1 - eta)^3 - (m - 1)(3 eta/(1 - eta) - eta/(2 - eta))
TEST_F(PcsaftEos, PureHardChainAgainstItsClosedForm) {
  const struct {
    double m, eta;
  } rows[] = {{1.0, 0.05}, {1.0, 0.4}, {1.6069, 0.05}, {1.6069, 0.3}, {3.0, 0.2}, {3.0, 0.45}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.m) + " " + std::to_string(row.eta));
    components.clear();
    useFluids({{.m = row.m, .sigma = 3.5, .epsk = 0.0}});
    const double eta = row.eta, e1 = 1.0 - eta;
    const double a = row.m * (4.0 * eta - 3.0 * eta * eta) / (e1 * e1) -
                     (row.m - 1.0) * std::log((1.0 - eta / 2.0) / (e1 * e1 * e1));
    const double Z = 1.0 + row.m * (4.0 * eta - 2.0 * eta * eta) / (e1 * e1 * e1) -
                     (row.m - 1.0) * (3.0 * eta / e1 - eta / (2.0 - eta));
    Probe eos;
    Composition x{1.0};
    const Value T = kelvin(300.0);
    eos.precompute(T, x.view());
    EXPECT_NEAR(eos.helmholtz(Value(1.0), T, Value(eta)).value(), a, 1e-13 * std::abs(a));
    const double P = eos.pressure(Value(eta)).value();
    EXPECT_NEAR(P / (eos.molarDensity().value() * 8314.41 * 300.0), Z, 1e-13 * Z);
  }
}

// Methane, ethane and a third fluid that is absent (fraction exactly 0).
class PcsaftMixture : public PcsaftEos {
 protected:
  void SetUp() override {
    PcsaftEos::SetUp();
    useFluids({methane, ethane, {.m = 2.0729, .sigma = 2.7852, .epsk = 169.21}});
  }
  static constexpr double T0 = 250.0;
  const std::vector<double> fractions{0.6, 0.4, 0.0};
};

// The interface's slopes against differences of the energy and pressure,
// T, V and the amounts moving one at a time.
TEST_F(PcsaftMixture, InterfaceSlopesFromTheEnergy) {
  for (double eta : {0.01, 0.3}) {
    SCOPED_TRACE(eta);
    Probe eos;
    Composition x(fractions);
    eos.precompute(kelvin(T0), x.view());
    eos.pressure(Value(eta));
    const double rho = eos.molarDensity().value(); // kmol/m3
    const Value beta(eta), one(1.0);
    // At constant density, the energy and the pressure as T moves.
    const auto energyAt = [&](double t) { return eos.helmholtz(one, kelvin(t), beta).value(); };
    const auto pressureAtT = [&](double t) {
      Probe other;
      other.precompute(kelvin(t), x.view());
      other.setbeta(Value(rho, "kmol/m3"));
      return other.pressure(other.beta()).value();
    };
    // At constant T, the pressure as the volume V = 1 / rho of one kmol moves.
    const auto pressureAtV = [&](double v) {
      Probe other;
      other.precompute(kelvin(T0), x.view());
      other.setbeta(Value(1.0 / v, "kmol/m3"));
      return other.pressure(other.beta()).value();
    };
    const struct {
      const char* name;
      double model, differences, tolerance;
    } rows[] = {
        {"helmholtzT", eos.helmholtzT(one, kelvin(T0), beta).value(),
         firstDerivative(energyAt, T0, 0.1), 1e-9},
        {"helmholtzT2", eos.helmholtzT2(one, kelvin(T0), beta).value(),
         secondDerivative(energyAt, T0, 0.5), 1e-6},
        {"dpdT", eos.dpdT(kelvin(T0), beta, one).value(), firstDerivative(pressureAtT, T0, 0.1),
         1e-9},
        {"dpdv", eos.dpdv(kelvin(T0), beta, one).value(),
         firstDerivative(pressureAtV, 1.0 / rho, 1e-4 / rho), 1e-8},
        {"dpdbeta", eos.dpdbeta(kelvin(T0), beta, one).value(),
         firstDerivative([&](double e) { return eos.pressure(Value(e)).value(); }, eta, 1e-4 * eta),
         1e-8},
    };
    eos.pressure(beta);
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      EXPECT_LT(relativeError(row.model, row.differences), row.tolerance)
          << row.model << " " << row.differences;
    }

    // d(n a)/dn_i at constant T and V for every component, the absent one
    // included: n a of the amounts n in the volume of one kmol of the base.
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto amountsEnergy = [&](double ni) {
        std::vector<double> n = fractions;
        n[static_cast<std::size_t>(i)] = ni;
        const double N = n[0] + n[1] + n[2];
        Composition y({n[0] / N, n[1] / N, n[2] / N});
        Probe other;
        other.precompute(kelvin(T0), y.view());
        other.setbeta(Value(N * rho, "kmol/m3"));
        return other.helmholtz(Value(N), kelvin(T0), other.beta()).value();
      };
      const double expected = firstDerivative(amountsEnergy, fractions[std::size_t(i)], 1e-4);
      EXPECT_NEAR(eos.helmholtzi(one, kelvin(T0), beta, i).value(), expected, 1e-9);
    }
  }
}

// The solver's derivatives of the residual properties and of the pressure
// slope (second and third derivatives of the energy) against differences.
// Directions: 0 eta, 1 T, 2..4 the fractions, the last of them at 0.
TEST_F(PcsaftMixture, SolverDerivativesOfTheResidualProperties) {
  const Value P = pascal(2e6);
  const auto evaluate = [&](double eta, double t, const std::vector<double>& z, bool seeded) {
    Value etaValue(eta), T = kelvin(t);
    Composition x(z);
    if (seeded) {
      etaValue.scalar().seed(0);
      T.scalar().seed(1);
      for (int i = 0; i < 3; ++i)
        x.values[std::size_t(i)].scalar().seed(2 + i);
    }
    Probe eos;
    eos.precompute(T, x.view());
    eos.beta() = etaValue;
    eos.pressure(etaValue);
    eos.calculateResiduals(P, T, Value(1.0));
    std::vector<Value> lnphi(3);
    eos.preparefugacity_eos(P, T, x.view(), Value(1.0), 1, lnphi);
    return std::vector<Value>{eos.hResidual(),  eos.sResidual(),
                              eos.cpResidual(), eos.dpdbeta(T, etaValue, Value(1.0)),
                              lnphi[2],         eos.helmholtzi(Value(1.0), T, etaValue, 2)};
  };
  const char* names[] = {"h",
                         "s",
                         "cp",
                         "dP/deta",
                         "ln phi of the absent component",
                         "helmholtzi of the absent component"};

  // Five directions keep the solver's derivatives inline, seven in sparse lists.
  for (const auto& [directionCount, eta] :
       std::vector<std::pair<int, double>>{{5, 0.01}, {5, 0.3}, {7, 0.3}}) {
    SCOPED_TRACE(std::to_string(directionCount) + " directions, eta " + std::to_string(eta));
    pushActiveState(directionCount);
    const std::vector<Value> ad = evaluate(eta, T0, fractions, true);
    for (int direction = 0; direction < 5; ++direction) {
      SCOPED_TRACE(direction);
      for (std::size_t r = 0; r < ad.size(); ++r) {
        SCOPED_TRACE(names[r]);
        const auto f = [&](double shift) {
          double e = eta, t = T0;
          std::vector<double> z = fractions;
          if (direction == 0) e += shift;
          if (direction == 1) t += shift;
          if (direction >= 2) z[std::size_t(direction - 2)] += shift;
          return evaluate(e, t, z, false)[r].value();
        };
        const double h = direction == 0 ? 1e-4 * eta : direction == 1 ? 1e-2 : 1e-4;
        const double expected = firstDerivative(f, 0.0, h);
        EXPECT_LT(relativeError(ad[r].scalar().derivative(direction), expected, 1e-6), 1e-7)
            << ad[r].scalar().derivative(direction) << " " << expected;
      }
    }
    popActiveState();
  }
}

// ---- trace lines and errors ---------------------------------------------------------------------

TEST_F(PcsaftEos, TraceLines) {
  useFluids({methane, ethane});
  Composition x{0.6, 0.4};
  const auto run = [&](int verbosity) {
    Probe eos;
    eos.setVerbosity(verbosity);
    Value P;
    eos.beta() = Value(0.1);
    eos.calculatePressureEos_(kelvin(250.0), x.view(), x.sum(), 1, P);
    eos.setbeta(Value(2.0, "kmol/m3"));
    eos.estimate(P, kelvin(250.0), x.view(), 1);
    eos.lnPhi();
    eos.betac(x.sum());
  };
  const int saved = globalVerbosity;
  globalVerbosity = 0;
  testing::internal::CaptureStdout();
  run(4);
  const std::string loud = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  run(2);
  const std::string quiet = testing::internal::GetCapturedStdout();
  globalVerbosity = saved;

  const std::vector<std::string> traced = {
      "Phase::EosPcsaft::calculatePressureEos_ *** Entered with beta_ = 0.1 \n",
      "Phase::EosPcsaft::precompute *** Entered with T = 250 K ncomp = 2\n",
      "Phase::EosPcsaft::precompute **** x[0] = 0.6\n",
      "Phase::EosPcsaft::precompute **** x[1] = 0.4\n",
      "Phase::EosPcsaft::pressure *** Entered with dens = 0.1 \n",
      "Phase::EosPcsaft::calculatePressureEos_ **** P = ",
      "Phase::EosPcsaft::setbeta *** Entered with density = 2 kmol m^-3\n",
      "Phase::EosPcsaft::estimate *** Entered\n",
      "Phase::EosPcsaft::preparefugacity_eos *** Entered\n",
      "Phase::EosPcsaft::preparefugacity_eos **** Done\n",
      "Phase::EosPcsaft::betac *** Entered\n",
      "Phase::EosPcsaft::betac *** betac = ",
  };
  for (const std::string& line : traced) {
    EXPECT_NE(loud.find(line), std::string::npos) << line;
    EXPECT_EQ(quiet.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(quiet, "");
}

TEST_F(PcsaftEos, FugacityIntoAVectorWithUnits) {
  useFluids({methane});
  Probe eos;
  Composition x{1.0};
  eos.precompute(kelvin(250.0), x.view());
  eos.pressure(Value(0.1));
  std::vector<Value> lnphi{pascal(1.0)};
  const std::string message =
      messageOf([&] { eos.preparefugacity_eos(Value(), Value(), x.view(), Value(), 1, lnphi); });
  EXPECT_NE(message.find("destination already has incompatible units"), std::string::npos)
      << message;
  EXPECT_NE(message.find("Called from function: Phase::EosPcsaft::preparefugacity_eos\n"),
            std::string::npos)
      << message;
}

// States (T [K], rho [A^-3]) of the methane-ethane mixture for the tests of
// the energy's number types.
constexpr struct {
  double T, rho;
} energyStates[] = {{150.0, 0.002}, {250.0, 0.01}, {400.0, 0.0005}};

// a_res of the mixture loaded into energy at T and the fractions x as the
// caller seeds them and at rho, the variable of the outer direction 1, with
// the mixture it was evaluated on.
template <int N>
auto energyAtDensity(const Phase::PcsaftHelmholtz& energy,
                     const Vurex::Hyperdual<Vurex::Dual<double, N>, 1>& T,
                     const Vurex::Dual<double, N>* x, const Vurex::Dual<double, N>& rho) {
  Vurex::Hyperdual<Vurex::Dual<double, N>, 2> rhoN(rho);
  rhoN[1] = Vurex::Dual<double, N>(1.0);
  const auto mix = energy.mixture(T, x);
  return std::make_pair(mix, energy(rhoN, mix));
}

// T seeded in two inner directions of the temperature's dual number, 0 and
// 2, is one variable twice: every derivative of a_res by the one direction
// equals that by the other. A temperature seeded in direction 0 alone (the
// model's own seeding) gives the same numbers in direction 0. Rows: states
// (T, rho) of the methane-ethane mixture.
TEST_F(PcsaftEos, TemperatureSeededInTwoDirectionsIsOneVariable) {
  useFluids({methane, ethane});
  Phase::PcsaftHelmholtz energy;
  energy.load();
  using Inner = Vurex::Dual<double, 3>;
  using Temperature = Vurex::Hyperdual<Inner, 1>;
  using Number = Vurex::Hyperdual<Inner, 2>;
  const auto evaluate = [&](double T, double rho, bool twice) {
    Inner inner = Inner::variable(T, 0);
    if (twice) inner[2] = 1.0;
    Temperature Tn(inner);
    Tn[0] = Inner(1.0);
    Tn.hessian(0, 0) = Inner(0.0);
    const Inner x[2] = {Inner::variable(0.3, 1), Inner(0.7)};
    return energyAtDensity(energy, Tn, x, Inner(rho)).second;
  };
  for (const auto& row : energyStates) {
    const Number both = evaluate(row.T, row.rho, true);
    const Number alone = evaluate(row.T, row.rho, false);
    const Inner parts[] = {both.value(),       both[0],           both[1], both.hessian(0, 0),
                           both.hessian(0, 1), both.hessian(1, 1)};
    const Inner aloneParts[] = {
        alone.value(),       alone[0],           alone[1], alone.hessian(0, 0),
        alone.hessian(0, 1), alone.hessian(1, 1)};
    for (int p = 0; p < 6; ++p) {
      const double scale = std::abs(parts[p][0]) + 1e-300;
      EXPECT_NEAR(parts[p][2], parts[p][0], 1e-13 * scale) << "T " << row.T << " part " << p;
      EXPECT_NEAR(aloneParts[p][0], parts[p][0], 1e-13 * scale) << "T " << row.T << " part " << p;
      EXPECT_EQ(aloneParts[p][2], 0.0) << "T " << row.T << " part " << p;
      EXPECT_NEAR(aloneParts[p].value(), parts[p].value(), 1e-13 * std::abs(parts[p].value()))
          << "T " << row.T << " part " << p;
    }
  }
}

// The energy's derivatives by the fractions follow the chain rule whatever
// the fractions are as functions of the variables: from those of the
// fractions seeded as the variables themselves (as the model seeds them for
// ln phi), those of fractions that are other functions of one variable s.
// Rows: x0(s), x1(s) with their first and second derivatives at s.
TEST_F(PcsaftEos, FractionsOfAnotherVariableFollowTheChainRule) {
  useFluids({methane, ethane});
  PcsaftParameters::kij[0][1] = PcsaftParameters::kij[1][0] = 0.03;
  Phase::PcsaftHelmholtz energy;
  energy.load();
  using Number = Vurex::Hyperdual<double, 2>;
  const double T = 220.0, rho = 0.006; // K, A^-3
  const Number own[2] = {Number::variable(0.3, 0), Number::variable(0.7, 1)};
  const Number a = energy(T, rho, own);

  const Number s1 = Number::variable(0.3, 0), s2 = Number::variable(0.15, 0),
               s3 = Number::variable(std::sqrt(0.3), 0);
  const struct {
    const char* name;
    Number x[2];
    double dx[2], ddx[2];
  } rows[] = {
      {"x1 = 1 - x0", {s1, 1.0 - s1}, {1.0, -1.0}, {0.0, 0.0}},
      {"x0 = 2 s", {2.0 * s2, Number(0.7)}, {2.0, 0.0}, {0.0, 0.0}},
      {"x0 = s^2", {s3 * s3, Number(0.7)}, {2.0 * std::sqrt(0.3), 0.0}, {2.0, 0.0}},
  };
  for (const auto& row : rows) {
    const Number b = energy(T, rho, row.x);
    double slope = 0.0, curvature = 0.0, scale = 0.0;
    for (int j = 0; j < 2; ++j) {
      slope += a[j] * row.dx[j];
      curvature += a[j] * row.ddx[j];
      scale += std::abs(a[j] * row.ddx[j]);
      for (int k = 0; k < 2; ++k) {
        curvature += a.hessian(j, k) * row.dx[j] * row.dx[k];
        scale += std::abs(a.hessian(j, k) * row.dx[j] * row.dx[k]);
      }
    }
    EXPECT_NEAR(b.value(), a.value(), 1e-14 * std::abs(a.value())) << row.name;
    EXPECT_NEAR(b[0], slope, 1e-13 * (std::abs(a[0]) + std::abs(a[1]))) << row.name;
    EXPECT_NEAR(b.hessian(0, 0), curvature, 1e-13 * scale) << row.name;
    EXPECT_EQ(b[1], 0.0) << row.name;
    EXPECT_EQ(b.hessian(1, 1), 0.0) << row.name;
  }
}

// Fractions that are each a variable of their own take a shorter way to the
// segment sums; the same fractions with one of them also along a spare
// direction take the general one. The entries along T, rho and the
// fractions' own directions agree to the bit, and so does the energy's.
// Rows: states (T, rho) of the methane-ethane mixture.
TEST_F(PcsaftEos, FractionsOfTheirOwnGiveTheGeneralSegmentSums) {
  useFluids({methane, ethane});
  Phase::PcsaftHelmholtz energy;
  energy.load();
  using Inner = Vurex::Dual<double, 5>;
  const auto evaluate = [&](double T, double rho, bool spare) {
    Vurex::Hyperdual<Inner, 1> Tn(Inner::variable(T, 0));
    Tn[0] = Inner(1.0);
    Inner x[2] = {Inner::variable(0.3, 2), Inner::variable(0.7, 3)};
    if (spare) x[0][4] = 1.0;
    return energyAtDensity(energy, Tn, x, Inner::variable(rho, 1));
  };
  for (const auto& row : energyStates) {
    const auto [ownMix, own] = evaluate(row.T, row.rho, false);
    const auto [spareMix, spare] = evaluate(row.T, row.rho, true);
    const auto expectSame = [&](const Inner& a, const Inner& b, const char* what) {
      EXPECT_EQ(a.value(), b.value()) << "T " << row.T << " " << what;
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(a[k], b[k]) << "T " << row.T << " " << what << " direction " << k;
    };
    for (int n = 1; n < 4; ++n) {
      expectSame(ownMix.zetat[n].value(), spareMix.zetat[n].value(), "zetat");
      expectSame(ownMix.zetat[n][0], spareMix.zetat[n][0], "zetat_T");
      expectSame(ownMix.zetat[n].hessian(0, 0), spareMix.zetat[n].hessian(0, 0), "zetat_TT");
    }
    expectSame(own.value(), spare.value(), "a");
    expectSame(own[0], spare[0], "a_T");
    expectSame(own[1], spare[1], "a_rho");
    expectSame(own.hessian(0, 0), spare.hessian(0, 0), "a_TT");
    expectSame(own.hessian(0, 1), spare.hessian(0, 1), "a_Trho");
    expectSame(own.hessian(1, 1), spare.hessian(1, 1), "a_rhorho");
  }
}

} // namespace
