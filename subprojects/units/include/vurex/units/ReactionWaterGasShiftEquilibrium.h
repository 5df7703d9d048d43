#pragma once
// ReactionWaterGasShiftEquilibrium: the water-gas shift at equilibrium
// (stoichiometry of ReactionWaterGasShift, CO2 + H2 = CO + H2O). Its target
// constant comes from a correlation in ln(Teq / 1 K) instead of the Gibbs
// energies of the components:
//   log10(1 / K) = a0 + a1 L + ... + a5 L^5,  L = ln(Teq / 1 K),
// and "Kgibbs" is set to 1. A Teq that is not positive records the error
// "Teq must be positive" and keeps K.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionWaterGasShift.h"

#include <string>

class ReactionWaterGasShiftEquilibrium : public ReactionWaterGasShift, public ReactionEquilibrium {
 public:
  ReactionWaterGasShiftEquilibrium(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root);
  ~ReactionWaterGasShiftEquilibrium() override;

  static constexpr const char* typeName = "ReactionWaterGasShiftEquilibrium";
  const std::string& type() const override {
    return typeNameOf<ReactionWaterGasShiftEquilibrium>();
  }
  // K at Teq from the correlation; Kgibbs = 1.
  void calculateKSollwert() override;

  // equilibrium constant from Gibbs free energies
  Quantity VUREX_ITEM(Kgibbs, "Equilibrium constant from Gibbs free energies", 1.0, "");
};
