#pragma once
// TubesBoiling: the tube side of a shell-and-tube rating in which a liquid
// boils while it rises through vertical tubes (a thermosiphon).
//
// U1 = E * UL1 + S * UNB1: the liquid's Dittus-Boelter coefficient raised by
// the enhancement factor E and Cooper's nucleate pool boiling coefficient
// (reduced pressure over the pseudo-critical pressure of the inlet mixture)
// lowered by the suppression factor S; without vapour U1 = UL1.
// The pressure drop is the Lockhart-Martinelli friction with Chisholm's
// constants, the separated-flow acceleration and the static head over the
// tube length, with the vapour holdup alfa_1 (1 - 1/phiL from the liquid
// multiplier) and the slip ratio; h is set to L.
// Out-of-range flows are not checked: the formulas give what they give.

#include "vurex/units/ShellAndTube.h"

namespace Phase {
class MassMolarProperties;
}

class TubesBoiling : public virtual ShellAndTube {
 public:
  // U1 is computed here and h set to L: outputs.
  TubesBoiling(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~TubesBoiling() override;

  // The two-phase friction multiplier and the vapour holdup: turbulent
  // liquid (ReL > 4000) phiL2 = 1 + C/Xtt + 1/Xtt^2 (C 20 or 10 by ReV >
  // 4000), holdup 1 - 1/sqrt(phiL2); else phiV2 = 1 + C Xtt + Xtt^2 (C 12
  // or 5), holdup 1 - Xtt/sqrt(phiV2).
  struct Multiplier {
    bool turbulentLiquid;
    double C;
    Vurex::Value phi2;
    Vurex::Value alfa;
  };
  static Multiplier multiplier(const Vurex::Value& ReL, const Vurex::Value& ReV,
                               const Vurex::Value& Xtt);
  // The separated-flow acceleration drop at the mass flux G [kg/(m2*s)],
  // quality x and holdup alfa, from the inlet density rhoIn.
  static Vurex::Value accelerationDrop(const Vurex::Value& G, const Vurex::Value& x,
                                       const Vurex::Value& alfa, const Vurex::Value& rhoL,
                                       const Vurex::Value& rhoV, const Vurex::Value& rhoIn);

  void preCalculate() override;

  // liquid-only Reynolds number [-]
  Quantity VUREX_ITEM(Re_L1, "Reynolds number based on liquid only flow and physical properties",
                      1.0, "", Role::output);
  // liquid Prandtl number [-]
  Quantity VUREX_ITEM(Pr_L1, "Prandlt number based on liquid physical properties", 1.0, "",
                      Role::output);
  // liquid forced-convection coefficient [W/m2/K]
  Quantity VUREX_ITEM(
      UL1, "liquid phase forced convection coefficient based on the liquid fraction of the flow",
      1.0, "W/m2/K", Role::output);
  // vapour mass quality [-]
  Quantity VUREX_ITEM(chi, "mass base vapor quality", 1.0, "", Role::output);
  // Martinelli parameter [-]
  Quantity VUREX_ITEM(Xtt, "Martinelli parameter", 1.0, "", Role::output);
  // latent heat [J/kg]
  Quantity VUREX_ITEM(hLG, "mass base latent heat of vaporization", 0.0, "J/kg", Role::output);
  // boiling number [-]
  Quantity VUREX_ITEM(Bo, "Boiling number", 1.0, "", Role::output);
  // enhancement factor [-]
  Quantity VUREX_ITEM(E, "convection enhancement factor", 1.0, "", Role::output);
  // suppression factor [-]
  Quantity VUREX_ITEM(S, "boiling suppression factor", 1.0, "", Role::output);
  // reduced pressure [-]
  Quantity VUREX_ITEM(Pr, "reduced pressure", 1.0, "", Role::output);
  // superficial vapour velocity [m/s]
  Quantity VUREX_ITEM(v_V1, "Superficial vapor velocity", 0.0, "m/s", Role::output);
  // superficial liquid velocity [m/s]
  Quantity VUREX_ITEM(v_L1, "Superficial liquid velocity", 0.0, "m/s", Role::output);
  // Froude number [-]
  Quantity VUREX_ITEM(Fr_V1, "Froude number for the liquid in the tubes", 1.0, "", Role::output);
  // vapour volume holdup [-]
  Quantity VUREX_ITEM(alfa_1, "Vapor volume holdup fraction", 1.0, "", Role::output);
  // nucleate pool boiling coefficient [W/m2/K]
  Quantity VUREX_ITEM(UNB1, "nucleate pool boiling coefficient", 1.0, "W/m2/K", Role::output);
  // vapour-only Reynolds number [-]
  Quantity VUREX_ITEM(Re_V1, "Reynolds number based on vapor only flow and physical properties",
                      1.0, "", Role::output);
  // acceleration [Pa]
  Quantity VUREX_ITEM(deltaP_A1, "Acceleration pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
  // static head [Pa]
  Quantity VUREX_ITEM(deltaP_G1, "Gravitational pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
  // two-phase friction [Pa]
  Quantity VUREX_ITEM(deltaP_VL1, "Two phase pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
  // total [Pa]
  Quantity VUREX_ITEM(deltaP_1, "Total pressure drop", 0.0, "Pa", Role::output, Sign::difference);
  // vapour over liquid velocity [-]
  Quantity VUREX_ITEM(slip, "ratio of the average vapor and liquid velocities", 1.0, "",
                      Role::output);
  // mean density by holdup [kg/m3]
  Quantity VUREX_ITEM(rho1, "Average density based on holdup", 0.0, "kg/m3", Role::output);

 private:
  // The pseudo-critical pressure of the inlet mixture (components with a
  // positive mole fraction that are not solid) [Pa].
  Vurex::Value pseudoCriticalPressure_(Stream& inlet);
  // The steps of preCalculate at the outlet's viscosities muL and muV.
  void boilingCoefficient_(HeatTransfer& unit, Stream& inlet, Stream& outlet,
                           Phase::MassMolarProperties& liquid, Phase::MassMolarProperties& vapour,
                           const Vurex::Value& muL, const Vurex::Value& muV);
  void twoPhaseDrop_(Stream& inlet, Stream& outlet, Phase::MassMolarProperties& liquid,
                     Phase::MassMolarProperties& vapour, const Vurex::Value& muV);
};
