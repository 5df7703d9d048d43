// Electrical consumption of motor-driven units.

#include "vurex/units/ElectricalConsumption.h"

#include "vurex/utility/CallerTrail.h"

#include <cmath>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Never the most derived class (it leaves Model's operations open), so it
// does not build the virtual Model part.
ElectricalConsumption::ElectricalConsumption()
    : cosphi("cosphi", "cosine of phi", 0.9, "", this),
      We("We", "Electrical power", 1.0, "W", this), V("V", "Voltage", 380.0, "V", this),
      i("i", "Current", 0.0, "A", this) {
  constexpr const char* self = "ElectricalConsumption::ElectricalConsumption";
  withCallerTrail(self, [&] {
    addQuantity(cosphi);
    addQuantity(We);
    addQuantity(V);
    addQuantity(i);
  });
  cosphi.setInput();
  We.setInput();
  V.setInput();
  i.setOutput();
}

ElectricalConsumption::~ElectricalConsumption() = default;

void ElectricalConsumption::calculateElectricalConsumption() {
  constexpr const char* self = "ElectricalConsumption::calculateElectricalConsumption";
  withCallerTrail(self, [&] {
    const Value apparent = V * cosphi;
    if (apparent.value() == 0.0) {
      i.clear();
      addError("zero voltage or power factor, current undefined");
      return;
    }
    i = We / (apparent * std::sqrt(3.0));
  });
}
