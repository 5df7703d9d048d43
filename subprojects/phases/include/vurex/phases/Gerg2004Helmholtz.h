#pragma once
// Phase::Gerg2004Helmholtz: the residual Helmholtz energy of GERG-2004,
// written once and generic over the number type, so that the same function
// gives its value (on doubles) and any of its derivatives (on Vurex::Dual
// numbers, nested for higher orders).
//
// The variables are the molar density rho [kmol/m3], the temperature T [K]
// and the amounts n_k of the fluids of a mixture (not normalised; the mole
// fractions are z_k = n_k / sum n). The reduced residual energy per mole is
//
//   alphar = sum_k z_k alpha_k(delta, tau)
//            + sum_{k<l} z_k z_l F_kl alpha_kl(delta, tau),
//   delta = rho v_r(z),  tau = T_r(z) / T,
//   T_r = sum_k z_k^2 Tc_k + sum_{k<l} 2 bT gT Tc_kl z_k z_l (z_k + z_l) / (bT^2 z_k + z_l)
//   v_r = sum_k z_k^2 / rhoc_k + sum_{k<l} 2 bV gV vc_kl z_k z_l (z_k + z_l) / (bV^2 z_k + z_l)
//
// with k the earlier fluid of each pair in the data set's order. A pair
// whose two fractions are both 0 is left out of the reducing functions: its
// term there is homogeneous of degree 2 and has a zero gradient at that
// point, but no value of its own (0 / 0).
//
// Source: O. Kunz, R. Klimeck, W. Wagner and M. Jaeschke, The GERG-2004
// Wide-Range Equation of State for Natural Gases and Other Mixtures, GERG
// Technical Monograph 15 (2007), Fortschritt-Berichte VDI Reihe 6 Nr. 557:
// the mixture energy and reducing functions above with the appendix tables
// of the pure-fluid equations, departure functions and binary reducing
// parameters (Gerg2004Data.h).
//
// Cost. The term sums alpha_k and alpha_kl, the costly part, depend on
// (delta, tau) alone. They are evaluated once per (delta, tau) in plain
// doubles into their partial derivatives by delta and tau up to third order,
// or second when nothing asks for the third (termSumsAt): each term
// n g(delta) tau^t is a product of a factor of delta and one of tau, whose
// first three derivatives are formed once per value and shared by every term
// with the same exponents (tau^t as the whole power of tau times
// exp(f ln tau) of its fractional part f, one exponential per distinct f;
// one exponential per distinct bell shape); pairs with the same departure
// function share its sums, their weights added. The energy then composes the
// sums with delta and tau of its own number type by the chain rule
// (compose), exact to that order. Numbers nested deeper than three levels
// are not supported. Likewise the reducing functions depend on the fractions
// alone: their value, gradient and Hessian are formed once per composition
// from the generic pair and fluid terms, and composed with the fractions'
// numbers (composeFractions); the fractions may carry derivatives at two
// levels of nesting at most.
//
// The derivatives by the amounts (amountDerivatives) are assembled in closed
// form from the same term sums and the reducing functions' gradients and
// Hessians: with the fractions as independent variables, alphar by z_k at
// fixed rho and T is the explicit part sum_m dw_m/dz_k alpha_m plus
// alphar_delta delta_k plus alphar_tau tau_k, a function of (delta, tau)
// alone at fixed z; z_i = n_i / n turns derivatives by z into derivatives by
// n. No number carries the amounts as directions through the terms.

#include "vurex/phases/Gerg2004Data.h"
#include "vurex/value/Dual.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace Phase {

namespace gerg2004_detail {

// The powers x^e and the factors exp(-x^c) of one variable (delta or tau),
// each formed once on first use: the terms of every fluid and pair share
// them. Whole exponents have a slot each; the others (the real exponents of
// tau) share a small table keyed by the exponent, and an exponent that finds
// no room is formed on every use.
template <class D>
class Powers {
 public:
  Powers() = default;
  explicit Powers(const D& x) : x_(x) {}

  // Starts over at x: every power is formed again on first use.
  void reset(const D& x) {
    x_ = x;
    powerFormed_.fill(false);
    decayFormed_.fill(false);
    realFormed_.fill(false);
  }

  const D& x() const { return x_; }
  D operator()(double e) const {
    using std::pow;
    const int k = static_cast<int>(e);
    if (k != e || k < 0 || k >= size) return real(e);
    const std::size_t i = static_cast<std::size_t>(k);
    if (!powerFormed_[i]) {
      power_[i] = pow(x_, e);
      powerFormed_[i] = true;
    }
    return power_[i];
  }
  // exp(-x^c)
  D decay(double c) const {
    using std::exp;
    const int k = static_cast<int>(c);
    if (k != c || k < 0 || k >= size) return exp(-(*this)(c));
    const std::size_t i = static_cast<std::size_t>(k);
    if (!decayFormed_[i]) {
      decay_[i] = exp(-(*this)(c));
      decayFormed_[i] = true;
    }
    return decay_[i];
  }

 private:
  static constexpr int size = 16;
  static constexpr std::size_t realSlots = 64; // a power of 2
  static constexpr std::size_t probes = 8;

  D real(double e) const {
    using std::pow;
    // The slots probed from the exponent's bits.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &e, sizeof bits);
    const std::size_t start = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 58);
    for (std::size_t probe = 0; probe < probes; ++probe) {
      const std::size_t i = (start + probe) & (realSlots - 1);
      if (!realFormed_[i]) {
        realExponent_[i] = e;
        real_[i] = pow(x_, e);
        realFormed_[i] = true;
        return real_[i];
      }
      if (realExponent_[i] == e) return real_[i];
    }
    return pow(x_, e);
  }

  D x_;
  mutable std::array<D, size> power_, decay_;
  mutable std::array<bool, size> powerFormed_{}, decayFormed_{};
  mutable std::array<D, realSlots> real_;
  mutable std::array<double, realSlots> realExponent_;
  mutable std::array<bool, realSlots> realFormed_{};
};

} // namespace gerg2004_detail

class Gerg2004Helmholtz {
 public:
  static constexpr int NC = Gerg2004Data::NC;
  static constexpr double gasConstant = 8314.472; // J/(kmol K)
  // Term sums of one mixture at most: every fluid and the 15 pairs of the
  // data set that have a departure function.
  static constexpr int maxTermSums = NC + 15;

  // The fluids of the mixture, by index into the data set, ascending.
  explicit Gerg2004Helmholtz(const std::vector<int>& fluids);

  int count() const { return count_; }
  int fluid(int k) const { return fluids_[static_cast<std::size_t>(k)]; }

  // alphar at rho, T and the amounts n[0 .. count()-1] of the mixture's
  // fluids. The amounts may be numbers of a lower nesting level than rho and
  // T (W = the coefficient type of X, or of its coefficients): they then
  // carry no derivatives along X's outer levels, and the work on them stays
  // at their own level. Not thread-safe: it keeps the term sums of the last
  // (delta, tau) and the reducing functions of the last fractions.
  template <class X, class W = X>
  X reducedResidual(const X& rho, const X& T, const W* n) const;

  // The derivatives of alphar by every amount at rho, T and the plain
  // amounts n, on numbers X of rho and T as in reducedResidual, into
  // byAmount[0 .. count()-1]; with hessian, also alphar's second derivatives
  // by every two amounts (plain): with columns, only those by (k, l) with
  // columns[l] set, the others 0. Same caching as reducedResidual.
  using Hessian = std::array<std::array<double, NC>, NC>;
  using Columns = std::array<bool, NC>;
  template <class X>
  void amountDerivatives(const X& rho, const X& T, const double* n, X* byAmount,
                         Hessian* hessian = nullptr, const Columns* columns = nullptr) const;

  // The reducing functions T_r(z) [K] and v_r(z) [m3/kmol] of the fractions
  // z[0 .. count()-1].
  template <class X>
  X reducingTemperature(const X* z) const;
  template <class X>
  X reducingVolume(const X* z) const;

  // The terms of the reducing functions: z^2 of a fluid, and
  // z_k z_l (z_k + z_l) / (beta^2 z_k + z_l) of a pair.
  template <class X>
  static X fluidTerm(const X& z) {
    return z * z;
  }
  template <class X>
  static X pairTerm(const X& a, const X& b, double beta) {
    return a * b * (a + b) / (beta * beta * a + b);
  }

  // The term sums of one fluid (alpha_k) and of one pair's departure
  // function (alpha_kl, without F) at (delta, tau), generic.
  template <class X>
  static X pureResidual(int fluid, const X& delta, const X& tau);
  template <class X>
  static X departureResidual(const Gerg2004Departure& d, const X& delta, const X& tau);

 private:
  // Partial derivatives d^(i+j) f / d delta^i d tau^j, i + j <= 3.
  struct Partials {
    double at[4][4] = {};
    // += c f over the first `rows` orders in delta.
    void add(double c, const Partials& f, int rows = 4) {
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < 4; ++j)
          at[i][j] += c * f.at[i][j];
    }
  };
  struct Pair {
    int k, l;  // positions in the mixture
    int index; // pair index in the data set
    int sum;   // its departure function's term sums, -1: none
  };
  // A pair with a departure function: its positions, its term sums and F_kl.
  struct Departing {
    std::size_t k, l, sum;
    double F;
  };
  // A function of one variable and its first three derivatives.
  using Factor = std::array<double, 4>;
  // One term n g(delta) tau^t of a term sum: g = deltaFactors_[delta],
  // t = tauExponents_[tau].
  struct Term {
    double n = 0.0;
    int delta = 0, tau = 0;
  };
  // The factor delta^d exp(-eta (delta - epsilon)^2 - beta (delta - gamma))
  // of one departure term.
  struct Bell {
    int d = 0;
    double eta = 0.0, epsilon = 0.0, beta = 0.0, gamma = 0.0;
    bool operator==(const Bell&) const = default;
    bool sameShape(const Bell& o) const {
      return eta == o.eta && epsilon == o.epsilon && beta == o.beta && gamma == o.gamma;
    }
  };

  // A function of the fractions: value, gradient and Hessian by position.
  struct Quadratic {
    double value = 0.0;
    std::array<double, NC> gradient{};
    std::array<std::array<double, NC>, NC> hessian{};
    std::array<double, NC> hessianTimesZ{}; // sum_l hessian[k][l] z_l
  };

  // The terms of the sum of fluid f or of departure function d, appended;
  // count (n, d, t) rows of polynomial terms n delta^d tau^t, appended.
  void addPureTerms(int f);
  void addPolynomialTerms(const double* rows, int count);
  void addDepartureTerms(const Gerg2004Departure& d);
  // The constructor's steps, in this order: the fluids and pairs with the
  // coefficients of the reducing functions; the term sums; the slots of the
  // tau and delta factors and of the bells' exponentials; the exponents of
  // tau as a whole power times one of its distinct fractional powers.
  void takeFluids(const std::vector<int>& fluids);
  void addTermSums();
  void indexFactors();
  void splitTauExponents();
  // Index of the exponent t of tau in tauExponents_, and of the factor
  // delta^d exp(-delta^c) in deltaFactorKeys_, added if new.
  int tauExponent(double t);
  int deltaFactor(double d, double c);
  // The term sums at (delta, tau) unless they are already there.
  // order: the highest order of the partials needed (at most 3); the sums
  // are formed to order 3 when it is, else to order 2.
  void termSumsAt(double delta, double tau, int order) const;
  // Its steps: the factors tau^t and their derivatives by tau, and the
  // factors in delta (powers, decays, bells) with theirs, at the values
  // given. These steps, and those of amountPartials and amountHessian below,
  // are always inlined into their callers: the cost of a state depends on
  // how these are compiled.
  [[gnu::always_inline]] inline void tauFactorsAt(double tau) const;
  [[gnu::always_inline]] inline void deltaFactorsAt(double delta) const;
  template <int order>
  void sumTerms() const;
  // The reducing functions at the fractions z unless they are already there.
  void reducingAt(const std::array<double, NC>& z) const;
  void reducingSum(Quadratic& sum, const std::array<double, NC>& z, int column, const double* pure,
                   const double* pair) const;
  template <class X>
  static X compose(const Partials& f, int i, int j, const X& delta, const X& tau);
  // sum_m w_m d^(i+j) f_m / d delta^i d tau^j over the term sums f_m (the
  // fluids', then the departure functions') at (delta, tau), on numbers X,
  // with weights w_m of X or of a lower level.
  template <class X, class W>
  X composeMixture(int i, int j, const X& delta, const X& tau, const W* w) const;
  // T_r or v_r (which) at the fractions z, on numbers X.
  template <class X>
  X reducingFunction(const Quadratic Gerg2004Helmholtz::*which, const X* z) const;
  // f (i < 0) or df/dz_i at the fractions z, on numbers X.
  template <class X>
  X composeFractions(const Quadratic& f, const X* z, int i) const;
  // The weights of the term sums at the fractions z: z_k, then z_k z_l F_kl.
  template <class W>
  void mixtureWeights(const W* z, W* weights) const;
  // sum_m dw_m/dz_k f_m of the term sums at the last (delta, tau): the
  // explicit derivative of alphar by fraction k at fixed delta and tau.
  // Only the first `rows` orders in delta are formed.
  void fractionPartials(const std::array<double, NC>& z, std::array<Partials, NC>& byFraction,
                        int rows) const;
  // The partials by delta and tau, to the given order (0 or 2), of
  // d alphar/dn_k at rho, T and the amounts n, for every k, kept for the next
  // call at the same state; with hessian, alphar's Hessian by the amounts as
  // well (only the columns set in columns, when given).
  const std::array<Partials, NC>& amountPartials(double rho, double T, const double* n, int order,
                                                 Hessian* hessian, const Columns* columns) const;
  // The Hessian by the amounts from alphar's partials (sum), the explicit
  // partials by each fraction and alphar's derivative by each fraction
  // (byFraction) at fixed rho and T; only the columns set in columns, when
  // given.
  void amountHessian(double rho, double T, double total, const std::array<double, NC>& z,
                     const Partials& sum, const std::array<Partials, NC>& explicitPartials,
                     const std::array<double, NC>& byFraction, const Columns* columns,
                     Hessian& hessian) const;
  // amountPartials's results at a new state (amountPartials_ holds its
  // fractions and amounts): alphar's partials and those by every amount.
  [[gnu::always_inline]] inline void formAmountPartials(double delta, double tau, int rows) const;
  // What amountHessian's g_kl is formed from: the derivatives of delta and
  // tau by each fraction, p_k and q_k, their means over the fractions, the
  // weights a_10 rho and a_01 / T of the reducing functions' Hessians, and
  // h_k = sum_l g_kl z_l.
  struct FractionSlopes {
    std::array<double, NC> deltaBy{}, tauBy{}, p{}, q{};
    double deltaMean = 0.0, tauMean = 0.0, pMean = 0.0, qMean = 0.0;
    double byVolume = 0.0, byTemperature = 0.0;
    std::array<double, NC> h{};
  };
  [[gnu::always_inline]] inline void
  fractionSlopes(double rho, double T, const std::array<double, NC>& z, const Partials& sum,
                 const std::array<Partials, NC>& explicitPartials, FractionSlopes& slopes) const;

  int count_ = 0;
  std::array<int, NC> fluids_{};
  std::vector<Pair> pairs_;
  std::vector<Departing> departing_; // the pairs with a departure function
  // Coefficients of the reducing functions per fluid and per pair.
  std::array<double, NC> Tc_{}, vc_{};
  std::vector<double> TcPair_, vcPair_;

  // The terms of every term sum, in the order of the weights (fluids, then
  // the distinct departure functions of the pairs); sum m ends before
  // termEnd_[m].
  std::vector<Term> terms_;
  std::vector<std::size_t> termEnd_;
  std::vector<double> tauExponents_; // distinct
  // The factors of delta: delta^d exp(-delta^c) for the distinct (d, c) of
  // the keys (c = 0: delta^d alone), then one per bell.
  std::vector<std::array<int, 2>> deltaFactorKeys_;
  std::vector<Bell> bells_; // distinct
  // Per bell the first bell of its shape, whose exponential it takes.
  std::vector<int> bellShapes_;
  mutable std::vector<Factor> bellExponentials_;
  int maxDeltaExponent_ = 0; // over d and c

  mutable double delta_ = -1.0, tau_ = -1.0;
  mutable int termOrder_ = 0;
  // tau^t of every exponent, kept while tau stays: the pressure at a second
  // density of the same temperature and composition then forms only the
  // factors of delta.
  mutable std::vector<Factor> tauFactors_;
  mutable double tauOfFactors_ = std::numeric_limits<double>::quiet_NaN();
  // delta^e for e = 0 .. maxDeltaExponent_, and the factors of delta.
  mutable std::vector<Factor> deltaPowers_, deltaFactors_;
  // exp(-delta^c) by c, for the distinct c of the keys.
  std::vector<int> decayExponents_;
  mutable std::vector<Factor> decays_;
  // Each exponent of tau as (whole part, index of its fractional part), and
  // the distinct fractional parts; tau^w and tau^f of the last tau.
  std::vector<std::array<int, 2>> tauSplit_;
  std::vector<double> tauFractions_;
  int maxTauWhole_ = 0;
  mutable std::vector<double> tauWholePowers_, tauFractionPowers_;
  mutable bool reducingFilled_ = false;
  mutable std::array<double, NC> z_{};
  mutable Quadratic reducingTemperature_, reducingVolume_;
  mutable std::vector<Partials> termSums_; // by weight
  // The derivatives by the amounts at the last (rho, T, amounts).
  struct AmountPartials {
    bool filled = false;
    int order = 0;
    double rho = 0.0, T = 0.0, total = 0.0;
    std::array<double, NC> amounts{}, z{};
    Partials sum;                              // alphar's
    std::array<Partials, NC> explicitPartials; // see fractionPartials
    std::array<double, NC> byFraction{};       // d alphar/dz_k
    std::array<Partials, NC> byAmount;         // d alphar/dn_k
  };
  mutable AmountPartials amountPartials_;
};

// ---- the energy -----------------------------------------------------------------------

namespace gerg2004_detail {

// Calls add(n, g(delta), h(tau)) for every term n g(delta) h(tau) of a sum,
// over the rows of (n, d, t) polynomial terms, (n, d, t, c) exponential
// terms n delta^d tau^t exp(-delta^c), or (n, d, t, eta, epsilon, beta,
// gamma) departure terms n delta^d tau^t exp(-eta (delta - epsilon)^2 -
// beta (delta - gamma)).
template <class D, class T, class Add>
void polynomialTerms(const double* rows, int count, const Powers<D>& delta, const Powers<T>& tau,
                     Add&& add) {
  for (int k = 0; k < count; ++k) {
    const double* r = rows + 3 * k;
    add(r[0], delta(r[1]), tau(r[2]));
  }
}
template <class D, class T, class Add>
void exponentialTerms(const double* rows, int count, const Powers<D>& delta, const Powers<T>& tau,
                      Add&& add) {
  for (int k = 0; k < count; ++k) {
    const double* r = rows + 4 * k;
    add(r[0], delta(r[1]) * delta.decay(r[3]), tau(r[2]));
  }
}
template <class D, class T, class Add>
void departureExponentialTerms(const double* rows, int count, const Powers<D>& delta,
                               const Powers<T>& tau, Add&& add) {
  using std::exp;
  const D& x = delta.x();
  for (int k = 0; k < count; ++k) {
    const double* r = rows + 7 * k;
    const D shift = x - r[4];
    add(r[0], delta(r[1]) * exp(-r[3] * (shift * shift) - r[5] * (x - r[6])), tau(r[2]));
  }
}

template <class D, class T, class Add>
void pureTerms(int fluid, const Powers<D>& delta, const Powers<T>& tau, Add&& add) {
  const Gerg2004PureFluid& p = Gerg2004Data::pure_[fluid];
  polynomialTerms(p.polTerms.get(), p.KPol, delta, tau, add);
  exponentialTerms(p.expTerms.get(), p.KExp, delta, tau, add);
}
template <class D, class T, class Add>
void departureTerms(const Gerg2004Departure& d, const Powers<D>& delta, const Powers<T>& tau,
                    Add&& add) {
  polynomialTerms(d.polTerms.get(), d.KPol, delta, tau, add);
  departureExponentialTerms(d.expTerms.get(), d.KExp, delta, tau, add);
}

} // namespace gerg2004_detail

template <class X>
X Gerg2004Helmholtz::pureResidual(int fluid, const X& delta, const X& tau) {
  X sum(0.0);
  gerg2004_detail::pureTerms(fluid, gerg2004_detail::Powers<X>(delta),
                             gerg2004_detail::Powers<X>(tau),
                             [&](double n, const X& g, const X& h) { sum += n * g * h; });
  return sum;
}

template <class X>
X Gerg2004Helmholtz::departureResidual(const Gerg2004Departure& d, const X& delta, const X& tau) {
  X sum(0.0);
  gerg2004_detail::departureTerms(d, gerg2004_detail::Powers<X>(delta),
                                  gerg2004_detail::Powers<X>(tau),
                                  [&](double n, const X& g, const X& h) { sum += n * g * h; });
  return sum;
}

namespace gerg2004_detail {

// True when x and every derivative it carries are 0.
template <class X>
bool isZero(const X& x) {
  if constexpr (!Vurex::IsDual<X>::value) {
    return x == 0.0;
  } else {
    if (!isZero(x.value())) return false;
    for (int k = 0; k < X::directions; ++k)
      if (!isZero(x[k])) return false;
    return true;
  }
}

// True when x carries no derivative at any level.
template <class X>
bool isConstant(const X& x) {
  if constexpr (!Vurex::IsDual<X>::value) {
    return true;
  } else {
    for (int k = 0; k < X::directions; ++k)
      if (!isZero(x[k])) return false;
    return isConstant(x.value());
  }
}

[[noreturn]] void fractionsNestedTooDeep();

// The levels of nesting of a number: 0 for a plain one.
template <class X>
constexpr int nesting() {
  if constexpr (Vurex::IsDual<X>::value)
    return 1 + nesting<typename X::Coefficient>();
  else
    return 0;
}

} // namespace gerg2004_detail

template <class X>
X Gerg2004Helmholtz::composeFractions(const Quadratic& f, const X* z, int i) const {
  if constexpr (!Vurex::IsDual<X>::value) {
    return i < 0 ? f.value : f.gradient[static_cast<std::size_t>(i)];
  } else {
    using C = typename X::Coefficient;
    std::array<C, NC> below;
    for (int k = 0; k < count_; ++k)
      below[static_cast<std::size_t>(k)] = z[k].value();
    X r(composeFractions<C>(f, below.data(), i));
    // The partials by each fraction one level down, formed once when a
    // fraction moves along some direction of this level.
    std::array<C, NC> partial;
    bool partialsFormed = false;
    for (int d = 0; d < X::directions; ++d) {
      bool moves = false;
      for (int k = 0; k < count_ && !moves; ++k)
        moves = !gerg2004_detail::isZero(z[k][d]);
      if (!moves) continue;
      if (!partialsFormed) {
        for (int k = 0; k < count_; ++k) {
          if (i < 0) {
            partial[static_cast<std::size_t>(k)] = composeFractions<C>(f, below.data(), k);
          } else {
            // The Hessian is the last order kept: the fractions one level
            // down must not move.
            for (int m = 0; m < count_; ++m)
              if (!gerg2004_detail::isConstant(below[static_cast<std::size_t>(m)]))
                gerg2004_detail::fractionsNestedTooDeep();
            partial[static_cast<std::size_t>(k)] =
                C(f.hessian[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)]);
          }
        }
        partialsFormed = true;
      }
      C entry(0.0);
      for (int k = 0; k < count_; ++k)
        entry += partial[static_cast<std::size_t>(k)] * z[k][d];
      r[d] = entry;
    }
    return r;
  }
}

template <class X>
X Gerg2004Helmholtz::reducingFunction(const Quadratic Gerg2004Helmholtz::*which, const X* z) const {
  std::array<double, NC> values{};
  for (int k = 0; k < count_; ++k)
    values[static_cast<std::size_t>(k)] = Vurex::valueOf(z[k]);
  reducingAt(values);
  return composeFractions(this->*which, z, -1);
}

template <class X>
X Gerg2004Helmholtz::reducingTemperature(const X* z) const {
  return reducingFunction(&Gerg2004Helmholtz::reducingTemperature_, z);
}

template <class X>
X Gerg2004Helmholtz::reducingVolume(const X* z) const {
  return reducingFunction(&Gerg2004Helmholtz::reducingVolume_, z);
}

// f(delta, tau) on numbers X from its partials: the value part at the
// coefficients' level, each gradient entry f_delta delta' + f_tau tau' with
// f_delta and f_tau composed one level down.
template <class X>
X Gerg2004Helmholtz::compose(const Partials& f, int i, int j, const X& delta, const X& tau) {
  if constexpr (!Vurex::IsDual<X>::value) {
    return f.at[i][j];
  } else {
    using C = typename X::Coefficient;
    X r(compose<C>(f, i, j, delta.value(), tau.value()));
    if constexpr (X::directions > 0) {
      const C byDelta = compose<C>(f, i + 1, j, delta.value(), tau.value());
      const C byTau = compose<C>(f, i, j + 1, delta.value(), tau.value());
      for (int k = 0; k < X::directions; ++k)
        r[k] = byDelta * delta[k] + byTau * tau[k];
    }
    return r;
  }
}

namespace gerg2004_detail {

// w as a number of type X, w of X's type or of a lower nesting level.
template <class X, class W>
X promoted(const W& w) {
  if constexpr (std::is_same_v<X, W>)
    return w;
  else
    return X(promoted<typename X::Coefficient>(w));
}

} // namespace gerg2004_detail

template <class X, class W>
X Gerg2004Helmholtz::composeMixture(int i, int j, const X& delta, const X& tau, const W* w) const {
  const int m = static_cast<int>(termSums_.size());
  if constexpr (!Vurex::IsDual<X>::value) {
    X sum(0.0);
    for (int k = 0; k < m; ++k)
      sum += w[k] * termSums_[static_cast<std::size_t>(k)].at[i][j];
    return sum;
  } else if constexpr (std::is_same_v<W, double>) {
    // Plain weights: the weighted sum of the partials, composed once.
    Partials sum;
    for (int k = 0; k < m; ++k)
      sum.add(w[k], termSums_[static_cast<std::size_t>(k)]);
    return compose(sum, i, j, delta, tau);
  } else {
    using C = typename X::Coefficient;
    const C& d = delta.value();
    const C& t = tau.value();
    if constexpr (std::is_same_v<X, W>) {
      // The weights move along this level's directions as well.
      std::array<C, maxTermSums> below;
      for (int k = 0; k < m; ++k)
        below[static_cast<std::size_t>(k)] = w[k].value();
      X r(composeMixture<C>(i, j, d, t, below.data()));
      const C byDelta = composeMixture<C>(i + 1, j, d, t, below.data());
      const C byTau = composeMixture<C>(i, j + 1, d, t, below.data());
      for (int e = 0; e < X::directions; ++e)
        r[e] = byDelta * delta[e] + byTau * tau[e];
      for (int k = 0; k < m; ++k) {
        const C term = compose<C>(termSums_[static_cast<std::size_t>(k)], i, j, d, t);
        for (int e = 0; e < X::directions; ++e)
          r[e] += term * w[k][e];
      }
      return r;
    } else {
      X r(composeMixture<C>(i, j, d, t, w));
      const C byDelta = composeMixture<C>(i + 1, j, d, t, w);
      const C byTau = composeMixture<C>(i, j + 1, d, t, w);
      for (int e = 0; e < X::directions; ++e)
        r[e] = byDelta * delta[e] + byTau * tau[e];
      return r;
    }
  }
}

template <class X, class W>
X Gerg2004Helmholtz::reducedResidual(const X& rho, const X& T, const W* n) const {
  using gerg2004_detail::promoted;
  W total(0.0);
  for (int k = 0; k < count_; ++k)
    total += n[k];
  std::array<W, NC> z;
  for (int k = 0; k < count_; ++k)
    z[static_cast<std::size_t>(k)] = n[k] / total;
  const X delta = rho * promoted<X>(reducingVolume(z.data()));
  const X tau = promoted<X>(reducingTemperature(z.data())) / T;
  termSumsAt(Vurex::valueOf(delta), Vurex::valueOf(tau), gerg2004_detail::nesting<X>());

  std::array<W, maxTermSums> weights;
  mixtureWeights(z.data(), weights.data());
  return composeMixture(0, 0, delta, tau, weights.data());
}

// alphar = sum_k z_k alpha_k + sum_{k<l} z_k z_l F_kl alpha_kl; pairs that
// share a departure function add their weights.
template <class W>
void Gerg2004Helmholtz::mixtureWeights(const W* z, W* weights) const {
  std::size_t m = 0;
  for (int k = 0; k < count_; ++k)
    weights[m++] = z[k];
  const std::size_t sums = termSums_.size();
  while (m < sums)
    weights[m++] = W(0.0);
  for (const Departing& q : departing_)
    weights[q.sum] += z[q.k] * z[q.l] * q.F;
}

// d alphar/dn_k at fixed n is a function of (delta, tau) alone, composed
// from its partials like the energy.
template <class X>
void Gerg2004Helmholtz::amountDerivatives(const X& rho, const X& T, const double* n, X* byAmount,
                                          Hessian* hessian, const Columns* columns) const {
  static_assert(gerg2004_detail::nesting<X>() <= 2, "the amount partials go to second order");
  const std::array<Partials, NC>& partials =
      amountPartials(Vurex::valueOf(rho), Vurex::valueOf(T), n,
                     gerg2004_detail::nesting<X>() == 0 ? 0 : 2, hessian, columns);
  const X delta = rho * reducingVolume_.value;
  const X tau = reducingTemperature_.value / T;
  for (int k = 0; k < count_; ++k)
    byAmount[k] = compose(partials[static_cast<std::size_t>(k)], 0, 0, delta, tau);
}

} // namespace Phase
