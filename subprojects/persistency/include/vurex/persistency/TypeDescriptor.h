#pragma once
// Records of the node factory: option definitions, icon sizes and the
// descriptor of a registered type, with their one-line JSON forms for the
// kernel's type listing. Texts inside the JSON are escaped, so the output is
// valid JSON whatever the texts hold.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The largest counts that types declare: a membrane module of 200 stages
// calculates for about a minute, a divider of 100 outlets is past any
// flowsheet drawn; beyond them a case would calculate for longer than anyone
// waits, or take more memory than a machine holds, before it could fail.
constexpr int maxStageCount = 200;
constexpr int maxOutletCount = 100;

struct IntegerOption {
  IntegerOption(std::string name, std::string description, int value, int min, int max);
  std::string toJson() const;

  std::string name;
  std::string description;
  int value; // advertised default
  int min;   // the smallest value accepted
  int max;   // the largest value accepted
};

struct StringOption {
  StringOption(std::string name, std::string description, std::string value,
               std::string enumerator);
  std::string toJson() const;

  std::string name;
  std::string description;
  std::string value;      // advertised default
  std::string enumerator; // smart enumerator whose names are the admitted values
};

struct QuantityOption {
  QuantityOption(std::string fulltag, std::string description, double value, std::string unit);
  std::string toJson() const;

  std::string fulltag; // path of a quantity of the type
  std::string description;
  double value; // advertised default, in `unit`
  std::string unit;
};

// An option that a case of a type takes from one of its parts (a unit or
// flowsheet of its tree), as the type listing shows it: the part's
// registered type, which defines the option, the option's name and the
// value the case gives it (an integer for an integer option, a text for a
// string option).
struct PartOption {
  PartOption(std::string part, std::string name, int value);
  // An integer option that the case admits only in [min, max] of the part's
  // range (a tee that the case joins with as many streams as it has).
  PartOption(std::string part, std::string name, int value, int min, int max);
  PartOption(std::string part, std::string name, std::string value);
  // A string option that the case admits only among the values of
  // `enumerator` (those the case's parts can calculate with).
  PartOption(std::string part, std::string name, std::string value, std::string enumerator);

  std::string part;
  std::string name;
  std::variant<int, std::string> value;
  std::optional<std::pair<int, int>> range;
  std::optional<std::string> enumerator;
};

// Icon name (without extension) and the size at which drawings show it.
struct IconInfo {
  IconInfo(std::string name, double width, double height);

  std::string name;
  double width;
  double height;
};

struct TypeDescriptor {
  TypeDescriptor(std::string name, std::string description, std::string category, bool instantiable,
                 std::vector<IntegerOption> integerOptions, std::vector<StringOption> stringOptions,
                 std::vector<QuantityOption> quantityOptions, std::string icon);
  std::string toJson() const;

  std::string name;
  std::string description;
  std::string category;
  bool instantiable;
  std::vector<IntegerOption> integerOptions;
  std::vector<StringOption> stringOptions;
  std::vector<QuantityOption> quantityOptions;
  std::string icon; // without extension; empty stands for the category
};
