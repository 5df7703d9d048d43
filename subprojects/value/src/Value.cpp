#include "vurex/value/Value.h"

#include "vurex/utility/CallerTrail.h"

#include <cmath>
#include <new>
#include <ostream>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Flags and units live in the scalar's tail padding (see Value.h).
static_assert(sizeof(Value) == sizeof(Value::Scalar));

namespace {

// Names of the operations as the error messages give them.
#define VUREX_GV "GenericValue<class GenericActive<double> >::"
const char* const fnAssign = VUREX_GV "operator =";
const char* const fnPlus = VUREX_GV "operator +";
const char* const fnMinus = VUREX_GV "operator -";
const char* const fnPlusAssign = VUREX_GV "operator +=";
const char* const fnMinusAssign = VUREX_GV "operator -=";
const char* const fnEqual = VUREX_GV "operator ==";
const char* const fnNotEqual = VUREX_GV "operator !=";
const char* const fnLess = VUREX_GV "operator <";
const char* const fnLessEqual = VUREX_GV "operator <=";
const char* const fnGreater = VUREX_GV "operator >";
const char* const fnCheckuom = VUREX_GV "checkuom";
const char* const fnToDouble = VUREX_GV "toDouble";
#undef VUREX_GV
// A number on the left goes through a free operator, which names itself without the class.
const char* const fnFreePlus = "operator +";
const char* const fnFreeMinus = "operator -";

} // namespace

// ---- construction and assignment ---------------------------------------------------

Value::GenericValue(double x, std::string_view unit) : value_() {
  // toSI returns the SI number and also fills units_ with the exponents of the named unit.
  value_ = unitEngine.toSI(x, unit, units_);
}

Value::GenericValue(const Scalar& a, std::string_view unit) : value_(a) {
  // SI = x factor + offset: the derivatives scale with the factor.
  const double si = unitEngine.toSI(a.value(), unit, units_);
  // This scales the value as well, but without the offset, so setValue then puts the full SI
  // number in its place. With factor 2 and offset 10, x = 3 with derivative 1 becomes 6 with
  // derivative 2, and finally 16 with derivative 2.
  value_ *= unitEngine.factorToSI(unit);
  value_.setValue(si);
}

void Value::incompatibleAssignment(InternedUnits destination, InternedUnits source) {
  throw ErrorUnit(fnAssign, "destination already has incompatible units", destination, source);
}

// Takes a plain number only if the destination is dimensionless or its units are still marked
// invalid. The check precedes both writes, so a refused assignment leaves the object unchanged.
Value& Value::operator=(double x) {
  if (!units_.isAll(0) && !units_.isInvalid())
    throw ErrorUnit(fnAssign, "destination already has units",
                    UnitArray::toStringStatic(units_).c_str());
  units_ = InternedUnits();
  value_ = x;
  return *this;
}

// Same rule as for a plain number, but the derivatives of a come along with its value.
Value& Value::operator=(const Scalar& a) {
  if (!units_.isAll(0) && !units_.isInvalid())
    throw ErrorUnit(fnAssign, "destination already has units",
                    UnitArray::toStringStatic(units_).c_str());
  units_ = InternedUnits();
  value_ = a;
  return *this;
}

void Value::set(double x, std::string_view unit) {
  // Built before any member is touched, so an exception from the unit conversion leaves this
  // object as it was.
  const GenericValue v(x, unit);
  input_ = true;
  *this = v;
}

void Value::set(const GenericValue& v) {
  input_ = true;
  *this = v;
}

// ---- properties and conversion ------------------------------------------------------

std::string Value::unitString() const {
  std::string text;
  UnitArray::toString(units_, text);
  return text;
}

// Looks at the value alone: a NaN derivative beside a finite value does not count.
bool Value::isNan() const {
  return std::isnan(value_.value());
}

double Value::checkuom(std::string_view unit) const {
  UnitArray units(0);
  // Called only to fill units; the converted number is dropped.
  unitEngine.toSI(0.0, unit, units);
  if (units_ != units) throw ErrorUnit(fnCheckuom, "incompatible units", units_, units);
  return value_.value();
}

double Value::toDouble(std::string_view unit) const {
  return withCallerTrail(fnToDouble, [&] {
    UnitArray units(0);
    unitEngine.toSI(1.0, unit, units);
    if (units_ != units) throw ErrorUnit(fnToDouble, "incompatible units", units_, units);
    // The exponents agree at this point, so only scale and offset separate the stored SI value
    // from the requested unit.
    return unitEngine.fromSI(value_.value(), unit);
  });
}

std::ostream& operator<<(std::ostream& out, const Value& v) {
  out.precision(12);
  out << v.value();
  // 6 is the default precision of standard streams, and the stream is left with it.
  out.precision(6);
  return out << ' ' << UnitArray::toStringStatic(v.units());
}

// ---- arithmetic -------------------------------------------------------------------------

void Value::incompatible(const char* function, const UnitArray& first, const UnitArray& second) {
  throw ErrorUnit(function, "incompatible units", first, second);
}

// The check comes first, so a mismatch throws with the left operand unchanged. Both sides then
// have the same exponents, and units_ needs no update.
Value& Value::operator+=(const GenericValue& w) {
  requireSameUnits(fnPlusAssign, w);
  value_ += w.value_;
  return *this;
}

Value& Value::operator-=(const GenericValue& w) {
  requireSameUnits(fnMinusAssign, w);
  value_ -= w.value_;
  return *this;
}

// A bare number counts as dimensionless, so the left operand must be dimensionless too. Being a
// constant, it leaves the derivatives alone.
Value& Value::operator+=(double x) {
  requireAdimensional(fnPlusAssign);
  value_ += x;
  return *this;
}

Value& Value::operator+=(const Scalar& a) {
  requireAdimensional(fnPlusAssign);
  value_ += a;
  return *this;
}

// Different units throw instead of comparing as unequal, here and in the other comparisons. Only
// values are compared; derivatives play no part.
bool Value::operator==(const GenericValue& w) const {
  requireSameUnits(fnEqual, w);
  return value_ == w.value_;
}

bool Value::operator!=(const GenericValue& w) const {
  requireSameUnits(fnNotEqual, w);
  return value_ != w.value_;
}

bool Value::operator<(const GenericValue& w) const {
  requireSameUnits(fnLess, w);
  return value_ < w.value_;
}

bool Value::operator<=(const GenericValue& w) const {
  requireSameUnits(fnLessEqual, w);
  return value_ <= w.value_;
}

bool Value::operator>(const GenericValue& w) const {
  requireSameUnits(fnGreater, w);
  return value_ > w.value_;
}

// The result is a copy of v worked on in place: no temporary scalar is built
// and moved twice more on the way out.
Value operator+(const Value& v, const Value& w) {
  v.requireSameUnits(fnPlus, w);
  // The copy also brings the units of v, which the check above has shown to be those of w.
  Value r(v);
  r.value_ += w.value_;
  return r;
}

Value operator-(const Value& v, const Value& w) {
  v.requireSameUnits(fnMinus, w);
  Value r(v);
  r.value_ -= w.value_;
  return r;
}

Value operator+(const Value& v, double x) {
  v.requireAdimensional(fnPlus);
  Value r(v);
  r.value_ += x;
  return r;
}

Value operator+(const Value& v, const Value::Scalar& a) {
  v.requireAdimensional(fnPlus);
  Value r(v);
  r.value_ += a;
  return r;
}

// Addition commutes, so x is added to a copy of v; only the name in the error message differs from
// v + x.
Value operator+(double x, const Value& v) {
  v.requireAdimensional(fnFreePlus);
  Value r(v);
  r.value_ += x;
  return r;
}

Value operator-(const Value& v, double x) {
  v.requireAdimensional(fnMinus);
  Value r(v);
  r.value_ -= x;
  return r;
}

// x - v: v negated, then x added.
Value operator-(double x, const Value& v) {
  v.requireAdimensional(fnFreeMinus);
  Value r(v);
  // Negating flips the derivatives too, and adding a constant keeps them: for x = 2 and v = 3 with
  // derivative 1, the steps give -3 and then -1, both with derivative -1.
  r.value_.negate();
  r.value_ += x;
  return r;
}

// ---- functions ----------------------------------------------------------------------------

namespace {

void requireAdimensional(const char* function, const Value& v) {
  if (!v.units().isAll(0))
    throw ErrorUnit(function, "incompatible units", v.units(), adimensionalUnits);
}

// Applies a scalar function to a dimensionless value.
template <class F>
Value adimensionalFunction(const char* function, const Value& v, F f) {
  requireAdimensional(function, v);
  return Value(f(v.scalar()), adimensionalUnits);
}

// The exponents of the n-th root of v; each must be divisible by n.
UnitArray rootUnits(const char* function, const char* message, const Value& v, int n) {
  for (int i = 0; i < ndimensions; ++i) {
    // Negative exponents are caught as well, since -1 % 2 is -1 and not 0.
    if (v.units()[i] % n != 0)
      throw ErrorUnit(function, message, UnitArray::toStringStatic(v.units()).c_str());
  }
  UnitArray units(v.units());
  // Exact, because the loop has passed every exponent: for n = 2, exponents 2 and -4 become 1 and
  // -2.
  units /= n;
  return units;
}

} // namespace

Value acos(const Value& v) {
  // The lambda takes a Scalar, so the inner acos is the scalar's function, which also carries the
  // derivatives, and not this one. The functions below work the same way.
  return adimensionalFunction("acos", v, [](const Value::Scalar& a) { return acos(a); });
}
Value asin(const Value& v) {
  return adimensionalFunction("asin", v, [](const Value::Scalar& a) { return asin(a); });
}
Value atan(const Value& v) {
  return adimensionalFunction("atan", v, [](const Value::Scalar& a) { return atan(a); });
}
Value cosh(const Value& v) {
  return adimensionalFunction("cosh", v, [](const Value::Scalar& a) { return cosh(a); });
}
Value exp(const Value& v) {
  return adimensionalFunction("exp", v, [](const Value::Scalar& a) { return exp(a); });
}
Value log(const Value& v) {
  return adimensionalFunction("log", v, [](const Value::Scalar& a) { return log(a); });
}
Value log10(const Value& v) {
  return adimensionalFunction("log10", v, [](const Value::Scalar& a) { return log10(a); });
}
Value sin(const Value& v) {
  return adimensionalFunction("sin", v, [](const Value::Scalar& a) { return sin(a); });
}
Value sinh(const Value& v) {
  return adimensionalFunction("sinh", v, [](const Value::Scalar& a) { return sinh(a); });
}

// Both operands must be dimensionless: with units on the base, the dimensions of the result would
// depend on the run-time value of the exponent.
Value pow(const Value& v, const Value& w) {
  requireAdimensional("pow", v);
  requireAdimensional("pow", w);
  return Value(pow(v.scalar(), w.scalar()), adimensionalUnits);
}

// The base must be dimensionless even for a whole p; sqrt and curt are the functions here that
// transform units.
Value pow(const Value& v, double p) {
  requireAdimensional("pow", v);
  return Value(pow(v.scalar(), p), adimensionalUnits);
}

Value sqrt(const Value& v) {
  const UnitArray units = rootUnits("sqrt", "dimension exponents must be even", v, 2);
  return Value(sqrt(v.scalar()), units);
}

Value curt(const Value& v) {
  const UnitArray units = rootUnits("curt", "dimension exponents must be multiple of three", v, 3);
  return Value(pow(v.scalar(), 0.3333333333333333), units);
}

Value fabs(const Value& v) {
  return Value(fabs(v.scalar()), v.units());
}

// ---- process-wide constants --------------------------------------------------------------
// Held in constant-initialised static storage and built by the first
// initializeValueConstants call (every translation unit that includes Value.h
// makes one), after the differentiation state and the unit engine, which the
// same headers initialise first. The last finalize call destroys them.

namespace {

// The initialisers that name a unit convert through the unit engine, so it must be running before
// a Constants is built.
struct Constants {
  // Members are built in this order.
  Value referenceTemperature{298.15, "K"};
  Value referencePressure{101325.0, "Pa"};
  Value minimumTemperature{50.0, "K"};
  Value maximumTemperature{1500.0, "K"};
  Value minimumPressure{1e-5, "Pa"};
  Value maximumPressure{1e10, "Pa"};
  Value gasConstant{8314.4, "J/(kmol*K)"};
  Value adimensionalZero{0.0};
  Value adimensionalOne{1.0};
};

// Reserves room for the constants without building them. The constexpr constructor activates only
// the char, which allows initialisation at compile time, and the empty destructor leaves the
// destruction of Constants to finalizeValueConstants.
union ConstantsStorage {
  constexpr ConstantsStorage() : none() {}
  ~ConstantsStorage() {}
  char none;
  Constants constants;
};

constinit ConstantsStorage constantsStorage;
int valueConstantsCount = 0;

} // namespace

// These references bind to fixed addresses at compile time, before the objects exist. Reading
// through them is valid only after the first initializeValueConstants call and before the last
// finalizeValueConstants call.
constinit const Value& referencePressure = constantsStorage.constants.referencePressure;
constinit const Value& maximumPressure = constantsStorage.constants.maximumPressure;
constinit const Value& minimumPressure = constantsStorage.constants.minimumPressure;
constinit const Value& gasConstant = constantsStorage.constants.gasConstant;
constinit const Value& referenceTemperature = constantsStorage.constants.referenceTemperature;
constinit const Value& maximumTemperature = constantsStorage.constants.maximumTemperature;
constinit const Value& minimumTemperature = constantsStorage.constants.minimumTemperature;
constinit const Value& adimensionalZero = constantsStorage.constants.adimensionalZero;
constinit const Value& adimensionalOne = constantsStorage.constants.adimensionalOne;

void initializeValueConstants() {
  // Only the call that finds 0 builds anything. With three callers the count goes 1, 2, 3 and the
  // constants are built once, at the first.
  if (valueConstantsCount++ == 0) {
    initializeActiveStates();
    initializeUnitEngine();
    new (&constantsStorage.constants) Constants();
  }
}

// Must be called once for each initializeValueConstants call. The last one tears down in reverse
// order, so the constants are destroyed while the unit engine and the differentiation state still
// exist.
void finalizeValueConstants() {
  if (--valueConstantsCount == 0) {
    constantsStorage.constants.~Constants();
    finalizeUnitEngine();
    finalizeActiveStates();
  }
}
