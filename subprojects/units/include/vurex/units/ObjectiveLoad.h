#pragma once
// ObjectiveLoad: the loading point of a packed column as the fixed point of
// the loading-point correlation, for the numeric Newton solver of HtuNtu.
//
// The one unknown is the gas superficial velocity at the loading point
// [m/s]; the solver works on its rational scaling (0 .. 100 m/s onto
// 1 .. 10), so every iterate stays strictly between 0 and 100 m/s. The
// residual is uVScalc(v) - v. Everything is evaluated on the plain SI
// numbers of the unit's quantities, which are only read.

#include "vurex/core/ObjectiveNleInterface.h"
#include "vurex/core/Scaler.h"

class HtuNtu;

class ObjectiveLoad : public ObjectiveNleInterface {
 public:
  explicit ObjectiveLoad(const HtuNtu& unit);

  // f[0] at x[0]; the Jacobian must not be requested (invariant "J ==
  // nullptr").
  void operator()(double* x, double* f, JacobianMatrix* J) override;
  void scalex(double* x) override;   // x[0] := scaled value
  void unscalex(double* x) override; // x[0] := physical value

  // The loading-point gas velocity [m/s] that the correlation yields when
  // the liquid load follows the trial gas velocity u [m/s] at the present
  // ratio of the flows.
  double uVScalc(double u) const;

 private:
  const HtuNtu& unit_;
  Scaler scaler_;
};
