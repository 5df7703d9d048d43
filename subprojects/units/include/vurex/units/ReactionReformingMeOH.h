#pragma once
// ReactionReformingMeOH: steam reforming of methanol (CH4O), at a fixed
// conversion of CH4O (the key component):
//   CH4O + H2O = CO2 + 3 H2
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionReformingMeOH : public virtual ReactionYield {
 public:
  ReactionReformingMeOH(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionReformingMeOH() override;

  static constexpr const char* typeName = "ReactionReformingMeOH";
  const std::string& type() const override { return typeNameOf<ReactionReformingMeOH>(); }
};
