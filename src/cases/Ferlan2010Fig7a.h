#pragma once
// Ferlan2010Fig7a: CO2 capture from a power plant's flue gas with one
// one-side multi-stage membrane module of CSTR stages
// ("MembraneMulti12<Membrane12Cstr>") and no permeate sweep: its permeate
// compartment is held at 0.245 bar. The layout and the results are those of
// Fig7aCapture. The flowsheet's own setup runs first; the iteration count is
// the flowsheet's.

#include "cases/Fig7aCapture.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Ferlan2010Fig7a : public Fig7aCapture {
 public:
  Ferlan2010Fig7a(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Ferlan2010Fig7a() override;

  static constexpr const char* typeName = "Ferlan2010Fig7a";
  const std::string& type() const override { return typeNameOf<Ferlan2010Fig7a>(); }

  void setup() override;
  void post(int solutionMode, unsigned level) override;
};
