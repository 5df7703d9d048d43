/*
 * Joins a fixed stoichiometry to the equilibrium equations over one shared ReactionYield, so both
 * parents work on the same rate and coefficients.
 */
#pragma once
// ReactionOxidationEquilibriumN2: oxidation of nitrogen at equilibrium. The
// stoichiometry is ReactionOxidationN2's, the equilibrium residual
// ReactionEquilibrium's.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionOxidationN2.h"

#include <string>

class ReactionOxidationEquilibriumN2 : public ReactionOxidationN2, public ReactionEquilibrium {
 public:
  // For an object of exactly this class, this constructor initialises the virtual ReactionYield;
  // the parents' own initialisers for it are skipped.
  ReactionOxidationEquilibriumN2(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root);
  ~ReactionOxidationEquilibriumN2() override;

  static constexpr const char* typeName = "ReactionOxidationEquilibriumN2";
  // Required: both parents override type(), so without a final overrider here the class would not
  // compile.
  const std::string& type() const override { return typeNameOf<ReactionOxidationEquilibriumN2>(); }
};
