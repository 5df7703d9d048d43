#pragma once
// MembraneMulti22RtscCounterflow: the counter-current cascade of two-side
// RTSC modules. The retentate runs from "GM1" to "GMn", the permeate back
// from "GMn" to "GM1": the sweep enters "GMn", the permeate product
// "PERMEATE" 1 leaves "GM1". The interstage permeates "PERMEATE" 2 ... n are
// the torn streams of the sequential solution: setup cuts them, and before
// the first pass of a cascade that was never calculated each torn half
// "PERMEATE" i "bis" starts as the sweep on the cascade's inlet "in2", its
// pressure lowered by (i - 1) / n of the permeate drop. So the cascade must
// sit inside a flowsheet that feeds "in2": alone it fails with the
// connection error "the inlet is not connected".

#include "membranes/MembraneMulti22Rtsc.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class MembraneMulti22RtscCounterflow : public MembraneMulti22Rtsc {
 public:
  MembraneMulti22RtscCounterflow(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root);
  ~MembraneMulti22RtscCounterflow() override;

  static constexpr const char* typeName = "MembraneMulti22RtscCounterflow";
  const std::string& type() const override { return typeNameOf<MembraneMulti22RtscCounterflow>(); }
  const std::string& permeateProduct() const override; // "PERMEATE" 1

  // Pristine only: the torn permeates from the sweep; then the stages' area,
  // drops and permeances.
  void pre(int solutionMode, unsigned level) override;
  // "stageCut" from "PERMEATE" 1; counts the calculation.
  void post(int solutionMode, unsigned level) override;
  // The stage quantities that pre sets become outputs of the stages; the
  // interstage permeates are cut.
  void setup() override;
  // n + n / 2 sequential passes at most.
  int sequential() const override;
};
