#pragma once
// Ferlan2010Fig7aCounterflow: the Figure 7a CO2 capture (Fig7aCapture) with
// a two-side counter-current multi-stage module GM of the type "typeX"
// (default "MembraneMulti22LinearCounterflow"), whose permeate side is fed by
// a small sweep of its own:
//
//   PERMEATESWEEP -> GM:permin    (0.27 bar, 0.01 kmol/s, CO2 and N2 half each)
//
// The module tears its interstage permeates in its own setup, which the
// case's setup runs last, after every input is set. The iteration count is
// the largest of 5 and those of the flowsheets among the units (GM, C2).
// Every creation option of the case reaches GM, so the integer option
// "stages" sets the module's number of stages. Unless the caller sets it,
// GM gets "sweepStageDrivingForce" = "outlet": the linear stage that the
// CO2-rich sweep enters is perfectly mixed (see MembraneCascade22), and
// "drivingForce" = "bounded": the other stages weigh inlet and outlet
// fractions by their length against each fraction's relaxation (see
// Membrane22Linear). A new case refuses "typeX" =
// "MembraneMulti22RtscCounterflow" (ErrorRunTime): its inlet-driven stages
// cannot take the sweep's CO2 back within what the sweep holds.

#include "cases/Fig7aCapture.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Ferlan2010Fig7aCounterflow : public Fig7aCapture {
 public:
  Ferlan2010Fig7aCounterflow(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root);
  ~Ferlan2010Fig7aCounterflow() override;

  static constexpr const char* typeName = "Ferlan2010Fig7aCounterflow";
  const std::string& type() const override { return typeNameOf<Ferlan2010Fig7aCounterflow>(); }

  void setup() override;
  void post(int solutionMode, unsigned level) override;
  int sequential() const override;

  // the registered type of GM
  String VUREX_ITEM(typeX, optionDescription, "MembraneMulti22LinearCounterflow");
};
