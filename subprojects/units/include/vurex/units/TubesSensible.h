#pragma once
// TubesSensible: the tube side of a shell-and-tube rating whose fluid is
// heated or cooled without a change of phase.
//
// Properties come from the tube outlet's "Lphase", else its "Xphase", else
// its total phase; flows and density from the inlet's total phase. U1 =
// Nu_1 k / di with Nu_1 by the correlation option ("PetukhovKirilov",
// "DittusBoelter", "SiederTate"), each warning outside its range; the
// pressure drop is friction over all passes plus the static head.
// deltaP_A1 is kept for the store but not computed.

#include "vurex/persistency/Type.h"
#include "vurex/units/ShellAndTube.h"

namespace Phase {
class MassMolarProperties;
}

class TubesSensible : public virtual ShellAndTube {
 public:
  // U1 is computed here: an output.
  TubesSensible(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~TubesSensible() override;

  void preCalculate() override;

  // Reynolds number [-]
  Quantity VUREX_ITEM(Re_1, "Reynolds number", 1.0, "", Role::output);
  // Prandtl number [-]
  Quantity VUREX_ITEM(Pr_1, "Prandtl number", 1.0, "", Role::output);
  // Darcy friction factor [-]
  Quantity VUREX_ITEM(f, "friction factor", 1.0, "");
  // Nusselt number [-]
  Quantity VUREX_ITEM(Nu_1, "Nusselt number", 1.0, "", Role::output);
  // superficial velocity [m/s]
  Quantity VUREX_ITEM(v_1, "Superficial velocity", 1.0, "m/s", Role::output);
  // acceleration pressure drop [Pa], not computed
  Quantity VUREX_ITEM(deltaP_A1, "Acceleration pressure drop", 1.0, "Pa", Role::output,
                      Sign::difference);
  // static head [Pa]
  Quantity VUREX_ITEM(deltaP_G1, "Gravitational pressure drop", 1.0, "Pa", Role::output,
                      Sign::difference);
  // friction [Pa]
  Quantity VUREX_ITEM(deltaP_F1, "Frictional pressure drop", 1.0, "Pa", Role::output,
                      Sign::difference);
  // total [Pa]
  Quantity VUREX_ITEM(deltaP_1, "Total pressure drop", 1.0, "Pa", Role::output, Sign::difference);
  // inlet density [kg/m3]
  Quantity VUREX_ITEM(rho1, "Density", 1.0, "kg/m3", Role::output);
  String VUREX_ITEM(correlation, "Heat transfer correlation", "PetukhovKirilov");

  // The phase of `stream` the tube-side properties come from: "Lphase",
  // else "Xphase", else "Tphase" (ErrorDynamicCast naming `caller` when it
  // has no properties).
  static Phase::MassMolarProperties& propertyPhase(Stream& stream, const char* caller);
};
