#pragma once
// ReactionReformingEquilibriumMeOH: steam reforming of methanol at equilibrium.
// The stoichiometry is ReactionReformingMeOH's, the equilibrium residual
// ReactionEquilibrium's.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionReformingMeOH.h"

#include <string>

class ReactionReformingEquilibriumMeOH : public ReactionReformingMeOH, public ReactionEquilibrium {
 public:
  ReactionReformingEquilibriumMeOH(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root);
  ~ReactionReformingEquilibriumMeOH() override;

  static constexpr const char* typeName = "ReactionReformingEquilibriumMeOH";
  const std::string& type() const override {
    return typeNameOf<ReactionReformingEquilibriumMeOH>();
  }
};
