#pragma once
// The equilibrium reactions among a unit's embedded reactions, which add an
// unknown rate and a residual each to the unit's objective.

#include "vurex/streams/FlashVerdict.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"

#include <algorithm>
#include <cmath>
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

// The first of `equilibria` (equilibriaOf's result) that the unit's present
// state misses, as " the equilibrium of reactions[k] missed by y (not within
// t)": its residual y (ReactionEquilibrium::calculateResidual) beyond the
// flash's residual tolerance t, which a drum's and an exchanger's answers
// meet on every route; "" where each is met. The unit has calculated its
// reactions and their equilibria at that state.
inline std::string equilibriumMiss(const std::vector<ReactionEquilibrium*>& equilibria) {
  for (std::size_t k = 0; k < equilibria.size(); ++k) {
    const ReactionEquilibrium* eq = equilibria[k];
    if (eq == nullptr) continue;
    Value y;
    eq->calculateResidual(y);
    if (std::fabs(y.value()) < FlashVerdict::residualTolerance) continue;
    std::ostringstream text;
    text << " the equilibrium of reactions[" << k << "] missed by " << y.value() << " (not within "
         << FlashVerdict::residualTolerance << ")";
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
