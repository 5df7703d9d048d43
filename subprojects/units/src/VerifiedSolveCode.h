#pragma once
// The result code of a unit's own Newton solve, with the reservation of a
// solve that has in fact converged taken back.
//
// The solver tests max |F_i| against one absolute tolerance TOLF. A unit's
// first residual is a balance in its own units (W for a duty balance); once
// its terms are large, round-off keeps it above TOLF, the iteration stalls
// and ends with a negative code ("converged to a local minimum", "dubious
// convergence", "plateau") at the solution. The residuals at the final point
// are evaluated afresh (a rejected line-search trial may have left others in
// the solver) and the solve counts as converged, code 0, when each residual
// is within TOLF of its own scale: residual 0 of `firstScale` (the magnitude
// of the terms it is made of, at least 1), every other residual of 1 (they are
// relative or logarithmic). The last `equilibria` residuals, where the
// unit solves equilibrium rates, are the equilibria of its reactions: each
// is met within the flash's residual tolerance, as a drum's are (a component
// nearly used up keeps its logarithm's round-off above TOLF). Any other code
// is returned as it is.

#include "vurex/core/ObjectiveNleInterface.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/streams/FlashVerdict.h"

#include <algorithm>
#include <cmath>

namespace Vurex::Units {

// `firstScale` is read after the evaluation, which updates it.
inline int verifiedSolveCode(SolverNleRecipes& solver, int code, const double& firstScale,
                             int equilibria = 0) {
  if (code >= 0 || solver.size() == 0) return code;
  ObjectiveNleInterface& objective = *solver.objective();
  // The solver left its unknowns unscaled.
  objective.scalex(solver.x());
  solver.calculateF();
  objective.unscalex(solver.x());
  const double* F = solver.F();
  const int firstEquilibrium = solver.size() - equilibria;
  for (int i = 0; i < solver.size(); ++i) {
    const double scale = i == 0 ? std::max(firstScale, 1.0) : 1.0;
    const double tolerance =
        i >= firstEquilibrium ? FlashVerdict::residualTolerance : solver.TOLF() * scale;
    if (!(std::fabs(F[i]) <= tolerance)) return code;
  }
  return 0;
}

} // namespace Vurex::Units
