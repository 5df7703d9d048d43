// The table of the phase types and their registration: each type followed
// by its aliases.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/phases/PhaseTypesGuard.h"

#include "vurex/persistency/TypeTable.h"
#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/ActivityUnifac.h"
#include "vurex/phases/Gerg2004.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/Pcsaft.h"
#include "vurex/phases/PhaseActivity.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/phases/PhaseModelTable.h"
#include "vurex/phases/PhaseSimple.h"
#include "vurex/phases/PhaseTotal.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Plain: start-up and exit run on one thread.
int counter = 0;

template <class M>
using Cubic = Phase::Eos<M>;

// The creator and type name of the generic phase over model M, and of the
// activity phase over activity model A.
template <class M>
constexpr NodeCreator generic = creatorFor<PhaseGeneric<M>>;
template <class M>
constexpr const char* genericName = PhaseGenericNames<M>::typeName;
template <class A>
constexpr NodeCreator activity = creatorFor<PhaseActivity<A>>;

using enum PhaseTypeChoice;
using enum StreamShape;

// clang-format off
std::vector<PhaseModelRow> makeTable() {
  return {
      {.creator = creatorFor<PhaseSimpleTotal>, .name = "PhaseSimpleTotal", .description = "Total phase model for simple mass-balance only"},
      {.creator = creatorFor<PhaseSimple>, .name = "PhaseSimple", .description = "Simple, mass-balance only phase", .phaseTypes = any,
       .aliasDescription = "Simple, mass-balance only, {} phase"},
      {.creator = creatorFor<PhaseTotal>, .name = "PhaseTotal", .description = "Total phase model for mass and molar-balance"},
      {.creator = generic<Phase::Ideal>, .name = genericName<Phase::Ideal>, .description = "ideal phase", .phaseTypes = any,
       .streamStem = "Ideal stream",
       .streams = {{vapor, 1, "StreamVapor"}, {liquid, 2, "StreamLiquid"}, {solid, 3, "StreamSolid"}, {liquidVapor, 19},
                   {solidVapor, 27}, {liquidSolid, 28}, {liquidSolidVapor, 32}},
       .compositionDependentK = false},
      {.creator = generic<Phase::Iapws>, .name = genericName<Phase::Iapws>, .description = "phase based on the IAPWS-95 equation of state for pure water", .phaseTypes = fluid,
       .streamStem = "Stream based on the IAPWS-95 equation of state",
       .streams = {{vapor, 15}, {liquid, 16}}},
      {.creator = activity<Phase::Activity::Nrtl1>, .name = genericName<Phase::Activity::Nrtl1>, .description = "Liquid phase based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij",
       .streamStem = "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-independent bij,",
       .streams = {{liquid, 8}, {liquidLiquid, 17}, {liquidVapor, 20}, {liquidSolid, 30}, {liquidSolidVapor, 34}}},
      {.creator = activity<Phase::Activity::Nrtl2>, .name = genericName<Phase::Activity::Nrtl2>, .description = "Liquid phase based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij",
       .streamStem = "Stream based on the Non Random Two Liquids activity coefficient model with temperature-dependent bij and alfaij,",
       .streams = {{liquid, 9},
                   {liquidLiquid, 18, nullptr, "Stream based on the Non Random Two Liquids activity coefficient model in the original formulation with temperature-dependent bij and alfaij, with two liquids"},
                   {liquidVapor, 21}, {liquidSolid, 31}, {liquidSolidVapor, 35}}},
      {.creator = activity<Phase::Activity::Unifac>, .name = genericName<Phase::Activity::Unifac>, .description = "Liquid phase based on the UNIFAC activity coefficient model",
       .streamStem = "Stream based on the UNIFAC activity coefficient model,",
       .streams = {{liquid, 10}, {liquidVapor, 22}}},
      {.creator = generic<Phase::Pcsaft>, .name = genericName<Phase::Pcsaft>, .description = "phase based on the PC-SAFT equation of state", .phaseTypes = fluid,
       .streamStem = "Stream based on the PC-SAFT equation of state",
       .streams = {{vapor, 11}, {liquid, 12}, {liquidVapor, 25}}},
      {.creator = generic<Phase::Gerg2004>, .name = genericName<Phase::Gerg2004>, .description = "phase based on the GERG2004 equation of state", .phaseTypes = fluid,
       .streamStem = "Stream based on the GERG-2004 equation of state",
       .streams = {{vapor, 13, nullptr, "Stream based on the GERG-2004 equation of state with one vapor phase see PhaseGerg2004 for limitations"},
                   {liquid, 14, nullptr, "Stream based on the GERG-2004 equation of state with one liquid phase see PhaseGerg2004 for limitations"},
                   {liquidVapor, 26}}},
      {.creator = generic<Cubic<Phase::EosCubic::VanDerWaals>>, .name = genericName<Cubic<Phase::EosCubic::VanDerWaals>>, .description = "phase based on the Van der Waals equation of state", .phaseTypes = fluid},
      {.creator = generic<Cubic<Phase::EosCubic::PengRobinson>>, .name = genericName<Cubic<Phase::EosCubic::PengRobinson>>, .description = "phase based on the Peng-Robinson equation of state", .phaseTypes = fluid,
       .streamStem = "Stream based on the Peng-Robinson equation of state",
       .streams = {{vapor, 6}, {liquid, 7}, {liquidVapor, 24}}},
      {.creator = generic<Cubic<Phase::EosCubic::KwongRedlichSoave>>, .name = genericName<Cubic<Phase::EosCubic::KwongRedlichSoave>>, .description = "phase based on the Kwong-Redlich-Soave equation of state", .phaseTypes = fluid,
       .streamStem = "Stream based on the Kwong-Redlich-Soave equation of state",
       .streams = {{vapor, 4}, {liquid, 5}, {liquidVapor, 23}, {solidVapor, 29}, {liquidSolidVapor, 33}}},
  };
}
// clang-format on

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

const std::vector<PhaseModelRow>& phaseModelTable() {
  static const std::vector<PhaseModelRow> table = makeTable();
  return table;
}

std::string phaseOfType(const PhaseModelRow& row, const std::string& phaseType) {
  if (row.phaseTypes == none) return row.name;
  return std::string(row.name) + '<' + phaseType + '>';
}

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
