#pragma once
// ReactionSynthesisNH3: ammonia synthesis, written as its decomposition: a
// positive rate consumes ammonia, at a fixed conversion of NH3 (the key
// component):
//   NH3 = 0.5 N2 + 1.5 H2
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionSynthesisNH3 : public virtual ReactionYield {
 public:
  ReactionSynthesisNH3(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionSynthesisNH3() override;

  static constexpr const char* typeName = "ReactionSynthesisNH3";
  const std::string& type() const override { return typeNameOf<ReactionSynthesisNH3>(); }
};
