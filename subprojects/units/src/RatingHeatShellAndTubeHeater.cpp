// RatingHeatShellAndTubeHeater: geometry, shell side, tube side, overall coefficient.

#include "vurex/units/RatingHeatShellAndTubeHeater.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// Rates a shell-and-tube heater by pairing a condensing shell side with tubes whose fluid changes
// temperature without boiling. What is specific to it is this choice of sides and the sequence of
// their preparation.
RatingHeatShellAndTubeHeater::RatingHeatShellAndTubeHeater(Defaults defaults, int id,
                                                           Persistency* store, Node* parent,
                                                           Node* root)
    : ShellAndTube(defaults, id, store, parent, root),
      ShellCondensing(defaults, id, store, parent, root),
      TubesSensible(defaults, id, store, parent, root) {
  constexpr const char* self = "RatingHeatShellAndTubeHeater::RatingHeatShellAndTubeHeater";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

RatingHeatShellAndTubeHeater::~RatingHeatShellAndTubeHeater() = default;

void RatingHeatShellAndTubeHeater::preCalculate() {
  constexpr const char* self = "RatingHeatShellAndTubeHeater::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    calculateGeometry();
    // The qualified names pick each base's own version; an unqualified call would enter this
    // override again without end.
    ShellCondensing::preCalculate();
    TubesSensible::preCalculate();
    // Must follow both sides, whose results the overall coefficient is made from.
    ShellAndTube::preCalculate();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
