#pragma once
// Vurex::Value: the dimensioned value of every physical
// quantity: a differentiation scalar holding the SI value and its derivatives,
// an input flag, an output flag and its units (the number of the process's
// one record of their nine exponents, InternedUnits).
//
// A value is as small as its scalar: the flags and the units' number sit in
// the scalar's tail padding, and the class has no virtual functions. A model
// holds a few hundred values per stream, so every byte here counts that often.
//
// The algebra is guarded: sums, differences, comparisons and assignments
// demand equal units; products and quotients combine the exponents;
// transcendental functions demand a dimensionless argument; sqrt and curt
// demand exponents divisible by 2 or 3. Every violation raises ErrorUnit
// naming the operation. The tests compare two unit numbers and never touch
// the unit table; only construction from a unit text, checkuom, toDouble and
// unitString use the table.
//
// A default-constructed value has no units yet (the `invalidUnits` marker):
// its first assignment gives it the units of what is assigned. A value with
// units accepts only values with the same units. Products and quotients with
// a value that has no units yet give a value without units. Assignment never
// changes the destination's flags.

#include "vurex/value/Active.h"
#include "vurex/value/Units.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

template <class S>
class GenericValue;

template <>
class GenericValue<GenericActive<double>> {
 public:
  using Scalar = GenericActive<double>;

  // construction (flags false, except for the copy, which copies them)
  // Value 0, no units yet.
  GenericValue() : value_(), units_(InternedUnits::invalid()) {}
  // Dimensionless number.
  GenericValue(double x) : value_(x) {}
  GenericValue(double x, const UnitArray& units) : value_(x), units_(units) {}
  GenericValue(double x, InternedUnits units) : value_(x), units_(units) {}
  // x given in `unit`, converted to SI. "[invalid unit]" keeps x without
  // units; "" is dimensionless; an unregistered text raises ErrorUnit.
  GenericValue(double x, std::string_view unit);
  GenericValue(const Scalar& a, const UnitArray& units) : value_(a), units_(units) {}
  GenericValue(Scalar&& a, const UnitArray& units) : value_(std::move(a)), units_(units) {}
  GenericValue(const Scalar& a, InternedUnits units) : value_(a), units_(units) {}
  GenericValue(Scalar&& a, InternedUnits units) : value_(std::move(a)), units_(units) {}
  // The value of `a` converted from `unit`; its derivatives scaled by the
  // unit's factor (2 "bar" with derivative 1 gives 200000 Pa and 100000).
  GenericValue(const Scalar& a, std::string_view unit);
  // Copies take value, flags and units; a copy is never part of an item.
  GenericValue(const GenericValue& o)
      : value_(o.value_), input_(o.input_), output_(o.output_), units_(o.units_) {}
  GenericValue(GenericValue&& o) noexcept
      : value_(std::move(o.value_)), input_(o.input_), output_(o.output_), units_(o.units_) {}
  ~GenericValue() = default;

  // assignment (flags never change)
  // Raises "destination already has incompatible units" when this value has
  // units that differ from w's.
  // Inline: models assign values in their innermost loops.
  GenericValue& operator=(const GenericValue& w) {
    if (units_ != w.units_ && !units_.isInvalid()) incompatibleAssignment(units_, w.units_);
    if (this != &w) {
      value_ = w.value_;
      units_ = w.units_;
    }
    return *this;
  }
  GenericValue& operator=(GenericValue&& w) {
    if (units_ != w.units_ && !units_.isInvalid()) incompatibleAssignment(units_, w.units_);
    if (this != &w) {
      value_ = std::move(w.value_);
      units_ = w.units_;
    }
    return *this;
  }
  // Raise "destination already has units" unless this value is dimensionless
  // or has no units yet; it becomes dimensionless.
  GenericValue& operator=(double x);
  GenericValue& operator=(const Scalar& a);

  // properties
  double value() const { return value_.value(); } // SI
  Scalar& scalar() { return value_; }
  const Scalar& scalar() const { return value_; }
  // The units' record (it reads as the UnitArray of the exponents).
  InternedUnits units() const { return units_; }
  void setUnits(const UnitArray& units) { units_ = InternedUnits(units); } // no test
  void setUnits(InternedUnits units) { units_ = units; }
  // Canonical text of the units ("[invalid unit]" without units).
  std::string unitString() const;
  bool isNan() const;

  // flags
  bool input() const { return input_; }
  void setInput() { input_ = true; }
  void clearInput() { input_ = false; }
  bool& output() { return output_; }
  bool output() const { return output_; }
  void setOutput() { output_ = true; }
  // Whether this value is the value part of a named item (a Quantity of the
  // store), set by that item alone.
  bool isItem() const { return item_; }

  // Marks the value as an input, then assigns x given in `unit` (the flag
  // stays set when the assignment raises).
  void set(double x, std::string_view unit);
  void set(const GenericValue& v);
  // Value and derivatives 0; units and flags kept.
  void clear() { value_.reset(); }

  // conversion
  // The SI value, after checking that the units are those of `unit`.
  double checkuom(std::string_view unit) const;
  // The value expressed in `unit` (same units required).
  double toDouble(std::string_view unit) const;

  // in-place arithmetic
  GenericValue& operator+=(const GenericValue& w);
  GenericValue& operator-=(const GenericValue& w);
  GenericValue& operator+=(double x);        // dimensionless only
  GenericValue& operator+=(const Scalar& a); // dimensionless only
  GenericValue& operator*=(const GenericValue& w) {
    value_ *= w.value_;
    units_ += w.units_;
    return *this;
  }
  GenericValue& operator*=(const Scalar& a) {
    value_ *= a;
    return *this;
  }
  GenericValue& operator/=(const GenericValue& w) {
    value_ /= w.value_;
    units_ -= w.units_;
    return *this;
  }
  GenericValue& operator/=(double x) {
    value_ /= x;
    return *this;
  }
  GenericValue& operator/=(const Scalar& a) {
    value_ /= a;
    return *this;
  }

  // comparisons of the SI values (equal units required)
  bool operator==(const GenericValue& w) const;
  bool operator!=(const GenericValue& w) const;
  bool operator<(const GenericValue& w) const;
  bool operator<=(const GenericValue& w) const;
  bool operator>(const GenericValue& w) const;

  // binary arithmetic: results take the first value's units and flags, except
  // x / v, whose flags are false.
  friend GenericValue operator+(const GenericValue& v, const GenericValue& w);
  friend GenericValue operator-(const GenericValue& v, const GenericValue& w);
  friend GenericValue operator+(const GenericValue& v, double x);
  friend GenericValue operator+(const GenericValue& v, const Scalar& a);
  friend GenericValue operator+(double x, const GenericValue& v);
  friend GenericValue operator-(const GenericValue& v, double x);
  friend GenericValue operator-(double x, const GenericValue& v);
  friend GenericValue operator-(const GenericValue& v) {
    GenericValue r(v);
    r.value_.negate();
    return r;
  }
  // A copy of v worked on in place (no temporaries moved on the way out).
  friend GenericValue operator*(const GenericValue& v, const GenericValue& w) {
    GenericValue r(v);
    r.value_ *= w.value_;
    r.units_ += w.units_;
    return r;
  }
  friend GenericValue operator*(const GenericValue& v, double x) {
    GenericValue r(v);
    r.value_ *= x;
    return r;
  }
  friend GenericValue operator*(double x, const GenericValue& v) {
    GenericValue r(v);
    r.value_ *= x;
    return r;
  }
  friend GenericValue operator*(const GenericValue& v, const Scalar& a) {
    GenericValue r(v);
    r.value_ *= a;
    return r;
  }
  friend GenericValue operator*(const Scalar& a, const GenericValue& v) {
    GenericValue r(v);
    r.value_ *= a;
    return r;
  }
  friend GenericValue operator/(const GenericValue& v, const GenericValue& w) {
    GenericValue r(v);
    r.value_ /= w.value_;
    r.units_ -= w.units_;
    return r;
  }
  friend GenericValue operator/(const GenericValue& v, double x) {
    GenericValue r(v);
    r.value_ /= x;
    return r;
  }
  friend GenericValue operator/(const GenericValue& v, const Scalar& a) {
    GenericValue r(v);
    r.value_ /= a;
    return r;
  }
  friend GenericValue operator/(double x, const GenericValue& v) {
    InternedUnits units;
    units -= v.units_;
    return GenericValue(x / v.value_, units);
  }

 protected:
  // For the item that this value is part of.
  void markItem() { item_ = true; }

  // The scalar's tail padding holds the members after it.
  [[no_unique_address]] Scalar value_;
  bool input_ = false;
  bool output_ = false;
  bool item_ = false;
  InternedUnits units_;

 private:
  [[noreturn]] static void incompatible(const char* function, const UnitArray& first,
                                        const UnitArray& second);
  // "destination already has incompatible units" of an assignment.
  [[noreturn]] static void incompatibleAssignment(InternedUnits destination, InternedUnits source);
  void requireSameUnits(const char* function, const GenericValue& w) const {
    if (units_ != w.units_) incompatible(function, units_, w.units_);
  }
  void requireAdimensional(const char* function) const {
    if (!units_.isAll(0)) incompatible(function, units_, adimensionalUnits);
  }
};

namespace Vurex {
// The project's name for the differentiable dimensioned number: every
// physical quantity, residual and property is one of these.
using Value = GenericValue<GenericActive<double>>;
} // namespace Vurex

// Writes the SI value with 12 significant digits (the stream's precision is 6
// afterwards), a blank and the canonical unit text.
std::ostream& operator<<(std::ostream& out, const Vurex::Value& v);

// ---- functions (results have both flags false) -----------------------------------

// Dimensionless argument required ("incompatible units" naming the function).
Vurex::Value acos(const Vurex::Value& v);
Vurex::Value asin(const Vurex::Value& v);
Vurex::Value atan(const Vurex::Value& v);
Vurex::Value cosh(const Vurex::Value& v);
Vurex::Value exp(const Vurex::Value& v);
Vurex::Value log(const Vurex::Value& v);
Vurex::Value log10(const Vurex::Value& v);
Vurex::Value sin(const Vurex::Value& v);
Vurex::Value sinh(const Vurex::Value& v);
Vurex::Value pow(const Vurex::Value& v, const Vurex::Value& w);
Vurex::Value pow(const Vurex::Value& v, double p);
// Exponents halved; all must be even ("dimension exponents must be even").
Vurex::Value sqrt(const Vurex::Value& v);
// Cube root; exponents divided by 3, all must be multiples of three.
Vurex::Value curt(const Vurex::Value& v);
// Absolute value; units kept.
Vurex::Value fabs(const Vurex::Value& v);

// ---- process-wide constants ----------------------------------------------------------
// Built after the unit engine and the differentiation state, in every link
// order (reference count below); never changed.

extern const Vurex::Value& referencePressure;    // 101325 Pa
extern const Vurex::Value& maximumPressure;      // 1e10 Pa
extern const Vurex::Value& minimumPressure;      // 1e-5 Pa
extern const Vurex::Value& gasConstant;          // 8314.4 J/(kmol*K)
extern const Vurex::Value& referenceTemperature; // 298.15 K
extern const Vurex::Value& maximumTemperature;   // 1500 K
extern const Vurex::Value& minimumTemperature;   // 50 K
extern const Vurex::Value& adimensionalZero;     // 0
extern const Vurex::Value& adimensionalOne;      // 1

void initializeValueConstants();
void finalizeValueConstants();

namespace {
struct ValueConstantsInitializer {
  ValueConstantsInitializer() { initializeValueConstants(); }
  ~ValueConstantsInitializer() { finalizeValueConstants(); }
  ValueConstantsInitializer(const ValueConstantsInitializer&) = delete;
  ValueConstantsInitializer& operator=(const ValueConstantsInitializer&) = delete;
};
const ValueConstantsInitializer valueConstantsInitializer;
} // namespace
