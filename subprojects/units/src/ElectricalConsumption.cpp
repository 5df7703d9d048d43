// Electrical consumption of motor-driven units.

#include "vurex/units/ElectricalConsumption.h"

#include "vurex/utility/CallerTrail.h"

#include <cmath>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Never the most derived class (it leaves Model's operations open), so it
// does not build the virtual Model part.
ElectricalConsumption::ElectricalConsumption() {}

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
