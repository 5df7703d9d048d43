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

  // --- Model ----------------------------------------------------------------------
  // The input flags of de, s, L, h and the output flags of di, At, theta,
  // ed, V.
  void setup() override;

  // di, At, theta, ed and V from the inputs, in that order.
  void calculateGeometry();

  Quantity de;    // "de": external diameter [m]
  Quantity s;     // "s": wall thickness [m]
  Quantity L;     // "L": length [m]
  Quantity h;     // "h": elevation, positive ascending [m]
  Quantity eps;   // "eps": roughness [m]
  Quantity di;    // "di": internal diameter [m]
  Quantity At;    // "At": cross-section [m2]
  Quantity theta; // "theta": inclination, positive ascending [rad]
  Quantity ed;    // "ed": relative roughness [-]
  Quantity V;     // "V": volume [m3]
};
