#pragma once
// ReactionOxidationN2: oxidation of nitrogen, at a fixed conversion of N2 (the
// key component):
//   0.5 N2 + O2 = NO2
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionOxidationN2 : public virtual ReactionYield {
 public:
  ReactionOxidationN2(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionOxidationN2() override;

  static constexpr const char* typeName = "ReactionOxidationN2";
  const std::string& type() const override { return typeNameOf<ReactionOxidationN2>(); }
};
