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
  Quantity de{this, "de", "External diameter", 50.0, "mm", Role::input, Range::positive};
  // wall thickness [m]
  Quantity s{this, "s", "thickness", 5.0, "mm", Role::input, Range::nonNegative};
  // length [m]
  Quantity L{this, "L", "Length", 10.0, "m", Role::input, Range::positive};
  // elevation, positive ascending [m]
  Quantity h{this, "h", "Elevation positive for ascending", 0.0, "m", Role::input};
  // roughness [m]
  Quantity eps{this, "eps", "Rugosity", 0.0457, "mm", Role::none, Range::nonNegative};
  // internal diameter [m]
  Quantity di{this, "di", "Internal diameter", 40.0, "mm", Role::output};
  // cross-section [m2]
  Quantity At{this, "At", "Cross-section area", 1.0, "m2", Role::output};
  // inclination, positive ascending [rad]
  Quantity theta{this, "theta", "Angle positive for ascending", 0.0, "", Role::output};
  // relative roughness [-]
  Quantity ed{this, "ed", "Adimensional rugosity", 1e-6, "", Role::output};
  // volume [m3]
  Quantity V{this, "V", "Volume", 0.0, "m3", Role::output};
};
