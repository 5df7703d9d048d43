// The water-steam stream: its flash problem, the two-phase solutions on the
// saturation line against a saturation solve of the water model done here
// (equal pressure and equal Gibbs energy of the two density roots), the
// Clapeyron slope of that line, single-phase states, the clip of the vapour
// fraction, the K-values of water and of other components, names, clone and
// refused modes.

#include "FlashJacobianCheck.h"
#include "StreamSolidTestSupport.h"

#include "../../persistency/test/RecordingStore.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/value/Active.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace solidtest {
namespace {

using streamtest::setComposition;
using ::testing::HasSubstr;

// ---- saturation of the water model, solved here ---------------------------------------------

// One state of the water model at a reduced density and T [K].
struct WaterState {
  double p; // Pa
  double g; // J/kmol
  double h; // J/kmol
  double v; // m3/kmol
};

WaterState waterAt(double delta, double T) {
  Phase::Iapws model;
  std::vector<Value> xs{Value(1.0)};
  const Vector x(xs);
  const Value temperature(T, "K");
  model.delta() = Value(delta);
  const double p = model.calculate_P_(Value(0.0), temperature, x, Value(1.0)).value();
  const double h = model.calculate_H_(Value(0.0), temperature, x).value();
  const double s = model.calculate_S_(Value(0.0), temperature, x).value();
  const double rho = model.calculate_rho_(Value(0.0), temperature, x).value();
  return {p, h - T * s, h, 1.0 / rho};
}

struct Saturation {
  double T, P; // K, Pa
  double deltaV, deltaL;
  double hV, hL; // J/kmol
  double vV, vL; // m3/kmol
};

// The two density roots at T [K] with equal pressure and equal Gibbs
// energy, by Newton's method on (ln deltaV, ln deltaL) from the guesses.
Saturation saturationAtT(double T, double deltaV, double deltaL) {
  for (int iteration = 0; iteration < 100; ++iteration) {
    const WaterState V = waterAt(deltaV, T), L = waterAt(deltaL, T);
    const double RT = 8314.4626 * T;
    const std::array<double, 2> f{(V.p - L.p) / L.p, (V.g - L.g) / RT};
    if (std::fabs(f[0]) < 1e-13 && std::fabs(f[1]) < 1e-13) break;
    double J[2][2];
    const double step = 1e-7;
    const WaterState V1 = waterAt(deltaV * (1 + step), T), L1 = waterAt(deltaL * (1 + step), T);
    J[0][0] = (V1.p - V.p) / L.p / step;
    J[1][0] = (V1.g - V.g) / RT / step;
    J[0][1] = -(L1.p - L.p) / L.p / step;
    J[1][1] = -(L1.g - L.g) / RT / step;
    const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    const double dV = (f[0] * J[1][1] - f[1] * J[0][1]) / det;
    const double dL = (J[0][0] * f[1] - J[1][0] * f[0]) / det;
    deltaV *= std::exp(-std::clamp(dV, -0.5, 0.5));
    deltaL *= std::exp(-std::clamp(dL, -0.5, 0.5));
  }
  // The vapour's pressure: a cold liquid's carries round-off of some 1e-8 of
  // itself (1 + delta phir_delta cancels), too coarse for the secant on T
  // below, which would divide by the difference of two such pressures.
  const WaterState V = waterAt(deltaV, T), L = waterAt(deltaL, T);
  return {T, V.p, deltaV, deltaL, V.h, L.h, V.v, L.v};
}

// The saturation at P [Pa], by a secant on T from the Clausius-Clapeyron
// guess (enthalpy of vaporisation 40.7 MJ/kmol, normal boiling point) and a
// rough liquid density.
Saturation saturationAtP(double P) {
  const auto liquidDelta = [](double T) {
    return (1000.0 - 0.0035 * (T - 277.0) * (T - 277.0)) / 322.0;
  };
  double T0 = 1.0 / (1.0 / 373.124 - 8314.4626 * std::log(P / 101325.0) / 40.7e6);
  double T1 = T0 + 2.0;
  Saturation s0 = saturationAtT(T0, P / (461.51805 * T0) / 322.0, liquidDelta(T0));
  Saturation s1 = saturationAtT(T1, s0.deltaV, s0.deltaL);
  for (int iteration = 0; iteration < 50 && std::fabs(s1.P / P - 1.0) > 1e-11; ++iteration) {
    const double T2 =
        T1 - (std::log(s1.P) - std::log(P)) * (T1 - T0) / (std::log(s1.P) - std::log(s0.P));
    s0 = s1;
    T0 = T1;
    T1 = T2;
    s1 = saturationAtT(T1, s0.deltaV * P / s0.P, s0.deltaL);
  }
  return s1;
}

// ---- fixture ------------------------------------------------------------------------------------

class StreamIapwsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerSolidTestTypes();
    components.clear();
  }
  void TearDown() override { components.clear(); }
};

void expectNoErrors(const Stream& stream) {
  EXPECT_TRUE(stream.errors().empty()) << stream.errors().front();
}

Phase::MassMolarProperties& totalOf(Stream& stream) {
  return *stream.totalProperties();
}

Phase::Iapws& waterOf(Phase::Generic& phase) {
  return dynamic_cast<Phase::Iapws&>(phase.model());
}

// Pure water, water beside nitrogen, and water under other names.
void fillWater(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (name == "N2") {
      components.add(new purecomps::N2("N2", false));
    } else if (name == "Ash") {
      components.add(new InertSolid("Ash"));
    } else {
      components.add(new purecomps::water(name));
    }
  }
}

// The derivative of the value by alfa.
double slopeInAlfa(OpenStreamIapws& stream, const std::function<double()>& evaluate) {
  pushActiveState(1);
  stream.alfa().scalar().seed(0);
  const double slope = evaluate();
  stream.alfa().scalar().unseed(0);
  popActiveState();
  return slope;
}

// ---- the flash problem --------------------------------------------------------------------------

TEST_F(StreamIapwsTest, FlashHasFiveUnknownsAndFiveResidualsOverTwoWaterPhases) {
  fillWater({"H2O"});
  Object root(Defaults("R", "root"), 0, nullptr, nullptr, nullptr);
  const auto stream = makeStreamIapws("S1", &root);
  EXPECT_EQ(stream->type(), "StreamIapwsLiquidVapor");
  EXPECT_EQ(stream->category(), 2);
  EXPECT_EQ(stream->representation(), Vurex::Utility::MassBalanceMode::Nx);
  EXPECT_EQ(stream->objective()->name(), "FlashVlT/StreamIapwsLiquidVapor:R:S1");
  EXPECT_EQ(stream->totalPhase()->type(), "PhaseTotal");
  EXPECT_EQ(dynamic_cast<Phase::Total&>(*stream->totalPhase()).stream(), stream.get());
  ASSERT_EQ(stream->phases().size(), 2u);
  EXPECT_EQ(stream->phases()[0], &stream->vapourPhase());
  EXPECT_EQ(stream->phases()[1], &stream->liquidPhase());
  EXPECT_EQ(stream->vapourPhase().tag(), "Vphase");
  EXPECT_EQ(stream->liquidPhase().tag(), "Lphase");
  EXPECT_EQ(stream->vapourPhase().phaseIndex(), PhaseIndex::vapor);
  EXPECT_EQ(stream->liquidPhase().phaseIndex(), PhaseIndex::liquid1);

  // The reduced densities: the vapour's below the critical density, the
  // liquid's above.
  struct Row {
    const char* name;
    double lower, upper;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "T",       .lower = 50, .upper = 1500},
      {.name = "P",       .lower = 1,  .upper = 101325},
      {.name = "beta[0]", .lower = 0,  .upper = 1},
      {.name = "beta[1]", .lower = 1,  .upper = 4},
      {.name = "alfa",    .lower = 0,  .upper = 1},
  };
  // clang-format on
  ASSERT_EQ(stream->size(), 5u);
  EXPECT_EQ(stream->solver().size(), 5);
  for (unsigned k = 0; k < 5; ++k) {
    SCOPED_TRACE(rows[k].name);
    EXPECT_EQ(stream->unknownName(k), rows[k].name);
    EXPECT_EQ(stream->scaler(k).xmin(), rows[k].lower);
    EXPECT_EQ(stream->scaler(k).xmax(), rows[k].upper);
  }

  flashtest::feed(*stream, {1.0}, 1e5, 400.0);
  stream->setFlash(FlashMode(0));
  stream->estimate(stream->pressure, stream->temperature);
  std::vector<Value> f(5, Value(-7.0));
  // Flash mode, pressure and the two water phases; then the Rachford-Rice
  // residual of the split.
  EXPECT_EQ(stream->calculateResiduals(f, 0), 4u);
  EXPECT_NE(f[4].value(), -7.0);
  std::vector<Value> g(3, Value(-7.0));
  EXPECT_EQ(stream->calculateResidualsEquilibrium(g, 1), 1);
  EXPECT_EQ(g[0].value(), -7.0);
  EXPECT_EQ(g[2].value(), -7.0);
  EXPECT_EQ(g[1].value(), f[4].value());
}

// ---- the saturation line ------------------------------------------------------------------------

// At a fixed vapour fraction the flash finds the saturation temperature of
// the pressure: the water model's saturation solved here, with water's
// K-value 1. The phases it leaves agree with the slope of that line
// (Clapeyron: dPsat/dT = (hV - hL) / (T (vV - vL))).
TEST_F(StreamIapwsTest, FixedVapourFractionFlashLandsOnTheSaturationLine) {
  struct Row {
    const char* name;
    double P;      // Pa
    double Tstart; // K
    double vapour;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "1 bar",  .P = 1e5, .Tstart = 360.0, .vapour = 0.3},
      {.name = "10 bar", .P = 1e6, .Tstart = 430.0, .vapour = 0.8},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    components.clear();
    fillWater({"H2O"});
    const Saturation sat = saturationAtP(row.P);
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {1.0}, row.P, row.Tstart, "PA");
    stream->vapourPhase().fraction = Value(row.vapour);
    stream->calculate(1);
    expectNoErrors(*stream);
    EXPECT_EQ(stream->flashoption.value(), "PA");
    EXPECT_EQ(stream->vapourPhase().fraction.value(), row.vapour);
    EXPECT_NEAR(stream->liquidPhase().fraction.value(), 1.0 - row.vapour, 1e-15);
    EXPECT_NEAR(stream->temperature.value(), sat.T, 2e-5);
    EXPECT_NEAR(stream->kVL()[0].value(), 1.0, 1e-6);
    EXPECT_NEAR(waterOf(stream->vapourPhase()).delta().value(), sat.deltaV, 1e-6 * sat.deltaV);
    EXPECT_NEAR(waterOf(stream->liquidPhase()).delta().value(), sat.deltaL, 1e-6 * sat.deltaL);
    // The stream's flows follow the fractions.
    EXPECT_NEAR(stream->vapourPhase().ndot.value(), row.vapour, 1e-12);

    const double T = stream->temperature.value();
    const double dT = 0.02;
    const Saturation above = saturationAtT(T + dT, sat.deltaV, sat.deltaL);
    const Saturation below = saturationAtT(T - dT, sat.deltaV, sat.deltaL);
    const double slope = (above.P - below.P) / (2 * dT);
    const double hV = stream->vapourPhase().H.value(), hL = stream->liquidPhase().H.value();
    const double vV = stream->vapourPhase().v.value(), vL = stream->liquidPhase().v.value();
    EXPECT_NEAR((hV - hL) / (T * (vV - vL)), slope, 1e-5 * slope);
    EXPECT_NEAR(hV - hL, sat.hV - sat.hL, 1e-5 * (sat.hV - sat.hL));
  }
}

// With every K-value 1 but water's, and water's from its fugacities: at the
// saturation densities water's K-value is 1, elsewhere not; a component
// named otherwise than exactly "H2O" keeps 1 and the residual the form of
// all K-values 1 (value 0, slope 1 in alfa); nitrogen takes its total mole
// fraction in both phases.
TEST_F(StreamIapwsTest, OnlyTheComponentNamedH2OGetsAK_ValueFromTheWaterPhases) {
  struct Row {
    const char* name;
    std::vector<std::string> components;
    std::vector<double> z;
    bool atSaturation;
    bool waterFollowsPhases; // component 0's K-value comes from the phases
  };
  // clang-format off
  const Row rows[] = {
      {.name = "water at saturation",   .components = {"H2O"},       .z = {1.0},      .atSaturation = true,  .waterFollowsPhases = true},
      {.name = "water off saturation",  .components = {"H2O"},       .z = {1.0},      .atSaturation = false, .waterFollowsPhases = true},
      {.name = "water and nitrogen",    .components = {"H2O", "N2"}, .z = {0.7, 0.3}, .atSaturation = false, .waterFollowsPhases = true},
      {.name = "named Water",           .components = {"Water"},     .z = {1.0},      .atSaturation = false, .waterFollowsPhases = false},
      {.name = "named h2o",             .components = {"h2o"},       .z = {1.0},      .atSaturation = false, .waterFollowsPhases = false},
      {.name = "named H2O with blank",  .components = {"H2O "},      .z = {1.0},      .atSaturation = false, .waterFollowsPhases = false},
  };
  // clang-format on
  const Saturation sat = saturationAtP(1e5);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    components.clear();
    fillWater(row.components);
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, row.z, 1e5, 400.0);
    stream->setFlash(FlashMode::PH);
    stream->T() = kelvin(row.atSaturation ? sat.T : 390.0);
    stream->Pflash() = pascal(sat.P);
    waterOf(stream->vapourPhase()).delta() = Value(sat.deltaV);
    waterOf(stream->liquidPhase()).delta() = Value(sat.deltaL);
    stream->alfa() = Value(0.4);
    std::vector<Value> f(5);
    double residual = 0.0;
    const double slope = slopeInAlfa(*stream, [&] {
      stream->calculateResiduals(f, 0);
      residual = f[4].value();
      return f[4].scalar().derivative(0);
    });
    const double Kw = stream->kVL()[0].value();
    if (!row.waterFollowsPhases) {
      EXPECT_EQ(Kw, 1.0);
      EXPECT_EQ(residual, 0.0);
      EXPECT_EQ(slope, 1.0);
    } else if (row.atSaturation) {
      EXPECT_NEAR(Kw, 1.0, 1e-9);
    } else {
      // Superheated liquid and vapour at 390 K: water escapes the liquid.
      EXPECT_GT(Kw, 1.2);
    }
    for (std::size_t i = 1; i < row.z.size(); ++i) {
      EXPECT_EQ(stream->kVL()[i].value(), 1.0);
      EXPECT_DOUBLE_EQ(stream->xL()[i].value(), row.z[i]);
      EXPECT_DOUBLE_EQ(stream->yV()[i].value(), row.z[i]);
    }
  }
}

// ---- converged and stable over the whole range
// ---------------------------------------------------

// dP/drho of the water model at a reduced density and T [K], by central
// differences of its pressure.
double pressureSlopeAt(double delta, double T) {
  const double h = 1e-6 * delta;
  return (waterAt(delta + h, T).p - waterAt(delta - h, T).p) / (2 * h * 322.0);
}

// PT over 1 kPa - 100 MPa and 275 - 1000 K, off the saturation line. The
// phase present carries the pressure, rises in pressure with its density
// and is the one the saturation pressure solved here says is stable (below
// the critical temperature) or lies on the side of the critical density its
// bound gives it (above); the other phase has fraction 0.
TEST_F(StreamIapwsTest, TemperatureAndPressureFlashConvergesOnTheStablePhaseOverTheGrid) {
  const double pressures[] = {1e3, 1e4, 1e5, 1e6, 5e6, 1e7, 2e7, 5e7, 1e8};
  const double temperatures[] = {275, 300, 350, 400, 450, 500, 507, 554, 600,
                                 609, 625, 641, 649, 669, 700, 800, 1000};
  fillWater({"H2O"});
  // The saturation walked up in T from the published densities at 275 K.
  Saturation walked = saturationAtT(275.0, 0.00550664919 / 322.0, 999.887406 / 322.0);
  for (const double T : temperatures) {
    while (T < 647.0 && walked.T < T)
      walked = saturationAtT(std::min(walked.T + 2.0, T), walked.deltaV, walked.deltaL);
    const double psat = T < 647.0 ? walked.P : 0.0;
    for (const double P : pressures) {
      if (psat > 0.0 && std::fabs(P / psat - 1.0) < 0.01) continue; // on the line
      SCOPED_TRACE(std::to_string(P) + " Pa, " + std::to_string(T) + " K");
      const auto stream = makeStreamIapws();
      flashtest::feed(*stream, {1.0}, P, T);
      stream->calculate(1);
      expectNoErrors(*stream);
      const double vapour = stream->vapourPhase().fraction.value();
      const bool isVapour = vapour > 0.5;
      EXPECT_NEAR(vapour, isVapour ? 1.0 : 0.0, 1e-8);
      const double delta =
          waterOf(isVapour ? stream->vapourPhase() : stream->liquidPhase()).delta().value();
      EXPECT_NEAR(waterAt(delta, T).p / P, 1.0, 1e-8);
      EXPECT_GT(pressureSlopeAt(delta, T), 0.0);
      if (psat > 0.0) {
        EXPECT_EQ(isVapour, P < psat);
      } else {
        EXPECT_EQ(isVapour, delta < 1.0);
      }
    }
  }
}

// PA at vapour fractions 0, 0.5 and 1 from 1 kPa to 22 MPa, each from a
// cold start and from the starts that once ended on false states (10 MPa
// from 594.15 and 614.15 K, 20 MPa from 636.9 K): the saturation solved
// here, equal pressure and Gibbs energy of the two phases, each rising in
// pressure with its density.
TEST_F(StreamIapwsTest, FixedVapourFractionFlashFindsTheSaturationFromAnyStart) {
  const double pressures[] = {1e3, 1e4, 1e5, 1e6, 5e6, 1e7, 2e7, 2.2e7};
  const double starts[] = {400.0, 594.15, 614.15, 636.9};
  fillWater({"H2O"});
  for (const double P : pressures) {
    const Saturation sat = saturationAtP(P);
    for (const double vapour : {0.0, 0.5, 1.0}) {
      for (const double start : starts) {
        SCOPED_TRACE(std::to_string(P) + " Pa, vapour " + std::to_string(vapour) + " from " +
                     std::to_string(start) + " K");
        const auto stream = makeStreamIapws();
        flashtest::feed(*stream, {1.0}, P, start, "PA");
        stream->vapourPhase().fraction = Value(vapour);
        stream->calculate(1);
        expectNoErrors(*stream);
        const double T = stream->temperature.value();
        // The secant solve here misses the saturation within 0.1 K of the
        // critical point; there the saturation at the flash's temperature,
        // solved here from its densities, has the set pressure.
        if (P < 2.1e7) {
          EXPECT_NEAR(T, sat.T, 1e-6);
        }
        const double deltaV = waterOf(stream->vapourPhase()).delta().value();
        const double deltaL = waterOf(stream->liquidPhase()).delta().value();
        EXPECT_NEAR(saturationAtT(T, deltaV, deltaL).P / P, 1.0, 1e-8);
        const WaterState V = waterAt(deltaV, T), L = waterAt(deltaL, T);
        EXPECT_NEAR(V.p / P, 1.0, 1e-8);
        EXPECT_NEAR(L.p / P, 1.0, 1e-8);
        EXPECT_NEAR((V.g - L.g) / (8314.4626 * T), 0.0, 1e-8);
        EXPECT_GT(pressureSlopeAt(deltaV, T), 0.0);
        EXPECT_GT(pressureSlopeAt(deltaL, T), 0.0);
        EXPECT_LT(deltaV, deltaL);
      }
    }
  }
}

// The published saturation table of the IAPWS-95 release: PA at its
// pressures lands on its temperatures and densities.
TEST_F(StreamIapwsTest, FixedVapourFractionFlashReachesThePublishedSaturationStates) {
  struct Row {
    double T, P;       // K, Pa
    double rhoV, rhoL; // kg/m3
  };
  const Row rows[] = {{450.0, 932203.564, 4.81200360, 890.341250},
                      {625.0, 16908269.3, 118.290280, 567.090385}};
  fillWater({"H2O"});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K");
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {1.0}, row.P, 400.0, "PA");
    stream->vapourPhase().fraction = Value(0.5);
    stream->calculate(1);
    expectNoErrors(*stream);
    EXPECT_NEAR(stream->temperature.value(), row.T, 1e-6 * row.T);
    EXPECT_NEAR(waterOf(stream->vapourPhase()).delta().value() * 322.0, row.rhoV, 1e-6 * row.rhoV);
    EXPECT_NEAR(waterOf(stream->liquidPhase()).delta().value() * 322.0, row.rhoL, 1e-6 * row.rhoL);
  }
}

// A flash without an answer says so with the reason: no saturation above the
// critical pressure.
TEST_F(StreamIapwsTest, FlashWithoutAStableAnswerReportsAFailureWithItsReason) {
  fillWater({"H2O"});
  const auto stream = makeStreamIapws();
  flashtest::feed(*stream, {1.0}, 25e6, 650.0, "PA");
  stream->vapourPhase().fraction = Value(0.5);
  stream->calculate(1);
  ASSERT_FALSE(stream->errors().empty());
  EXPECT_THAT(stream->errors().front(),
              HasSubstr("Flash convergence failure in stream::calculate; no saturation"));
}

// A stream with an answer, moved to set-points far from it (across the
// saturation, or from a gas to a compressed liquid), lands on the state of
// a new stream: Newton's method from the old answer misses them, the direct
// solution of water behind it does not. The phase present is the one on the
// stable side of the published saturation pressure (300 K: 3.5369 kPa; 400
// K: 245.77 kPa) or, above the critical temperature, on its side of the
// critical density; its density is a rising root at the set pressure.
TEST_F(StreamIapwsTest, StreamWithAnAnswerMovedFarAwayLandsOnTheStableState) {
  struct Row {
    double P0, T0; // Pa, K: the answer it has
    double P1, T1; // Pa, K: the new set-points
    bool vapour;   // the phase present at the new set-points
  };
  // clang-format off
  const Row rows[] = {
      {.P0 = 1e6,   .T0 = 1000.0, .P1 = 1e3,   .T1 = 300.0,  .vapour = true},
      {.P0 = 1e3,   .T0 = 500.0,  .P1 = 2.2e7, .T1 = 300.0,  .vapour = false},
      {.P0 = 1e7,   .T0 = 1000.0, .P1 = 1e8,   .T1 = 400.0,  .vapour = false},
      {.P0 = 1e6,   .T0 = 700.0,  .P1 = 1e6,   .T1 = 400.0,  .vapour = false},
      {.P0 = 2.2e7, .T0 = 300.0,  .P1 = 1e3,   .T1 = 1000.0, .vapour = true},
  };
  // clang-format on
  fillWater({"H2O"});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.P0) + " Pa, " + std::to_string(row.T0) + " K to " +
                 std::to_string(row.P1) + " Pa, " + std::to_string(row.T1) + " K");
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {1.0}, row.P0, row.T0);
    stream->calculate(1);
    expectNoErrors(*stream);
    stream->pressure = Value(row.P1, "Pa");
    stream->temperature = kelvin(row.T1);
    stream->calculate(1);
    expectNoErrors(*stream);
    EXPECT_EQ(stream->calculations(), 2);
    EXPECT_EQ(stream->vapourPhase().fraction.value(), row.vapour ? 1.0 : 0.0);
    const double delta =
        waterOf(row.vapour ? stream->vapourPhase() : stream->liquidPhase()).delta().value();
    EXPECT_NEAR(waterAt(delta, row.T1).p / row.P1, 1.0, 1e-8);
    EXPECT_GT(pressureSlopeAt(delta, row.T1), 0.0);
  }
}

// A stream with an answer asked for a state that does not exist (a
// saturation above the critical pressure) keeps the failure's reason as its
// one error and does not count the calculation.
TEST_F(StreamIapwsTest, StreamWithAnAnswerAskedForNoStateSaysWhy) {
  fillWater({"H2O"});
  const auto stream = makeStreamIapws();
  flashtest::feed(*stream, {1.0}, 1e5, 300.0);
  stream->calculate(1);
  expectNoErrors(*stream);
  stream->pressure = Value(25e6, "Pa");
  stream->flashoption = "PA";
  stream->vapourPhase().fraction = Value(0.5);
  stream->calculate(1);
  ASSERT_EQ(stream->errors().size(), 1U);
  EXPECT_THAT(stream->errors().front(),
              HasSubstr("Flash convergence failure in stream::calculate; no saturation"));
  EXPECT_EQ(stream->calculations(), 1);
}

// Round trips: the enthalpy, entropy and density of a PT state, flashed
// again in PH, PS, RT and RH from 15 K below and above, give back its
// temperature and pressure (the density modes start from a pressure 10 %
// off).
TEST_F(StreamIapwsTest, RoundTripsInEveryModeRecoverTheState) {
  const double pressures[] = {1e3, 1e5, 1e6, 1e7, 2e7, 5e7, 1e8};
  const double temperatures[] = {300.0, 500.0, 640.0, 700.0, 1000.0};
  const char* modes[] = {"PH", "PS", "RT", "RH"};
  fillWater({"H2O"});
  for (const double P : pressures) {
    for (const double T : temperatures) {
      const auto state = makeStreamIapws();
      flashtest::feed(*state, {1.0}, P, T);
      state->calculate(1);
      expectNoErrors(*state);
      const Phase::MassMolarProperties& total = totalOf(*state);
      for (const char* mode : modes) {
        for (const double start : {T - 15.0, T + 15.0}) {
          SCOPED_TRACE(std::string(mode) + " at " + std::to_string(P) + " Pa, " +
                       std::to_string(T) + " K from " + std::to_string(start) + " K");
          const auto stream = makeStreamIapws();
          const bool density = mode[0] == 'R';
          flashtest::feed(*stream, {1.0}, density ? 1.1 * P : P,
                          mode == std::string("RT") ? T : start, mode);
          totalOf(*stream).H = total.H;
          totalOf(*stream).S = total.S;
          totalOf(*stream).v = total.v;
          stream->calculate(1);
          expectNoErrors(*stream);
          EXPECT_NEAR(stream->temperature.value(), T, 1e-6);
          EXPECT_NEAR(stream->pressure.value() / P, 1.0, 1e-7);
        }
      }
    }
  }
}

// ---- single phase and the clip of the vapour fraction -------------------------------------------

// Off the saturation line the split has no root inside (0, 1): the flash
// must end at the bound, not at a root that the range penalty makes.
TEST_F(StreamIapwsTest, PureWaterOffTheSaturationLineIsOnePhase) {
  struct Row {
    const char* name;
    double T; // K, at 1 bar
    double vapour;
    double Z; // compressibility of the phase present
  };
  // clang-format off
  const Row rows[] = {
      {.name = "superheated steam", .T = 450.0, .vapour = 1.0, .Z = 1.0},
      {.name = "subcooled water",   .T = 350.0, .vapour = 0.0, .Z = 1e5 * 18.015268 / 973.70 / (8314.4626 * 350.0)},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    components.clear();
    fillWater({"H2O"});
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {1.0}, 1e5, row.T);
    stream->calculate(1);
    expectNoErrors(*stream);
    // alfa within the solver's tolerance of its bound, the fractions in [0, 1].
    EXPECT_NEAR(stream->vapourPhase().fraction.value(), row.vapour, 1e-8);
    EXPECT_NEAR(stream->liquidPhase().fraction.value(), 1.0 - row.vapour, 1e-8);
    EXPECT_GE(stream->vapourPhase().fraction.value(), 0.0);
    EXPECT_LE(stream->vapourPhase().fraction.value(), 1.0);
    EXPECT_EQ(stream->temperature.value(), row.T);
    Phase::Generic& present = row.vapour > 0.5 ? stream->vapourPhase() : stream->liquidPhase();
    const double Z = 1e5 * present.v.value() / (8314.4626 * row.T);
    EXPECT_NEAR(Z / row.Z, 1.0, 0.01);
  }
}

TEST_F(StreamIapwsTest, VapourFractionIsClippedOutsideTheFixedVapourFractionModes) {
  struct Row {
    const char* name;
    const char* mode;
    double alfa;
    double vapour;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // clang-format off
  const Row rows[] = {
      {.name = "above 1",  .mode = "PT", .alfa = 1.2,  .vapour = 1.0},
      {.name = "below 0",  .mode = "PH", .alfa = -0.1, .vapour = 0.0},
      {.name = "NaN",      .mode = "PS", .alfa = nan,  .vapour = 1.0},
      {.name = "inside",   .mode = "RT", .alfa = 0.25, .vapour = 0.25},
      {.name = "PA keeps", .mode = "PA", .alfa = 1.2,  .vapour = 0.3},
      {.name = "SA keeps", .mode = "SA", .alfa = nan,  .vapour = 0.3},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    components.clear();
    fillWater({"H2O", "N2"});
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {0.6, 0.4}, 1e5, 400.0, row.mode);
    stream->vapourPhase().fraction = Value(0.3);
    stream->setFlash(FlashMode(0));
    stream->xL() = {Value(0.625), Value(0.375)};
    stream->yV() = {Value(0.5), Value(0.5)};
    stream->alfa() = Value(row.alfa);
    stream->updateFlash();
    EXPECT_EQ(stream->vapourPhase().fraction.value(), row.vapour);
    EXPECT_EQ(stream->liquidPhase().fraction.value(), 1.0 - row.vapour);
    EXPECT_EQ(stream->liquidPhase().x[1].value(), 0.375);
    EXPECT_EQ(stream->vapourPhase().x[1].value(), 0.5);
  }
}

// ---- estimates, modes, copies -------------------------------------------------------------------

TEST_F(StreamIapwsTest, EstimatesTakeTheVapourFractionAndThePhases) {
  fillWater({"H2O", "N2", "Ash"});
  const auto stream = makeStreamIapws();
  flashtest::feed(*stream, {0.8, 0.1, 0.1}, 1e5, 360.0, "PA");
  stream->vapourPhase().fraction = Value(0.3);
  stream->setFlash(FlashMode(0));
  stream->estimate(stream->pressure, stream->temperature);
  EXPECT_EQ(stream->alfa().value(), 0.3);
  EXPECT_EQ(stream->alfaset().value(), 0.3);
  // Outside PA and SA: the middle of the range of the last split.
  stream->setFlash(FlashMode::PT);
  stream->estimateEquilibrium(stream->pressure, stream->temperature);
  EXPECT_EQ(stream->alfa().value(), (stream->alfamin() + stream->alfamax()) / 2);

  // From the phases: compositions, the vapour fraction and every K-value
  // from the phases' fugacities as they stand (a solid's 1).
  Phase::Generic& vapour = stream->vapourPhase();
  Phase::Generic& liquid = stream->liquidPhase();
  setComposition(vapour, {0.5, 0.3, 0.2});
  setComposition(liquid, {0.9, 0.05, 0.05});
  vapour.fraction = Value(0.25);
  stream->T() = kelvin(380.0);
  std::vector<Value> f(5);
  stream->calculateResiduals(f, 0); // prepares the fugacities
  const double expected =
      std::exp(liquid.model().fugacity_(0).value() - vapour.model().fugacity_(0).value());
  stream->kVL()[2] = Value(0.5);
  stream->setFlash(FlashMode::PA);
  stream->estimateFlash();
  EXPECT_EQ(stream->alfa().value(), 0.25);
  EXPECT_EQ(stream->yV()[1].value(), 0.3);
  EXPECT_EQ(stream->xL()[2].value(), 0.05);
  EXPECT_DOUBLE_EQ(stream->kVL()[0].value(), expected);
  EXPECT_NE(expected, 1.0);
  EXPECT_EQ(stream->kVL()[1].value(), 1.0);
  EXPECT_EQ(stream->kVL()[2].value(), 1.0);
  // PA: the stream's temperature takes the flash's.
  EXPECT_EQ(stream->temperature.value(), 380.0);
}

TEST_F(StreamIapwsTest, RefusedModesLeaveTheFlashOptionAlone) {
  fillWater({"H2O"});
  const auto stream = makeStreamIapws();
  stream->flashoption = std::string("PH");
  EXPECT_THAT(messageOf([&] { stream->setFlash(FlashMode(9)); }),
              HasSubstr("Called from function: StreamIapwsLiquidVapor::setFlash"));
  EXPECT_EQ(stream->flashoption.value(), "PH");
  stream->setFlash(FlashMode::SA);
  EXPECT_EQ(stream->flashoption.value(), "SA");
  stream->setFlash(FlashMode::PA);
  EXPECT_EQ(stream->flashoption.value(), "PA");
  stream->mode() = 9;
  const std::string message = messageOf([&] { stream->updateFlash(); });
  EXPECT_THAT(message,
              HasSubstr("Error was thrown by function: StreamIapwsLiquidVapor::updateFlash"));
  EXPECT_THAT(message, HasSubstr("Flash mode in model S1"));
}

TEST_F(StreamIapwsTest, CloneAndRestoreKeepTheValuesAndTheVapourFraction) {
  fillWater({"H2O"});
  const auto stream = makeStreamIapws();
  flashtest::feed(*stream, {1.0}, 1e5, 360.0, "PA");
  stream->vapourPhase().fraction = Value(0.3);
  stream->calculate(1);
  expectNoErrors(*stream);

  RecordingStore store;
  store.firstFreeId = 10;
  const int id = stream->insert(store);
  const std::unique_ptr<Node> cloned = stream->clone();
  auto restored = std::make_unique<OpenStreamIapws>(Defaults("S1", "restored"), &store, id);
  restored->readQuantities(store);
  struct Row {
    const char* name;
    StreamIapwsLiquidVapor* copy;
  };
  const Row rows[] = {{"clone", dynamic_cast<StreamIapwsLiquidVapor*>(cloned.get())},
                      {"restored", restored.get()}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.copy, nullptr);
    StreamIapwsLiquidVapor& copy = *row.copy;
    EXPECT_EQ(copy.type(), "StreamIapwsLiquidVapor");
    EXPECT_EQ(copy.temperature.value(), stream->temperature.value());
    EXPECT_EQ(copy.vapourPhase().fraction.value(), 0.3);
    EXPECT_EQ(copy.liquidPhase().Q("fraction").value(), stream->liquidPhase().fraction.value());
    EXPECT_EQ(copy.liquidPhase().Q("H").value(), stream->liquidPhase().H.value());
    copy.initializeNonPersistents();
    EXPECT_EQ(copy.Fraction(PhaseIndex::vapor, false).value(), 0.3);
    copy.flashoption = std::string("PA");
    copy.calculate(1);
    expectNoErrors(copy);
    EXPECT_NEAR(copy.temperature.value(), stream->temperature.value(), 1e-6);
  }
}

// ---- derivatives --------------------------------------------------------------------------------

// Away from the branch points of the split: the fixed vapour fraction near
// saturation (no single-phase corrections), wet steam in enthalpy (the split
// residual itself) and superheated steam (alfa held at its bound).
TEST_F(StreamIapwsTest, FlashJacobianMatchesFiniteDifferences) {
  struct Row {
    const char* name;
    const char* solvedIn; // the mode of the state solved first
    double T;             // K, its temperature or start
    const char* mode;     // the mode of the Jacobian
    double alfa;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "PA near saturation", .solvedIn = "PA", .T = 360.0, .mode = "PA", .alfa = 0.3},
      {.name = "PH of wet steam",    .solvedIn = "PA", .T = 360.0, .mode = "PH", .alfa = 0.4},
      {.name = "PH of steam",        .solvedIn = "PT", .T = 450.0, .mode = "PH", .alfa = 0.9},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    components.clear();
    fillWater({"H2O", "N2"});
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {0.9, 0.1}, 1e5, row.T, row.solvedIn);
    stream->vapourPhase().fraction = Value(0.3);
    stream->calculate(1);
    expectNoErrors(*stream);
    stream->setFlash(FlashMode::fromString(row.mode));
    stream->alfa() = Value(row.alfa);
    flashtest::expectJacobianMatchesFiniteDifferences(*stream, {1.01, 0.99, 1.02, 0.995, 1.0},
                                                      [] {});
  }
}

// The Jacobian by automatic differentiation against central differences,
// 1e-6 relative, in every mode: off the solution for wet steam, superheated
// steam and compressed water (whose vapour has no density root and is
// pinned), and at the solution where no kink lies there. The density modes
// once read the vapour's enthalpy from the evaluation before. Two kinks sit
// on solutions and are left out: the liquid fugacity's pressure-ratio term
// starts where the liquid model's pressure passes the flash's (every
// two-phase solution), and the totals skip a phase whose fraction is not
// above 0 (every single-phase liquid); off the solution the vapour fraction
// is moved off its bound.
TEST_F(StreamIapwsTest, FlashJacobianOfEveryModeMatchesCentralDifferences) {
  struct Row {
    const char* name;
    double P;      // Pa
    double T;      // K of the PT state; 0: saturation at P
    double vapour; // of the saturated state
    const char* mode;
    std::vector<double> factors; // on T, P, beta[0], beta[1], alfa
    double alfa = -1.0;          // off the solution, alfa set off its bound; -1: kept
  };
  const std::vector<double> atSolution;
  const std::vector<double> wet{1.0005, 0.999, 1.001, 0.9995, 1.0};
  const std::vector<double> liquid{1.0005, 0.999, 1.001, 1.0001, 1.0};
  const std::vector<double> steam{1.0005, 0.999, 1.001, 1.0001, 1.0};
  // clang-format off
  const Row rows[] = {
      {.name = "PT of compressed water", .P = 1e7, .T = 400.0, .vapour = 0.0, .mode = "PT", .factors = atSolution},
      {.name = "PT of hot steam",        .P = 1e5, .T = 800.0, .vapour = 0.0, .mode = "PT", .factors = atSolution},
      {.name = "PT of compressed water", .P = 1e7, .T = 400.0, .vapour = 0.0, .mode = "PT", .factors = liquid, .alfa = 0.01},
      {.name = "PT of steam",            .P = 1e5, .T = 450.0, .vapour = 0.0, .mode = "PT", .factors = steam, .alfa = 0.99},
      {.name = "PA of wet steam",        .P = 1e6, .T = 0.0,   .vapour = 0.4, .mode = "PA", .factors = wet},
      {.name = "PH of wet steam",        .P = 1e6, .T = 0.0,   .vapour = 0.4, .mode = "PH", .factors = wet},
      {.name = "PH of compressed water", .P = 1e7, .T = 400.0, .vapour = 0.0, .mode = "PH", .factors = liquid, .alfa = 0.01},
      {.name = "PH of steam",            .P = 1e5, .T = 450.0, .vapour = 0.0, .mode = "PH", .factors = steam, .alfa = 0.99},
      {.name = "PS of wet steam",        .P = 1e6, .T = 0.0,   .vapour = 0.4, .mode = "PS", .factors = wet},
      {.name = "RT of wet steam",        .P = 1e6, .T = 0.0,   .vapour = 0.4, .mode = "RT", .factors = wet},
      {.name = "RT of compressed water", .P = 1e7, .T = 400.0, .vapour = 0.0, .mode = "RT", .factors = liquid, .alfa = 0.01},
      {.name = "RH of wet steam",        .P = 1e6, .T = 0.0,   .vapour = 0.4, .mode = "RH", .factors = wet},
      {.name = "RH of compressed water", .P = 1e7, .T = 400.0, .vapour = 0.0, .mode = "RH", .factors = liquid, .alfa = 0.01},
      {.name = "RH of steam",            .P = 1e5, .T = 450.0, .vapour = 0.0, .mode = "RH", .factors = steam, .alfa = 0.99},
      {.name = "SA of wet steam",        .P = 1e6, .T = 0.0,   .vapour = 0.4, .mode = "SA", .factors = wet},
  };
  // clang-format on
  fillWater({"H2O"});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.factors.empty() ? " at the solution" : " off it"));
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {1.0}, row.P, row.T == 0.0 ? 400.0 : row.T,
                    row.T == 0.0 ? "PA" : "PT");
    stream->vapourPhase().fraction = Value(row.vapour);
    stream->calculate(1);
    expectNoErrors(*stream);
    stream->setFlash(FlashMode::fromString(row.mode));
    if (row.alfa >= 0.0) stream->alfa() = Value(row.alfa);
    flashtest::expectJacobianMatchesFiniteDifferences(
        *stream, row.factors, [] {}, 1e-6);
  }
}

// ---- the flash in enthalpy ----------------------------------------------------------------------

// Pure water at 1 bar in PH: an enthalpy between the saturated liquid's and
// the saturated vapour's lands on the saturation temperature with water's
// K-value 1 and the vapour fraction of the lever rule; one below or above
// gives the single phase at the temperature it came from. Each row is solved
// from a new stream at 360 K and from the solution of the wet steam, as a
// unit's iteration moves the stream's enthalpy, and estimated again from
// 360 K after that solution.
TEST_F(StreamIapwsTest, PureWaterFlashInEnthalpyFindsTheVapourFraction) {
  struct Row {
    const char* name;
    double vapour; // the vapour fraction of the state
    double T;      // K, of a single-phase state; 0 for saturation
  };
  // clang-format off
  const Row rows[] = {
      {.name = "superheated steam",    .vapour = 1.0,  .T = 450.0},
      {.name = "wet steam",            .vapour = 0.4,  .T = 0.0},
      {.name = "subcooled water",      .vapour = 0.0,  .T = 350.0},
      {.name = "nearly dry steam",     .vapour = 0.97, .T = 0.0},
      {.name = "slightly superheated", .vapour = 1.0,  .T = 374.0},
      {.name = "nearly boiling water", .vapour = 0.02, .T = 0.0},
      {.name = "slightly subcooled",   .vapour = 0.0,  .T = 372.0},
  };
  // clang-format on
  fillWater({"H2O"});
  const Saturation sat = saturationAtP(1e5);
  // The enthalpy of a row: the lever rule between the saturated phases, or
  // that of the one phase from a flash at its temperature.
  const auto enthalpyOf = [&](const Row& row) {
    if (row.T == 0.0) return sat.hL + row.vapour * (sat.hV - sat.hL);
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {1.0}, 1e5, row.T);
    stream->calculate(1);
    expectNoErrors(*stream);
    return totalOf(*stream).H.value();
  };
  const auto expectState = [&](OpenStreamIapws& stream, const Row& row) {
    expectNoErrors(stream);
    const double vapour = stream.vapourPhase().fraction.value();
    EXPECT_NEAR(vapour, row.vapour, 1e-6);
    EXPECT_EQ(stream.liquidPhase().fraction.value(), 1.0 - vapour);
    const double Kw = stream.kVL()[0].value();
    if (row.T == 0.0) {
      EXPECT_GT(vapour, 0.0);
      EXPECT_LT(vapour, 1.0);
      EXPECT_NEAR(stream.temperature.value(), sat.T, 2e-5);
      EXPECT_NEAR(Kw, 1.0, 1e-6);
    } else {
      EXPECT_NEAR(stream.temperature.value(), row.T, 1e-6);
      // Water escapes a superheated liquid and condenses from a subcooled vapour.
      EXPECT_EQ(Kw > 1.0, row.vapour == 1.0);
    }
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("from 360 K: ") + row.name);
    const double H = enthalpyOf(row);
    const auto stream = makeStreamIapws();
    flashtest::feed(*stream, {1.0}, 1e5, 360.0, "PH");
    totalOf(*stream).H = Value(H, "J/kmol");
    stream->calculate(1);
    expectState(*stream, row);
  }
  const Row& wetSteam = rows[1];
  for (const bool again : {false, true}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(again ? "estimated again after wet steam: " : "from wet steam: ") +
                   row.name);
      const auto stream = makeStreamIapws();
      flashtest::feed(*stream, {1.0}, 1e5, 360.0, "PH");
      totalOf(*stream).H = Value(enthalpyOf(wetSteam), "J/kmol");
      stream->calculate(1);
      expectState(*stream, wetSteam);
      if (again) {
        stream->temperature = kelvin(360.0);
        stream->setPristine();
      }
      totalOf(*stream).H = Value(enthalpyOf(row), "J/kmol");
      stream->calculate(1);
      expectState(*stream, row);
    }
  }
}

} // namespace
} // namespace solidtest
