#pragma once
// ReactionReformingC2H6: steam reforming of ethane, at a fixed conversion of
// C2H6 (the key component):
//   C2H6 + 2 H2O = 2 CO + 5 H2
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionReformingC2H6 : public virtual ReactionYield {
 public:
  ReactionReformingC2H6(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionReformingC2H6() override;

  static constexpr const char* typeName = "ReactionReformingC2H6";
  const std::string& type() const override { return typeNameOf<ReactionReformingC2H6>(); }
};
