#pragma once
// ObjectiveFlood: the flooding point of a packed column, two equations in
// the gas superficial velocity u and the liquid hold-up h at flooding, for
// the numeric Newton solver of HtuNtu.
//
// The solver's first unknown is 10 u [m/s] (scalex multiplies it by 10,
// unscalex divides), the second h, unscaled. Residuals, with the unit's
// plain SI numbers:
//   f0 = (epsilon - h)^1.5 sqrt(2 g rhol h / (psiFl epsilon ap rhov)) - u
//   f1 = h^3 (3 h - epsilon) - u / uVzero

#include "vurex/core/ObjectiveNleInterface.h"

class HtuNtu;

class ObjectiveFlood : public ObjectiveNleInterface {
 public:
  explicit ObjectiveFlood(const HtuNtu& unit);

  // f[0], f[1] at x; the Jacobian must not be requested (invariant "J ==
  // nullptr").
  void operator()(double* x, double* f, JacobianMatrix* J) override;
  void scalex(double* x) override;   // x[0] *= 10
  void unscalex(double* x) override; // x[0] /= 10

 private:
  const HtuNtu& unit_;
};
