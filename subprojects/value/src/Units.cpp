/*
 * Converts values between textual units and SI, using a table built at run time from the constant
 * rows below. Each dimension row becomes a Dimension with exponents, an interned number and its
 * own map of conversions, and the engine adds one index from unit text straight to dimension and
 * conversion. Conversions in both directions look up that index, then apply SI = x * factor +
 * offset or its inverse; a text that is not found ends in an ErrorUnit. One engine is shared by
 * the process: initializeUnitEngine must have run before `unitEngine` is used, and each such call
 * is paired with finalizeUnitEngine.
 */
#include "vurex/value/Units.h"

#include "vurex/utility/CallerTrail.h"

#include <new>

using Vurex::Utility::withCallerTrail;

// ---- ErrorUnit -----------------------------------------------------------------

namespace {
// A plain pointer to a literal needs no run-time initialisation, so errors raised from static
// initialisers can use it. The constructors wrap it in std::string because two C strings cannot be
// joined with +.
const char* const errorHead = "Error type: Unit of measurement error - ";
}

// The function name goes to the Error base, and the unit is appended in angle brackets. Both
// `message` and `unit` must be non-null, terminated strings, since they are joined to a
// std::string.
ErrorUnit::ErrorUnit(const char* function, const char* message, const char* unit)
    : Error(function) {
  appendLine(std::string(errorHead) + message + " <" + unit + ">");
}

// Form used by the failed lookups: the text that was not found is put in square brackets after a
// fixed message.
ErrorUnit::ErrorUnit(const char* function, const char* unit) : Error(function) {
  appendLine(std::string(errorHead) + "unsupported unit [" + unit + "]");
}

// Reports two operands whose units do not go together, rendering both sets of exponents as text.
ErrorUnit::ErrorUnit(const char* function, const char* message, const UnitArray& first,
                     const UnitArray& second)
    : Error(function) {
  // This has to be a copy: toStringStatic returns a reference to one static string, which the call
  // for `second` overwrites. With two references the message would show the second unit twice.
  const std::string firstText = UnitArray::toStringStatic(first);
  const std::string& secondText = UnitArray::toStringStatic(second);
  appendLine(std::string(errorHead) + message + " <" + firstText + "> <" + secondText + ">");
}

// ---- Dimension -------------------------------------------------------------------

Dimension::Dimension(std::string name, std::string siUnit, const UnitArray& exponents)
    : exponents_(exponents), interned_(exponents), name_(std::move(name)),
      siUnit_(std::move(siUnit)) {}

// The conversions are left out of the initialiser list, so a copy keeps the exponents, the
// interned number and the names but not the units added to the source. Copy a Dimension before
// filling it, as UnitEngine::addDimension does.
Dimension::Dimension(const Dimension& o)
    : exponents_(o.exponents_), interned_(o.interned_), name_(o.name_), siUnit_(o.siUnit_) {}

// Unit texts are unique within one dimension; a second entry for the same text throws and leaves
// the first in place. The same text may still occur in another dimension, because each has its own
// map.
void Dimension::addUnit(const std::string& unit, double factor, double offset) {
  if (conversions_.find(unit) != conversions_.end())
    throw ErrorUnit("Dimension::addUnit", "Duplicate unit", unit.c_str());
  // Conversion holds the offset first and the factor second, the reverse of this method's
  // parameters. Both are doubles, so swapping them would compile without complaint.
  conversions_.emplace(unit, Conversion{offset, factor});
}

// Returns a reference into the map itself, not a copy. UnitEngine::addUnit stores its address, so
// entries must stay in place as long as the engine's index is in use.
const Dimension::Conversion& Dimension::findUnit(std::string_view unit) const {
  const auto it = conversions_.find(unit);
  // A string_view need not end in a null character, so the text is copied to a temporary string
  // that lives until the ErrorUnit has been constructed.
  if (it == conversions_.end()) throw ErrorUnit("Dimension::findUnit", std::string(unit).c_str());
  return it->second;
}

// The offset is already in SI units, so it is added after scaling. For 2 barg this gives 2 *
// 100000 + 101325 = 301325 Pa, and for 25 °C it gives 25 * 1 + 273.15 = 298.15 K.
double Dimension::toSI(double x, std::string_view unit) const {
  const Conversion& c = findUnit(unit);
  return x * c.factor + c.offset;
}

// Undoes toSI in reverse order, the offset first and then the factor: 301325 Pa in barg is (301325
// - 101325) / 100000 = 2. The factor must therefore not be zero.
double Dimension::fromSI(double y, std::string_view unit) const {
  const Conversion& c = findUnit(unit);
  return (y - c.offset) / c.factor;
}

// ---- UnitEngine ------------------------------------------------------------------

namespace {

// Strips spaces at both ends only; tabs and inner spaces stay, so names such as "mass flow"
// survive. A text of nothing but spaces gives an empty string. For "  ab " first is 2 and last is
// 3, so two characters are taken from position 2.
std::string trimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The array is positional: its entries are passed in this order to the UnitArray constructor, so a
// row's exponents must follow the order listed above the table.
struct DimensionRow {
  const char* name;
  const char* siUnit;
  int e[ndimensions];
};

// `dimension` must match the name of a row in dimensionRows, or building the engine throws. The
// factor and offset lead to the SI unit of that dimension.
struct UnitRow {
  const char* unit;
  const char* dimension;
  double factor;
  double offset;
};

// Dimensions: name, SI unit text, exponents (amount, angle, current, length,
// luminous intensity, mass, temperature, time, money).
const DimensionRow dimensionRows[] = {
    {"adimensional", "", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"amount", "kmol", {1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"angle", "rad", {0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"current", "A", {0, 0, 1, 0, 0, 0, 0, 0, 0}},
    {"length", "m", {0, 0, 0, 1, 0, 0, 0, 0, 0}},
    {"luminous intensity", "cd", {0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"mass", "kg", {0, 0, 0, 0, 0, 1, 0, 0, 0}},
    {"temperature", "K", {0, 0, 0, 0, 0, 0, 1, 0, 0}},
    {"time", "s", {0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"money", "€", {0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"acceleration", "m/s2", {0, 0, 0, 1, 0, 0, 0, -2, 0}},
    {"amount flow", "kmol/s", {1, 0, 0, 0, 0, 0, 0, -1, 0}},
    {"amount specific electric charge", "C/kmol", {-1, 0, 1, 0, 0, 0, 0, 1, 0}},
    {"amount specific energy", "J/kmol", {-1, 0, 0, 2, 0, 1, 0, -2, 0}},
    {"amount specific entropy", "J/(kmol*K)", {-1, 0, 0, 2, 0, 1, -1, -2, 0}},
    {"area", "m2", {0, 0, 0, 2, 0, 0, 0, 0, 0}},
    {"areic current", "A/m2", {0, 0, 1, -2, 0, 0, 0, 0, 0}},
    {"areic electric resistance", "ohm*m2", {0, 0, -2, 4, 0, 1, 0, -3, 0}},
    {"areic power density", "W/m2", {0, 0, 0, 0, 0, 1, 0, -3, 0}},
    {"capacitance", "F", {0, 0, 2, -2, 0, -1, 0, 4, 0}},
    {"conductance", "S", {0, 0, 2, -2, 0, -1, 0, 3, 0}},
    {"density", "kg/m3", {0, 0, 0, -3, 0, 1, 0, 0, 0}},
    {"diffusivity", "m2/s", {0, 0, 0, 2, 0, 0, 0, -1, 0}},
    {"dynamical viscosity", "Pa*s", {0, 0, 0, -1, 0, 1, 0, -1, 0}},
    {"electric charge", "C", {0, 0, 1, 0, 0, 0, 0, 1, 0}},
    {"electric potential", "V", {0, 0, -1, 2, 0, 1, 0, -3, 0}},
    {"electric resistance", "ohm", {0, 0, -2, 2, 0, 1, 0, -3, 0}},
    {"entropy", "J/K", {0, 0, 0, 2, 0, 1, -1, -2, 0}},
    {"entropy power", "W/K", {0, 0, 0, 2, 0, 1, -1, -3, 0}},
    {"flow coefficient", "kg/m7", {0, 0, 0, -7, 0, 1, 0, 0, 0}},
    {"force", "N", {0, 0, 0, 1, 0, 1, 0, -2, 0}},
    {"frequency", "Hz", {0, 0, 0, 0, 0, 0, 0, -1, 0}},
    {"heat transfer coefficient", "W/(m2*K)", {0, 0, 0, 0, 0, 1, -1, -3, 0}},
    {"heat transfer resistance", "m2*K/W", {0, 0, 0, 0, 0, -1, 1, 3, 0}},
    {"inductance", "H", {0, 0, -2, 2, 0, 1, 0, -2, 0}},
    {"inverse of length", "1/m", {0, 0, 0, -1, 0, 0, 0, 0, 0}},
    {"inverse of molecular weight", "kmol/kg", {1, 0, 0, 0, 0, -1, 0, 0, 0}},
    {"inverse of temperature", "1/K", {0, 0, 0, 0, 0, 0, -1, 0, 0}},
    {"length*time", "m*s", {0, 0, 0, 1, 0, 0, 0, 1, 0}},
    {"magnetic flux", "Wb", {0, 0, -1, 2, 0, 1, 0, -2, 0}},
    {"magnetic flux density", "T", {0, 0, -1, 0, 0, 1, 0, -2, 0}},
    {"mass flow", "kg/s", {0, 0, 0, 0, 0, 1, 0, -1, 0}},
    {"mass per unit work", "kg/J", {0, 0, 0, -2, 0, 0, 0, 2, 0}},
    {"mass specific energy", "J/kg", {0, 0, 0, 2, 0, 0, 0, -2, 0}},
    {"mass specific power", "W/kg", {0, 0, 0, 2, 0, 0, 0, -3, 0}},
    {"mass specific heat capacity", "J/(kg*K)", {0, 0, 0, 2, 0, 0, -1, -2, 0}},
    {"mass specific volume", "m3/kg", {0, 0, 0, 3, 0, -1, 0, 0, 0}},
    {"molar concentration", "kmol/m3", {1, 0, 0, -3, 0, 0, 0, 0, 0}},
    {"molar volume", "m3/kmol", {-1, 0, 0, 3, 0, 0, 0, 0, 0}},
    {"molecular weight", "kg/kmol", {-1, 0, 0, 0, 0, 1, 0, 0, 0}},
    {"permeance", "kmol/kg/m", {1, 0, 0, -1, 0, -1, 0, 1, 0}},
    {"power", "W", {0, 0, 0, 2, 0, 1, 0, -3, 0}},
    {"pressure", "Pa", {0, 0, 0, -1, 0, 1, 0, -2, 0}},
    {"pressure*molar volume squared", "Pa*m6/kmol2", {-2, 0, 0, 5, 0, 1, 0, -2, 0}},
    {"temperature derivative of pressure*molar volume squared",
     "Pa*m6/kmol2/K",
     {-2, 0, 0, 5, 0, 1, -1, -2, 0}},
    {"second temperature derivative of pressure*molar volume squared",
     "Pa*m6/kmol2/K2",
     {-2, 0, 0, 5, 0, 1, -2, -2, 0}},
    {"resistivity", "ohm*m", {0, 0, -2, 3, 0, 1, 0, -3, 0}},
    {"second temperature derivative of density", "kg/(m3*K2)", {0, 0, 0, -3, 0, 1, -2, 0, 0}},
    {"second temperature derivative of pressure", "Pa/K2", {0, 0, 0, -1, 0, 1, -2, -2, 0}},
    {"second temperature derivative of specific heat", "J/(kg*K3)", {0, 0, 0, 2, 0, 0, -3, -2, 0}},
    {"surface tension", "N/m", {0, 0, 0, 0, 0, 1, 0, -2, 0}},
    {"temperature derivative of density", "kg/(m3*K)", {0, 0, 0, -3, 0, 1, -1, 0, 0}},
    {"temperature derivative of pressure", "Pa/K", {0, 0, 0, -1, 0, 1, -1, -2, 0}},
    {"temperature derivative of specific heat", "J/(kg*K2)", {0, 0, 0, 2, 0, 0, -2, -2, 0}},
    {"temperature squared/pressure", "K2/Pa", {0, 0, 0, 1, 0, -1, 2, 2, 0}},
    {"temperature/pressure", "K/Pa", {0, 0, 0, 1, 0, -1, 1, 2, 0}},
    {"thermal conductivity", "W/(m*K)", {0, 0, 0, 1, 0, 1, -1, -3, 0}},
    {"thermal resistivity", "m*K/W", {0, 0, 0, -1, 0, -1, 1, 3, 0}},
    {"thermal resistivity squared", "m2*K2/W2", {0, 0, 0, -2, 0, -2, 2, 6, 0}},
    {"VdW a", "N*m4*kmol-2", {-2, 0, 0, 5, 0, 1, 0, -2, 0}},
    {"VdW a*n*n", "N*m4", {0, 0, 0, 5, 0, 1, 0, -2, 0}},
    {"velocity", "m/s", {0, 0, 0, 1, 0, 0, 0, -1, 0}},
    {"volume", "m3", {0, 0, 0, 3, 0, 0, 0, 0, 0}},
    {"volume flow", "m3/s", {0, 0, 0, 3, 0, 0, 0, -1, 0}},
    {"energy", "J", {0, 0, 0, 2, 0, 1, 0, -2, 0}},
    {"energy price", "€/J", {0, 0, 0, -2, 0, -1, 0, 2, 1}},
};

// Further units: text, dimension, factor, offset (SI = x * factor + offset).
const UnitRow unitRows[] = {
    {"mol", "amount", 0.001, 0},
    {"kmol/h", "amount flow", 0.0002777777777777778, 0},
    {"lbmol/h", "amount flow", 0.00012599788888888888, 0},
    {"mol/h", "amount flow", 2.7777777777777776e-07, 0},
    {"mol/s", "amount flow", 0.001, 0},
    {"Nm3/h", "amount flow", 1.2393158170611665e-05, 0},
    {"Nm3/d", "amount flow", 5.163815904421528e-07, 0},
    {"STPccm", "amount flow", 6.812392059639596e-10, 0},
    {"Nl/min", "amount flow", 7.435894902366999e-07, 0},
    {"kJ/kmol", "amount specific energy", 1000, 0},
    {"BTU/lbmol", "amount specific energy", 2325.9998461614437, 0},
    {"kcal/kmol", "amount specific energy", 4186.8, 0},
    {"J/kmol/K", "amount specific entropy", 1, 0},
    {"kJ/kmol/K", "amount specific entropy", 1000, 0},
    {"kcal/kmol/K", "amount specific entropy", 4186.8, 0},
    {"dm2", "area", 0.01, 0},
    {"ft2", "area", 0.09290304, 0},
    {"cm2", "area", 0.0001, 0},
    {"mm2", "area", 1e-06, 0},
    {"A/dm2", "areic current", 100, 0},
    {"A/ft2", "areic current", 10.763910416709722, 0},
    {"A/cm2", "areic current", 10000, 0},
    {"A/mm2", "areic current", 1000000, 0},
    {"mA/cm2", "areic current", 10, 0},
    {"ohm*cm2", "areic electric resistance", 0.0001, 0},
    {"mg/m3", "density", 1e-06, 0},
    {"g/m3", "density", 0.001, 0},
    {"g/dm3", "density", 1, 0},
    {"lb/ft3", "density", 16.01846443340014, 0},
    {"cP", "dynamical viscosity", 0.001, 0},
    {"mPa*s", "dynamical viscosity", 0.001, 0},
    {"uPa*s", "dynamical viscosity", 1e-06, 0},
    {"mV", "electric potential", 0.001, 0},
    {"BTU/h/°F", "entropy power", 0.52752792631, 0},
    {"rpm", "frequency", 0.016666666666666666, 0},
    {"kcal/(h*m2*K)", "heat transfer coefficient", 1.163, 0},
    {"BTU/(h*ft2*F)", "heat transfer coefficient", 5.678263341113487, 0},
    {"W/m2/K", "heat transfer coefficient", 1, 0},
    {"mol/kg", "inverse of molecular weight", 0.001, 0},
    {"in", "length", 0.0254, 0},
    {"ft", "length", 0.3048, 0},
    {"km", "length", 1000, 0},
    {"dm", "length", 0.1, 0},
    {"cm", "length", 0.01, 0},
    {"mm", "length", 0.001, 0},
    {"um", "length", 1e-06, 0},
    {"mg", "mass", 1e-06, 0},
    {"t", "mass", 1000, 0},
    {"lb", "mass", 0.4535924, 0},
    {"g", "mass", 0.001, 0},
    {"kg/h", "mass flow", 0.0002777777777777778, 0},
    {"kg/d", "mass flow", 1.1574074074074073e-05, 0},
    {"g/d", "mass flow", 1.1574074074074074e-08, 0},
    {"t/h", "mass flow", 0.2777777777777778, 0},
    {"t/d", "mass flow", 0.011574074074074075, 0},
    {"t/yr", "mass flow", 3.1688773211177125e-05, 0},
    {"lb/h", "mass flow", 0.00012599788888888888, 0},
    {"kcal/kg", "mass specific energy", 4186.8, 0},
    {"BTU/lb", "mass specific energy", 2325.9998461614437, 0},
    {"MJ/kg", "mass specific energy", 1000000, 0},
    {"kJ/g", "mass specific energy", 1000000, 0},
    {"kJ/kg", "mass specific energy", 1000, 0},
    {"m2/s2", "mass specific energy", 1, 0},
    {"kW/kg", "mass specific power", 1000, 0},
    {"kcal/(kg*K)", "mass specific heat capacity", 4186.8, 0},
    {"BTU/lb/°F", "mass specific heat capacity", 4186.7997230905985, 0},
    {"kcal/kg/K", "mass specific heat capacity", 4186.8, 0},
    {"J/kg/K", "mass specific heat capacity", 1, 0},
    {"kJ/kg/K", "mass specific heat capacity", 1000, 0},
    {"mol/m3", "molar concentration", 0.001, 0},
    {"lbmol/ft3", "molar concentration", 16.01846443340014, 0},
    {"mmol/dm3", "molar concentration", 0.001, 0},
    {"mol/dm3", "molar concentration", 1, 0},
    {"J/m3", "pressure", 1, 0},
    {"kJ/m3", "pressure", 1000, 0},
    {"J/l", "pressure", 1000, 0},
    {"kWh/m3", "pressure", 3600000, 0},
    {"kcal/m3", "pressure", 4186.8, 0},
    {"kcal/l", "pressure", 4186800, 0},
    {"BTU/ft3", "pressure", 37258.94580783128, 0},
    {"mg/Nm3", "molecular weight", 2.2413800740192445e-05, 0},
    {"g/Nm3", "molecular weight", 0.022413800740192447, 0},
    {"lb/lbmol", "molecular weight", 1, 0},
    {"GPU", "permeance", 3.3464279057284493e-13, 0},
    {"BTU/h", "power", 0.2930710701722222, 0},
    {"kW", "power", 1000, 0},
    {"kcal/s", "power", 4186.8, 0},
    {"kcal/h", "power", 1.163, 0},
    {"TW", "power", 1e12, 0},
    {"GW", "power", 1000000000, 0},
    {"MW", "power", 1000000, 0},
    {"mW", "power", 0.001, 0},
    {"MPa", "pressure", 1000000, 0},
    {"atm", "pressure", 101325, 0},
    {"bar", "pressure", 100000, 0},
    {"barg", "pressure", 100000, 101325},
    {"mbar", "pressure", 100, 0},
    {"hPa", "pressure", 100, 0},
    {"kPa", "pressure", 1000, 0},
    {"mmHg", "pressure", 133.32236842105263, 0},
    {"Torr", "pressure", 133.32236842105263, 0},
    {"mmH2O", "pressure", 9.806, 0},
    {"kg/cm2", "pressure", 98060, 0},
    {"psi", "pressure", 6894.757293174671, 0},
    {"ohm*cm", "resistivity", 0.01, 0},
    {"°C", "temperature", 1, 273.15},
    {"°F", "temperature", 0.5555555555555556, 255.3722222222222},
    {"W/m/K", "thermal conductivity", 1, 0},
    {"min", "time", 60, 0},
    {"h", "time", 3600, 0},
    {"d", "time", 86400, 0},
    {"yr", "time", 31556917.439999998, 0},
    {"ft3", "volume", 0.028316846592000004, 0},
    {"dm3", "volume", 0.001, 0},
    {"cm3", "volume", 1e-06, 0},
    {"mm3", "volume", 9.999999999999999e-10, 0},
    {"ul", "volume", 9.999999999999999e-10, 0},
    {"ml", "volume", 1e-06, 0},
    {"l", "volume", 0.001, 0},
    {"bbl", "volume", 0.15898729492799998, 0},
    {"m3/h", "volume flow", 0.0002777777777777778, 0},
    {"ft3/h", "volume flow", 7.86579072e-06, 0},
    {"l/h", "volume flow", 2.7777777777777776e-07, 0},
    {"ccm", "volume flow", 1.6666666666666667e-08, 0},
    {"BTU", "energy", 1055.05585262, 0},
    {"mmBTU", "energy", 1055055852.62, 0},
    {"MWh", "energy", 3600000000, 0},
    {"kcal", "energy", 4186.8, 0},
    {"kWh", "energy", 3600000, 0},
    {"kJ", "energy", 1000, 0},
    {"€/mmBTU", "energy price", 9.478171203133171e-10, 0},
    {"$/mmBTU", "energy price", 6.930007460066661e-10, 0},
    {"$/J", "energy price", 0.7311544929443592, 0},
    {"$", "money", 0.7311544929443592, 0},
    {"€/kWh", "energy price", 2.7777777777777776e-07, 0},
    {"€/MWh", "energy price", 2.7777777777777777e-10, 0},
    {"€/kcal", "energy price", 0.00023884589662749592, 0},
};

// Must stay identical to the text UnitArray::toString writes for the invalid marker, so that a
// value printed with that text can be read back.
constexpr std::string_view invalidUnitText = "[invalid unit]";

} // namespace

// Fills the tables from the constant rows. A duplicate dimension, a unit repeated within its
// dimension or a unit row naming an unknown dimension throws an ErrorUnit out of the constructor.
UnitEngine::UnitEngine() {
  if (!dimensions_.empty()) return;
  // Dimensions come first because addUnit looks up its dimension by name. Row order also matters:
  // where two rows produce the same unit text, the earlier one keeps it in the engine's index.
  for (const DimensionRow& r : dimensionRows) {
    addDimension(r.name, r.siUnit,
                 UnitArray(r.e[0], r.e[1], r.e[2], r.e[3], r.e[4], r.e[5], r.e[6], r.e[7], r.e[8]));
  }
  for (const UnitRow& r : unitRows)
    addUnit(r.dimension, r.unit, r.factor, r.offset);
}

UnitEngine::~UnitEngine() = default;

// Registers the dimension under its trimmed name and gives it its SI unit with factor 1 and offset
// 0. The duplicate check precedes every change, so a repeated name leaves the tables as they were.
void UnitEngine::addDimension(const std::string& name, const std::string& siUnit,
                              const UnitArray& exponents) {
  const std::string key = trimBlanks(name);
  if (dimensionIndex_.find(key) != dimensionIndex_.end())
    throw ErrorUnit("UnitEngine::addDimension", "duplicate dimension", key.c_str());
  // Stored while it has no units yet; they are added afterwards to the stored object, through the
  // index.
  dimensions_.push_back(Dimension(key, siUnit, exponents));
  // The index points at the element inside dimensions_, so later additions must not move the
  // elements already there.
  dimensionIndex_.emplace(key, &dimensions_.back());
  // Needs the index entry made just above, since addUnit finds the dimension by its key.
  addUnit(key, siUnit, 1.0, 0.0);
  std::string canonical;
  UnitArray::toString(exponents, canonical);
  // The text built from the exponents is accepted as a second spelling of the SI unit. Where both
  // spellings agree it is skipped, because Dimension::addUnit would throw on the repeat. "VdW a"
  // and "pressure*molar volume squared" have equal exponents and so the same built text; the index
  // gives it to the latter, whose row comes first.
  if (canonical != siUnit) addUnit(key, canonical, 1.0, 0.0);
}

// Adds the unit to its dimension and then to the engine's index. The dimension name is trimmed
// before the lookup, but the unit text is stored exactly as given, so spaces in it count.
void UnitEngine::addUnit(const std::string& dimension, const std::string& unit, double factor,
                         double offset) {
  const std::string key = trimBlanks(dimension);
  const auto it = dimensionIndex_.find(key);
  if (it == dimensionIndex_.end()) throw ErrorUnit("UnitEngine::addUnit", key.c_str());
  Dimension& holder = *it->second;
  // Goes first because it rejects duplicates, so a throw here leaves the index untouched, and
  // because the next step takes the address of the conversion it stores.
  holder.addUnit(unit, factor, offset);
  // keeps the first dimension of a text
  unitIndex_.emplace(unit, UnitEntry{&holder, &holder.findUnit(unit)});
}

// Shared lookup of the conversions below. `function` is the name of the public method, so the
// error names the call the user made and not this helper.
const UnitEngine::UnitEntry& UnitEngine::entryOf_(std::string_view unit,
                                                  const char* function) const {
  const auto it = unitIndex_.find(unit);
  if (it == unitIndex_.end()) throw ErrorUnit(function, std::string(unit).c_str());
  return it->second;
}

// Converts to SI and hands back the exponents of the unit's dimension. An unknown text throws
// before `exponents` is written, so the caller's variable keeps its old content.
double UnitEngine::toSI(double x, std::string_view unit, UnitArray& exponents) const {
  // This text stands for a state and not for a table entry, so it is handled before the lookup:
  // the number passes unchanged and the result carries the invalid marker.
  if (unit == invalidUnitText) {
    exponents = UnitArray(invalidUnits);
    return x;
  }
  const UnitEntry& entry = entryOf_(unit, "UnitEngine::toSI");
  exponents = entry.dimension->exponents();
  return x * entry.conversion->factor + entry.conversion->offset;
}

// Same conversion as the overload above, but it returns the number interned when the Dimension was
// built, which spares searching the shared table of units on each call.
double UnitEngine::toSI(double x, std::string_view unit, InternedUnits& units) const {
  if (unit == invalidUnitText) {
    units = InternedUnits::invalid();
    return x;
  }
  const UnitEntry& entry = entryOf_(unit, "UnitEngine::toSI");
  units = entry.dimension->interned();
  return x * entry.conversion->factor + entry.conversion->offset;
}

// Gives the scale alone and drops the offset, which suits differences: for °C it returns 1,
// although toSI adds 273.15 to a reading. The invalid text yields 1, matching toSI, which leaves
// such values unscaled.
double UnitEngine::factorToSI(std::string_view unit) const {
  if (unit == invalidUnitText) return 1.0;
  return entryOf_(unit, "UnitEngine::factorToSI").conversion->factor;
}

// Inverse of toSI: 373.15 K in °F is (373.15 - 255.3722) / 0.55556, about 212. The lookup sits
// inside the lambda so that an ErrorUnit it throws passes through withCallerTrail.
double UnitEngine::fromSI(double y, std::string_view unit) const {
  constexpr const char* self = "UnitEngine::fromSI";
  return withCallerTrail(self, [&] {
    const Dimension::Conversion& c = *entryOf_(unit, self).conversion;
    return (y - c.offset) / c.factor;
  });
}

// ---- the process-wide engine ---------------------------------------------------
// The engine lives in static storage that is ready before any code runs (the
// union is constant-initialised); the first initializeUnitEngine call builds
// the table in it and the last finalizeUnitEngine call destroys it. The
// reference `unitEngine` is a constant address, so it is valid in every
// static initialiser, whatever the order of the translation units.

namespace {

// Reserves memory of the right size and alignment without constructing an engine: the constructor
// activates only `none`. The empty destructor is needed because UnitEngine's own is not trivial,
// and it means that leaving the program does not destroy the engine by itself; finalizeUnitEngine
// does that.
union EngineStorage {
  constexpr EngineStorage() : none() {}
  ~EngineStorage() {}
  char none;
  UnitEngine engine;
};

// constinit makes the build fail if this ever needed run-time initialisation, which could
// otherwise run after another static initialiser had already built the engine here.
constinit EngineStorage engineStorage;
// Number of initializeUnitEngine calls not yet matched by a finalize. It is a plain int without a
// lock, so the two functions must not run at the same time in different threads.
int unitEngineCount = 0;

} // namespace

// Binding the reference needs only the address, not a living object. Calling members through it is
// valid only between the first initialize and the last finalize.
constinit UnitEngine& unitEngine = engineStorage.engine;

// The old count is tested, so only the step from 0 to 1 constructs; nested calls just count. After
// a full shutdown the next call builds a new engine in the same storage.
void initializeUnitEngine() {
  if (unitEngineCount++ == 0) new (&engineStorage.engine) UnitEngine();
}

// The new count is tested, so with two initialize calls the first finalize goes from 2 to 1 and
// keeps the engine, and the second reaches 0 and destroys it. The destructor is called explicitly
// because the object was made by placement new in static storage, so there is no memory to free.
void finalizeUnitEngine() {
  if (--unitEngineCount == 0) engineStorage.engine.~UnitEngine();
}
