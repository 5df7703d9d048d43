#pragma once
// ReactionReformingMeOH: steam reforming of methanol (CH4O), at a fixed
// conversion of CH4O (the key component):
//   CH4O + H2O = CO2 + 3 H2
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionReformingMeOH : public virtual ReactionYield {
 public:
  ReactionReformingMeOH(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionReformingMeOH() override;

  const std::string& type() const override; // "ReactionReformingMeOH"
};
