#pragma once
// Units of measure: the exponents of the nine base dimensions (UnitArray) and
// the process-wide unit table (UnitEngine, instance `unitEngine`).
//
// Base dimensions, in index order, with their SI units:
//   0 amount kmol, 1 angle rad, 2 current A, 3 length m, 4 luminous intensity
//   cd, 5 mass kg, 6 temperature K, 7 time s, 8 money € (UTF-8 E2 82 AC).
// All exponents 0: adimensional. Exponent 0 equal to `invalidUnits`
// (2^31 - 1, set in all nine places): the value has no units yet.
//
// A unit text is a whole, byte-exact key of the table: nothing is parsed, so
// "Pa", " Pa" and "pa" are three different texts and only the first exists.
// Each text belongs to one dimension with a linear conversion to SI:
//   SI = x * factor + offset,   x = (SI - offset) / factor.
// Every dimension also registers the canonical text of its exponents (such as
// "kmol^-1 m^2 kg K^-1 s^-2"), so a unit text printed or stored from a value's
// exponents can always be read back.

#include "vurex/utility/Error.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

inline constexpr int ndimensions = 9;
// Exponent marker of a value that has no units yet.
inline constexpr int invalidUnits = 2147483647;

// ---- UnitArray ---------------------------------------------------------------

class UnitArray {
 public:
  // All nine exponents set to e (0: adimensional, invalidUnits: no units yet).
  constexpr explicit UnitArray(int e) : e_{e, e, e, e, e, e, e, e, e} {}
  constexpr UnitArray(int amount, int angle, int current, int length, int luminousIntensity,
                      int mass, int temperature, int time, int money)
      : e_{amount, angle, current, length, luminousIntensity, mass, temperature, time, money} {}
  constexpr UnitArray(const UnitArray&) = default;
  constexpr UnitArray& operator=(const UnitArray&) = default;

  bool operator==(const UnitArray& o) const {
    for (int i = 0; i < ndimensions; ++i)
      if (e_[i] != o.e_[i]) return false;
    return true;
  }
  bool operator!=(const UnitArray& o) const { return !(*this == o); }
  bool isAll(int v) const {
    for (int i = 0; i < ndimensions; ++i)
      if (e_[i] != v) return false;
    return true;
  }
  // True when exponent 0 is the no-units marker.
  bool isInvalid() const { return e_[0] == invalidUnits; }

  // Exponent i; asserts 0 <= i < ndimensions.
  int& operator[](int i);
  const int& operator[](int i) const;

  // Place-by-place sum and difference (products and quotients of values). A
  // marker on either side gives the marker, so no exponent ever overflows.
  UnitArray& operator+=(const UnitArray& o) {
    if (isInvalid() || o.isInvalid()) return *this = UnitArray(invalidUnits);
    for (int i = 0; i < ndimensions; ++i)
      e_[i] += o.e_[i];
    return *this;
  }
  UnitArray& operator-=(const UnitArray& o) {
    if (isInvalid() || o.isInvalid()) return *this = UnitArray(invalidUnits);
    for (int i = 0; i < ndimensions; ++i)
      e_[i] -= o.e_[i];
    return *this;
  }
  // Integer division truncating toward zero (roots, after their parity test).
  UnitArray& operator/=(int n) {
    for (int i = 0; i < ndimensions; ++i)
      e_[i] /= n;
    return *this;
  }

  // Canonical text: "[invalid unit]" for the marker, "" for adimensional,
  // else the base symbols in index order, skipping zeros, "^e" when e != 1,
  // separated by blanks (e.g. "m^-1 kg s^-2").
  static void toString(const UnitArray& units, std::string& out);
  // The canonical text in one process-wide string that the next call
  // overwrites: copy it before asking for another.
  static const std::string& toStringStatic(const UnitArray& units);

 private:
  int e_[ndimensions];
};

std::ostream& operator<<(std::ostream& out, const UnitArray& units);

inline constexpr UnitArray adimensionalUnits{0};

// ---- InternedUnits -------------------------------------------------------------
// A set of exponents held once per process: every distinct UnitArray that a
// value ever takes is kept in one shared, immutable record, and a value holds
// the record's 2-byte number instead of nine exponents (a process meets a
// few hundred sets; the 65,536th distinct one raises ErrorUnit). Equal units are equal
// numbers; the record 0 is adimensional and 1 the no-units marker, so the
// common cases of the algebra never reach the table. Products and quotients
// of other units look their result up in a small per-thread cache before
// the table. Records are never removed or moved (a reference to one stays
// valid for the life of the process).

class InternedUnits {
 public:
  // Adimensional.
  constexpr InternedUnits() noexcept : index_(adimensionalIndex) {}
  // The record of `units`, added when the process has not seen them before.
  explicit InternedUnits(const UnitArray& units)
      : index_(units.isAll(0)      ? adimensionalIndex
               : units.isInvalid() ? invalidIndex
                                   : indexOf(units)) {}
  static constexpr InternedUnits invalid() noexcept { return InternedUnits(invalidIndex); }

  const UnitArray& array() const { return record(index_); }
  operator const UnitArray&() const { return array(); } // NOLINT: read as the exponents
  const int& operator[](int i) const { return array()[i]; }

  bool operator==(InternedUnits o) const { return index_ == o.index_; }
  bool operator!=(InternedUnits o) const { return index_ != o.index_; }
  bool isAdimensional() const { return index_ == adimensionalIndex; }
  bool isInvalid() const { return index_ == invalidIndex; }
  // UnitArray's forms of the two tests above.
  bool isAll(int e) const { return e == 0 ? isAdimensional() : array().isAll(e); }

  // Place-by-place sum and difference of the exponents (products and
  // quotients of values); a marker on either side gives the marker.
  InternedUnits& operator+=(InternedUnits o) {
    if (o.index_ == adimensionalIndex || index_ == invalidIndex) return *this;
    if (index_ == adimensionalIndex || o.index_ == invalidIndex) return *this = o;
    return *this = combine(*this, o, false);
  }
  InternedUnits& operator-=(InternedUnits o) {
    if (o.index_ == adimensionalIndex || index_ == invalidIndex) return *this;
    if (o.index_ == invalidIndex) return *this = o;
    return *this = combine(*this, o, true);
  }

  // Number of distinct exponent sets held (the two fixed ones included).
  static std::size_t recordCount();

 private:
  static constexpr std::uint16_t adimensionalIndex = 0;
  static constexpr std::uint16_t invalidIndex = 1;
  explicit constexpr InternedUnits(std::uint16_t index) noexcept : index_(index) {}

  static const UnitArray& record(std::uint16_t index);
  static std::uint16_t indexOf(const UnitArray& units);
  static InternedUnits combine(InternedUnits a, InternedUnits b, bool subtract);

  std::uint16_t index_;
};
inline constexpr const char* baseUnitSymbols[ndimensions] = {"kmol", "rad", "A", "m", "cd",
                                                             "kg",   "K",   "s", "€"};

// ---- ErrorUnit -----------------------------------------------------------------

class ErrorUnit : public Error {
 public:
  // "Error type: Unit of measurement error - <message> <<unit>>"
  ErrorUnit(const char* function, const char* message, const char* unit);
  // "Error type: Unit of measurement error - unsupported unit [<unit>]"
  ErrorUnit(const char* function, const char* unit);
  // "Error type: Unit of measurement error - <message> <<first>> <<second>>",
  // the canonical texts of the two exponent sets.
  ErrorUnit(const char* function, const char* message, const UnitArray& first,
            const UnitArray& second);
};

// ---- Dimension -------------------------------------------------------------------

class Dimension {
 public:
  // Conversion of a unit text to SI: SI = x * factor + offset.
  struct Conversion {
    double offset;
    double factor;
  };

  Dimension(std::string name, std::string siUnit, const UnitArray& exponents);
  // Copies exponents, name and SI unit; the copy starts with no conversions.
  Dimension(const Dimension& o);
  Dimension& operator=(const Dimension&) = delete;

  // Raises ErrorUnit "Duplicate unit" when the text is already held.
  void addUnit(const std::string& unit, double factor, double offset);
  // Raises the unsupported-unit ErrorUnit when the text is not held.
  const Conversion& findUnit(std::string_view unit) const;
  double toSI(double x, std::string_view unit) const;
  double fromSI(double y, std::string_view unit) const;

  const UnitArray& exponents() const { return exponents_; }
  InternedUnits interned() const { return interned_; }
  const std::string& name() const { return name_; }
  const std::string& siUnit() const { return siUnit_; }

 private:
  UnitArray exponents_;
  InternedUnits interned_;
  std::string name_;
  std::string siUnit_;
  std::map<std::string, Conversion, std::less<>> conversions_;
};

// ---- UnitEngine ------------------------------------------------------------------

class UnitEngine {
 public:
  // Builds the fixed table: 76 dimensions and 278 unit texts.
  UnitEngine();
  UnitEngine(const UnitEngine&) = delete;
  UnitEngine& operator=(const UnitEngine&) = delete;
  ~UnitEngine();

  // Registration (the fixed table only; the name is trimmed of blanks).
  void addDimension(const std::string& name, const std::string& siUnit, const UnitArray& exponents);
  void addUnit(const std::string& dimension, const std::string& unit, double factor, double offset);

  // SI value of x given in `unit`; writes the unit's exponents. The text
  // "[invalid unit]" returns x with the no-units marker. Unregistered texts
  // raise the unsupported-unit ErrorUnit from "UnitEngine::toSI".
  double toSI(double x, std::string_view unit, UnitArray& exponents) const;
  double toSI(double x, std::string_view unit, InternedUnits& units) const;
  // SI value y expressed in `unit`; "[invalid unit]" is not a unit here.
  double fromSI(double y, std::string_view unit) const;
  // The factor of `unit` (dSI/dx), 1 for "[invalid unit]"; unregistered texts
  // raise the unsupported-unit ErrorUnit from "UnitEngine::factorToSI".
  double factorToSI(std::string_view unit) const;

  std::size_t numberOfDimensions() const { return dimensions_.size(); }
  std::size_t numberOfUnits() const { return unitIndex_.size(); }

 private:
  // A unit text's dimension and its conversion there, found in one lookup
  // (every quantity built converts its value). Both point into node-based or
  // deque storage that never moves.
  struct UnitEntry {
    const Dimension* dimension;
    const Dimension::Conversion* conversion;
  };

  // The entry of `unit`; raises the unsupported-unit ErrorUnit from
  // `function` when no dimension holds it.
  const UnitEntry& entryOf_(std::string_view unit, const char* function) const;

  std::deque<Dimension> dimensions_;
  std::map<std::string, Dimension*, std::less<>> dimensionIndex_;
  std::map<std::string, UnitEntry, std::less<>> unitIndex_;
};

// The process-wide unit table. It is built on first use by whichever
// translation unit initialises first (reference count below), so it is ready
// for every static object of every unit that includes this header.
extern UnitEngine& unitEngine;

void initializeUnitEngine();
void finalizeUnitEngine();

namespace {
struct UnitEngineInitializer {
  UnitEngineInitializer() { initializeUnitEngine(); }
  ~UnitEngineInitializer() { finalizeUnitEngine(); }
  UnitEngineInitializer(const UnitEngineInitializer&) = delete;
  UnitEngineInitializer& operator=(const UnitEngineInitializer&) = delete;
};
const UnitEngineInitializer unitEngineInitializer;
} // namespace
