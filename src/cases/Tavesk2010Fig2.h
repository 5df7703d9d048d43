#pragma once
// Tavesk2010Fig2: two-step biogas upgrading with one compressor and a
// recycle. The feed is mixed with GMB's permeate, compressed by COMPR and
// separated in GMA; GMA's retentate feeds GMB, whose retentate RETEB is the
// product and whose permeate PERMB goes back to the mixer (the torn
// stream); GMA's permeate and the condensate leave the plant:
//
//   FEED -> MIX -> LOWP -> COMPR -> HIGHP -> GMA -> RETEA -> GMB -> RETEB
//           MIX <- PERMB <- GMB;  GMA -> PERMA;  COMPR -> HIGHPLIQ
//
// Both modules are of the type "typeX" (default
// "MembraneMulti12<Membrane12Rtsc>"). User equations split the total area A
// in the ratio areaRatio (GMB to GMA) and give each module the methane
// permeance of its CO2 permeance over the selectivity alfa. Results after
// every pass: recovery and purity of RETEB against FEED, the compressor's
// electrical power and that power per mole of product.

#include "cases/BiogasCase.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Tavesk2010Fig2 : public BiogasCase {
 public:
  Tavesk2010Fig2(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Tavesk2010Fig2() override;

  static constexpr const char* typeName = "Tavesk2010Fig2";
  const std::string& type() const override { return typeNameOf<Tavesk2010Fig2>(); }

  void setup() override;
  void makeUserEquations(AssignmentPosition& position) override;
  void post(int solutionMode, unsigned level) override;
  // The largest of 5 and the counts of the child flowsheets (the modules
  // when multi-stage, the compressor).
  int sequential() const override;

  // the registered type of GMA and GMB
  String VUREX_ITEM(typeX, optionDescription, "MembraneMulti12<Membrane12Rtsc>");
  // total membrane area [m2], input
  Quantity VUREX_ITEM(A, "Total area", 2800.0, "m2", Role::none, Range::positive);
  // GMB's area over GMA's, input
  Quantity VUREX_ITEM(areaRatio, "Ratio of A2 by A1", 4.0, "", Role::none, Range::positive);
  // CO2 over CH4 permeance, input
  Quantity VUREX_ITEM(alfa, "Selectivity", 35.0, "", Role::none, Range::positive);
  // COMPR's electrical power [W], output
  Quantity VUREX_ITEM(power, "Energy consumption", 0.0, "W");
  // power per mole of RETEB [J/kmol], output
  Quantity VUREX_ITEM(specificPower, "Specific compressor power", 0.0, "J/kmol");
};
