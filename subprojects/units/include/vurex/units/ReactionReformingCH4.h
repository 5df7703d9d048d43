#pragma once
// ReactionReformingCH4: steam reforming of methane, at a fixed conversion of
// CH4 (the key component):
//   CH4 + H2O = CO + 3 H2
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionReformingCH4 : public virtual ReactionYield {
 public:
  ReactionReformingCH4(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionReformingCH4() override;

  static constexpr const char* typeName = "ReactionReformingCH4";
  const std::string& type() const override { return typeNameOf<ReactionReformingCH4>(); }
};
