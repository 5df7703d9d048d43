#pragma once

// The denominator 1 + alfa (K - 1) of the vapour-liquid split
// x_i = z_i / den, y_i = K_i x_i, on double and on any number type that has
// value(). The one place the denominator is written.

#include <cmath>
#include <type_traits>

namespace Vurex::Streams {

// The plain number of a number of the split: a double itself, else its
// value().
template <class Number>
[[gnu::always_inline]] inline double numberOf(const Number& x) {
  if constexpr (std::is_arithmetic_v<Number>)
    return x;
  else
    return x.value();
}

// Written so that no difference of nearly equal terms appears: the first
// form for alfa near 1 or K < 1, the second for alfa near 0. Between the
// poles of the split (alfa may lie outside [0, 1] there) the denominator is
// positive, so the magnitude changes only a rounding's sign. Always
// inlined: it runs once per component in every evaluation of the split.
template <class Number>
[[gnu::always_inline]] inline Number splitDenominator(const Number& alfa, const Number& K) {
  using std::fabs;
  if (numberOf(alfa) > 0.5 || numberOf(K) < 1.0) return fabs((1.0 - alfa) + alfa * K);
  return 1.0 + alfa * (K - 1.0);
}

} // namespace Vurex::Streams
