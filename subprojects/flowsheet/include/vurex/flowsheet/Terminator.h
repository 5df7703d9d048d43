#pragma once
// Terminator: the two dummy units every flowsheet owns. "source" is where
// every stream entering the flowsheet starts (no inlets, any number of
// outlets), "sink" where every stream leaving it ends (any number of inlets,
// no outlets); no other tag is accepted (exact, case-sensitive).
//
// go calculates the outgoing streams of "source": a cut stream (one whose
// "cutsource" is set) always; a feed always in a root flowsheet, and in an
// embedded one only when the flowsheet's external inlet bound to it is not
// connected (a connected one was copied in from outside). "sink" has no
// outlets, so its go only counts the calculation.
//
// The balances are those of the connectivity (cut streams left out): for
// "source" minus the mass and enthalpy flows entering the flowsheet, for
// "sink" plus those leaving it.

#include "vurex/units/Connectivity.h"

class Terminator : public Connectivity {
 public:
  Terminator(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Terminator() override;

  // --- Model ----------------------------------------------------------------------
  const std::string& type() const override; // "Terminator"
  void calculate(int level) override;       // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // "mdotin" - "mdotout" [kg/s] and "cduty" [W] of the last calculateBalance.
  Vurex::Value massBalance() override;
  Vurex::Value energyBalance() override;

 private:
  // Whether the outgoing feed `stream` gets its values from outside rather
  // than from its own calculation.
  bool suppliedFromOutside_(const EdgeBase& stream) const;
};
