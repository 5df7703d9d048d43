/*
 * Pairs type names with their description texts in two constant arrays, so that several programs
 * can compare against one list. The data is plain text and needs none of the reaction classes, so
 * including it pulls in no other header. The arrays are inline constexpr, which lets several
 * sources of one program include them and share a single object. A name is the full registration
 * string, template arguments included, as in "ReactionOxidationHydrocarbon<3,8>" without a space
 * after the comma. A consumer that walks an array in step with a registry depends on the order of
 * the rows.
 */
#pragma once
// The registered reaction types and the two multi-phase reactions with their
// descriptions, in the order of registration: the expectations of the
// registration test and of the type listing of the kernel program.

namespace reactiontypes {

// Both fields point to string literals, which live as long as the program, so nothing is owned or
// freed. They have the same type, so a row with name and description swapped still compiles.
// Compare them as strings: == on the pointers compares addresses.
struct Entry {
  const char* name;
  const char* description;
};

// clang-format off
inline constexpr Entry reactions[] = {
    {"ReactionYield", "A reaction with specified fixed conversion"},
    {"ReactionWaterGasShift", "Water Gas Shift Reaction with specified fixed conversion"},
    {"ReactionWaterGasC", "Water gas production fron C with specified fixed conversion"},
    {"ReactionOxidationEquilibriumCH4", "Reaction of combustion of methane at equilibrium"},
    {"ReactionOxidationCO", "Reaction of total combustion of CO with specified fixed conversion"},
    {"ReactionReformingCH4", "Reaction of reforming of methane with specified fixed conversion"},
    {"ReactionReformingC3H8", "Reaction of reforming of propane with specified fixed conversion"},
    {"ReactionWaterGasShiftEquilibrium", "Water Gas Shift Reaction at equilibrium"},
    {"ReactionReformingEquilibriumCH4", "Reaction of reforming of methane at equilibrium"},
    {"ReactionReformingEquilibriumC3H8", "Reaction of reforming of propane at equilibrium"},
    {"ReactionReformingC2H6", "Reaction of reforming of ethane with specified fixed conversion"},
    {"ReactionReformingEquilibriumC2H6", "Reaction of reforming of ethane at equilibrium"},
    {"ReactionOxidationMeOH", "Reaction of total combustion of methanol with specified fixed conversion"},
    {"ReactionReformingMeOH", "Reaction of reforming of methanol with specified fixed conversion"},
    {"ReactionReformingEquilibriumMeOH", "Reaction of reforming of methanol at equilibrium"},
    {"ReactionSynthesisNH3", "Reaction of synthesis of ammonia with specified fixed conversion"},
    {"ReactionSynthesisEquilibriumNH3", "Reaction of synthesis of ammonia at equilibrium"},
    {"ReactionOxidationN2", "Reaction of oxidation of nitrogen with specified fixed conversion"},
    {"ReactionOxidationEquilibriumN2", "Reaction of oxidation of nitrogen at equilibrium"},
    {"ReactionOxidationNH3", "Reaction of total combustion of ammonia with specified fixed conversion"},
    {"ReactionOxidationPhenol", "Reaction of total combustion of phenol with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon", "Parameterized reaction for the total combustion of a generic hydrocarbon"},
    {"ReactionOxidationC", "Reaction of total combustion of carbon with specified fixed conversion"},
    {"ReactionOxidationH2", "Reaction of total combustion of hydrogen with specified fixed conversion"},
    {"ReactionOxidationCH4", "Reaction of total combustion of methane with specified fixed conversion"},
    {"ReactionOxidationC2H6", "Reaction of total combustion of ethane with specified fixed conversion"},
    {"ReactionOxidationC2H4", "Reaction of total combustion of ethylene with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon<3,8>", "Reaction of total combustion of propane with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon<4,10>", "Reaction of total combustion of butane with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon<5,12>", "Reaction of total combustion of pentane with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon<6,14>", "Reaction of total combustion of hexane with specified fixed conversion"},
    {"ReactionOxidationNaphthalene", "Reaction of total combustion of napthalene with specified fixed conversion"},
};

// Kept apart from the array above, so a loop over the single reactions does not meet these. The
// array's size follows from its rows, and a range-based loop picks up a new one without a count to
// update.
inline constexpr Entry multiPhaseReactions[] = {
    {"MultiReaction<2>", "2-phase reaction"},
    {"MultiReactionTransfer", "2-phase reaction with phase transfer"},
};
// clang-format on

} // namespace reactiontypes
