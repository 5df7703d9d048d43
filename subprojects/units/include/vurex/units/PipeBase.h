#pragma once
// PipeBase: the geometry of a straight pipe, a mix-in over a virtual Model
// (the deriving unit builds the Model part and supplies its operations).
//
// From the external diameter de, the wall thickness s, the length L, the
// elevation h (positive ascending) and the roughness eps:
//   di = de - 2 s, At = pi di^2 / 4, theta = atan(h / L) [rad],
//   ed = eps / di, V = At L.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"

class PipeBase : public virtual Model {
 public:
  // The ten quantities, registered in the order of the members below.
  PipeBase();
  ~PipeBase() override;

  // di, At, theta, ed and V from the inputs, in that order.
  void calculateGeometry();

  // external diameter [m]
  Quantity VUREX_ITEM(de, "External diameter", 50.0, "mm", Role::input, Range::positive);
  // wall thickness [m]
  Quantity VUREX_ITEM(s, "thickness", 5.0, "mm", Role::input, Range::nonNegative);
  // length [m]
  Quantity VUREX_ITEM(L, "Length", 10.0, "m", Role::input, Range::positive);
  // elevation, positive ascending [m]
  Quantity VUREX_ITEM(h, "Elevation positive for ascending", 0.0, "m", Role::input);
  // roughness [m]
  Quantity VUREX_ITEM(eps, "Rugosity", 0.0457, "mm", Role::none, Range::nonNegative);
  // internal diameter [m]
  Quantity VUREX_ITEM(di, "Internal diameter", 40.0, "mm", Role::output);
  // cross-section [m2]
  Quantity VUREX_ITEM(At, "Cross-section area", 1.0, "m2", Role::output);
  // inclination, positive ascending [rad]
  Quantity VUREX_ITEM(theta, "Angle positive for ascending", 0.0, "", Role::output);
  // relative roughness [-]
  Quantity VUREX_ITEM(ed, "Adimensional rugosity", 1e-6, "", Role::output);
  // volume [m3]
  Quantity VUREX_ITEM(V, "Volume", 0.0, "m3", Role::output);
};
