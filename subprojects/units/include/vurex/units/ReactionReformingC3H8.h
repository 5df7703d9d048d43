#pragma once
// ReactionReformingC3H8: steam reforming of propane, at a fixed conversion of
// C3H8 (the key component):
//   C3H8 + 3 H2O = 3 CO + 7 H2
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionReformingC3H8 : public virtual ReactionYield {
 public:
  ReactionReformingC3H8(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionReformingC3H8() override;

  static constexpr const char* typeName = "ReactionReformingC3H8";
  const std::string& type() const override { return typeNameOf<ReactionReformingC3H8>(); }
};
