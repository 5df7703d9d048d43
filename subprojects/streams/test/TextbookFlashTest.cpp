// The textbook flash that the grid tests and benchmark hold the streams
// against, held to thermodynamic identities it does not use itself: the
// Gibbs energy's pressure slope is the volume and its temperature slope
// minus the entropy, the mixture's ln phi is the amount-weighted sum of the
// components' and each component's is the amount derivative of the
// mixture's, and a split has equal fugacities, closes the balance, lies
// below the feed's Gibbs energy and has an independent flash's vapour
// fraction. Derivatives by central differences.

#include "FlashGrid.h"
#include "StreamTwoTestFixture.h"

#include "vurex/test/TextbookComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace flashtest {
namespace {

struct State {
  const char* what;
  bool pengRobinson;
  std::vector<double> z; // over the kernel's components
  double T, P;
  // The vapour fraction of an independent Peng-Robinson flash (k_ij 0, by
  // successive substitution on Rachford-Rice to |d ln K| < 1e-14); -1 where
  // none was made.
  double vapourFraction;
};

const State states[] = {
    {"natural gas, light vapour", true, naturalGas(), 300.0, 2e6, -1.0},
    {"natural gas, dense gas", true, naturalGas(), 200.0, 6e6, -1.0},
    {"natural gas, cold", false, naturalGas(), 150.0, 5e6, -1.0},
    {"natural gas, near its dew point", true, naturalGas(), 170.0, 2e6, -1.0},
    {"CO2/CH4", false, {0.5, 0.5, 0.0, 0.0, 0.0}, 230.0, 4e6, -1.0},
    {"CO2/N2/O2", true, {0.8, 0.0, 0.0, 0.15, 0.05}, 220.0, 5e6, 0.1567498},
    // Near the critical point, where substitution alone crawls.
    {"CO2/CH4 near its critical point", true, {0.5, 0.5, 0.0, 0.0, 0.0}, 252.0, 7.7e6, -1.0},
    {"CO2/CH4 near its critical point", false, {0.5, 0.5, 0.0, 0.0, 0.0}, 258.0, 8.0e6, -1.0},
};

class TextbookFlashTest : public StreamTwoTest {};

std::string describe(const State& s) {
  return std::string(s.what) + (s.pengRobinson ? " (PR)" : " (RKS)");
}

textbook::Flash flashFor(const State& s, const textbook::Present& present) {
  return {s.pengRobinson ? textbook::Cubic::pengRobinson() : textbook::Cubic::redlichKwongSoave(),
          present.species};
}

// The state's feed, its textbook flash and its PT answer.
struct Solved {
  textbook::Present present;
  textbook::Flash flash;
  textbook::FlashAnswer answer;
  explicit Solved(const State& s)
      : present(textbook::presentIn(s.z)), flash(flashFor(s, present)),
        answer(flash.pt(s.T, s.P, present.z)) {}
};

// G = H - T S of the feed's PT answer.
double gibbs(textbook::Flash& flash, const std::vector<double>& z, double T, double P) {
  const textbook::FlashAnswer a = flash.pt(T, P, z);
  return a.H - T * a.S;
}

TEST_F(TextbookFlashTest, GibbsEnergySlopesAreVolumeAndEntropy) {
  for (const State& s : states) {
    SCOPED_TRACE(describe(s));
    Solved c(s);
    ASSERT_TRUE(c.answer.converged);
    // Volume of the feed: the phases' molar volumes Z R T / P, weighted.
    const double RT = textbook::gasConstant * s.T;
    const double V = (c.answer.beta * c.answer.Zv + (1.0 - c.answer.beta) * c.answer.Zl) * RT / s.P;
    const double dP = 1e-4 * s.P;
    const double dGdP =
        (gibbs(c.flash, c.present.z, s.T, s.P + dP) - gibbs(c.flash, c.present.z, s.T, s.P - dP)) /
        (2.0 * dP);
    EXPECT_NEAR(dGdP, V, 1e-6 * V);
    const double dT = 1e-3;
    const double dGdT =
        (gibbs(c.flash, c.present.z, s.T + dT, s.P) - gibbs(c.flash, c.present.z, s.T - dT, s.P)) /
        (2.0 * dT);
    EXPECT_NEAR(dGdT, -c.answer.S, 1e-6 * std::fabs(c.answer.S));
  }
}

TEST_F(TextbookFlashTest, ComponentLnPhiAreTheAmountDerivativesOfTheMixture) {
  for (const State& s : states) {
    SCOPED_TRACE(describe(s));
    const textbook::Present present = textbook::presentIn(s.z);
    textbook::Flash flash = flashFor(s, present);
    textbook::CubicMixture& m = flash.mixture();
    m.setState(s.T, s.P);
    double Z = 0.0;
    const std::vector<double> lnphi = m.lnPhi(present.z.data(), textbook::Root::leastGibbs, &Z);
    const auto mix = m.mix(present.z.data());
    // n ln phi of the mixture of amounts n on the same root kind.
    const textbook::Root kind =
        Z == m.roots(mix.A, mix.B).front() ? textbook::Root::liquid : textbook::Root::vapour;
    const auto nLnPhi = [&](const std::vector<double>& n) {
      double total = 0.0;
      for (double v : n)
        total += v;
      const auto other = m.mix(n.data());
      return total * m.mixtureLnPhi(m.rootOf(other.A, other.B, kind), other.A, other.B);
    };
    double weighted = 0.0;
    for (std::size_t i = 0; i < lnphi.size(); ++i)
      weighted += present.z[i] * lnphi[i];
    EXPECT_NEAR(weighted, m.mixtureLnPhi(Z, mix.A, mix.B), 1e-12);
    for (std::size_t i = 0; i < lnphi.size(); ++i) {
      std::vector<double> up = present.z, down = present.z;
      const double h = 1e-6;
      up[i] += h;
      down[i] -= h;
      EXPECT_NEAR((nLnPhi(up) - nLnPhi(down)) / (2.0 * h), lnphi[i], 1e-7) << "component " << i;
    }
  }
}

TEST_F(TextbookFlashTest, SplitHasEqualFugacitiesAndLowersTheGibbsEnergy) {
  for (const State& s : states) {
    SCOPED_TRACE(describe(s));
    Solved c(s);
    if (s.vapourFraction >= 0.0) {
      ASSERT_TRUE(c.answer.twoPhase);
      EXPECT_NEAR(c.answer.beta, s.vapourFraction, 1e-7);
    }
    if (!c.answer.twoPhase) continue;
    EXPECT_LT(c.flash.largestResidual(c.answer), 1e-10);
    for (std::size_t i = 0; i < c.present.z.size(); ++i)
      EXPECT_NEAR(c.answer.beta * c.answer.y[i] + (1.0 - c.answer.beta) * c.answer.x[i],
                  c.present.z[i], 1e-12);
    // The feed as one phase on its least-Gibbs root.
    textbook::CubicMixture& m = c.flash.mixture();
    m.setState(s.T, s.P);
    const std::vector<double> lnphi =
        m.lnPhi(c.present.z.data(), textbook::Root::leastGibbs, nullptr);
    const std::vector<double> lv =
        m.lnPhi(c.answer.y.data(), textbook::Root::leastGibbs, nullptr, c.answer.Zv);
    const std::vector<double> ll =
        m.lnPhi(c.answer.x.data(), textbook::Root::leastGibbs, nullptr, c.answer.Zl);
    double feed = 0.0, split = 0.0;
    for (std::size_t i = 0; i < c.present.z.size(); ++i) {
      feed += c.present.z[i] * (std::log(c.present.z[i]) + lnphi[i]);
      split += c.answer.beta * c.answer.y[i] * (std::log(c.answer.y[i]) + lv[i]) +
               (1.0 - c.answer.beta) * c.answer.x[i] * (std::log(c.answer.x[i]) + ll[i]);
    }
    EXPECT_LT(split, feed);
  }
}

// PH and PS at the H and S of a PT answer find its temperature again from
// 20 K on either side.
TEST_F(TextbookFlashTest, PressureEnthalpyAndEntropySearchesFindTheTemperature) {
  for (const State& s : states) {
    SCOPED_TRACE(describe(s));
    Solved c(s);
    for (double offset : {-20.0, 20.0}) {
      const textbook::FlashAnswer h = c.flash.ph(s.P, c.answer.H, c.present.z, s.T + offset);
      EXPECT_TRUE(h.converged);
      EXPECT_NEAR(h.T, s.T, 1e-10 * s.T) << "PH from " << offset;
      const textbook::FlashAnswer e = c.flash.ps(s.P, c.answer.S, c.present.z, s.T + offset);
      EXPECT_TRUE(e.converged);
      EXPECT_NEAR(e.T, s.T, 1e-10 * s.T) << "PS from " << offset;
    }
  }
}

} // namespace
} // namespace flashtest
