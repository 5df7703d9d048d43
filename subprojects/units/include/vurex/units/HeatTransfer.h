#pragma once
// HeatTransfer: a flash drum that is the utility side (side 2) of a heat
// exchanger and rates that exchanger against a process unit (side 1) of the
// same flowsheet, named by the path `processSide` below the unit's parent.
//
// go flashes the unit's own side, then reads the process unit as its last
// calculation left it (one never calculated is calculated first, so that a
// go or a pass reaching this unit before it rates the answer a
// simultaneous solve holds): duty1 (its duty), duty2 = -duty1 / eta, the
// feed factor that would close the balance, the outlet temperatures T1 and T2,
// the differences deltaT1 and deltaT2 (inlet minus outlet), the two end
// approaches (side 2 minus side 1) by the flow directions, and the mean
// temperature difference MTD by MTDoption. Each embedded rating
// ("ratings[i]", types "embeddedTypeRatings[i]") is then pre-calculated,
// rated with duty2 and MTD and calculated, in index order. The ratings add
// no equations: in a simultaneous solution the unit contributes its flash.

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/FlashDrum.h"

#include <string>
#include <vector>

class RatingHeat;
class Stream;

class HeatTransfer : public FlashDrum {
 public:
  // Creation settings: "processSide" (string), "nRatings" (integer, 0 to
  // 2147483646; negative or absent 0), "embeddedTypeRatings[i]" (the
  // registered type of rating i).
  HeatTransfer(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~HeatTransfer() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "HeatTransfer";
  const std::string& type() const override { return typeNameOf<HeatTransfer>(); }
  // Every rating's setup in index order (not the flash drum's); the own
  // items carry their roles from their declarations.
  void setup() override;

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // Once both sides are bound: a feed scaled below nothing (the asked duty
  // over the own duty below 0: both sides heated, or both cooled, beyond
  // round-off) is an error naming both duties; then the flash drum's checks.
  void checkAnswer() override;
  // The exchanger the two sides make, once both are bound in a go: the
  // process side's streams and this side's scaled by `factor`, the heat
  // their enthalpy flows lose together leaving at the hot side's outlet
  // temperature; a negative generation names the side whose model's
  // enthalpy and entropy disagree. Before that, nothing: this side alone
  // exchanges with the process side, not with the surroundings.
  void checkSecondLaw() override;

  // --- the streams of the last go (null before the first) -------------------------------
  Stream* in1() const { return in1_; }   // process unit's inlet
  Stream* out1() const { return out1_; } // process unit's flash stream
  Stream* in2() const { return in2_; }   // this unit's inlet
  Stream* out2() const { return out2_; } // this unit's flash stream
  FlashDrumBase* processUnit() const { return processUnit_; }

  // process duty over utility duty [-], input
  Quantity VUREX_ITEM(eta, "Heat transfer efficiency process duty divided by utility duty", 1.0, "",
                      Role::input, Range::fraction);
  // outlet temperature of side 1 [K]
  Quantity VUREX_ITEM(T1, "Temperature of outlet for first side", 298.15, "K", Role::output);
  // outlet temperature of side 2 [K]
  Quantity VUREX_ITEM(T2, "Temperature of outlet for second side", 298.15, "K", Role::output);
  // process unit's duty [W]
  Quantity VUREX_ITEM(duty1, "First side duty", 0.0, "W", Role::output);
  // -duty1 / eta [W]
  Quantity VUREX_ITEM(duty2, "Second side duty", 0.0, "W", Role::output);
  // duty2 + duty1 [W]
  Quantity VUREX_ITEM(heat_losses, "Heat losses to environment dutyhot minus dutycold", 0.0, "W",
                      Role::output);
  // side 1 inlet minus outlet [K]
  Quantity VUREX_ITEM(deltaT1, "Temperature difference for first side positive if cooling", 0.0,
                      "K", Role::output, Sign::difference);
  // side 2 inlet minus outlet [K]
  Quantity VUREX_ITEM(deltaT2, "Temperature difference for second side positive if cooling", 0.0,
                      "K", Role::output, Sign::difference);
  // mean of approach1 and approach2 [K]
  Quantity VUREX_ITEM(MTD, "Mean temperature difference", 0.0, "K", Role::output);
  // first end approach [K]
  Quantity
      VUREX_ITEM(approach1,
                 "Temperature approach at exit of first side positive if second side is hotter",
                 0.0, "K", Role::output, Sign::difference);
  // second end approach [K]
  Quantity VUREX_ITEM(approach2,
                      "Temperature approach at the other end, second side minus first side, by the "
                      "flow directions",
                      0.0, "K", Role::output, Sign::difference);
  // feed factor that closes the heat balance, by its magnitude [-]
  Quantity VUREX_ITEM(factor, "Factor to multiply the inlet feed so that the heat balance holds",
                      1.0, "", Role::output);

  // path of the process unit
  String processSide;
  // "forward", "backward" or "mixed"
  String VUREX_ITEM(flowoption1, "Flow Direction option first side", "forward");
  // likewise
  String VUREX_ITEM(flowoption2, "Flow Direction option second side", "backward");
  // a calculateAverage option
  String VUREX_ITEM(MTDoption, "MTD calculation mode", "LmtdClipped");

  Integer VUREX_ITEM(nRatings, "Number of RatingHeat subobjects", 0);
  std::vector<String> embeddedTypeRatings; // "embeddedTypeRatings[i]"
  std::vector<RatingHeat*> ratings;        // the children "ratings[i]", not owned

 private:
  // approach1 and approach2 from the pair (flowoption1, flowoption2).
  void calculateApproaches_();
  // Temperatures that cross at an end are an error (false). Where a side
  // boils, condenses or its heat capacity varies strongly, the end
  // approaches say nothing of the path between them: the curves are
  // followed by flashes, a crossing is an error (false) and MTD is summed
  // over zones.
  bool followPath_(const char* caller);
  // The steps of followPath_.
  struct Side {
    Stream& in;
    Stream& out;
    double duty; // [W], above 0
  };
  // The duty the balance asks of the utility: a hotter utility gives up
  // what the process side takes up and the losses (duty2), a colder one
  // takes up what the process side gives up (-duty1).
  Vurex::Value askedDuty_() const;
  // The check of the sign of the feed's scale, asked duty over own duty
  // (false: an error).
  bool factorScalesAFeed_();
  bool endsKeepTheirOrder_(double sign);
  bool outletsKeepTheirOrder_(const Stream& hotOut, const Stream& coldOut);
  bool curvesKeepTheirOrder_(const char* caller, const Side& hot, const Side& cold, double sign);
  // The process unit's single inlet and its flash stream; a process unit
  // never calculated is calculated first in the sequential mode.
  void bindProcessSide_(const char* caller, int solutionMode, unsigned level);

  FlashDrumBase* processUnit_ = nullptr;
  bool sidesBound_ = false;
  Stream* in1_ = nullptr;
  Stream* out1_ = nullptr;
  Stream* in2_ = nullptr;
  Stream* out2_ = nullptr;
};
