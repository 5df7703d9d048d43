#pragma once
// BiogasCase: what the biogas plants and the two-step upgrading cases share
// beyond CaseFlowSheet: the combustion air and efficiency of the engine,
// the set-points of the intercooled compressor COMPR, the modules' CO2 and
// methane permeances and areas, the first estimate of the torn permeate
// PERMB, and the user equations that split a total area between GMA and GMB
// by a ratio and tie each module's methane permeance to its CO2 permeance
// by a selectivity.

#include "cases/CaseConventions.h"
#include "cases/FuelPower.h"

#include <string>

class BiogasCase : public CaseFlowSheet {
 public:
  ~BiogasCase() override;

 protected:
  BiogasCase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);

  // AirToICE: 1 atm, 293.15 K, 10000 kg/h of humid air by mass flow and
  // mole fractions (O2, N2, H2O, CO2); then the engine's efficiency 0.35.
  void specifyEngineAir(const char* caller);
  // COMPR: outlet pressure `pressure` [bar], 313.15 K, theta 0.8, etaM 0.9,
  // etaE 1.
  void setCompressor(double pressure);
  // The CO2 permeance 100 GPU, the methane permeance `methane` GPU and the
  // area `area` [m2] of `module`.
  void setModule(const std::string& module, double methane, double area);
  // PERMB: 1 bar, 298.15 K, `flow` kmol/h of 90 % CO2 and 10 % CH4, its
  // total phase recalculated.
  void specifyRecycleEstimate(const char* caller, double flow);
  // GMA.A and GMB.A from `area` in the ratio `ratio` (GMB to GMA); each
  // module's methane permeance as its CO2 permeance over `selectivity`.
  void addAreaSplitAndSelectivity(AssignmentPosition& position, const Vurex::Value& area,
                                  const Vurex::Value& ratio, const Vurex::Value& selectivity);
  // The fuel power [W] of `tag` by `table`, filled with methane when empty.
  Vurex::Value fuelPowerBy(HeatingValues& table, const std::string& tag);
};
