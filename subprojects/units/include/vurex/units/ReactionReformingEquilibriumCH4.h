#pragma once
// ReactionReformingEquilibriumCH4: steam reforming of methane at equilibrium.
// The stoichiometry is ReactionReformingCH4's, the equilibrium residual
// ReactionEquilibrium's.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionReformingCH4.h"

#include <string>

class ReactionReformingEquilibriumCH4 : public ReactionReformingCH4, public ReactionEquilibrium {
 public:
  ReactionReformingEquilibriumCH4(Defaults defaults, int id, Persistency* store, Node* parent,
                                  Node* root);
  ~ReactionReformingEquilibriumCH4() override;

  static constexpr const char* typeName = "ReactionReformingEquilibriumCH4";
  const std::string& type() const override { return typeNameOf<ReactionReformingEquilibriumCH4>(); }
};
