// RatingHeatShellAndTubeRecovery: geometry, shell side, tube side, overall coefficient.

#include "vurex/units/RatingHeatShellAndTubeRecovery.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// Rates an exchanger with sensible heat transfer on both sides, so neither the shell nor the tube
// model is a condensing or boiling one. It only combines the two side models with the common
// shell-and-tube part and runs their preparations in order.
RatingHeatShellAndTubeRecovery::RatingHeatShellAndTubeRecovery(Defaults defaults, int id,
                                                               Persistency* store, Node* parent,
                                                               Node* root)
    : ShellAndTube(defaults, id, store, parent, root),
      ShellSensible(defaults, id, store, parent, root),
      TubesSensible(defaults, id, store, parent, root) {
  constexpr const char* self = "RatingHeatShellAndTubeRecovery::RatingHeatShellAndTubeRecovery";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

RatingHeatShellAndTubeRecovery::~RatingHeatShellAndTubeRecovery() = default;

void RatingHeatShellAndTubeRecovery::preCalculate() {
  constexpr const char* self = "RatingHeatShellAndTubeRecovery::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // Called once for both sides, before either of them is prepared.
    calculateGeometry();
    ShellSensible::preCalculate();
    TubesSensible::preCalculate();
    // The common part closes the sequence, because the overall coefficient needs the shell and the
    // tube side already worked out.
    ShellAndTube::preCalculate();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
