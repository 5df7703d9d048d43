#pragma once
// ICE: the internal combustion engine of the biogas plants. It is a flash
// drum with one embedded reaction, the complete combustion of methane
// ("ReactionOxidationCH4", reactions[0]): every gas attached to port "in" is
// mixed, its methane burnt, and the flue gas at port "out" flashed at 1 atm
// and 353.15 K. The heat that must leave the drum to bring the burnt mixture
// to that state (the drum's "duty") is the engine's thermal power input Wt;
// the electric yield eta turns it into the net electric power We.
//
// The reaction is preset in the unit's creation settings only where the
// caller gave none: "nReactions" 1 and "embeddedTypeReactions[0]"
// "ReactionOxidationCH4". A stored unit reads both back from the store.

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/FlashDrum.h"

#include <string>

class ICE : public FlashDrum {
 public:
  ICE(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ICE() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "ICE";
  const std::string& type() const override { return typeNameOf<ICE>(); }
  // Flash at "PT", 1 atm and 353.15 K, complete conversion of methane, then
  // FlashDrum::setup (the outlet must be attached). eta is left alone. Run
  // once, when the engine is made: a calculation keeps the option, P, T and
  // z the engine holds.
  void setup() override;

  // --- VertexBase -------------------------------------------------------------------
  // FlashDrum::go, then Wt := duty and We := eta Wt; counts one more
  // calculation.
  void evaluate(int solutionMode, unsigned level) override;
  // The drum's checks, then the engine's own: it cannot take up electric
  // power, so a negative We (the flue gas set hotter, or burnt less, than the
  // heat of the feed allows) is an error of the engine. Checked once the
  // answer stands, on every route, not at each pass of a solve.
  void checkAnswer() override;
  // The drum's heat less the electric power: (1 - eta) duty leaves at the
  // outlet's temperature.
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override;

  // electric yield [-]
  Quantity VUREX_ITEM(eta, "Electric yield", 0.35, "", Role::none, Range::fraction);
  // net electric power generated [W]
  Quantity VUREX_ITEM(We, "Net electric power generated", 0.0, "W", Role::output);
  // actual thermal power input [W]
  Quantity VUREX_ITEM(Wt, "Actual thermal power input", 0.0, "W", Role::output);

 private:
  void checkPower_();
};
