#pragma once
// The tolerances of a unit's own Newton solve (its reactions' equilibria,
// its heat exchange), alike in every unit that has one: ALF, TOLX and TOLF;
// TOLMIN keeps the solver's own.

#include "vurex/core/SolverNleInterface.h"

namespace Vurex::Units {

inline void setUnitSolverTolerances(SolverNleInterface& solver) {
  constexpr double ALF = 1e-8;
  constexpr double TOLX = 1e-10;
  constexpr double TOLF = 1e-11;
  constexpr double keepTOLMIN = 0.0;
  solver.setTolerances(ALF, TOLX, TOLF, keepTOLMIN);
}

} // namespace Vurex::Units
