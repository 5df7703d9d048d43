#pragma once
// GradientValue<N>: a value with an explicit first-order gradient, for the
// multi-fluid Helmholtz models that need their own partial derivatives.
//
// A Helmholtz-energy model needs partial derivatives of its reduced energy
// with respect to its own variables (volume, temperature, mole numbers) to
// form the pressure and the chemical potentials. Those partials must in turn
// carry derivatives with respect to the unknowns of the Newton solve that
// drives the phase. So a GradientValue holds a value and N gradient entries,
// each of them a differentiation scalar (GenericActive): entry k is the
// partial derivative of the value along the model's direction k, and every
// scalar carries its derivatives along the solver's directions on top.
//
//   GradientValue<20>  (DERIV): V, T and the 18 mole numbers of GERG-2004;
//   GradientValue<2>:           V and T of a pure fluid.
//
// Entries are propagated by the chain rule: sum and difference entry by
// entry, the product and quotient rules, ln: u'/u, exp: exp(u) u',
// sinh: cosh(u) u', cosh: (exp(u) u' - exp(-u) u') / 2, |u|: sign(u) u' with
// sign 0 at u = 0. A constant has all entries 0.
//
// Powers b^e with a constant exponent e:
//   b > 0: the value b^(e-2) b b and the base partial e b^(e-1), as the
//          scalar power b^(e-2) times b, so the derivatives of b along the
//          solver's directions pass through the same expression;
//   b < 0: the same (a whole exponent gives the real power);
//   b = 0: the value pow(0, e) and a base partial 0, so every entry is 0
//          whatever e (the term vanishes where the model meets it).
// The exponent is a constant, so its partial ln(b) b^e multiplies entries
// that are all 0 and is not formed.
//
// Directions in force. The process-wide DERIV_ndir says how many leading
// entries every operation reads and writes; the entries beyond are neither
// read nor written, so a model that needs only V and T pays for two entries.
// One count serves values of every size, so each operation checks that it
// does not exceed its operands' entry count and raises ErrorRunTime instead
// of reaching past the storage.
//
// Storage. The entries live inline in the value (std::array): building,
// copying and combining values never touches the heap (as long as the
// scalars themselves stay in their inline mode).

#include "vurex/value/Active.h"

#include <array>
#include <cmath>
#include <utility>

// Number of leading gradient entries that every operation reads and writes;
// 20 once the GERG-2004 data set is built, 0 after it is released.
extern int DERIV_ndir;

// Sets DERIV_ndir to n, or to 20 when n is -1.
void setDerivDirections(int n);

// Sets the partial derivatives of a power b^e by its base and its exponent to
// 0; with order 2 also the three second partials. Tag and line (of the
// caller) are accepted for the caller's bookkeeping and not used.
void clearPowerPartials(int order, const char* tag, int line, GenericActive<double>& dBase,
                        GenericActive<double>& dExponent, GenericActive<double>& d2Base,
                        GenericActive<double>& d2BaseExponent, GenericActive<double>& d2Exponent);
// Sets the derivative of an absolute value at 0 to 0; tag and line unused.
void clearAbsPartial(int order, const char* tag, int line, GenericActive<double>& d);

namespace gradient_value_detail {
// ErrorRunTime from `function`: DERIV_ndir exceeds `entries`.
[[noreturn]] void tooManyDirections(const char* function, int entries);
} // namespace gradient_value_detail

template <int N>
class GradientValue {
 public:
  using Scalar = GenericActive<double>;
  static constexpr int size = N;

  // --- construction: a constant (all entries 0) -------------------------------------
  GradientValue() = default;
  GradientValue(double c) : value_(c) {}
  GradientValue(const Scalar& c) : value_(c) {}

  // --- value and entries --------------------------------------------------------------
  Scalar& value() { return value_; }
  const Scalar& value() const { return value_; }
  // Entry k (no bound check): the partial derivative along direction k.
  Scalar& operator[](int k) { return grad_[static_cast<std::size_t>(k)]; }
  const Scalar& operator[](int k) const { return grad_[static_cast<std::size_t>(k)]; }

  // DERIV_ndir, after checking that it fits these values; ErrorRunTime
  // naming `function` otherwise.
  static int directions(const char* function) {
    if (DERIV_ndir > N) gradient_value_detail::tooManyDirections(function, N);
    return DERIV_ndir;
  }

  // --- in-place arithmetic ------------------------------------------------------------
  GradientValue& operator+=(const GradientValue& o) {
    const int nd = directions("GradientValue::operator+=");
    for (int k = 0; k < nd; ++k)
      (*this)[k] += o[k];
    value_ += o.value_;
    return *this;
  }
  GradientValue& operator-=(const GradientValue& o) {
    const int nd = directions("GradientValue::operator-=");
    for (int k = 0; k < nd; ++k)
      (*this)[k] -= o[k];
    value_ -= o.value_;
    return *this;
  }
  // (u v)' = u' v + u v'
  GradientValue& operator*=(const GradientValue& o) {
    const int nd = directions("GradientValue::operator*=");
    for (int k = 0; k < nd; ++k) {
      (*this)[k] *= o.value_;
      (*this)[k] += value_ * o[k];
    }
    value_ *= o.value_;
    return *this;
  }
  // (u / v)' = (u' - (u / v) v') / v
  GradientValue& operator/=(const GradientValue& o) {
    const int nd = directions("GradientValue::operator/=");
    value_ /= o.value_;
    for (int k = 0; k < nd; ++k)
      (*this)[k] = ((*this)[k] - value_ * o[k]) / o.value_;
    return *this;
  }
  GradientValue& operator*=(double c) {
    const int nd = directions("GradientValue::operator*=");
    for (int k = 0; k < nd; ++k)
      (*this)[k] *= c;
    value_ *= c;
    return *this;
  }
  GradientValue& operator/=(double c) {
    const int nd = directions("GradientValue::operator/=");
    for (int k = 0; k < nd; ++k)
      (*this)[k] /= c;
    value_ /= c;
    return *this;
  }

 private:
  Scalar value_;
  std::array<Scalar, N> grad_;
};

// The gradient value of GERG-2004: V, T and 18 mole numbers.
using DERIV = GradientValue<20>;

// ---- binary arithmetic ---------------------------------------------------------------

template <int N>
GradientValue<N> operator+(GradientValue<N> u, const GradientValue<N>& v) {
  u += v;
  return u;
}
template <int N>
GradientValue<N> operator-(GradientValue<N> u, const GradientValue<N>& v) {
  u -= v;
  return u;
}
template <int N>
GradientValue<N> operator*(GradientValue<N> u, const GradientValue<N>& v) {
  u *= v;
  return u;
}
template <int N>
GradientValue<N> operator/(GradientValue<N> u, const GradientValue<N>& v) {
  u /= v;
  return u;
}
template <int N>
GradientValue<N> operator+(GradientValue<N> u, double c) {
  u.value() += c;
  return u;
}
template <int N>
GradientValue<N> operator+(double c, GradientValue<N> u) {
  u.value() += c;
  return u;
}
template <int N>
GradientValue<N> operator-(GradientValue<N> u, double c) {
  u.value() -= c;
  return u;
}
template <int N>
GradientValue<N> operator-(double c, GradientValue<N> u) {
  return -u + c;
}
template <int N>
GradientValue<N> operator*(GradientValue<N> u, double c) {
  u *= c;
  return u;
}
template <int N>
GradientValue<N> operator*(double c, GradientValue<N> u) {
  u *= c;
  return u;
}
template <int N>
GradientValue<N> operator/(GradientValue<N> u, double c) {
  u /= c;
  return u;
}
// (c / v)' = -(c / v) v' / v
template <int N>
GradientValue<N> operator/(double c, GradientValue<N> v) {
  const int nd = GradientValue<N>::directions("GradientValue::operator/");
  const GenericActive<double> denominator = v.value();
  v.value() = c / denominator;
  for (int k = 0; k < nd; ++k)
    v[k] = -(v.value() * v[k]) / denominator;
  return v;
}
template <int N>
GradientValue<N> operator-(GradientValue<N> u) {
  const int nd = GradientValue<N>::directions("GradientValue::operator-");
  for (int k = 0; k < nd; ++k)
    u[k].negate();
  u.value().negate();
  return u;
}

// ---- functions -----------------------------------------------------------------------

namespace gradient_value_detail {
// u with its value replaced by f and every entry multiplied by slope.
template <int N>
GradientValue<N> chain(GradientValue<N> u, const GenericActive<double>& f,
                       const GenericActive<double>& slope, const char* function) {
  const int nd = GradientValue<N>::directions(function);
  for (int k = 0; k < nd; ++k)
    u[k] *= slope;
  u.value() = f;
  return u;
}
} // namespace gradient_value_detail

// The functions take their argument by value where they return it changed,
// so a temporary argument is reused rather than copied.

// Natural logarithm: u' / u.
template <int N>
GradientValue<N> log(GradientValue<N> u) {
  const GenericActive<double> f = log(u.value());
  const GenericActive<double> slope = 1.0 / u.value();
  return gradient_value_detail::chain(std::move(u), f, slope, "log(GradientValue)");
}
template <int N>
GradientValue<N> exp(GradientValue<N> u) {
  const GenericActive<double> e = exp(u.value());
  return gradient_value_detail::chain(std::move(u), e, e, "exp(GradientValue)");
}
template <int N>
GradientValue<N> sinh(GradientValue<N> u) {
  const GenericActive<double> f = sinh(u.value());
  const GenericActive<double> slope = cosh(u.value());
  return gradient_value_detail::chain(std::move(u), f, slope, "sinh(GradientValue)");
}
// (exp(u) + exp(-u)) / 2, entries exp(u) u' / 2 - exp(-u) u' / 2.
template <int N>
GradientValue<N> cosh(GradientValue<N> u) {
  const int nd = GradientValue<N>::directions("cosh(GradientValue)");
  const GenericActive<double> up = exp(u.value());
  const GenericActive<double> down = exp(-u.value());
  for (int k = 0; k < nd; ++k)
    u[k] = 0.5 * up * u[k] - 0.5 * down * u[k];
  u.value() = (up + down) / 2.0;
  return u;
}
// |u|, entries sign(u) u' with sign 0 at u = 0.
template <int N>
GradientValue<N> fabs(GradientValue<N> u) {
  GenericActive<double> sign;
  if (u.value() > 0.0) {
    sign = 1.0;
  } else if (u.value() < 0.0) {
    sign = -1.0;
  } else {
    clearAbsPartial(1, "fabs(GradientValue)", __LINE__, sign);
  }
  const GenericActive<double> f = fabs(u.value());
  return gradient_value_detail::chain(std::move(u), f, sign, "fabs(GradientValue)");
}
// b^e for a constant exponent e (see the header comment for the three cases).
template <int N>
GradientValue<N> pow(GradientValue<N> b, double e) {
  GenericActive<double> dBase;
  GenericActive<double> dExponent;
  if (b.value() == 0.0) {
    GenericActive<double> unused;
    clearPowerPartials(1, "pow(GradientValue)", __LINE__, dBase, dExponent, unused, unused, unused);
    return gradient_value_detail::chain(std::move(b), GenericActive<double>(std::pow(0.0, e)),
                                        dBase, "pow(GradientValue)");
  }
  if (b.value() < 0.0) {
    GenericActive<double> unused;
    clearPowerPartials(1, "pow(GradientValue)", __LINE__, dBase, dExponent, unused, unused, unused);
  }
  GenericActive<double> q = pow(b.value(), e - 2.0);
  q *= b.value(); // b^(e-1)
  dBase = e * q;
  const GenericActive<double> value = q * b.value();
  return gradient_value_detail::chain(std::move(b), value, dBase, "pow(GradientValue)");
}
