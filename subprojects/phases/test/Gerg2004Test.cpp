// The GERG-2004 evaluator and the phase model over it: reference states and
// the ideal-gas limit, the reducing functions of a pure fluid, compositions
// with zero and negative entries, the gradients and the pressure against
// finite differences, the mapping of components to fluids by name, the
// phase's properties against an independent evaluation and against one
// another, their derivatives along the solver's directions, mechanical
// stability, liquid water denser than the cubic's co-volume and its
// saturation near 1 atm, and the registered phase over the model.

#include "EosTestSupport.h"
#include "ThermoConsistency.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/Gerg2004.h"
#include "vurex/phases/Gerg2004Helmholtz.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace eostest;
using Phase::Gerg2004Helmholtz;
using Phase::Gerg2004Residual;
using Vurex::Utility::PhaseType;

constexpr int methane = 0, nitrogen = 1, carbonDioxide = 2, ethane = 3, propane = 4, nButane = 5,
              isobutane = 6, oxygen = 13, water = 15, helium = 16;
constexpr double R = Gerg2004Residual::gasConstant;

// A mixture of GERG-2004 fluids with their amounts, fluids ascending.
struct Mixture {
  std::vector<int> fluids;
  std::vector<double> amounts;
};

Mixture mixtureOf(std::vector<std::pair<int, double>> given) {
  std::sort(given.begin(), given.end());
  Mixture m;
  for (const auto& [fluid, amount] : given) {
    m.fluids.push_back(fluid);
    m.amounts.push_back(amount);
  }
  return m;
}

// The kernel's mixture CO2 0.1, CH4 0.8, H2O 0, N2 0.07, O2 0.03.
Mixture kernelMixture() {
  return mixtureOf(
      {{carbonDioxide, 0.1}, {methane, 0.8}, {water, 0.0}, {nitrogen, 0.07}, {oxygen, 0.03}});
}

// Light alkanes whose pairs among ethane, propane and the butanes and of
// methane with the butanes share the generalized departure function, each
// with its own F.
Mixture lightAlkanes(double isobutaneAmount) {
  return mixtureOf({{methane, 0.85},
                    {ethane, 0.06},
                    {propane, 0.04},
                    {nButane, 0.03},
                    {isobutane, isobutaneAmount}});
}

Gerg2004Residual::Results evaluate(const Mixture& m, double rho, double T) {
  const Gerg2004Residual residual(m.fluids);
  Gerg2004Residual::Results r;
  residual.evaluate(rho, T, m.amounts.data(), r);
  residual.addFugacities(rho, T, m.amounts.data(), r);
  return r;
}

using Gerg2004Evaluator = ComponentsFixture;

// Expected values: test/gerg2004_reference.py, an independent evaluation from
// the published equations in 40-digit arithmetic.
TEST_F(Gerg2004Evaluator, ReferenceStates) {
  // clang-format off
  const struct {
    const char* name;
    Mixture m;
    double rho; // kmol/m3
    double pressure; // Pa, 0: the ideal gas's
    double tolerance; // relative
  } cases[] = {
      {.name = "methane",             .m = mixtureOf({{methane, 1.0}}), .rho = 5.0,  .pressure = 10597856.917079228, .tolerance = 1e-12},
      {.name = "kernel mixture",      .m = kernelMixture(),             .rho = 5.0,  .pressure = 10591627.450966853, .tolerance = 1e-12},
      {.name = "light alkanes",       .m = lightAlkanes(0.02),          .rho = 5.0,  .pressure = 9347556.0124554667, .tolerance = 1e-12},
      {.name = "thin methane",        .m = mixtureOf({{methane, 1.0}}), .rho = 1e-9, .pressure = 0.0,                .tolerance = 1e-9},
      {.name = "thin kernel mixture", .m = kernelMixture(),             .rho = 1e-9, .pressure = 0.0,                .tolerance = 1e-9},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double pressure = evaluate(c.m, c.rho, 300.0).pressure.value();
    const double expected = c.pressure != 0.0 ? c.pressure : c.rho * R * 300.0;
    EXPECT_NEAR(pressure, expected, c.tolerance * expected);
  }
}

// The ideal-gas limit of every fluid: Z -> 1 as the density vanishes (the
// residual part contributes below 4e-12 at 1e-12 kmol/m3).
TEST_F(Gerg2004Evaluator, IdealGasLimitOfEveryFluid) {
  for (int k = 0; k < Gerg2004Data::NC; ++k) {
    SCOPED_TRACE(k);
    const Gerg2004Residual::Results r = evaluate(mixtureOf({{k, 1.0}}), 1e-12, 300.0);
    EXPECT_NEAR(r.pressure.value() / (1e-12 * R * 300.0), 1.0, 1e-10);
  }
}

// A pure fluid reduces by its own critical values and has no pair term: its
// energy is the fluid's term sum alone, whatever its amount.
TEST_F(Gerg2004Evaluator, PureFluids) {
  const double rho = 3.0, T = 350.0;
  for (int k : {methane, carbonDioxide, propane, water, helium}) {
    SCOPED_TRACE(k);
    const Gerg2004PureFluid& fluid = Gerg2004Data::pure_[k];
    const Gerg2004Helmholtz energy({k});
    const double z = 1.0, amount = 2.5;
    EXPECT_NEAR(energy.reducingTemperature(&z), fluid.Tc, 1e-14 * fluid.Tc);
    EXPECT_NEAR(1.0 / energy.reducingVolume(&z), fluid.rhoc, 1e-14 * fluid.rhoc);
    EXPECT_NEAR(energy.reducedResidual(rho, T, &amount),
                Gerg2004Helmholtz::pureResidual(k, rho / fluid.rhoc, fluid.Tc / T), 1e-14);
  }
}

// A fluid at amount exactly 0 adds nothing to the energy or its properties.
TEST_F(Gerg2004Evaluator, FluidAtZeroAddsNothing) {
  const double rho = 5.0, T = 300.0;
  const Gerg2004Residual::Results binary =
      evaluate(mixtureOf({{methane, 0.9}, {nitrogen, 0.1}}), rho, T);
  const Gerg2004Residual::Results withZero =
      evaluate(mixtureOf({{methane, 0.9}, {nitrogen, 0.1}, {ethane, 0.0}}), rho, T);
  EXPECT_EQ(withZero.pressure.value(), binary.pressure.value());
  EXPECT_EQ(withZero.hVolume.value(), binary.hVolume.value());
  EXPECT_NEAR(withZero.lnphi[0].value(), binary.lnphi[0].value(), 1e-15);
  EXPECT_NEAR(withZero.lnphi[1].value(), binary.lnphi[1].value(), 1e-15);
}

// One evaluator keeps the term sums and powers of its last state: after any
// earlier state (the same temperature at another density, the same density
// at another temperature, a state seen before) its results are those of a
// fresh evaluator, bit for bit.
TEST_F(Gerg2004Evaluator, ResultsDoNotDependOnThePreviousState) {
  const Mixture m = kernelMixture();
  const struct {
    double rho, T;
  } sequence[] = {{5.0, 300.0}, {0.8, 300.0},  {0.8, 250.0}, {5.0, 300.0},
                  {5.0, 300.0}, {12.0, 250.0}, {0.8, 300.0}};
  const Gerg2004Residual kept(m.fluids);
  for (const auto& state : sequence) {
    SCOPED_TRACE(::testing::Message() << "rho " << state.rho << " T " << state.T);
    Gerg2004Residual::Results r;
    kept.evaluate(state.rho, state.T, m.amounts.data(), r);
    kept.addFugacities(state.rho, state.T, m.amounts.data(), r);
    const Gerg2004Residual::Results fresh = evaluate(m, state.rho, state.T);
    EXPECT_EQ(r.pressure.value(), fresh.pressure.value());
    EXPECT_EQ(r.dPdrho.value(), fresh.dPdrho.value());
    EXPECT_EQ(r.dPdT.value(), fresh.dPdT.value());
    EXPECT_EQ(r.hVolume.value(), fresh.hVolume.value());
    EXPECT_EQ(r.sVolume.value(), fresh.sVolume.value());
    EXPECT_EQ(r.cpResidual.value(), fresh.cpResidual.value());
    for (int e = 0; e < kept.size(); ++e) {
      EXPECT_EQ(r.pressure[e], fresh.pressure[e]) << "direction " << e;
      EXPECT_EQ(r.cpResidual[e], fresh.cpResidual[e]) << "direction " << e;
    }
    for (std::size_t k = 0; k < m.fluids.size(); ++k)
      EXPECT_EQ(r.lnphi[k].value(), fresh.lnphi[k].value()) << "fluid " << m.fluids[k];
  }
}

// Every result's partial derivatives by rho, T and each amount (one or two
// of them exactly 0) against central differences of the results' values.
TEST_F(Gerg2004Evaluator, DerivativesAreFiniteDifferences) {
  const struct {
    const char* name;
    Mixture m;
    double rho, T;
  } states[] = {
      {"kernel mixture, water at 0", kernelMixture(), 5.0, 300.0},
      {"dense CO2-rich, nitrogen at 0",
       mixtureOf({{methane, 0.1}, {nitrogen, 0.0}, {carbonDioxide, 0.9}}), 20.0, 280.0},
      {"light alkanes, isobutane at 0", lightAlkanes(0.0), 8.0, 320.0},
      // Two fluids at 0: the derivative of one's ln phi along the other's
      // amount, the first held at 0, is no limit of a symmetric Hessian.
      {"kernel mixture, water and oxygen at 0",
       mixtureOf(
           {{carbonDioxide, 0.1}, {methane, 0.83}, {water, 0.0}, {nitrogen, 0.07}, {oxygen, 0.0}}),
       5.0, 300.0},
      {"natural gas, ethane and propane at 0",
       mixtureOf({{methane, 0.9},
                  {nitrogen, 0.05},
                  {carbonDioxide, 0.05},
                  {ethane, 0.0},
                  {propane, 0.0}}),
       2.0, 250.0},
  };
  using Results = Gerg2004Residual::Results;
  const struct {
    const char* name;
    const Gerg2004Residual::Gradient& (*of)(const Results&, int);
  } outputs[] = {
      {"P", [](const Results& r, int) -> const Gerg2004Residual::Gradient& { return r.pressure; }},
      {"dP/drho",
       [](const Results& r, int) -> const Gerg2004Residual::Gradient& { return r.dPdrho; }},
      {"dP/dT", [](const Results& r, int) -> const Gerg2004Residual::Gradient& { return r.dPdT; }},
      {"s", [](const Results& r, int) -> const Gerg2004Residual::Gradient& { return r.sVolume; }},
      {"h", [](const Results& r, int) -> const Gerg2004Residual::Gradient& { return r.hVolume; }},
      {"cp",
       [](const Results& r, int) -> const Gerg2004Residual::Gradient& { return r.cpResidual; }},
      {"ln phi",
       [](const Results& r, int k) -> const Gerg2004Residual::Gradient& {
         return r.lnphi[static_cast<std::size_t>(k)];
       }},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(state.name);
    const Results base = evaluate(state.m, state.rho, state.T);
    const int count = static_cast<int>(state.m.fluids.size());
    for (int e = 0; e < 2 + count; ++e) {
      const double h = e == 0 ? 1e-5 * state.rho : e == 1 ? 1e-5 * state.T : 1e-6;
      const auto at = [&](double step) {
        Mixture m = state.m;
        if (e >= 2) m.amounts[static_cast<std::size_t>(e - 2)] += step;
        return evaluate(m, state.rho + (e == 0 ? step : 0.0), state.T + (e == 1 ? step : 0.0));
      };
      const Results plus = at(h), minus = at(-h);
      for (const auto& output : outputs)
        for (int k = 0; k < (output.name == std::string("ln phi") ? count : 1); ++k) {
          const double difference =
              (output.of(plus, k).value() - output.of(minus, k).value()) / (2.0 * h);
          const double scale =
              std::max(std::abs(output.of(base, k).value()) / state.rho, std::abs(difference));
          EXPECT_NEAR(output.of(base, k)[e], difference, 1e-6 * std::max(scale, 1e-3))
              << output.name << " " << k << " by variable " << e;
        }
    }
  }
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

using Gerg2004Model = ComponentsFixture;

// One state of a "PhaseGerg2004" model, as a flash leaves it.
struct PhaseState {
  double beta, rho, Z;
  double H, S, Cp;
  double hResidual, sResidual, cpResidual;
  std::vector<double> lnphi;
};

// The model's root at (T, P): Newton on its own pressure and slope in the
// reduced density, from the ideal gas (vapour) or a dense start (liquid),
// one step past a step of 1e-12.
double reducedDensity(const std::vector<double>& z, double T, double P, PhaseType type) {
  Composition x(z);
  Phase::Gerg2004 model;
  model.prepare(kelvin(T), x.view());
  const double start = type == PhaseType::liquid ? 0.6 : model.B().value() * P / (8314.472 * T);
  return pressureRoot(
      [&](double beta) { return model.eos(kelvin(T), Value(beta), x.sum()).value() - P; },
      [&](double beta) { return model.dpdbeta(kelvin(T), Value(beta), x.sum()).value(); }, start, T,
      P);
}

// The properties of the root beta at (T, P) in the order a flash asks for them.
PhaseState stateAt(const std::vector<double>& z, double T, double P, PhaseType type, double beta) {
  Composition x(z);
  Phase::Gerg2004 model;
  model.setPhaseType(type);
  const Value Tv = kelvin(T), Pv = pascal(P);
  model.prepare(Tv, x.view());
  model.beta() = Value(beta);
  PhaseState s{};
  s.beta = beta;
  const double pressure = model.calculate_P_(Value(), Tv, x.view(), x.sum()).value();
  s.rho = model.calculate_rho_(Pv, Tv, x.view()).value();
  s.Z = pressure / (s.rho * 8314.472 * T);
  s.H = model.calculate_H_(Pv, Tv, x.view()).value();
  s.S = model.calculate_S_(Pv, Tv, x.view()).value();
  s.Cp = model.calculate_Cp_(Pv, Tv, x.view()).value();
  s.hResidual = model.hResidual().value();
  s.sResidual = model.sResidual().value();
  s.cpResidual = model.cpResidual().value();
  model.preparefugacity(Pv, Tv, x.view(), x.sum());
  for (int i = 0; i < NCOMPONENTS; ++i)
    s.lnphi.push_back(model.fugacity_(i).value());
  return s;
}

PhaseState stateAt(const std::vector<double>& z, double T, double P, PhaseType type) {
  return stateAt(z, T, P, type, reducedDensity(z, T, P, type));
}

TEST_F(Gerg2004Model, KernelComponentsMapToTheirFluids) {
  fillKernelComponents();
  Phase::Gerg2004 model;
  const int expected[] = {carbonDioxide, methane, water, nitrogen, oxygen};
  for (int c = 0; c < 5; ++c)
    EXPECT_EQ(model.fluidOf(c), expected[c]) << components[c]->name();
}

// Shuffled, and partly named by formula: the same fluids give the same
// pressure and fugacity coefficients as the list in the GERG-2004 order.
TEST_F(Gerg2004Model, ComponentOrderAndNamesDoNotMatter) {
  std::vector<std::pair<int, std::string>> ordered;
  std::vector<double> orderedFractions;
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    ordered.push_back({i, testFluids[i].name});
    orderedFractions.push_back(0.01 * (i + 1) / 1.71);
  }
  fillFluids(ordered);
  const double T = 400.0, P = 3e6;
  const PhaseState inOrder = stateAt(orderedFractions, T, P, PhaseType::vapor);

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
  const PhaseState outOfOrder = stateAt(shuffledFractions, T, P, PhaseType::vapor);

  // The mixing sums run in another order: equal to rounding.
  EXPECT_NEAR(outOfOrder.rho, inOrder.rho, 1e-12 * inOrder.rho);
  EXPECT_NEAR(outOfOrder.hResidual, inOrder.hResidual, 1e-10 * std::abs(inOrder.hResidual));
  for (int k = 0; k < Gerg2004Data::NC; ++k)
    EXPECT_NEAR(outOfOrder.lnphi[std::size_t(k)], inOrder.lnphi[std::size_t(shuffle[k])], 1e-12)
        << k;
}

// "Xe" names no fluid: the model refuses to evaluate.
TEST_F(Gerg2004Model, ComponentWithoutAFluid) {
  fillKernelComponents();
  components.add(makeComponent("Xe", 289.733, 5.842e6, 0.0));
  Phase::Gerg2004 model;
  EXPECT_EQ(model.fluidOf(5), -1);
  model.setPhaseType(PhaseType::vapor);
  Composition x{0.1, 0.6, 0.0, 0.05, 0.05, 0.2};
  EXPECT_EQ(messageOf([&] { model.prepare(kelvin(300.0), x.view()); }),
            "Error was thrown by function: Phase::Gerg2004::precompute\n"
            "Generic Run-Time error: component Xe is not a GERG-2004 fluid\n");
}

// A natural gas (CH4 0.9, N2 0.05, CO2 0.05) at 300 K: density, Z, the
// residual enthalpy, entropy and heat capacity and ln phi against
// test/gerg2004_reference.py, an independent evaluation from the published
// equations in 40-digit arithmetic (derivatives by numerical differentiation
// of the residual Helmholtz energy).
TEST_F(Gerg2004Model, NaturalGasAgainstAnIndependentEvaluation) {
  fillFluids({{methane, "methane"}, {nitrogen, "nitrogen"}, {carbonDioxide, "carbon dioxide"}});
  const std::vector<double> z = {0.9, 0.05, 0.05};
  // clang-format off
  const struct {
    double P, rho, Z, h, s, cp;
    double lnphi[3];
  } cases[] = {
      {1e6,  0.40771475719379587, 0.98330362267768388, -156233.52462203358, -381.50768462279361,  960.52022083602909,
       {-0.01676871149219008, 0.0023593229585979028, -0.035530513682149824}},
      {5e6,  2.1789006887140031,  0.91997629778259672, -798881.36255523288, -1978.5572147825347,  5545.6729697495918,
       {-0.082392817914764701, 0.016392238374126718, -0.17956113377363336}},
      {10e6, 4.6802510113324582,  0.85659379549746459, -1607727.8911908969, -4040.4639290861123, 12536.505389096348,
       {-0.15880601031746092, 0.045843514397918427, -0.359224154697374}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.P);
    const PhaseState s = stateAt(z, 300.0, c.P, PhaseType::vapor);
    EXPECT_LT(relativeError(s.rho, c.rho), 1e-10);
    EXPECT_LT(relativeError(s.Z, c.Z), 1e-10);
    EXPECT_LT(relativeError(s.hResidual, c.h), 1e-10);
    EXPECT_LT(relativeError(s.sResidual, c.s), 1e-10);
    EXPECT_LT(relativeError(s.cpResidual, c.cp), 1e-10);
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_NEAR(s.lnphi[i], c.lnphi[i], 1e-10) << i;
  }
}

// Liquid water and a water-rich liquid lie beyond the cubic's co-volume
// (beta = b rho > 1: 1 / b is 47.3 kmol/m3 for water): the root's search
// reaches them. Their density and residual enthalpy against
// test/gerg2004_reference.py (state(P, T, x, guess) from the liquid
// density), and the density against IAPWS-95 (python3-iapws, IAPWS95(T, P)
// .rho / 18.015268) to 0.3 %, the uncertainty of GERG-2004's water equation
// in the liquid; a CO2/water liquid has no such table, nor water below its
// triple point (240 K), where the pressure at the co-volume lies inside a
// loop: the search starts denser.
TEST_F(Gerg2004Model, LiquidWaterIsWithinReach) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, std::string>> fluids;
    std::vector<double> z;
    double T, P;     // K, Pa
    double rho, h;   // kmol/m3 and J/kmol, GERG-2004's own
    double iapwsRho; // kmol/m3, 0: none
  };
  // clang-format off
  const Row rows[] = {
      {"water, 300 K and 1 bar", {{water, "water"}}, {1.0}, 300.0, 1e5,
       55.32042261465606, -43871703.080846452, 55.317320},
      {"water, 350 K and 10 bar", {{water, "water"}}, {1.0}, 350.0, 1e6,
       54.072448646952766, -41715410.70103718, 54.072403},
      {"water, 450 K and 50 bar", {{water, "water"}}, {1.0}, 450.0, 5e6,
       49.532652198710942, -37538665.12979856, 49.568339},
      {"water below its triple point, 240 K and 10 bar", {{water, "water"}}, {1.0}, 240.0, 1e6,
       54.412732763059899, -47243595.400706265, 0.0},
      {"1 % CO2 in water, 300 K and 50 bar", {{carbonDioxide, "carbon dioxide"}, {water, "water"}},
       {0.01, 0.99}, 300.0, 5e6, 54.375404176905773, -43244810.409641379, 0.0},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fillFluids(row.fluids);
    Composition x(row.z);
    Phase::Gerg2004 model;
    // As a flash starts it: prepared and estimated at the state.
    model.prepare(kelvin(row.T), x.view());
    model.estimate(pascal(row.P), kelvin(row.T), x.view(), PhaseType::liquid);
    const double beta =
        Phase::stableDensityRoot(model, PhaseType::liquid, pascal(row.P), kelvin(row.T), x.view());
    ASSERT_FALSE(std::isnan(beta));
    EXPECT_GT(beta, 1.0);
    const PhaseState s = stateAt(row.z, row.T, row.P, PhaseType::liquid, beta);
    EXPECT_LT(relativeError(s.rho, row.rho), 1e-10);
    EXPECT_LT(relativeError(s.hResidual, row.h), 1e-9);
    if (row.iapwsRho > 0.0) {
      EXPECT_NEAR(s.rho, row.iapwsRho, 3e-3 * row.iapwsRho);
    }
  }
}

// Water boils at 373.124 K under 1 atm (IAPWS-95, python3-iapws
// IAPWS95(T=373.124, x=0): 101323.93 Pa). GERG-2004's own saturation there,
// its two roots' fugacities equated by test/gerg2004_reference.py, lies at
// 101142.206483 Pa, 0.18 % below: within the 0.3 % of its water equation.
// Both roots are found at that pressure and their ln phi agree.
TEST_F(Gerg2004Model, WaterBoilsNearOneAtmosphere) {
  constexpr double T = 373.124, Psat = 101142.206483;
  fillFluids({{water, "water"}});
  const std::vector<double> z{1.0};
  Composition x(z);
  Phase::Gerg2004 model;
  std::vector<PhaseState> roots;
  for (PhaseType type : {PhaseType::liquid, PhaseType::vapor}) {
    model.prepare(kelvin(T), x.view());
    model.estimate(pascal(Psat), kelvin(T), x.view(), type);
    const double beta =
        Phase::stableDensityRoot(model, type, pascal(Psat), kelvin(T), x.view(), true);
    ASSERT_FALSE(std::isnan(beta)) << static_cast<int>(type);
    roots.push_back(stateAt(z, T, Psat, type, beta));
  }
  EXPECT_LT(relativeError(roots[0].rho, 53.1839858409), 1e-9);
  EXPECT_LT(relativeError(roots[1].rho, 0.0331955757392), 1e-9);
  EXPECT_NEAR(roots[0].lnphi[0], roots[1].lnphi[0], 1e-9);
}

// Cp = dH/dT and T dS/dT = Cp at constant P, dG/dP = V at constant T,
// R T ln phi_i = d(n g_res)/dn_i (also for a fraction at 0), each root
// followed as T, P or n move, and sum x_i ln phi_i = g_res / (R T). The
// ideal-gas values hold the kernel's R = 8314.4 J/(kmol K) and GERG-2004 its
// own 8314.472, so the ideal gas's R T / P in dG/dP is left over by
// 0.072 T / P.
TEST_F(Gerg2004Model, PropertiesAgreeWithOneAnother) {
  fillFluids({{methane, "methane"}, {nitrogen, "nitrogen"}, {carbonDioxide, "carbon dioxide"}});
  const double R = 8314.472;
  const struct {
    const char* name;
    std::vector<double> z;
    PhaseType type;
    double T, P;
  } cases[] = {
      {"natural gas 1 MPa", {0.9, 0.05, 0.05}, PhaseType::vapor, 300.0, 1e6},
      {"natural gas 10 MPa", {0.9, 0.05, 0.05}, PhaseType::vapor, 300.0, 10e6},
      {"CO2-rich liquid", {0.1, 0.02, 0.88}, PhaseType::liquid, 250.0, 8e6},
      {"nitrogen at 0", {0.9, 0.0, 0.1}, PhaseType::vapor, 300.0, 5e6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PhaseState r = stateAt(c.z, c.T, c.P, c.type);
    const auto at = [&](double T, double P) { return stateAt(c.z, T, P, c.type); };
    expectPropertiesAgree(at, c.T, c.P, R, {.cp = 1e-7, .volume = 1e-8});
    // sum x_i ln phi_i = g_res / (R T).
    double mixture = 0.0;
    for (std::size_t i = 0; i < 3; ++i)
      mixture += c.z[i] * r.lnphi[i];
    EXPECT_NEAR(mixture, (r.hResidual - c.T * r.sResidual) / (R * c.T), 1e-12);
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto total = [&](double e) {
        std::vector<double> n = c.z;
        n[i] += e;
        for (double& f : n)
          f /= 1.0 + e;
        const PhaseState s = stateAt(n, c.T, c.P, c.type);
        return (1.0 + e) * (s.hResidual - c.T * s.sResidual);
      };
      const double mu = firstDerivative(total, 0.0, 1e-4);
      EXPECT_NEAR(r.lnphi[i], mu / (R * c.T), 1e-9) << "d(n g_res)/dn_i / (R T) " << mu / (R * c.T);
    }
  }
}

// The derivatives that the results carry along the solver's directions
// (the reduced density, T and the three fractions, unnormalised) agree with
// differences of the model's own values, also along a fraction at exactly 0.
TEST_F(Gerg2004Model, DerivativesAlongTheSolverDirections) {
  fillFluids({{methane, "methane"}, {nitrogen, "nitrogen"}, {carbonDioxide, "carbon dioxide"}});
  const double T0 = 300.0, beta0 = 0.3, P = 5e6;
  for (const std::vector<double>& z0 :
       {std::vector<double>{0.9, 0.05, 0.05}, std::vector<double>{0.9, 0.0, 0.1}}) {
    SCOPED_TRACE(z0[1]);
    // P, H, S, Cp, ln phi_0..2 at a given (beta, T, x) with derivatives.
    const auto results = [&](double beta, double T, const std::vector<double>& z, bool seed) {
      Composition x(z);
      Value Tv = kelvin(T);
      Phase::Gerg2004 model;
      model.setPhaseType(PhaseType::vapor);
      model.beta() = Value(beta);
      if (seed) {
        model.beta().scalar().seed(0);
        Tv.scalar().seed(1);
        for (int i = 0; i < 3; ++i)
          x.values[std::size_t(i)].scalar().seed(2 + i);
      }
      const Value Pv = pascal(P);
      model.prepare(Tv, x.view());
      std::vector<GenericActive<double>> out;
      out.push_back(model.calculate_P_(Value(), Tv, x.view(), x.sum()).scalar());
      model.calculate_rho_(Pv, Tv, x.view());
      out.push_back(model.calculate_H_(Pv, Tv, x.view()).scalar());
      out.push_back(model.calculate_S_(Pv, Tv, x.view()).scalar());
      out.push_back(model.calculate_Cp_(Pv, Tv, x.view()).scalar());
      model.preparefugacity(Pv, Tv, x.view(), x.sum());
      for (int i = 0; i < 3; ++i)
        out.push_back(model.fugacity_(i).scalar());
      return out;
    };
    pushActiveState(5);
    const std::vector<GenericActive<double>> seeded = results(beta0, T0, z0, true);
    popActiveState();
    const char* names[] = {"P", "H", "S", "Cp", "lnphi0", "lnphi1", "lnphi2"};
    for (int direction = 0; direction < 5; ++direction) {
      SCOPED_TRACE(direction);
      const double h = direction == 0 ? 1e-4 : direction == 1 ? 1e-2 : 1e-4;
      for (std::size_t k = 0; k < seeded.size(); ++k) {
        // The ideal-gas parts of H, S and Cp leave a fraction at 0 out of
        // their mixing sums (S's slope there is unbounded): only P and ln phi
        // are followed along it.
        if (direction >= 2 && z0[std::size_t(direction - 2)] == 0.0 && k >= 1 && k <= 3) continue;
        const auto along = [&](double e) {
          std::vector<double> z = z0;
          if (direction >= 2) z[std::size_t(direction - 2)] += e;
          return results(beta0 + (direction == 0 ? e : 0.0), T0 + (direction == 1 ? e : 0.0), z,
                         false)[k]
              .value();
        };
        const double difference = firstDerivative(along, 0.0, h);
        EXPECT_NEAR(seeded[k].derivative(direction), difference,
                    1e-7 * std::max(std::abs(difference), std::abs(seeded[k].value())))
            << names[k];
      }
    }
  }
}

// A model kept across prepares at one state, between which another fraction
// carries the solver's direction, gives ln phi the derivatives that a fresh
// model gives.
TEST_F(Gerg2004Model, LnPhiFollowsTheFractionThatMoves) {
  fillFluids({{methane, "methane"}, {nitrogen, "nitrogen"}, {carbonDioxide, "carbon dioxide"}});
  const std::vector<double> z{0.9, 0.05, 0.05};
  const Value Tv = kelvin(300.0), Pv = pascal(5e6);
  // d ln phi_0..2 along direction 0, which fraction `moving` carries.
  const auto slopes = [&](Phase::Gerg2004& model, int moving) {
    Composition x(z);
    x.values[std::size_t(moving)].scalar().seed(0);
    model.setPhaseType(PhaseType::vapor);
    model.beta() = Value(0.3);
    model.prepare(Tv, x.view());
    model.preparefugacity(Pv, Tv, x.view(), x.sum());
    std::vector<double> d;
    for (int i = 0; i < 3; ++i)
      d.push_back(model.fugacity_(i).scalar().derivative(0));
    return d;
  };
  pushActiveState(1);
  Phase::Gerg2004 kept;
  for (const int moving : {0, 1, 2, 0}) {
    SCOPED_TRACE(moving);
    Phase::Gerg2004 fresh;
    const std::vector<double> expected = slopes(fresh, moving);
    EXPECT_NE(expected[std::size_t(moving)], 0.0);
    EXPECT_EQ(slopes(kept, moving), expected);
  }
  popActiveState();
}

// Mechanical stability follows the sign of dP/drho, here by differences of
// the pressure in the reduced density, across the loop of carbon dioxide at
// 250 K (both signs occur).
TEST_F(Gerg2004Model, MechanicalStabilityFollowsThePressureSlope) {
  fillFluids({{carbonDioxide, "carbon dioxide"}});
  Composition x{1.0};
  const Value T = kelvin(250.0);
  Phase::Gerg2004 model;
  model.prepare(T, x.view());
  int stable = 0, unstable = 0;
  for (double beta = 0.01; beta < 0.9; beta += 0.01) {
    SCOPED_TRACE(beta);
    model.beta() = Value(beta);
    const double slope = firstDerivative(
        [&](double b) { return model.eos(T, Value(b), x.sum()).value(); }, beta, 1e-5);
    if (std::abs(slope) < 1e-3 * std::abs(model.eos(T, Value(beta), x.sum()).value())) continue;
    Phase::MechanicalStability& query = model;
    EXPECT_EQ(query.mechanicallyStable(T, x.view(), x.sum()), slope > 0.0) << "slope " << slope;
    ++(slope > 0.0 ? stable : unstable);
  }
  EXPECT_GT(stable, 0);
  EXPECT_GT(unstable, 0);
}

// The pressure and slope a density root's search reads on plain numbers are
// those of the full evaluation (eos, dpdbeta) and the slope the difference
// of that pressure: thin and dense gas, liquid and inside the loop.
TEST_F(Gerg2004Model, PlainPressureIsTheModelsOwn) {
  fillFluids({{methane, "methane"}, {nitrogen, "nitrogen"}, {carbonDioxide, "carbon dioxide"}});
  const struct {
    std::vector<double> z;
    double T;    // K
    double beta; // reduced density
  } rows[] = {
      {{0.9, 0.05, 0.05}, 300.0, 1e-4}, {{0.9, 0.05, 0.05}, 300.0, 0.3},
      {{0.9, 0.05, 0.05}, 150.0, 0.7},  {{0.1, 0.02, 0.88}, 250.0, 0.6},
      {{0.1, 0.02, 0.88}, 250.0, 0.2},  {{0.0, 0.0, 1.0}, 250.0, 0.25},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, beta " + std::to_string(row.beta));
    Composition x(row.z);
    Phase::Gerg2004 model;
    const Value T = kelvin(row.T);
    model.prepare(T, x.view());
    double P = 0.0, slope = 0.0;
    ASSERT_TRUE(model.plainPressure(row.T, row.beta, P, slope));
    const double own = model.eos(T, Value(row.beta), x.sum()).value();
    const double ownSlope = model.dpdbeta(T, Value(row.beta), x.sum()).value();
    EXPECT_NEAR(P, own, 1e-12 * std::max(std::fabs(own), 1e5));
    EXPECT_NEAR(slope, ownSlope, 1e-12 * std::fabs(ownSlope));
    const double difference = firstDerivative(
        [&](double b) {
          double p = 0.0, s = 0.0;
          model.plainPressure(row.T, b, p, s);
          return p;
        },
        row.beta, 1e-6 * row.beta);
    EXPECT_NEAR(slope, difference, 1e-6 * std::fabs(slope));
  }
}

// The Helmholtz answers of the interface are GERG-2004's: the residual
// entropy at the model's own pressure is -R (T A_T + A) + sumx R ln Z; the
// amount derivatives weighted by the amounts give sumx (A + Z - 1) (A
// depends on the fractions alone); A_T and A_TT are the slopes of A and A_T.
TEST_F(Gerg2004Model, HelmholtzAnswersAreTheModelsOwn) {
  fillFluids({{methane, "methane"}, {nitrogen, "nitrogen"}, {carbonDioxide, "carbon dioxide"}});
  const double R = 8314.472;
  const struct {
    std::vector<double> x; // amounts, not normalised
    double T;              // K
    double beta;           // reduced density
  } rows[] = {
      {{0.9, 0.05, 0.05}, 300.0, 0.05},
      {{0.9, 0.05, 0.05}, 300.0, 0.3},
      {{0.2, 0.04, 1.76}, 320.0, 0.6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, beta " + std::to_string(row.beta));
    Composition x(row.x);
    const Value sumx = x.sum();
    Phase::Gerg2004 model;
    model.setPhaseType(PhaseType::vapor);
    model.takeOwnPressure(true);
    model.prepare(kelvin(row.T), x.view());
    model.beta() = Value(row.beta);
    const auto at = [&](double T) {
      model.prepare(kelvin(T), x.view());
      return std::array<double, 2>{model.helmholtz(sumx, kelvin(T), model.beta()).value(),
                                   model.helmholtzT(sumx, kelvin(T), model.beta()).value()};
    };
    const double A = at(row.T)[0];
    const double AT = model.helmholtzT(sumx, kelvin(row.T), model.beta()).value();
    const double ATT = model.helmholtzT2(sumx, kelvin(row.T), model.beta()).value();
    const double P = model.calculate_P_(Value(), kelvin(row.T), x.view(), sumx).value();
    const double rho = model.calculate_rho_(pascal(P), kelvin(row.T), x.view()).value();
    const double Z = P / (rho * R * row.T);
    EXPECT_NEAR(model.sResidual().value(), -R * (row.T * AT + A) + sumx.value() * R * std::log(Z),
                1e-12 * R * sumx.value());
    double weighted = 0.0;
    for (int i = 0; i < 3; ++i)
      weighted += row.x[static_cast<std::size_t>(i)] *
                  model.helmholtzi(sumx, kelvin(row.T), model.beta(), i).value();
    EXPECT_NEAR(weighted, A + sumx.value() * (Z - 1.0), 1e-12 * sumx.value());
    const double h = 1e-3 * row.T;
    EXPECT_NEAR(AT, firstDerivative([&](double T) { return at(T)[0]; }, row.T, h),
                1e-7 * std::fabs(AT));
    EXPECT_NEAR(ATT, firstDerivative([&](double T) { return at(T)[1]; }, row.T, h),
                1e-6 * std::fabs(ATT));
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
