#pragma once
// ReactionReformingEquilibriumC2H6: steam reforming of ethane at equilibrium.
// The stoichiometry is ReactionReformingC2H6's, the equilibrium residual
// ReactionEquilibrium's.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionReformingC2H6.h"

#include <string>

class ReactionReformingEquilibriumC2H6 : public ReactionReformingC2H6, public ReactionEquilibrium {
 public:
  ReactionReformingEquilibriumC2H6(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root);
  ~ReactionReformingEquilibriumC2H6() override;

  static constexpr const char* typeName = "ReactionReformingEquilibriumC2H6";
  const std::string& type() const override {
    return typeNameOf<ReactionReformingEquilibriumC2H6>();
  }
};
