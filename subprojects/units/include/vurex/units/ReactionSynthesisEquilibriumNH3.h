#pragma once
// ReactionSynthesisEquilibriumNH3: ammonia synthesis (as its decomposition) at
// equilibrium. The stoichiometry is ReactionSynthesisNH3's, the equilibrium
// residual ReactionEquilibrium's.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionSynthesisNH3.h"

#include <string>

class ReactionSynthesisEquilibriumNH3 : public ReactionSynthesisNH3, public ReactionEquilibrium {
 public:
  ReactionSynthesisEquilibriumNH3(Defaults defaults, int id, Persistency* store, Node* parent,
                                  Node* root);
  ~ReactionSynthesisEquilibriumNH3() override;

  static constexpr const char* typeName = "ReactionSynthesisEquilibriumNH3";
  const std::string& type() const override { return typeNameOf<ReactionSynthesisEquilibriumNH3>(); }
};
