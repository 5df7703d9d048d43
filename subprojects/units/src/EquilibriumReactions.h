#pragma once
// The equilibrium reactions among a unit's embedded reactions, which add an
// unknown rate and a residual each to the unit's objective.

#include "vurex/streams/FlashVerdict.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/UnitSolverTolerances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace Vurex::Units {

// Per reaction, the reaction as an equilibrium reaction, or null.
inline std::vector<ReactionEquilibrium*> equilibriaOf(const std::vector<Reaction*>& reactions) {
  std::vector<ReactionEquilibrium*> equilibria(reactions.size(), nullptr);
  for (std::size_t k = 0; k < reactions.size(); ++k)
    equilibria[k] = dynamic_cast<ReactionEquilibrium*>(reactions[k]);
  return equilibria;
}

// The number of equilibrium reactions in equilibriaOf's result.
inline int countOf(const std::vector<ReactionEquilibrium*>& equilibria) {
  return static_cast<int>(
      std::count_if(equilibria.begin(), equilibria.end(), [](auto* r) { return r != nullptr; }));
}

// The tolerance `eq`'s residual is judged against on every route: the
// flash's residual tolerance, raised where one ulp of the rate moves the
// residual by more (UnitSolverTolerances::rateRounding of that change, by
// the rate's slope at the solve's last Jacobian). There no rate a double
// holds comes nearer the root than the rounding of the rate itself allows.
inline double equilibriumTolerance(const ReactionEquilibrium& eq) {
  const double rate = std::fabs(eq.conv.value());
  const double ulp = std::nextafter(rate, std::numeric_limits<double>::infinity()) - rate;
  return std::max(FlashVerdict::residualTolerance,
                  UnitSolverTolerances::rateRounding * eq.rateSlope() * ulp);
}

// The scale a simultaneous solve judges row `row` of a unit's `rows`
// residuals by (ObjectiveNleAd::residualScale) where it is the residual of
// one of `equilibria` (equilibriaOf's result), whose rows are the unit's
// last ones in their order: its equilibriumTolerance in flash residual
// tolerances, the simultaneous solve's own; 0 for any other row.
inline double equilibriumRowScale(const std::vector<ReactionEquilibrium*>& equilibria, unsigned row,
                                  unsigned rows) {
  const auto count = static_cast<unsigned>(countOf(equilibria));
  if (row >= rows || row + count < rows) return 0.0;
  unsigned k = rows - count;
  for (const ReactionEquilibrium* eq : equilibria) {
    if (eq == nullptr) continue;
    if (k++ == row) return equilibriumTolerance(*eq) / FlashVerdict::residualTolerance;
  }
  return 0.0;
}

// The first of `equilibria` (equilibriaOf's result) that the unit's present
// state misses, as " the equilibrium of reactions[k] missed by y (not within
// t)": its residual y (ReactionEquilibrium::calculateResidual) beyond its
// tolerance t (equilibriumTolerance), which a drum's and an exchanger's
// answers meet on every route; "" where each is met. The unit has
// calculated its reactions and their equilibria at that state.
inline std::string equilibriumMiss(const std::vector<ReactionEquilibrium*>& equilibria) {
  for (std::size_t k = 0; k < equilibria.size(); ++k) {
    const ReactionEquilibrium* eq = equilibria[k];
    if (eq == nullptr) continue;
    Value y;
    eq->calculateResidual(y);
    const double tolerance = equilibriumTolerance(*eq);
    if (std::fabs(y.value()) < tolerance) continue;
    std::ostringstream text;
    text << " the equilibrium of reactions[" << k << "] missed by " << y.value() << " (not within "
         << tolerance << ")";
    return text.str();
  }
  return {};
}

// The error of a unit whose state misses an equilibrium (equilibriumMiss's
// `miss`): the same words whichever route left it there.
inline std::string equilibriumFailure(const std::string& miss) {
  return "Equilibrium convergence failure;" + miss;
}

} // namespace Vurex::Units
