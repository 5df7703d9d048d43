/*
 * Holds the names and descriptions behind the SmartEnum types and looks them up in both
 * directions, by value and by name. Each Values type selects one tableOf specialisation, and
 * entry, fromString, count, typeName and title all read that one table. Values run from 1 to
 * count(); a value outside that range yields smartEnumUndefined rather than an error.
 * EnumeratorInterface::toJson writes one enumerator and its options as JSON text.
 */
#include "vurex/utility/SmartEnum.h"

namespace Vurex::Utility {

// Constant-initialised, so it is valid before any static initialiser runs.
constinit const SmartEnumEntry smartEnumUndefined{"Null", "Undefined"};

namespace {

// The data of one enumeration. The position in entries fixes the numeric value: the first row is
// value 1, the next is 2. Inserting or reordering rows therefore changes the value that belongs to
// a name.
struct SmartEnumTable {
  std::string typeName;
  std::string title;
  std::vector<SmartEnumEntry> entries;
};

// Each table is built on first use, so static initialisers of other
// translation units may already look names up.
template <class Values>
const SmartEnumTable& tableOf();

template <>
const SmartEnumTable& tableOf<CategoryValues>() {
  // A function-local static is built once, even when several threads make the first call together,
  // and the references handed out stay valid until static destruction. Here "unit" is the third
  // row, so fromString gives 3 and entry(3) returns that row.
  static const SmartEnumTable table{
      "Category",
      "model categlory",
      {{"phase", "derived from PhaseModelSimple"},
       {"stream", "derived from EdgeBase"},
       {"unit", "derived from VertexBase but not from FlowSheetBase"},
       {"flowsheet", "derived from FlowSheetBase"},
       {"option", "derived from Reaction, MultiReaction, HeatRating or RatingColumn"}}};
  return table;
}

template <>
const SmartEnumTable& tableOf<CutsSolutionValues>() {
  static const SmartEnumTable table{"CutsSolution",
                                    "cut solution method",
                                    {{"direct", "Direct Substitution"},
                                     {"newton", "Newton's method"},
                                     {"wegstein", "Wegstein accelerated direct Substitution"}}};
  return table;
}

template <>
const SmartEnumTable& tableOf<DirectionValues>() {
  static const SmartEnumTable table{
      "Direction",
      "2-D flow direction",
      {{"up", "Upwards"}, {"down", "Downwards"}, {"left", "Leftwards"}, {"right", "Rightwards"}}};
  return table;
}

template <>
const SmartEnumTable& tableOf<FlashModeValues>() {
  // Names are compared exactly, case included: "PT" is value 1 and "SA" is value 7, while "pt"
  // matches no row and becomes 8, which entry() reports as undefined.
  static const SmartEnumTable table{"FlashMode",
                                    "stream flash specification mode",
                                    {{"PT", "Pressure-Temperature computation"},
                                     {"PA", "Pressure-phase fraction computation"},
                                     {"PH", "Pressure-Enthalpy computation"},
                                     {"RH", "Density-enthalpy computation"},
                                     {"RT", "Density-temperature computation"},
                                     {"PS", "Pressure-Entropy computation"},
                                     {"SA", "Entropy-phase fraction computation"}}};
  return table;
}

template <>
const SmartEnumTable& tableOf<MassBalanceModeValues>() {
  // "Nx" and "N" are separate rows, values 1 and 5; the whole name has to match, so a shared first
  // letter does no harm.
  static const SmartEnumTable table{"MassBalanceMode",
                                    "stream and phase mass balance specification mode",
                                    {{"Nx", "ndot and x[] are fixed"},
                                     {"Mx", "mdot and x[] are fixed"},
                                     {"Nw", "ndot and w[] are fixed"},
                                     {"Mw", "mdot and w[] are fixed"},
                                     {"N", "ndotcomps[] are fixed"},
                                     {"M", "mdotcomps[] are fixed"}}};
  return table;
}

template <>
const SmartEnumTable& tableOf<PhaseIndexValues>() {
  // One numbering runs through all the phases: vapor is 1, the liquids are 2 to 4 and the solids 5
  // to 13. A further liquid placed after liquid3 would shift every solid by one.
  static const SmartEnumTable table{"PhaseIndex",
                                    "phase index",
                                    {{"vapor", "Vapor"},
                                     {"liquid1", "First Liquid"},
                                     {"liquid2", "Second Liquid"},
                                     {"liquid3", "Third Liquid"},
                                     {"solid1", "First Solid"},
                                     {"solid2", "Second Solid"},
                                     {"solid3", "Third Solid"},
                                     {"solid4", "Fourth Solid"},
                                     {"solid5", "Fifth Solid"},
                                     {"solid6", "Sixth Solid"},
                                     {"solid7", "Seventh Solid"},
                                     {"solid8", "Eighth Solid"},
                                     {"solid9", "Ninth Solid"}}};
  return table;
}

template <>
const SmartEnumTable& tableOf<PhaseTypeValues>() {
  static const SmartEnumTable table{"PhaseType",
                                    "material phase type",
                                    {{"vapor", "Vapor"}, {"liquid", "Liquid"}, {"solid", "Solid"}}};
  return table;
}

template <>
const SmartEnumTable& tableOf<ScalingModeValues>() {
  // The descriptions also say whether a variable may sit on its bounds, which differs between
  // modes: "arctangent" includes them, "arctangentExclusive" does not, and "log" leaves out only
  // the left one.
  static const SmartEnumTable table{
      "ScalingMode",
      "variable scaling mode",
      {{"noscaling", "no scaling is applied, bounds-inclusive"},
       {"linear", "linear scaling, bounds-inclusive"},
       {"power", "power-law scaling, bounds-inclusive"},
       {"arctangent", "arctangent scaling, bounds-inclusive"},
       {"arctangentExclusive", "arctangent scaling, bounds-exclusive"},
       {"arctangentpower", "arctangent + power-law scaling, bounds-inclusive"},
       {"rational", "rational function scaling, bounds-exclusive"},
       {"log", "logarithm function scaling, left-bound-exclusive, right-bound-inclusive"}}};
  return table;
}

} // namespace

template <class Values>
const SmartEnumEntry& SmartEnum<Values>::entry(int value) {
  const auto& entries = tableOf<Values>().entries;
  // Value 0, negative values and the count() + 1 that fromString gives for an unknown name all end
  // here, so callers get a usable entry without checking first.
  if (value < 1 || value > static_cast<int>(entries.size())) return smartEnumUndefined;
  // Values start at 1 and the vector at 0, hence the shift.
  return entries[static_cast<std::size_t>(value - 1)];
}

template <class Values>
SmartEnum<Values> SmartEnum<Values>::fromString(std::string_view name) {
  const auto& entries = tableOf<Values>().entries;
  // The counter runs along with the rows. When no name matches, it ends one past the last value:
  // an unknown category gives 6 with five rows, and entry(6) is the undefined entry.
  int value = 1;
  for (const auto& e : entries) {
    if (e.first == name) break;
    ++value;
  }
  return SmartEnum(value);
}

template <class Values>
int SmartEnum<Values>::count() {
  // Also the highest valid value, since the values are numbered from 1 without gaps.
  return static_cast<int>(tableOf<Values>().entries.size());
}

template <class Values>
const std::string& SmartEnum<Values>::typeName() {
  return tableOf<Values>().typeName;
}

template <class Values>
const std::string& SmartEnum<Values>::title() {
  return tableOf<Values>().title;
}

// The member templates are defined in this source file, so other translation units can link only
// against the instantiations listed here. A new enumeration needs its own tableOf specialisation
// and a line in this list.
template class SmartEnum<FlashModeValues>;
template class SmartEnum<MassBalanceModeValues>;
template class SmartEnum<PhaseIndexValues>;
template class SmartEnum<PhaseTypeValues>;
template class SmartEnum<ScalingModeValues>;
template class SmartEnum<DirectionValues>;
template class SmartEnum<CategoryValues>;
template class SmartEnum<CutsSolutionValues>;

// ---- EnumeratorInterface ----------------------------------------------------

std::string EnumeratorInterface::toJson() const {
  // An enumerator without options still gives a complete object, with "options":[]. Names and
  // descriptions go through jsonEscape, so a quote or backslash in them can not end the string
  // early.
  std::string json = "{\"name\":\"";
  json += jsonEscape(name());
  json += "\",\"description\":\"";
  json += jsonEscape(description());
  json += "\",\"options\":[";
  bool first = true;
  for (auto option = begin(); option != end(); ++option) {
    // The comma goes before each option but the first, because JSON allows none after the last.
    if (!first) json += ',';
    first = false;
    json += "{\"name\":\"";
    json += jsonEscape(option->first);
    json += "\",\"description\":\"";
    json += jsonEscape(option->second);
    json += "\"}";
  }
  json += "]}";
  return json;
}

} // namespace Vurex::Utility
