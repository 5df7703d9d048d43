#pragma once
// Coefficient set of a pure-component correlation. A plain value type, copied
// into the routes that use it. Three forms share the class:
//   correlation    A, B, C, D, E, Tmin, Tmax (K) - the DIPPR equations; the
//                  constructor checks every value < 1E34 and Tmin, Tmax != 0;
//   Henry          (a, b) stored as (a / 100, b); (0, 0) means "no Henry data";
//   ln-polynomial  c0 .. c(n-1), evaluated as sum c_i (ln x)^i.

#include "vurex/value/Value.h"

#include <initializer_list>
#include <vector>

class Parameters {
 public:
  // ---- construction
  // Correlation form.
  Parameters(double A, double B, double C, double D, double E, double Tmin, double Tmax);
  // Henry form; the default set is (0, 0).
  explicit Parameters(double a = 0.0, double b = 0.0);
  // ln-polynomial form with six coefficients.
  Parameters(double c0, double c1, double c2, double c3, double c4, double c5);
  // ln-polynomial form of any length (derived heat-capacity integrals).
  static Parameters polynomial(std::vector<double> coefficients);

  // ---- access
  double operator[](int i) const { return v_[static_cast<std::size_t>(i)]; }
  int size() const { return static_cast<int>(v_.size()); }

  // True when `force` is set, else when element 0 or element 1 is non-zero.
  bool isNonZero(bool force) const;

  // ---- ln-polynomial: sum v_i (ln x)^i by Horner's rule; x > 0 is a
  // dimensionless number (T / 1 K). The value overload carries derivatives.
  Vurex::Value polynomialLn(const Vurex::Value& x) const;
  double polynomialLn(double x) const;

 private:
  explicit Parameters(std::vector<double> v) : v_(std::move(v)) {}
  std::vector<double> v_;
};
