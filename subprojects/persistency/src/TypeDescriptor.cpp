/*
 * Holds the descriptions of node types and their options and writes them as JSON text. The
 * constructors only take over their arguments. TypeDescriptor::toJson builds the whole object and
 * calls each option's toJson through jsonArray, while quoted and formatDouble turn single texts
 * and numbers into JSON values. The text is assembled by hand, so every string value has to pass
 * through quoted.
 */
#include "vurex/persistency/TypeDescriptor.h"

#include <locale>
#include <sstream>
#include <utility>

#include "vurex/utility/Text.h"

using Vurex::Utility::jsonEscape;

namespace {

// A double as a default output stream writes it (6 significant digits,
// general format), whatever the process locale.
std::string formatDouble(double value) {
  // The classic locale keeps the decimal point a point and adds no digit grouping. 298.15 is
  // written unchanged, while 1234567 becomes 1.23457e+06.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// Escapes first and adds the enclosing quotes afterwards, so that these two quotes are not escaped
// themselves.
std::string quoted(const std::string& text) {
  return "\"" + jsonEscape(text) + "\"";
}

template <class Option>
std::string jsonArray(const std::vector<Option>& options) {
  std::string result = "[";
  // The comma goes before each element but the first, so an empty list gives [] and no trailing
  // comma appears.
  for (std::size_t i = 0; i < options.size(); ++i) {
    if (i != 0) {
      result += ",";
    }
    result += options[i].toJson();
  }
  return result + "]";
}

} // namespace

// In these initialisers the name outside the parentheses is the member and the one inside is the
// parameter. Once moved from, a parameter must not be read in the constructor body.
IntegerOption::IntegerOption(std::string name, std::string description, int value, int min, int max)
    : name(std::move(name)), description(std::move(description)), value(value), min(min), max(max) {
}

std::string IntegerOption::toJson() const {
  return "{\"name\":" + quoted(name) + ",\"description\":" + quoted(description) +
         ",\"value\":" + std::to_string(value) + ",\"min\":" + std::to_string(min) +
         ",\"max\":" + std::to_string(max) + "}";
}

StringOption::StringOption(std::string name, std::string description, std::string value,
                           std::string enumerator)
    : name(std::move(name)), description(std::move(description)), value(std::move(value)),
      enumerator(std::move(enumerator)) {}

std::string StringOption::toJson() const {
  return "{\"name\":" + quoted(name) + ",\"description\":" + quoted(description) +
         ",\"value\":" + quoted(value) + ",\"enumerator\":" + quoted(enumerator) + "}";
}

QuantityOption::QuantityOption(std::string fulltag, std::string description, double value,
                               std::string unit)
    : fulltag(std::move(fulltag)), description(std::move(description)), value(value),
      unit(std::move(unit)) {}

// The unit is written beside the number as given; no conversion takes place here.
std::string QuantityOption::toJson() const {
  return "{\"fulltag\":" + quoted(fulltag) + ",\"description\":" + quoted(description) +
         ",\"value\":" + formatDouble(value) + ",\"unit\":" + quoted(unit) + "}";
}

PartOption::PartOption(std::string part, std::string name, int value)
    : part(std::move(part)), name(std::move(name)), value(value) {}

// Only this overload fills the range; the integer overload above leaves it at its default. The two
// text overloads differ in the same way over the enumerator.
PartOption::PartOption(std::string part, std::string name, int value, int min, int max)
    : part(std::move(part)), name(std::move(name)), value(value), range(std::make_pair(min, max)) {}

PartOption::PartOption(std::string part, std::string name, std::string value)
    : part(std::move(part)), name(std::move(name)), value(std::move(value)) {}

PartOption::PartOption(std::string part, std::string name, std::string value,
                       std::string enumerator)
    : part(std::move(part)), name(std::move(name)), value(std::move(value)),
      enumerator(std::move(enumerator)) {}

IconInfo::IconInfo(std::string name, double width, double height)
    : name(std::move(name)), width(width), height(height) {}

TypeDescriptor::TypeDescriptor(std::string name, std::string description, std::string category,
                               bool instantiable, std::vector<IntegerOption> integerOptions,
                               std::vector<StringOption> stringOptions,
                               std::vector<QuantityOption> quantityOptions, std::string icon)
    : name(std::move(name)), description(std::move(description)), category(std::move(category)),
      instantiable(instantiable), integerOptions(std::move(integerOptions)),
      stringOptions(std::move(stringOptions)), quantityOptions(std::move(quantityOptions)),
      icon(std::move(icon)) {}

std::string TypeDescriptor::toJson() const {
  // A type without an icon of its own falls back to the icon named after its category: category
  // Pump with an empty icon gives Pump.svg. Both choices are members, so the reference stays valid
  // and copies nothing.
  const std::string& iconName = icon.empty() ? category : icon;
  std::string result = "{\"name\":" + quoted(name) + ", \"description\":" + quoted(description) +
                       ", \"category\":" + quoted(category) +
                       ", \"icon\":" + quoted(iconName + ".svg");
  // The std::string is needed because two character pointers cannot be added with +.
  result += std::string(", \"instantiable\":") + (instantiable ? "true" : "false");
  result += ", \"integerOptions\":" + jsonArray(integerOptions);
  result += ", \"stringOptions\":" + jsonArray(stringOptions);
  result += ", \"quantities\":" + jsonArray(quantityOptions);
  return result + " }";
}
