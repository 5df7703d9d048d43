#pragma once
// ReactionOxidationPhenol: total combustion of phenol (C6H6O), at a fixed
// conversion of C6H6O (the key component):
//   C6H6O + 7 O2 = 6 CO2 + 3 H2O

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionOxidationPhenol : public ReactionYield {
 public:
  ReactionOxidationPhenol(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionOxidationPhenol() override;

  static constexpr const char* typeName = "ReactionOxidationPhenol";
  const std::string& type() const override { return typeNameOf<ReactionOxidationPhenol>(); }
};
