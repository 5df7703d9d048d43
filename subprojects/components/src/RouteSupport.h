#pragma once
// Helpers shared by the property routes (private to the library).
//
// The routes evaluate their correlations on the number of the temperature in
// K; the scalar of an SI temperature already is that number, with its
// derivatives. To avoid looking unit texts up in the unit table on every call,
// the result units are interned once, on first use.

#include "vurex/components/ComponentInterface.h"
#include "vurex/value/Value.h"

#include <cmath>
#include <type_traits>

namespace routes {

using Active = GenericActive<double>;
using Vurex::Value;

// Exponents of the unit texts the routes produce or expect.
InternedUnits kelvin();
InternedUnits pascal();
InternedUnits pascalPerKelvin();
InternedUnits joulePerKmol();
InternedUnits joulePerKmolKelvin();
InternedUnits kmolPerCubicMetre();
InternedUnits cubicMetrePerKmol();
InternedUnits pascalSecond();
InternedUnits wattPerMetreKelvin();
InternedUnits newtonPerMetre();
InternedUnits squareMetrePerSecond();

// The scalar of `v` after checking that its units are `expected` (as the
// value's unit check would: ErrorUnit naming checkuom, "incompatible units").
const Active& scalarIn(const Value& v, InternedUnits expected);

// The scalar of the temperature T [K] (checked as by scalarIn) when it lies
// above 0 K, where the correlations take its logarithm or divide by it. A
// Newton trial point may reach 0 K or below: that is ErrorRunTime naming
// `function`, so the calculation ends with an error instead of a stop.
const Active& positiveKelvin(const Value& T, const char* function);
// The same for a pressure P [Pa], where the ideal-gas entropy takes its
// logarithm: an outlet pressure at or below 0 Pa ends with an error too.
const Active& positivePascal(const Value& P, const char* function);

// A value from a scalar (derivatives kept) or a number, with units.
inline Value make(const Active& a, InternedUnits units) {
  return Value(a, units);
}
inline Value make(double x, InternedUnits units) {
  return Value(x, units);
}

// ---- a function of the temperature alone, with its slope
// A number and its derivative along one direction. A correlation of T alone
// is evaluated once over this type for its value and its slope df/dT, and the
// slope then scales the derivatives T carries (chained): over the
// differentiation scalar every arithmetic step would walk (and, with many
// unknowns, allocate) all the derivatives of the Newton solve in progress.
// The values come out of the same floating-point steps as over the scalar.
struct Slope {
  double value;
  double slope;
};

// The independent variable at x (slope 1).
inline Slope variable(double x) {
  return {x, 1.0};
}
// The constant c as a number of type X (double or Slope, of slope 0).
template <class X>
X constant(double c) {
  if constexpr (std::is_same_v<X, Slope>)
    return {c, 0.0};
  else
    return c;
}
inline Slope operator+(const Slope& a, const Slope& b) {
  return {a.value + b.value, a.slope + b.slope};
}
inline Slope operator-(const Slope& a, const Slope& b) {
  return {a.value - b.value, a.slope - b.slope};
}
inline Slope operator*(const Slope& a, const Slope& b) {
  return {a.value * b.value, a.slope * b.value + b.slope * a.value};
}
inline Slope operator/(const Slope& a, const Slope& b) {
  return {a.value / b.value, a.slope / b.value - a.value * b.slope / (b.value * b.value)};
}
inline Slope operator+(const Slope& a, double c) {
  return {a.value + c, a.slope};
}
inline Slope operator-(const Slope& a, double c) {
  return {a.value - c, a.slope};
}
inline Slope operator*(double c, const Slope& a) {
  return {a.value * c, a.slope * c};
}
inline Slope operator/(double c, const Slope& a) {
  return {c / a.value, -c * a.slope / (a.value * a.value)};
}
inline Slope& operator+=(Slope& a, const Slope& b) {
  return a = a + b;
}
inline Slope& operator-=(Slope& a, const Slope& b) {
  return a = a - b;
}
inline Slope exp(const Slope& a) {
  const double e = std::exp(a.value);
  return {e, a.slope * e};
}
inline Slope log(const Slope& a) {
  return {std::log(a.value), a.slope / a.value};
}
inline Slope sinh(const Slope& a) {
  return {std::sinh(a.value), a.slope * std::cosh(a.value)};
}
inline Slope cosh(const Slope& a) {
  return {std::cosh(a.value), a.slope * std::sinh(a.value)};
}

// The scalar of f(x) for the scalar x: the value f.value, the derivatives
// those of x times f.slope.
Active chained(const Active& x, const Slope& f);

// The scalar of f(t) for a correlation f of the temperature alone, written
// once over its number type, at the scalar tau of the temperature in K:
// where no derivatives are in force, f on the plain number, whose slope
// nothing would read; elsewhere f over Slope, chained to tau. Its value
// comes out of the same floating-point steps either way.
template <class F>
Active ofTemperature(const Active& tau, const F& f) {
  if (getNumdir() == 0) return Active(f(tau.value()));
  return chained(tau, f(variable(tau.value())));
}

// ---- the ideal gas from its reference state, where its enthalpy is the
// owner's dh0 and its Gibbs energy dg0.
constexpr double t0 = 298.15;   // reference temperature, K
constexpr double p0 = 101325.0; // reference pressure, Pa

// h = dh0 + the integral of cp from t0 to T (J/kmol).
Value idealGasEnthalpy(const ComponentInterface& owner, const Active& integralOfCp);
// s = (dh0 - dg0) / t0 + the integral of cp / T from t0 to T (J/(kmol*K))
// - R ln(p / p0), p the pressure in Pa.
Value idealGasEntropy(const ComponentInterface& owner, const Active& integralOfCpOverT,
                      const Active& p);

} // namespace routes
