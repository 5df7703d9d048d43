// PC-SAFT's residual Helmholtz energy, whose a_res takes the fractions as
// they are given (not normalised), through the generic residual evaluator
// (Phase::HelmholtzResidual) against the phase's interface (EosPcsaft): the
// same pressure, kept positive (also along the density alone, as a density
// search asks it, from the mixture the energy keeps for one T and x), slope
// by temperature, residual enthalpy, entropy and heat capacity, ln phi (with
// Z of the pressure kept positive), and the partials of P and ln phi by T,
// the packing fraction and the fractions. With the energy's amount
// derivatives taken on dual numbers in the amounts the two routes share the
// energy alone, so they agree to round-off. The evaluator's partials are at
// constant molar density; they are carried to constant packing fraction
// eta = rho zeta3 below by hand, against EosPcsaft's density map:
//   zeta3 = (pi/6) N_A sum_i x_i m_i d_i^3,
//   d_i = sigma_i (1 - 0.12 exp(-3 eps_i / T)),
//   d/dq at eta = d/dq at rho + d/drho (-rho dzeta3/dq / zeta3), q = T, x_m.

#include "../src/HelmholtzModelImpl.h"
#include "../src/HelmholtzResidualImpl.h"
#include "EosTestSupport.h"
#include "PcsaftTestSupport.h"

#include "vurex/core/Engineering.h"
#include "vurex/phases/Eos.h"
#include "vurex/phases/EosPcsaft.h"
#include "vurex/phases/HelmholtzModel.h"
#include "vurex/phases/KwongRedlichSoave.h"
#include "vurex/phases/PcsaftEnergy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

namespace pcsaftresidualtest {
namespace {

using namespace eostest;
using Phase::EosInterface;
using Phase::PcsaftParameters;

using Phase::PcsaftEnergy;

// The same energy without its own amount derivatives: the evaluator takes
// them on dual numbers in the amounts.
struct GenericAmounts {
  static constexpr int NC = PcsaftEnergy::NC;
  static constexpr double gasConstant = PcsaftEnergy::gasConstant;
  static constexpr bool fractionsAsGiven = true;
  int count() const { return energy.count(); }
  template <class X, class W = X>
  X reducedResidual(const X& rho, const X& T, const W* x) const {
    return energy.reducedResidual(rho, T, x);
  }
  void densityDerivatives(double rho, double T, const double* x, double& aR, double& aRR) const {
    energy.densityDerivatives(rho, T, x, aR, aRR);
  }
  template <class Number>
  Number reportedPressure(const Number& P) const {
    return energy.reportedPressure(P);
  }
  PcsaftEnergy energy;
};

// zeta3 per molar density [m3/kmol] and its derivatives by T and x_m.
struct Packing {
  double zeta3, byT;
  std::array<double, PcsaftParameters::NC> byFraction{};
};
Packing packing(double T, const std::vector<double>& x) {
  constexpr double pi = Phase::PcsaftHelmholtz::pi;
  Packing p{0.0, 0.0};
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double sigma = PcsaftParameters::sigma[i], eps = PcsaftParameters::epsk[i];
    const double m = PcsaftParameters::m[i];
    const double e = std::exp(-3.0 * eps / T);
    const double d = sigma * (1.0 - 0.12 * e);
    const double dT = -sigma * 0.12 * e * 3.0 * eps / (T * T);
    const double scale = pi / 6.0 * PcsaftEnergy::perKmol;
    p.zeta3 += scale * x[i] * m * d * d * d;
    p.byT += scale * x[i] * m * 3.0 * d * d * dT;
    p.byFraction[i] = scale * m * d * d * d;
  }
  return p;
}

// g (by rho, T, x) as partials by (T, eta, x) at constant eta.
template <class Gradient>
EosInterface::StatePartials atPackingFraction(const Gradient& g, double rho, const Packing& p,
                                              int n) {
  EosInterface::StatePartials r(g.value());
  r[0] = g[1] - g[0] * rho * p.byT / p.zeta3;
  r[1] = g[0] / p.zeta3;
  for (int m = 0; m < n; ++m)
    r[2 + m] = g[2 + m] - g[0] * rho * p.byFraction[static_cast<std::size_t>(m)] / p.zeta3;
  return r;
}

// One component per fluid, as pcsafttest::useFluids.
void useFluidList(const std::vector<pcsafttest::Fluid>& fluids) {
  for (std::size_t i = 0; i < fluids.size(); ++i) {
    const std::string name = "C" + std::to_string(i);
    components.add(makeComponent(name.c_str(), 300.0, 4e6, 0.1));
    PcsaftParameters::m[i] = fluids[i].m;
    PcsaftParameters::sigma[i] = fluids[i].sigma;
    PcsaftParameters::epsk[i] = fluids[i].epsk;
  }
  PcsaftParameters::resize(static_cast<int>(fluids.size()));
}

// States of methane, ethane and nitrogen (one of them at a pressure the
// model keeps positive) at which two routes are compared.
struct MixtureState {
  const char* what;
  double T, eta;
  std::vector<double> x;
  bool keptPositive = false; // the model's pressure below 0, smoothed positive
};
const MixtureState mixtureStates[] = {
    {"thin gas", 300.0, 1e-3, {0.7, 0.3, 0.0}},
    {"its fractions, colder and denser", 260.0, 0.05, {0.7, 0.3, 0.0}},
    {"dense gas", 250.0, 0.2, {0.6, 0.1, 0.3}},
    {"liquid", 150.0, 0.45, {0.2, 0.8, 0.0}},
    {"fractions summing to 1.3", 280.0, 0.1, {0.5, 0.5, 0.3}},
    {"negative pressure, kept positive", 120.0, 0.2, {0.7, 0.3, 0.0}, true},
};

template <class Energy>
class PcsaftResidual : public pcsafttest::TablesFixture {};
// The energy's own amount derivatives, and the evaluator's on dual numbers.
using Energies = ::testing::Types<PcsaftEnergy, GenericAmounts>;
TYPED_TEST_SUITE(PcsaftResidual, Energies);

TYPED_TEST(PcsaftResidual, AgreesWithTheModelsOwnRoute) {
  pcsafttest::useFluids({pcsafttest::methane, pcsafttest::ethane, pcsafttest::nitrogen});
  const Phase::HelmholtzResidual<TypeParam> residual;
  const double R = PcsaftEnergy::gasConstant;
  constexpr double tolerance = 1e-12;
  const auto near = [&](double a, double b, double scale, const std::string& what) {
    EXPECT_NEAR(a, b, tolerance * scale) << what;
  };
  for (const MixtureState& row : mixtureStates) {
    SCOPED_TRACE(row.what);
    const int n = static_cast<int>(row.x.size());
    Phase::EosPcsaft model;
    Composition fractions(row.x);
    const Value T = kelvin(row.T);
    const Value sumx = fractions.sum();
    model.precompute(T, fractions.view());
    model.beta() = Value(row.eta);
    const double P = model.pressure(model.beta()).value();
    const double rho = model.molarDensity().value();
    model.calculateResiduals(Value(P, "Pa"), T, Value(1.0));
    std::vector<Value> lnphi(static_cast<std::size_t>(n));
    model.preparefugacity_eos(Value(P, "Pa"), T, fractions.view(), sumx, 1, lnphi);
    EosInterface::StatePartials pressure;
    EosInterface::FugacityPartials fugacities;
    ASSERT_TRUE(model.pressurePartials(row.T, row.eta, pressure));
    ASSERT_TRUE(model.fugacityPartials(P, row.T, row.eta, sumx.value(), 1, fugacities));

    typename Phase::HelmholtzResidual<TypeParam>::Results r;
    residual.evaluate(rho, row.T, row.x.data(), r);
    residual.addFugacities(rho, row.T, row.x.data(), r);
    const Packing p = packing(row.T, row.x);
    ASSERT_NEAR(row.eta / rho, p.zeta3, 1e-14 * p.zeta3);

    const double RT = R * row.T;
    near(r.pressure.value(), P, P, "P");
    // The density search's path, from the mixture kept for this T and x.
    double plainP = 0.0, dPdrho = 0.0, modelP = 0.0, dPdeta = 0.0;
    residual.pressureAlongDensity(rho, row.T, row.x.data(), plainP, dPdrho);
    ASSERT_TRUE(model.plainPressure(row.T, row.eta, modelP, dPdeta));
    near(plainP, modelP, P, "P along the density");
    near(dPdrho / p.zeta3, dPdeta, std::fabs(dPdeta), "dP/deta along the density");
    near(r.dPdT.value(), model.dpdT(T, model.beta(), sumx).value(), r.dPdT.value(), "dP/dT");
    near(r.hVolume.value() + P / rho - RT, model.hResidual().value(), RT, "h_res");
    near(r.sVolume.value() + R * std::log(P / (rho * RT)), model.sResidual().value(), R, "s_res");
    near(r.cpResidual.value(), model.cpResidual().value(), R, "cp_res");
    const EosInterface::StatePartials byEta = atPackingFraction(r.pressure, rho, p, n);
    for (int v = 0; v < 2 + n; ++v)
      near(byEta[v], pressure[v], std::fabs(pressure[v]) + P, "dP/d variable " + std::to_string(v));
    for (int k = 0; k < n; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      near(r.lnphi[i].value(), lnphi[i].value(), 1.0, "ln phi " + std::to_string(k));
      const EosInterface::StatePartials g = atPackingFraction(r.lnphi[i], rho, p, n);
      for (int v = 0; v < 2 + n; ++v)
        near(g[v], fugacities.lnphi[i][v], std::max(1.0, std::fabs(g[v])),
             "d ln phi " + std::to_string(k) + "/d variable " + std::to_string(v));
    }
  }
}

// The energy's own amount derivatives (hyper-dual in T and rho over a dual
// in the fractions, from a kept mixture) against the evaluator's dual
// numbers in the amounts: every result's gradient, ln phi's too, at the
// three widths the energy picks (2, 5 and all fractions), with a k_ij, at
// consecutive states of one T and x (the kept mixture) and a new T.
class PcsaftOwnAmounts : public pcsafttest::TablesFixture {};

TEST_F(PcsaftOwnAmounts, AreThoseOnDualNumbers) {
  using pcsafttest::ethane, pcsafttest::methane, pcsafttest::nitrogen;
  const struct {
    const char* what;
    std::vector<pcsafttest::Fluid> fluids;
    std::vector<double> x;
  } mixtures[] = {
      {"two fluids", {methane, ethane}, {0.6, 0.4}},
      {"three, one absent", {methane, ethane, nitrogen}, {0.7, 0.3, 0.0}},
      {"six, not summing to 1",
       {methane, ethane, nitrogen, ethane, methane, nitrogen},
       {0.2, 0.1, 0.3, 0.15, 0.25, 0.1}},
  };
  const struct {
    double rho, T; // kmol/m3, K
  } states[] = {{0.5, 300.0}, {12.0, 300.0}, {18.0, 160.0}};
  using Own = Phase::HelmholtzResidual<PcsaftEnergy>;
  using Generic = Phase::HelmholtzResidual<GenericAmounts>;
  for (const auto& mixture : mixtures) {
    SCOPED_TRACE(mixture.what);
    pcsafttest::clearTables();
    components.clear();
    useFluidList(mixture.fluids);
    PcsaftParameters::kij[0][1] = PcsaftParameters::kij[1][0] = 0.03;
    const Own own;
    const Generic generic;
    const int n = static_cast<int>(mixture.x.size());
    for (const auto& state : states) {
      SCOPED_TRACE(state.rho);
      Own::Results a;
      Generic::Results b;
      own.evaluate(state.rho, state.T, mixture.x.data(), a);
      generic.evaluate(state.rho, state.T, mixture.x.data(), b);
      own.addFugacities(state.rho, state.T, mixture.x.data(), a);
      generic.addFugacities(state.rho, state.T, mixture.x.data(), b);
      const auto same = [&](const auto& p, const auto& q, const char* what) {
        for (int v = 0; v < 2 + n; ++v)
          EXPECT_NEAR(p[v], q[v], 1e-12 * std::max(1.0, std::fabs(q[v])))
              << what << " by variable " << v;
      };
      same(a.pressure, b.pressure, "P");
      same(a.dPdrho, b.dPdrho, "dP/drho");
      same(a.dPdT, b.dPdT, "dP/dT");
      same(a.sVolume, b.sVolume, "s");
      same(a.hVolume, b.hVolume, "h");
      same(a.cpResidual, b.cpResidual, "cp");
      same(own.curvature(state.rho, state.T, mixture.x.data()),
           generic.curvature(state.rho, state.T, mixture.x.data()), "A_TT");
      for (std::size_t k = 0; k < mixture.x.size(); ++k)
        same(a.lnphi[k], b.lnphi[k], "ln phi");
    }
  }
}

// The adapter over PC-SAFT's energy with the packing fraction as its density
// unknown: the density map rho = eta / packingPerDensity(T, x) in its four
// forms, the cubic base kept for everything else.
class PackingFractionModel
    : public Phase::HelmholtzModel<PcsaftEnergy, Phase::Eos<Phase::EosCubic::KwongRedlichSoave>> {
 public:
  PackingFractionModel() : HelmholtzModel("PackingFractionModel", "PC-SAFT") {
    positionOf_.resize(static_cast<std::size_t>(NCOMPONENTS));
    std::iota(positionOf_.begin(), positionOf_.end(), 0);
  }

  void precompute(const Value& T, const Vector& x) override {
    HelmholtzModel::precompute(T, x);
    x_.assign(positionOf_.size(), 0.0);
    std::vector<const Scalar*> inputs{&T.scalar()};
    for (std::size_t i = 0; i < x_.size(); ++i) {
      x_[i] = x[i].value();
      inputs.push_back(&x[i].scalar());
    }
    // The map's partials by T and the x_i, handed to the solver's scalar.
    const DenseNumber b = packing(T.value());
    std::vector<double> partials{b[0]};
    for (std::size_t i = 0; i < x_.size(); ++i)
      partials.push_back(b[2 + static_cast<int>(i)]);
    perDensity_ =
        chainRule(b.value(), partials.data(), inputs.data(), static_cast<int>(inputs.size()));
  }

 protected:
  Value densityOf(const Value&, const Value& beta, const Value&) override {
    return Value(beta.scalar() * (1.0 / perDensity_), Phase::units::molarDensity);
  }
  Value densityPerBeta(const Value&, const Value&) override {
    return Value(1.0 / perDensity_, Phase::units::molarDensity);
  }
  void plainDensity(double T, double beta, double& rho, double& perBeta) const override {
    const double b = energy().packingPerDensity(T, x_.data());
    rho = beta / b;
    perBeta = 1.0 / b;
  }
  DenseNumber denseDensity(double T, double beta, double) const override {
    return DenseNumber::variable(beta, 1) / packing(T);
  }
  DenseNumber denseDensityPerBeta(double T, double) const override { return 1.0 / packing(T); }

 public:
  bool energyPartials(double T, double beta, EnergyPartials& e) override {
    return denseEnergyPartials(T, beta, e);
  }
  bool amountPartials(double T, double beta, std::vector<StatePartials>& ai) override {
    return denseAmountPartials(T, beta, ai);
  }

 private:
  DenseNumber packing(double T) const {
    std::array<DenseNumber, PcsaftEnergy::NC> x{};
    for (std::size_t i = 0; i < x_.size(); ++i)
      x[i] = DenseNumber::variable(x_[i], 2 + static_cast<int>(i));
    return energy().packingPerDensity(DenseNumber::variable(T, 0), x.data());
  }

  std::vector<double> x_;
  Scalar perDensity_; // m3/kmol
};

// The adapter through that map against EosPcsaft, whose map takes zeta3t
// from the mixture the energy keeps for T and x and hands it to the solver's
// scalar once per precompute: the pressure and dP/deta on the solver's
// scalar along T, eta and the fractions, and on plain numbers; the dense
// partials of P, A, A_T, A_TT, dP/dT, dP/dV, d(n A)/dn_i and ln phi, whose
// formulas both share, so that there the map and its chaining are what is
// compared; and the dense slope against the solver's.
class PcsaftDensityMap : public pcsafttest::TablesFixture {};

TEST_F(PcsaftDensityMap, CarriesThePackingFractionsPartials) {
  pcsafttest::useFluids({pcsafttest::methane, pcsafttest::ethane, pcsafttest::nitrogen});
  constexpr double tolerance = 1e-12;
  const auto near = [&](double a, double b, const std::string& what) {
    EXPECT_NEAR(a, b, tolerance * std::max(1.0, std::fabs(b))) << what;
  };
  for (const MixtureState& row : mixtureStates) {
    // Where the pressure is kept positive, its slope by eta is that of the
    // smoothing while the model's slope stays the unsmoothed one.
    if (row.keptPositive) continue;
    SCOPED_TRACE(row.what);
    const int n = static_cast<int>(row.x.size());
    Composition fractions(row.x);
    Value T = kelvin(row.T);
    const Value sumx = fractions.sum();
    Phase::EosPcsaft own;
    PackingFractionModel adapted;
    own.precompute(T, fractions.view());
    adapted.precompute(T, fractions.view());
    EosInterface::StatePartials ownP, adaptedP, slope;
    ASSERT_TRUE(own.pressurePartials(row.T, row.eta, ownP));
    ASSERT_TRUE(adapted.pressurePartials(row.T, row.eta, adaptedP));
    ASSERT_TRUE(adapted.slopePartials(row.T, row.eta, slope));
    const double P = ownP.value();
    for (int v = 0; v < 2 + n; ++v)
      near(adaptedP[v] / (std::fabs(P) + 1.0), ownP[v] / (std::fabs(P) + 1.0),
           "dense dP/d variable " + std::to_string(v));
    near(slope.value(), ownP[1], "dense dP/deta");

    double ownPlain = 0.0, ownSlope = 0.0, plain = 0.0, plainSlope = 0.0;
    ASSERT_TRUE(own.plainPressure(row.T, row.eta, ownPlain, ownSlope));
    ASSERT_TRUE(adapted.plainPressure(row.T, row.eta, plain, plainSlope));
    near(plain / P, ownPlain / P, "plain P");
    near(plainSlope / ownSlope, 1.0, "plain dP/deta");

    EosInterface::EnergyPartials ownE, adaptedE;
    ASSERT_TRUE(own.energyPartials(row.T, row.eta, ownE));
    ASSERT_TRUE(adapted.energyPartials(row.T, row.eta, adaptedE));
    const auto same = [&](const EosInterface::StatePartials& a,
                          const EosInterface::StatePartials& b, const std::string& what) {
      const double scale = std::fabs(b.value());
      for (int v = 0; v < 2 + n; ++v)
        near(a[v] / std::max(1.0, scale), b[v] / std::max(1.0, scale),
             what + " by variable " + std::to_string(v));
      near(a.value() / std::max(1.0, scale), b.value() / std::max(1.0, scale), what);
    };
    same(adaptedE.a, ownE.a, "sumx A");
    same(adaptedE.aT, ownE.aT, "sumx A_T");
    same(adaptedE.aTT, ownE.aTT, "sumx A_TT");
    same(adaptedE.dPdT, ownE.dPdT, "dP/dT");
    same(adaptedE.dPdV, ownE.dPdV, "dP/dV");
    std::vector<EosInterface::StatePartials> ownA, adaptedA;
    ASSERT_TRUE(own.amountPartials(row.T, row.eta, ownA));
    ASSERT_TRUE(adapted.amountPartials(row.T, row.eta, adaptedA));
    for (std::size_t k = 0; k < row.x.size(); ++k)
      same(adaptedA[k], ownA[k], "d(n A)/dn_" + std::to_string(k));

    EosInterface::FugacityPartials ownF, adaptedF;
    ASSERT_TRUE(own.fugacityPartials(P, row.T, row.eta, sumx.value(), 1, ownF));
    ASSERT_TRUE(adapted.fugacityPartials(P, row.T, row.eta, sumx.value(), 1, adaptedF));
    for (std::size_t k = 0; k < row.x.size(); ++k)
      for (int v = 0; v < 2 + n; ++v)
        near(adaptedF.lnphi[k][v], ownF.lnphi[k][v],
             "d ln phi " + std::to_string(k) + "/d variable " + std::to_string(v));

    // On the solver's scalar along T (0), eta (1) and the fractions (2 + i).
    ActiveStateScope directions(2 + n);
    Value eta(row.eta);
    T.scalar().seed(0);
    eta.scalar().seed(1);
    for (int i = 0; i < n; ++i)
      fractions.values[static_cast<std::size_t>(i)].scalar().seed(2 + i);
    adapted.precompute(T, fractions.view());
    const Value pressure = adapted.eos(T, eta, sumx);
    const Value dPdeta = adapted.dpdbeta(T, eta, sumx);
    near(pressure.value() / P, 1.0, "P");
    for (int v = 0; v < 2 + n; ++v) {
      near(pressure.scalar().derivative(v) / (std::fabs(P) + 1.0), ownP[v] / (std::fabs(P) + 1.0),
           "dP/d variable " + std::to_string(v));
      near(dPdeta.scalar().derivative(v) / std::max(1.0, std::fabs(slope[v])),
           slope[v] / std::max(1.0, std::fabs(slope[v])),
           "d2P/deta d variable " + std::to_string(v));
    }
    T.scalar().unseed(0);
    eta.scalar().unseed(1);
    for (int i = 0; i < n; ++i)
      fractions.values[static_cast<std::size_t>(i)].scalar().unseed(2 + i);
  }
}

} // namespace
} // namespace pcsaftresidualtest
