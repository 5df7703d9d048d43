#pragma once
// Upgrading: the biogas plant with two-step membrane upgrading and an
// internal combustion engine. The tee TEE sends the share splitToIce of the
// clean biogas to the engine and the rest, mixed with the recycle PERMB, to
// the two-stage intercooled compressor COMPR and the one-side multi-stage
// modules GMA and GMB ("MembraneMulti12<Membrane12Cstr>"):
//
//   BiogasClean -> TEE -> BiogasCleanICE -> ICE -> FlueGas
//                  TEE -> BiogasCleanGM -> MIX -> LOWP -> COMPR -> HIGHP -> GMA
//   COMPR -> HIGHPLIQ (condensate)
//   GMA -> PERMA -> ICE        GMA -> RETEA -> GMB
//   GMB -> PERMB -> MIX (torn) GMB -> RETEB (upgraded biogas)
//   AirToICE -> ICE
//
// Nine user equations split the total area A between the modules in the
// ratio areaRatio (B to A), set both modules' methane permeance to the CO2
// permeance over the selectivity alfa, the tee's split to splitToIce, the
// compressor's pressure so that RETEB leaves at Pout, and the permeate sides
// and the raw biogas at Pin. The air flow stays as set.
//
// After every pass, per component i: recoveryMembrane[i] (RETEB's flow over
// BiogasCleanGM's), recoveryTotal[i] (over BiogasClean's) and purity[i]
// (RETEB's mole fraction; no band check); the compressor's consumption, the
// engine's production, the net power, the compressor's power per kmol of
// upgraded gas, and the clean biogas's fuel power LHVin as in Benchmark.

#include "cases/BiogasCase.h"

#include "vurex/persistency/TypeName.h"

#include <string>
#include <vector>

class Upgrading : public BiogasCase {
 public:
  Upgrading(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Upgrading() override;

  static constexpr const char* typeName = "Upgrading";
  const std::string& type() const override { return typeNameOf<Upgrading>(); }

  void setup() override;
  void makeUserEquations(AssignmentPosition& position) override;
  void post(int solutionMode, unsigned level) override;
  // The largest of 5 and the counts of GMA, GMB and COMPR.
  int sequential() const override;

  // The fuel power [W] of the stream `tag` by the case's heating values.
  Vurex::Value fuelPower(const std::string& tag);
  // The case's own table of heating values (methane only), filled when
  // found empty by fuelPower.
  static HeatingValues& heatingValues();

  // --- quantities, in the order of declaration --------------------------------------------
  // total area [m2], input
  Quantity VUREX_ITEM(A, "Total area", 1500.0, "m2", Role::none, Range::positive);
  // area of GMB over that of GMA [-], input
  Quantity VUREX_ITEM(areaRatio, "Ratio of A2 by A1", 4.0, "", Role::none, Range::positive);
  // CO2 over CH4 selectivity [-], input
  Quantity VUREX_ITEM(alfa, "Selectivity", 35.0, "", Role::none, Range::positive);
  // raw biogas pressure [bar], input
  Quantity VUREX_ITEM(Pin, "Raw biogas pressure", 1.2, "bar", Role::none, Range::positive);
  // upgraded biogas pressure [bar], input
  Quantity VUREX_ITEM(Pout, "Upgraded biogas pressure", 5.0, "bar", Role::none, Range::positive);
  // fraction of raw biogas to ICE [-], input
  Quantity VUREX_ITEM(splitToIce, "Fraction of raw biogas to ICE", 0.4, "", Role::none,
                      Range::share);
  // LHV-based thermal power input [W], output
  Quantity VUREX_ITEM(LHVin, "LHV-based thermal power input", 0.0, "W");
  std::vector<Quantity> recoveryMembrane; // "recoveryMembrane[i]", output
  std::vector<Quantity> recoveryTotal;    // "recoveryTotal[i]", output
  std::vector<Quantity> purityUpgraded;   // "purity[i]", output
  // compressor power [W], output
  Quantity VUREX_ITEM(powerConsumption, "Energy consumption", 0.0, "W");
  // engine power [W], output
  Quantity VUREX_ITEM(powerProduced, "Energy production", 0.0, "W");
  // net power [W], output
  Quantity VUREX_ITEM(power, "Net energy production", 0.0, "W");
  // compressor power per upgraded gas [J/kmol]
  Quantity VUREX_ITEM(specificPower, "Specific compressor power", 0.0, "J/kmol");
};
