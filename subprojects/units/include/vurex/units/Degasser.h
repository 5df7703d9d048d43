#pragma once
// Degasser: separates the vapour phase of its one inlet (in1) from the rest.
// out1 (synonym "vapor") receives the inlet's vapour phase, out2 (synonym
// "condensate") every other phase with its fraction renormalised to the
// non-vapour part (0 for an all-vapour inlet). Both outlets take the inlet's
// temperature and pressure and are prepared for a PH flash, not flashed.
// The inlet and the vapour outlet need a vapour phase, the condensate outlet
// a phase of the index of every other inlet phase (invariants, tested before
// any stream is changed); the inlet's vapour fraction is read from its child
// "Vphase" or else "Xphase".
//
// revert puts the vapour outlet's T and P and the outlets' phases and flow
// shares back into the inlet (the flash degasser uses it after a restore);
// with no outlet flow at all every phase fraction becomes 0.
//
// Ports are drawn: out1 north, out2 south, everything else west.

#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"

class Stream;
namespace Phase {
class Mass;
}

class Degasser : public Connectivity {
 public:
  Degasser(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Degasser() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Degasser";
  const std::string& type() const override { return typeNameOf<Degasser>(); }
  void calculate(int level) override;       // go (1, level)
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // The inlet against its vapour and condensate (EntropyGeneration.h).
  void checkSecondLaw() override;
  Location locationFromPort(const std::string& port) const override;

  void revert();

 private:
  // in1, out1 and out2 as streams, or false after recording what is missing.
  bool streams_(const char* caller, Stream*& in, Stream*& vapor, Stream*& condensate);
  // The phase-index invariants.
  static void requirePhases_(const char* caller, Stream& in, Stream& vapor, Stream& condensate);
  const Phase::Mass* vapourHolder_(const char* caller, Stream& in);
  void distributePhases_(Stream& in, Stream& vapor, Stream& condensate, const Vurex::Value& vf);
};
