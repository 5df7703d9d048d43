#pragma once
// ReactionOxidationNH3: total combustion of ammonia, at a fixed conversion of
// NH3 (the key component):
//   NH3 + 0.75 O2 = 0.5 N2 + 1.5 H2O

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionOxidationNH3 : public ReactionYield {
 public:
  ReactionOxidationNH3(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionOxidationNH3() override;

  static constexpr const char* typeName = "ReactionOxidationNH3";
  const std::string& type() const override { return typeNameOf<ReactionOxidationNH3>(); }
};
