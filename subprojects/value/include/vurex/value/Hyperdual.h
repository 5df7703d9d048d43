#pragma once
// Hyperdual<T, N>: the second-order member of the dual numbers of Dual.h.
//
// A hyper-dual number carries a value a, its gradient g_j and its Hessian
// h_jk along N directions,
//   x = a + sum_j g_j e_j + 1/2 sum_jk h_jk e_j e_k,  e_i e_j e_k = 0,
// so that evaluating a smooth f on it gives the value, the N first and the
// N (N + 1) / 2 distinct second partial derivatives in one pass. It is what
// the nesting Dual<Dual<T, N>, N> (Dual2) computes, stored once: the nested
// number keeps the gradient twice (outer value of the inner level and inner
// gradient of the value) and both triangles of the Hessian; here the
// gradient is kept once and the Hessian as its upper triangle, which saves
// about half of the arithmetic of every product.
//
// The arithmetic is that of the nested number entry for entry (entry (j, k),
// j <= k, is the nested [j][k]), so sums, products, exp, log and whole powers
// give the same numbers to the last bit. Division, sqrt and real powers agree
// to rounding: there the nested number rounds its two copies of the gradient
// differently, and this one keeps the copy of the outer level.
//
// Nesting. T is any number with the arithmetic of double, a Dual included:
// Hyperdual<Dual<double, M>, K> seeded in K of the M variables at the outer
// level carries, besides the Hessian in those K, the gradient of every
// derivative up to second order along all M variables (third derivatives
// along the K, first order in the rest). Numbers of a level below
// (coefficients) combine without being lifted, as in Dual.
//
// Storage is inline (std::array), whatever N; conventions (comparisons by
// value, the chain rule as is at the edge of a domain) are those of Dual.
//
// Below the class: Series, which carries a function of one number over from
// its derivatives in that number alone.

#include "vurex/value/Dual.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace Vurex {

template <class T, int N>
class Hyperdual;

template <class U, class C, int M>
struct IsLowerDual<U, Hyperdual<C, M>>
    : std::bool_constant<std::is_same_v<U, C> || IsLowerDual<U, C>::value> {};

template <class T, int N>
struct IsDual<Hyperdual<T, N>> : std::true_type {};

// Whether U is a hyper-dual number over the same coefficients as T in fewer
// directions (one that multiplies T without being widened).
template <class U, class T>
struct IsNarrowerHyperdual : std::false_type {};
template <class C, int M, int N>
struct IsNarrowerHyperdual<Hyperdual<C, M>, Hyperdual<C, N>> : std::bool_constant<(M < N)> {};

template <class T, int N>
class Hyperdual : public ArithmeticFromCompound<Hyperdual<T, N>>,
                  public ComparedByValue<Hyperdual<T, N>> {
  static_assert(N >= 0, "a hyper-dual number has a non-negative number of directions");
  template <class U>
  static constexpr bool isCoefficient = (std::is_same_v<U, T> || IsLowerDual<U, T>::value) &&
                                        !std::is_arithmetic_v<U>;
  template <class U>
  static constexpr bool isPlain = std::is_arithmetic_v<U>;

 public:
  using Coefficient = T;
  static constexpr int directions = N;
  template <class U>
  static constexpr bool combines = isPlain<U> || isCoefficient<U>;
  static constexpr int hessianSize = N * (N + 1) / 2;
  // The first-order part: value and gradient as a dual number.
  using FirstOrder = Dual<T, N>;

  // --- construction -----------------------------------------------------------------
  constexpr Hyperdual() : a_(), g_(), h_() {}
  constexpr Hyperdual(const T& a) : a_(a), g_(), h_() {}
  template <class U, class = std::enable_if_t<isPlain<U> && !std::is_same_v<T, U>>>
  constexpr Hyperdual(U a) : a_(static_cast<T>(a)), g_(), h_() {}

  // The independent variable of direction k at the value a.
  static Hyperdual variable(const T& a, int k) {
    Hyperdual x(a);
    x.g_[static_cast<std::size_t>(k)] = T(1.0);
    return x;
  }

  // --- value, gradient, Hessian ---------------------------------------------------------
  const T& value() const { return a_; }
  T& value() { return a_; }
  const T& operator[](int k) const { return g_[static_cast<std::size_t>(k)]; }
  T& operator[](int k) { return g_[static_cast<std::size_t>(k)]; }
  // d2 / dx_j dx_k, either order.
  const T& hessian(int j, int k) const { return h_[index(j, k)]; }
  T& hessian(int j, int k) { return h_[index(j, k)]; }
  FirstOrder firstOrder() const {
    FirstOrder d(a_);
    for (int k = 0; k < N; ++k)
      d[k] = (*this)[k];
    return d;
  }

  // --- arithmetic ---------------------------------------------------------------------
  Hyperdual& operator+=(const Hyperdual& o) {
    a_ += o.a_;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      g_[k] += o.g_[k];
#pragma GCC unroll 16
    for (int m = 0; m < hessianSize; ++m)
      h_[m] += o.h_[m];
    return *this;
  }
  Hyperdual& operator-=(const Hyperdual& o) {
    a_ -= o.a_;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      g_[k] -= o.g_[k];
#pragma GCC unroll 16
    for (int m = 0; m < hessianSize; ++m)
      h_[m] -= o.h_[m];
    return *this;
  }
  // (u v)_jk = u_jk v + u_j v_k + u_k v_j + u v_jk
  Hyperdual& operator*=(const Hyperdual& o) {
#pragma GCC unroll 64
    for (int m = 0; m < hessianSize; ++m) {
      const int j = pairs_.j[m], k = pairs_.k[m];
      h_[m] = (h_[m] * o.a_ + g_[j] * o.g_[k]) + (g_[k] * o.g_[j] + a_ * o.h_[m]);
    }
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      g_[k] = g_[k] * o.a_ + a_ * o.g_[k];
    a_ *= o.a_;
    return *this;
  }
  // The same product by a hyper-dual number in the same directions over
  // coefficients of a lower level (plain values, say, where this one is over
  // dual numbers): each of its terms a product by a coefficient.
  template <class U,
            class = std::enable_if_t<(isPlain<U> || isCoefficient<U>)&&!std::is_same_v<U, T>>>
  Hyperdual& operator*=(const Hyperdual<U, N>& o) {
#pragma GCC unroll 64
    for (int m = 0; m < hessianSize; ++m) {
      const int j = pairs_.j[m], k = pairs_.k[m];
      h_[m] = (h_[m] * o.value() + g_[j] * o[k]) + (g_[k] * o[j] + a_ * o.hessian(j, k));
    }
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      g_[k] = g_[k] * o.value() + a_ * o[k];
    a_ *= o.value();
    return *this;
  }
  // q = u / v from u = q v: q_j = (u_j - q v_j) / v,
  // q_jk = (u_jk - q v_jk - q_j v_k - q_k v_j) / v.
  Hyperdual& operator/=(const Hyperdual& o) {
    const T inv = T(1.0) / o.a_;
    a_ *= inv;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      g_[k] = (g_[k] - a_ * o.g_[k]) * inv;
#pragma GCC unroll 64
    for (int m = 0; m < hessianSize; ++m) {
      const int j = pairs_.j[m], k = pairs_.k[m];
      h_[m] = (h_[m] - a_ * o.h_[m] - g_[j] * o.g_[k] - g_[k] * o.g_[j]) * inv;
    }
    return *this;
  }

  // u v for v a number in the first M < N directions, as widen<N>(v) would
  // give it: only the entries v can reach are worked, so that a quantity of
  // fewer variables (say of T alone in a number over T and rho) need not be
  // widened first.
  template <int M, class = std::enable_if_t<(M < N)>>
  Hyperdual& operator*=(const Hyperdual<T, M>& v) {
    const T& b = v.value();
#pragma GCC unroll 64
    for (int m = 0; m < hessianSize; ++m) {
      const int j = pairs_.j[m], k = pairs_.k[m]; // j <= k
      if (k < M)
        h_[m] = (h_[m] * b + g_[j] * v[k]) + (g_[k] * v[j] + a_ * v.hessian(j, k));
      else if (j < M)
        h_[m] = h_[m] * b + g_[k] * v[j];
      else
        h_[m] *= b;
    }
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      g_[k] = k < M ? g_[k] * b + a_ * v[k] : g_[k] * b;
    a_ *= b;
    return *this;
  }
  template <int M, class = std::enable_if_t<(M < N)>>
  friend Hyperdual operator*(Hyperdual u, const Hyperdual<T, M>& v) {
    return u *= v;
  }
  template <int M, class = std::enable_if_t<(M < N)>>
  friend Hyperdual operator*(const Hyperdual<T, M>& v, Hyperdual u) {
    return u *= v;
  }

  friend Hyperdual operator+(const Hyperdual& a) {
    return a;
  }
  friend Hyperdual operator-(Hyperdual a) {
    a.a_ = -a.a_;
    for (T& g : a.g_)
      g = -g;
    for (T& h : a.h_)
      h = -h;
    return a;
  }

  // Plain numbers and coefficients (T or a level below it) shift the value
  // or scale every coefficient, as in Dual.
  template <class U, class = std::enable_if_t<isPlain<U> || isCoefficient<U>>>
  Hyperdual& operator+=(const U& c) {
    a_ += c;
    return *this;
  }
  template <class U, class = std::enable_if_t<isPlain<U> || isCoefficient<U>>>
  Hyperdual& operator-=(const U& c) {
    a_ -= c;
    return *this;
  }
  template <class U, class = std::enable_if_t<isPlain<U> || isCoefficient<U>>>
  Hyperdual& operator*=(const U& c) {
    a_ *= c;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      g_[k] *= c;
#pragma GCC unroll 16
    for (int m = 0; m < hessianSize; ++m)
      h_[m] *= c;
    return *this;
  }
  template <class U, class = std::enable_if_t<isPlain<U> || isCoefficient<U>>>
  Hyperdual& operator/=(const U& c) {
    if constexpr (isPlain<U>)
      return *this *= 1.0 / static_cast<double>(c);
    else
      return *this *= U(1.0) / c;
  }

  // --- functions ------------------------------------------------------------------------
  // f(u) from f0 = f(a) and the first-order number f1 = f'(a) + f''(a) g:
  // value f0, gradient f'(a) g_j, Hessian f'(a) h_jk + f''(a) g_j g_k.
  Hyperdual chain(const T& f0, const FirstOrder& f1) const {
    Hyperdual r(f0);
#pragma GCC unroll 64
    for (int m = 0; m < hessianSize; ++m) {
      const int j = pairs_.j[m], k = pairs_.k[m];
      r.h_[m] = f1[k] * g_[j] + f1.value() * h_[m];
    }
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      r.g_[k] = f1.value() * g_[k];
    return r;
  }

  friend Hyperdual exp(const Hyperdual& u) {
    const FirstOrder e = exp(u.firstOrder());
    return u.chain(e.value(), e);
  }
  friend Hyperdual log(const Hyperdual& u) {
    using std::log;
    return u.chain(log(u.a_), T(1.0) / u.firstOrder());
  }
  friend Hyperdual sqrt(const Hyperdual& u) {
    const FirstOrder s = sqrt(u.firstOrder());
    return u.chain(s.value(), T(0.5) / s);
  }
  // u^p for a constant exponent p; at u = 0 as Dual's pow.
  friend Hyperdual pow(const Hyperdual& u, double p) {
    using std::pow;
    if (p == 0.0) return Hyperdual(T(1.0));
    if (p == 1.0) return u;
    if (p == 2.0) return u * u;
    const FirstOrder up1 = pow(u.firstOrder(), p - 1.0);
    const T value = u.a_ == T(0.0) ? T(pow(u.a_, p)) : up1.value() * u.a_;
    return u.chain(value, p * up1);
  }

 private:
  // The (j, k), j <= k, of each stored Hessian entry: the loops over the
  // entries are flat, so that they unroll with constant indices.
  struct Pairs {
    std::array<int, static_cast<std::size_t>(hessianSize)> j{}, k{};
  };
  static constexpr Pairs pairs_ = [] {
    Pairs p;
    std::size_t m = 0;
    for (int j = 0; j < N; ++j)
      for (int k = j; k < N; ++k, ++m) {
        p.j[m] = j;
        p.k[m] = k;
      }
    return p;
  }();

  // Position of (j, k) in the upper triangle stored row by row.
  static constexpr std::size_t index(int j, int k) {
    if (j > k) return index(k, j);
    return static_cast<std::size_t>(j * N - j * (j - 1) / 2 + (k - j));
  }

  T a_;
  std::array<T, static_cast<std::size_t>(N)> g_;
  std::array<T, static_cast<std::size_t>(hessianSize)> h_;
};

// u, a number in M directions, as one in N >= M: direction k stays k, the
// directions beyond M carry 0. A quantity that depends on the first M
// variables alone can so be computed at the cost of M directions.
template <int N, class T, int M>
Hyperdual<T, N> widen(const Hyperdual<T, M>& u) {
  static_assert(M <= N, "widening keeps every direction");
  Hyperdual<T, N> r(u.value());
  for (int j = 0; j < M; ++j) {
    r[j] = u[j];
    for (int k = j; k < M; ++k)
      r.hessian(j, k) = u.hessian(j, k);
  }
  return r;
}

// --- functions of one number from its own derivatives ---------------------------------

// The order of derivatives a number carries: 0 for plain numbers, 1 per Dual
// level, 2 per Hyperdual level.
template <class T>
struct DerivativeOrder : std::integral_constant<int, 0> {};
template <class T, int N>
struct DerivativeOrder<Dual<T, N>> : std::integral_constant<int, 1 + DerivativeOrder<T>::value> {};
template <class T, int N>
struct DerivativeOrder<Hyperdual<T, N>>
    : std::integral_constant<int, 2 + DerivativeOrder<T>::value> {};

// Series<Number>: smooth functions of one number u, formed from their
// derivatives in u alone.
//
// With u0 the plain value of u, the part u - u0 is nilpotent: its powers
// beyond the order the number carries vanish. So for any smooth f, exactly,
//   f(u) = sum_{k <= order} f^(k)(u0) (u - u0)^k / k!,
// and f^(k)(u0) come from evaluating f once on Jet, a number in one variable
// carrying `order` derivatives (seeded by variable()). The powers of u - u0
// are formed once; each function of u then costs `order` scaled sums of
// Number instead of its own arithmetic on Number. Orders up to 3.
template <class Number>
class Series {
 public:
  static constexpr int order = DerivativeOrder<Number>::value;
  static_assert(order <= 3, "a series of at most third order");
  using Jet =
      std::conditional_t<order == 0, double,
                         std::conditional_t<order == 1, Dual<double, 1>,
                                            std::conditional_t<order == 2, Hyperdual<double, 1>,
                                                               Hyperdual<Dual<double, 1>, 1>>>>;

  explicit Series(const Number& u) : u0_(valueOf(u)) {
    if constexpr (order > 0) {
      const Number delta = u - u0_;
      powers_[0] = delta;
      for (int k = 1; k < order; ++k)
        powers_[k] = powers_[k - 1] * delta * (1.0 / (k + 1));
    }
  }

  // u0 as the variable of the jet.
  Jet variable() const {
    if constexpr (order == 0)
      return u0_;
    else if constexpr (order <= 2)
      return Jet::variable(u0_, 0);
    else
      return Jet::variable(Dual<double, 1>::variable(u0_, 0), 0);
  }

  // f^(k)(u0), k = 0..order, from f evaluated at variable().
  std::array<double, order + 1> derivatives(const Jet& f) const {
    std::array<double, order + 1> c{};
    if constexpr (order == 0) {
      c[0] = f;
    } else if constexpr (order == 1) {
      c[0] = f.value();
      c[1] = f[0];
    } else if constexpr (order == 2) {
      c[0] = f.value();
      c[1] = f[0];
      c[2] = f.hessian(0, 0);
    } else {
      c[0] = f.value().value();
      c[1] = f[0].value();
      c[2] = f.hessian(0, 0).value();
      c[3] = f.hessian(0, 0)[0];
    }
    return c;
  }

  // sum_k c[k] (u - u0)^k / k!: f(u) from its derivatives c[k] = f^(k)(u0).
  // C is double, Number or a level below Number, so that a combination of
  // functions of u with such coefficients is carried over at once.
  template <class C>
  Number fromDerivatives(const std::array<C, order + 1>& c) const {
    if constexpr (order >= 2 && sizeof(Number) > widestInlineSum)
      return sumOutOfLine(c);
    else
      return sum(c);
  }

  // f(u) from f evaluated at variable().
  Number operator()(const Jet& f) const { return fromDerivatives(derivatives(f)); }

 private:
  // A model's energy takes a series at every exp, log and power: the sum of
  // a second-order series of a wide number, products of whole numbers, is
  // called rather than copied into each, which would make the energy's code
  // outgrow the instruction cache for no gain in time. A first-order sum is
  // a multiply-add and stays in place.
  static constexpr std::size_t widestInlineSum = 4 * sizeof(double);

  template <class C>
  [[gnu::noinline]] Number sumOutOfLine(const std::array<C, order + 1>& c) const {
    return sum(c);
  }
  template <class C>
  Number sum(const std::array<C, order + 1>& c) const {
    if constexpr (order == 0) {
      return Number(c[0]);
    } else {
      Number r = powers_[0] * c[1];
      for (int k = 1; k < order; ++k)
        r += powers_[k] * c[static_cast<std::size_t>(k + 1)];
      r += c[0];
      return r;
    }
  }

  double u0_;
  Number powers_[order > 0 ? order : 1]; // (u - u0)^k / k!, k = 1..order
};

} // namespace Vurex
