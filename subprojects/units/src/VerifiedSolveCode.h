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
// is within TOLF of the scale a simultaneous answer judges it by
// (ObjectiveNleAd::residualScale), so that both routes judge it alike: the
// magnitude of the terms of a residual in physical units (an exchanger's
// balance), 1 for the relative or logarithmic ones, none for an outlet's
// K-value of a component the outlet holds none of, which decides nothing
// there (as in the outlet's own flash verdict) unless it is no finite
// number. The last residuals, where the unit solves equilibrium rates, are
// the equilibria of its reactions: each is met within its own tolerance
// (equilibriumMiss), as a drum's are (a component nearly used up keeps its
// logarithm's round-off above TOLF). Any other code is returned as it is.

#include "EquilibriumReactions.h"

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/core/ObjectiveNleInterface.h"
#include "vurex/core/SolverNleInterface.h"
#include "vurex/core/SolverNleRecipes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Vurex::Units {

// Whether each residual at the solver's final point, evaluated afresh, is
// within its tolerance; the last ones, of `equilibria` (equilibriaOf's
// result), are left out unless `withEquilibria`. The scales are read after
// the evaluation, which updates them.
inline bool residualsMet(SolverNleRecipes& solver,
                         const std::vector<ReactionEquilibrium*>& equilibria, bool withEquilibria) {
  ObjectiveNleInterface& objective = *solver.objective();
  // The solver left its unknowns unscaled.
  objective.scalex(solver.x());
  solver.calculateF();
  objective.unscalex(solver.x());
  const int firstEquilibrium = solver.size() - countOf(equilibria);
  const std::vector<double> scales =
      residualScalesOf(dynamic_cast<const ObjectiveNleAd*>(&objective), firstEquilibrium);
  const ResidualMaximum largest =
      largestScaledMagnitudeOrNaN(solver.F(), scales.data(), firstEquilibrium);
  if (!(largest.magnitudeOrInfinity() <= solver.TOLF())) return false;
  return !withEquilibria || equilibriumMiss(equilibria).empty();
}

inline int verifiedSolveCode(SolverNleRecipes& solver, int code,
                             const std::vector<ReactionEquilibrium*>& equilibria = {}) {
  if (code >= 0 || solver.size() == 0) return code;
  return residualsMet(solver, equilibria, true) ? 0 : code;
}

// A unit's own solve that holds the rates of `equilibria` (equilibriaOf's
// result) among its unknowns, judged at its final point: the first
// equilibrium missed (equilibriumMiss), "" where each is met. Where every
// other residual is met, the solver's result stands for no more than its
// steps at the round-off of a rate that nearly uses up a reactant (down to
// its iteration limit): `code` is taken back to 0, and a miss is the unit's
// one error.
inline std::string judgeSolvedEquilibria(SolverNleRecipes& solver,
                                         const std::vector<ReactionEquilibrium*>& equilibria,
                                         int& code) {
  if (solver.size() == 0) return {};
  const bool othersMet = residualsMet(solver, equilibria, false);
  std::string miss = equilibriumMiss(equilibria);
  if (othersMet) code = 0;
  return miss;
}

} // namespace Vurex::Units
