#pragma once
// ReactionReformingCH4: steam reforming of methane, at a fixed conversion of
// CH4 (the key component):
//   CH4 + H2O = CO + 3 H2
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionReformingCH4 : public virtual ReactionYield {
 public:
  ReactionReformingCH4(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionReformingCH4() override;

  const std::string& type() const override; // "ReactionReformingCH4"
};
