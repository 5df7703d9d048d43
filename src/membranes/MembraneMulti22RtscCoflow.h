#pragma once
// MembraneMulti22RtscCoflow: the co-current cascade of two-side RTSC
// modules. Retentate and permeate both run from "GM1" to "GMn": the feed and
// the sweep enter "GM1", the products "RETENTATE" n and "PERMEATE" n leave
// "GMn". The arrangement has no cycle and needs no cut.

#include "membranes/MembraneMulti22Rtsc.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class MembraneMulti22RtscCoflow : public MembraneMulti22Rtsc {
 public:
  MembraneMulti22RtscCoflow(Defaults defaults, int id, Persistency* store, Node* parent,
                            Node* root);
  ~MembraneMulti22RtscCoflow() override;

  static constexpr const char* typeName = "MembraneMulti22RtscCoflow";
  const std::string& type() const override { return typeNameOf<MembraneMulti22RtscCoflow>(); }
  const std::string& permeateProduct() const override; // "PERMEATE" n

  // The stages' area, drops and permeances.
  void pre(int solutionMode, unsigned level) override;
  // "stageCut" from "PERMEATE" n; counts the calculation.
  void post(int solutionMode, unsigned level) override;
  // The stage quantities that pre sets become outputs of the stages.
  void setup() override;

 private:
  std::string permeateProduct_; // "PERMEATE" n
};
