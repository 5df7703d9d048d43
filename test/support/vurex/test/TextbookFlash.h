#pragma once
// A vapour-liquid flash of a two-parameter cubic equation of state written
// from the textbook formulas in plain doubles: the oracle that the flash grid
// test and benchmark hold the streams against, on the same states.
//
//   textbook::Species       the constants of one component
//   textbook::Cubic         Peng-Robinson or Redlich-Kwong-Soave (Soave's a(T),
//                           quadratic mixing of a without k_ij, linear of b)
//   textbook::CubicMixture  roots, ln phi, residual and ideal-gas H and S,
//                           pressure at a density
//   textbook::Flash         PT (Wilson start, Michelsen's tangent-plane test,
//                           successive substitution with dominant-eigenvalue
//                           steps and a bracketed Rachford-Rice, then Newton
//                           on the vapour amounts, its Jacobian by dual
//                           numbers: up to eight components; more converge
//                           by substitution alone), and PH, PS by a search on T
//                           warm-started from the last PT answer
//
// Units: K, Pa, J/kmol, J/(kmol K), m3/kmol. A feed holds only components
// present (every fraction > 0): TextbookComponents.h drops the others.

#include "vurex/value/Dual.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace textbook {

// ---- constants ----------------------------------------------------------------------------

// R as the models use it [J/(kmol K)], and the ideal gas's reference state.
constexpr double gasConstant = 8314.4;
constexpr double referenceTemperature = 298.15; // K
constexpr double referencePressure = 101325.0;  // Pa

struct Species {
  double Tc;                // K
  double Pc;                // Pa
  double omega;             // acentric factor
  double formationEnthalpy; // J/kmol, ideal gas at the reference state
  double formationGibbs;    // J/kmol
  // DIPPR equation 107: cp = A + B ((C/T) / sinh(C/T))^2 + D ((E/T) / cosh(E/T))^2.
  std::array<double, 5> cpig;
};

// P = R T / (v - b) - a(T) / ((v + d1 b)(v + d2 b)), a_i = Omega_a (R Tc)^2 / Pc
// alpha_i(T), sqrt(alpha_i) = 1 + m(omega_i)(1 - sqrt(T / Tc_i)), b_i = Omega_b R Tc / Pc.
struct Cubic {
  double omegaA, omegaB, d1, d2;
  double (*slope)(double omega);

  static Cubic pengRobinson() {
    return {0.4572355289, 0.0777960739, 1.0 + std::sqrt(2.0), 1.0 - std::sqrt(2.0), [](double w) {
              // The 1976 slope, and the 1978 one for heavy components.
              return w < 0.5 ? 0.37464 + 1.54226 * w - 0.26992 * w * w
                             : 0.3796 + 1.485 * w - 0.1644 * w * w + 0.01666 * w * w * w;
            }};
  }
  static Cubic redlichKwongSoave() {
    return {0.42747, 0.08664, 1.0, 0.0, [](double w) { return 0.48 + 1.574 * w - 0.176 * w * w; }};
  }
};

// Which density root a phase takes.
enum class Root { vapour, liquid, leastGibbs };

// ---- ideal gas ----------------------------------------------------------------------------

// Integrals of DIPPR 107 (indefinite; differences only are used):
// int cp dT = A T + B C coth(C/T) - D E tanh(E/T),
// int cp/T dT = A ln T + B ((C/T) coth(C/T) - ln sinh(C/T)) - D ((E/T) tanh(E/T) - ln cosh(E/T)).
inline double cpIntegral(const Species& s, double T) {
  const auto& [A, B, C, D, E] = s.cpig;
  return A * T + B * C / std::tanh(C / T) - D * E * std::tanh(E / T);
}
inline double cpOverTIntegral(const Species& s, double T) {
  const auto& [A, B, C, D, E] = s.cpig;
  const double c = C / T, e = E / T;
  return A * std::log(T) + B * (c / std::tanh(c) - std::log(std::sinh(c))) -
         D * (e * std::tanh(e) - std::log(std::cosh(e)));
}
inline double idealGasCp(const Species& s, double T) {
  const auto& [A, B, C, D, E] = s.cpig;
  const double c = C / T / std::sinh(C / T), e = E / T / std::cosh(E / T);
  return A + B * c * c + D * e * e;
}
// Pure ideal gas from the elements: h = h_f + int_T0^T cp dT,
// s = (h_f - g_f) / T0 + int_T0^T cp/T dT - R ln(P / P0).
inline double idealGasEnthalpy(const Species& s, double T) {
  return s.formationEnthalpy + cpIntegral(s, T) - cpIntegral(s, referenceTemperature);
}
inline double idealGasEntropy(const Species& s, double T, double P) {
  return (s.formationEnthalpy - s.formationGibbs) / referenceTemperature + cpOverTIntegral(s, T) -
         cpOverTIntegral(s, referenceTemperature) - gasConstant * std::log(P / referencePressure);
}

// ---- the mixture at one temperature and pressure ------------------------------------------

// The real roots of Z^3 + c2 Z^2 + c1 Z + c0 = 0, ascending, each polished
// by Newton steps.
inline std::vector<double> cubicRoots(double c2, double c1, double c0) {
  const double q = (3.0 * c1 - c2 * c2) / 9.0;
  const double r = (9.0 * c2 * c1 - 27.0 * c0 - 2.0 * c2 * c2 * c2) / 54.0;
  const double disc = q * q * q + r * r;
  std::vector<double> roots;
  if (disc > 0.0) {
    const double s = std::cbrt(r + std::sqrt(disc));
    const double t = std::cbrt(r - std::sqrt(disc));
    roots.push_back(s + t - c2 / 3.0);
  } else {
    const double theta = std::acos(std::clamp(r / std::sqrt(-q * q * q), -1.0, 1.0));
    const double m = 2.0 * std::sqrt(-q);
    for (int k = 0; k < 3; ++k)
      roots.push_back(m * std::cos((theta + 2.0 * M_PI * k) / 3.0) - c2 / 3.0);
  }
  for (double& Z : roots) {
    for (int k = 0; k < 3; ++k) {
      const double f = ((Z + c2) * Z + c1) * Z + c0;
      const double df = (3.0 * Z + 2.0 * c2) * Z + c1;
      if (df == 0.0) break;
      Z -= f / df;
    }
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

// The cubic over a list of species at (T, P): per-species sqrt(a_i), its T
// slope and b_i, and everything of a phase of given amounts.
class CubicMixture {
 public:
  CubicMixture(const Cubic& cubic, std::vector<Species> species)
      : cubic_(cubic), species_(std::move(species)), sqrtA_(species_.size()),
        sqrtAT_(species_.size()), b_(species_.size()) {
    const double R = gasConstant;
    for (std::size_t i = 0; i < species_.size(); ++i)
      b_[i] = cubic_.omegaB * R * species_[i].Tc / species_[i].Pc;
  }

  std::size_t size() const { return species_.size(); }
  const Species& species(std::size_t i) const { return species_[i]; }
  const Cubic& cubic() const { return cubic_; }
  double T() const { return T_; }
  double P() const { return P_; }

  // Sets the state; a_i(T) are recomputed only when T changes.
  void setState(double T, double P) {
    if (T != T_) {
      const double R = gasConstant;
      for (std::size_t i = 0; i < species_.size(); ++i) {
        const Species& s = species_[i];
        const double sqrtAc = std::sqrt(cubic_.omegaA * R * R * s.Tc * s.Tc / s.Pc);
        const double m = cubic_.slope(s.omega);
        sqrtA_[i] = sqrtAc * (1.0 + m * (1.0 - std::sqrt(T / s.Tc)));
        sqrtAT_[i] = -sqrtAc * m / (2.0 * std::sqrt(T * s.Tc));
      }
    }
    T_ = T;
    P_ = P;
  }

  // The mixing sums of a composition (any number type: amounts or fractions,
  // normalised here): sqrt(a), b and the dimensionless A = a P / (R T)^2,
  // B = b P / (R T).
  template <class N>
  struct Mix {
    std::vector<N> x;
    N sqrtA, b, A, B;
  };
  template <class N>
  Mix<N> mix(const N* amounts) const {
    Mix<N> m;
    N total(0.0);
    for (std::size_t i = 0; i < size(); ++i)
      total += amounts[i];
    m.x.resize(size());
    m.sqrtA = N(0.0);
    m.b = N(0.0);
    for (std::size_t i = 0; i < size(); ++i) {
      m.x[i] = amounts[i] / total;
      m.sqrtA += m.x[i] * sqrtA_[i];
      m.b += m.x[i] * b_[i];
    }
    const double RT = gasConstant * T_;
    m.A = m.sqrtA * m.sqrtA * (P_ / (RT * RT));
    m.B = m.b * (P_ / RT);
    return m;
  }

  // The roots Z > B of the cubic in Z for (A, B).
  std::vector<double> roots(double A, double B) const {
    const double u = cubic_.d1 + cubic_.d2, w = cubic_.d1 * cubic_.d2;
    std::vector<double> all = cubicRoots(-(1.0 + B - u * B), A + w * B * B - u * B - u * B * B,
                                         -(A * B + w * B * B + w * B * B * B));
    std::vector<double> above;
    for (double Z : all)
      if (Z > B) above.push_back(Z);
    return above;
  }

  // ln phi of the mixture as a whole (its Gibbs energy departure / R T).
  double mixtureLnPhi(double Z, double A, double B) const {
    return Z - 1.0 - std::log(Z - B) - A / (B * (cubic_.d1 - cubic_.d2)) * attraction(Z, B);
  }

  // The root of `choice`: the largest, the smallest, or of least Gibbs energy.
  double rootOf(double A, double B, Root choice) const {
    const std::vector<double> z = roots(A, B);
    if (z.empty()) throw std::runtime_error("textbook cubic: no root above the co-volume");
    if (choice == Root::vapour) return z.back();
    if (choice == Root::liquid) return z.front();
    return mixtureLnPhi(z.front(), A, B) <= mixtureLnPhi(z.back(), A, B) ? z.front() : z.back();
  }

  // ln phi_i of the phase of `amounts` on the root of `choice`, or on Z if
  // given. Over dual amounts the root carries its derivatives (one Newton
  // step of the cubic in that number type from the plain root).
  template <class N>
  std::vector<N> lnPhi(const N* amounts, Root choice, double* rootOut = nullptr,
                       double Zgiven = 0.0) const {
    const Mix<N> m = mix(amounts);
    const double Av = Vurex::valueOf(m.A), Bv = Vurex::valueOf(m.B);
    const double Zv = Zgiven > 0.0 ? Zgiven : rootOf(Av, Bv, choice);
    if (rootOut) *rootOut = Zv;
    N Z(Zv);
    if constexpr (!std::is_same_v<N, double>) {
      const double u = cubic_.d1 + cubic_.d2, w = cubic_.d1 * cubic_.d2;
      const N& A = m.A;
      const N& B = m.B;
      const N f = ((N(Zv) - (1.0 + B - u * B)) * Zv + (A + w * B * B - u * B - u * B * B)) * Zv -
                  (A * B + w * B * B + w * B * B * B);
      const double c2 = -(1.0 + Bv - u * Bv), c1 = Av + w * Bv * Bv - u * Bv - u * Bv * Bv;
      Z = N(Zv) - f / ((3.0 * Zv + 2.0 * c2) * Zv + c1);
    }
    using std::log;
    std::vector<N> lnphi(size());
    const N common = m.A / (m.B * (cubic_.d1 - cubic_.d2)) * attraction(Z, m.B);
    for (std::size_t i = 0; i < size(); ++i) {
      const N bRatio = b_[i] / m.b;
      lnphi[i] = bRatio * (Z - 1.0) - log(Z - m.B) - common * (2.0 * sqrtA_[i] / m.sqrtA - bRatio);
    }
    return lnphi;
  }

  // Residual enthalpy and entropy [per kmol] against the ideal gas at (T, P),
  // of fractions x on root Z:
  //   h_r = R T (Z - 1) + (T a' - a) J,   s_r = R ln(Z - B) + a' J,
  //   J = ln((Z + d1 B) / (Z + d2 B)) / (b (d1 - d2)).
  double residualEnthalpy(const std::vector<double>& x, double Z) const {
    const auto [a, aT, b, B] = attractionAndSlope(x);
    const double J = attraction(Z, B) / (b * (cubic_.d1 - cubic_.d2));
    return gasConstant * T_ * (Z - 1.0) + (T_ * aT - a) * J;
  }
  double residualEntropy(const std::vector<double>& x, double Z) const {
    const auto [a, aT, b, B] = attractionAndSlope(x);
    const double J = attraction(Z, B) / (b * (cubic_.d1 - cubic_.d2));
    return gasConstant * std::log(Z - B) + aT * J;
  }
  // Ideal-gas mixture at (T, P) with mixing entropy.
  double idealEnthalpy(const std::vector<double>& x) const {
    double h = 0.0;
    for (std::size_t i = 0; i < size(); ++i)
      h += x[i] * idealGasEnthalpy(species_[i], T_);
    return h;
  }
  double idealEntropy(const std::vector<double>& x) const {
    double s = 0.0;
    for (std::size_t i = 0; i < size(); ++i)
      if (x[i] > 0.0)
        s += x[i] * (idealGasEntropy(species_[i], T_, P_) - gasConstant * std::log(x[i]));
    return s;
  }
  double idealCp(const std::vector<double>& x) const {
    double cp = 0.0;
    for (std::size_t i = 0; i < size(); ++i)
      cp += x[i] * idealGasCp(species_[i], T_);
    return cp;
  }
  double formationEnthalpy(const std::vector<double>& x) const {
    double h = 0.0;
    for (std::size_t i = 0; i < size(); ++i)
      h += x[i] * species_[i].formationEnthalpy;
    return h;
  }

  // The equation's pressure at T and molar density rho [kmol/m3] of
  // fractions x (the state's P is not used).
  double pressure(const std::vector<double>& x, double rho) const {
    const auto [a, aT, b, B] = attractionAndSlope(x);
    const double v = 1.0 / rho;
    return gasConstant * T_ / (v - b) - a / ((v + cubic_.d1 * b) * (v + cubic_.d2 * b));
  }
  // Molar density [kmol/m3] of fractions x on root Z.
  double density(double Z) const { return P_ / (Z * gasConstant * T_); }

 private:
  template <class N>
  N attraction(const N& Z, const N& B) const {
    using std::log;
    return log((Z + cubic_.d1 * B) / (Z + cubic_.d2 * B));
  }
  struct Attraction {
    double a, aT, b, B;
  };
  Attraction attractionAndSlope(const std::vector<double>& x) const {
    double sa = 0.0, saT = 0.0, b = 0.0;
    for (std::size_t i = 0; i < size(); ++i) {
      sa += x[i] * sqrtA_[i];
      saT += x[i] * sqrtAT_[i];
      b += x[i] * b_[i];
    }
    return {sa * sa, 2.0 * sa * saT, b, b * P_ / (gasConstant * T_)};
  }
  Cubic cubic_;
  std::vector<Species> species_;
  std::vector<double> sqrtA_, sqrtAT_, b_;
  double T_ = std::numeric_limits<double>::quiet_NaN();
  double P_ = 0.0;
};

// ---- the flash ----------------------------------------------------------------------------

struct FlashAnswer {
  double T = 0.0, P = 0.0;
  // Vapour fraction; for one phase 0 if its root is the smallest of several
  // (a liquid), else 1.
  double beta = 1.0;
  std::vector<double> y, x, K; // vapour and liquid fractions, K = y / x
  double Zv = 0.0, Zl = 0.0;   // roots of the phases
  bool twoPhase = false;
  // One phase: whether its root is the cubic's smallest of several (a liquid).
  bool singleLiquid = false;
  double H = 0.0, S = 0.0; // of the feed [J/kmol], [J/(kmol K)]
  int iterations = 0;      // successive substitution and Newton
  bool converged = false;
};

class Flash {
 public:
  Flash(const Cubic& cubic, std::vector<Species> species) : mixture_(cubic, std::move(species)) {}

  CubicMixture& mixture() { return mixture_; }

  // PT of feed z (summing to 1, all entries > 0). `warm`: a previous answer
  // whose K-values start the successive substitution directly.
  FlashAnswer pt(double T, double P, const std::vector<double>& z,
                 const FlashAnswer* warm = nullptr) {
    mixture_.setState(T, P);
    FlashAnswer a;
    a.T = T;
    a.P = P;
    const std::size_t n = z.size();
    if (warm && warm->twoPhase) {
      a.K = warm->K;
      if (splitFrom(z, a)) return finish(a);
    }
    // Stability of the feed from Wilson's K-values; its trial phases start the split.
    std::vector<double> d(n);
    double Zfeed = 0.0;
    const std::vector<double> lnphiZ = mixture_.lnPhi(z.data(), Root::leastGibbs, &Zfeed);
    for (std::size_t i = 0; i < n; ++i)
      d[i] = std::log(z[i]) + lnphiZ[i];
    std::vector<double> K = wilson(T, P);
    Trial vapourTrial = stability(z, d, K, true);
    Trial liquidTrial = stability(z, d, K, false);
    a.iterations += vapourTrial.iterations + liquidTrial.iterations;
    if (vapourTrial.stable && liquidTrial.stable) return single(z, Zfeed, a);
    a.K.assign(n, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
      if (!vapourTrial.stable && !liquidTrial.stable)
        a.K[i] = vapourTrial.w[i] / liquidTrial.w[i];
      else if (!vapourTrial.stable)
        a.K[i] = vapourTrial.w[i] / z[i];
      else
        a.K[i] = z[i] / liquidTrial.w[i];
    }
    if (splitFrom(z, a)) return finish(a);
    // Near a critical point the trial phases can lead the substitution to
    // the trivial solution: Wilson's K-values themselves start it then.
    a.K = K;
    if (splitFrom(z, a)) return finish(a);
    // An unstable feed without a split: not an answer.
    single(z, Zfeed, a);
    a.converged = false;
    return a;
  }

  // PH (`entropy` false) or PS at the feed's set-point, from T0: a secant
  // search on T, bracketed (Illinois) once the set-point is passed, each PT
  // started from the last answer. It stops when the residual is within
  // 1e-12 of the scale, max(|H - H_f|, R T) for PH and max(|S|, R) for PS,
  // or the step in T is below 1e-13 T; an answer further than 1e-9 of the
  // scale from its set-point is not converged.
  FlashAnswer ph(double P, double H, const std::vector<double>& z, double T0) {
    return search(P, H, z, T0, false);
  }
  FlashAnswer ps(double P, double S, const std::vector<double>& z, double T0) {
    return search(P, S, z, T0, true);
  }

  // Wilson's K-values at (T, P).
  std::vector<double> wilson(double T, double P) const {
    std::vector<double> K(mixture_.size());
    for (std::size_t i = 0; i < K.size(); ++i) {
      const Species& s = mixture_.species(i);
      K[i] = s.Pc / P * std::exp(5.373 * (1.0 + s.omega) * (1.0 - s.Tc / T));
    }
    return K;
  }

  // Michelsen's tangent-plane distance tm = 1 + sum W_i (ln W_i + ln phi_i(w) - d_i - 1)
  // minimised from trial W by successive substitution ln W_i = d_i - ln phi_i(w).
  struct Trial {
    bool stable = true;
    double tm = 0.0;
    std::vector<double> w; // normalised trial composition
    int iterations = 0;
  };
  // Unstable once tm falls below `unstable`.
  Trial stabilityFrom(const std::vector<double>& z, const std::vector<double>& d,
                      std::vector<double> W, double unstable = -1e-10) {
    const std::size_t n = z.size();
    Trial t;
    std::vector<double> w(n), step(n), previous(n);
    for (int k = 0; k < 200; ++k) {
      ++t.iterations;
      double sum = 0.0;
      for (double v : W)
        sum += v;
      for (std::size_t i = 0; i < n; ++i)
        w[i] = W[i] / sum;
      const std::vector<double> lnphi = mixture_.lnPhi(w.data(), Root::leastGibbs);
      double tm = 1.0, change = 0.0, trivial = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        tm += W[i] * (std::log(W[i]) + lnphi[i] - d[i] - 1.0);
        const double next = d[i] - lnphi[i];
        step[i] = next - std::log(W[i]);
        change = std::max(change, std::fabs(step[i]));
        trivial += (w[i] - z[i]) * (w[i] - z[i]);
      }
      t.tm = tm;
      t.w = w;
      if (tm < unstable) {
        t.stable = false;
        return t;
      }
      if (change < 1e-10) break;
      if (trivial < 1e-12) break; // gone to the feed
      // A dominant-eigenvalue step every fifth iteration.
      double scale = 1.0;
      if (k % 5 == 4) scale = eigenvalueFactor(previous, step);
      for (std::size_t i = 0; i < n; ++i)
        W[i] = std::exp(std::log(W[i]) + scale * step[i]);
      previous = step;
    }
    return t;
  }

  // The lowest tangent-plane distance against phase w on its root Z at the
  // mixture's state, from Wilson's two trials and each component nearly
  // pure; a search stops once tm < `unstable`.
  double lowestTangentPlaneDistance(const std::vector<double>& w, double Z, double unstable) {
    const std::size_t n = w.size();
    const std::vector<double> lnphi = mixture_.lnPhi(w.data(), Root::leastGibbs, nullptr, Z);
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i)
      d[i] = std::log(w[i]) + lnphi[i];
    const std::vector<double> K = wilson(mixture_.T(), mixture_.P());
    std::vector<std::vector<double>> starts(2, std::vector<double>(n));
    for (std::size_t i = 0; i < n; ++i) {
      starts[0][i] = w[i] * K[i];
      starts[1][i] = w[i] / K[i];
    }
    for (std::size_t j = 0; j < n; ++j) {
      std::vector<double> W(n);
      for (std::size_t i = 0; i < n; ++i)
        W[i] = 0.1 * w[i] + (i == j ? 0.9 : 0.0);
      starts.push_back(W);
    }
    double lowest = std::numeric_limits<double>::infinity();
    for (const std::vector<double>& W : starts)
      lowest = std::min(lowest, stabilityFrom(w, d, W, unstable).tm);
    return lowest;
  }

  // The largest fugacity residual of a two-phase answer, ln(y_i phi_i^V) - ln(x_i phi_i^L).
  double largestResidual(const FlashAnswer& a) {
    mixture_.setState(a.T, a.P);
    const std::vector<double> lv = mixture_.lnPhi(a.y.data(), Root::leastGibbs, nullptr, a.Zv);
    const std::vector<double> ll = mixture_.lnPhi(a.x.data(), Root::leastGibbs, nullptr, a.Zl);
    double r = 0.0;
    for (std::size_t i = 0; i < a.y.size(); ++i)
      r = std::max(r, std::fabs(std::log(a.y[i]) + lv[i] - std::log(a.x[i]) - ll[i]));
    return r;
  }

 private:
  // Newton's method takes up to maxComponents, on derivatives of five
  // directions where no more are needed.
  static constexpr int maxComponents = 8;
  static constexpr int fewComponents = 5;

  Trial stability(const std::vector<double>& z, const std::vector<double>& d,
                  const std::vector<double>& K, bool vapourLike) {
    std::vector<double> W(z.size());
    for (std::size_t i = 0; i < z.size(); ++i)
      W[i] = vapourLike ? z[i] * K[i] : z[i] / K[i];
    return stabilityFrom(z, d, W);
  }

  // lambda / (1 - lambda) of the dominant eigenvalue lambda of the last two
  // substitution steps (Crowe and Nishio), 1 when that would not speed up.
  static double eigenvalueFactor(const std::vector<double>& previous,
                                 const std::vector<double>& step) {
    double ss = 0.0, ps = 0.0;
    for (std::size_t i = 0; i < step.size(); ++i) {
      ss += step[i] * step[i];
      ps += previous[i] * step[i];
    }
    if (ps == 0.0) return 1.0;
    const double lambda = ss / ps;
    if (!(lambda > 0.0 && lambda < 0.99)) return 1.0;
    return 1.0 / (1.0 - lambda);
  }

  // Rachford-Rice: sum z_i (K_i - 1) / (1 + beta (K_i - 1)) = 0 on the open
  // interval where every denominator is positive, by Newton steps kept
  // inside a bisection bracket. False if no root (all K on one side of 1).
  static bool rachfordRice(const std::vector<double>& z, const std::vector<double>& K,
                           double& beta) {
    double Kmax = 0.0, Kmin = std::numeric_limits<double>::infinity();
    for (double k : K) {
      Kmax = std::max(Kmax, k);
      Kmin = std::min(Kmin, k);
    }
    if (!(Kmax > 1.0 && Kmin < 1.0)) return false;
    double lo = 1.0 / (1.0 - Kmax), hi = 1.0 / (1.0 - Kmin);
    if (!(beta > lo && beta < hi)) beta = 0.5 * (lo + hi);
    for (int k = 0; k < 100; ++k) {
      double f = 0.0, df = 0.0;
      for (std::size_t i = 0; i < z.size(); ++i) {
        const double q = 1.0 / (1.0 + beta * (K[i] - 1.0));
        f += z[i] * (K[i] - 1.0) * q;
        df -= z[i] * (K[i] - 1.0) * (K[i] - 1.0) * q * q;
      }
      // f falls with beta.
      (f > 0.0 ? lo : hi) = beta;
      double next = beta - f / df;
      if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
      if (std::fabs(next - beta) <= 1e-15 * std::max(1.0, std::fabs(beta))) {
        beta = next;
        return true;
      }
      beta = next;
    }
    return true;
  }

  static void compositions(const std::vector<double>& z, FlashAnswer& a) {
    const std::size_t n = z.size();
    a.x.resize(n);
    a.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      a.x[i] = z[i] / (1.0 + a.beta * (a.K[i] - 1.0));
      a.y[i] = a.K[i] * a.x[i];
    }
  }

  // Successive substitution from a.K, handing over to Newton on the vapour
  // amounts once the steps are below 1e-6 or after every 25 steps (near a
  // critical point substitution crawls); a Newton solve that fails leaves
  // the substitution to go on. True on a split with 0 < beta < 1.
  bool splitFrom(const std::vector<double>& z, FlashAnswer& a) {
    const std::size_t n = z.size();
    const bool withNewton = n <= maxComponents;
    std::vector<double> step(n), previous(n);
    a.beta = 0.5;
    for (int k = 0; k < 1000; ++k) {
      ++a.iterations;
      if (!rachfordRice(z, a.K, a.beta)) return false;
      compositions(z, a);
      normalise(a.x);
      normalise(a.y);
      const std::vector<double> lv = mixture_.lnPhi(a.y.data(), Root::leastGibbs, &a.Zv);
      const std::vector<double> ll = mixture_.lnPhi(a.x.data(), Root::leastGibbs, &a.Zl);
      double change = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        step[i] = ll[i] - lv[i] - std::log(a.K[i]);
        change = std::max(change, std::fabs(step[i]));
      }
      if (trivial(a.K)) return false;
      const bool inside = a.beta > 0.0 && a.beta < 1.0;
      if (!withNewton && change < 1e-13) return inside;
      if (withNewton && inside && (change < 1e-6 || k % 25 == 24)) {
        FlashAnswer trial = a;
        const bool solved =
            n <= fewComponents ? newton<fewComponents>(z, trial) : newton<maxComponents>(z, trial);
        if (solved && trial.beta > 0.0 && trial.beta < 1.0 && !trivial(trial.K)) {
          a = trial;
          return true;
        }
        a.iterations = trial.iterations;
      }
      double scale = 1.0;
      if (k % 5 == 4) scale = eigenvalueFactor(previous, step);
      for (std::size_t i = 0; i < n; ++i)
        a.K[i] = std::exp(std::log(a.K[i]) + scale * step[i]);
      previous = step;
    }
    return false;
  }

  // K-values all within 1e-4 of 1 in ln: the phases are one.
  static bool trivial(const std::vector<double>& K) {
    for (double k : K)
      if (std::fabs(std::log(k)) >= 1e-4) return false;
    return true;
  }

  // Newton on the vapour amounts v_i (feed 1 kmol): g_i = ln f_i^V - ln f_i^L,
  // Jacobian dg_i/dv_j = d ln f_i^V/dv_j + d ln f_i^L/dl_j, l = z - v.
  template <int directions>
  bool newton(const std::vector<double>& z, FlashAnswer& a) {
    using Grad = Vurex::Dual<double, directions>;
    const std::size_t n = z.size();
    std::vector<double> v(n), l(n);
    for (std::size_t i = 0; i < n; ++i) {
      v[i] = a.beta * a.y[i];
      l[i] = z[i] - v[i];
    }
    std::array<Grad, directions> gv, gl;
    double J[maxComponents][maxComponents + 1];
    for (int it = 0; it < 30; ++it) {
      ++a.iterations;
      for (std::size_t i = 0; i < n; ++i) {
        gv[i] = Grad::variable(v[i], static_cast<int>(i));
        gl[i] = Grad::variable(l[i], static_cast<int>(i));
      }
      const std::vector<Grad> lv = mixture_.lnPhi(gv.data(), Root::leastGibbs, &a.Zv);
      const std::vector<Grad> ll = mixture_.lnPhi(gl.data(), Root::leastGibbs, &a.Zl);
      double V = 0.0, L = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        V += v[i];
        L += l[i];
      }
      double largest = 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        const double g = std::log(v[i] / V) + lv[i].value() - std::log(l[i] / L) - ll[i].value();
        largest = std::max(largest, std::fabs(g));
        for (std::size_t j = 0; j < n; ++j) {
          const int jj = static_cast<int>(j);
          J[i][j] =
              (i == j ? 1.0 / v[i] + 1.0 / l[i] : 0.0) - 1.0 / V - 1.0 / L + lv[i][jj] + ll[i][jj];
        }
        J[i][n] = -g;
      }
      a.beta = V;
      for (std::size_t i = 0; i < n; ++i) {
        a.y[i] = v[i] / V;
        a.x[i] = l[i] / L;
        a.K[i] = a.y[i] / a.x[i];
      }
      if (largest < 1e-13) return true;
      std::vector<double> dv = solve(J, n);
      // A singular Jacobian (a split at its critical point) gives no step:
      // the substitution goes on without Newton.
      for (double d : dv)
        if (!std::isfinite(d)) return false;
      // Keep every amount inside (0, z_i).
      double t = 1.0;
      for (std::size_t i = 0; i < n; ++i) {
        if (v[i] + t * dv[i] <= 0.0) t = 0.9 * v[i] / -dv[i];
        if (l[i] - t * dv[i] <= 0.0) t = 0.9 * l[i] / dv[i];
      }
      for (std::size_t i = 0; i < n; ++i) {
        v[i] += t * dv[i];
        l[i] = z[i] - v[i];
      }
      if (largest < 1e-10 && t == 1.0) {
        double biggest = 0.0;
        for (std::size_t i = 0; i < n; ++i)
          biggest = std::max(biggest, std::fabs(dv[i]) / z[i]);
        if (biggest < 1e-15) return true;
      }
    }
    return largestResidual(a) < 1e-11;
  }

  // Gaussian elimination with partial pivoting of the augmented n x (n+1) system.
  static std::vector<double> solve(double (*J)[maxComponents + 1], std::size_t n) {
    for (std::size_t c = 0; c < n; ++c) {
      std::size_t p = c;
      for (std::size_t r = c + 1; r < n; ++r)
        if (std::fabs(J[r][c]) > std::fabs(J[p][c])) p = r;
      if (p != c)
        for (std::size_t k = 0; k <= n; ++k)
          std::swap(J[c][k], J[p][k]);
      for (std::size_t r = c + 1; r < n; ++r) {
        const double f = J[r][c] / J[c][c];
        for (std::size_t k = c; k <= n; ++k)
          J[r][k] -= f * J[c][k];
      }
    }
    std::vector<double> s(n);
    for (std::size_t c = n; c-- > 0;) {
      double r = J[c][n];
      for (std::size_t k = c + 1; k < n; ++k)
        r -= J[c][k] * s[k];
      s[c] = r / J[c][c];
    }
    return s;
  }

  static void normalise(std::vector<double>& v) {
    double s = 0.0;
    for (double x : v)
      s += x;
    for (double& x : v)
      x /= s;
  }

  FlashAnswer& single(const std::vector<double>& z, double Z, FlashAnswer& a) {
    const auto mix = mixture_.mix(z.data());
    const std::vector<double> roots = mixture_.roots(mix.A, mix.B);
    a.twoPhase = false;
    a.singleLiquid = roots.size() > 1 && Z == roots.front();
    a.beta = a.singleLiquid ? 0.0 : 1.0;
    a.x = z;
    a.y = z;
    a.K.assign(z.size(), 1.0);
    a.Zv = a.Zl = Z;
    a.H = mixture_.idealEnthalpy(z) + mixture_.residualEnthalpy(z, Z);
    a.S = mixture_.idealEntropy(z) + mixture_.residualEntropy(z, Z);
    a.converged = true;
    return a;
  }

  FlashAnswer& finish(FlashAnswer& a) {
    a.twoPhase = true;
    a.H = a.beta * (mixture_.idealEnthalpy(a.y) + mixture_.residualEnthalpy(a.y, a.Zv)) +
          (1.0 - a.beta) * (mixture_.idealEnthalpy(a.x) + mixture_.residualEnthalpy(a.x, a.Zl));
    a.S = a.beta * (mixture_.idealEntropy(a.y) + mixture_.residualEntropy(a.y, a.Zv)) +
          (1.0 - a.beta) * (mixture_.idealEntropy(a.x) + mixture_.residualEntropy(a.x, a.Zl));
    a.converged = true;
    return a;
  }

  FlashAnswer search(double P, double target, const std::vector<double>& z, double T0,
                     bool entropy) {
    const auto residual = [&](const FlashAnswer& a) { return (entropy ? a.S : a.H) - target; };
    FlashAnswer a = pt(T0, P, z);
    int iterations = a.iterations;
    double r = residual(a);
    mixture_.setState(T0, P);
    const double scale =
        entropy ? std::max(std::fabs(target), gasConstant)
                : std::max(std::fabs(target - mixture_.formationEnthalpy(z)), gasConstant * T0);
    double Tprev = T0, rprev = r;
    // First step by the ideal gas's heat capacity.
    const double cp = mixture_.idealCp(z);
    double T = T0 - (entropy ? r * T0 : r) / cp;
    double lo = 0.0, hi = 0.0, rlo = 0.0, rhi = 0.0;
    bool bracketed = false;
    int side = 0; // Illinois: the end kept twice in a row
    for (int k = 0; k < 200; ++k) {
      T = std::clamp(T, Tprev - 50.0, Tprev + 50.0);
      T = std::max(T, 20.0);
      FlashAnswer next = pt(T, P, z, &a);
      iterations += next.iterations;
      const double rn = residual(next);
      a = next;
      if (std::fabs(rn) <= 1e-12 * scale || std::fabs(T - Tprev) <= 1e-13 * T) break;
      // H and S rise with T: a sign change brackets the answer.
      if (!bracketed && (rn > 0.0) != (rprev > 0.0)) {
        bracketed = true;
        lo = rn < 0.0 ? T : Tprev;
        rlo = rn < 0.0 ? rn : rprev;
        hi = rn < 0.0 ? Tprev : T;
        rhi = rn < 0.0 ? rprev : rn;
      } else if (bracketed) {
        if (rn < 0.0) {
          lo = T;
          rlo = rn;
          if (side == -1) rhi *= 0.5;
          side = -1;
        } else {
          hi = T;
          rhi = rn;
          if (side == 1) rlo *= 0.5;
          side = 1;
        }
      }
      double Tn;
      if (bracketed) {
        Tn = lo - rlo * (hi - lo) / (rhi - rlo);
        if (!(Tn > lo && Tn < hi)) Tn = 0.5 * (lo + hi);
      } else {
        const double slope = (rn - rprev) / (T - Tprev);
        Tn = slope > 0.0 ? T - rn / slope : T - (entropy ? rn * T : rn) / cp;
      }
      Tprev = T;
      rprev = rn;
      T = Tn;
    }
    a.iterations = iterations;
    a.converged = std::fabs(residual(a)) <= 1e-9 * scale;
    return a;
  }

  CubicMixture mixture_;
};

} // namespace textbook
