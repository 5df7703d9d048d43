#pragma once
// ReactionOxidationMeOH: total combustion of methanol (CH4O), at a fixed
// conversion of CH4O (the key component):
//   CH4O + 1.5 O2 = CO2 + 2 H2O

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionOxidationMeOH : public ReactionYield {
 public:
  ReactionOxidationMeOH(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionOxidationMeOH() override;

  static constexpr const char* typeName = "ReactionOxidationMeOH";
  const std::string& type() const override { return typeNameOf<ReactionOxidationMeOH>(); }
};
