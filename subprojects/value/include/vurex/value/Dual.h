#pragma once
// Dual<T, N>: the derivative number of the models.
//
// A dual number carries a value a and its gradient along N directions,
//   x = a + sum_k d_k e_k,  with e_j e_k = 0,
// so that evaluating any smooth f on it gives, exactly and to rounding,
//   f(x) = f(a) + f'(a) sum_k d_k e_k.
// Seeding variable k with d = unit vector k (`variable`) and evaluating an
// ordinary expression therefore yields the value and all N first partial
// derivatives in one pass (forward-mode automatic differentiation). Every
// operation below is the chain rule written once: the value part is the
// ordinary result, each gradient entry is the derivative of the operation
// times the incoming entry.
//
// Nesting. The coefficient type T is itself any number with the arithmetic of
// double, a Dual included. Dual<Dual<double, N>, N> seeded with the same
// variable at both levels carries the Hessian: the inner gradient of the
// outer gradient entry j is d2f / dx_j dx_k. A model written once over a
// generic number type thus gives its energy, its first derivatives (pressure,
// chemical potentials) and its second derivatives (heat capacity, slopes of
// the pressure) from the same source.
//
// Hyperdual.h holds the second-order member of this family: the same value,
// gradient and Hessian as the nesting, stored once (symmetric), at about half
// the arithmetic.
//
// Storage. The gradient is a std::array of N coefficients inside the number:
// building, copying and combining duals never touches the heap, whatever N.
// The loops over it are short and of fixed length; they are marked for
// unrolling so that they vectorise and inline at -O2 as well as at -O3.
// N = 0 is allowed: a plain value with the same interface.
//
// Conventions. Comparisons compare values only (the branch taken at a point
// is the branch differentiated). At the edge of a domain the chain rule is
// applied as is (sqrt at 0 gives infinite derivatives): models keep their
// arguments inside their domains.

#include <array>
#include <cmath>
#include <type_traits>

namespace Vurex {

template <class T, int N>
class Dual;

// The binary operators and whole powers of the dual numbers D (Dual,
// Hyperdual), from their compound assignments: D with D, and D with the numbers D::combines (plain
// numbers and the levels below D) on either side. (E defers the test of
// D::combines, D being incomplete here, to the call.)
template <class D>
struct ArithmeticFromCompound {
  friend D operator+(D a, const D& b) { return a += b; }
  friend D operator-(D a, const D& b) { return a -= b; }
  friend D operator*(D a, const D& b) { return a *= b; }
  friend D operator/(D a, const D& b) { return a /= b; }
  template <class U, class E = D, class = std::enable_if_t<E::template combines<U>>>
  friend D operator+(D a, const U& c) {
    return a += c;
  }
  template <class U, class E = D, class = std::enable_if_t<E::template combines<U>>>
  friend D operator-(D a, const U& c) {
    return a -= c;
  }
  template <class U, class E = D, class = std::enable_if_t<E::template combines<U>>>
  friend D operator*(D a, const U& c) {
    return a *= c;
  }
  template <class U, class E = D, class = std::enable_if_t<E::template combines<U>>>
  friend D operator/(D a, const U& c) {
    return a /= c;
  }
  template <class U, class E = D, class = std::enable_if_t<E::template combines<U>>>
  friend D operator+(const U& c, D a) {
    return a += c;
  }
  template <class U, class E = D, class = std::enable_if_t<E::template combines<U>>>
  friend D operator-(const U& c, const D& a) {
    return -a + c;
  }
  template <class U, class E = D, class = std::enable_if_t<E::template combines<U>>>
  friend D operator*(const U& c, D a) {
    return a *= c;
  }
  template <class U, class E = D, class = std::enable_if_t<E::template combines<U>>>
  friend D operator/(const U& c, const D& a) {
    return D(typename D::Coefficient(c)) / a;
  }
  // u^p for a whole exponent, by repeated squaring.
  friend D pow(const D& u, int p) {
    using T = typename D::Coefficient;
    if (p == 0) return D(T(1.0));
    D base = p > 0 ? u : T(1.0) / u;
    unsigned e = static_cast<unsigned>(p > 0 ? p : -p);
    D r(T(1.0));
    while (e != 0) {
      if (e & 1u) r *= base;
      e >>= 1u;
      if (e != 0) base *= base;
    }
    return r;
  }
};

// Comparisons of the dual numbers D (Dual, Hyperdual): by value, so that
// the branch taken at a point is the branch differentiated.
template <class D>
struct ComparedByValue {
  friend bool operator<(const D& a, const D& b) { return a.value() < b.value(); }
  friend bool operator>(const D& a, const D& b) { return a.value() > b.value(); }
  friend bool operator<=(const D& a, const D& b) { return a.value() <= b.value(); }
  friend bool operator>=(const D& a, const D& b) { return a.value() >= b.value(); }
  friend bool operator==(const D& a, const D& b) { return a.value() == b.value(); }
  friend bool operator!=(const D& a, const D& b) { return a.value() != b.value(); }
};

// Whether U is a level inside the dual number T: T's coefficient type, that
// type's coefficient type, and so on down to the plain numbers.
template <class U, class T>
struct IsLowerDual : std::false_type {};
template <class U, class C, int M>
struct IsLowerDual<U, Dual<C, M>>
    : std::bool_constant<std::is_same_v<U, C> || IsLowerDual<U, C>::value> {};

template <class T, int N>
class Dual : public ArithmeticFromCompound<Dual<T, N>>, public ComparedByValue<Dual<T, N>> {
  static_assert(N >= 0, "a dual number has a non-negative number of directions");
  // T or a dual number below it; plain numbers have operators of their own.
  template <class U>
  static constexpr bool isCoefficient = (std::is_same_v<U, T> || IsLowerDual<U, T>::value) &&
                                        !std::is_arithmetic_v<U>;

 public:
  using Coefficient = T;
  static constexpr int directions = N;
  // The numbers that combine with this one without being lifted.
  template <class U>
  static constexpr bool combines = std::is_arithmetic_v<U> || isCoefficient<U>;

  // --- construction -----------------------------------------------------------------
  // A constant: every gradient entry 0.
  constexpr Dual() : a_(), d_() {}
  constexpr Dual(const T& a) : a_(a), d_() {}
  template <class U, class = std::enable_if_t<std::is_arithmetic_v<U> && !std::is_same_v<T, U>>>
  constexpr Dual(U a) : a_(static_cast<T>(a)), d_() {}

  // The independent variable of direction k at the value a.
  static Dual variable(const T& a, int k) {
    Dual x(a);
    x.d_[static_cast<std::size_t>(k)] = T(1.0);
    return x;
  }

  // --- value and gradient -------------------------------------------------------------
  const T& value() const { return a_; }
  T& value() { return a_; }
  const T& operator[](int k) const { return d_[static_cast<std::size_t>(k)]; }
  T& operator[](int k) { return d_[static_cast<std::size_t>(k)]; }

  // --- arithmetic ---------------------------------------------------------------------
  Dual& operator+=(const Dual& o) {
    a_ += o.a_;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      (*this)[k] += o[k];
    return *this;
  }
  Dual& operator-=(const Dual& o) {
    a_ -= o.a_;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      (*this)[k] -= o[k];
    return *this;
  }
  // (u v)' = u' v + u v'
  Dual& operator*=(const Dual& o) {
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      (*this)[k] = (*this)[k] * o.a_ + a_ * o[k];
    a_ *= o.a_;
    return *this;
  }
  // (u / v)' = (u' - (u / v) v') / v
  Dual& operator/=(const Dual& o) {
    const T inv = T(1.0) / o.a_;
    a_ *= inv;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      (*this)[k] = ((*this)[k] - a_ * o[k]) * inv;
    return *this;
  }

  friend Dual operator+(const Dual& a) {
    return a;
  }
  friend Dual operator-(Dual a) {
    a.a_ = -a.a_;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      a[k] = -a[k];
    return a;
  }
  // Plain numbers of any arithmetic type, also into a nested dual: they shift
  // the value (+, -) or scale every coefficient (*, /) level by level, never
  // becoming a dual of their own (which would cost a full product per level).
  template <class U, class = std::enable_if_t<std::is_arithmetic_v<U>>>
  Dual& operator+=(U c) {
    a_ += c;
    return *this;
  }
  template <class U, class = std::enable_if_t<std::is_arithmetic_v<U>>>
  Dual& operator-=(U c) {
    a_ -= c;
    return *this;
  }
  template <class U, class = std::enable_if_t<std::is_arithmetic_v<U>>>
  Dual& operator*=(U c) {
    a_ *= c;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      (*this)[k] *= c;
    return *this;
  }
  template <class U, class = std::enable_if_t<std::is_arithmetic_v<U>>>
  Dual& operator/=(U c) {
    return *this *= 1.0 / static_cast<double>(c);
  }

  // Coefficients: numbers of the type T, or of a lower level of a nested dual
  // (the coefficient type of T, or lower). They carry no gradient along this
  // level, so they shift the value or scale each coefficient at their own
  // level, instead of being lifted to a full dual of this level whose zero
  // gradient would still be multiplied.
  template <class U, class = std::enable_if_t<isCoefficient<U>>>
  Dual& operator+=(const U& c) {
    a_ += c;
    return *this;
  }
  template <class U, class = std::enable_if_t<isCoefficient<U>>>
  Dual& operator-=(const U& c) {
    a_ -= c;
    return *this;
  }
  template <class U, class = std::enable_if_t<isCoefficient<U>>>
  Dual& operator*=(const U& c) {
    a_ *= c;
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      (*this)[k] *= c;
    return *this;
  }
  template <class U, class = std::enable_if_t<isCoefficient<U>>>
  Dual& operator/=(const U& c) {
    return *this *= U(1.0) / c;
  }

  // --- functions: f(u) = f(a) + f'(a) u' --------------------------------------------------
  // The number whose value is f0 and whose gradient is f1 times this one's.
  Dual chain(const T& f0, const T& f1) const {
    Dual r(f0);
#pragma GCC unroll 16
    for (int k = 0; k < N; ++k)
      r[k] = f1 * (*this)[k];
    return r;
  }

  friend Dual exp(const Dual& u) {
    using std::exp;
    const T e = exp(u.a_);
    return u.chain(e, e);
  }
  friend Dual log(const Dual& u) {
    using std::log;
    return u.chain(log(u.a_), T(1.0) / u.a_);
  }
  friend Dual sqrt(const Dual& u) {
    using std::sqrt;
    const T s = sqrt(u.a_);
    return u.chain(s, T(0.5) / s);
  }
  // u^p for a constant exponent p. At u = 0 the value is 0^p; with p > 1 the
  // gradient is 0, with p < 1 it follows the chain rule as is (infinite).
  friend Dual pow(const Dual& u, double p) {
    using std::pow;
    if (p == 0.0) return Dual(T(1.0));
    if (p == 1.0) return u;
    if (p == 2.0) return u * u;
    const T up1 = pow(u.a_, p - 1.0);
    // At 0 the product below would be 0 times an infinite power when p < 1.
    const T value = u.a_ == T(0.0) ? T(pow(u.a_, p)) : up1 * u.a_;
    return u.chain(value, p * up1);
  }
  // u^v = exp(v ln u), u > 0.
  friend Dual pow(const Dual& u, const Dual& v) {
    return exp(v * log(u));
  }
  friend Dual sinh(const Dual& u) {
    using std::cosh;
    using std::sinh;
    return u.chain(sinh(u.a_), cosh(u.a_));
  }
  friend Dual cosh(const Dual& u) {
    using std::cosh;
    using std::sinh;
    return u.chain(cosh(u.a_), sinh(u.a_));
  }
  friend Dual tanh(const Dual& u) {
    using std::tanh;
    const T t = tanh(u.a_);
    return u.chain(t, T(1.0) - t * t);
  }
  friend Dual atan(const Dual& u) {
    using std::atan;
    return u.chain(atan(u.a_), T(1.0) / (T(1.0) + u.a_ * u.a_));
  }
  // |u|: the derivative of the side the value lies on; +u at 0.
  friend Dual abs(const Dual& u) {
    return u.a_ < T(0.0) ? -u : u;
  }
  friend Dual fabs(const Dual& u) {
    return abs(u);
  }

 private:
  T a_;
  std::array<T, static_cast<std::size_t>(N)> d_;
};

// --- reading nested numbers ---------------------------------------------------------------

template <class T>
struct IsDual : std::false_type {};
template <class T, int N>
struct IsDual<Dual<T, N>> : std::true_type {};

// The plain value of a number, through every level of nesting.
template <class T>
double valueOf(const T& x) {
  if constexpr (IsDual<T>::value)
    return valueOf(x.value());
  else
    return static_cast<double>(x);
}

// d as a dual number of at least as many directions: its gradient first,
// the directions beyond it 0.
template <class Wide, class T, int N>
Wide widened(const Dual<T, N>& d) {
  static_assert(Wide::directions >= N, "a widening keeps every direction");
  Wide w(d.value());
  for (int k = 0; k < N; ++k)
    w[k] = d[k];
  return w;
}

// Dual<Dual<double, N>, N>: value, gradient and Hessian in N variables.
template <int N>
using Dual2 = Dual<Dual<double, N>, N>;

// Variable k of a second-order number at the value a: seeded at both levels,
// so that x[j][k] is the second derivative along j and k.
template <int N>
Dual2<N> variable2(double a, int k) {
  Dual2<N> x(Dual<double, N>::variable(a, k));
  x[k] = Dual<double, N>(1.0);
  return x;
}

} // namespace Vurex
