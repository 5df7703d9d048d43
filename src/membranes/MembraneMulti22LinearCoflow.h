#pragma once
// MembraneMulti22LinearCoflow: the co-current cascade of two-side
// linear-average modules. Retentate and permeate both run from "GM1" to
// "GMn": the feed and the sweep enter "GM1", the products "RETENTATE" n and
// "PERMEATE" n leave "GMn". The arrangement has no cycle and needs no cut;
// the cascade's iterations settle the stages' stage-cut estimates.

#include "membranes/MembraneMulti22Linear.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class MembraneMulti22LinearCoflow : public MembraneMulti22Linear {
 public:
  MembraneMulti22LinearCoflow(Defaults defaults, int id, Persistency* store, Node* parent,
                              Node* root);
  ~MembraneMulti22LinearCoflow() override;

  static constexpr const char* typeName = "MembraneMulti22LinearCoflow";
  const std::string& type() const override { return typeNameOf<MembraneMulti22LinearCoflow>(); }
  const std::string& permeateProduct() const override; // "PERMEATE" n

  // Pristine only: the stage-cut estimates; then the stages' area, drops and
  // permeances.
  void pre(int solutionMode, unsigned level) override;
  // "stageCut" from "PERMEATE" n; counts the calculation.
  void post(int solutionMode, unsigned level) override;
  // The stage quantities that pre sets become outputs of the stages.
  void setup() override;

 private:
  std::string permeateProduct_; // "PERMEATE" n
};
