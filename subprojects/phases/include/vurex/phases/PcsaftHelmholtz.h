#pragma once
// Phase::PcsaftHelmholtz: the reduced residual Helmholtz energy of a PC-SAFT
// mixture (2001, without association),
//   a_res(T, rho, x) = A_res / (N k T) = a_hc + a_disp,
// written once over any number type with the arithmetic of double, so that a
// dual number seeded in T, rho and the fractions x_i gives every property and
// derivative of the model from this one function.
//
// Units: T in K, rho the number density of molecules in A^-3, x the
// composition as given (not normalised: the fractions are variables of their
// own). Notation as published:
//   d_i     = sigma_i (1 - 0.12 exp(-3 eps_i / k T))      segment diameter [A]
//   zeta_n  = (pi/6) rho sum_i x_i m_i d_i^n,  n = 0..3   (eta = zeta_3)
//   mbar    = sum_i x_i m_i
//   a_hs    = [3 zeta_1 zeta_2 / (1-eta) + zeta_2^3 / (eta (1-eta)^2)
//              + (zeta_2^3 / eta^2 - zeta_0) ln(1-eta)] / zeta_0
//   g_ii    = 1/(1-eta) + (d_i/2) 3 zeta_2/(1-eta)^2 + (d_i/2)^2 2 zeta_2^2/(1-eta)^3
//   a_hc    = mbar a_hs - sum_i x_i (m_i - 1) ln g_ii
//   I1, I2  = sum_l a_l(mbar) eta^l, sum_l b_l(mbar) eta^l
//   C1      = [1 + mbar (8 eta - 2 eta^2)/(1-eta)^4
//              + (1 - mbar)(20 eta - 27 eta^2 + 12 eta^3 - 2 eta^4)/((1-eta)(2-eta))^2]^-1
//   m2es3   = sum_ij x_i x_j m_i m_j (eps_ij / k T) sigma_ij^3,  m2e2s3 likewise squared
//   a_disp  = -2 pi rho I1 m2es3 - pi rho mbar C1 I2 m2e2s3
// with eps_ij = (1 - k_ij) sqrt(eps_i eps_j), sigma_ij = (sigma_i + sigma_j)/2.
// pi is 3.14159265359, the value the model was fitted and tested with.
//
// Source: J. Gross and G. Sadowski, Perturbed-Chain SAFT: An Equation of State
// Based on a Perturbation Theory for Chain Molecules, Ind. Eng. Chem. Res.
// 40, 1244 (2001); the universal constants of its Table 1 (PcsaftUniversal.h).
//
// Arrangement for cost (the numbers are the same): what depends on T and x
// alone is formed once per mixture (Mixture), including the hard-sphere and
// contact coefficient of a_hs and g_ii in zetat_n = zeta_n / rho; what
// depends on eta alone (its ratios, ln(1-eta), the polynomials of I1, I2 and
// C1) is formed on a number in eta alone and carried over to the full number
// by its derivatives in eta (Vurex::Series), so that a density evaluation
// spends its full-width products only where T, rho and x meet. Each ln g_ii
// depends on T (through d_i) and on the contact term c = (zetat2 / zetat3)
// eta/(1-eta) alone: it is formed on a number in T and c alone and taken to
// every variable by the chain rule through c (at a plain temperature, carried
// over from its derivatives in c).
//
// Nothing is checked: zero parameters, eta = 0 or eta >= 1 give not-a-number.

#include "vurex/phases/PcsaftParameters.h"
#include "vurex/phases/PcsaftUniversal.h"

#include "vurex/value/Dual.h"
#include "vurex/value/Hyperdual.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace Phase {

class PcsaftHelmholtz {
  // Of a temperature as a hyper-dual number in T over a dual number in
  // every variable: the same in T alone (below).
  template <class Temperature, class = void>
  struct TemperatureAlone;

 public:
  static constexpr int NC = PcsaftParameters::NC;
  // Of two dual numbers, one a level of the other, a hyper-dual number over
  // the same coefficients in fewer directions or the same type, the outer
  // or wider one.
  template <class A, class B>
  using Higher =
      std::conditional_t<Vurex::IsLowerDual<B, A>::value || Vurex::IsNarrowerHyperdual<B, A>::value,
                         A, B>;
  static constexpr double pi = 3.14159265359;
  static constexpr double avogadro = 6.022045e23;            // 1/mol
  static constexpr double boltzmann = 8.31441 / 6.022045e23; // J/K
  // From a number density in A^-3 to kmol/m3: A^3 to m3, molecules per mol,
  // mol per kmol.
  static constexpr double perKmol = 1e-30 * avogadro * 1000.0;
  static constexpr double gasConstant = boltzmann * avogadro * 1000.0; // J/(kmol K)

  // Copies the process-wide parameter tables (PcsaftParameters) for their
  // first ncomp components; whether they differ from the last load.
  bool load();
  // Whether the first n numbers of a and b agree bit for bit (the same bits
  // give the same results): one block compare in place of a branch per
  // number, for the checks of every precompute and every density step.
  static bool sameBits(const double* a, const double* b, int n) {
    return std::memcmp(a, b, sizeof(double) * static_cast<std::size_t>(n)) == 0;
  }

  // m_i [-].
  double segments(int i) const { return m_[i]; }
  // (1 - k_ij) sqrt(eps_i eps_j) / k [K], k_ij as stored.
  double crossEnergy(int i, int j) const { return epsij_[i][j]; }

  // a_res at temperature T, number density rho and composition x[0..n-1].
  // T, rho and the fractions may each be of a lower level of one nested dual
  // (when no second derivatives by them are wanted): what depends on them
  // alone then costs that level's arithmetic only. The result is of the
  // highest of the three types.
  template <class Temperature, class Density, class Fraction>
  Higher<Higher<Temperature, Density>, Fraction>
  operator()(const Temperature& T, const Density& rho, const Fraction* x) const {
    return (*this)(rho, mixture(T, x));
  }

  // What a_res takes from T and the composition alone, to be kept while
  // only the density changes (as in a search for a density root).
  template <class Temperature, class Fraction>
  struct Mixture {
    using Segment = Higher<Temperature, Fraction>;
    Fraction x[NC];
    Segment zetat[4]; // (pi/6) sum_i x_i m_i d_i^n, n = 0..3
    Fraction mbar;
    Fraction chainSegments; // sum_i x_i (m_i - 1)
    // With zeta_n = rho zetat[n], a_hs = hsFirst eta/(1-eta) + hsSecond
    // eta/(1-eta)^2 + (hsSecond - 1) ln(1-eta), and g_ii = (1 + z)(1 + 2z)/(1-eta)
    // with z = radius[i] contact eta/(1-eta): what of a_hc depends on T and x
    // alone.
    Segment hsFirst;        // 3 zetat1 zetat2 / (zetat0 zetat3)
    Segment hsSecond;       // zetat2^3 / (zetat0 zetat3^2)
    Segment contact;        // zetat2 / zetat3
    Temperature radius[NC]; // d_i / 2
    // When the temperature carries nothing but T, the radii as numbers in T
    // alone, which multiply a full number at a fraction of the cost.
    bool temperatureAlone = false;
    typename TemperatureAlone<Temperature>::Narrow radiusAlone[NC];
    // a_l(mbar) = a_0l + weight1 a_1l + weight2 a_2l, b_l alike.
    Fraction weight1;        // 1 - 1/mbar
    Fraction weight2;        // (1 - 1/mbar)(1 - 2/mbar)
    Segment m2es3T, m2e2s3T; // m2es3 / T, m2e2s3 / T^2
  };
  template <class Temperature, class Fraction>
  Mixture<Temperature, Fraction> mixture(const Temperature& T, const Fraction* x) const {
    Mixture<Temperature, Fraction> mix;
    mixture(T, x, mix);
    return mix;
  }
  // The same into mix, which a caller keeping the mixture need not copy.
  template <class Temperature, class Fraction>
  void mixture(const Temperature& T, const Fraction* x, Mixture<Temperature, Fraction>& mix) const;
  // a_res at the number density rho of a mixture. The mixture's
  // temperature-dependent parts may be a hyper-dual number in fewer
  // directions than rho (T alone, where rho adds the density).
  template <class Density, class Temperature, class Fraction>
  Higher<Density, Higher<Temperature, Fraction>>
  operator()(const Density& rho, const Mixture<Temperature, Fraction>& mix) const;

 private:
  // Of a temperature as a hyper-dual number in T over a dual number in
  // every variable: the same in T as the inner direction 0 alone (Narrow),
  // whether T carries nothing in the other inner directions, and the two
  // conversions. Other types are their own Narrow.
  template <class Temperature, class>
  struct TemperatureAlone {
    using Narrow = Temperature;
  };
  template <int N>
  struct TemperatureAlone<Vurex::Hyperdual<Vurex::Dual<double, N>, 1>, std::enable_if_t<(N > 1)>> {
    using Wide = Vurex::Hyperdual<Vurex::Dual<double, N>, 1>;
    using Narrow = Vurex::Hyperdual<Vurex::Dual<double, 1>, 1>;
    static bool alone(const Wide& T) {
      for (int k = 1; k < N; ++k)
        if (T.value()[k] != 0.0 || T[0][k] != 0.0 || T.hessian(0, 0)[k] != 0.0) return false;
      return true;
    }
    static Vurex::Dual<double, 1> narrow(const Vurex::Dual<double, N>& u) {
      Vurex::Dual<double, 1> r(u.value());
      r[0] = u[0];
      return r;
    }
    static Vurex::Dual<double, N> widen(const Vurex::Dual<double, 1>& u) {
      Vurex::Dual<double, N> r(u.value());
      r[0] = u[0];
      return r;
    }
    static Narrow narrow(const Wide& T) {
      Narrow r(narrow(T.value()));
      r[0] = narrow(T[0]);
      r.hessian(0, 0) = narrow(T.hessian(0, 0));
      return r;
    }
    static Wide widen(const Narrow& u) {
      Wide r(widen(u.value()));
      r[0] = widen(u[0]);
      r.hessian(0, 0) = widen(u.hessian(0, 0));
      return r;
    }
    // The products of a number and one of T alone as with the latter
    // widened, without the products by its inner directions beyond 0 (all 0).
    using Inner = Vurex::Dual<double, N>;
    using One = Vurex::Dual<double, 1>;
    static Inner times(const Inner& u, const One& v) {
      Inner r(u.value() * v.value());
      r[0] = u[0] * v.value() + u.value() * v[0];
      for (int k = 1; k < N; ++k)
        r[k] = u[k] * v.value();
      return r;
    }
    static Inner times(const One& u, const Inner& v) {
      Inner r(u.value() * v.value());
      r[0] = u[0] * v.value() + u.value() * v[0];
      for (int k = 1; k < N; ++k)
        r[k] = u.value() * v[k];
      return r;
    }
    static Wide times(const Narrow& u, const Inner& c) {
      Wide r(times(u.value(), c));
      r[0] = times(u[0], c);
      r.hessian(0, 0) = times(u.hessian(0, 0), c);
      return r;
    }
    using Full = Vurex::Hyperdual<Inner, 2>;
    // The unscaled segment sums sum_i x_i m_i d_i^n, n = 1..3, and sum_i x_i m_i
    // of diameters d of T alone and fractions each a variable of its own (one
    // inner direction, beyond T's, at 1), as segmentSums's products form them
    // but without their products by 0: the entries in T are those of the
    // products in T alone, the one in x_i those of the products of d_i's
    // values. Whether the fractions are such variables.
    static bool variablesSum(const Narrow* d, const Inner* x, const double* m, int n, Inner& zetat0,
                             Wide (&zetat)[4]) {
      int direction[NC];
      for (int i = 0; i < n; ++i) {
        direction[i] = -1;
        for (int k = 0; k < N; ++k) {
          if (x[i][k] == 0.0) continue;
          if (x[i][k] != 1.0 || k == 0 || direction[i] >= 0) return false;
          direction[i] = k;
        }
        if (direction[i] < 0) return false;
      }
      using Values = Vurex::Hyperdual<double, 1>;
      for (int i = 0; i < n; ++i) {
        const Inner xm = x[i] * m[i];
        zetat0 += xm;
        const Values values = valuesOf(d[i]);
        Narrow inT = d[i];
        inT *= xm.value();
        Values inX = values;
        inX *= m[i];
        for (int power = 1; power < 4; ++power) {
          if (power > 1) {
            inT *= d[i];
            inX *= values;
          }
          add(zetat[power], inT, inX, direction[i]);
        }
      }
      return true;
    }
    // The values of v's parts in T.
    static Vurex::Hyperdual<double, 1> valuesOf(const Narrow& v) {
      Vurex::Hyperdual<double, 1> r(v.value().value());
      r[0] = v[0].value();
      r.hessian(0, 0) = v.hessian(0, 0).value();
      return r;
    }
    // u += the number whose entries in T are those of inT and whose entry in
    // inner direction k is inX, every other entry 0.
    static void add(Wide& u, const Narrow& inT, const Vurex::Hyperdual<double, 1>& inX, int k) {
      const auto addTo = [k](Inner& w, const One& t, double along) {
        w.value() += t.value();
        w[0] += t[0];
        w[k] += along;
      };
      addTo(u.value(), inT.value(), inX.value());
      addTo(u[0], inT[0], inX[0]);
      addTo(u.hessian(0, 0), inT.hessian(0, 0), inX.hessian(0, 0));
    }
    // A function y of r, a number of T alone, and of an intermediate c of
    // every variable, worked in the inner directions of r (T) and c alone
    // (Through) and then taken to Full by the chain rule through c: inner
    // direction k of y is its direction through r (k = 0) plus its slope in
    // c times c's direction k, each with its (T, rho) derivatives.
    using Through = Vurex::Hyperdual<Vurex::Dual<double, 2>, 2>;
    using Column = Vurex::Hyperdual<double, 2>;
    // c as the intermediate: its (T, rho) parts, the variable of inner
    // direction 1.
    static Through intermediate(const Full& c) {
      using D2 = Vurex::Dual<double, 2>;
      Through r(D2::variable(c.value().value(), 1));
      r[0] = D2(c[0].value());
      r[1] = D2(c[1].value());
      r.hessian(0, 0) = D2(c.hessian(0, 0).value());
      r.hessian(0, 1) = D2(c.hessian(0, 1).value());
      r.hessian(1, 1) = D2(c.hessian(1, 1).value());
      return r;
    }
    // v of T alone in inner direction 0.
    static Vurex::Hyperdual<Vurex::Dual<double, 2>, 1> through(const Narrow& v) {
      const auto inner = [](const One& u) {
        Vurex::Dual<double, 2> r(u.value());
        r[0] = u[0];
        return r;
      };
      Vurex::Hyperdual<Vurex::Dual<double, 2>, 1> r(inner(v.value()));
      r[0] = inner(v[0]);
      r.hessian(0, 0) = inner(v.hessian(0, 0));
      return r;
    }
    // Inner direction k of y's (T, rho) parts.
    static Column column(const Through& y, int k) {
      Column r(y.value()[k]);
      r[0] = y[0][k];
      r[1] = y[1][k];
      r.hessian(0, 0) = y.hessian(0, 0)[k];
      r.hessian(0, 1) = y.hessian(0, 1)[k];
      r.hessian(1, 1) = y.hessian(1, 1)[k];
      return r;
    }
    static Full lift(const Through& y, const Full& c) {
      Full r = c; // every inner direction: the slope in c times c's
      r *= column(y, 1);
      const Column direct = column(y, 0);
      const auto set = [](Inner& u, const Vurex::Dual<double, 2>& v, double alongT) {
        u.value() = v.value();
        u[0] += alongT;
      };
      set(r.value(), y.value(), direct.value());
      set(r[0], y[0], direct[0]);
      set(r[1], y[1], direct[1]);
      set(r.hessian(0, 0), y.hessian(0, 0), direct.hessian(0, 0));
      set(r.hessian(0, 1), y.hessian(0, 1), direct.hessian(0, 1));
      set(r.hessian(1, 1), y.hessian(1, 1), direct.hessian(1, 1));
      return r;
    }
    static Wide times(const Wide& u, const Narrow& v) {
      Wide r;
      r.hessian(0, 0) = (times(u.hessian(0, 0), v.value()) + times(u[0], v[0])) +
                        (times(u[0], v[0]) + times(u.value(), v.hessian(0, 0)));
      r[0] = times(u[0], v.value()) + times(u.value(), v[0]);
      r.value() = times(u.value(), v.value());
      return r;
    }
  };
  // aHc -= sum_i x_i (m_i - 1) ln(1 + z_i (3 + 2 z_i)), z_i = radius_i contact,
  // term by term.
  template <class Number, class Temperature, class Fraction>
  void subtractChains(const Mixture<Temperature, Fraction>& mix, const Number& contact,
                      Number& aHc) const;
  // Steps of a_res, always inlined into it (the density search's cost
  // depends on how it is compiled). The powers eta^l of the
  // jet e in eta and the sums sum_l a_ql eta^l, sum_l b_ql eta^l, from which
  // I_1 = sum_q weight_q sumA[q] (weight_0 = 1) and I_2 alike.
  template <class Jet>
  [[gnu::always_inline]] inline static void
  polynomials(const Jet& e, Jet (&eL)[PcsaftUniversal::nl], Jet (&sumA)[PcsaftUniversal::nq],
              Jet (&sumB)[PcsaftUniversal::nq]);
  // The coefficients of I_1, I_2 and the denominator of C1 in the series
  // in eta, their derivatives in eta weighted by the fractions' coefficients.
  template <class Series, class Jet, class Coefficients, class Temperature, class Fraction>
  [[gnu::always_inline]] inline static void
  dispersionCoefficients(const Series& series, const Jet (&sumA)[PcsaftUniversal::nq],
                         const Jet (&sumB)[PcsaftUniversal::nq], const Jet& chainC1,
                         const Jet& atomC1, const Mixture<Temperature, Fraction>& mix,
                         Coefficients& cI1, Coefficients& cI2, Coefficients& cC1);
  // d_i = sigma_i (1 - 0.12 exp(-3 eps_i / k T)).
  template <class Temperature>
  void diameters(const Temperature& T, Temperature* d) const;
  // d_i and zetat[n] = (pi/6) sum_i x_i m_i d_i^n, so that zeta_n = rho zetat[n];
  // zetat[0], which does not depend on T, in zetat0 of the fractions' type.
  template <class Number, class Temperature, class Fraction>
  void segmentSums(const Temperature& T, const Fraction* x, Temperature* d, Fraction& zetat0,
                   Number (&zetat)[4]) const;
  // sum_ij x_i x_j w_ij over the components, S = w + w^T. With the fractions
  // dual numbers over plain values, the sum is (1/2) x^T S x and its
  // derivatives come from S directly (gradient sum_i (S x)_i dx_i, second
  // derivatives adding sum_ij S_ij dx_i dx_j^T), at a fraction of the cost
  // of the products.
  template <class Fraction>
  Fraction quadraticSum(const Fraction* x, const double (&w)[NC][NC],
                        const double (&S)[NC][NC]) const;
  template <int K>
  Vurex::Dual<double, K> quadraticSum(const Vurex::Dual<double, K>* x, const double (&w)[NC][NC],
                                      const double (&S)[NC][NC]) const;
  template <int K>
  Vurex::Hyperdual<double, K> quadraticSum(const Vurex::Hyperdual<double, K>* x,
                                           const double (&w)[NC][NC],
                                           const double (&S)[NC][NC]) const;
  // The same with the fractions the variables themselves (x_i that of
  // direction i, as the composition's derivatives seed them).
  template <int K>
  Vurex::Hyperdual<double, K> variablesQuadraticSum(const Vurex::Hyperdual<double, K>* x,
                                                    const double (&S)[NC][NC]) const;

  // With the fractions the variables themselves (areTheVariables), the
  // unscaled segment sums of the diameters d as segmentSums forms them, the
  // products by 0 and 1 left out; whether they are.
  template <class Fraction, class Number>
  bool variablesSum(const double*, const Fraction*, Fraction&, Number (&)[4]) const {
    return false;
  }
  template <int K>
  bool variablesSum(const double* d, const Vurex::Hyperdual<double, K>* x,
                    Vurex::Hyperdual<double, K>& zetat0,
                    Vurex::Hyperdual<double, K> (&zetat)[4]) const {
    if (!areTheVariables(x)) return false;
    for (int i = 0; i < n_; ++i) {
      const double xm = x[i].value() * m_[i];
      zetat0.value() += xm;
      zetat0[i] = m_[i];
      double term = xm * d[i], slope = m_[i] * d[i]; // x_i m_i d_i^n and its slope
      for (int n = 1; n < 4; ++n) {
        if (n > 1) {
          term *= d[i];
          slope *= d[i];
        }
        zetat[n].value() += term;
        zetat[n][i] = slope;
      }
    }
    return true;
  }
  // Whether x[0..n-1] are the variables of directions 0..n-1 themselves.
  template <int K>
  bool areTheVariables(const Vurex::Hyperdual<double, K>* x) const {
    if (n_ > K) return false;
    double off = 0.0; // the sum of every departure, not-a-number if any is
    for (int i = 0; i < n_; ++i) {
#pragma GCC unroll 16
      for (int k = 0; k < K; ++k)
        off += std::abs(x[i][k] - (k == i ? 1.0 : 0.0));
#pragma GCC unroll 16
      for (int k = 0; k < K; ++k)
#pragma GCC unroll 16
        for (int l = k; l < K; ++l)
          off += std::abs(x[i].hessian(k, l));
    }
    return off == 0.0;
  }

  bool loaded_ = false;
  int n_ = 0;
  double m_[NC] = {};
  double sigma_[NC] = {};
  double epsk_[NC] = {};
  double kij_[NC][NC] = {};
  double epsij_[NC][NC] = {};
  // m_i m_j (eps_ij / k) sigma_ij^3 [K A^3] and m_i m_j (eps_ij / k)^2 sigma_ij^3 [K2 A^3].
  double mes3_[NC][NC] = {};
  double me2s3_[NC][NC] = {};
  double mes3Pair_[NC][NC] = {}; // mes3_ + its transpose
  double me2s3Pair_[NC][NC] = {};
};

inline bool PcsaftHelmholtz::load() {
  using P = PcsaftParameters;
  bool same = loaded_ && n_ == P::ncomp && sameBits(m_, P::m, n_) &&
              sameBits(sigma_, P::sigma, n_) && sameBits(epsk_, P::epsk, n_);
  for (int i = 0; same && i < n_; ++i)
    same = sameBits(kij_[i], P::kij[i], n_);
  if (same) return false;
  loaded_ = true;
  n_ = P::ncomp;
  for (int i = 0; i < n_; ++i) {
    m_[i] = P::m[i];
    sigma_[i] = P::sigma[i];
    epsk_[i] = P::epsk[i];
  }
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j) {
      kij_[i][j] = P::kij[i][j];
      const double s = (sigma_[i] + sigma_[j]) / 2.0;
      const double e = (1.0 - P::kij[i][j]) * std::sqrt(epsk_[i] * epsk_[j]);
      epsij_[i][j] = e;
      mes3_[i][j] = m_[i] * m_[j] * e * s * s * s;
      me2s3_[i][j] = m_[i] * m_[j] * e * e * s * s * s;
    }
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j) {
      mes3Pair_[i][j] = mes3_[i][j] + mes3_[j][i];
      me2s3Pair_[i][j] = me2s3_[i][j] + me2s3_[j][i];
    }
  return true;
}

template <class Number, class Temperature, class Fraction>
void PcsaftHelmholtz::segmentSums(const Temperature& T, const Fraction* x, Temperature* d,
                                  Fraction& zetat0, Number (&zetat)[4]) const {
  zetat0 = 0.0;
  for (Number& z : zetat)
    z = 0.0;
  const auto sum = [&](const auto* diameter, auto times) {
    for (int i = 0; i < n_; ++i) {
      const Fraction xm = x[i] * m_[i];
      zetat0 += xm;
      Number term = times(diameter[i], xm); // x_i m_i d_i^n, n = 1..3
      zetat[1] += term;
      for (int n = 2; n < 4; ++n) {
        term = times(term, diameter[i]);
        zetat[n] += term;
      }
    }
  };
  // d_i depends on T alone: when T carries nothing in its other inner
  // directions, d_i and its products are worked in that one direction.
  using Alone = TemperatureAlone<Temperature>;
  if constexpr (!std::is_same_v<typename Alone::Narrow, Temperature> &&
                std::is_same_v<Number, Temperature>) {
    if (Alone::alone(T)) {
      typename Alone::Narrow narrow[NC];
      diameters(Alone::narrow(T), narrow);
      for (int i = 0; i < n_; ++i)
        d[i] = Alone::widen(narrow[i]);
      if (!Alone::variablesSum(narrow, x, m_, n_, zetat0, zetat))
        sum(narrow, [](const auto& u, const auto& v) { return Alone::times(u, v); });
    } else {
      diameters(T, d);
      sum(d, [](const auto& u, const auto& v) { return u * v; });
    }
  } else {
    diameters(T, d);
    bool summed = false;
    if constexpr (std::is_same_v<Temperature, double>) summed = variablesSum(d, x, zetat0, zetat);
    if (!summed) sum(d, [](const auto& u, const auto& v) { return u * v; });
  }
  zetat0 = zetat0 * (pi / 6.0);
  for (int n = 1; n < 4; ++n)
    zetat[n] = zetat[n] * (pi / 6.0);
}

template <class Temperature>
void PcsaftHelmholtz::diameters(const Temperature& T, Temperature* d) const {
  const Temperature invT = 1.0 / T;
  for (int i = 0; i < n_; ++i)
    d[i] = sigma_[i] * (1.0 - 0.12 * exp(-3.0 * epsk_[i] * invT));
}

template <class Fraction>
Fraction PcsaftHelmholtz::quadraticSum(const Fraction* x, const double (&w)[NC][NC],
                                       const double (&)[NC][NC]) const {
  Fraction sum = 0.0;
  for (int i = 0; i < n_; ++i) {
    Fraction row = 0.0;
    for (int j = 0; j < n_; ++j)
      row += x[j] * w[i][j];
    sum += x[i] * row;
  }
  return sum;
}

template <int K>
Vurex::Dual<double, K> PcsaftHelmholtz::quadraticSum(const Vurex::Dual<double, K>* x,
                                                     const double (&)[NC][NC],
                                                     const double (&S)[NC][NC]) const {
  Vurex::Dual<double, K> sum(0.0);
  for (int i = 0; i < n_; ++i) {
    double sx = 0.0; // (S x)_i
    for (int j = 0; j < n_; ++j)
      sx += S[i][j] * x[j].value();
    sum.value() += 0.5 * x[i].value() * sx;
    for (int k = 0; k < K; ++k)
      sum[k] += sx * x[i][k];
  }
  return sum;
}

template <int K>
Vurex::Hyperdual<double, K> PcsaftHelmholtz::quadraticSum(const Vurex::Hyperdual<double, K>* x,
                                                          const double (&)[NC][NC],
                                                          const double (&S)[NC][NC]) const {
  if (areTheVariables(x)) return variablesQuadraticSum(x, S);
  constexpr int k1 = K > 0 ? K : 1;
  double xv[NC], sx[NC];          // x_i, (S x)_i
  double dx[NC][k1], sdx[NC][k1]; // dx_i / dk, sum_j S_ij dx_j / dk
  double value = 0.0;
  for (int i = 0; i < n_; ++i) {
    xv[i] = x[i].value();
#pragma GCC unroll 16
    for (int k = 0; k < K; ++k)
      dx[i][k] = x[i][k];
  }
  // Row by row, each direction's sum in the order of j, with the directions
  // innermost so that their fixed-length loops vectorise.
  for (int i = 0; i < n_; ++i) {
    double s = 0.0;
    double t[k1] = {};
    for (int j = 0; j < n_; ++j) {
      const double Sij = S[i][j];
      s += Sij * xv[j];
#pragma GCC unroll 16
      for (int k = 0; k < K; ++k)
        t[k] += Sij * dx[j][k];
    }
    value += 0.5 * xv[i] * s;
    sx[i] = s;
#pragma GCC unroll 16
    for (int k = 0; k < K; ++k)
      sdx[i][k] = t[k];
  }
  // sum_i (S x)_i x_i carries the gradient and the fractions' own second
  // derivatives; its value is twice the sum's.
  Vurex::Hyperdual<double, K> sum(0.0);
  for (int i = 0; i < n_; ++i)
    sum += sx[i] * x[i];
  sum.value() = value;
  for (int k = 0; k < K; ++k) {
    double h[k1] = {};
    for (int i = 0; i < n_; ++i)
#pragma GCC unroll 16
      for (int l = k; l < K; ++l)
        h[l] += dx[i][k] * sdx[i][l];
    for (int l = k; l < K; ++l)
      sum.hessian(k, l) += h[l];
  }
  return sum;
}

// The gradient is S x and the Hessian S: the numbers of the general
// quadraticSum without its products by 0 and 1.
template <int K>
Vurex::Hyperdual<double, K>
PcsaftHelmholtz::variablesQuadraticSum(const Vurex::Hyperdual<double, K>* x,
                                       const double (&S)[NC][NC]) const {
  Vurex::Hyperdual<double, K> sum(0.0);
  double value = 0.0;
  for (int i = 0; i < n_; ++i) {
    double s = 0.0;
    for (int j = 0; j < n_; ++j)
      s += S[i][j] * x[j].value();
    value += 0.5 * x[i].value() * s;
    sum[i] = s;
    for (int j = i; j < n_; ++j)
      sum.hessian(i, j) = S[i][j];
  }
  sum.value() = value;
  return sum;
}

template <class Temperature, class Fraction>
void PcsaftHelmholtz::mixture(const Temperature& T, const Fraction* x,
                              Mixture<Temperature, Fraction>& mix) const {
  using Segment = Higher<Temperature, Fraction>;
  for (int i = 0; i < n_; ++i)
    mix.x[i] = x[i];
  Temperature d[NC];
  Fraction zetat0;
  segmentSums<Segment>(T, x, d, zetat0, mix.zetat);
  mix.zetat[0] = zetat0;
  mix.mbar = zetat0 * (6.0 / pi);
  mix.chainSegments = 0.0;
  for (int i = 0; i < n_; ++i)
    mix.chainSegments += x[i] * (m_[i] - 1.0);
  const Segment ratio = mix.zetat[2] / mix.zetat[3];
  mix.hsFirst = 3.0 * mix.zetat[1] * ratio / zetat0;
  mix.hsSecond = ratio * ratio * mix.zetat[2] / zetat0;
  mix.contact = ratio;
  for (int i = 0; i < n_; ++i)
    mix.radius[i] = d[i] * 0.5;
  using Alone = TemperatureAlone<Temperature>;
  if constexpr (!std::is_same_v<typename Alone::Narrow, Temperature>) {
    mix.temperatureAlone = Alone::alone(T);
    if (mix.temperatureAlone)
      for (int i = 0; i < n_; ++i)
        mix.radiusAlone[i] = Alone::narrow(d[i]) * 0.5;
  }

  mix.weight1 = 1.0 - 1.0 / mix.mbar;
  mix.weight2 = mix.weight1 * (1.0 - 2.0 / mix.mbar);
  const Fraction m2es3 = quadraticSum(x, mes3_, mes3Pair_);
  const Fraction m2e2s3 = quadraticSum(x, me2s3_, me2s3Pair_);
  if constexpr (!std::is_same_v<typename Alone::Narrow, Temperature>) {
    if (mix.temperatureAlone) { // 1/T in T alone
      const typename Alone::Narrow invT = 1.0 / Alone::narrow(T);
      mix.m2es3T = Alone::times(invT, m2es3);
      mix.m2e2s3T = Alone::times(invT * invT, m2e2s3);
      return;
    }
  }
  const Temperature invT = 1.0 / T;
  mix.m2es3T = m2es3 * invT;
  mix.m2e2s3T = m2e2s3 * (invT * invT);
}

template <class Number, class Temperature, class Fraction>
void PcsaftHelmholtz::subtractChains(const Mixture<Temperature, Fraction>& mix,
                                     const Number& contact, Number& aHc) const {
  using std::log;
  const auto chainLog = [](const auto& z) { // ln(1 + z (3 + 2 z))
    auto g = z;
    g *= 2.0;
    g += 3.0;
    g *= z;
    g += 1.0;
    return log(g);
  };
  using Alone = TemperatureAlone<Temperature>;
  if constexpr (std::is_same_v<Temperature, double>) {
    // Radii of plain numbers: each ln g_ii a function of the contact term
    // alone, carried over from its derivatives in it.
    const Vurex::Series<Number> overContact(contact);
    const auto c = overContact.variable();
    for (int i = 0; i < n_; ++i) {
      if (m_[i] == 1.0) continue; // a single segment forms no chain
      Number chain = overContact(chainLog(mix.radius[i] * c));
      chain *= mix.x[i] * (m_[i] - 1.0);
      aHc -= chain;
    }
    return;
  } else if constexpr (!std::is_same_v<typename Alone::Narrow, Temperature>) {
    if constexpr (std::is_same_v<Number, typename Alone::Full>) {
      // Radii of T alone: each ln g_ii worked in T and the contact term
      // alone, then taken through the contact term to every variable.
      if (mix.temperatureAlone) {
        const auto c = Alone::intermediate(contact);
        for (int i = 0; i < n_; ++i) {
          if (m_[i] == 1.0) continue;
          Number chain = Alone::lift(chainLog(Alone::through(mix.radiusAlone[i]) * c), contact);
          chain *= mix.x[i] * (m_[i] - 1.0);
          aHc -= chain;
        }
        return;
      }
    }
  }
  for (int i = 0; i < n_; ++i) {
    if (m_[i] == 1.0) continue;
    Number chain = chainLog(mix.radius[i] * contact);
    chain *= mix.x[i] * (m_[i] - 1.0);
    aHc -= chain;
  }
}

template <class Jet>
void PcsaftHelmholtz::polynomials(const Jet& e, Jet (&eL)[PcsaftUniversal::nl],
                                  Jet (&sumA)[PcsaftUniversal::nq],
                                  Jet (&sumB)[PcsaftUniversal::nq]) {
  const auto& A = PcsaftUniversal::a;
  const auto& B = PcsaftUniversal::b;
  eL[0] = 1.0;
  for (int l = 1; l < PcsaftUniversal::nl; ++l)
    eL[l] = eL[l - 1] * e;
  for (int q = 0; q < PcsaftUniversal::nq; ++q) {
    sumA[q] = A[q][0];
    sumB[q] = B[q][0];
    for (int l = 1; l < PcsaftUniversal::nl; ++l) {
      sumA[q] += A[q][l] * eL[l];
      sumB[q] += B[q][l] * eL[l];
    }
  }
}

template <class Series, class Jet, class Coefficients, class Temperature, class Fraction>
void PcsaftHelmholtz::dispersionCoefficients(const Series& series,
                                             const Jet (&sumA)[PcsaftUniversal::nq],
                                             const Jet (&sumB)[PcsaftUniversal::nq],
                                             const Jet& chainC1, const Jet& atomC1,
                                             const Mixture<Temperature, Fraction>& mix,
                                             Coefficients& cI1, Coefficients& cI2,
                                             Coefficients& cC1) {
  const auto dA0 = series.derivatives(sumA[0]), dA1 = series.derivatives(sumA[1]),
             dA2 = series.derivatives(sumA[2]);
  const auto dB0 = series.derivatives(sumB[0]), dB1 = series.derivatives(sumB[1]),
             dB2 = series.derivatives(sumB[2]);
  const auto dChain = series.derivatives(chainC1), dAtom = series.derivatives(atomC1);
  const Fraction atomWeight = 1.0 - mix.mbar;
  for (std::size_t k = 0; k < cI1.size(); ++k) {
    cI1[k] = dA0[k] + mix.weight1 * dA1[k] + mix.weight2 * dA2[k];
    cI2[k] = dB0[k] + mix.weight1 * dB1[k] + mix.weight2 * dB2[k];
    cC1[k] = mix.mbar * dChain[k] + atomWeight * dAtom[k];
  }
  cC1[0] += 1.0;
}

template <class Density, class Temperature, class Fraction>
PcsaftHelmholtz::Higher<Density, PcsaftHelmholtz::Higher<Temperature, Fraction>>
PcsaftHelmholtz::operator()(const Density& rho, const Mixture<Temperature, Fraction>& mix) const {
  using Number = Higher<Density, Higher<Temperature, Fraction>>;
  using std::log;

  // What depends on eta alone is formed on a number in eta alone and then
  // carried over to the number type by its derivatives in eta (Series).
  const Number eta = rho * mix.zetat[3];
  const Vurex::Series<Number> series(eta);
  using Jet = typename Vurex::Series<Number>::Jet;
  const Jet e = series.variable();
  const Jet inv1 = 1.0 / (1.0 - e);
  const Jet ratio1 = e * inv1;      // eta/(1-eta)
  const Jet ratio2 = ratio1 * inv1; // eta/(1-eta)^2
  const Jet logE1 = log(1.0 - e);
  const Jet inv2 = inv1 * inv1;
  const Jet u = inv1 / (2.0 - e); // 1/((1-eta)(2-eta))
  Jet eL[PcsaftUniversal::nl], sumA[PcsaftUniversal::nq], sumB[PcsaftUniversal::nq];
  polynomials(e, eL, sumA, sumB);
  // C1 = 1 / (1 + mbar chainC1 + (1 - mbar) atomC1).
  const Jet chainC1 = (8.0 * e - 2.0 * eL[2]) * (inv2 * inv2);
  const Jet atomC1 = (20.0 * e - 27.0 * eL[2] + 12.0 * eL[3] - 2.0 * eL[4]) * (u * u);

  // Hard spheres and the chains formed from them; ln g_ii = -ln(1-eta) +
  // ln(1 + 3z + 2z^2).
  const Number ratio = series(ratio1);
  const Number logarithm = series(logE1);
  // The sums and products in place (the numbers are those of the operators:
  // products are exactly commutative).
  Number aHc = ratio; // a_hs, then mbar a_hs + chainSegments ln(1-eta)
  aHc *= mix.hsFirst;
  Number term = series(ratio2 + logE1);
  term *= mix.hsSecond;
  aHc += term;
  aHc -= logarithm;
  aHc *= mix.mbar;
  term = logarithm;
  term *= mix.chainSegments;
  aHc += term;
  const Number contact = mix.contact * ratio;
  subtractChains(mix, contact, aHc);

  // I_1, I_2 and the denominator of C1 carried over at once.
  std::array<Fraction, Vurex::Series<Number>::order + 1> cI1, cI2, cC1;
  dispersionCoefficients(series, sumA, sumB, chainC1, atomC1, mix, cI1, cI2, cC1);
  const Number I1 = series.fromDerivatives(cI1);
  const Number I2 = series.fromDerivatives(cI2);
  // a_disp = -pi rho (2 I1 m2es3 + mbar C1 I2 m2e2s3).
  term = 1.0 / series.fromDerivatives(cC1);
  term *= I2;
  term *= mix.m2e2s3T;
  term *= mix.mbar;
  Number aDisp = I1;
  aDisp *= 2.0;
  aDisp *= mix.m2es3T;
  aDisp += term;
  aDisp *= -pi * rho;
  aHc += aDisp;
  return aHc;
}

} // namespace Phase
