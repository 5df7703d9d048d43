// The table of the phase models: one row per registered phase type, in the
// order of the type listing. A new model adds its row here.

#include "vurex/phases/PhaseModelTable.h"

#include "vurex/persistency/TypeTable.h"
#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/ActivityUnifac.h"
#include "vurex/phases/Gerg2004.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/Pcsaft.h"
#include "vurex/phases/PhaseActivity.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/phases/PhaseSimple.h"
#include "vurex/phases/PhaseTotal.h"

#include <string>
#include <vector>

namespace {

// Shortens the rows of the cubic equations, which need the wrapped type twice, once for the
// creator and once for the name; both have to give the same model.
template <class M>
using Cubic = Phase::Eos<M>;

// The creator and type name of the generic phase over model M, and of the
// activity phase over activity model A.
template <class M>
constexpr NodeCreator generic = creatorFor<PhaseGeneric<M>>;
// Also serves the activity rows, so PhaseGenericNames needs a typeName for each activity model as
// well, although those phases are created through PhaseActivity and not PhaseGeneric.
template <class M>
constexpr const char* genericName = PhaseGenericNames<M>::typeName;
// Takes the activity model itself, such as Nrtl1, where generic takes a full phase model; swapping
// the two would instantiate the wrong phase template.
template <class A>
constexpr NodeCreator activity = creatorFor<PhaseActivity<A>>;

using enum PhaseTypeChoice;
using enum StreamShape;

// clang-format off
std::vector<PhaseModelRow> makeTable() {
  // With phaseTypes set to any, a row gets three aliases (vapor, liquid, solid); with fluid it
  // gets two. Without an aliasDescription, the alias text is the phase type put before the
  // description, so "ideal phase" becomes "Vapor ideal phase"; this is why those descriptions
  // start in lower case. An aliasDescription has to contain "{}", because the replacement throws
  // when it is not found. The integers in the stream entries run from 1 to 35 and none is used
  // twice across the rows, so 36 is the first one free for a new entry.
  return {
      {.creator = creatorFor<PhaseSimpleTotal>, .name = PhaseSimpleTotal::typeName, .description = "Total phase model for simple mass-balance only"},
      {.creator = creatorFor<PhaseSimple>, .name = PhaseSimple::typeName, .description = "Simple, mass-balance only phase", .phaseTypes = any,
       .aliasDescription = "Simple, mass-balance only, {} phase"},
      {.creator = creatorFor<PhaseTotal>, .name = PhaseTotal::typeName, .description = "Total phase model for mass and molar-balance"},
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

} // namespace

// Builds the table on the first call and hands out the same vector from then on. A static inside
// the function, unlike a vector at namespace scope, is ready even when the call comes from the
// initialisation of a static object in another source file.
const std::vector<PhaseModelRow>& phaseModelTable() {
  // Being const, the vector cannot grow or reorder later, so references to its rows stay valid
  // until the statics are destroyed at exit.
  static const std::vector<PhaseModelRow> table = makeTable();
  return table;
}

// Forms the registered name for one phase type of a row: name X with "vapor" gives "X<vapor>". The
// aliases of typeRowOf are named through this function, so a change of format renames them all.
// The phaseType text is not checked against the row's own list.
std::string phaseOfType(const PhaseModelRow& row, const std::string& phaseType) {
  // Such a row is registered under its plain name without aliases, so phaseType is ignored here,
  // whatever it holds.
  if (row.phaseTypes == none) return row.name;
  // The conversion to std::string comes first because '<' added to a character pointer would shift
  // the pointer and not append the character.
  return std::string(row.name) + '<' + phaseType + '>';
}
