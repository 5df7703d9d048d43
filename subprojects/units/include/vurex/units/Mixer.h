#pragma once
// Mixer: joins any number of inlet streams (in1 required) into one outlet
// (out1).
//
// go gathers the inlets with flow into the outlet's total phase (flows and
// enthalpy flows summed), gives the outlet the lowest inlet pressure and, when
// it still has the temperature of a new stream (298.15 K exactly), the
// mass-weighted mean inlet temperature Tavg as the flash's start, and solves
// the outlet's flash at PH (PT when its total phase carries no enthalpy).
// With no flow at all the outlet is flashed empty at 298.15 K and 101325 Pa.
// In the simultaneous solution (mode 2 and above) the mixer's equations are
// its outlet's flash: objective() hands that over, and NITER keeps the count
// of the last sequential flash. After a sequential flash the entropy the
// mixing generates is traced and warned about when negative
// (EntropyGeneration.h).

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"

class Mixer : public Connectivity {
 public:
  Mixer(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Mixer() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Mixer";
  const std::string& type() const override { return typeNameOf<Mixer>(); }
  void calculate(int level) override; // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  // The outlet's flash objective; none without an outlet.
  ObjectiveNleAd* objective() override;

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // Adiabatic: the outlet carries the inlets' entropy and what the mixing
  // and the pressure drops generate.
  void checkSecondLaw() override;

  // iterations of the outlet's last sequential flash
  Integer VUREX_ITEM(NITER, "Number of iterations", -1);
  // mass-weighted average inlet temperature [K]
  Quantity VUREX_ITEM(Tavg, "Mass-weighted average inlet temperature", 298.15, "K",
                      Role::calculated);
};
