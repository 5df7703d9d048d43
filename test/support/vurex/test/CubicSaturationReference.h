#pragma once
// An independent reference for the saturation of the two-parameter cubics,
// written from the published equations, not from the program's models:
//
//   Peng-Robinson (Ind. Eng. Chem. Fundam. 15, 59 (1976)):
//     P = R T / (v - b) - a / (v^2 + 2 b v - b^2),
//     m = 0.37464 + 1.54226 omega - 0.26992 omega^2;
//   Soave-Redlich-Kwong (Chem. Eng. Sci. 27, 1197 (1972)):
//     P = R T / (v - b) - a / (v (v + b)),
//     m = 0.480 + 1.574 omega - 0.176 omega^2;
//   a_i = Omega_a (R Tc)^2 / Pc (1 + m (1 - sqrt(T / Tc)))^2,
//   b_i = Omega_b R Tc / Pc; the van der Waals one-fluid mixing rules
//   a = (sum x_i sqrt(a_i))^2, b = sum x_i b_i (no interaction parameter).
//
// Omega_a and Omega_b: Peng-Robinson's from its critical conditions (the
// paper rounds them to 0.45724, 0.07780), Soave's as his paper prints them
// (0.42747, 0.08664). The
// compressibility factor is the real root of the cubic in Z by Cardano's
// formula; ln phi_i is the textbook closed form (e.g. Michelsen and
// Mollerup, Thermodynamic Models, ch. 4). A pure component's saturation
// pressure is found by P <- P phi_L / phi_V, a mixture's bubble or dew
// pressure by successive substitution of the incipient phase and
// P <- P sum(x K) (bubble) or P <- P / sum(y / K) (dew).

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace cubicreference {

enum class Cubic { pengRobinson, soaveRedlichKwong };

struct Critical {
  double Tc;    // K
  double Pc;    // Pa
  double omega; // -
};

class CubicSaturation {
 public:
  CubicSaturation(Cubic cubic, std::vector<Critical> components)
      : cubic_(cubic), components_(std::move(components)) {}

  // ln phi_i of composition x at T [K], P [Pa] on the vapour (largest Z) or
  // liquid (smallest Z) root.
  std::vector<double> lnPhi(const std::vector<double>& x, double T, double P, bool vapour) const {
    const Mixture m = mixture(x, T, P);
    const double z = compressibility(m, vapour);
    const double L = std::log((z + m.d1 * m.B) / (z + m.d2 * m.B)) / (m.d1 - m.d2);
    std::vector<double> lnphi(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
      lnphi[i] = m.b[i] / m.bm * (z - 1.0) - std::log(z - m.B) -
                 m.A / m.B * (2.0 * m.sqrtA[i] / m.sa - m.b[i] / m.bm) * L;
    return lnphi;
  }

  // The molar density [kmol/m3] of composition x at T [K], P [Pa] on the
  // vapour (largest Z) or liquid (smallest Z) root.
  double molarDensity(const std::vector<double>& x, double T, double P, bool vapour) const {
    return P / (compressibility(mixture(x, T, P), vapour) * gasConstant * T);
  }

  // A pure component's saturation pressure [Pa] at T [K] below its critical
  // temperature.
  std::optional<double> purePressure(std::size_t component, double T) const {
    std::vector<double> x(components_.size(), 0.0);
    x[component] = 1.0;
    double P = wilsonPressure(component, T);
    for (int k = 0; k < 10000; ++k) {
      const double next =
          P * std::exp(lnPhi(x, T, P, false)[component] - lnPhi(x, T, P, true)[component]);
      if (std::fabs(next / P - 1.0) < 1e-13) return next;
      P = next;
    }
    return std::nullopt;
  }

  // A mixture's bubble (`bubble`) or dew pressure [Pa] at T [K] from P [Pa].
  std::optional<double> mixturePressure(const std::vector<double>& z, double T, bool bubble,
                                        double P) const {
    std::vector<double> w(z.size());
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double K = wilsonPressure(i, T) / P;
      w[i] = bubble ? z[i] * K : z[i] / K;
    }
    for (int k = 0; k < 10000; ++k) {
      double sum = 0.0;
      for (double v : w)
        sum += v;
      for (double& v : w)
        v /= sum;
      const std::vector<double> feed = lnPhi(z, T, P, !bubble);
      const std::vector<double> incipient = lnPhi(w, T, P, bubble);
      double total = 0.0;
      for (std::size_t i = 0; i < z.size(); ++i) {
        w[i] = z[i] * std::exp(feed[i] - incipient[i]);
        total += w[i];
      }
      const double next = bubble ? P * total : P / total;
      if (std::fabs(next / P - 1.0) < 1e-12) return next;
      P = next;
    }
    return std::nullopt;
  }

 private:
  static constexpr double gasConstant = 8314.462618; // J/(kmol K), CODATA 2018

  // The one-fluid mixture at T, P: A, B, the sums and the cubic's d1, d2.
  struct Mixture {
    std::vector<double> sqrtA, b;
    double sa = 0.0, bm = 0.0, A = 0.0, B = 0.0, d1 = 0.0, d2 = 0.0;
  };

  Mixture mixture(const std::vector<double>& x, double T, double P) const {
    const double sqrt2 = std::sqrt(2.0);
    const bool pr = cubic_ == Cubic::pengRobinson;
    const double omegaA = pr ? 0.4572355289 : 0.42747;
    const double omegaB = pr ? 0.0777960739 : 0.08664;
    Mixture m;
    m.d1 = pr ? 1.0 + sqrt2 : 1.0;
    m.d2 = pr ? 1.0 - sqrt2 : 0.0;
    m.sqrtA.resize(x.size());
    m.b.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      const Critical& c = components_[i];
      const double k = pr ? 0.37464 + 1.54226 * c.omega - 0.26992 * c.omega * c.omega
                          : 0.480 + 1.574 * c.omega - 0.176 * c.omega * c.omega;
      const double alpha = 1.0 + k * (1.0 - std::sqrt(T / c.Tc));
      m.sqrtA[i] = std::sqrt(omegaA) * gasConstant * c.Tc / std::sqrt(c.Pc) * alpha;
      m.b[i] = omegaB * gasConstant * c.Tc / c.Pc;
      m.sa += x[i] * m.sqrtA[i];
      m.bm += x[i] * m.b[i];
    }
    m.A = m.sa * m.sa * P / (gasConstant * gasConstant * T * T);
    m.B = m.bm * P / (gasConstant * T);
    return m;
  }

  // Z of the vapour (largest) or liquid (smallest) root: Z^3 + c2 Z^2 + c1 Z
  // + c0 = 0 for (v + d1 b)(v + d2 b) attraction.
  static double compressibility(const Mixture& m, bool vapour) {
    const double u = m.d1 + m.d2;
    const double w = m.d1 * m.d2;
    const double c2 = (u - 1.0) * m.B - 1.0;
    const double c1 = m.A + (w - u) * m.B * m.B - u * m.B;
    const double c0 = -(m.A * m.B + w * m.B * m.B * (m.B + 1.0));
    const std::vector<double> Z = realRoots(c2, c1, c0, m.B);
    return vapour ? Z.back() : Z.front();
  }

  double wilsonPressure(std::size_t i, double T) const {
    const Critical& c = components_[i];
    return c.Pc * std::exp(5.373 * (1.0 + c.omega) * (1.0 - c.Tc / T));
  }

  // The real roots above B of Z^3 + c2 Z^2 + c1 Z + c0, ascending.
  static std::vector<double> realRoots(double c2, double c1, double c0, double B) {
    const double p = c1 - c2 * c2 / 3.0;
    const double q = 2.0 * c2 * c2 * c2 / 27.0 - c2 * c1 / 3.0 + c0;
    const double discriminant = q * q / 4.0 + p * p * p / 27.0;
    std::vector<double> roots;
    if (discriminant > 0.0) {
      const double s = std::sqrt(discriminant);
      roots.push_back(std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s));
    } else {
      const double r = 2.0 * std::sqrt(-p / 3.0);
      const double phi = std::acos(std::clamp(3.0 * q / (p * r), -1.0, 1.0)) / 3.0;
      const double pi = std::acos(-1.0);
      for (int k = 0; k < 3; ++k)
        roots.push_back(r * std::cos(phi - 2.0 * pi * k / 3.0));
    }
    for (double& z : roots)
      z -= c2 / 3.0;
    roots.erase(std::remove_if(roots.begin(), roots.end(), [B](double z) { return !(z > B); }),
                roots.end());
    std::sort(roots.begin(), roots.end());
    return roots;
  }

  Cubic cubic_;
  std::vector<Critical> components_;
};

} // namespace cubicreference
