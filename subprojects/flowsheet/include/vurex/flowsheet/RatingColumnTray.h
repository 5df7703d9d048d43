#pragma once
// RatingColumnTray: a tray rating, with the tray's design data (spacing,
// weir, skirt clearance, holes) and the areas and lengths derived from them
// by the geometry step, which also warns of design data outside the usual
// ranges.

#include "vurex/flowsheet/RatingColumn.h"

class RatingColumnTray : public RatingColumn {
 public:
  RatingColumnTray(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~RatingColumnTray() override;

  // Ac, theta, Ad, Aac, lL, phi and Ah from the design data, then the range
  // warnings of the spacing, the weir, the clearance and the free area.
  // False, with an error naming the items and nothing computed, when no tray
  // can have the data: a weir length not below the diameter or a hole pitch
  // not above the hole diameter.
  bool calculateGeometry();
  // Also the spacing, the weir length, the skirt clearance and the holes'
  // diameter and pitch above 0, the weir height 0 or more.
  std::vector<InputBounds::PartBound> boundedInputs() const override;

  // --- quantities, in the order of registration ------------------------------------------
  // tray spacing [m], input
  Quantity VUREX_ITEM(H, "Tray spacing", 0.5, "m", Role::input);
  // weir length [m], input
  Quantity VUREX_ITEM(lw, "Weir length", 0.5, "m", Role::input);
  // weir height [m], input
  Quantity VUREX_ITEM(hw, "Weir height", 0.07, "m", Role::input);
  // skirt clearance [m], input
  Quantity VUREX_ITEM(hcl, "Skirt clearance", 0.05, "m", Role::input);
  // hole diameter [m], input
  Quantity VUREX_ITEM(d, "Hole or valve or bubble cap diameter", 0.01, "m", Role::input);
  // hole pitch [m], input
  Quantity VUREX_ITEM(p, "Hole or valve or bubble cap pitch", 0.02, "m", Role::input);
  // angle a weir chord subtends at the axis [rad], output
  Quantity VUREX_ITEM(theta, "Angle facing the weir", 0.0, "", Role::output);
  // one downcomer's area [m2], output
  Quantity VUREX_ITEM(Ad, "Single downcomer area", 0.0, "m2", Role::output);
  // hole area [m2], output
  Quantity VUREX_ITEM(Ah, "Hole or valve or bubble cap area", 0.0, "m2", Role::output);
  // active area [m2], output
  Quantity VUREX_ITEM(Aac, "Active cross sectional area of column", 0.0, "m2", Role::output);
  // liquid flow path length [m], output
  Quantity VUREX_ITEM(lL, "Length of liquid flow path", 0.0, "m", Role::output);
  // relative free area [-], output
  Quantity VUREX_ITEM(phi, "Relative free area", 0.0, "", Role::output);

 private:
  // Errors for the combinations of design data no tray can have.
  bool geometryPossible();
};
