// The table of the reaction types: the 22 classes in the order of the type
// listing, the ten hydrocarbon aliases after the last.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/units/ReactionRegistration.h"

#include "vurex/persistency/TypeTable.h"
#include "vurex/units/ReactionOxidationCO.h"
#include "vurex/units/ReactionOxidationEquilibriumCH4.h"
#include "vurex/units/ReactionOxidationEquilibriumN2.h"
#include "vurex/units/ReactionOxidationHydrocarbon.h"
#include "vurex/units/ReactionOxidationMeOH.h"
#include "vurex/units/ReactionOxidationN2.h"
#include "vurex/units/ReactionOxidationNH3.h"
#include "vurex/units/ReactionOxidationPhenol.h"
#include "vurex/units/ReactionReformingC2H6.h"
#include "vurex/units/ReactionReformingC3H8.h"
#include "vurex/units/ReactionReformingCH4.h"
#include "vurex/units/ReactionReformingEquilibriumC2H6.h"
#include "vurex/units/ReactionReformingEquilibriumC3H8.h"
#include "vurex/units/ReactionReformingEquilibriumCH4.h"
#include "vurex/units/ReactionReformingEquilibriumMeOH.h"
#include "vurex/units/ReactionReformingMeOH.h"
#include "vurex/units/ReactionSynthesisEquilibriumNH3.h"
#include "vurex/units/ReactionSynthesisNH3.h"
#include "vurex/units/ReactionWaterGasC.h"
#include "vurex/units/ReactionWaterGasShift.h"
#include "vurex/units/ReactionWaterGasShiftEquilibrium.h"
#include "vurex/units/ReactionYield.h"

#include <vector>

namespace ReactionRegistration {

namespace {

// A reaction: an "option", not instantiable, icon "option" at 100 by 100.
template <class T>
TypeRow reaction(const char* description) {
  // The class T supplies the type and the caller only the text, so every row made here shares the
  // category "option". A reaction that also needs options or aliases has to call rowFor directly,
  // as the hydrocarbon row at the end of the table does.
  return rowFor<T>({.description = description, .category = "option"});
}

// An alias of the hydrocarbon combustion with its numbers of carbon and
// hydrogen atoms preset.
AliasRow hydrocarbon(const char* name, const char* description, int x, int y) {
  // The presets belong to this one alias; they are filled here and copied into the returned row,
  // so no two aliases share them.
  Defaults presets("", "");
  // The keys must stay spelled as in the constructor of ReactionOxidationHydrocarbon, which
  // retrieves "x" and "y", and as in the integer options of its row. With 3 and 8 the constructor
  // builds C3H8 with -(3 + 2) = -5 for O2, 3 for CO2 and 4 for H2O.
  presets.setInteger("x", x).setInteger("y", y);
  // The name and description are passed on as pointers to the literals in the table below, which
  // live as long as the program.
  return {.name = name, .description = description, .presets = presets};
}

// clang-format off
std::vector<TypeRow> reactionTable() {
  // The order of the rows is the order of the listing, so a new reaction changes the listing at
  // the place where it is inserted. The last row differs from the others because its class takes
  // two numbers: the defaults given here, 1 and 4, equal those in its constructor and describe
  // CH4. Its aliases add names and presets but no classes; a name such as
  // "ReactionOxidationHydrocarbon<3,8>" is plain text, not a template instance. An alias may set
  // one count to 0, as carbon (1, 0) and hydrogen (0, 2) do, and the constructor then adds no
  // product for the missing element.
  return {
      reaction<ReactionYield>("A reaction with specified fixed conversion"),
      reaction<ReactionWaterGasShift>("Water Gas Shift Reaction with specified fixed conversion"),
      reaction<ReactionWaterGasC>("Water gas production fron C with specified fixed conversion"),
      reaction<ReactionOxidationEquilibriumCH4>("Reaction of combustion of methane at equilibrium"),
      reaction<ReactionOxidationCO>("Reaction of total combustion of CO with specified fixed conversion"),
      reaction<ReactionReformingCH4>("Reaction of reforming of methane with specified fixed conversion"),
      reaction<ReactionReformingC3H8>("Reaction of reforming of propane with specified fixed conversion"),
      reaction<ReactionWaterGasShiftEquilibrium>("Water Gas Shift Reaction at equilibrium"),
      reaction<ReactionReformingEquilibriumCH4>("Reaction of reforming of methane at equilibrium"),
      reaction<ReactionReformingEquilibriumC3H8>("Reaction of reforming of propane at equilibrium"),
      reaction<ReactionReformingC2H6>("Reaction of reforming of ethane with specified fixed conversion"),
      reaction<ReactionReformingEquilibriumC2H6>("Reaction of reforming of ethane at equilibrium"),
      reaction<ReactionOxidationMeOH>("Reaction of total combustion of methanol with specified fixed conversion"),
      reaction<ReactionReformingMeOH>("Reaction of reforming of methanol with specified fixed conversion"),
      reaction<ReactionReformingEquilibriumMeOH>("Reaction of reforming of methanol at equilibrium"),
      reaction<ReactionSynthesisNH3>("Reaction of synthesis of ammonia with specified fixed conversion"),
      reaction<ReactionSynthesisEquilibriumNH3>("Reaction of synthesis of ammonia at equilibrium"),
      reaction<ReactionOxidationN2>("Reaction of oxidation of nitrogen with specified fixed conversion"),
      reaction<ReactionOxidationEquilibriumN2>("Reaction of oxidation of nitrogen at equilibrium"),
      reaction<ReactionOxidationNH3>("Reaction of total combustion of ammonia with specified fixed conversion"),
      reaction<ReactionOxidationPhenol>("Reaction of total combustion of phenol with specified fixed conversion"),
      rowFor<ReactionOxidationHydrocarbon>({.description = "Parameterized reaction for the total combustion of a generic hydrocarbon", .category = "option",
       .integerOptions = {IntegerOption("x", "number of Carbon atoms", 1, 0, 998), IntegerOption("y", "number of Hydrogen atoms", 4, 0, 998)},
       .aliases = {
           hydrocarbon("ReactionOxidationC", "Reaction of total combustion of carbon with specified fixed conversion", 1, 0),
           hydrocarbon("ReactionOxidationH2", "Reaction of total combustion of hydrogen with specified fixed conversion", 0, 2),
           hydrocarbon("ReactionOxidationCH4", "Reaction of total combustion of methane with specified fixed conversion", 1, 4),
           hydrocarbon("ReactionOxidationC2H6", "Reaction of total combustion of ethane with specified fixed conversion", 2, 6),
           hydrocarbon("ReactionOxidationC2H4", "Reaction of total combustion of ethylene with specified fixed conversion", 2, 4),
           hydrocarbon("ReactionOxidationHydrocarbon<3,8>", "Reaction of total combustion of propane with specified fixed conversion", 3, 8),
           hydrocarbon("ReactionOxidationHydrocarbon<4,10>", "Reaction of total combustion of butane with specified fixed conversion", 4, 10),
           hydrocarbon("ReactionOxidationHydrocarbon<5,12>", "Reaction of total combustion of pentane with specified fixed conversion", 5, 12),
           hydrocarbon("ReactionOxidationHydrocarbon<6,14>", "Reaction of total combustion of hexane with specified fixed conversion", 6, 14),
           hydrocarbon("ReactionOxidationNaphthalene", "Reaction of total combustion of napthalene with specified fixed conversion", 10, 8),
       }}),
  };
}
// clang-format on

void registerTypes() {
  // The table is a temporary that dies at the end of this statement, so nothing may keep a
  // reference to its rows after the call. The string literals it points to do outlast it.
  registerTypeTable(reactionTable());
}

} // namespace

// With constinit the compiler rejects any initialiser that would have to run at start-up, so this
// object is ready before the first dynamic constructor of the program, the guard below included.
// It receives the function rather than the table, since the table's vector and presets can only be
// built at run time. Making its constructor do work that is not constant would stop the build
// here.
constinit CountedRegistration types(registerTypes);

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace ReactionRegistration
