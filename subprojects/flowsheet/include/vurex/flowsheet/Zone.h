#pragma once
// Zone: one axial zone of a vertical shell-and-tube thermosiphon reboiler
// heated by condensing steam, as a sub-flowsheet of two units that no
// stream joins:
//
//   SL    (in1, "liquid")  source -> COLD   process liquid
//   STMIN (in2, "steam")   source -> HOT    steam
//   B     (out1, "mixture") COLD  -> sink   boil-up mixture
//   WATOU (out2, "water")   HOT   -> sink   condensate
//
// COLD is a flash drum at a set pressure and vapour fraction ("PA", set by
// setup); HOT is a heat-transfer unit that finds COLD through its string
// "processSide" and rates against COLD's duty. COLD is created first, so a
// pass of the task graph (units of equal level in the order added)
// calculates it before HOT and HOT reads the duty of the same pass.
//
// A parent reaches the zone's values by path: "COLD.P", "COLD.alfa",
// "COLD.duty", "HOT.option", "HOT.deltaP", "HOT.T", "HOT.factor",
// "HOT.MTD" and the first rating's "HOT:ratings[0]. ..."; the hot unit has
// as many ratings as the creation setting "nRatings" says.

#include <string>

#include "vurex/flowsheet/FlowSheet.h"

class Zone : public FlowSheet {
 public:
  // --- construction ---------------------------------------------------------------------
  // Limits 2 and 2 with inlets 1 and 2 required, then (new zone only) the two
  // units and the four streams, which raise both limits to 4; the port
  // synonyms in every construction. Creation errors propagate unchanged.
  Zone(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Zone() override;

  // --- Model ------------------------------------------------------------------------------
  const std::string& type() const override; // "Zone"
  // "COLD.option" := "PA", then FlowSheet::setup.
  void setup() override;

  // --- VertexBase -------------------------------------------------------------------------
  // The flowsheet's checks, then the steam's: condensing steam can only heat
  // the process side, so a cold side that must give off heat to reach its
  // pressure and vapour fraction (its bubble point fed from a higher
  // pressure's) is an error naming the heat, and one that takes none
  // leaves the steam and the rating nothing to do, an error too; a heat
  // within round-off of the process side's enthalpy flow is none.
  void checkAnswer() override;

  // --- FlowSheet: the zone's solution is the flowsheet's own ---------------------------------
  void pre(int, unsigned) override {}
  void post(int, unsigned) override {}
  void makeUserEquations(AssignmentPosition&) override {}
};
