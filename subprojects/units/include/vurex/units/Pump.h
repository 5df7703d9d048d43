#pragma once
// Pump: a flash drum (option "PT" by default) that also reports the power it
// takes:
//   Wf = deltaP mdot / rho   fluid power, mdot the mass flow of this
//                            calculation's feed, rho the feed's density
//   Wm = Wf / etaM           shaft power
//   We = Wm / etaE           electrical power, and the current i from it
//   cr = P(out) / deltaPMax  compression ratio over the lowest inlet pressure
// In the inlet-minus-outlet convention a pump that raises the pressure has
// a negative deltaP and so negative powers. Without flow the powers are 0;
// cr keeps its value while deltaPMax is 0 (a pump that never had an inlet).
// With no inlet the powers are evaluated from out1's present state (its
// density); with no out1 either they keep their values.
//
// The work done on the fluid, -Wf, enters its enthalpy (the drum's
// shaftWork_): with option "?H" the outlet's enthalpy flow is the feed's less
// duty plus -Wf; with the other options duty is the heat removed, the
// feed's enthalpy flow plus -Wf less the outlet's. energyBalance is the
// enthalpy flow in - out, duty + Wf. The feed's volume makes -Wf the
// integral of v dP at the feed's v: never below the work of a reversible
// compression (v falls with the pressure), never above what a reversible
// expansion gives. A pressure rise of a feed that holds vapour warns that it
// is a compressor's job.

#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/TypeName.h"
#include "vurex/units/ElectricalConsumption.h"
#include "vurex/units/FlashDrum.h"

class Pump : public ElectricalConsumption, public FlashDrum {
 public:
  Pump(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Pump() override;

  // --- Model ----------------------------------------------------------------------
  static constexpr const char* typeName = "Pump";
  static constexpr IconSpec icon{"Pump", 80.0, 85.0};
  const std::string& type() const override { return typeNameOf<Pump>(); }
  void calculate(int level) override; // go (1, level)
  // The input and output flags of the efficiencies and powers; the
  // reactions are not bound here.
  void setup() override;

  // --- VertexBase -------------------------------------------------------------------
  // FlashDrum::go, then the power chain and cr.
  void evaluate(int solutionMode, unsigned level) override;
  // duty + Wf [W].
  Vurex::Value energyBalance() override;

  // mechanical efficiency [-]
  Quantity VUREX_ITEM(etaM, "Mechanical efficiency", 0.9, "", Role::input, Range::fraction);
  // electrical efficiency [-]
  Quantity VUREX_ITEM(etaE, "Electrical efficiency", 0.9, "", Role::input, Range::fraction);
  // fluid density [kg/m3]
  Quantity VUREX_ITEM(rho, "Fluid density", 0.0, "kg/m3", Role::output);
  // fluid power [W]
  Quantity VUREX_ITEM(Wf, "Fluid power", 0.0, "W", Role::output);
  // shaft power [W]
  Quantity VUREX_ITEM(Wm, "Shaft power", 0.0, "W", Role::output);
  // compression ratio [-]
  Quantity VUREX_ITEM(cr, "Compression ratio", 1.0, "");

 protected:
  // -deltaP mdot / rho of the feed [W], 0 without feed.
  Vurex::Value workOnFluid_() override;

 private:
  void powers_();
  // The feed's density, or out1's without a feed [kg/m3].
  Vurex::Value feedDensity_();
};
