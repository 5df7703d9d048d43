#pragma once
// ColumnSection: one section of a distillation column, a cascade of
// equilibrium stages S[0] (top) ... S[n-1] (bottom) built as a MultiStage of
// two couples: couple 0 ("A") the vapour, rising from the feed FA at the
// bottom stage to the product A at the top, couple 1 ("B") the liquid,
// falling from the feed FB at the top stage to the product B at the bottom.
// The liquid is the reference couple, so the vapour streams A[1] ... A[n-1]
// between the stages are the ones torn ("A[i]bis").
//
// Ports: "in1" FA (vapour from below), "in2" FB (liquid from above), "out1"
// A (vapour to above), "out2" B (liquid to below).
//
// Besides the cascade the section offers what a column needs around it: the
// pressures of its stages from a linear profile, the hydraulic properties at
// its top and bottom (read by the tray ratings), and the check after every
// pass that each stage stayed adiabatic.

#include <string>

#include "vurex/flowsheet/MultiStage.h"
#include "vurex/persistency/Quantity.h"

class ColumnSection : public MultiStage {
 public:
  // "nStreams" 2, "referenceStream" 1 and "option[0]" "bottomtop" whatever
  // the creation settings say; every other setting reaches the cascade.
  ColumnSection(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ColumnSection() override;

  const std::string& type() const override; // "ColumnSection"

  // The fourteen properties from the states the feeds and products hold:
  // flows and densities from the total phases; surface tension and viscosity
  // of the liquid from "Lphase", else "Xphase", else "Tphase"; gas
  // viscosities from the total phases.
  void calculateProperties();
  // Stage i at P0 + i dP, S[0] at the top.
  void setPressureProfile(Vurex::Value P0, Vurex::Value dP);

  // The cascade's post, then the error "non-adiabatic equilibrium stage" for
  // every stage whose |duty| exceeds 1000 W.
  void post(int solutionMode, unsigned level) override;
  // The cascade's setup, then every stage an adiabatic "PH" flash (duty 0 W
  // as input).
  void setup() override;

  // Largest stage duty magnitude that still counts as adiabatic [W].
  static constexpr double adiabaticDutyBand = 1000.0;

  // --- quantities, in the order of registration (all outputs) ---------------------------
  // gas mass flow leaving the top [kg/s]
  Quantity VUREX_ITEM(Gtop, "Gas flow, top", 0.0, "kg/s", Role::output);
  // gas mass flow entering the bottom [kg/s]
  Quantity VUREX_ITEM(Gbtm, "Gas flow, bottom", 0.0, "kg/s", Role::output);
  // liquid mass flow entering the top [kg/s]
  Quantity VUREX_ITEM(Ltop, "Liquid flow, top", 0.0, "kg/s", Role::output);
  // liquid mass flow leaving the bottom [kg/s]
  Quantity VUREX_ITEM(Lbtm, "Liquid flow, bottom", 0.0, "kg/s", Role::output);
  // [kg/m3]
  Quantity VUREX_ITEM(rhoGtop, "Gas density, top", 0.0, "kg/m3", Role::output);
  // [kg/m3]
  Quantity VUREX_ITEM(rhoGbtm, "Gas density, bottom", 0.0, "kg/m3", Role::output);
  // [kg/m3]
  Quantity VUREX_ITEM(rhoLtop, "Liquid density, top", 0.0, "kg/m3", Role::output);
  // [kg/m3]
  Quantity VUREX_ITEM(rhoLbtm, "Liquid density, bottom", 0.0, "kg/m3", Role::output);
  // liquid surface tension [N/m]
  Quantity VUREX_ITEM(sigmaTop, "Surface tension, top", 0.0, "N/m", Role::output);
  // [N/m]
  Quantity VUREX_ITEM(sigmaBtm, "Surface tension, bottom", 0.0, "N/m", Role::output);
  // gas viscosity [Pa*s]
  Quantity VUREX_ITEM(etaGtop, "Gas viscosity, top", 0.0, "Pa*s", Role::output);
  // [Pa*s]
  Quantity VUREX_ITEM(etaGbtm, "Gas viscosity, bottom", 0.0, "Pa*s", Role::output);
  // liquid viscosity [Pa*s]
  Quantity VUREX_ITEM(etaLtop, "Liquid viscosity, top", 0.0, "Pa*s", Role::output);
  // [Pa*s]
  Quantity VUREX_ITEM(etaLbtm, "Liquid viscosity, bottom", 0.0, "Pa*s", Role::output);
};
