#pragma once
// The tests' access to the inner steps of HtuNtu: the packing lookup, the
// packed-bed correlations, the starting value of the loading point and the
// objectives and solvers of the loading and flooding points.

#include "vurex/units/HtuNtu.h"

struct HtuNtuTestAccess {
  static void setPacking(HtuNtu& u) { u.setPacking_(); }
  static void hydraulicDiameter(HtuNtu& u) { u.hydraulicDiameter_(); }
  static void referenceVelocity(HtuNtu& u) { u.referenceVelocity_(); }
  static void holdUp(HtuNtu& u) { u.holdUp_(); }
  static void liquidFilm(HtuNtu& u, const Vurex::Value& sigma) { u.liquidFilm_(sigma); }
  static void designDiameter(HtuNtu& u) { u.designDiameter_(); }
  static void crossSection(HtuNtu& u) { u.crossSection_(); }
  static void pressureDrop(HtuNtu& u) { u.pressureDrop_(); }
  static Vurex::Value initialLoadEstimate(HtuNtu& u) { return u.initialLoadEstimate_(); }
  static ObjectiveLoad& loadObjective(HtuNtu& u) { return u.load_; }
  static ObjectiveFlood& floodObjective(HtuNtu& u) { return u.flood_; }
  static SolverNleRecipesNumeric& loadSolver(HtuNtu& u) { return u.loadSolver_; }
  static SolverNleRecipesNumeric& floodSolver(HtuNtu& u) { return u.floodSolver_; }
};
