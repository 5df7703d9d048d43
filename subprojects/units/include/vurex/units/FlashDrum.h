#pragma once
// FlashDrum: the optionally reactive flash drum with any number of inlets
// (the first one required) and one outlet.
//
// go mixes the inlets into the outlet (gather: deltaPMax the lowest inlet
// pressure, Tavg the mass-weighted mean inlet temperature), seeds the
// outlet's temperature on the first sequential calculation (the drum's T
// when it was changed from 298.15 K, else Tavg) and lets the flash drum core
// flash it. An empty feed is not flashed ("Empty inlet stream"); in the
// simultaneous mode the outlet's flash residuals then stand for the drum's,
// followed by conv / (1 kmol/s) for each equilibrium reaction, so that the
// rates are driven to 0.
//
// The outlet is bound (myout_ = out1, myout_Tphase_MNP its total phase with
// properties) by setup, by the first setup_of and by
// initializeNonPersistents. Base of the pump and of later units.

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/FlashDrumBase.h"

class FlashDrum : public Connectivity, public FlashDrumBase {
 public:
  FlashDrum(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~FlashDrum() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "FlashDrum";
  static constexpr IconSpec icon{"FlashDrum", 60.0, 99.985695}; // also of the derived units
  const std::string& type() const override { return typeNameOf<FlashDrum>(); }
  void calculate(int level) override; // go (1, level)
  // The binding, then the reactions bound to the outlet's total phase.
  void setup() override;
  // The binding, the outlet's flash mode and set-points, then the outlet's own.
  void initializeNonPersistents() override;
  ObjectiveNleAd* objective() override { return this; }

  // --- VertexBase -------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  // duty [W].
  Vurex::Value energyBalance() override;
  // The drum's set-point balance, then the unit's checks (FlashDrumBase).
  void checkAnswer() override {
    FlashDrumBase::checkSetPointBalance();
    Connectivity::checkAnswer();
  }
  // The drum's account (FlashDrumBase).
  void checkSecondLaw() override { FlashDrumBase::checkSecondLaw(); }
  std::string missedEquilibrium() override { return FlashDrumBase::missedEquilibrium(); }
  std::string recordUnreachableOutlets() override {
    return FlashDrumBase::recordUnreachableOutlet();
  }
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override {
    FlashDrumBase::addHeatRejected(account);
  }

  // --- objective --------------------------------------------------------------------
  // Once: the binding, then FlashDrumBase::setup_of.
  void setup_of() override;
  // The residuals of the last simultaneous go with an empty feed, or those
  // of the core.
  unsigned emptyResidualCount() const { return emptyResidualCount_; }

  // mass-weighted mean inlet temperature [K]
  Quantity VUREX_ITEM(Tavg, "Mass-weighted average inlet temperature", 298.15, "K",
                      Role::calculated);

 protected:
  // The inlet streams with flow.
  void addFeed_(Vurex::Units::EntropyAccount& account) override;
  // myout_ := out1 as a stream (ErrorDynamicCast under `caller`),
  // myout_Tphase_MNP := its total phase with properties, or null.
  void bindOutlet_(const char* caller);

 private:
  // Simultaneous mode with an empty feed: the outlet's flash residuals and
  // conv / (1 kmol/s) per equilibrium reaction.
  void emptyResiduals_();

  unsigned emptyResidualCount_ = 0;
};
