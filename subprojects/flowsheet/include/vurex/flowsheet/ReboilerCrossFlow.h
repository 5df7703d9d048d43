#pragma once
// ReboilerCrossFlow: a vertical shell-and-tube reboiler heated by condensing
// steam, as a chain of `zones` Zone sub-flowsheets along the tubes:
//
//   SL (in1, "liquid") -> HX[0] -A[0]-> HX[1] ... -> A[zones-1] (out1, "mixture")
//   STMIN (in2, "steam") -> SPLIT -B[j]-> HX[j] -C[j]-> MIX -> WATOU (out2, "water")
//
// Before every pass (`pre`) the reboiler passes its set-points down: the
// cold-side pressure of each zone from the shares deltaPfraction of the
// process-side pressure drop SL.P - coldP, a vapour fraction rising linearly
// from 0 at the first zone to coldAlfa at the last, the tube geometry (the
// length by the shares Lfraction) into each zone's first rating, and the
// steam condensing temperature at STMIN.P less the zone's steam-side drop.
// After every pass (`makeUserEquations`) it sums the zones' results and
// makes per zone the assignments that share the steam so that every zone
// has the same steam factor ("flow partition", not for the last zone,
// which the divider gives the rest), the length by the required areas
// ("distribute area") and the pressure drop by the rating drops ("balance
// pressures"). A zone's new share is its share times its factor over the
// factor of all the steam (steamWeightedFactor_): since a zone's need does
// not depend on its steam, that is its share of the steam all zones need,
// in [0, 1] with the last zone's rest; over the plain mean of the factors
// it would run past 1 where one zone needs far more than another.
//
// Every zone's hot unit must carry at least one shell-and-tube rating
// (creation settings "nRatings" and "embeddedTypeRatings[0]"). The items
// passed down into it (N, L, de, s, R1f, R2f) have the ranges that rating
// declares for its own: refused when set, an error when calculated.

#include <string>
#include <vector>

#include "vurex/flowsheet/FlowSheet.h"

class Zone;

class ReboilerCrossFlow : public FlowSheet {
 public:
  // --- construction ---------------------------------------------------------------------
  // "zones" from the store or the integer setting "zones" (ErrorRunTime from
  // Object::retrieveInteger unless 0 < zones < 2^31-1; no default). A new
  // reboiler creates SPLIT (zones outlets), the zones and MIX, then the
  // streams.
  ReboilerCrossFlow(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ReboilerCrossFlow() override;

  // --- Model ------------------------------------------------------------------------------
  const std::string& type() const override; // "ReboilerCrossFlow"
  // Per zone "HOT.option" "DT" and "HOT.deltaP" 200 hPa as input; the initial
  // pressure-drop shares 0.8 and (1 - 0.8) / (zones - 1); then FlowSheet::setup.
  void setup() override;

  // --- FlowSheet ----------------------------------------------------------------------------
  void pre(int solutionMode, unsigned level) override;
  void post(int, unsigned) override {}
  void makeUserEquations(AssignmentPosition& position) override;
  // Its shares of steam, length and pressure drop close over tens of passes:
  // alone (its own go) it closes them as tightly as the simultaneous solve.
  bool closesAssignmentsRelatively() const override { return true; }

  // --- zones ----------------------------------------------------------------------------------
  // The child HX[j], 0 <= j < zones.
  Zone& zone(int j);
  int zoneCount() const { return nZones_; }

  // --- value items ------------------------------------------------------------------------------
  // number of zones
  Integer VUREX_ITEM(zones, "Number of zones", -1);
  // pressure at the cold-side exit [Pa]
  Quantity VUREX_ITEM(coldP, "Pressure  at cold side exit", 0.0, "Pa", Role::none, Range::positive);
  // vapour fraction at the cold-side exit [-]
  Quantity VUREX_ITEM(coldAlfa, "Vapor fraction at cold side exit", 0.5, "", Role::none,
                      Range::share);
  // number of tubes [-]
  Quantity VUREX_ITEM(N, "Number of tubes", 1.0, "", Role::none, Range::positive);
  // tube length [m]
  Quantity VUREX_ITEM(L, "Length of tubes", 1.0, "m", Role::none, Range::positive);
  // tube external diameter [m]
  Quantity VUREX_ITEM(de, "Tube external diameter", 25.0, "mm", Role::none, Range::positive);
  // tube thickness [m]
  Quantity VUREX_ITEM(s, "Tube thickness", 2.0, "mm", Role::none, Range::nonNegative);
  // process side fouling resistance [m2*K/W]
  Quantity VUREX_ITEM(R1f, "Process side fouling thermal resistance", 0.0, "m2*K/W", Role::none,
                      Range::nonNegative);
  // utility side fouling resistance [m2*K/W]
  Quantity VUREX_ITEM(R2f, "Utility side fouling thermal resistance", 0.0, "m2*K/W", Role::none,
                      Range::nonNegative);
  // available area, sum over zones [m2]
  Quantity VUREX_ITEM(A, "Available heat transfer area", 10.0, "m2", Role::output);
  // required area, sum over zones [m2]
  Quantity VUREX_ITEM(Areq, "Required heat transfer area", 10.0, "m2", Role::output);
  // A / Areq [-]
  Quantity VUREX_ITEM(excessArea, "Ratio between available and required heat transfer area", 1.0,
                      "", Role::output);
  // mean steam factor of the zones [-]
  Quantity VUREX_ITEM(factor, "Factor to multiply the inlet feed so that the heat balance holds",
                      1.0, "", Role::output);
  // total process-side pressure drop [Pa]
  Quantity VUREX_ITEM(deltaP_1, "Total pressure drop", 0.0, "Pa", Role::output, Sign::difference);
  // sum of the cold-side duties [W]
  Quantity VUREX_ITEM(duty, "Duty inlet - outlet", 0.0, "W", Role::output);
  // mean of the zones' MTD [K]
  Quantity VUREX_ITEM(MTD, "Mean temperature difference obtained from linear average across zones",
                      0.0, "K", Role::output);
  // |duty / Areq / MTD| [W/(m2*K)]
  Quantity VUREX_ITEM(U, "Average overall heat transfer coefficient", 0.0, "W/(m2*K)",
                      Role::output);
  std::vector<Quantity> deltaPfraction; // "deltaPfraction[j]": share of the pressure drop [-]
  std::vector<Quantity> Lfraction;      // "Lfraction[j]": share of the tube length [-]

 private:
  // The geometry and fouling passed down into every zone's first rating are
  // bounded as that rating bounds its own items of the same tags.
  void boundPassedGeometry_();
  // HX[j], A[j], B[j], C[j].
  std::string tagOf_(const char* prefix, int j) const;
  // The cold-side pressures from SL.P down the zones by deltaPfraction.
  void setColdPressures_();
  // The zones' steam factors weighted by their shares of the steam (the
  // last zone's the rest of the divider's fractions): the steam all zones
  // need over the steam given [-].
  Vurex::Value steamWeightedFactor_();

  int nZones_ = 0;
  double zonesDouble_ = 0.0;
};
