#pragma once
// LiquidRingVacuumPump: a liquid-ring vacuum pump as a sub-flowsheet. The gas
// drawn from vacuum mixes with the cool ring liquid and is separated; the
// vapour is compressed and the liquid pumped to the discharge pressure, both
// are recombined with the make-up liquid and separated again into the
// discharged vapour and the warm ring liquid, of which a share is purged and
// the rest cooled back to the ring temperature and recirculated:
//
//   S01 (in1)  source -> MIX1 -S02-> DRUM1 -S02V-> COMPRV -S03V-> MIX2
//                                       -S02L-> COMPRL -S03L-> MIX2
//   S00 (in2)  source -> MIX2 (make-up, its inlet 3)
//   MIX2 -S03-> DRUM2 -S04-> sink (out1, discharged vapour)
//               DRUM2 -S05-> TEE -S06-> sink (out2, liquid purge)
//                            TEE -S07-> HX -S08-> MIX1 (ring liquid)
//
// setup initialises and tears the recycle at S08 (S08bis then feeds MIX1).
// The pump is solved sequentially only, in up to 100 passes; before each
// pass it sets the discharge pressure, the ring temperature and the purge on
// its units, after each it computes the compression ratio and the power.

#include <string>

#include "vurex/flowsheet/FlowSheet.h"

class LiquidRingVacuumPump : public FlowSheet {
 public:
  // --- construction ---------------------------------------------------------------------
  // Limits 2 and 2 with inlets 1 and 2 required, then (new pump only) the
  // eight units and thirteen streams, which raise both limits to 4; P, T and
  // purge marked as inputs, cr and We as outputs in every construction.
  LiquidRingVacuumPump(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~LiquidRingVacuumPump() override;

  // --- Model ------------------------------------------------------------------------------
  const std::string& type() const override; // "LiquidRingVacuumPump"
  // S08 as 5000 kg/h of the first component, calculated and torn; the fixed
  // settings of COMPRV, DRUM1, DRUM2 and HX. The units' own setup is not run.
  void setup() override;

  // --- FlowSheet ----------------------------------------------------------------------------
  // P and T on the re-entering ring liquid, P on both machines, T on the
  // cooler, purge on the divider.
  void pre(int solutionMode, unsigned level) override;
  // cr from the pressure of the stream on the pump's own inlet 1 (the
  // inlet's ErrorConnectivity when there is none), We of both machines, and
  // one calculation counted.
  void post(int solutionMode, unsigned level) override;
  void makeUserEquations(AssignmentPosition&) override {}
  int sequential() const override;            // 300
  bool supportsSimultaneous() const override; // false

  // --- value items ------------------------------------------------------------------------------
  // discharge pressure [Pa]
  Quantity VUREX_ITEM(P, "Discharge pressure", 101325.0, "Pa", Role::input, Range::positive);
  // ring liquid temperature [K]
  Quantity VUREX_ITEM(T, "Liquid ring temperature", 278.15, "K", Role::input, Range::positive);
  // share of the ring liquid purged [-]
  Quantity VUREX_ITEM(purge, "Fraction of liquid ring circulation purged", 0.1, "", Role::input,
                      Range::share);
  // compression ratio [-]
  Quantity VUREX_ITEM(cr, "Compression ratio", 1.0, "", Role::output);
  // total electrical power [W]
  Quantity VUREX_ITEM(We, "Total electrical power", 0.0, "W", Role::output);
};
