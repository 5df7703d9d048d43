// Peng-Robinson against a textbook implementation written here in plain
// doubles: the same constants, alpha function and mixing rules, the
// compressibility from the cubic in Z and the classic closed form of ln phi.
// The model's density root is found here too (start from estimate, Newton
// steps with dpdbeta), as the flash would find it.

#include "EosTestSupport.h"

#include "vurex/phases/PengRobinson.h"

#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace eosreferencetest {

namespace {

using namespace eostest;
using Vurex::Utility::PhaseType;

constexpr double R = 8314.4;

struct Textbook {
  double Z;
  std::vector<double> lnphi;
};

// Real roots of z^3 + c2 z^2 + c1 z + c0, polished by Newton steps.
std::vector<double> cubicRoots(double c2, double c1, double c0) {
  const double p = c1 - c2 * c2 / 3.0;
  const double q = 2.0 * c2 * c2 * c2 / 27.0 - c2 * c1 / 3.0 + c0;
  const double shift = -c2 / 3.0;
  std::vector<double> roots;
  const double disc = q * q / 4.0 + p * p * p / 27.0;
  if (disc > 0) {
    const double s = std::sqrt(disc);
    roots.push_back(std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s) + shift);
  } else {
    const double r = std::sqrt(-p / 3.0);
    const double phi = std::acos(std::clamp(3.0 * q / (2.0 * p * r), -1.0, 1.0));
    for (int k = 0; k < 3; ++k)
      roots.push_back(2.0 * r * std::cos((phi - 2.0 * M_PI * k) / 3.0) + shift);
  }
  for (double& z : roots)
    for (int k = 0; k < 5; ++k) {
      const double f = ((z + c2) * z + c1) * z + c0;
      const double d = (3.0 * z + 2.0 * c2) * z + c1;
      if (d != 0.0) z -= f / d;
    }
  return roots;
}

Textbook textbookPengRobinson(double T, double P, const std::vector<double>& x, bool vapor) {
  const std::size_t n = x.size();
  std::vector<double> a(n), b(n);
  for (std::size_t i = 0; i < n; ++i) {
    const ComponentGeneric& c = *components[static_cast<int>(i)];
    const double Tc = c.Tc().value();
    const double Pc = c.Pc().value();
    const double w = c.omega().value();
    const double m = 0.37464 + 1.54226 * w - 0.26992 * w * w;
    const double alpha = std::pow(1.0 + m * (1.0 - std::sqrt(T / Tc)), 2);
    a[i] = 0.4572355289 * R * R * Tc * Tc / Pc * alpha;
    b[i] = 0.0777960739 * R * Tc / Pc;
  }
  double am = 0.0, bm = 0.0;
  std::vector<double> sumA(n, 0.0); // sum_j x_j a_ij
  for (std::size_t i = 0; i < n; ++i) {
    bm += x[i] * b[i];
    for (std::size_t j = 0; j < n; ++j)
      sumA[i] += x[j] * std::sqrt(a[i] * a[j]);
    am += x[i] * sumA[i];
  }
  const double A = am * P / (R * T * R * T);
  const double B = bm * P / (R * T);
  const std::vector<double> roots =
      cubicRoots(-(1.0 - B), A - 3.0 * B * B - 2.0 * B, -(A * B - B * B - B * B * B));
  double Z = vapor ? -1e300 : 1e300;
  for (double z : roots) {
    if (z <= B) continue;
    Z = vapor ? std::max(Z, z) : std::min(Z, z);
  }
  const double s2 = std::sqrt(2.0);
  const double log = std::log((Z + (1.0 + s2) * B) / (Z + (1.0 - s2) * B));
  Textbook result{Z, {}};
  for (std::size_t i = 0; i < n; ++i)
    result.lnphi.push_back(b[i] / bm * (Z - 1.0) - std::log(Z - B) -
                           A / (2.0 * s2 * B) * (2.0 * sumA[i] / am - b[i] / bm) * log);
  return result;
}

class PengRobinsonReference : public ComponentsFixture {};

TEST_F(PengRobinsonReference, CompressibilityAndFugacityCoefficients) {
  fillKernelComponents();
  const std::vector<double> co2{1, 0, 0, 0, 0}, ch4{0, 1, 0, 0, 0}, n2{0, 0, 0, 1, 0};
  const std::vector<double> mixture{0.1, 0.6, 0.05, 0.2, 0.05};
  const struct {
    const char* what;
    std::vector<double> x;
    double T, P;
    int phaseType;
  } cases[] = {
      {"CO2 gas", co2, 300, 1e5, PhaseType::vapor},
      {"CO2 dense gas", co2, 280, 3e6, PhaseType::vapor},
      {"CO2 liquid", co2, 250, 5e6, PhaseType::liquid},
      {"CH4 gas", ch4, 200, 2e6, PhaseType::vapor},
      {"CH4 supercritical", ch4, 300, 2e7, PhaseType::vapor},
      {"CH4 liquid", ch4, 150, 5e6, PhaseType::liquid},
      {"N2 gas", n2, 300, 1e7, PhaseType::vapor},
      {"N2 liquid", n2, 100, 2e6, PhaseType::liquid},
      {"mixture gas", mixture, 350, 1e6, PhaseType::vapor},
      {"mixture dense gas", mixture, 300, 8e6, PhaseType::vapor},
      {"mixture gas without water", {0.1, 0.6, 0.0, 0.25, 0.05}, 320, 3e6, PhaseType::vapor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Composition x(c.x);
    const Value s = x.sum();
    const Value T = kelvin(c.T);
    const Value P = pascal(c.P);
    Phase::EosCubic::PengRobinson pr;

    // The density root: estimate, then Newton steps kept inside (0, 1).
    pr.precompute(T, x.view());
    pr.estimate(P, T, x.view(), c.phaseType);
    double beta = pr.beta().value();
    for (int k = 0; k < 100; ++k) {
      const double f = pr.eos(T, beta, s).value() - c.P;
      const double d = pr.dpdbeta(T, beta, s).value();
      double next = beta - f / d;
      if (next >= 1.0) next = 0.5 * (beta + 1.0);
      if (next <= 0.0) next = 0.5 * beta;
      const bool done = std::abs(next - beta) <= 1e-15 * beta;
      beta = next;
      if (done) break;
    }
    pr.beta() = Value(beta);
    Value Pmodel;
    pr.calculatePressureEos_(T, x.view(), s, c.phaseType, Pmodel);
    std::vector<Value> lnphi(5);
    pr.preparefugacity_eos(P, T, x.view(), s, c.phaseType, lnphi);
    const double Z = c.P / (pr.rho_(beta, s).value() * R * c.T);

    const Textbook expected = textbookPengRobinson(c.T, c.P, c.x, c.phaseType == PhaseType::vapor);
    EXPECT_NEAR(Z, expected.Z, 1e-10);
    // Absent components too: ln phi at infinite dilution.
    for (std::size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(lnphi[i].value(), expected.lnphi[i], 1e-10);
    }
  }
}

} // namespace

} // namespace eosreferencetest
