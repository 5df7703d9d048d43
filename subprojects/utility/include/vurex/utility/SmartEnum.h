#pragma once
// Smart enumerators: fixed, named sets of options numbered from 1.
//
// Each enumerator is a small value type (`FlashMode`, `PhaseIndex`, ...) whose
// members are reached as `FlashMode::PT`, together with a process-wide table of
// (name, description) pairs in the same order, so that a value can be stored
// and exchanged as its name and turned back into the enumeration:
//
//   FlashMode mode = FlashMode::fromString("PH");    // 3
//   if (mode > FlashMode::count()) ...                // no name matched
//   FlashMode::entry(mode).first                      // "PH"
//
// The numeric value 0 stands for no member. Look-ups never fail: an unknown
// name gives count() + 1 and a value out of range gives the shared pair
// ("Null", "Undefined"); raising an error is the caller's decision.
//
// `EnumeratorInterface` is the unrelated, abstract view of a named list of
// options that the kernel's enumerator listing writes as JSON.

#include "vurex/utility/Text.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vurex::Utility {

// One member of a smart enumerator: (name, description).
using SmartEnumEntry = std::pair<std::string, std::string>;

// The pair every enumerator returns for a value outside its table.
extern const SmartEnumEntry smartEnumUndefined;

// Only enumerators whose values declare `advanceable` get `+=`.
template <class Values>
concept SmartEnumAdvanceable = requires {
  requires Values::advanceable;
};

// `Values` supplies the unscoped enumeration `Value` with the members.
// The tables live in SmartEnum.cpp, which instantiates the eight enumerators.
template <class Values>
class SmartEnum : public Values {
 public:
  using typename Values::Value;

  constexpr SmartEnum() = default; // 0: no member
  constexpr SmartEnum(Value value) : value_(value) {}
  constexpr explicit SmartEnum(int value) : value_(value) {}
  constexpr operator int() const { return value_; }

  // Adds n to the numeric value, unchecked (PhaseIndex only: liquid1 += k).
  constexpr SmartEnum& operator+=(int n) requires SmartEnumAdvanceable<Values> {
    value_ += n;
    return *this;
  }

  // The member's pair for 1 <= value <= count(), else smartEnumUndefined.
  static const SmartEnumEntry& entry(int value);
  // 1 + position of the first exact name match, or count() + 1.
  static SmartEnum fromString(std::string_view name);
  static int count();
  static const std::string& typeName(); // e.g. "FlashMode"
  static const std::string& title();    // e.g. "stream flash specification mode"

 private:
  int value_ = 0;
};

struct FlashModeValues {
  enum Value : int { PT = 1, PA, PH, RH, RT, PS, SA };
};
using FlashMode = SmartEnum<FlashModeValues>;

struct MassBalanceModeValues {
  enum Value : int { Nx = 1, Mx, Nw, Mw, N, M };
};
using MassBalanceMode = SmartEnum<MassBalanceModeValues>;

struct PhaseIndexValues {
  enum Value : int {
    vapor = 1,
    liquid1,
    liquid2,
    liquid3,
    solid1,
    solid2,
    solid3,
    solid4,
    solid5,
    solid6,
    solid7,
    solid8,
    solid9
  };
  static constexpr bool advanceable = true;
};
using PhaseIndex = SmartEnum<PhaseIndexValues>;

struct PhaseTypeValues {
  enum Value : int { vapor = 1, liquid, solid };
};
using PhaseType = SmartEnum<PhaseTypeValues>;

struct ScalingModeValues {
  enum Value : int {
    noscaling = 1,
    linear,
    power,
    arctangent,
    arctangentExclusive,
    arctangentpower,
    rational,
    log
  };
};
using ScalingMode = SmartEnum<ScalingModeValues>;

struct DirectionValues {
  enum Value : int { up = 1, down, left, right };
};
using Direction = SmartEnum<DirectionValues>;

struct CategoryValues {
  enum Value : int { phase = 1, stream, unit, flowsheet, option };
};

struct CutsSolutionValues {
  enum Value : int { direct = 1, newton, wegstein };
};

extern template class SmartEnum<FlashModeValues>;
extern template class SmartEnum<MassBalanceModeValues>;
extern template class SmartEnum<PhaseIndexValues>;
extern template class SmartEnum<PhaseTypeValues>;
extern template class SmartEnum<ScalingModeValues>;
extern template class SmartEnum<DirectionValues>;
extern template class SmartEnum<CategoryValues>;
extern template class SmartEnum<CutsSolutionValues>;

// A named list of (name, description) options, written as JSON by toJson.
class EnumeratorInterface {
 public:
  using Option = std::pair<std::string, std::string>;
  using const_iterator = std::vector<Option>::const_iterator;

  virtual ~EnumeratorInterface() = default;
  virtual const std::string& name() const = 0;
  virtual const std::string& description() const = 0;
  virtual const_iterator begin() const = 0;
  virtual const_iterator end() const = 0;
  virtual std::size_t size() const = 0;

  // One line, no blanks:
  //   {"name":"N","description":"D","options":[{"name":"a","description":"b"},...]}
  // Texts are escaped with jsonEscape, so the result is always valid JSON.
  std::string toJson() const;
};

} // namespace Vurex::Utility

// The category of a registered type and the solution method of torn streams
// sit outside the namespace; they are reachable from inside it as well.
using Category = Vurex::Utility::SmartEnum<Vurex::Utility::CategoryValues>;
using CutsSolution = Vurex::Utility::SmartEnum<Vurex::Utility::CutsSolutionValues>;

namespace Vurex::Utility {
using ::Category;
using ::CutsSolution;
} // namespace Vurex::Utility
