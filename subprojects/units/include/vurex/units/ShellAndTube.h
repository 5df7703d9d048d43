#pragma once
// ShellAndTube: the geometry, wall and film coefficients of a shell-and-tube
// rating. Side 1 (process) flows in the tubes, side 2 (the HeatTransfer
// unit's own utility side) in the shell.
//
// calculateGeometry derives di, At, A, theta and ed from the inputs;
// preCalculate takes the wall conductivity from the parent unit's mean
// temperature and combines wall, fouling and film resistances into U. The
// side models (shell side, tube side) derive virtually from this class, so a
// combined rating holds one geometry and one pair of film coefficients; they
// reach the exchanger's four streams through in1, out1, in2 and out2, which
// the parent HeatTransfer unit sets in its go.

#include "vurex/units/RatingHeat.h"

class HeatTransfer;
class Stream;

class ShellAndTube : public RatingHeat {
 public:
  static constexpr double pi = 3.141592653589793;

  ShellAndTube(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ShellAndTube() override;

  // --- Model / RatingHeat ---------------------------------------------------------------
  const std::string& type() const override; // "ShellAndTube"
  // RatingHeat::setup; A and U become outputs; the geometry inputs and the
  // film coefficients inputs, the derived items outputs.
  void setup() override;
  // Tm, km, Rm and U := 1 / (Rm + R1f + R2f + 1/U2 + 1/U1) with the current
  // di (the geometry is not recomputed).
  void preCalculate() override;
  // Those of RatingHeat; the tube count and passes, lengths, diameters and
  // film coefficients above 0; the wall thickness and fouling 0 or more.
  std::vector<InputBounds::PartBound> boundedInputs() const override;

  // di, At, A, theta and ed from the inputs.
  void calculateGeometry();

  // The exchanger's streams as the parent unit's last go left them: tubes
  // (side 1) in and out, shell (side 2) in and out. The parent must be a
  // HeatTransfer (ErrorDynamicCast naming the accessor).
  Stream& in1();
  Stream& out1();
  Stream& in2();
  Stream& out2();

  Quantity N;     // "N": number of tubes [-]
  Quantity m;     // "m": number of passes [-]
  Quantity L;     // "L": tube length [m]
  Quantity de;    // "de": tube external diameter [m]
  Quantity s;     // "s": tube thickness [m]
  Quantity R1f;   // "R1f": process side fouling resistance [m2*K/W]
  Quantity R2f;   // "R2f": utility side fouling resistance [m2*K/W]
  Quantity U1;    // "U1": process (tube) side film coefficient [W/(m2*K)]
  Quantity U2;    // "U2": utility (shell) side film coefficient [W/(m2*K)]
  Quantity h;     // "h": elevation, positive ascending [m]
  Quantity eps;   // "eps": roughness [m]
  Quantity D;     // "D": shell inner diameter [m]
  Quantity b;     // "b": number of segmental baffles [-]
  Quantity c;     // "c": fractional baffle cut [-]
  Quantity ns;    // "ns": number of sealing strip pairs [-]
  Quantity d1;    // "d1": inlet nozzle diameter [m]
  Quantity d2;    // "d2": outlet nozzle diameter [m]
  Quantity di;    // "di": tube internal diameter [m]
  Quantity At;    // "At": flow cross-section of the tubes of one pass [m2]
  Quantity km;    // "km": wall conductivity [W/(m*K)]
  Quantity Rm;    // "Rm": wall resistance [m2*K/W]
  Quantity theta; // "theta": inclination [rad]
  Quantity ed;    // "ed": relative roughness [-]

 protected:
  // The parent as a HeatTransfer unit (ErrorDynamicCast naming `caller`).
  HeatTransfer& unit_(const char* caller);
};
