#pragma once
// MembraneMulti22LinearCounterflow: the counter-current cascade of two-side
// linear-average modules. The retentate runs from "GM1" to "GMn", the
// permeate back from "GMn" to "GM1": the sweep enters "GMn", the permeate
// product "PERMEATE" 1 leaves "GM1". The interstage permeates "PERMEATE" 2
// ... n are the torn streams of the sequential solution: setup cuts them,
// and before the first pass of a cascade that was never calculated each torn
// half "PERMEATE" i "bis" starts as the sweep on the cascade's inlet "in2",
// its pressure lowered by (i - 1) / n of the permeate drop. So the cascade
// must sit inside a flowsheet that feeds "in2": alone it fails with the
// connection error "the inlet is not connected".

#include "membranes/MembraneMulti22Linear.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class MembraneMulti22LinearCounterflow : public MembraneMulti22Linear {
 public:
  MembraneMulti22LinearCounterflow(Defaults defaults, int id, Persistency* store, Node* parent,
                                   Node* root);
  ~MembraneMulti22LinearCounterflow() override;

  static constexpr const char* typeName = "MembraneMulti22LinearCounterflow";
  const std::string& type() const override {
    return typeNameOf<MembraneMulti22LinearCounterflow>();
  }
  const std::string& permeateProduct() const override; // "PERMEATE" 1

  // Pristine only: the stage-cut estimates and the torn permeates from the
  // sweep; on the second start's second pass, the torn permeates
  // accumulated; then the stages' area, drops and permeances.
  void pre(int solutionMode, unsigned level) override;
  // "stageCut" from "PERMEATE" 1; counts the calculation.
  void post(int solutionMode, unsigned level) override;
  // The stage quantities that pre sets become outputs of the stages; the
  // interstage permeates are cut.
  void setup() override;
  // n + n / 2 sequential passes at most.
  int sequential() const override;
  // A cascade never calculated whose sequential passes from the sweep stall passes again from a
  // better start; otherwise the simultaneous solve goes on from the stall. Each pass carries the
  // permeate one stage further from the sweep, so in a long cascade of a large module the passes
  // stop with the stages near the product still fed by a permeate as small as the sweep, a start
  // the simultaneous solve cannot come back from. The second start: the stage-cut estimates again,
  // the torn permeates from the sweep at the pressures they have downstream of the stages between
  // them and the sweep, and, after the first pass, each torn permeate the sweep plus the permeation
  // of the stages between, as that pass found it (see accumulateTornPermeates_).
  void evaluate(int solutionMode, unsigned level) override;

 private:
  // Set by go for the passes from the second start, until the torn
  // permeates are accumulated.
  bool accumulating_ = false;
};
