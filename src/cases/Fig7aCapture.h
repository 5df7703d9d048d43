#pragma once
// Fig7aCapture: what the Figure 7a and 7b CO2-capture cases share. A blower
// C1 lifts the flue gas FEED (13 % CO2, 87 % N2, 20.5 kmol/s) to 1.1 bar into
// the membrane module GM; a three-stage intercooled vacuum pump C2 draws the
// permeate off and delivers it at 1 bar as PERMEATE1, its condensate as
// PERMEATE1A; the CO2-depleted retentate RETENTATE leaves GM. The two
// Figure 7a cases (below) have the blower "Compressor" and no more units:
//
//   FEED -> C1 -> FEED1 -> GM -> RETENTATE
//                          GM -> PERMEATE -> C2 -> PERMEATE1, PERMEATE1A
//
// Results after every pass, per component i: recovery[i], RETENTATE's flow
// of i over FEED's, and purity[i], RETENTATE's mole fraction of i; then the
// electrical powers of blower and vacuum pump and their sum. A component
// absent from the feed has the recovery 0/0 (not a number), without a
// message.

#include "cases/CaseConventions.h"

class Fig7aCapture : public CaseFlowSheet {
 public:
  ~Fig7aCapture() override;

  void makeUserEquations(AssignmentPosition& position) override; // none

  // blower power [W]
  Quantity VUREX_ITEM(powerC1, "Blower power", 0.0, "W");
  // vacuum pump power [W]
  Quantity VUREX_ITEM(powerC2, "Vacuum pump power", 0.0, "W");
  // powerC1 + powerC2 [W]
  Quantity VUREX_ITEM(power, "Total energy consumption", 0.0, "W");

 protected:
  Fig7aCapture(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);

  // "recovery", "purity", then powerC1, powerC2, power, all outputs.
  void addResults();
  // The set-points of the blower C1 ("Compressor", outlet pressure given)
  // and of the vacuum pump C2.
  void setMachines();
  // The set-points of the vacuum pump C2: 1 bar, 313.15 K, theta 0.685,
  // etaM 0.95, etaE 0.98.
  void setVacuumPump();
  // FEED: 1 bar, 293.15 K, 20.5139298908 kmol/s of 13 % CO2 and 87 % N2; its
  // total phase is not recalculated.
  void specifyFeed(const char* caller);
  // Recoveries and purities of RETENTATE against FEED, then the powers.
  void computeResults(const char* caller);
};
