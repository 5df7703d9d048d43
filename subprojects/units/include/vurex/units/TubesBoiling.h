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

class TubesBoiling : public virtual ShellAndTube {
 public:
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

  // U1 and h become outputs, and the 22 own quantities.
  void setup() override;
  void preCalculate() override;

  Quantity Re_L1;      // "Re_L1": liquid-only Reynolds number [-]
  Quantity Pr_L1;      // "Pr_L1": liquid Prandtl number [-]
  Quantity UL1;        // "UL1": liquid forced-convection coefficient [W/m2/K]
  Quantity chi;        // "chi": vapour mass quality [-]
  Quantity Xtt;        // "Xtt": Martinelli parameter [-]
  Quantity hLG;        // "hLG": latent heat [J/kg]
  Quantity Bo;         // "Bo": boiling number [-]
  Quantity E;          // "E": enhancement factor [-]
  Quantity S;          // "S": suppression factor [-]
  Quantity Pr;         // "Pr": reduced pressure [-]
  Quantity v_V1;       // "v_V1": superficial vapour velocity [m/s]
  Quantity v_L1;       // "v_L1": superficial liquid velocity [m/s]
  Quantity Fr_V1;      // "Fr_V1": Froude number [-]
  Quantity alfa_1;     // "alfa_1": vapour volume holdup [-]
  Quantity UNB1;       // "UNB1": nucleate pool boiling coefficient [W/m2/K]
  Quantity Re_V1;      // "Re_V1": vapour-only Reynolds number [-]
  Quantity deltaP_A1;  // "deltaP_A1": acceleration [Pa]
  Quantity deltaP_G1;  // "deltaP_G1": static head [Pa]
  Quantity deltaP_VL1; // "deltaP_VL1": two-phase friction [Pa]
  Quantity deltaP_1;   // "deltaP_1": total [Pa]
  Quantity slip;       // "slip": vapour over liquid velocity [-]
  Quantity rho1;       // "rho1": mean density by holdup [kg/m3]

 private:
  // The pseudo-critical pressure of the inlet mixture (components with a
  // positive mole fraction that are not solid) [Pa].
  Vurex::Value pseudoCriticalPressure_(Stream& inlet);
};
