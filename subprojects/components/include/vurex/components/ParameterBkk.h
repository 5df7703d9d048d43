#pragma once
// A thermochemical function of temperature x (K) on a bounded range,
// [xmin, xmax] within [0, 5000], given by its Gibbs function
//   G(x) = k0 + k1 x + k2 x ln x + k3 x^2 + k4 x^3 + k5 x^4 + k6 / x + k7 / x^2
// and the functions derived from it: entropy S = -dG/dx, enthalpy H = G + x S
// and heat capacity Cp = dH/dx. Evaluated in the differentiation scalar, so
// derivatives with respect to x's directions are carried.

#include "vurex/value/Active.h"

#include <array>

class ParameterBkk {
 public:
  enum Kind : int { heatCapacity = 0, enthalpy = 1, entropy = 2, gibbs = 3 };

  ParameterBkk(double xmin, double xmax, double k0, double k1, double k2, double k3, double k4,
               double k5, double k6, double k7);

  // kind 0 Cp, 1 H, 2 S, 3 G; any other kind gives 0. Requires xmin <= x <= xmax.
  GenericActive<double> evaluate(int kind, const GenericActive<double>& x) const;

  double xmin() const { return xmin_; }
  double xmax() const { return xmax_; }
  // f0(xmin), f0(xmax), f1(xmin), f1(xmax), ..., f3(xmax); all 0 when xmin == xmax.
  const std::array<double, 8>& boundValues() const { return bounds_; }

 private:
  std::array<double, 8> k_;
  double xmin_;
  double xmax_;
  std::array<double, 8> bounds_{};
};

// The process-wide default set: all coefficients and both bounds 0.
extern const ParameterBkk parameterBkkDefault;
