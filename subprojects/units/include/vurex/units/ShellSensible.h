#pragma once
// ShellSensible: the shell side of a shell-and-tube rating whose fluid is
// heated or cooled without a change of phase.
//
// On the means of the inlet and outlet phase properties: deltaP_2 by the
// zone method without the pitch and window clips; U2 from a tube-bank
// Nusselt number in four Reynolds ranges with a wall-Prandtl correction
// (the inlet phase at the mean of the two outlet temperatures), times the
// baffle-cut factor Jc, the leakage factor Jl, the fixed factors 1 and 0.9
// and the row factor Jr. Inlet and outlet must be of one phase type.

#include "vurex/units/ShellAndTube.h"
#include "vurex/units/ShellZoneMethod.h"

#include <utility>

class ShellSensible : public virtual ShellAndTube {
 public:
  // The velocities and correction factors of the film coefficient.
  struct Corrections {
    Vurex::Value w;    // velocity across the baffle spacing [m/s]
    Vurex::Value wmax; // velocity in the gap between tubes [m/s]
    Vurex::Value Re;   // Re_2, on de and wmax [-]
    Vurex::Value ReD;  // on D and w [-]
    Vurex::Value Jc;   // baffle cut
    Vurex::Value Jl;   // leakage
    Vurex::Value Jr;   // few tube rows
  };

  // U2 is computed here: an output.
  ShellSensible(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ShellSensible() override;

  // deltaP_2, then Re_2, Pr_2, Pr_w2, Nu_2 and U2.
  void preCalculate() override;

  Vurex::Units::ShellGeometry shellGeometry() const;

  // The correlation constants C and m at the Reynolds number Re_2.
  static std::pair<double, double> nusseltConstants(double Re);
  // C * Re^m * Pr^0.36 * (Pr / Prw)^0.25.
  static Vurex::Value nusselt(const Vurex::Value& Re, const Vurex::Value& Pr,
                              const Vurex::Value& Prw);
  // The factors of the geometry, the zone method's shell quantities and the
  // mean fluid.
  static Corrections corrections(const Vurex::Units::ShellGeometry& geometry,
                                 const Vurex::Units::ShellZoneResult& zones,
                                 const Vurex::Units::ShellFluid& fluid);

  // shell-side Reynolds number [-]
  Quantity VUREX_ITEM(Re_2, "Reynolds number at the shell side", 1.0, "", Role::output);
  // shell-side Prandtl number [-]
  Quantity VUREX_ITEM(Pr_2, "Prandtl number at the shell side", 1.0, "", Role::output);
  // Prandtl number at wall conditions [-]
  Quantity VUREX_ITEM(Pr_w2, "Prandtl number at the shell side wall conditions", 1.0, "",
                      Role::output);
  // shell-side Nusselt number [-]
  Quantity VUREX_ITEM(Nu_2, "Nusselt number at the shell side", 1.0, "", Role::output);
  // shell-side pressure drop [Pa]
  Quantity VUREX_ITEM(deltaP_2, "Shell-side pressure drop", 0.0, "Pa", Role::output,
                      Sign::difference);
};
