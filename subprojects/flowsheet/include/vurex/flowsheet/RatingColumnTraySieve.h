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
  Quantity FLG;     // "FLG": flow parameter [-]
  Quantity Un;      // "Un": gas velocity over the active area [m/s]
  Quantity Unflood; // "Unflood": gas velocity at flood [m/s]
  Quantity Unweep;  // "Unweep": gas velocity at weeping [m/s]
  Quantity FA;      // "FA": flooding approach [-]
  Quantity WA;      // "WA": weeping approach [-]
};
