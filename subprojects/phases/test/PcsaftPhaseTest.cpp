// The PC-SAFT phase model: its bounds and start, pressure and density from
// the packing fraction, the residual parts on the ideal-gas properties,
// fugacity coefficients for vapour and liquid alike, the consistency of its
// properties on both roots and the latent heat of its own saturation curve,
// what it does with empty parameter tables, and the registered phase over it.

#include "EosTestSupport.h"
#include "ThermoConsistency.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/Pcsaft.h"
#include "vurex/test/ErrorMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace pcsaftphasetest {

namespace {

using namespace eostest;
using Phase::PcsaftParameters;
using PhaseType = Vurex::Utility::PhaseType;

constexpr int NC = PcsaftParameters::NC;

// The model with the interface's protected results in reach.
class Probe : public Phase::Pcsaft {
 public:
  using Phase::EosInterface::betac_;
  using Phase::EosInterface::dpdbeta_;
};

// Segment number, diameter [A] and energy [K] of the kernel's components
// (CO2, CH4, H2O, N2, O2), the water without its association.
struct Fluid {
  double m, sigma, epsk;
};
constexpr Fluid kernelFluids[] = {
    {.m = 2.0729, .sigma = 2.7852, .epsk = 169.21}, {.m = 1.0, .sigma = 3.7039, .epsk = 150.03},
    {.m = 1.0656, .sigma = 3.0007, .epsk = 366.51}, {.m = 1.2053, .sigma = 3.313, .epsk = 90.96},
    {.m = 1.1217, .sigma = 3.2098, .epsk = 114.96},
};

void clearTables() {
  PcsaftParameters::ncomp = 0;
  for (int i = 0; i < NC; ++i) {
    PcsaftParameters::m[i] = PcsaftParameters::sigma[i] = PcsaftParameters::epsk[i] = 0.0;
    for (int j = 0; j < NC; ++j)
      PcsaftParameters::kij[i][j] = 0.0;
  }
}

class PcsaftPhase : public ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    clearTables();
    fillKernelComponents();
    for (int i = 0; i < 5; ++i) {
      PcsaftParameters::m[i] = kernelFluids[i].m;
      PcsaftParameters::sigma[i] = kernelFluids[i].sigma;
      PcsaftParameters::epsk[i] = kernelFluids[i].epsk;
    }
  }
  void TearDown() override {
    clearTables();
    ComponentsFixture::TearDown();
  }

  const Value T = kelvin(300.0);
  Composition x{0.1, 0.8, 0.0, 0.07, 0.03};
};

// The packing fraction of a molar density [kmol/m3], formed here from the
// parameters: (pi/6) sum x m d^3 per molecule.
double packingFraction(double rho, double T, const std::vector<double>& x) {
  double zeta3 = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const Fluid& f = kernelFluids[i];
    const double d = f.sigma * (1.0 - 0.12 * std::exp(-3.0 * f.epsk / T));
    zeta3 += x[i] * f.m * d * d * d;
  }
  return rho * 3.14159265359 / 6.0 * zeta3 * 1e-30 * 6.022045e23 * 1000.0;
}

TEST_F(PcsaftPhase, Construction) {
  for (int i = 0; i < NC; ++i)
    for (int j = 0; j < NC; ++j)
      PcsaftParameters::kij[i][j] = 0.3;
  Probe model;
  EXPECT_EQ(model.betaVaporMax(), 0.7404804896930609);
  EXPECT_EQ(model.betaLiquidMin(), 0.0);
  EXPECT_EQ(model.betac_.value(), 0.25992);
  EXPECT_EQ(PcsaftParameters::ncomp, NCOMPONENTS);
  for (int i = 0; i < NC; ++i)
    for (int j = 0; j < NC; ++j)
      EXPECT_EQ(PcsaftParameters::kij[i][j], (i < 5 && j < 5) ? 0.0 : 0.3) << i << "," << j;
}

// The start of the flash: the packing fraction of the ideal model's density.
TEST_F(PcsaftPhase, Estimate) {
  Phase::Ideal liquid;
  liquid.setPhaseType(PhaseType::liquid);
  const double liquidDensity = liquid.calculate_rho_(pascal(101325.0), T, x.view()).value();
  // clang-format off
  const struct { PhaseType type; double rho; } cases[] = {
      {.type = PhaseType::vapor,  .rho = 101325.0 / (8314.4 * 300.0)},
      {.type = PhaseType::liquid, .rho = liquidDensity},
  };
  // clang-format on
  EXPECT_NEAR(cases[0].rho, 0.0406222938, 1e-10);
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    Phase::Pcsaft model;
    model.setPhaseType(c.type);
    model.estimate(pascal(101325.0), T, x.view(), 0);
    const double expected = packingFraction(c.rho, 300.0, {0.1, 0.8, 0.0, 0.07, 0.03});
    EXPECT_NEAR(model.beta().value(), expected, 1e-13 * expected);
  }
}

TEST_F(PcsaftPhase, PressureAndDensityFollowThePackingFraction) {
  for (double rho : {0.05, 2.0, 25.0}) {
    SCOPED_TRACE(rho);
    Phase::Pcsaft model;
    model.setPhaseType(PhaseType::vapor);
    model.prepare(T, x.view());
    model.setbeta(Value(rho, "kmol/m3"));
    const double P1 = model.calculate_P_(Value(1.0, "kmol/m3"), T, x.view(), x.sum()).value();
    const double P2 = model.calculate_P_(Value(40.0, "kmol/m3"), T, x.view(), x.sum()).value();
    EXPECT_EQ(P1, P2);
    EXPECT_TRUE(std::isfinite(P1));
    const Value& density = model.calculate_rho_(pascal(1e5), T, x.view());
    EXPECT_NEAR(density.toDouble("kmol/m3"), rho, 1e-13 * rho);
  }
}

// A flash prepares a phase at its amounts, which need not sum to 1 (a phase
// held absent), and asks its pressure there; the phase's density is then
// read at its normalised composition, at the same packing fraction. The
// density is that composition's at the packing fraction (formed here from
// the parameters), not that of the amounts or of another temperature the
// model last stood at.
TEST_F(PcsaftPhase, DensityIsThatOfTheStateItIsReadAt) {
  constexpr double rho = 12.0; // kmol/m3
  // clang-format off
  const struct { double amounts; double preparedT; } cases[] = {
      {.amounts = 1.0,  .preparedT = 300.0},
      {.amounts = 0.39, .preparedT = 300.0},
      {.amounts = 2.5,  .preparedT = 300.0},
      {.amounts = 1.0,  .preparedT = 250.0},
  };
  // clang-format on
  const std::vector<double> fractions{0.1, 0.8, 0.0, 0.07, 0.03};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amounts << " " << c.preparedT);
    std::vector<double> amounts;
    for (double f : fractions)
      amounts.push_back(c.amounts * f);
    Composition prepared(amounts);
    Phase::Pcsaft model;
    model.setPhaseType(PhaseType::liquid);
    model.beta() = Value(packingFraction(rho, 300.0, fractions));
    model.prepare(kelvin(c.preparedT), prepared.view());
    model.calculate_P_(Value(), kelvin(c.preparedT), prepared.view(), prepared.sum());
    const double density = model.calculate_rho_(pascal(1e5), T, x.view()).toDouble("kmol/m3");
    EXPECT_NEAR(density, rho, 1e-12 * rho);
  }
}

// Enthalpy, entropy and heat capacity are the ideal gas's plus the residual
// parts, whatever the label; the fugacity coefficients are PC-SAFT's for a
// vapour and a liquid alike.
TEST_F(PcsaftPhase, PropertiesOfBothPhaseTypes) {
  const Value P = pascal(3e6);
  std::vector<std::vector<double>> resultsByType;
  for (PhaseType type : {PhaseType::vapor, PhaseType::liquid}) {
    SCOPED_TRACE(int(type));
    Phase::Pcsaft model;
    Phase::Ideal idealGas;
    model.setPhaseType(type);
    idealGas.setPhaseType(PhaseType::vapor);
    model.beta() = Value(0.05);
    model.prepare(T, x.view());
    model.calculate_P_(Value(), T, x.view(), x.sum());
    model.calculate_rho_(P, T, x.view());
    std::vector<double> results = {model.calculate_H_(P, T, x.view()).value(),
                                   model.calculate_S_(P, T, x.view()).value(),
                                   model.calculate_Cp_(P, T, x.view()).value()};
    EXPECT_EQ(results[0],
              idealGas.calculate_H_(P, T, x.view()).value() + model.hResidual().value());
    EXPECT_EQ(results[1],
              idealGas.calculate_S_(P, T, x.view()).value() + model.sResidual().value());
    EXPECT_EQ(results[2],
              idealGas.calculate_Cp_(P, T, x.view()).value() + model.cpResidual().value());
    model.preparefugacity(P, T, x.view(), x.sum());
    for (int i = 0; i < NCOMPONENTS; ++i)
      results.push_back(model.fugacity_(i).value());
    EXPECT_LT(results[3 + 1], 0.0); // attraction dominates in methane at 300 K
    resultsByType.push_back(results);
  }
  EXPECT_EQ(resultsByType[0], resultsByType[1]);
}

// calculateResiduals writes the residual parts and nothing else.
TEST_F(PcsaftPhase, CalculateResidualsWritesOnlyTheResidualParts) {
  Probe model;
  model.setPhaseType(PhaseType::vapor);
  model.beta() = Value(0.05);
  model.prepare(T, x.view());
  const double P = model.calculate_P_(Value(), T, x.view(), x.sum()).value();
  // The pressure before any correction is the model's own.
  EXPECT_EQ(model.Pcalc().value(), P);
  const auto snapshot = [&] {
    return std::vector<double>{model.beta().value(),  model.betac_.value(), model.dpdbeta_.value(),
                               model.Pcalc().value(), model.Pcm().value(),  model.betaVaporMax(),
                               model.betaLiquidMin()};
  };
  const std::vector<double> before = snapshot();
  model.calculateResiduals(pascal(1e6), T, x.sum());
  EXPECT_EQ(snapshot(), before);
  for (const Value* residual : {&model.sResidual(), &model.hResidual(), &model.cpResidual()}) {
    EXPECT_TRUE(std::isfinite(residual->value()));
    EXPECT_NE(residual->value(), 0.0);
  }
}

// Nothing fills the tables: with all parameters 0 the model would give a NaN
// pressure and density, so it refuses the first component in use, by name,
// before evaluating anything.
TEST_F(PcsaftPhase, EmptyParameterTables) {
  clearTables();
  Phase::Pcsaft model;
  model.setPhaseType(PhaseType::vapor);
  model.beta() = Value(0.05);
  for (const auto& call :
       {std::function<void()>([&] { model.prepare(T, x.view()); }),
        std::function<void()>([&] { model.estimate(pascal(1e5), T, x.view(), 1); })}) {
    try {
      call();
      ADD_FAILURE() << "not refused";
    } catch (const ErrorRunTime& e) {
      EXPECT_NE(e.message().find("has no PC-SAFT parameters"), std::string::npos) << e.message();
    }
  }
}

TEST_F(PcsaftPhase, TraceLines) {
  const auto run = [&] {
    Phase::Pcsaft model;
    model.setPhaseType(PhaseType::vapor);
    model.estimate(pascal(1e5), T, x.view(), 1);
    model.prepare(T, x.view());
    model.calculate_P_(Value(), T, x.view(), x.sum());
    model.calculate_rho_(pascal(1e5), T, x.view());
    model.preparefugacity(pascal(1e5), T, x.view(), x.sum());
  };
  const int saved = globalVerbosity;
  const auto output = [&](int verbosity) {
    globalVerbosity = verbosity;
    testing::internal::CaptureStdout();
    run();
    globalVerbosity = saved;
    return testing::internal::GetCapturedStdout();
  };
  const std::string loud = output(4);
  const std::string quiet = output(2);
  for (const char* line :
       {"Phase::Pcsaft::Pcsaft *** Entered\n", "Phase::Pcsaft::estimate *** Entered\n",
        "Phase::Pcsaft::prepare *** Entered\n", "Phase::Pcsaft::calculate_P_ *** Entered\n",
        "Phase::Pcsaft::calculate_rho_ *** Entered\n", "Phase::Pcsaft::calculate_rho_ **** rho = ",
        "Phase::Pcsaft::preparefugacity *** Entered\n"}) {
    EXPECT_NE(loud.find(line), std::string::npos) << line;
    EXPECT_EQ(quiet.find(line), std::string::npos) << line;
  }
}

TEST_F(PcsaftPhase, ErrorTrail) {
  Phase::Pcsaft model;
  model.setPhaseType(PhaseType::vapor);
  const std::string message =
      messageOf([&] { model.estimate(kelvin(1e5), T, x.view(), 1); }); // not a pressure
  EXPECT_NE(message.find("Called from function: Phase::Ideal::calculate_rho_\n"
                         "Called from function: Phase::Pcsaft::estimate\n"),
            std::string::npos)
      << message;
}

// ---- the properties of both roots -----------------------------------------------------------

// One root of PC-SAFT at (T, P) for a composition of the kernel's
// components, as a flash leaves it.
struct Root {
  double eta; // packing fraction
  double rho; // kmol/m3
  double H, S, Cp;
  double gResidual; // hResidual - T sResidual, J/kmol
  std::vector<double> lnphi;
};

class PcsaftRoots : public PcsaftPhase {
 protected:
  // The packing fraction at which the model gives P at T: Newton from the
  // ideal-gas density (vapour) or from a dense liquid, one step past a step
  // of 1e-12 (then at round-off).
  static double packing(const std::vector<double>& z, double T, double P, bool liquid) {
    Composition c(z);
    Phase::Pcsaft model;
    model.prepare(kelvin(T), c.view());
    const double start = liquid ? 0.5 : packingFraction(P / (8314.41 * T), T, z);
    return pressureRoot(
        [&](double eta) {
          model.beta() = Value(eta);
          return model.calculate_P_(Value(), kelvin(T), c.view(), c.sum()).value() - P;
        },
        [&](double eta) { return model.dpdbeta(kelvin(T), Value(eta), c.sum()).value(); }, start, T,
        P);
  }

  static Root evaluate(const std::vector<double>& z, PhaseType type, double T, double P) {
    Composition c(z);
    const Value Tv = kelvin(T), Pv = pascal(P);
    Phase::Pcsaft model;
    model.setPhaseType(type);
    Root r{};
    r.eta = packing(z, T, P, type == PhaseType::liquid);
    model.beta() = Value(r.eta);
    model.prepare(Tv, c.view());
    model.calculate_P_(Value(), Tv, c.view(), c.sum());
    r.rho = model.calculate_rho_(Pv, Tv, c.view()).value();
    r.H = model.calculate_H_(Pv, Tv, c.view()).value();
    r.S = model.calculate_S_(Pv, Tv, c.view()).value();
    r.Cp = model.calculate_Cp_(Pv, Tv, c.view()).value();
    r.gResidual = model.hResidual().value() - T * model.sResidual().value();
    model.preparefugacity(Pv, Tv, c.view(), c.sum());
    for (int i = 0; i < NCOMPONENTS; ++i)
      r.lnphi.push_back(model.fugacity_(i).value());
    return r;
  }

  // The model's own vapour pressure of a pure fluid (component i): equal
  // fugacity coefficients on both roots, by successive substitution.
  static double saturationPressure(const std::vector<double>& z, int i, double T, double P) {
    for (int k = 0; k < 200; ++k) {
      const double gap = evaluate(z, PhaseType::liquid, T, P).lnphi[std::size_t(i)] -
                         evaluate(z, PhaseType::vapor, T, P).lnphi[std::size_t(i)];
      P *= std::exp(gap);
      if (std::abs(gap) < 1e-12) return P;
    }
    ADD_FAILURE() << "no saturation pressure at " << T << " K";
    return P;
  }
};

const std::vector<double> carbonDioxide = {1, 0, 0, 0, 0};
const std::vector<double> methane = {0, 1, 0, 0, 0};

// Cp = dH/dT and T dS/dT = Cp at constant P, dG/dP = V at constant T, and
// R T ln phi_i = d(n g_res)/dn_i, each root followed as T, P or n move. The
// ideal-gas values hold the kernel's R = 8314.4 J/(kmol K) and PC-SAFT its
// own k N_A = 8314.41, so the ideal gas's R T / P in dG/dP is left over by
// (8314.41 - 8314.4) T / P: dG/dP = V - 0.01 T / P.
TEST_F(PcsaftRoots, PropertiesAgreeWithOneAnother) {
  const double R = 8314.41;
  const struct {
    const char* name;
    std::vector<double> z;
    PhaseType type;
    double T, P;
  } cases[] = {
      {"CO2 liquid", carbonDioxide, PhaseType::liquid, 250.0, 5e6},
      {"CO2 vapour", carbonDioxide, PhaseType::vapor, 250.0, 1e6},
      {"CH4 liquid", methane, PhaseType::liquid, 140.0, 3e6},
      {"CH4 vapour", methane, PhaseType::vapor, 200.0, 2e6},
      {"CO2/CH4 liquid", {0.8, 0.2, 0, 0, 0}, PhaseType::liquid, 230.0, 8e6},
      {"CO2/CH4 vapour", {0.3, 0.7, 0, 0, 0}, PhaseType::vapor, 250.0, 3e6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Root r = evaluate(c.z, c.type, c.T, c.P);
    const auto at = [&](double T, double P) { return evaluate(c.z, c.type, T, P); };
    expectPropertiesAgree(at, c.T, c.P, R, {.cp = 1e-6, .volume = 1e-7});
    for (std::size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      // n g_res of the amounts z + e_i (total 1 + e).
      const auto total = [&](double e) {
        std::vector<double> n = c.z;
        n[i] += e;
        std::vector<double> fractions = n;
        for (double& f : fractions)
          f /= 1.0 + e;
        return (1.0 + e) * evaluate(fractions, c.type, c.T, c.P).gResidual;
      };
      const double mu = firstDerivative(total, 0.0, 1e-4);
      EXPECT_NEAR(r.lnphi[i], mu / (R * c.T), 1e-7) << "d(n g_res)/dn_i / (R T) " << mu / (R * c.T);
    }
  }
}

// At the model's saturation pressure the two roots have equal Gibbs energies,
// and the latent heat H_V - H_L is Clapeyron's T (v_V - v_L) dPsat/dT along
// the model's own saturation curve.
TEST_F(PcsaftRoots, LatentHeatFollowsTheModelsSaturationCurve) {
  const struct {
    const char* name;
    std::vector<double> z;
    int i;
    double T, Pstart;
  } cases[] = {
      {"CO2 230 K", carbonDioxide, 0, 230.0, 9e5}, {"CO2 250 K", carbonDioxide, 0, 250.0, 1.8e6},
      {"CO2 280 K", carbonDioxide, 0, 280.0, 4e6}, {"CH4 120 K", methane, 1, 120.0, 2e5},
      {"CH4 150 K", methane, 1, 150.0, 1e6},       {"CH4 170 K", methane, 1, 170.0, 2e6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const double P = saturationPressure(c.z, c.i, c.T, c.Pstart);
    const Root liquid = evaluate(c.z, PhaseType::liquid, c.T, P);
    const Root vapour = evaluate(c.z, PhaseType::vapor, c.T, P);
    ASSERT_GT(liquid.eta, 2 * vapour.eta); // two distinct roots

    const double GL = liquid.H - c.T * liquid.S, GV = vapour.H - c.T * vapour.S;
    EXPECT_NEAR(GL, GV, 1e-9 * std::abs(GV));

    const double h = 0.01;
    const double slope =
        (saturationPressure(c.z, c.i, c.T + h, P) - saturationPressure(c.z, c.i, c.T - h, P)) /
        (2 * h);
    const double clapeyron = c.T * (1 / vapour.rho - 1 / liquid.rho) * slope;
    const double latent = vapour.H - liquid.H;
    EXPECT_LT(relativeError(latent, clapeyron), 1e-5)
        << "latent " << latent << " Clapeyron " << clapeyron;
  }
}

// Mechanical stability follows the sign of dP/deta, here by differences of the pressure, across the
// loop of carbon dioxide at 250 K (both signs occur).
TEST_F(PcsaftRoots, MechanicalStabilityFollowsThePressureSlope) {
  Composition c(carbonDioxide);
  const Value Tv = kelvin(250.0);
  Phase::Pcsaft model;
  model.setPhaseType(PhaseType::vapor);
  const auto pressure = [&](double eta) {
    model.beta() = Value(eta);
    return model.calculate_P_(Value(), Tv, c.view(), c.sum()).value();
  };
  int stable = 0, unstable = 0;
  for (double eta = 0.01; eta < 0.6; eta += 0.01) {
    SCOPED_TRACE(eta);
    const double slope = firstDerivative(pressure, eta, 1e-6);
    const double P = pressure(eta);
    if (std::abs(slope) < 1e-3 * std::abs(P)) continue;
    Phase::MechanicalStability& query = model;
    EXPECT_EQ(query.mechanicallyStable(Tv, c.view(), c.sum()), slope > 0.0) << "slope " << slope;
    ++(slope > 0.0 ? stable : unstable);
  }
  EXPECT_GT(stable, 0);
  EXPECT_GT(unstable, 0);
}

// ---- the registered phase over the model ---------------------------------------------------

using PcsaftGeneric = PhaseGeneric<Phase::Pcsaft>;

TEST_F(PcsaftPhase, GenericPhase) {
  Defaults defaults("P", "test phase");
  defaults.setString("typeP", "vapor");
  auto phase = std::make_unique<PcsaftGeneric>(defaults, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(phase->type(), "PhasePcsaft");
  EXPECT_EQ(phase->phaseType(), PhaseType::vapor);
  auto* model = dynamic_cast<Phase::Pcsaft*>(&phase->model());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->phaseType(), PhaseType::vapor);

  const std::unique_ptr<Node> copy = phase->clone();
  auto& copied = dynamic_cast<PcsaftGeneric&>(*copy);
  EXPECT_EQ(copied.type(), "PhasePcsaft");
  EXPECT_EQ(copied.phaseType(), PhaseType::vapor);
  EXPECT_NE(&copied.model(), &phase->model());
  EXPECT_NE(dynamic_cast<Phase::Pcsaft*>(&copied.model()), nullptr);

  components.clear();
  EXPECT_EQ(messageOf([&] { phase->initializeNonPersistents(); }),
            "Error was thrown by function: PhaseGeneric<class "
            "Phase::Pcsaft>::initializeNonPersistents\n"
            "Generic Run-Time error: No components defined\n");
}

} // namespace

} // namespace pcsaftphasetest
