// The named fixed-conversion reactions: key component and stoichiometry.

#include "vurex/units/ReactionOxidationCO.h"
#include "vurex/units/ReactionOxidationMeOH.h"
#include "vurex/units/ReactionOxidationN2.h"
#include "vurex/units/ReactionOxidationNH3.h"
#include "vurex/units/ReactionOxidationPhenol.h"
#include "vurex/units/ReactionReformingC2H6.h"
#include "vurex/units/ReactionReformingC3H8.h"
#include "vurex/units/ReactionReformingCH4.h"
#include "vurex/units/ReactionReformingMeOH.h"
#include "vurex/units/ReactionSynthesisNH3.h"
#include "vurex/units/ReactionWaterGasC.h"
#include "vurex/units/ReactionWaterGasShift.h"

ReactionOxidationCO::ReactionOxidationCO(Defaults defaults, int id, Persistency* store,
                                         Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // Negative coefficients are consumed and positive ones formed, with the first argument naming
  // the key component. Half an O2 per CO closes the oxygen balance: 1 + 1 = 2 atoms.
  setStoichiometry("CO", {{"CO", -1.0}, {"O2", -0.5}, {"CO2", 1.0}});
}

ReactionOxidationCO::~ReactionOxidationCO() = default;

ReactionOxidationMeOH::ReactionOxidationMeOH(Defaults defaults, int id, Persistency* store,
                                             Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // The fuel brings one oxygen atom itself, so 1.5 O2 are enough for the four atoms in CO2 and 2
  // H2O.
  setStoichiometry("CH4O", {{"CH4O", -1.0}, {"O2", -1.5}, {"CO2", 1.0}, {"H2O", 2.0}});
}

ReactionOxidationMeOH::~ReactionOxidationMeOH() = default;

ReactionOxidationNH3::ReactionOxidationNH3(Defaults defaults, int id, Persistency* store,
                                           Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // The nitrogen leaves as N2, not as an oxide, so the oxygen serves the hydrogen alone: 0.75 O2
  // for 1.5 H2O.
  setStoichiometry("NH3", {{"NH3", -1.0}, {"O2", -0.75}, {"N2", 0.5}, {"H2O", 1.5}});
}

ReactionOxidationNH3::~ReactionOxidationNH3() = default;

ReactionOxidationPhenol::ReactionOxidationPhenol(Defaults defaults, int id, Persistency* store,
                                                 Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // Oxygen balances at 15 atoms: one from the fuel and 14 from O2, against 12 in CO2 and 3 in H2O.
  setStoichiometry("C6H6O", {{"C6H6O", -1.0}, {"O2", -7.0}, {"CO2", 6.0}, {"H2O", 3.0}});
}

ReactionOxidationPhenol::~ReactionOxidationPhenol() = default;

ReactionWaterGasC::ReactionWaterGasC(Defaults defaults, int id, Persistency* store, Node* parent,
                                     Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // The key is carbon as a component of its own. Steam supplies all the oxygen for the CO and all
  // the hydrogen.
  setStoichiometry("C", {{"C", -1.0}, {"H2O", -1.0}, {"CO", 1.0}, {"H2", 1.0}});
}

ReactionWaterGasC::~ReactionWaterGasC() = default;

ReactionOxidationN2::ReactionOxidationN2(Defaults defaults, int id, Persistency* store,
                                         Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // Written per mole of NO2, so the key has the coefficient -0.5 and not -1 as in the other
  // reactions here. One mole of N2 thus stands for two of O2 and two of NO2; code that uses these
  // numbers must divide by the key's coefficient.
  setStoichiometry("N2", {{"N2", -0.5}, {"O2", -1.0}, {"NO2", 1.0}});
}

ReactionOxidationN2::~ReactionOxidationN2() = default;

ReactionReformingCH4::ReactionReformingCH4(Defaults defaults, int id, Persistency* store,
                                           Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // Of the three H2, two come from the methane and one from the steam. The carbon stops at CO; a
  // further shift to CO2 is a separate reaction.
  setStoichiometry("CH4", {{"CH4", -1.0}, {"H2O", -1.0}, {"CO", 1.0}, {"H2", 3.0}});
}

ReactionReformingCH4::~ReactionReformingCH4() = default;

ReactionReformingC2H6::ReactionReformingC2H6(Defaults defaults, int id, Persistency* store,
                                             Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // One steam per carbon atom, so two here. Hydrogen balances at 6 + 4 = 10 atoms, hence 5 H2.
  setStoichiometry("C2H6", {{"C2H6", -1.0}, {"H2O", -2.0}, {"CO", 2.0}, {"H2", 5.0}});
}

ReactionReformingC2H6::~ReactionReformingC2H6() = default;

ReactionReformingC3H8::ReactionReformingC3H8(Defaults defaults, int id, Persistency* store,
                                             Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // Follows the same pattern with three carbon atoms: 8 + 6 = 14 hydrogen atoms give 7 H2.
  setStoichiometry("C3H8", {{"C3H8", -1.0}, {"H2O", -3.0}, {"CO", 3.0}, {"H2", 7.0}});
}

ReactionReformingC3H8::~ReactionReformingC3H8() = default;

ReactionReformingMeOH::ReactionReformingMeOH(Defaults defaults, int id, Persistency* store,
                                             Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // The fuel's own oxygen atom and the one from steam together carry the carbon to CO2, so no CO
  // appears.
  setStoichiometry("CH4O", {{"CH4O", -1.0}, {"H2O", -1.0}, {"CO2", 1.0}, {"H2", 3.0}});
}

ReactionReformingMeOH::~ReactionReformingMeOH() = default;

ReactionSynthesisNH3::ReactionSynthesisNH3(Defaults defaults, int id, Persistency* store,
                                           Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // Written as the decomposition, with NH3 as the consumed key. A positive conversion therefore
  // splits NH3 into N2 and H2; formation of NH3 corresponds to a negative one.
  setStoichiometry("NH3", {{"N2", 0.5}, {"H2", 1.5}, {"NH3", -1.0}});
}

ReactionSynthesisNH3::~ReactionSynthesisNH3() = default;

ReactionWaterGasShift::ReactionWaterGasShift(Defaults defaults, int id, Persistency* store,
                                             Node* parent, Node* root)
    : ReactionYield(std::move(defaults), id, store, parent, root) {
  // Written in the reverse direction, with CO2 as the key: CO2 and H2 are consumed, CO and H2O
  // formed. ReactionWaterGasShiftEquilibrium inverts its correlation to fit these signs, so the
  // two must change together.
  setStoichiometry("CO2", {{"CO", 1.0}, {"H2O", 1.0}, {"CO2", -1.0}, {"H2", -1.0}});
}

ReactionWaterGasShift::~ReactionWaterGasShift() = default;
