#pragma once
// Splitter: the phase splitter. Outlet i (port out(i+1)) receives phase i of
// the one inlet (in1), unchanged, at the inlet's temperature and pressure,
// prepared for a PH flash but not flashed. A single-phase outlet must have
// the phase type of its inlet phase; in an outlet of several phases the first
// phase of the inlet phase's index takes it (fraction 1) and every other
// phase is emptied. The outlets must be as many as the inlet's phases, at
// out1 .. outN without gaps. An inlet without flow sends zero flow to every
// outlet ("Empty inlet stream, bypassing block").
//
// revert rebuilds the inlet's phases and phase fractions from the outlets
// (the flash splitter uses it after a restore); with no outlet flow at all
// every phase fraction becomes 0.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"

class Splitter : public Connectivity {
 public:
  Splitter(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Splitter() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Splitter";
  const std::string& type() const override { return typeNameOf<Splitter>(); }
  void calculate(int level) override;       // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // The inlet against its phases in the outlets (EntropyGeneration.h).
  void checkSecondLaw() override;

  // The inlet's phases and fractions from the outlets; its total phase, T and
  // P are left alone.
  void revert();
};
