#pragma once
// The equilibrium reactions among a unit's embedded reactions, which add an
// unknown rate and a residual each to the unit's objective.

#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"

#include <algorithm>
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

} // namespace Vurex::Units
