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
  Quantity H;     // "H": tray spacing [m], input
  Quantity lw;    // "lw": weir length [m], input
  Quantity hw;    // "hw": weir height [m], input
  Quantity hcl;   // "hcl": skirt clearance [m], input
  Quantity d;     // "d": hole diameter [m], input
  Quantity p;     // "p": hole pitch [m], input
  Quantity theta; // "theta": angle a weir chord subtends at the axis [rad], output
  Quantity Ad;    // "Ad": one downcomer's area [m2], output
  Quantity Ah;    // "Ah": hole area [m2], output
  Quantity Aac;   // "Aac": active area [m2], output
  Quantity lL;    // "lL": liquid flow path length [m], output
  Quantity phi;   // "phi": relative free area [-], output

 private:
  // Errors for the combinations of design data no tray can have.
  bool geometryPossible();
};
