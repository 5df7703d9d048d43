#pragma once
// PressureSwingAbsorption: a pressure-swing hydrogen purification unit by
// fixed yields, as a sub-flowsheet. It does not model the adsorption cycle:
// a component separator sends the share "recovery" of the feed's hydrogen,
// and just enough of every other component for the product to hold the
// hydrogen fraction "purity", to the product; the off-gas is flashed to a
// low pressure:
//
//   S01 (in1)               source -> SEPARATOR   feed
//   S02 (out1, "h2")        SEPARATOR out1 -> sink hydrogen product
//   S03                     SEPARATOR out2 -> F2   off-gas
//   S04 (out2, "offgas")    F2 -> sink             flashed off-gas
//
// With "option" "calculated" the recovery follows the feed pressure before
// every pass; "fixed" keeps it. After every pass the unit warns when the
// feed lies outside its window of pressure, temperature and hydrogen
// content. The component list must hold "H2", "H2O", "N2", "O2", "CH4",
// "CO" and "CO2".

#include <string>

#include "vurex/flowsheet/FlowSheet.h"

class PressureSwingAbsorption : public FlowSheet {
 public:
  // --- construction ---------------------------------------------------------------------
  // Limits 1 and 2 with inlet 1 required, then (new unit only) SEPARATOR, F2
  // and the four streams, which raise the limits to 2 and 4; the synonyms
  // "h2" and "offgas" in every construction.
  PressureSwingAbsorption(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~PressureSwingAbsorption() override;

  // --- Model ------------------------------------------------------------------------------
  const std::string& type() const override; // "PressureSwingAbsorption"
  // Traces only: pre sets every input before each pass.
  void setup() override;

  // --- FlowSheet ----------------------------------------------------------------------------
  // The separator at the feed temperature with a 0.4 bar drop, the recovery
  // by "option" (ErrorBrowsing for an unknown one, before any split
  // changes), the splits from recovery and purity, the off-gas flash at
  // 1 atm + 2 psi and 313.15 K.
  void pre(int solutionMode, unsigned level) override;
  // The range warnings on the feed, then one calculation counted.
  void post(int solutionMode, unsigned level) override;
  void makeUserEquations(AssignmentPosition&) override {}

  // --- VertexBase ---------------------------------------------------------------------------
  // "out1" north, "out2" south, every other port west.
  Location locationFromPort(const std::string& port) const override;

  // --- value items ------------------------------------------------------------------------------
  // share of the feed's hydrogen in the product [-]
  Quantity VUREX_ITEM(recovery, "H2 recovery", 0.7, "", Role::none, Range::fraction);
  // hydrogen mole fraction of the product [-]
  Quantity VUREX_ITEM(purity, "H2 purity", 0.99999, "", Role::none, Range::fraction);
  // "calculated" or "fixed" recovery
  String VUREX_ITEM(option, "Recovery mode", "calculated");
};
