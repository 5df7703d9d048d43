// The cubic property model on both of its roots: the residual parts are
// departures from the ideal gas, so a root's enthalpy, entropy and heat
// capacity do not depend on the label it carries; the latent heat is the one
// the model's own saturation curve implies; and the properties of each root
// agree with one another by finite differences.

#include "EosTestSupport.h"

#include "vurex/phases/Eos.h"

#include <cmath>
#include <string>

namespace {

using namespace eostest;
using Vurex::Utility::PhaseType;

using PR = Phase::Eos<Phase::EosCubic::PengRobinson>;

const double R = 8314.4;

// One state of pure carbon dioxide (the first kernel component) under
// Peng-Robinson: a root of the cubic evaluated by a model of a given label.
struct Root {
  double beta; // reduced density of the root
  double rho;  // kmol/m3
  double H, S, Cp;
  double lnphi;
};

class PengRobinsonCO2 : public ComponentsFixture {
 protected:
  void SetUp() override {
    ComponentsFixture::SetUp();
    fillKernelComponents();
  }

  Composition x{1.0, 0.0, 0.0, 0.0, 0.0};

  // The reduced density at which the cubic gives P at T: Newton from the
  // ideal-gas density (vapour branch, concave) or from near close packing
  // (liquid branch, convex), both of which approach the root monotonically.
  double reducedDensity(double T, double P, bool liquid) {
    PR model;
    const Value s = x.sum();
    model.prepare(kelvin(T), x.view());
    double beta = liquid ? 0.95 : model.B().value() * P / (R * T);
    for (int k = 0; k < 200; ++k) {
      const double f = model.eos(kelvin(T), Value(beta), s).value() - P;
      const double step = f / model.dpdbeta(kelvin(T), Value(beta), s).value();
      beta -= step;
      if (std::abs(step) < 1e-15 * beta) return beta;
    }
    ADD_FAILURE() << "no root at " << T << " K, " << P << " Pa";
    return beta;
  }

  // The properties a model labelled `type` gives the root beta at (T, P),
  // in the order a stream's flash asks for them.
  Root evaluate(PhaseType type, double T, double P, double beta) {
    PR model;
    model.setPhaseType(type);
    const Value Tv = kelvin(T), Pv = pascal(P), s = x.sum();
    model.prepare(Tv, x.view());
    model.beta() = Value(beta);
    model.calculate_P_(Value(), Tv, x.view(), s);
    Root r{};
    r.beta = beta;
    r.rho = model.calculate_rho_(Pv, Tv, x.view()).value();
    r.H = model.calculate_H_(Pv, Tv, x.view()).value();
    r.S = model.calculate_S_(Pv, Tv, x.view()).value();
    r.Cp = model.calculate_Cp_(Pv, Tv, x.view()).value();
    model.preparefugacity(Pv, Tv, x.view(), s);
    r.lnphi = model.fugacity_(0).value();
    return r;
  }

  Root phase(PhaseType type, double T, double P) {
    return evaluate(type, T, P, reducedDensity(T, P, type == PhaseType::liquid));
  }

  // The model's own vapour pressure: the pressure at which both roots have
  // the same fugacity coefficient (successive substitution).
  double saturationPressure(double T) {
    double P = 1.8e6;
    for (int k = 0; k < 200; ++k) {
      const double gap = phase(PhaseType::liquid, T, P).lnphi - phase(PhaseType::vapor, T, P).lnphi;
      P *= std::exp(gap);
      if (std::abs(gap) < 1e-13) return P;
    }
    ADD_FAILURE() << "no saturation pressure at " << T << " K";
    return P;
  }
};

// Both roots at 250 K, each evaluated under both labels: the residual parts
// already lead from the ideal gas to the root, so the label changes nothing.
TEST_F(PengRobinsonCO2, LabelDoesNotChangeARootsProperties) {
  const double T = 250.0, P = saturationPressure(T);
  for (bool liquidRoot : {true, false}) {
    SCOPED_TRACE(liquidRoot ? "liquid root" : "vapour root");
    const double beta = reducedDensity(T, P, liquidRoot);
    const Root asLiquid = evaluate(PhaseType::liquid, T, P, beta);
    const Root asVapour = evaluate(PhaseType::vapor, T, P, beta);
    EXPECT_NEAR(asLiquid.H, asVapour.H, 1e-9 * std::abs(asVapour.H));
    EXPECT_NEAR(asLiquid.S, asVapour.S, 1e-9 * std::abs(asVapour.S));
    EXPECT_NEAR(asLiquid.Cp, asVapour.Cp, 1e-9 * std::abs(asVapour.Cp));
  }
}

// At the model's saturation pressure the two roots have equal Gibbs
// energies, and the latent heat H_V - H_L is Clapeyron's
// T (v_V - v_L) dPsat/dT along the model's own saturation curve.
TEST_F(PengRobinsonCO2, LatentHeatFollowsTheModelsSaturationCurve) {
  for (double T : {230.0, 250.0, 280.0}) {
    SCOPED_TRACE(std::to_string(T) + " K");
    const double P = saturationPressure(T);
    const Root liquid = phase(PhaseType::liquid, T, P);
    const Root vapour = phase(PhaseType::vapor, T, P);
    ASSERT_GT(liquid.beta, 2 * vapour.beta); // two distinct roots

    const double GL = liquid.H - T * liquid.S, GV = vapour.H - T * vapour.S;
    EXPECT_NEAR(GL, GV, 1e-9 * std::abs(GV));

    const double h = 0.01;
    const double slope = (saturationPressure(T + h) - saturationPressure(T - h)) / (2 * h);
    const double clapeyron = T * (1 / vapour.rho - 1 / liquid.rho) * slope;
    const double latent = vapour.H - liquid.H;
    EXPECT_LT(relativeError(latent, clapeyron), 1e-5)
        << "latent " << latent << " Clapeyron " << clapeyron;
  }
}

// Cp = dH/dT and T dS/dT = Cp at constant pressure on either branch, the
// root followed as T moves.
TEST_F(PengRobinsonCO2, HeatCapacityAgreesWithEnthalpyAndEntropy) {
  const struct {
    const char* name;
    PhaseType type;
    double T, P;
  } cases[] = {
      {"liquid at saturation", PhaseType::liquid, 250.0, 1.785e6},
      {"compressed liquid", PhaseType::liquid, 230.0, 8e6},
      {"warm liquid", PhaseType::liquid, 290.0, 6e6},
      {"vapour", PhaseType::vapor, 250.0, 1e6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Root r = phase(c.type, c.T, c.P);
    const double dHdT =
        firstDerivative([&](double t) { return phase(c.type, t, c.P).H; }, c.T, 0.02);
    const double dSdT =
        firstDerivative([&](double t) { return phase(c.type, t, c.P).S; }, c.T, 0.02);
    EXPECT_LT(relativeError(dHdT, r.Cp), 1e-6) << "dH/dT " << dHdT << " Cp " << r.Cp;
    EXPECT_LT(relativeError(c.T * dSdT, r.Cp), 1e-6) << "T dS/dT " << c.T * dSdT << " Cp " << r.Cp;
  }
}

} // namespace
