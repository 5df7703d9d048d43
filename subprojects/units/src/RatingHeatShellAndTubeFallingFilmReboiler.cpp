// RatingHeatShellAndTubeFallingFilmReboiler: geometry, shell side, tube side, overall coefficient.

#include "vurex/units/RatingHeatShellAndTubeFallingFilmReboiler.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// Joins a condensing shell side to falling-film boiling tubes in one shell-and-tube rating. The
// class adds no equations of its own here: it fixes which two sides are combined and the order in
// which their preparations run.
RatingHeatShellAndTubeFallingFilmReboiler::RatingHeatShellAndTubeFallingFilmReboiler(
    Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : ShellAndTube(defaults, id, store, parent, root),
      ShellCondensing(defaults, id, store, parent, root),
      TubesFallingFilmBoiling(defaults, id, store, parent, root) {
  constexpr const char* self =
      "RatingHeatShellAndTubeFallingFilmReboiler::RatingHeatShellAndTubeFallingFilmReboiler";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

RatingHeatShellAndTubeFallingFilmReboiler::~RatingHeatShellAndTubeFallingFilmReboiler() = default;

void RatingHeatShellAndTubeFallingFilmReboiler::preCalculate() {
  constexpr const char* self = "RatingHeatShellAndTubeFallingFilmReboiler::preCalculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // Geometry goes first, ahead of the two sides that work within it.
    calculateGeometry();
    ShellCondensing::preCalculate();
    TubesFallingFilmBoiling::preCalculate();
    // Last, since an overall coefficient combines the results of both sides. An exception in an
    // earlier step skips this one.
    ShellAndTube::preCalculate();
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}
