// The PC-SAFT phase model: its bounds and start, pressure and density from
// the packing fraction, the ideal properties it keeps, fugacity coefficients
// for vapour and liquid alike, what it does with empty parameter tables, and
// the registered phase over it.

#include "EosTestSupport.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/Pcsaft.h"
#include "vurex/test/ErrorMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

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

// Enthalpy, entropy and heat capacity are the ideal model's; the fugacity
// coefficients are PC-SAFT's for a vapour and a liquid alike.
TEST_F(PcsaftPhase, PropertiesOfBothPhaseTypes) {
  const Value P = pascal(3e6);
  std::vector<std::vector<double>> lnphiByType;
  for (PhaseType type : {PhaseType::vapor, PhaseType::liquid}) {
    SCOPED_TRACE(int(type));
    Phase::Pcsaft model;
    Phase::Ideal ideal;
    model.setPhaseType(type);
    ideal.setPhaseType(type);
    model.beta() = Value(0.05);
    model.prepare(T, x.view());
    model.calculate_P_(Value(), T, x.view(), x.sum());
    model.calculate_rho_(P, T, x.view());
    EXPECT_EQ(model.calculate_H_(P, T, x.view()).value(),
              ideal.calculate_H_(P, T, x.view()).value());
    EXPECT_EQ(model.calculate_S_(P, T, x.view()).value(),
              ideal.calculate_S_(P, T, x.view()).value());
    EXPECT_EQ(model.calculate_Cp_(P, T, x.view()).value(),
              ideal.calculate_Cp_(P, T, x.view()).value());
    model.preparefugacity(P, T, x.view(), x.sum());
    std::vector<double> lnphi;
    for (int i = 0; i < NCOMPONENTS; ++i)
      lnphi.push_back(model.fugacity_(i).value());
    EXPECT_LT(lnphi[1], 0.0); // attraction dominates in methane at 300 K
    lnphiByType.push_back(lnphi);
  }
  EXPECT_EQ(lnphiByType[0], lnphiByType[1]);
}

TEST_F(PcsaftPhase, CalculateResidualsChangesNothing) {
  Probe model;
  model.setPhaseType(PhaseType::vapor);
  model.beta() = Value(0.05);
  model.prepare(T, x.view());
  model.calculate_P_(Value(), T, x.view(), x.sum());
  const auto snapshot = [&] {
    return std::vector<double>{model.beta().value(),      model.betac_.value(),
                               model.dpdbeta_.value(),    model.Pcalc().value(),
                               model.Pcm().value(),       model.sResidual().value(),
                               model.hResidual().value(), model.cpResidual().value(),
                               model.betaVaporMax(),      model.betaLiquidMin()};
  };
  const std::vector<double> before = snapshot();
  model.calculateResiduals(pascal(1e6), T, x.sum());
  EXPECT_EQ(snapshot(), before);
}

// Nothing fills the tables: with all parameters 0 the PC-SAFT results are
// not finite (pressure and ln phi not-a-number), nothing is raised and the ideal properties are as
// ever.
TEST_F(PcsaftPhase, EmptyParameterTables) {
  clearTables();
  const Value P = pascal(1e5);
  Phase::Pcsaft model;
  Phase::Ideal ideal;
  model.setPhaseType(PhaseType::vapor);
  ideal.setPhaseType(PhaseType::vapor);
  model.beta() = Value(0.05);
  EXPECT_NO_THROW({
    model.prepare(T, x.view());
    EXPECT_TRUE(std::isnan(model.calculate_P_(Value(), T, x.view(), x.sum()).value()));
    // The packing fraction over a zero volume per molecule.
    EXPECT_FALSE(std::isfinite(model.calculate_rho_(P, T, x.view()).value()));
    model.preparefugacity(P, T, x.view(), x.sum());
    for (int i = 0; i < NCOMPONENTS; ++i)
      EXPECT_TRUE(std::isnan(model.fugacity_(i).value())) << i;
  });
  EXPECT_EQ(model.calculate_H_(P, T, x.view()).value(), ideal.calculate_H_(P, T, x.view()).value());
  EXPECT_EQ(model.calculate_S_(P, T, x.view()).value(), ideal.calculate_S_(P, T, x.view()).value());
  EXPECT_EQ(model.calculate_Cp_(P, T, x.view()).value(),
            ideal.calculate_Cp_(P, T, x.view()).value());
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
