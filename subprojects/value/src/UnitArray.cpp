#include "vurex/value/Units.h"

#include <cassert>
#include <charconv>
#include <ostream>

int& UnitArray::operator[](int i) {
  assert(i >= 0);
  assert(i < ndimensions);
  return e_[i];
}

const int& UnitArray::operator[](int i) const {
  assert(i >= 0);
  assert(i < ndimensions);
  return e_[i];
}

void UnitArray::toString(const UnitArray& units, std::string& out) {
  out.clear();
  if (units.isInvalid()) {
    out = "[invalid unit]";
    return;
  }
  for (int i = 0; i < ndimensions; ++i) {
    const int e = units.e_[i];
    if (e == 0) continue;
    if (!out.empty()) out += ' ';
    out += baseUnitSymbols[i];
    if (e != 1) {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, e).ptr;
      out += '^';
      out.append(digits, end);
    }
  }
}

const std::string& UnitArray::toStringStatic(const UnitArray& units) {
  static std::string text;
  toString(units, text);
  return text;
}

std::ostream& operator<<(std::ostream& out, const UnitArray& units) {
  std::string text;
  UnitArray::toString(units, text);
  return out << text;
}
