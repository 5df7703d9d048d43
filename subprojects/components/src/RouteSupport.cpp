#include "RouteSupport.h"

#include "vurex/utility/Error.h"

#include <string>

namespace routes {

namespace {
InternedUnits unitsOf(const char* text) {
  return Value(1.0, text).units();
}
} // namespace

#define VUREX_UNITS(function, text)                                                                \
  InternedUnits function() {                                                                       \
    static const InternedUnits units = unitsOf(text);                                              \
    return units;                                                                                  \
  }

VUREX_UNITS(kelvin, "K")
VUREX_UNITS(pascal, "Pa")
VUREX_UNITS(pascalPerKelvin, "Pa/K")
VUREX_UNITS(joulePerKmol, "J/kmol")
VUREX_UNITS(joulePerKmolKelvin, "J/(kmol*K)")
VUREX_UNITS(kmolPerCubicMetre, "kmol/m3")
VUREX_UNITS(cubicMetrePerKmol, "m3/kmol")
VUREX_UNITS(pascalSecond, "Pa*s")
VUREX_UNITS(wattPerMetreKelvin, "W/(m*K)")
VUREX_UNITS(newtonPerMetre, "N/m")
VUREX_UNITS(squareMetrePerSecond, "m2/s")

#undef VUREX_UNITS

const Active& scalarIn(const Value& v, InternedUnits expected) {
  if (v.units() != expected)
    throw ErrorUnit("GenericValue<class GenericActive<double> >::checkuom", "incompatible units",
                    v.units(), expected);
  return v.scalar();
}

namespace {

// The scalar of `v` in `units` when it lies above 0; else ErrorRunTime
// "<quantity> not above 0 <unit>: <value> <unit>" naming `function`.
const Active& positiveIn(const Value& v, InternedUnits units, const char* quantity,
                         const char* unit, const char* function) {
  const Active& x = scalarIn(v, units);
  if (!(x.value() > 0.0)) {
    const std::string text = std::string(quantity) + " not above 0 " + unit + ": " +
                             std::to_string(x.value()) + " " + unit;
    throw ErrorRunTime(function, text.c_str());
  }
  return x;
}

} // namespace

const Active& positiveKelvin(const Value& T, const char* function) {
  return positiveIn(T, kelvin(), "temperature", "K", function);
}

const Active& positivePascal(const Value& P, const char* function) {
  return positiveIn(P, pascal(), "pressure", "Pa", function);
}

Active chained(const Active& x, const Slope& f) {
  Active r = x * f.slope;
  r.setValue(f.value);
  return r;
}

// Both are worked out in place, number by number, in the order of the
// formulas: the same steps without a temporary value per operation (the
// routes run for every component of every state).

Value idealGasEnthalpy(const ComponentInterface& owner, const Active& integralOfCp) {
  Value h = owner.dh0();
  h += make(integralOfCp, joulePerKmol());
  return h;
}

Value idealGasEntropy(const ComponentInterface& owner, const Active& integralOfCpOverT,
                      const Active& p) {
  const double R = gasConstant.value();
  Active pressureTerm = log(p / p0);
  pressureTerm *= R;
  Active temperatureTerm = integralOfCpOverT;
  temperatureTerm -= pressureTerm;
  Value s = owner.dh0();
  s -= owner.dg0();
  s /= referenceTemperature;
  s += make(temperatureTerm, joulePerKmolKelvin());
  return s;
}

} // namespace routes
