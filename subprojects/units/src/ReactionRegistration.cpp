// The registration of the reaction types: the 22 classes in the order of the
// type listing, then the ten hydrocarbon aliases.

#include "vurex/persistency/NodeFactory.h"

#include "vurex/units/ReactionRegistration.h"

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

#include <string>
#include <vector>

namespace ReactionRegistration {

namespace {

template <class T>
void registerReaction(const std::string& name, const std::string& description,
                      const std::vector<IntegerOption>& integerOptions = {}) {
  NodeFactory::registerType<T>(name, description, "option", false, integerOptions, {}, {}, "",
                               100.0, 100.0);
}

void registerHydrocarbon(const std::string& alias, const std::string& description, int x, int y) {
  Defaults presets("", "");
  presets.setInteger("x", x).setInteger("y", y);
  NodeFactory::registerAlias("ReactionOxidationHydrocarbon", alias, description, presets, "", 100.0,
                             100.0);
}

void registerTypes() {
  // clang-format off
  registerReaction<ReactionYield>("ReactionYield", "A reaction with specified fixed conversion");
  registerReaction<ReactionWaterGasShift>("ReactionWaterGasShift", "Water Gas Shift Reaction with specified fixed conversion");
  registerReaction<ReactionWaterGasC>("ReactionWaterGasC", "Water gas production fron C with specified fixed conversion");
  registerReaction<ReactionOxidationEquilibriumCH4>("ReactionOxidationEquilibriumCH4", "Reaction of combustion of methane at equilibrium");
  registerReaction<ReactionOxidationCO>("ReactionOxidationCO", "Reaction of total combustion of CO with specified fixed conversion");
  registerReaction<ReactionReformingCH4>("ReactionReformingCH4", "Reaction of reforming of methane with specified fixed conversion");
  registerReaction<ReactionReformingC3H8>("ReactionReformingC3H8", "Reaction of reforming of propane with specified fixed conversion");
  registerReaction<ReactionWaterGasShiftEquilibrium>("ReactionWaterGasShiftEquilibrium", "Water Gas Shift Reaction at equilibrium");
  registerReaction<ReactionReformingEquilibriumCH4>("ReactionReformingEquilibriumCH4", "Reaction of reforming of methane at equilibrium");
  registerReaction<ReactionReformingEquilibriumC3H8>("ReactionReformingEquilibriumC3H8", "Reaction of reforming of propane at equilibrium");
  registerReaction<ReactionReformingC2H6>("ReactionReformingC2H6", "Reaction of reforming of ethane with specified fixed conversion");
  registerReaction<ReactionReformingEquilibriumC2H6>("ReactionReformingEquilibriumC2H6", "Reaction of reforming of ethane at equilibrium");
  registerReaction<ReactionOxidationMeOH>("ReactionOxidationMeOH", "Reaction of total combustion of methanol with specified fixed conversion");
  registerReaction<ReactionReformingMeOH>("ReactionReformingMeOH", "Reaction of reforming of methanol with specified fixed conversion");
  registerReaction<ReactionReformingEquilibriumMeOH>("ReactionReformingEquilibriumMeOH", "Reaction of reforming of methanol at equilibrium");
  registerReaction<ReactionSynthesisNH3>("ReactionSynthesisNH3", "Reaction of synthesis of ammonia with specified fixed conversion");
  registerReaction<ReactionSynthesisEquilibriumNH3>("ReactionSynthesisEquilibriumNH3", "Reaction of synthesis of ammonia at equilibrium");
  registerReaction<ReactionOxidationN2>("ReactionOxidationN2", "Reaction of oxidation of nitrogen with specified fixed conversion");
  registerReaction<ReactionOxidationEquilibriumN2>("ReactionOxidationEquilibriumN2", "Reaction of oxidation of nitrogen at equilibrium");
  registerReaction<ReactionOxidationNH3>("ReactionOxidationNH3", "Reaction of total combustion of ammonia with specified fixed conversion");
  registerReaction<ReactionOxidationPhenol>("ReactionOxidationPhenol", "Reaction of total combustion of phenol with specified fixed conversion");
  registerReaction<ReactionOxidationHydrocarbon>(
      "ReactionOxidationHydrocarbon", "Parameterized reaction for the total combustion of a generic hydrocarbon",
      {IntegerOption("x", "number of Carbon atoms", 1, 0, 998),
       IntegerOption("y", "number of Hydrogen atoms", 4, 0, 998)});

  registerHydrocarbon("ReactionOxidationC", "Reaction of total combustion of carbon with specified fixed conversion", 1, 0);
  registerHydrocarbon("ReactionOxidationH2", "Reaction of total combustion of hydrogen with specified fixed conversion", 0, 2);
  registerHydrocarbon("ReactionOxidationCH4", "Reaction of total combustion of methane with specified fixed conversion", 1, 4);
  registerHydrocarbon("ReactionOxidationC2H6", "Reaction of total combustion of ethane with specified fixed conversion", 2, 6);
  registerHydrocarbon("ReactionOxidationC2H4", "Reaction of total combustion of ethylene with specified fixed conversion", 2, 4);
  registerHydrocarbon("ReactionOxidationHydrocarbon<3,8>", "Reaction of total combustion of propane with specified fixed conversion", 3, 8);
  registerHydrocarbon("ReactionOxidationHydrocarbon<4,10>", "Reaction of total combustion of butane with specified fixed conversion", 4, 10);
  registerHydrocarbon("ReactionOxidationHydrocarbon<5,12>", "Reaction of total combustion of pentane with specified fixed conversion", 5, 12);
  registerHydrocarbon("ReactionOxidationHydrocarbon<6,14>", "Reaction of total combustion of hexane with specified fixed conversion", 6, 14);
  registerHydrocarbon("ReactionOxidationNaphthalene", "Reaction of total combustion of napthalene with specified fixed conversion", 10, 8);
  // clang-format on
}

constinit CountedRegistration registration(registerTypes);

} // namespace

void registerReactionTypes() {
  registration.enter();
}

void unregisterReactionTypes() {
  registration.leave();
}

int registrations() {
  return registration.count();
}

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace ReactionRegistration
