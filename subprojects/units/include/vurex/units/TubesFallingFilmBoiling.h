#pragma once
// TubesFallingFilmBoiling: the tube side of a shell-and-tube rating in
// which a liquid film runs down the tubes and evaporates (a falling-film
// reboiler).
//
// U1 = Ky_L1 * (rho^2 g k^3 / mu^2)^(1/3): the Kunz-Yerazunis reading at the
// film Reynolds and Prandtl numbers of the outlet liquid ("Lphase", else
// "Xphase", which must be a liquid), carrying no derivatives of its own.
// The pressure drop is the vapour's: acceleration of the vapour produced
// plus Darcy friction on the mean dynamic pressure; below 1e-5 kg/s of
// outlet vapour both are 0 and Re_V1 keeps its last value. slip is kept for
// the store but not computed.

#include "vurex/units/ShellAndTube.h"

class TubesFallingFilmBoiling : public virtual ShellAndTube {
 public:
  TubesFallingFilmBoiling(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~TubesFallingFilmBoiling() override;

  // U1 becomes an output, and the own quantities but Re_V1.
  void setup() override;
  void preCalculate() override;

  Quantity Re_L1;     // "Re_L1": film Reynolds number [-]
  Quantity Pr_L1;     // "Pr_L1": film Prandtl number [-]
  Quantity Ky_L1;     // "Ky_L1": Kunz-Yerazunis reading [-], no derivatives
  Quantity Re_V1;     // "Re_V1": vapour Reynolds number [-]
  Quantity deltaP_A1; // "deltaP_A1": acceleration [Pa]
  Quantity deltaP_V1; // "deltaP_V1": vapour friction [Pa]
  Quantity deltaP_1;  // "deltaP_1": total [Pa]
  Quantity slip;      // "slip": not computed
};
