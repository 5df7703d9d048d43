#pragma once
// ReactionOxidationCO: total combustion of carbon monoxide, at a fixed
// conversion of CO (the key component):
//   CO + 0.5 O2 = CO2

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionOxidationCO : public ReactionYield {
 public:
  ReactionOxidationCO(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionOxidationCO() override;

  static constexpr const char* typeName = "ReactionOxidationCO";
  const std::string& type() const override { return typeNameOf<ReactionOxidationCO>(); }
};
