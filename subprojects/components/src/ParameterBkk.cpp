/*
 * Evaluates Cp, H, S and G from one set of eight coefficients, chosen by kind 0 to 3. The
 * constructor stores all four at both range limits in bounds_, two slots per kind. evaluate works
 * inside the range, limits included, and carries derivatives along.
 */
#include "vurex/components/ParameterBkk.h"

#include <cassert>

namespace {

// The four functions on any number type with the scalar's operators.
template <class X>
X bkkFunction(const std::array<double, 8>& k, int kind, const X& x) {
  switch (kind) {
  case 0: // Cp
    return -k[2] - 2.0 * k[3] * x - 6.0 * k[4] * x * x - 12.0 * k[5] * x * x * x -
           2.0 * k[6] / (x * x) - 6.0 * k[7] / (x * x * x);
  case 1: // H
    return k[0] - k[2] * x - k[3] * x * x - 2.0 * k[4] * x * x * x - 3.0 * k[5] * x * x * x * x +
           2.0 * k[6] / x + 3.0 * k[7] / (x * x);
  case 2: // S
    return -k[1] - k[2] * (1.0 + log(x)) - 2.0 * k[3] * x - 3.0 * k[4] * x * x -
           4.0 * k[5] * x * x * x + k[6] / (x * x) + 2.0 * k[7] / (x * x * x);
  // The other cases derive from this one: S = -dG/dx, H = G + x S, Cp = dH/dx. With only k[2] =
  // -10, Cp is 10 and H is 10 x.
  case 3: // G
    return k[0] + k[1] * x + k[2] * x * log(x) + k[3] * x * x + k[4] * x * x * x +
           k[5] * x * x * x * x + k[6] / x + k[7] / (x * x);
  default:
    return X(0.0);
  }
}

} // namespace

const ParameterBkk parameterBkkDefault(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

ParameterBkk::ParameterBkk(double xmin, double xmax, double k0, double k1, double k2, double k3,
                           double k4, double k5, double k6, double k7)
    : k_{k0, k1, k2, k3, k4, k5, k6, k7}, xmin_(xmin), xmax_(xmax) {
  assert(xmin <= xmax);
  assert(xmin >= 0.0);
  assert(xmax >= 0.0);
  assert(xmax <= 5000.0);
  // Equal limits skip the evaluation: the limit 0 of parameterBkkDefault would mean log(0) and
  // division by 0.
  if (xmin != xmax) {
    for (int kind = 0; kind < 4; ++kind) {
      bounds_[static_cast<std::size_t>(2 * kind)] =
          bkkFunction(k_, kind, GenericActive<double>(xmin)).value();
      bounds_[static_cast<std::size_t>(2 * kind + 1)] =
          bkkFunction(k_, kind, GenericActive<double>(xmax)).value();
    }
  }
}

GenericActive<double> ParameterBkk::evaluate(int kind, const GenericActive<double>& x) const {
  assert(x.value() <= xmax_);
  assert(x.value() >= xmin_);
  return bkkFunction(k_, kind, x);
}
