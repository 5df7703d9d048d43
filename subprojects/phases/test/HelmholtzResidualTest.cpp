// Phase::HelmholtzResidual from a model's Helmholtz energy alone: a van der
// Waals mixture, whose amount derivatives the evaluator takes on dual
// numbers, against the closed forms of the van der Waals equation derived
// by hand below; and GERG-2004 through the same dual-number route against
// its closed-form amount derivatives.

#include "../src/HelmholtzResidualImpl.h"
#include "vurex/phases/Gerg2004.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Phase::HelmholtzResidual;

// alphar = -ln(1 - b rho) - a rho / (R T) with the one-fluid rules
// a = sum_kl z_k z_l sqrt(a_k a_l), b = sum_k z_k b_k, z_k = n_k / n.
struct VanDerWaalsEnergy {
  static constexpr int NC = 3;
  static constexpr double gasConstant = 8314.462618;   // J/(kmol K)
  std::array<double, NC> a{2.303e5, 5.537e5, 3.658e5}; // Pa m6/kmol2
  std::array<double, NC> b{0.0431, 0.0305, 0.0429};    // m3/kmol

  int count() const { return NC; }
  template <class X, class W = X>
  X reducedResidual(const X& rho, const X& T, const W* n) const {
    using std::log;
    X total(0.0);
    for (int k = 0; k < NC; ++k)
      total += X(n[k]);
    X am(0.0), bm(0.0);
    for (int k = 0; k < NC; ++k) {
      const X zk = X(n[k]) / total;
      bm += zk * b[k];
      for (int l = 0; l < NC; ++l)
        am += zk * (X(n[l]) / total) * std::sqrt(a[k] * a[l]);
    }
    return -log(1.0 - bm * rho) - am * rho / (gasConstant * T);
  }
};

// The van der Waals results at rho [kmol/m3], T [K] and the fractions z,
// by hand from P = rho R T / (1 - b rho) - a rho^2.
struct VanDerWaalsByHand {
  double P, dPdrho, dPdT, sVolume, hVolume, cpResidual;
  std::array<double, VanDerWaalsEnergy::NC> lnphi;
};

VanDerWaalsByHand byHand(const VanDerWaalsEnergy& e, double rho, double T,
                         const std::array<double, 3>& n) {
  const double R = VanDerWaalsEnergy::gasConstant;
  const double total = n[0] + n[1] + n[2];
  double am = 0.0, bm = 0.0;
  std::array<double, 3> aSum{}; // sum_l z_l sqrt(a_k a_l)
  for (int k = 0; k < 3; ++k) {
    bm += n[k] / total * e.b[k];
    for (int l = 0; l < 3; ++l) {
      am += n[k] * n[l] / (total * total) * std::sqrt(e.a[k] * e.a[l]);
      aSum[k] += n[l] / total * std::sqrt(e.a[k] * e.a[l]);
    }
  }
  const double free = 1.0 - bm * rho;
  VanDerWaalsByHand h{};
  h.P = rho * R * T / free - am * rho * rho;
  h.dPdrho = R * T / (free * free) - 2.0 * am * rho;
  h.dPdT = rho * R / free;
  h.sVolume = R * std::log(free); // -R (A + T A_T), the a terms cancel
  h.hVolume = -am * rho;          // -R T^2 A_T
  h.cpResidual = T * h.dPdT * h.dPdT / (rho * rho * h.dPdrho) - R; // A's T terms cancel
  const double Z = h.P / (rho * R * T);
  for (int k = 0; k < 3; ++k)
    h.lnphi[k] =
        -std::log(free) + e.b[k] * rho / free - 2.0 * rho * aSum[k] / (R * T) - std::log(Z);
  return h;
}

struct VanDerWaalsRow {
  double rho; // kmol/m3
  double T;   // K
  std::array<double, 3> n;
};

class VanDerWaalsByDuals : public ::testing::TestWithParam<VanDerWaalsRow> {};

TEST_P(VanDerWaalsByDuals, MatchesTheClosedFormsAndTheirSlopes) {
  const VanDerWaalsRow& row = GetParam();
  const HelmholtzResidual<VanDerWaalsEnergy> residual;
  HelmholtzResidual<VanDerWaalsEnergy>::Results r;
  residual.evaluate(row.rho, row.T, row.n.data(), r);
  residual.addFugacities(row.rho, row.T, row.n.data(), r);
  const VanDerWaalsByHand h = byHand(residual.energy(), row.rho, row.T, row.n);
  const auto near = [](double expected) { return 1e-12 * (std::fabs(expected) + 1.0); };
  EXPECT_NEAR(r.pressure.value(), h.P, near(h.P));
  EXPECT_NEAR(r.dPdrho.value(), h.dPdrho, near(h.dPdrho));
  EXPECT_NEAR(r.dPdT.value(), h.dPdT, near(h.dPdT));
  EXPECT_NEAR(r.sVolume.value(), h.sVolume, near(h.sVolume));
  EXPECT_NEAR(r.hVolume.value(), h.hVolume, near(h.hVolume));
  EXPECT_NEAR(r.cpResidual.value(), h.cpResidual, near(h.cpResidual));
  EXPECT_NEAR(r.pressure[0], h.dPdrho, near(h.dPdrho));
  EXPECT_NEAR(r.pressure[1], h.dPdT, near(h.dPdT));
  for (int k = 0; k < 3; ++k)
    EXPECT_NEAR(r.lnphi[k].value(), h.lnphi[k], near(h.lnphi[k])) << "component " << k;

  // The gradients of ln phi by rho, T and each amount against central
  // differences of the closed form.
  for (int v = 0; v < 5; ++v) {
    const double step = 1e-6 * (v == 0 ? row.rho : v == 1 ? row.T : row.n[v - 2]);
    const auto at = [&](double sign) {
      VanDerWaalsRow moved = row;
      if (v == 0) moved.rho += sign * step;
      if (v == 1) moved.T += sign * step;
      if (v >= 2) moved.n[v - 2] += sign * step;
      return byHand(residual.energy(), moved.rho, moved.T, moved.n);
    };
    const VanDerWaalsByHand up = at(1.0), down = at(-1.0);
    for (int k = 0; k < 3; ++k) {
      const double slope = (up.lnphi[k] - down.lnphi[k]) / (2.0 * step);
      EXPECT_NEAR(r.lnphi[k][v], slope, 1e-6 * (std::fabs(slope) + 1.0))
          << "component " << k << " variable " << v;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, VanDerWaalsByDuals,
    ::testing::Values(VanDerWaalsRow{0.05, 300.0, {0.5, 0.3, 0.2}},    // thin gas
                      VanDerWaalsRow{4.0, 250.0, {0.2, 0.7, 0.1}},     // dense gas
                      VanDerWaalsRow{12.0, 400.0, {1.0, 0.5, 0.25}})); // dense, amounts sum 1.75

// GERG-2004 with its closed-form amount derivatives hidden, so that the
// evaluator takes them on dual numbers in the amounts: both routes agree.
struct Gerg2004ByDuals {
  static constexpr int NC = Phase::Gerg2004Helmholtz::NC;
  static constexpr double gasConstant = Phase::Gerg2004Helmholtz::gasConstant;
  Phase::Gerg2004Helmholtz energy;
  explicit Gerg2004ByDuals(const std::vector<int>& fluids) : energy(fluids) {}
  int count() const { return energy.count(); }
  template <class X, class W = X>
  X reducedResidual(const X& rho, const X& T, const W* n) const {
    return energy.reducedResidual(rho, T, n);
  }
};

TEST(Gerg2004AmountDerivatives, ClosedFormAgreesWithDualNumbers) {
  const std::vector<int> fluids{0, 1, 2, 3}; // methane, nitrogen, CO2, ethane
  const std::array<double, 4> n{0.85, 0.05, 0.03, 0.07};
  const HelmholtzResidual<Phase::Gerg2004Helmholtz> closedForm(fluids);
  const HelmholtzResidual<Gerg2004ByDuals> duals(fluids);
  for (const double rho : {0.5, 8.0, 20.0}) {
    HelmholtzResidual<Phase::Gerg2004Helmholtz>::Results a;
    HelmholtzResidual<Gerg2004ByDuals>::Results b;
    closedForm.evaluate(rho, 250.0, n.data(), a);
    closedForm.addFugacities(rho, 250.0, n.data(), a);
    duals.evaluate(rho, 250.0, n.data(), b);
    duals.addFugacities(rho, 250.0, n.data(), b);
    for (int v = 0; v < 6; ++v) {
      EXPECT_NEAR(a.pressure[v], b.pressure[v], 1e-10 * (std::fabs(a.pressure[v]) + 1.0));
      EXPECT_NEAR(a.sVolume[v], b.sVolume[v], 1e-10 * (std::fabs(a.sVolume[v]) + 1.0));
      for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(a.lnphi[k][v], b.lnphi[k][v], 1e-10 * (std::fabs(a.lnphi[k][v]) + 1.0))
            << "rho " << rho << " component " << k << " variable " << v;
    }
  }
}

} // namespace
