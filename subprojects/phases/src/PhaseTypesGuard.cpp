// The registration of the phase types: each row of the phase model table
// as a type followed by its aliases.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/phases/PhaseTypesGuard.h"

#include "vurex/persistency/TypeTable.h"
#include "vurex/phases/PhaseModelTable.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Plain: start-up and exit run on one thread.
int counter = 0;

using enum PhaseTypeChoice;

using PhaseTypeOption = Vurex::Core::Enumerator::Option;

Vurex::Core::Enumerator makeEnumerator(const char* name, const char* description,
                                       std::initializer_list<PhaseTypeOption> options) {
  Vurex::Core::Enumerator enumerator(name, description);
  for (const PhaseTypeOption& option : options)
    enumerator.add(option);
  return enumerator;
}

const Vurex::Core::Enumerator* phaseTypeList(PhaseTypeChoice choice) {
  switch (choice) {
  case none:
    return nullptr;
  case fluid:
    return &phaseTypeEnum1();
  case any:
    return &phaseTypeEnum();
  }
  return nullptr;
}

// "vapor" becomes "Vapor phase based on …" from "phase based on …", or the
// row's own pattern with "{}" replaced.
std::string aliasDescription(const PhaseModelRow& row, const std::string& phaseType) {
  if (row.aliasDescription == nullptr) {
    std::string text = phaseType + ' ' + row.description;
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
  }
  std::string text = row.aliasDescription;
  const std::size_t at = text.find("{}");
  return text.replace(at, 2, phaseType);
}

// The row as the factory's table has it: the type, then one alias per phase type.
TypeRow typeRowOf(const PhaseModelRow& row) {
  TypeRow type{.creator = row.creator,
               .name = row.name,
               .description = row.description,
               .category = "phase"};
  const Vurex::Core::Enumerator* phaseTypes = phaseTypeList(row.phaseTypes);
  if (phaseTypes == nullptr) return type;
  type.stringOptions = {StringOption("typeP", "phase type", "vapor", phaseTypes->name())};
  for (const auto& [phaseType, described] : *phaseTypes) {
    type.aliases.push_back({.name = phaseOfType(row, phaseType),
                            .description = aliasDescription(row, phaseType),
                            .presets = presetString("typeP", phaseType)});
  }
  return type;
}

} // namespace

const Vurex::Core::Enumerator& phaseTypeEnum() {
  static const Vurex::Core::Enumerator enumerator =
      makeEnumerator("phaseTypeEnum", "phase types",
                     {{"vapor", "Vapor"}, {"liquid", "Liquid"}, {"solid", "Solid"}});
  return enumerator;
}

const Vurex::Core::Enumerator& phaseTypeEnum1() {
  static const Vurex::Core::Enumerator enumerator = makeEnumerator(
      "phaseTypeEnum1", "vapor or liquid phase types", {{"vapor", "Vapor"}, {"liquid", "Liquid"}});
  return enumerator;
}

void registerPhaseTypes() {
  if (counter++ == 0) {
    for (const PhaseModelRow& row : phaseModelTable())
      registerTypeRow(typeRowOf(row));
  }
}

void unregisterPhaseTypes() {
  --counter;
}

int phaseTypeRegistrations() {
  return counter;
}

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const PhaseTypesGuard guard;
} // namespace
