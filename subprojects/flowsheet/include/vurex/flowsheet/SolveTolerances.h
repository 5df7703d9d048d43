#pragma once
// FlowSheetSolveTolerances: every tolerance, threshold and step limit of the
// flowsheet's own solves (the simultaneous solve, the closure of torn
// streams) and of a column's profile, written once. The units' own solves
// have theirs (vurex/units/UnitSolverTolerances.h), the flashes theirs
// (vurex/streams/FlashTolerances.h).

#include "vurex/units/UnitSolverTolerances.h"

#include <limits>

struct FlowSheetSolveTolerances {
  // ---- the simultaneous solve ------------------------------------------------------------
  // The residual its Newton solver iterates to (TOLF), and the largest scaled
  // residual at its final point below which it has converged: the solver
  // goes on well below the verdict, which is a flash's residual tolerance.
  static constexpr double solverResidual = 1e-11;
  static constexpr double convergedResidual = 1e-8;
  // The relative step below which a solve that has not yet converged stops:
  // the round-off of the unknowns.
  static constexpr double roundOffStep = Vurex::Units::UnitSolverTolerances::roundOffStep;
  // Its merit never exceeds this multiple of the least merit it has reached.
  static constexpr double meritGrowthLimit = 100.0;
  // On a root its residuals only touch (a double root) Newton's steps shrink
  // by halves: a converged solve whose last two steps have a ratio within
  // touchedRootRatioSlack of touchedRootStepRatio met such a root.
  static constexpr double touchedRootStepRatio = 0.5;
  static constexpr double touchedRootRatioSlack = 0.05;
  // Below this sum of derivatives an assignment's residual does not depend
  // on the unknowns (2^-51).
  static constexpr double degenerateDerivatives = 2.0 * std::numeric_limits<double>::epsilon();

  // ---- the sequential passes ------------------------------------------------------------
  // A run of more than sequentialStagnantPasses passes in a row, each of
  // which leaves the error above sequentialStagnation times the one before,
  // ends the passes.
  static constexpr double sequentialStagnation = 0.99;
  static constexpr int sequentialStagnantPasses = 10;
  // The passes a flowsheet that closes its assignments relatively takes at
  // most on its own (FlowSheet::closesAssignmentsRelatively).
  static constexpr int relativeClosurePasses = 100;

  // ---- torn streams --------------------------------------------------------------------------
  // The iterations without a halving of the largest residual after which the
  // relative closure of the torn flows stops.
  static constexpr int relativeClosureStallWindow = 5;
  // The balances of a case close to this share of its flows, so a recycle
  // torn inside a unit of it must close as tightly: the error measure of the
  // sequential loop weighs a flow of a few mol/s as little as its round-off.
  static constexpr double tornStreamClosure = 1e-9;

  // ---- a column's profile ------------------------------------------------------------------
  // The bubble-point iterations stop at a largest temperature change [K] of
  // columnSettledTemperature, or after columnIterations.
  static constexpr double columnSettledTemperature = 1e-10;
  static constexpr int columnIterations = 200;
  // The passes of the bubble-point method at the flows of the stages'
  // energy balances stop at a largest relative change of a liquid flow of
  // columnSettledFlows, or after columnHeatBalancePasses; the profile they
  // end at is a start of the column's solve where the bubble-point method
  // settled or its last temperature change [K] lies below
  // columnStartTemperatureChange.
  static constexpr double columnSettledFlows = 1e-13;
  static constexpr int columnHeatBalancePasses = 100;
  static constexpr double columnStartTemperatureChange = 1e-6;
  // The search for a bubble point: its first, largest and smallest steps
  // [K], its step limit, and the relative width and residual of the secant
  // that ends it.
  static constexpr double bubbleFirstStep = 5.0;
  static constexpr double bubbleLargestStep = 100.0;
  static constexpr double bubbleSmallestStep = 1e-3;
  static constexpr int bubbleSteps = 100;
  static constexpr double bubbleWidth = 1e-15;
  static constexpr double bubbleResidual = 1e-15;
  // The theta method's search in ln theta: its first and largest steps, its
  // step limit, and the secant's relative width and step limit.
  static constexpr double thetaFirstStep = 0.5;
  static constexpr double thetaLargestStep = 50.0;
  static constexpr int thetaSteps = 100;
  static constexpr double thetaWidth = 1e-15;
  static constexpr int thetaSecantSteps = 200;
};
