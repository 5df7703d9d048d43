#pragma once
// UnitSolverTolerances: every tolerance, threshold and step limit of the
// units' own solves (a drum's reactions' equilibria, an exchanger's heat
// exchange, the searches along a profile or a bracket) and of the checks on
// their answers, written once. The flashes of their outlets have their own
// (vurex/streams/FlashTolerances.h).

#include "vurex/core/SolverNleInterface.h"
#include "vurex/core/SolverNleRecipes.h"

#include <limits>

namespace Vurex::Units {

struct UnitSolverTolerances {
  // ---- a unit's own Newton solve ---------------------------------------------------------
  // Its line search's sufficient decrease (ALF), the relative step (TOLX)
  // and the residual (TOLF) that end it; TOLMIN keeps the solver's own.
  // Tighter than a flash's (FlashTolerances): set so with the units, with
  // no reason recorded; the residual is the level to which the flowsheet's
  // solver iterates (FlowSheetSolveTolerances::solverResidual).
  static constexpr double sufficientDecrease = 1e-8;
  static constexpr double relativeStep = 1e-10;
  static constexpr double residual = 1e-11;
  // The relative step below which a solve that goes on past the relative
  // step stops: the round-off of the unknowns (a unit's equilibrium rates,
  // the flowsheet's simultaneous solve).
  static constexpr double roundOffStep = 1e-15;
  // Its iteration limit, set by each unit when it was written and kept:
  // the values differ with no reason recorded.
  static constexpr int flashDrumIterations = 200;
  static constexpr int exchangerIterations = 500;
  static constexpr int multiExchangerIterations = 100;

  // ---- amounts too small to count ----------------------------------------------------------
  // Ten times the double-precision epsilon: the relative remainder that a
  // reaction's bounding leaves of a limiting component, and the smallest
  // consumption [kmol/s] that bounding examines.
  static constexpr double tenEpsilon = 10.0 * std::numeric_limits<double>::epsilon();
  // An inlet or outlet flow of an exchanger at or below this [kmol/s] counts
  // as no flow (100 times the double-precision epsilon); a rate stopped by
  // bounding is put this share inside its bound.
  static constexpr double zeroFlow = 100.0 * std::numeric_limits<double>::epsilon();
  static constexpr double insideBound = 100.0 * std::numeric_limits<double>::epsilon();
  // Outlet vapour flows of a falling film below this are no vapour [kg/s].
  static constexpr double noVapourFlow = 1e-5;

  // ---- the checks on an answer ---------------------------------------------------------------
  // An equilibrium reaction's residual is met within the flash's residual
  // tolerance or, where that is larger, within this share of the change
  // one ulp of its rate makes in it: a rate that nearly uses up a reactant
  // moves that reactant's logarithm by more than the flash's tolerance on
  // its last bit, and the rate a double holds nearest the root misses by
  // up to half that change.
  static constexpr double rateRounding = 0.5;
  // That change is read from the residual's slope by the rate at the
  // solve's last Jacobian, which holds where the rate has since moved the
  // residual by no more than this.
  static constexpr double rateSlopeReach = 1e-2;
  // The largest magnitude by which a drum's alfa may leave [0, 1]
  // unreported (1e8 times the double-precision epsilon). Apart from the
  // stream's own (FlashTolerances::fractionSlack) with no reason recorded.
  static constexpr double drumFractionSlack = 1e8 * std::numeric_limits<double>::epsilon();
  // Enthalpy-balance mismatch [W] and entropy-balance mismatch [W/K] above
  // which a solved 'H' or 'S' drum warns.
  static constexpr double drumBalanceMismatch = 1000.0;
  // Entropy generation below this share of the entropy flow through the
  // unit warns; a side whose pressures differ by more than this share of
  // the inlet's has a path of its own; a compressor's work, or a steam-heated
  // zone's heat, within this share of a stream's enthalpy flow is none
  // (round-off).
  static constexpr double entropyShare = 1e-9;
  static constexpr double samePressureShare = 1e-9;
  static constexpr double worklessShare = 1e-9;
  // Specific entropies of a pipe's inlet and outlet within this share are
  // one: the model's isenthalpic pressure change left the state alone.
  static constexpr double samePropertyShare = 1e-12;

  // ---- an exchanger's searches -------------------------------------------------------------
  // The golden-section steps of the search for a crossing around the
  // smallest approach.
  static constexpr int crossingGoldenSteps = 12;
  // A single-phase outlet further than this share of its side's enthalpy
  // flows off the balance gets secant steps in its temperature.
  static constexpr double sideBalance = 1e-11;
  // The duty of a closed-form estimate is kept this share inside (0, Q).
  static constexpr double dutyEstimateMargin = 1e-6;
  // The widths of a profile's places, as shares of the duty: down to
  // coarsestWidth everywhere, to finestWidth where phases differ, to
  // straightWidth where the middle lies more than profileStraightness [K]
  // off the chord.
  static constexpr double profileCoarsestWidth = 1.0 / 8.0;
  static constexpr double profileFinestWidth = 1.0 / (1 << 14);
  static constexpr double profileStraightness = 0.1;
  static constexpr double profileStraightWidth = 1.0 / (1 << 12);
  // The pinch's duty settles within this share of the whole; the search
  // for the duty at a zero approach halves to the width of rounding, at
  // most pinchHalvings times.
  static constexpr double pinchSettled = 1e-12;
  static constexpr double pinchWidth = 4.0 * std::numeric_limits<double>::epsilon();
  static constexpr int pinchHalvings = 60;
  // A crossing or a change of approach below this [K] is the flashes'
  // round-off.
  static constexpr double temperatureResolution = 1e-6;
  // The multi-stream exchanger's bracket halving: on the approach's
  // exponent z and on the temperature Ts [K], at most bracketHalvings.
  static constexpr double approachExponentWidth = 1e-13;
  static constexpr double bracketTemperatureWidth = 1e-10;
  static constexpr int bracketHalvings = 200;

  // ---- a membrane's stage cut -------------------------------------------------------------
  // A one-sided stage's bracket halving on the stage cut: to this share of the bracket's
  // upper end (rounding), at most stageCutHalvings.
  static constexpr double stageCutWidth = 1e-15;
  static constexpr int stageCutHalvings = 200;
  // How far inside a bound of 0 or 1 a membrane stage's cut closure is
  // probed, to tell whether a stage cut at that bound is the stage's answer
  // or the closure's trivial root there.
  static constexpr double stageCutProbe = 1e-6;

  // ---- transfer units ------------------------------------------------------------------------
  // Where K PP differs from 1 by less than this the operating and
  // equilibrium lines are parallel; |ln E| below noHeight is no height.
  static constexpr double parallelLines = 1e-8;
  static constexpr double noHeight = 1e-13;
  // A designed height must hold to this share of itself when the split it
  // is designed for moves by its own rounding (splitRounding of the split).
  static constexpr double heightResolution = 1e-6;
  static constexpr double splitRounding = 4.0 * std::numeric_limits<double>::epsilon();
};

// A unit's own Newton solve takes ALF, TOLX and TOLF from here.
inline void setUnitSolverTolerances(SolverNleInterface& solver) {
  constexpr double keepTOLMIN = 0.0;
  solver.setTolerances(UnitSolverTolerances::sufficientDecrease, UnitSolverTolerances::relativeStep,
                       UnitSolverTolerances::residual, keepTOLMIN);
}

// A unit's own solve that holds equilibrium rates among its unknowns (a
// drum's, an exchanger's): a rate that nearly uses up a component moves that
// component's logarithm in its equilibrium by much on a step far below the
// relative step. Such steps are taken, down to the round-off of the
// unknowns, as the flowsheet's solve takes them.
inline void setEquilibriumRateSteps(SolverNleRecipes& solver) {
  constexpr double keep = 0.0;
  solver.setTakeShortSteps(true);
  solver.setTolerances(keep, UnitSolverTolerances::roundOffStep, keep, keep);
}

} // namespace Vurex::Units
