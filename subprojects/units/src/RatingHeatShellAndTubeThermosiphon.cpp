// RatingHeatShellAndTubeThermosiphon: geometry, shell side, tube side, overall coefficient.

#include "vurex/units/RatingHeatShellAndTubeThermosiphon.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// Rates a thermosiphon from a condensing shell side and boiling tubes. It supplies the combination
// and the calling order, while the calculations themselves belong to the base classes.
RatingHeatShellAndTubeThermosiphon::RatingHeatShellAndTubeThermosiphon(Defaults defaults, int id,
                                                                       Persistency* store,
                                                                       Node* parent, Node* root)
    : ShellAndTube(defaults, id, store, parent, root),
      ShellCondensing(defaults, id, store, parent, root),
      TubesBoiling(defaults, id, store, parent, root) {
  constexpr const char* self =
      "RatingHeatShellAndTubeThermosiphon::RatingHeatShellAndTubeThermosiphon";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

RatingHeatShellAndTubeThermosiphon::~RatingHeatShellAndTubeThermosiphon() = default;

void RatingHeatShellAndTubeThermosiphon::preCalculate() {
  constexpr const char* self = "RatingHeatShellAndTubeThermosiphon::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // Both sides share this geometry, so it must be current before they run; a changed dimension
    // takes effect at the next preparation.
    calculateGeometry();
    ShellCondensing::preCalculate();
    TubesBoiling::preCalculate();
    // Kept after the shell and tube steps: run earlier, it would form the overall coefficient from
    // the previous run's side results.
    ShellAndTube::preCalculate();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
