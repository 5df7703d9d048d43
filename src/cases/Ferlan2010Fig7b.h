#pragma once
// Ferlan2010Fig7b: CO2 capture from a power plant's flue gas with a
// counter-current two-side membrane cascade swept by part of its own
// retentate. A blower C1 lifts the flue gas to 1.1 bar into the retentate
// side of GM (of the type "typeX", default "MembraneMulti22LinearCounterflow");
// a vacuum pump C2 draws the permeate off and delivers it at 1 bar; the
// divider TEE sends 8 % of the retentate through the valve V, which flashes
// it down to 0.27 bar at constant enthalpy, back to GM's permeate side:
//
//   FEED -> C1 -> FEED1 -> GM:retein   GM:permout -> PERMEATE -> C2 -> PERMEATE1
//               C1:liqout -> FEED1A                          C2:liqout -> PERMEATE1A
//   GM:reteout -> RETENTATE -> TEE:out1 -> PERMEATESWEEP -> V -> PERMEATESWEEP1 -> GM:permin
//                              TEE:out2 -> RETENTATE1
//
// The sweep loop is torn at PERMEATESWEEP1. Results after every pass, per
// component i: recovery[i], the flow of i in RETENTATE (before the divider,
// sweep share included) over that in FEED, and purity[i], RETENTATE's mole
// fraction of i; the electrical powers of blower and vacuum pump and their
// sum (those of Fig7aCapture). No user equations.

#include "cases/Fig7aCapture.h"

#include "vurex/persistency/TypeName.h"

#include <string>

class Ferlan2010Fig7b : public Fig7aCapture {
 public:
  Ferlan2010Fig7b(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Ferlan2010Fig7b() override;

  static constexpr const char* typeName = "Ferlan2010Fig7b";
  const std::string& type() const override { return typeNameOf<Ferlan2010Fig7b>(); }

  void setup() override;
  void post(int solutionMode, unsigned level) override;
  // The largest of 5 and the counts of GM, C1 and C2.
  int sequential() const override;

  // the registered type of GM
  String VUREX_ITEM(typeX, optionDescription, "MembraneMulti22LinearCounterflow");

 private:
  // The units and streams of a new case; TEE gets two outlets unless the
  // case's creation options say otherwise.
  void build_(const char* caller, const Defaults& defaults);
};
