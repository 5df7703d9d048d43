#pragma once
// Engineering helpers shared by the unit models: mean temperature differences,
// the pipe friction factor, the outlet pressure from a unit's pressure option,
// a smooth positive clamp for pressures and three small numeric guards.
//
// Every helper computes on dimensioned automatic-differentiation values, so
// its result carries the derivatives the Newton solvers need. The branch a
// helper takes depends only on the numbers (SI), never on the derivatives;
// where a branch returns a constant (a clipped value, the machine epsilon) the
// result still carries the derivatives of a neighbouring smooth expression,
// so a Jacobian never gets a column of zeros just because a value sits on a
// guard. Mismatched units raise ErrorUnit from the arithmetic.

#include <string>

#include "vurex/value/Value.h"

class Model;

// --- mean temperature difference -------------------------------------------------
// dT1, dT2: the two terminal temperature differences [K]; `result` receives
// the mean difference [K] by assignment. Options (exact, case-sensitive):
//   "linear"        (dT1 + dT2) / 2
//   "linearClipped" half the difference of larger magnitude when the signs
//                   differ, else the linear mean
//   "LMTD"          logarithmic mean; machine epsilon when the signs differ
//   "LmtdClipped"   logarithmic mean with differences below 0.5 K replaced
//                   by 0.5 K, scaled so it stays continuous
//   "CSTR"          dT2, the difference at the outlet of a well-mixed side
// Any other option raises ErrorBrowsing and assigns nothing.
void calculateAverage(const std::string& option, const Vurex::Value& dT1, const Vurex::Value& dT2,
                      Vurex::Value& result);

// --- pipes ------------------------------------------------------------------------
// Darcy friction factor [-] from the Reynolds number [-] and the relative
// roughness [-] (clipped into [1e-6, 0.05]): laminar 64 / Re below Re 2300;
// from Re 4000 the Colebrook equation solved by one Newton step from an
// explicit estimate; in between a blend linear in Re that meets both ends.
// Re <= 0 gives 0.
Vurex::Value frictionFactor(const Vurex::Value& Re, Vurex::Value roughness);

// --- pressure option of a unit ----------------------------------------------------
// `option` is one letter:
//   "D"  deltaP given [Pa]: P = inP - deltaP, at most inP - beta * deltaPMax;
//        K = deltaP / flow^2 (from the given deltaP even when clipped)
//   "P"  P given [Pa]: deltaP = inP - P, K = deltaP / flow^2
//   "K"  K given: deltaP = K flow^2; above beta * deltaPMax the outlet
//        pressure follows inP - deltaPMax flow / (flow + f0 (1 - beta) / beta),
//        which never falls more than deltaPMax below inP
// A flow of exactly 0 leaves K as it was in "D" and "P" (the coefficient is
// undefined there); P and deltaP follow the option as usual.
// Clipping logs the warning "DeltaP clipped" on `model`. Any other option
// raises ErrorBrowsing naming `caller` and assigns nothing. beta [-] is the
// fraction of deltaPMax [Pa] at which the limit starts acting; flow is in
// whatever units K is based on.
// An outlet pressure left at or below 0 (a drop beyond the inlet pressure)
// has no state to flash: it is logged as an error on `model`, naming P when
// it is a quantity of the model, and the result is false.
bool pressureDrop(::Model& model, std::string option, Vurex::Value& deltaP,
                  const Vurex::Value& deltaPMax, const Vurex::Value& beta, const Vurex::Value& inP,
                  Vurex::Value& P, Vurex::Value& K, const Vurex::Value& flow, std::string caller);
// The error pressureDrop logs for an outlet pressure P not above 0, for a
// unit that must log it again after its errors were cleared.
std::string outletPressureError(const Vurex::Value& P);

// --- smooth positive clamp --------------------------------------------------------
// The constant a negative pressure is held at [Pa], 4 eps / 3 with eps =
// minimumPressure: a search along a model's plain pressure knows it by it.
inline double heldNegativePressure() {
  return 4.0 * minimumPressure.value() / 3.0;
}
// With eps = minimumPressure (1e-5 Pa): x for x >= 2 eps; below, the
// hyperbola eps (x - 4 eps) / (x - 3 eps), which meets x with value and slope
// at 2 eps and reaches 4 eps / 3 with slope 1/9 at 0; below 0 the constant
// 4 eps / 3 with slope 1/9 kept. x [Pa]; a value of other units raises
// ErrorUnit.
Vurex::Value smoothPositive(const Vurex::Value& x);
// The same on a bare scalar holding a pressure in Pa.
GenericActive<double> smoothPositiveActive(const GenericActive<double>& x);
// The same on any number with the arithmetic of double whose value() is a
// pressure in Pa (the solver scalar, a dual number).
template <class Number>
Number smoothPositiveNumber(const Number& x) {
  const double eps = minimumPressure.value();
  if (x.value() < 0.0) {
    Number s = x - x.value(); // the derivatives of x at the value 0
    s /= 9.0;
    s += heldNegativePressure();
    return s;
  }
  if (x.value() < 2.0 * eps) return eps * (x - 4.0 * eps) / (x - 3.0 * eps);
  return x;
}

// --- numeric guards ---------------------------------------------------------------
// Clamps x into [-|bound|, |bound|] (same units). A NaN x becomes 0 with no
// derivatives; a bound of exactly 0 changes nothing.
void limitStep(Vurex::Value& x, const Vurex::Value& bound);
// Clamps x into [minimum, maximum], the minimum winning when they cross; a
// NaN x becomes the maximum.
void clipValue(Vurex::Value& x, const Vurex::Value& minimum, const Vurex::Value& maximum);
// (|a + b| + tolerance) * tolerance > |a - b|; false when any operand is NaN.
bool approximatelyEqual(double a, double b, double tolerance);
