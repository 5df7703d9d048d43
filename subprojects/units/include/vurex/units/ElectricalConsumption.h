#pragma once
// ElectricalConsumption: the electrical data of a unit driven by an electric
// motor (compressors, pumps): electrical power We, supply voltage V, power
// factor cosphi and the line current i of the three-phase relation
//   We = sqrt(3) V i cosphi.
// A mix-in over a virtual Model: the deriving unit builds the Model part and
// supplies the Model operations; the four quantities are the unit's own
// (stored, printed and addressed by tag like its other quantities). The unit
// writes We during its calculation and then calls
// calculateElectricalConsumption.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"

class ElectricalConsumption : public virtual Model {
 public:
  // --- construction -------------------------------------------------------------
  // The four quantities, registered as cosphi, We, V, i; the first three are
  // inputs, i an output. The Model part is the deriving unit's.
  ElectricalConsumption();
  ~ElectricalConsumption() override;

  // i = We / (V cosphi sqrt(3)) [A]. V cosphi = 0 leaves no current
  // defined: i = 0 A and the error "zero voltage or power factor, current
  // undefined" is recorded on the unit.
  void calculateElectricalConsumption();

  // power factor
  Quantity VUREX_ITEM(cosphi, "cosine of phi", 0.9, "", Role::input, Range::fraction);
  // electrical power, W
  Quantity VUREX_ITEM(We, "Electrical power", 1.0, "W", Role::input);
  // voltage, V
  Quantity VUREX_ITEM(V, "Voltage", 380.0, "V", Role::input, Range::positive);
  // current, A
  Quantity VUREX_ITEM(i, "Current", 0.0, "A", Role::output);
};
