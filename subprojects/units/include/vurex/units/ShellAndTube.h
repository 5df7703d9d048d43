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

#include "vurex/persistency/TypeName.h"
#include "vurex/units/RatingHeat.h"

class HeatTransfer;
class Stream;

class ShellAndTube : public RatingHeat {
 public:
  static constexpr double pi = 3.141592653589793;

  // A and U become outputs; the geometry and the film coefficients are
  // inputs, the items derived from them outputs.
  ShellAndTube(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~ShellAndTube() override;

  // --- Model / RatingHeat ---------------------------------------------------------------
  static constexpr const char* typeName = "ShellAndTube";
  const std::string& type() const override { return typeNameOf<ShellAndTube>(); }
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

  // number of tubes [-]
  Quantity VUREX_ITEM(N, "Number of tubes", 1.0, "", Role::input);
  // number of passes [-]
  Quantity VUREX_ITEM(m, "Number of passes", 1.0, "", Role::input);
  // tube length [m]
  Quantity VUREX_ITEM(L, "Length of tubes", 1.0, "m", Role::input);
  // tube external diameter [m]
  Quantity VUREX_ITEM(de, "Tube external diameter", 25.0, "mm", Role::input);
  // tube thickness [m]
  Quantity VUREX_ITEM(s, "Tube thickness", 2.0, "mm", Role::input);
  // process side fouling resistance [m2*K/W]
  Quantity VUREX_ITEM(R1f, "Process side fouling thermal resistance", 0.0, "m2*K/W", Role::input);
  // utility side fouling resistance [m2*K/W]
  Quantity VUREX_ITEM(R2f, "Utility side fouling thermal resistance", 0.0, "m2*K/W", Role::input);
  // process (tube) side film coefficient [W/(m2*K)]
  Quantity VUREX_ITEM(U1, "Process side heat transfer coefficient", 300.0, "W/(m2*K)", Role::input);
  // utility (shell) side film coefficient [W/(m2*K)]
  Quantity VUREX_ITEM(U2, "Utility side heat transfer coefficient", 1000.0, "W/(m2*K)",
                      Role::input);
  // elevation, positive ascending [m]
  Quantity VUREX_ITEM(h, "Elevation positive for ascending", 0.0, "m");
  // roughness [m]
  Quantity VUREX_ITEM(eps, "Rugosity", 0.0457, "mm");
  // shell inner diameter [m]
  Quantity VUREX_ITEM(D, "Shell inner diameter", 1.0, "m", Role::input);
  // number of segmental baffles [-]
  Quantity VUREX_ITEM(b, "Number of segmental baffles", 0.0, "", Role::input);
  // fractional baffle cut [-]
  Quantity VUREX_ITEM(c, "Fractional baffle cut", 0.0, "", Role::input);
  // number of sealing strip pairs [-]
  Quantity VUREX_ITEM(ns, "Number of sealing strips pairs", 0.0, "", Role::input);
  // inlet nozzle diameter [m]
  Quantity VUREX_ITEM(d1, "Inner diameter of inlet nozzle", 0.1, "m", Role::input);
  // outlet nozzle diameter [m]
  Quantity VUREX_ITEM(d2, "Inner diameter of outlet nozzle", 0.1, "m", Role::input);
  // tube internal diameter [m]
  Quantity VUREX_ITEM(di, "Tube internal diameter", 21.0, "mm", Role::output);
  // flow cross-section of the tubes of one pass [m2]
  Quantity VUREX_ITEM(At, "Tubes total cross-section available for fluid flow", 1.0, "m2",
                      Role::output);
  // wall conductivity [W/(m*K)]
  Quantity VUREX_ITEM(km, "Thermal conductivity of the exchanger material", 1.0, "W/(m*K)",
                      Role::output);
  // wall resistance [m2*K/W]
  Quantity VUREX_ITEM(Rm, "Heat transfer resistance of the exchanger material", 1.0, "m2*K/W",
                      Role::output);
  // inclination [rad]
  Quantity VUREX_ITEM(theta, "Angle positive for ascending", 0.0, "", Role::output);
  // relative roughness [-]
  Quantity VUREX_ITEM(ed, "Adimensional rugosity", 1e-6, "", Role::output);

 protected:
  // The parent as a HeatTransfer unit (ErrorDynamicCast naming `caller`).
  HeatTransfer& heatTransfer_(const char* caller);
};
