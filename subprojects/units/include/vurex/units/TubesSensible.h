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
  TubesSensible(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~TubesSensible() override;

  // U1 becomes an output, and the own quantities but f.
  void setup() override;
  void preCalculate() override;

  Quantity Re_1;      // "Re_1": Reynolds number [-]
  Quantity Pr_1;      // "Pr_1": Prandtl number [-]
  Quantity f;         // "f": Darcy friction factor [-]
  Quantity Nu_1;      // "Nu_1": Nusselt number [-]
  Quantity v_1;       // "v_1": superficial velocity [m/s]
  Quantity deltaP_A1; // "deltaP_A1": acceleration pressure drop [Pa], not computed
  Quantity deltaP_G1; // "deltaP_G1": static head [Pa]
  Quantity deltaP_F1; // "deltaP_F1": friction [Pa]
  Quantity deltaP_1;  // "deltaP_1": total [Pa]
  Quantity rho1;      // "rho1": inlet density [kg/m3]
  String correlation; // "correlation"

  // The phase of `stream` the tube-side properties come from: "Lphase",
  // else "Xphase", else "Tphase" (ErrorDynamicCast naming `caller` when it
  // has no properties).
  static Phase::MassMolarProperties& propertyPhase(Stream& stream, const char* caller);
};
