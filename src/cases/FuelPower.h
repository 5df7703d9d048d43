#pragma once
// The thermal power of the fuel that a stream carries, on a lower-heating-
// value basis: the sum over a table of heating values (component name to
// kJ/kmol, in key order) of the stream's molar flow of that component times
// its heating value.

#include "vurex/persistency/Object.h"
#include "vurex/value/Value.h"

#include <map>
#include <string>

// Component name to lower heating value [kJ/kmol].
using HeatingValues = std::map<std::string, double>;

// Fills an empty table with methane's lower heating value, 802310 kJ/kmol.
void fillWithMethane(HeatingValues& table);

// The fuel power [W] of the child `tag` of `owner` (its "Tphase.ndotcomps"
// of each component of `table`); the lookup's error when there is no such
// child.
Vurex::Value fuelPowerOf(Object& owner, const std::string& tag, const HeatingValues& table);
