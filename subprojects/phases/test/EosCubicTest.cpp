// The cubic equations of state: model constants, alpha functions, mixing,
// starting values, Helmholtz functions and residual properties.

#include "EosTestSupport.h"
#include "ThermoConsistency.h"

#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/Eos.h"
#include "vurex/phases/KwongRedlichSoave.h"
#include "vurex/phases/PengRobinson.h"
#include "vurex/phases/VanDerWaals.h"
#include "vurex/test/TextbookFlash.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

using namespace eostest;
using Phase::EosCubic::Interface;
using Phase::EosCubic::KwongRedlichSoave;
using Phase::EosCubic::PengRobinson;
using Phase::EosCubic::VanDerWaals;
using Vurex::Utility::PhaseType;

using Factory = std::function<std::unique_ptr<Interface>()>;

struct Model {
  const char* name;
  Factory make;
};

const Model models[] = {
    {"VanDerWaals", [] { return std::unique_ptr<Interface>(new VanDerWaals); }},
    {"KwongRedlichSoave", [] { return std::unique_ptr<Interface>(new KwongRedlichSoave); }},
    {"PengRobinson", [] { return std::unique_ptr<Interface>(new PengRobinson); }},
};

class CubicTest : public ComponentsFixture {};

// One component, Tc 300 K, Pc 5e6 Pa, omega 0, at 300 K (alpha = 1) and
// v = 0.5 m3/kmol.
TEST_F(CubicTest, ParametersAndPressureOfOneComponent) {
  components.add(makeComponent("X", 300.0, 5e6, 0.0));
  const struct {
    const Model& model;
    double a, b, P, betaVaporMax, betaLiquidMin;
  } cases[] = {
      {models[0], 5.24950e5, 0.062358, 3.59965e6, 0.4, 0.266667},
      {models[1], 5.31912e5, 0.0432216, 3.50232e6, 0.311904, 0.207936},
      {models[2], 5.68950e5, 0.0388097, 3.42813e6, 0.3038605, 0.2025737},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model.name);
    auto eos = c.model.make();
    const Value T = kelvin(300.0);
    const Value v(0.5, "m3/kmol");
    const Value a = eos->a(0, T);
    const Value b = eos->b(0);
    EXPECT_NEAR(a.checkuom("Pa*m6/kmol2"), c.a, 1e-5 * c.a);
    EXPECT_NEAR(b.checkuom("m3/kmol"), c.b, 1e-5 * c.b);
    EXPECT_NEAR(eos->betaVaporMax(), c.betaVaporMax, 1e-6);
    EXPECT_NEAR(eos->betaLiquidMin(), c.betaLiquidMin, 1e-6);

    // The pressure through the reduced density of the contract.
    Composition x{1.0};
    eos->precompute(T, x.view());
    EXPECT_DOUBLE_EQ(eos->B().value(), b.value());
    EXPECT_NEAR(eos->eos(T, b / v, 1.0).checkuom("Pa"), c.P, 1e-5 * c.P);
    // rho_(beta, 1) is the reciprocal of the volume, rho_(1, s) = s / b.
    EXPECT_NEAR(eos->rho_(b / v, 1.0).checkuom("kmol/m3"), 2.0, 1e-12);
    EXPECT_NEAR(eos->rho_(1.0, 2.0).value(), 2.0 / b.value(), 1e-9);
  }
}

// One model kept while the component list is refilled with other constants
// must take up the new ones. Peng-Robinson at 300 K and v = 0.5 m3/kmol,
// omega 0, R 8314.4 J/(kmol K); b and P by hand from b = Omega_b R Tc / Pc and
// P = R T / (v - b) - a / (v^2 + 2 b v - b^2) (short script).
TEST_F(CubicTest, ConstantsFollowARefilledComponentList) {
  const struct {
    double Tc, Pc, b, P;
  } rows[] = {
      {300.0, 5e6, 0.03880966, 3.428128e6},
      {600.0, 5e6, 0.07761932, -2.809465e6},
      {300.0, 2.5e6, 0.07761932, 2.367076e6},
      {300.0, 5e6, 0.03880966, 3.428128e6},
  };
  components.add(makeComponent("X", rows[0].Tc, rows[0].Pc, 0.0));
  PengRobinson eos;
  const Value T = kelvin(300.0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Tc);
    SCOPED_TRACE(row.Pc);
    components.clear();
    components.add(makeComponent("X", row.Tc, row.Pc, 0.0));
    Composition x{1.0};
    eos.precompute(T, x.view());
    EXPECT_NEAR(eos.B().checkuom("m3/kmol"), row.b, 1e-5 * row.b);
    const Value beta = eos.B() / Value(0.5, "m3/kmol");
    EXPECT_NEAR(eos.eos(T, beta, 1.0).checkuom("Pa"), row.P, 1e-5 * std::abs(row.P));
  }
}

// Models of different kinds on one component list each take their own
// constants, whichever kind was prepared first, and a second model of a kind
// the same as the first: b = Omega_b R Tc / Pc by hand (Tc 300 K, Pc 5e6 Pa,
// Omega_b 0.0777961 Peng-Robinson, 0.0866404 Soave, 0.125 van der Waals).
TEST_F(CubicTest, EveryKindOfModelTakesItsOwnConstantsOfAComponentList) {
  components.add(makeComponent("X", 300.0, 5e6, 0.0));
  const struct {
    const Model& model;
    double b;
  } rows[] = {
      {models[2], 0.0388097}, {models[1], 0.0432216}, {models[2], 0.0388097},
      {models[0], 0.062358},  {models[1], 0.0432216},
  };
  const Value T = kelvin(300.0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.model.name);
    auto eos = row.model.make();
    Composition x{1.0};
    eos->precompute(T, x.view());
    EXPECT_NEAR(eos->B().checkuom("m3/kmol"), row.b, 1e-5 * row.b);
  }
}

// A preparation with values after a plain one is taken for the same only at
// the same amounts: B = sum x_i b_i of the amounts prepared last.
TEST_F(CubicTest, PreparationWithValuesAfterAPlainOneFollowsTheAmounts) {
  fillKernelComponents();
  const struct {
    bool plain;
    std::vector<double> x;
  } rows[] = {
      {true, {0.1, 0.8, 0.0, 0.07, 0.03}}, {false, {0.1, 0.8, 0.0, 0.07, 0.03}},
      {true, {0.3, 0.7, 0.0, 0.0, 0.0}},   {false, {0.95, 0.05, 0.0, 0.0, 0.0}},
      {true, {0.06, 0.9, 0.04, 0.0, 0.0}}, {false, {0.06, 0.9, 0.04, 0.0, 0.0}},
  };
  Phase::Eos<PengRobinson> eos;
  const Value T = kelvin(250.0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.plain);
    SCOPED_TRACE(row.x[0]);
    if (row.plain) {
      ASSERT_TRUE(eos.preparePlain(T, row.x));
    } else {
      Composition x(row.x);
      eos.prepare(T, x.view());
    }
    double B = 0.0;
    for (int i = 0; i < NCOMPONENTS; ++i)
      B += row.x[static_cast<std::size_t>(i)] * eos.b(i).value();
    EXPECT_NEAR(eos.B().value(), B, 1e-12 * B);
  }
}

// Fresh models take the co-volume's derivatives by the amounts of their own
// component list and kind, whichever list and kind came before:
// dB/dx_Y = b_Y = Omega_b R Tc_Y / Pc_Y by hand (R 8314.4 J/(kmol K),
// Omega_b 0.0777961 Peng-Robinson, 0.0866404 Soave, 0.125 van der Waals).
TEST_F(CubicTest, FreshModelsTakeTheAmountDerivativesOfTheirOwnListAndKind) {
  const struct {
    const Model& model;
    double TcY, PcY, bY;
  } rows[] = {
      {models[2], 600.0, 5e6, 0.07761935}, {models[1], 600.0, 5e6, 0.08644355},
      {models[2], 600.0, 5e6, 0.07761935}, {models[2], 600.0, 4e6, 0.09702418},
      {models[0], 600.0, 4e6, 0.1558950},  {models[2], 300.0, 5e6, 0.03880967},
  };
  pushActiveState(2);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.model.name);
    SCOPED_TRACE(row.PcY);
    components.clear();
    components.add(makeComponent("X", 300.0, 5e6, 0.0));
    components.add(makeComponent("Y", row.TcY, row.PcY, 0.0));
    auto eos = row.model.make();
    Composition x{0.3, 0.7};
    x.values[1].scalar().seed(1);
    eos->precompute(kelvin(300.0), x.view());
    EXPECT_NEAR(eos->B().scalar().derivative(1), row.bY, 1e-5 * row.bY);
  }
  popActiveState();
}

// Preparing again at the same values keeps the prepared state only while the
// inputs carry the same derivatives too: a fraction seeded anew moves dB/dx_X
// = b_X (B = sum x_i b_i, b_X by hand as above) to its new direction, in dense
// and in sparse mode.
TEST_F(CubicTest, PreparingAgainFollowsTheDerivativesOfTheInputs) {
  components.add(makeComponent("X", 300.0, 5e6, 0.0));
  components.add(makeComponent("Y", 600.0, 5e6, 0.0));
  constexpr double bX = 0.03880966;
  const struct {
    int directions, first, second; // second < 0: not seeded
  } rows[] = {{2, 0, 1}, {2, 1, -1}, {7, 0, 6}, {7, 6, -1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.directions);
    SCOPED_TRACE(row.second);
    pushActiveState(row.directions);
    {
      PengRobinson eos;
      const Value T = kelvin(300.0);
      Composition x{0.3, 0.7};
      x.values[0].scalar().seed(row.first);
      eos.precompute(T, x.view());
      Composition y{0.3, 0.7};
      if (row.second >= 0) y.values[0].scalar().seed(row.second);
      eos.precompute(T, y.view());
      for (int d = 0; d < row.directions; ++d)
        EXPECT_NEAR(eos.B().scalar().derivative(d), d == row.second ? bX : 0.0, 1e-6 * bX);
    }
    popActiveState();
  }
}

// The plain preparation of the flash's stability test is the preparation
// of amounts without derivatives, number for number: the co-volume, the
// stable density roots and ln phi there; so is a preparation made while
// solver directions are in force, which takes the chain rule's path, read
// without them. With solver directions in force the plain one declines,
// and a preparation with derivatives after it is not taken for the same
// one.
TEST_F(CubicTest, PlainPreparationIsThePreparationWithoutDerivatives) {
  fillKernelComponents();
  const struct {
    int phaseType;
    double T, P;
    std::vector<double> x;
  } rows[] = {
      {PhaseType::vapor, 300.0, 2e6, {0.1, 0.8, 0.0, 0.07, 0.03}},
      {PhaseType::liquid, 250.0, 6e6, {0.95, 0.05, 0.0, 0.0, 0.0}},
      {PhaseType::vapor, 200.0, 3e6, {0.06, 0.9, 0.04, 0.0, 0.0}},
      {PhaseType::liquid, 200.0, 3e6, {0.3, 0.7, 0.0, 0.0, 0.0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.T);
    SCOPED_TRACE(row.phaseType);
    const Value T = kelvin(row.T), P = pascal(row.P);
    const auto stateOf = [&](Phase::Eos<PengRobinson>& model) {
      std::vector<double> state{model.B().value()};
      const double root = Phase::stableDensityRootPrepared(model, row.phaseType, P, T);
      state.push_back(root);
      model.beta() = Value(root);
      std::vector<double> lnphi(static_cast<std::size_t>(NCOMPONENTS));
      EXPECT_TRUE(model.plainFugacities(row.P, row.T, 1.0, lnphi.data()));
      state.insert(state.end(), lnphi.begin(), lnphi.end());
      return state;
    };
    Phase::Eos<PengRobinson> withValues, withDirections, plain;
    for (Phase::Eos<PengRobinson>* model : {&withValues, &withDirections, &plain}) {
      model->setPhaseType(static_cast<PhaseType::Value>(row.phaseType));
      model->beta() = Value(0.5);
    }
    Composition x(row.x);
    withValues.prepare(T, x.view());
    pushActiveState(2);
    withDirections.prepare(T, x.view());
    popActiveState();
    ASSERT_TRUE(plain.preparePlain(T, row.x));
    const std::vector<double> expected = stateOf(withValues);
    for (Phase::Eos<PengRobinson>* model : {&withDirections, &plain}) {
      const std::vector<double> found = stateOf(*model);
      ASSERT_EQ(found.size(), expected.size());
      for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(found[k], expected[k]) << "entry " << k;
    }
    // A second model prepared with values after its plain preparation.
    pushActiveState(2);
    EXPECT_FALSE(plain.preparePlain(T, row.x));
    Composition seeded(row.x);
    seeded.values[0].scalar().seed(0);
    plain.precompute(T, seeded.view());
    EXPECT_NE(plain.B().scalar().derivative(0), 0.0);
    popActiveState();
  }
}

TEST_F(CubicTest, AlphaSlopes) {
  PengRobinson pr;
  KwongRedlichSoave rks;
  const struct {
    Interface& model;
    double omega;
    double m;
    double tolerance;
  } cases[] = {
      {pr, 0.5, 1.0830825, 1e-12},    // omega >= 0.5: the cubic form
      {pr, 0.4999999, 1.07829, 1e-5}, // just below: the quadratic
      {pr, 0.0, 0.37464, 1e-15},
      {rks, 0.0, 0.48, 1e-15},
      {rks, 0.2, 0.48 + 0.2 * (1.574 - 0.176 * 0.2), 1e-15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.omega);
    EXPECT_NEAR(c.model.alphaSlope(Value(c.omega)).value(), c.m, c.tolerance);
  }
}

TEST_F(CubicTest, SoaveAlpha) {
  components.add(makeComponent("X", 300.0, 5e6, 0.0));
  KwongRedlichSoave rks;
  const double a300 = rks.a(0, kelvin(300.0)).value();
  const double a240 = rks.a(0, kelvin(240.0)).value();
  EXPECT_NEAR(a240 / a300, 1.10392, 1e-5);
}

TEST_F(CubicTest, VanDerWaalsAttractionDoesNotDependOnTemperature) {
  components.add(makeComponent("X", 300.0, 5e6, 0.0));
  components.add(makeComponent("Y", 400.0, 4e6, 0.1));
  VanDerWaals vdw;
  Composition x{0.3, 0.7};
  EXPECT_EQ(vdw.a(1, kelvin(250.0)).value(), vdw.a(1, kelvin(350.0)).value());
  vdw.precompute(kelvin(350.0), x.view());
  // dP/dT at constant volume is R / (v - b).
  const double v = 0.3;
  const double b = vdw.B().value();
  EXPECT_NEAR(vdw.dpdT(kelvin(350.0), b / v, 1.0).value(), 8314.4 / (v - b), 1e-9);
}

// With one component the mixture is that component: A = a, B = b and the
// pseudo-critical temperature is Tc alpha (Tc for Van der Waals), so below
// Tc exactly when T < Tc. A component at fraction 0 adds nothing.
TEST_F(CubicTest, OneComponentMixture) {
  components.add(makeComponent("X", 300.0, 5e6, 0.3));
  components.add(makeComponent("Y", 500.0, 3e6, 0.2));
  Composition x{1.0, 0.0};
  for (const Model& model : models) {
    SCOPED_TRACE(model.name);
    auto eos = model.make();
    for (double t : {250.0, 299.0, 301.0, 350.0}) {
      SCOPED_TRACE(t);
      const Value T = kelvin(t);
      eos->precompute(T, x.view());
      EXPECT_NEAR(eos->B().value(), eos->b(0).value(), 1e-15);
      const double m = eos->alphaSlope(Value(0.3)).value();
      const double alpha = std::pow(1.0 + m * (1.0 - std::sqrt(t / 300.0)), 2);
      const Value Tcm = eos->Tcm(1.0);
      EXPECT_NEAR(Tcm.checkuom("K"), 300.0 * alpha, 1e-9);
      EXPECT_EQ(T < Tcm, t < 300.0);
    }
  }
}

// Above its critical temperature a cubic has one density root at every
// pressure, for a vapour and a liquid alike: the real root Z of
//   (Z - B)(Z + d1 B)(Z + d2 B) = (Z + d1 B)(Z + d2 B) - A (Z - B),
// A = a P / (R T)^2, B = b P / (R T), expanded below and solved in closed
// form (textbook::cubicRoots), beta = B / Z. From a thin gas, where the
// search's scans are longest, through the critical pressure close above
// the critical temperature (a flat isotherm), to a dense fluid.
TEST_F(CubicTest, StableRootAbovePseudoCriticalTemperatureSolvesTheCubic) {
  components.add(makeComponent("X", 300.0, 5e6, 0.3));
  Composition x{1.0};
  const double R = 8314.4;
  const struct {
    const Model& model;
    double d1, d2;
  } cubics[] = {{models[0], 0.0, 0.0},
                {models[1], 1.0, 0.0},
                {models[2], 1.0 + std::sqrt(2.0), 1.0 - std::sqrt(2.0)}};
  for (const auto& cubic : cubics) {
    SCOPED_TRACE(cubic.model.name);
    auto eos = cubic.model.make();
    eos->beta() = Value(0.1);
    for (double t : {300.5, 330.0, 600.0}) {
      const Value T = kelvin(t);
      eos->precompute(T, x.view());
      ASSERT_GT(t, eos->Tcm(1.0).value());
      for (double p : {1e3, 1e6, 5e6, 3e7}) {
        SCOPED_TRACE(testing::Message() << t << " K, " << p << " Pa");
        const double A = eos->a(0, T).value() * p / (R * t * R * t);
        const double B = eos->b(0).value() * p / (R * t);
        const double s = cubic.d1 + cubic.d2, q = cubic.d1 * cubic.d2;
        // Z^3 + c2 Z^2 + c1 Z + c0 = 0.
        const double c2 = (s - 1.0) * B - 1.0;
        const double c1 = A + (q - s) * B * B - s * B;
        const double c0 = -(A * B + q * B * B * (B + 1.0));
        const std::vector<double> Z = textbook::cubicRoots(c2, c1, c0);
        std::vector<double> physical;
        for (double z : Z)
          if (z > B) physical.push_back(z);
        ASSERT_EQ(physical.size(), 1U);
        const double expected = B / physical[0];
        for (int type : {int(PhaseType::vapor), int(PhaseType::liquid)}) {
          const double root = Phase::stableDensityRoot(*eos, type, pascal(p), T, x.view());
          EXPECT_NEAR(root, expected, 1e-9 * expected) << PhaseType::entry(type).first;
        }
      }
    }
  }
}

// Liquid water of the kernel's list where it is so stiff (rho dP/drho over
// 1e6 P: far below its triple point at 1 bar, or at 300 K and 5 kPa; below
// 8 K within 1e-3 of the co-volume, denser than the scans try) that
// a rounding of its density moves its pressure by more than 1e-10 of P. Its
// root is still found to the density's last few roundings, and the double
// nearest the model's root (a 60-digit solution of P(v) = P,
// cubic_cold_water_reference.py, with the script's rho dP/drho / P) is a
// root; a density off by 16 roundings, its pressure off by at least 5e-10
// of P, is none. An ordinary liquid (300 K, 1 bar) keeps the root test on
// its pressure.
TEST_F(CubicTest, ColdLiquidRootIsTheNearestDoubleToTheModelsRoot) {
  fillKernelComponents();
  constexpr double epsilon = std::numeric_limits<double>::epsilon();
  struct Row {
    const Model& model;
    double T, P;      // K, Pa
    double beta;      // the script's
    double stiffness; // rho dP/drho / P, the script's
  };
  const Model& srk = models[1];
  const Model& pr = models[2];
  // clang-format off
  const Row rows[] = {
      {pr,    1.0, 1e5, 9.99844669078015997111e-1, 1.814845e8},
      {pr,    4.0, 1e5, 9.99354480397026848821e-1, 4.197181e7},
      {pr,   50.0, 1e5, 9.90021964625318974017e-1, 2.134874e6},
      {pr,   65.0, 1e5, 9.86420495534341133805e-1, 1.482140e6},
      {pr,   90.0, 1e5, 9.79857801929370478779e-1, 9.142671e5},
      {pr,  120.0, 1e4, 9.71048906305533733713e-1, 5.742772e6},
      {pr,  300.0, 5e3, 8.92591996166669183917e-1, 1.617901e6},
      {pr,  300.0, 1e5, 8.92602477154671357368e-1, 8.091553e4},
      {srk,   1.0, 1e5, 9.99837351072884150588e-1, 1.486340e8},
      {srk,   5.0, 1e5, 9.99144561866998763562e-1, 2.682011e7},
      {srk,  60.0, 1e5, 9.86860102409751117669e-1, 1.322379e6},
      {srk,  75.0, 1e5, 9.82819758734221555806e-1, 9.569793e5},
      {srk,  90.0, 1e5, 9.78503440334393319451e-1, 7.254008e5},
  };
  // clang-format on
  Composition x{0.0, 0.0, 1.0, 0.0, 0.0};
  const int liquid = PhaseType::liquid;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.model.name << " " << row.T << " K, " << row.P << " Pa");
    auto eos = row.model.make();
    const Value T = kelvin(row.T), P = pascal(row.P);
    const double root = Phase::stableDensityRoot(*eos, liquid, P, T, x.view(), true);
    EXPECT_NEAR(root, row.beta, 4.0 * epsilon * row.beta);
    const double far = std::max(16.0 * epsilon, 5.0 * Phase::rootTolerance / row.stiffness);
    for (const double offset : {0.0, far, -far}) {
      eos->beta() = Value(row.beta * (1.0 + offset));
      const double miss = eos->pressureDeviation(P, T, x.view(), x.sum());
      if (offset == 0.0)
        EXPECT_LE(miss, Phase::rootTolerance) << "at the nearest double";
      else
        EXPECT_GT(miss, Phase::rootTolerance) << "off by " << offset;
    }
  }
}

TEST_F(CubicTest, Estimates) {
  components.add(makeComponent("X", 400.0, 5e6, 0.0));
  components.add(makeComponent("Y", 600.0, 5e6, 0.0));
  components.add(makeComponent("Z", 300.0, 5e6, 0.0));
  const struct {
    const char* what;
    std::vector<double> x;
    double T, P;
    int phaseType;
    double beta;
    double tolerance;
  } cases[] = {
      {"liquid at Tc", {1.0, 0.0, 0.0}, 400.0, 1e5, PhaseType::liquid, 2.0 / 3.0, 1e-15},
      {"liquid, mean Tc 500 K", {0.5, 0.5, 0.0}, 250.0, 1e5, PhaseType::liquid, 0.8, 1e-15},
      {"solid takes the liquid rule", {0.5, 0.5, 0.0}, 250.0, 1e5, PhaseType::solid, 0.8, 1e-15},
      // P b / (R T) with b = 0.043222 m3/kmol
      {"ideal-gas vapour", {0.0, 0.0, 1.0}, 300.0, 1e5, PhaseType::vapor, 1.7328e-3, 1e-7},
  };
  KwongRedlichSoave rks;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Composition x(c.x);
    rks.estimate(pascal(c.P), kelvin(c.T), x.view(), c.phaseType);
    EXPECT_NEAR(rks.beta().value(), c.beta, c.tolerance);
  }
}

// Derivatives of the contract's functions against finite differences, for
// a five-component mixture whose fractions sum to 1 and to 1.3.
TEST_F(CubicTest, DerivativesAgreeWithFiniteDifferences) {
  fillKernelComponents();
  const std::vector<double> base{0.2, 0.3, 0.1, 0.25, 0.15};
  const double t0 = 280.0;
  for (const Model& model : models) {
    for (double scale : {1.0, 1.3}) {
      SCOPED_TRACE(std::string(model.name) + " sum " + std::to_string(scale));
      auto eos = model.make();
      std::vector<double> fractions = base;
      for (double& f : fractions)
        f *= scale;
      Composition x(fractions);
      const Value s = x.sum();
      eos->precompute(kelvin(t0), x.view());
      const Value beta(0.12);
      const double V = (eos->B() / beta).value(); // volume of the amounts

      // Temperature at constant volume: beta stays put, b does not depend on T.
      const auto helmholtzAt = [&](double t) {
        eos->precompute(kelvin(t), x.view());
        return eos->helmholtz(s, kelvin(t), beta).value();
      };
      const double aT = firstDerivative(helmholtzAt, t0, 0.05);
      const double aTT = secondDerivative(helmholtzAt, t0, 0.5);
      eos->precompute(kelvin(t0), x.view());
      eos->helmholtz(s, kelvin(t0), beta);
      EXPECT_LT(relativeError(eos->helmholtzT(s, kelvin(t0), beta).value(), aT), 1e-9);
      EXPECT_LT(relativeError(eos->helmholtzT2(s, kelvin(t0), beta).value(), aTT), 1e-5);

      const auto pressureAt = [&](double t) {
        eos->precompute(kelvin(t), x.view());
        return eos->eos(kelvin(t), beta, s).value();
      };
      const double dPdT = firstDerivative(pressureAt, t0, 0.05);
      eos->precompute(kelvin(t0), x.view());
      EXPECT_LT(relativeError(eos->dpdT(kelvin(t0), beta, s).value(), dPdT), 1e-9);

      // Reduced density and volume of the amounts.
      const auto pressureAtBeta = [&](double b) { return eos->eos(kelvin(t0), b, s).value(); };
      const auto pressureAtVolume = [&](double v) {
        return eos->eos(kelvin(t0), eos->B() / Value(v, "m3/kmol"), s).value();
      };
      EXPECT_LT(relativeError(eos->dpdbeta(kelvin(t0), beta, s).value(),
                              firstDerivative(pressureAtBeta, 0.12, 1e-5)),
                1e-9);
      EXPECT_LT(relativeError(eos->dpdv(kelvin(t0), beta, s).value(),
                              firstDerivative(pressureAtVolume, V, 1e-5 * V)),
                1e-9);

      // Amount of component i at constant T and V.
      for (int i = 0; i < NCOMPONENTS; ++i) {
        SCOPED_TRACE(i);
        const auto helmholtzAtAmount = [&](double xi) {
          Composition y(fractions);
          y.values[static_cast<std::size_t>(i)] = Value(xi);
          eos->precompute(kelvin(t0), y.view());
          const Value betaY = eos->B() / Value(V, "m3/kmol");
          return eos->helmholtz(y.sum(), kelvin(t0), betaY).value();
        };
        const double xi = fractions[static_cast<std::size_t>(i)];
        const double expected = firstDerivative(helmholtzAtAmount, xi, 1e-4);
        eos->precompute(kelvin(t0), x.view());
        EXPECT_LT(relativeError(eos->helmholtzi(s, kelvin(t0), beta, i).value(), expected, 1.0),
                  1e-9);
      }
    }
  }
}

// Residual entropy, enthalpy and heat capacity against temperature
// differences of the Helmholtz energy at constant volume. The properties
// belong to the amounts in x: doubling every fraction doubles them.
TEST_F(CubicTest, ResidualPropertiesFollowFromTheHelmholtzEnergy) {
  fillKernelComponents();
  const std::vector<double> base{0.2, 0.3, 0.1, 0.25, 0.15};
  const double t0 = 320.0;
  const double R = 8314.4;
  for (const Model& model : models) {
    for (double beta0 : {0.05, 0.6}) {
      SCOPED_TRACE(std::string(model.name) + " beta " + std::to_string(beta0));
      double molar[3] = {0, 0, 0};
      for (double scale : {1.0, 2.0}) {
        auto eos = model.make();
        std::vector<double> fractions = base;
        for (double& f : fractions)
          f *= scale;
        Composition x(fractions);
        const Value s = x.sum();
        const Value beta(beta0);
        const auto helmholtzAt = [&](double t) {
          eos->precompute(kelvin(t), x.view());
          return eos->helmholtz(s, kelvin(t), beta).value();
        };
        const auto pressureAt = [&](double t) {
          eos->precompute(kelvin(t), x.view());
          return eos->eos(kelvin(t), beta, s).value();
        };
        const double a = helmholtzAt(t0);
        const double aT = firstDerivative(helmholtzAt, t0, 0.05);
        const double aTT = secondDerivative(helmholtzAt, t0, 0.5);
        const double dPdT = firstDerivative(pressureAt, t0, 0.05);
        eos->precompute(kelvin(t0), x.view());
        const double V = (eos->B() / beta).value();
        const auto pressureAtVolume = [&](double v) {
          return eos->eos(kelvin(t0), eos->B() / Value(v, "m3/kmol"), s).value();
        };
        const double dPdV = firstDerivative(pressureAtVolume, V, 1e-5 * V);
        const double P = eos->eos(kelvin(t0), beta, s).value();
        const double n = s.value();
        const double Z = P * V / (n * R * t0);

        eos->beta() = beta;
        eos->calculateResiduals(pascal(P), kelvin(t0), s);
        const double sV = -R * (a + t0 * aT);
        const double expected[3] = {
            sV + n * R * std::log(Z), R * t0 * a + t0 * sV + P * V - n * R * t0,
            -R * t0 * (t0 * aTT + 2 * aT) - t0 * dPdT * dPdT / dPdV - n * R};
        const double got[3] = {eos->sResidual().checkuom("J/(kmol*K)"),
                               eos->hResidual().checkuom("J/kmol"),
                               eos->cpResidual().checkuom("J/(kmol*K)")};
        for (int k = 0; k < 3; ++k) {
          SCOPED_TRACE(k);
          EXPECT_NEAR(got[k], expected[k], 1e-6 * std::max(1.0, std::abs(expected[k])) + 1e-3);
          if (scale == 1.0) {
            molar[k] = got[k];
          } else {
            EXPECT_NEAR(got[k], 2.0 * molar[k], 1e-9 * std::max(1.0, std::abs(molar[k])));
          }
        }
      }
    }
  }
}

// ln phi: a liquid whose uncorrected pressure is not above the specified one
// keeps exactly -ln Z as common term; one whose uncorrected pressure is above
// it adds ln(Pcalc / P).
TEST_F(CubicTest, LiquidFugacityRefersToTheUncorrectedPressure) {
  fillKernelComponents();
  Composition x{0.2, 0.3, 0.1, 0.25, 0.15};
  PengRobinson pr;
  const Value T = kelvin(300.0);
  const Value s = x.sum();
  std::vector<Value> lnphiLiquid(5), lnphiVapor(5);
  pr.beta() = Value(0.5);
  Value P;
  pr.calculatePressureEos_(T, x.view(), s, PhaseType::liquid, P);
  const double Pcalc = pr.Pcalc().value();
  for (double factor : {1.0, 2.0, 0.5}) {
    SCOPED_TRACE(factor);
    const Value Pspec = pascal(Pcalc * factor);
    pr.preparefugacity_eos(Pspec, T, x.view(), s, PhaseType::liquid, lnphiLiquid);
    pr.preparefugacity_eos(Pspec, T, x.view(), s, PhaseType::vapor, lnphiVapor);
    const double shift = factor < 1.0 ? std::log(1.0 / factor) : 0.0;
    for (std::size_t i = 0; i < 5; ++i)
      EXPECT_NEAR(lnphiLiquid[i].value() - lnphiVapor[i].value(), shift, 1e-12);
  }
}

} // namespace

namespace {

// With the verbosity raised, the pressure and fugacity operations write their
// trace lines (qualified name, level stars, message) and compute the same.
TEST_F(CubicTest, TraceLines) {
  fillKernelComponents();
  Composition x{0.2, 0.3, 0.1, 0.25, 0.15};
  const Value T = kelvin(300.0);
  const auto run = [&] {
    PengRobinson pr;
    pr.beta() = Value(0.21);
    Value P;
    pr.calculatePressureEos_(T, x.view(), x.sum(), PhaseType::liquid, P);
    std::vector<Value> lnphi(5);
    pr.preparefugacity_eos(pascal(1e6), T, x.view(), x.sum(), PhaseType::liquid, lnphi);
    return P.value() + lnphi[0].value();
  };
  const double quiet = run();
  const int saved = globalVerbosity;
  globalVerbosity = 10;
  testing::internal::CaptureStdout();
  const double loud = run();
  const std::string out = testing::internal::GetCapturedStdout();
  globalVerbosity = saved;
  EXPECT_EQ(loud, quiet);
  for (const char* line :
       {"Phase::EosInterface::calculatePressureEos_ *** Entered for phase liquid\n",
        "Phase::EosInterface::calculatePressureEos_ **** pressure @ betac = ",
        "Phase::EosCubic::Interface::precompute *** Entered with T = 300 K\n",
        "Phase::EosCubic::Interface::preparefugacity_eos *** Entered for liquid\n",
        "Phase::EosCubic::Interface::preparefugacity_eos **** Pcalc / Pres = ",
        "Phase::EosCubic::Interface::eos *** Entered with sumx = "}) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
}

} // namespace

namespace {

// ---- properties and derivatives from the energy ------------------------------------

// Every result of the contract along every variable of the model (T, beta,
// each fraction), as the solver scalar carries it, against central
// differences of the values. Some fractions are exactly 0: the derivatives
// along an absent component are exact too. Seven directions, past the
// scalar's five inline ones.
// The residual parts asked for again at the same inputs are those a fresh
// model forms there, number for number; a change of any one input, of a
// derivative alone or of the amounts prepared (at the same sum) forms them
// anew.
TEST_F(CubicTest, ResidualPartsFollowEveryInput) {
  components.add(makeComponent("X", 300.0, 5e6, 0.0));
  components.add(makeComponent("Y", 600.0, 5e6, 0.0));
  struct Inputs {
    double P, T, beta, x0;
    bool seedP;
  };
  constexpr Inputs base{2e6, 350.0, 0.2, 0.3, false};
  const struct {
    const char* what;
    Inputs inputs;
  } rows[] = {
      {"the same", base},
      {"P", {2.1e6, 350.0, 0.2, 0.3, false}},
      {"a derivative of P", {2e6, 350.0, 0.2, 0.3, true}},
      {"T", {2e6, 351.0, 0.2, 0.3, false}},
      {"beta", {2e6, 350.0, 0.21, 0.3, false}},
      {"the amounts", {2e6, 350.0, 0.2, 0.4, false}},
  };
  const auto evaluate = [](Interface& eos, const Inputs& in) {
    Value P = pascal(in.P);
    if (in.seedP) P.scalar().seed(0);
    const Value T = kelvin(in.T);
    Composition x{in.x0, 1.0 - in.x0};
    x.values[0].scalar().seed(1);
    eos.precompute(T, x.view());
    eos.beta() = Value(in.beta);
    eos.calculateResiduals(P, T, x.sum());
    return std::vector<Value>{eos.sResidual(), eos.hResidual(), eos.cpResidual()};
  };
  pushActiveState(2);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    PengRobinson kept, fresh;
    (void)evaluate(kept, base);
    const std::vector<Value> again = evaluate(kept, row.inputs);
    const std::vector<Value> afresh = evaluate(fresh, row.inputs);
    for (std::size_t r = 0; r < afresh.size(); ++r) {
      EXPECT_EQ(again[r].value(), afresh[r].value()) << r;
      for (int d = 0; d < 2; ++d)
        EXPECT_EQ(again[r].scalar().derivative(d), afresh[r].scalar().derivative(d)) << r;
    }
  }
  popActiveState();
}

TEST_F(CubicTest, SolverDerivativesAlongEveryVariable) {
  fillKernelComponents();
  const struct {
    const char* what;
    int phaseType;
    double T, beta;
    std::vector<double> x;
  } rows[] = {
      {"gas without water", PhaseType::vapor, 300.0, 0.05, {0.1, 0.8, 0.0, 0.07, 0.03}},
      {"liquid of three", PhaseType::liquid, 250.0, 0.85, {0.5, 0.2, 0.3, 0.0, 0.0}},
      {"gas summing to 1.3", PhaseType::vapor, 320.0, 0.1, {0.13, 0.65, 0.26, 0.0, 0.26}},
  };
  constexpr int directions = 7; // T, beta, five fractions
  const char* names[] = {"P",        "S residual", "H residual", "Cp residual", "dP/dbeta",
                         "ln phi 0", "ln phi 1",   "ln phi 2",   "ln phi 3",    "ln phi 4"};
  const auto evaluate = [](Interface& eos, int phaseType, double t, double beta,
                           const std::vector<double>& x, bool seeded) {
    Value T = kelvin(t);
    Composition fractions(x);
    eos.beta() = Value(beta);
    if (seeded) {
      T.scalar().seed(0);
      eos.beta().scalar().seed(1);
      for (std::size_t i = 0; i < x.size(); ++i)
        fractions.values[i].scalar().seed(static_cast<int>(2 + i));
    }
    const Value s = fractions.sum();
    Value P;
    eos.calculatePressureEos_(T, fractions.view(), s, phaseType, P);
    eos.calculateResiduals(P, T, s);
    std::vector<Value> results{P, eos.sResidual(), eos.hResidual(), eos.cpResidual(),
                               eos.dpdbeta(T, eos.beta(), s)};
    std::vector<Value> lnphi(x.size());
    eos.preparefugacity_eos(P, T, fractions.view(), s, phaseType, lnphi);
    results.insert(results.end(), lnphi.begin(), lnphi.end());
    return results;
  };

  pushActiveState(directions);
  for (const Model& model : models) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(model.name) + ", " + row.what);
      auto eos = model.make();
      const std::vector<Value> ad = evaluate(*eos, row.phaseType, row.T, row.beta, row.x, true);
      for (int direction = 0; direction < directions; ++direction) {
        SCOPED_TRACE(direction);
        for (std::size_t r = 0; r < ad.size(); ++r) {
          SCOPED_TRACE(names[r]);
          const auto f = [&](double shift) {
            double t = row.T, beta = row.beta;
            std::vector<double> x = row.x;
            if (direction == 0) t += shift;
            if (direction == 1) beta += shift;
            if (direction >= 2) x[static_cast<std::size_t>(direction - 2)] += shift;
            return evaluate(*eos, row.phaseType, t, beta, x, false)[r].value();
          };
          const double h = direction == 0 ? 1e-2 : direction == 1 ? 1e-4 * row.beta : 1e-4;
          const double scale = std::max(1.0, std::abs(ad[r].value()));
          EXPECT_LT(relativeError(ad[r].scalar().derivative(direction), firstDerivative(f, 0.0, h),
                                  1e-4 * scale),
                    1e-7);
        }
      }
    }
  }
  popActiveState();
}

// One state of a cubic phase at the root of its pressure equation.
struct RootState {
  double H, S, Cp, rho;
  double gResidual; // (H_res - T S_res) / (R T) of the amounts
  std::vector<double> lnphi;
};

template <class Cubic>
RootState rootState(int phaseType, double t, double p, const std::vector<double>& amounts) {
  constexpr double R = 8314.4;
  Phase::Eos<Cubic> model;
  model.setPhaseType(static_cast<PhaseType::Value>(phaseType));
  Composition x(amounts);
  const Value T = kelvin(t), P = pascal(p), s = x.sum();
  model.prepare(T, x.view());
  const double start =
      phaseType == PhaseType::liquid ? 0.9 : model.B().value() / s.value() * p / (R * t);
  const double beta =
      pressureRoot([&](double b) { return model.eos(T, Value(b), s).value() - p; },
                   [&](double b) { return model.dpdbeta(T, Value(b), s).value(); }, start, t, p);
  model.beta() = Value(beta);
  model.calculate_P_(Value(), T, x.view(), s);
  RootState state{};
  state.rho = model.calculate_rho_(P, T, x.view()).value();
  state.H = model.calculate_H_(P, T, x.view()).value();
  state.S = model.calculate_S_(P, T, x.view()).value();
  state.Cp = model.calculate_Cp_(P, T, x.view()).value();
  state.gResidual = (model.hResidual().value() - t * model.sResidual().value()) / (R * t);
  model.preparefugacity(P, T, x.view(), s);
  for (int i = 0; i < NCOMPONENTS; ++i)
    state.lnphi.push_back(model.fugacity_(i).value());
  return state;
}

using StateFunction = RootState (*)(int, double, double, const std::vector<double>&);

// At the roots: Cp = dH/dT, T dS/dT = Cp, dG/dP = V; ln phi_i is the
// derivative of n g_res / (R T) by the amount of i at constant T and P (for
// a component at fraction 0 too), and sum_i x_i ln phi_i = g_res / (R T).
TEST_F(CubicTest, PropertiesOfTheEnergyAgreeWithOneAnother) {
  fillKernelComponents();
  const struct {
    const char* what;
    StateFunction stateAt;
    int phaseType;
    double T, P;
    std::vector<double> x;
  } rows[] = {
      {"Peng-Robinson gas",
       rootState<PengRobinson>,
       PhaseType::vapor,
       300.0,
       2e6,
       {0.1, 0.8, 0.0, 0.07, 0.03}},
      {"Peng-Robinson liquid",
       rootState<PengRobinson>,
       PhaseType::liquid,
       250.0,
       6e6,
       {0.95, 0.05, 0.0, 0.0, 0.0}},
      {"Redlich-Kwong-Soave gas",
       rootState<KwongRedlichSoave>,
       PhaseType::vapor,
       350.0,
       5e6,
       {0.1, 0.8, 0.0, 0.07, 0.03}},
      {"Redlich-Kwong-Soave liquid",
       rootState<KwongRedlichSoave>,
       PhaseType::liquid,
       240.0,
       4e6,
       {0.9, 0.0, 0.1, 0.0, 0.0}},
      {"Van der Waals gas",
       rootState<VanDerWaals>,
       PhaseType::vapor,
       300.0,
       1e6,
       {0.2, 0.8, 0.0, 0.0, 0.0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    expectPropertiesAgree(
        [&](double t, double p) { return row.stateAt(row.phaseType, t, p, row.x); }, row.T, row.P,
        8314.4, {.cp = 1e-6, .volume = 1e-7});
    const RootState state = row.stateAt(row.phaseType, row.T, row.P, row.x);
    double sum = 0.0;
    for (std::size_t i = 0; i < row.x.size(); ++i) {
      SCOPED_TRACE(i);
      sum += row.x[i] * state.lnphi[i];
      const auto nG = [&](double amount) {
        std::vector<double> n = row.x;
        n[i] = amount;
        return row.stateAt(row.phaseType, row.T, row.P, n).gResidual;
      };
      EXPECT_NEAR(state.lnphi[i], firstDerivative(nG, row.x[i], 1e-4), 1e-7);
    }
    EXPECT_NEAR(sum, state.gResidual, 1e-12);
  }
}

} // namespace

namespace {

// The kernel's components, each split into `copies` identical ones.
void fillSplitKernelComponents(int copies) {
  components.clear();
  for (int k = 0; k < copies; ++k)
    components.add(new purecomps::CO2(("CO2 " + std::to_string(k)).c_str(), true));
  for (int k = 0; k < copies; ++k)
    components.add(new purecomps::methane(("CH4 " + std::to_string(k)).c_str()));
  for (int k = 0; k < copies; ++k)
    components.add(new purecomps::water(("H2O " + std::to_string(k)).c_str()));
  for (int k = 0; k < copies; ++k)
    components.add(new purecomps::N2(("N2 " + std::to_string(k)).c_str(), true));
  for (int k = 0; k < copies; ++k)
    components.add(new purecomps::O2(("O2 " + std::to_string(k)).c_str(), true));
}

// Splitting every component into four identical ones changes nothing: the
// pressure, the residual properties and their derivatives by T and beta, and
// ln phi of each copy, that of its component, for twenty components as for
// five.
TEST_F(CubicTest, IdenticalCopiesOfTheComponentsChangeNothing) {
  const std::vector<double> fractions{0.1, 0.6, 0.0, 0.2, 0.1};
  const auto evaluate = [&](const Model& model, int copies) {
    fillSplitKernelComponents(copies);
    auto eos = model.make();
    std::vector<double> split;
    for (double f : fractions)
      for (int k = 0; k < copies; ++k)
        split.push_back(f / copies);
    Composition x(split);
    Value T = kelvin(280.0);
    T.scalar().seed(0);
    eos->beta() = Value(0.08);
    eos->beta().scalar().seed(1);
    const Value s = x.sum();
    Value P;
    eos->calculatePressureEos_(T, x.view(), s, PhaseType::vapor, P);
    eos->calculateResiduals(P, T, s);
    std::vector<Value> results{P, eos->sResidual(), eos->hResidual(), eos->cpResidual()};
    std::vector<Value> lnphi(split.size());
    eos->preparefugacity_eos(P, T, x.view(), s, PhaseType::vapor, lnphi);
    for (std::size_t i = 0; i < split.size(); i += static_cast<std::size_t>(copies))
      for (int k = 0; k < copies; ++k)
        results.push_back(lnphi[i + static_cast<std::size_t>(k)]);
    return results;
  };
  pushActiveState(2);
  for (const Model& model : models) {
    SCOPED_TRACE(model.name);
    const std::vector<Value> whole = evaluate(model, 1);
    constexpr int copies = 4;
    const std::vector<Value> split = evaluate(model, copies);
    for (std::size_t r = 0; r < split.size(); ++r) {
      SCOPED_TRACE(r);
      const Value& expected = r < 4 ? whole[r] : whole[4 + (r - 4) / copies];
      EXPECT_LT(relativeError(split[r].value(), expected.value(), 1e-12), 1e-12);
      for (int direction = 0; direction < 2; ++direction)
        EXPECT_LT(relativeError(split[r].scalar().derivative(direction),
                                expected.scalar().derivative(direction), 1e-9),
                  1e-11);
    }
  }
  popActiveState();
}

// Two models are one equation where they are of one type, whose constants
// fix the rest: then every ln phi at one state and root is the same to the
// bit, so a trial in one may stand for a trial in the other. Of two types
// (other Omega_a, Omega_b, volume shifts) they are not.
TEST_F(CubicTest, SameEquationOnlyOfOneType) {
  components.add(makeComponent("A", 190.6, 4.599e6, 0.012));
  components.add(makeComponent("B", 304.1, 7.38e6, 0.225));
  const struct {
    const Model& first;
    const Model& second;
    bool same;
  } rows[] = {
      {models[2], models[2], true},  {models[1], models[1], true},  {models[0], models[0], true},
      {models[2], models[1], false}, {models[1], models[2], false}, {models[0], models[2], false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.first.name) + " beside " + row.second.name);
    auto first = row.first.make();
    auto second = row.second.make();
    EXPECT_TRUE(first->sameEquationAs(*first));
    EXPECT_EQ(first->sameEquationAs(*second), row.same);
    EXPECT_EQ(second->sameEquationAs(*first), row.same);
    if (!row.same) continue;
    const Value T = kelvin(250.0);
    Composition x{0.7, 0.3};
    double lnphi[2][2];
    for (Interface* eos : {first.get(), second.get()}) {
      eos->precompute(T, x.view());
      eos->beta() = Value(0.05);
      ASSERT_TRUE(eos->plainLnPhi(3e6, T.value(), 1.0, PhaseType::vapor,
                                  lnphi[eos == first.get() ? 0 : 1]));
    }
    EXPECT_EQ(lnphi[0][0], lnphi[1][0]);
    EXPECT_EQ(lnphi[0][1], lnphi[1][1]);
  }
}

} // namespace
