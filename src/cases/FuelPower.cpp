// The fuel power of a stream from a table of lower heating values.

#include "cases/FuelPower.h"

using Vurex::Value;

void fillWithMethane(HeatingValues& table) {
  if (table.empty()) table.emplace("CH4", 802310.0);
}

Value fuelPowerOf(Object& owner, const std::string& tag, const HeatingValues& table) {
  Object& stream = owner.at(tag);
  Value power(0.0, "W");
  for (const auto& [component, heatingValue] : table)
    power += stream.Q("Tphase.ndotcomps", component) * Value(heatingValue, "kJ/kmol");
  return power;
}
