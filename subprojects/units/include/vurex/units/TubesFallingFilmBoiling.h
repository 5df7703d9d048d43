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
  // U1 is computed here: an output.
  TubesFallingFilmBoiling(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~TubesFallingFilmBoiling() override;

  void preCalculate() override;

  // film Reynolds number [-]
  Quantity VUREX_ITEM(Re_L1, "Terminal Reynolds number of the boiling film", 1.0, "", Role::output);
  // film Prandtl number [-]
  Quantity VUREX_ITEM(Pr_L1, "Terminal Prandtl number of the boiling film", 1.0, "", Role::output);
  // Kunz-Yerazunis reading [-], no derivatives
  Quantity VUREX_ITEM(Ky_L1, "Kunz-Yerazunis diagram reading", 1.0, "", Role::output);
  // vapour Reynolds number [-]
  Quantity VUREX_ITEM(Re_V1, "Reynolds number based on vapor only flow and physical properties",
                      1.0, "");
  // acceleration [Pa]
  Quantity VUREX_ITEM(deltaP_A1, "Acceleration pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
  // vapour friction [Pa]
  Quantity VUREX_ITEM(deltaP_V1, "Vapor-phase pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
  // total [Pa]
  Quantity VUREX_ITEM(deltaP_1, "Total pressure drop", 0.0, "Pa", Role::output, Sign::difference);
  // not computed
  Quantity VUREX_ITEM(slip, "ratio of the average vapor and liquid velocities", 1.0, "",
                      Role::output);
};
