// Total combustion of a generic hydrocarbon CxHy.

#include "vurex/units/ReactionOxidationHydrocarbon.h"

// Builds the combustion stoichiometry from the atom counts x and y, with the formula text naming
// the key component that is burnt.
ReactionOxidationHydrocarbon::ReactionOxidationHydrocarbon(Defaults defaults, int id,
                                                           Persistency* store, Node* parent,
                                                           Node* root)
    : ReactionYield(defaults, id, store, parent, root) {
  x = retrieveInteger(defaults, id, store, "x", -1, 999, 1);
  y = retrieveInteger(defaults, id, store, "y", -1, 999, 4);
  const int carbon = x.value();
  const int hydrogen = y.value();
  const std::string hydrocarbon = formula(carbon, hydrogen);
  // CxHy needs x + y/4 of O2: for CH4 that is -(1 + 1) = -2, with 1 CO2 and 2 H2O formed.
  setStoichiometry(hydrocarbon, {{hydrocarbon.c_str(), -1.0}, {"O2", -(carbon + hydrogen * 0.25)}});
  if (carbon > 0) setCoefficient("CO2", carbon);
  if (hydrogen > 0) setCoefficient("H2O", hydrogen * 0.5);
}

ReactionOxidationHydrocarbon::~ReactionOxidationHydrocarbon() = default;

std::string ReactionOxidationHydrocarbon::formula(int x, int y) {
  std::string text;
  // A count of 1 is not written and a count of 0 drops the element: (1, 4) gives CH4, (0, 2) gives
  // H2.
  if (x > 0) text += "C";
  if (x >= 2) text += std::to_string(x);
  if (y > 0) text += "H";
  if (y >= 2) text += std::to_string(y);
  return text;
}
