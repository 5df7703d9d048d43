#pragma once
// ReactionWaterGasShift: water-gas shift, written backwards: a positive rate
// consumes CO2, at a fixed conversion of CO2 (the key component):
//   CO2 + H2 = CO + H2O
// Also the stoichiometry of an equilibrium reaction, hence the virtual base.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionWaterGasShift : public virtual ReactionYield {
 public:
  ReactionWaterGasShift(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionWaterGasShift() override;

  static constexpr const char* typeName = "ReactionWaterGasShift";
  const std::string& type() const override { return typeNameOf<ReactionWaterGasShift>(); }
};
