#pragma once

// The denominator 1 + alfa (K - 1) of the vapour-liquid split
// x_i = z_i / den, y_i = K_i x_i, on any number type that has value().

namespace Vurex::Streams {

// Written so that no difference of nearly equal terms appears: the first
// form for alfa near 1 or K < 1, the second for alfa near 0. Always inlined:
// it runs once per component in every evaluation of the split.
template <class Number>
[[gnu::always_inline]] inline Number splitDenominator(const Number& alfa, const Number& K) {
  if (alfa.value() > 0.5 || K.value() < 1.0) return fabs((1.0 - alfa) + alfa * K);
  return 1.0 + alfa * (K - 1.0);
}

} // namespace Vurex::Streams
