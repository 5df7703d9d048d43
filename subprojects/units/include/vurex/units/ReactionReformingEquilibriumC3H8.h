#pragma once
// ReactionReformingEquilibriumC3H8: steam reforming of propane at equilibrium.
// The stoichiometry is ReactionReformingC3H8's, the equilibrium residual
// ReactionEquilibrium's.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionReformingC3H8.h"

#include <string>

class ReactionReformingEquilibriumC3H8 : public ReactionReformingC3H8, public ReactionEquilibrium {
 public:
  ReactionReformingEquilibriumC3H8(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root);
  ~ReactionReformingEquilibriumC3H8() override;

  static constexpr const char* typeName = "ReactionReformingEquilibriumC3H8";
  const std::string& type() const override {
    return typeNameOf<ReactionReformingEquilibriumC3H8>();
  }
};
