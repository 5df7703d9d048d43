// The rating base: required and excess area from the overall coefficient.

#include "vurex/units/RatingHeat.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Compares the area an exchanger has with the area its duty needs. The duty and mean temperature
// difference passed to the rating step give the required area, which the calculation step then
// divides into the actual area, so rating must come first.
RatingHeat::RatingHeat(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root) {
  constexpr const char* self = "RatingHeat::RatingHeat";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
}

RatingHeat::~RatingHeat() {
  constexpr const char* self = "RatingHeat::~RatingHeat";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

int RatingHeat::category() const {
  return 5;
}

std::vector<InputBounds::PartBound> RatingHeat::boundedInputs() const {
  return {{&U, InputBounds::Range::positive}, {&A, InputBounds::Range::positive}};
}

void RatingHeat::rate(const Value& duty, const Value& MTD) {
  constexpr const char* self = "RatingHeat::rate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The duty's sign does not matter: 100 kW either way with U 500 W/m2/K, Ft 1 and MTD 20 K
    // needs 10 m2.
    const Value product = U * Ft * MTD;
    Areq = fabs(duty / product);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void RatingHeat::calculate(int /*level*/) {
  constexpr const char* self = "RatingHeat::calculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  // A ratio, not a difference: A 12 m2 against Areq 10 m2 gives 1.2, and below 1 the area is too
  // small.
  withCallerTrail(self, [&] { excessArea = A / Areq; });
  VUREX_TRACE(verbosity_, 4, self, "Done");
  incrementCalculations();
}
