#pragma once
// ReactionOxidationEquilibriumCH4: total combustion of methane at equilibrium;
// its hydrocarbon is always CH4 (x = 1, y = 4), whatever the creation settings
// say. The stoichiometry is ReactionOxidationHydrocarbon's, the equilibrium
// residual ReactionEquilibrium's.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionOxidationHydrocarbon.h"

#include <string>

class ReactionOxidationEquilibriumCH4 : public ReactionOxidationHydrocarbon,
                                        public ReactionEquilibrium {
 public:
  ReactionOxidationEquilibriumCH4(Defaults defaults, int id, Persistency* store, Node* parent,
                                  Node* root);
  ~ReactionOxidationEquilibriumCH4() override;

  static constexpr const char* typeName = "ReactionOxidationEquilibriumCH4";
  const std::string& type() const override { return typeNameOf<ReactionOxidationEquilibriumCH4>(); }
};
