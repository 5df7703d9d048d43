#pragma once
// Selector: passes the inlet at 0-based position selectedInlet, unchanged, to
// its one outlet (out1), prepared for a PH flash, and discards the others.
// Its balances declare the flows of the unselected inlets as the expected
// imbalance. selectedInlet must satisfy 0 <= selectedInlet < nIn (invariants
// "selectedInlet.value() < nIn.value()" and "selectedInlet.value() >= 0",
// tested before any stream is touched); a selected position that is free
// fails as an unconnected inlet.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"

class Selector : public Connectivity {
 public:
  Selector(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Selector() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Selector";
  const std::string& type() const override { return typeNameOf<Selector>(); }
  void calculate(int level) override;       // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  // Errors of earlier calculations are left to the owning flowsheet to clear.
  void evaluate(int solutionMode, unsigned level) override;
  // Sum of mdot over the unselected inlets [kg/s]; 0 without in1.
  Vurex::Value massBalance() override;
  // Sum of mdot h over the unselected inlets [W]; 0 without in1.
  Vurex::Value energyBalance() override;
  // The selected inlet against the outlet; the others are discarded, as in
  // the balances (EntropyGeneration.h).
  void checkSecondLaw() override;

  // 0-based inlet position, -1 unset
  Integer VUREX_ITEM(selectedInlet, "Selected inlet stream", -1);
};
