#pragma once
// Multiplier: copies its one inlet (in1), unscaled, to every connected
// outlet, so that n outlets carry n times the inlet. The outlets are prepared
// for a PH flash, not flashed. Its balances declare the expected imbalance,
// (1 - nOut) times the inlet's mass flow and enthalpy flow, so that the
// balance verification accepts it; without an inlet they are 0.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"

class Multiplier : public Connectivity {
 public:
  Multiplier(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Multiplier() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Multiplier";
  const std::string& type() const override { return typeNameOf<Multiplier>(); }
  void calculate(int level) override;       // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  // Errors of earlier calculations are left to the owning flowsheet to clear.
  void evaluate(int solutionMode, unsigned level) override;
  // (1 - nOut) mdot of the inlet [kg/s].
  Vurex::Value massBalance() override;
  // (1 - nOut) mdot h of the inlet [W].
  Vurex::Value energyBalance() override;
  // Each outlet against the inlet, as many times as there are outlets, as
  // in the balances (EntropyGeneration.h).
  void checkSecondLaw() override;
};
