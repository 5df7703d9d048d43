#pragma once
// ReactionWaterGasC: water gas from carbon (C) and steam, at a fixed conversion
// of C (the key component):
//   C + H2O = CO + H2

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionYield.h"

#include <string>

class ReactionWaterGasC : public ReactionYield {
 public:
  ReactionWaterGasC(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReactionWaterGasC() override;

  static constexpr const char* typeName = "ReactionWaterGasC";
  const std::string& type() const override { return typeNameOf<ReactionWaterGasC>(); }
};
