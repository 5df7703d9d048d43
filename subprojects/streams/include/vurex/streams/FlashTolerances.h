#pragma once
// FlashTolerances: the tolerances every flash is held to, by its solver and
// by the verdict on its answer. The flash reads them here, so that it does
// not depend on the verdict, which depends on the stream that holds the
// flash.

#include "vurex/phases/DensityRoot.h"

struct FlashTolerances {
  // The solver tolerance on the residuals of every flash.
  static constexpr double residualTolerance = 1e-8;
  // The relative miss of a phase's pressure that still makes its density a
  // root: the one the density roots of the phase models are solved to.
  static constexpr double rootTolerance = Phase::rootTolerance;
  // The fraction below which a phase has vanished within the flash's
  // tolerance, and by which a fraction may stray beyond [0, 1].
  static constexpr double vanishedFraction = 1e-8;
  // The tangent-plane distance below which a phase is unstable.
  static constexpr double stabilityThreshold = -1e-8;
  // Two levels below the tolerance, for two different ends. The largest
  // residual of a converged answer above which it gets one more Newton
  // step: a residual of the tolerance leaves a vanishing phase's fraction
  // and the balance off by as much.
  static constexpr double polishedResidual = 1e-12;
  // The residual of the set-point that ends a search on the temperature:
  // the Newton steps in the flash's own mode take it from there, so it need
  // only be well inside their reach, relative to the tolerance.
  static constexpr double searchedSetPointResidual = 1e-3 * residualTolerance;
};
