#pragma once
// FlashTolerances: every tolerance, threshold and step limit of the flash,
// written once: those its answer is held to by its solver and by the
// verdict, and those of the searches around it (the stream's checks, the
// vapour-liquid split, the stability test, the fallbacks, water's direct
// flash). The flash reads them here, so that it does not depend on the
// verdict, which depends on the stream that holds the flash. A unit's own
// solve has its own (vurex/units/UnitSolverTolerances.h), the density roots
// theirs (vurex/phases/DensityRoot.h).

#include "vurex/phases/DensityRoot.h"

#include <limits>

struct FlashTolerances {
  // ---- the answer ----------------------------------------------------------------------
  // The solver tolerance on the residuals of every flash.
  static constexpr double residualTolerance = 1e-8;
  // The relative miss of a phase's pressure that still makes its density a
  // root: the one the density roots of the phase models are solved to.
  static constexpr double rootTolerance = Phase::rootTolerance;
  // A phase's density within this (relative) of a root found anew stands on
  // that root: a root meets its pressure to rootTolerance, which leaves its
  // density less exact by P / (rho dP/drho), large near a critical point;
  // the stable roots of two kinds lie farther apart.
  static constexpr double sameRoot = 1e-6;
  // The fraction below which a phase has vanished within the flash's
  // tolerance, and by which a fraction may stray beyond [0, 1].
  static constexpr double vanishedFraction = 1e-8;
  // The tangent-plane distance below which a phase is unstable: the one
  // stability threshold of the stability test, the fallbacks and the verdict.
  static constexpr double stabilityThreshold = -1e-8;
  // Two levels below the tolerance, for two different ends. The largest
  // residual of a converged answer above which it gets one more Newton
  // step: a residual of the tolerance leaves a vanishing phase's fraction
  // and the balance off by as much.
  static constexpr double polishedResidual = 1e-12;
  // The largest residual of a failed answer (a density's miss of its root
  // counted in it) up to which its densities are put on their roots and it
  // is judged again (Stream::settleOnRoots_): the rounding of a density
  // unknown's scaling leaves a stiff liquid's pressure within some 1e-7 of
  // its root (3000 doubles at rho dP/drho near 5e4 P); an answer farther off
  // is its solve's failure.
  static constexpr double settledResidual = 1e-6;
  // The residual of the set-point that ends a search on the temperature:
  // the Newton steps in the flash's own mode take it from there, so it need
  // only be well inside their reach, relative to the tolerance.
  static constexpr double searchedSetPointResidual = 1e-3 * residualTolerance;

  // ---- the flash's Newton solve ----------------------------------------------------------
  // Its line search's sufficient decrease (ALF) and its relative step that
  // ends it (TOLX); its residual tolerance is residualTolerance. Looser than
  // a unit's own solve (UnitSolverTolerances): the verdict, not the step,
  // decides a flash, and the stream polishes a converged answer
  // (polishedResidual).
  static constexpr double sufficientDecrease = 1e-7;
  static constexpr double relativeStep = 1e-7;
  static constexpr int iterations = 50;
  // Newton runs from where the last one stopped, while each brings the
  // largest residual down by polishProgress, at most polishRuns times.
  static constexpr int polishRuns = 8;
  static constexpr double polishProgress = 0.5;
  // A Newton solve whose largest residual has not halved within this many
  // iterations is out of its reach: a first attempt hands over to the
  // fallback, a warm-started PT flash of the fallback's search to a fresh
  // start.
  static constexpr int stallWindow = 5;

  // ---- the stream's own checks -----------------------------------------------------------
  // Total flows within this bound of zero are zero, below its negative
  // negative (1000 times the double-precision epsilon).
  static constexpr double zeroFlow = 1000.0 * std::numeric_limits<double>::epsilon();
  // A flash is told that the flow is zero at or below this magnitude.
  static constexpr double zeroFlowFlash = 100.0 * std::numeric_limits<double>::epsilon();
  // Phase fractions may leave [0, 1] and their sum exceed 1 by this much in
  // the balances of a stream that is not flashed (10 times the square root
  // of the double-precision epsilon): looser than vanishedFraction, so that
  // a flashed answer the verdict accepts passes them as well.
  static constexpr double fractionSlack = 1.4901161193847656e-07;
  // The dense residuals stand for the evaluated ones where each is within
  // this of its value (relative to the larger of 1 and the value): rounding
  // apart, they are the same function at the same state.
  static constexpr double denseAgreement = 1e-12;

  // ---- the vapour-liquid split -----------------------------------------------------------
  // K-values closer to 1 than the square root of the double-precision
  // epsilon count as 1.
  static constexpr double unitKValue = 1.4901161193847656e-8;
  // A component's K-value this close to 1 is 1 to round-off: its
  // temperature passes through the solver's scaling, and a K-value near 1
  // moves in steps of some 1e-15 with the last bit of the temperature. A mole
  // fraction that can exceed 1 by no more than this is 1 to round-off.
  static constexpr double roundOffKValue = 1e-12;
  // A split whose residual moves less than this with alfa is scaled up to it
  // in the stream's own solve.
  static constexpr double flatSplitSlope = 1e-2;
  // The narrowest range of alfa between the split's bounds: bounds closer
  // than this (10^4 times the double-precision epsilon) are moved apart to it.
  static constexpr double narrowestSplitRange = 1e4 * std::numeric_limits<double>::epsilon();
  // The Rachford-Rice fraction: the relative width and the step limit of its
  // Newton steps inside the bracket between the poles.
  static constexpr double rachfordRiceWidth = 1e-15;
  static constexpr int rachfordRiceSteps = 200;
  // The sum of (ln K_i)^2 below which the two phases of a split are one.
  static constexpr double trivialSplit = 1e-8;
  // Successive substitution on ln K: its step limit, its tolerance on the
  // largest change of ln K and the steps between two accelerated ones.
  static constexpr int substitutionSteps = 500;
  static constexpr double substitutionTolerance = 1e-11;
  static constexpr int substitutionAccelerateEvery = 5;
  // The Gibbs-energy minimisation that takes over where substitution
  // finds no split inside [0, 1]: its step limit and its line search's
  // sufficient decrease.
  static constexpr int gibbsMinimisationSteps = 500;
  static constexpr double gibbsSufficientDecrease = 1e-4;
  // Its start: the trial's direction scaled down by halves, at most to this
  // share of the scale that takes the first amount to the feed's, each
  // amount at least the smallest and at most the feed's less its margin.
  static constexpr double gibbsStartScaleFloor = 1e-12;
  static constexpr double gibbsSmallestAmount = 1e-300;
  static constexpr double gibbsAmountMargin = 1e-15;
  // Newton's method on ln K after it: its step limit.
  static constexpr int splitNewtonSteps = 30;
  // The halvings of a step of either that leaves a phase without a root.
  static constexpr int splitStepHalvings = 10;

  // ---- the stability test ----------------------------------------------------------------
  // A trial phase's steps end below this relative change, or after
  // trialSteps.
  static constexpr double trialStepTolerance = 1e-10;
  static constexpr int trialSteps = 300;
  // A trial of the reference's own side whose composition comes within this
  // squared distance of the feed has reached the trivial solution.
  static constexpr double trivialTrial = 1e-12;
  // The relative difference of two states' T, P and density within which
  // they are one state, and the margin above the stability threshold of a
  // trial known stable.
  static constexpr double sameStateTolerance = 1e-13;
  static constexpr double stableMargin = 1e-2 * -stabilityThreshold;

  // ---- the fallbacks ---------------------------------------------------------------------
  // Compositions closer than this count as one phase.
  static constexpr double alikeCompositions = 1e-6;
  // A seed's density put inside the bounds of the flash's density unknown:
  // a vapour's at most this share of its upper bound, a liquid's at least
  // this above its lower one.
  static constexpr double insideVaporBound = 0.999;
  static constexpr double insideLiquidBound = 1e-6;
  // The PH and PS fallback's search on the temperature, inside the flash's
  // clip: its first and largest steps [K], relative tolerance and step limit.
  static constexpr double fallbackFirstStep = 2.0;
  static constexpr double fallbackLargestStep = 50.0;
  static constexpr double fallbackTemperatureWidth = 1e-9;
  static constexpr int fallbackSteps = 100;
  // Where the set-point is steep in T, the same search on to the width of
  // rounding, with a halving every fallbackRoundingBisectEvery steps.
  static constexpr double fallbackRoundingWidth = 4.0 * std::numeric_limits<double>::epsilon();
  static constexpr int fallbackRoundingBisectEvery = 4;
  // The secant search on the temperature of PH and PS: its largest step [K]
  // and its limit of PT flashes.
  static constexpr double secantLargestStep = 25.0;
  static constexpr int secantSteps = 30;
  // The PT answers of the PH and PS fallback hold the set pressure to this
  // relative tolerance.
  static constexpr double fallbackPressureTolerance = 1e-10;
  // The secant on the fraction at a fixed T: its step limit and the width
  // that ends it.
  static constexpr int fractionSecantSteps = 20;
  static constexpr double fractionSecantWidth = 1e-15;
  // The largest change of ln K in a step of a successive substitution that
  // does not settle for which its closest iterate still seeds the split.
  static constexpr double substitutionSeedChange = 1e-3;
  // The largest difference of an answer's liquid from its seed's in which
  // the seed's split is the answer's (Newton's steps move it by less).
  static constexpr double seededSplitWidth = 1e-3;

  // ---- the boiling point of a single fluid component ----------------------------------------
  // Its search: the first and largest steps [K] from the start, the
  // smallest step of the outward search, the steps' limit and the relative
  // width that ends it, far below the flash's tolerance.
  static constexpr double boilingFirstStep = 1.0;
  static constexpr double boilingLargestStep = 64.0;
  static constexpr double boilingSmallestStep = boilingFirstStep * 1e-6;
  static constexpr int boilingSteps = 100;
  static constexpr double boilingWidth = 1e-15;
  // Density roots closer than this (relative) are one; the bisections of
  // the search between a temperature of one kind of root and one of the
  // other, at most this many.
  static constexpr double distinctRoots = 1e-9;
  static constexpr int boilingBisections = 200;
  // The same search in ln P at a temperature: its first step, and the
  // relative width in P that ends it.
  static constexpr double saturationPressureFirstStep = 0.05;
  static constexpr double saturationPressureWidth = 1e-13;
  // A mixture's bubble or dew pressure: the steps of its successive
  // substitution at most, the largest change of ln P in one, the change of
  // ln P and of the incipient phase's ln fractions that ends it, and the
  // largest difference of the incipient phase from the feed at which it has
  // found the feed itself.
  static constexpr int mixtureSaturationSteps = 500;
  static constexpr double mixtureSaturationLargestStep = 1.0;
  static constexpr double mixtureSaturationChange = 1e-10;
  static constexpr double mixtureSaturationTrivial = 1e-4;

  // ---- water's direct flash --------------------------------------------------------------
  // The step [K] of its bracketing scans in T and the largest of its Newton
  // steps, and the limit of those Newton steps near the start.
  static constexpr double waterTemperatureStep = 25.0;
  static constexpr int waterNewtonSteps = 30;
  // Its roots in T: false position (Illinois) to this relative width, with
  // a halving every waterRootBisectEvery steps, at most waterRootSteps.
  static constexpr double waterRootWidth = 1e-13;
  static constexpr int waterRootSteps = 200;
  static constexpr int waterRootBisectEvery = 8;
  // A scan's grid reaches its end within this [K] of rounding.
  static constexpr double waterScanEndSlack = 1e-9;
  // Newton's steps in T end below this relative step.
  static constexpr double waterSettledTemperature = 1e-12;
};
