#pragma once
// RatingColumnTraySieve: the sieve-tray rating. From the tray geometry and
// the section's averaged loads it computes the gas velocity over the active
// area, the velocity at flood (Fair's diagram as a fit) and the velocity at
// which the tray weeps, and records the verdicts:
//   flooding approach FA above 1: error "Flooding limit reached", above eta:
//     warning "Flooding safe limit reached";
//   weeping approach WA below 1: error "Weeping limit reached", below 1/eta:
//     warning "Weeping safe limit reached".
// Calculating a rating without a target raises ErrorRunTime.

#include <string>

#include "vurex/flowsheet/RatingColumnTray.h"

class RatingColumnTraySieve : public RatingColumnTray {
 public:
  // Standard gravity used by the weeping correlation [m/s2].
  static constexpr double gravity = 9.806;

  RatingColumnTraySieve(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~RatingColumnTraySieve() override;

  const std::string& type() const override; // "RatingColumnTraySieve"
  // The rating; every output but kLm and kLM is overwritten.
  void calculate(int level) override;
  void setup() override {}
  void initializeNonPersistents() override {}
  ObjectiveNleAd* objective() override { return nullptr; }

  // The capacity factor of Fair's diagram [m/s] at the tray spacing H and
  // the flow parameter FLG.
  static Vurex::Value capacityFactor(const Vurex::Value& H, const Vurex::Value& FLG);
  // The hole-area factor at the relative free area phi.
  static Vurex::Value holeAreaFactor(const Vurex::Value& phi);
  // The flooding and weeping verdicts from the current FA, WA and eta.
  void judge();

  // --- quantities, in the order of registration (all outputs) ---------------------------
  // flow parameter [-]
  Quantity VUREX_ITEM(FLG, "Flow parameter", 0.0, "", Role::output);
  // gas velocity over the active area [m/s]
  Quantity VUREX_ITEM(Un, "Linear gas velocity based on active cross sectional area", 0.0, "m/s",
                      Role::output);
  // gas velocity at flood [m/s]
  Quantity VUREX_ITEM(Unflood, "Linear gas velocity at flood", 0.0, "m/s", Role::output);
  // gas velocity at weeping [m/s]
  Quantity VUREX_ITEM(Unweep, "Linear gas velocity at gas maldistribution or weeping condition",
                      0.0, "m/s", Role::output);
  // flooding approach [-]
  Quantity VUREX_ITEM(FA, "Flooding approach", 0.0, "", Role::output);
  // weeping approach [-]
  Quantity VUREX_ITEM(WA, "Weeping approach", 0.0, "", Role::output);
};
