#pragma once
// FlashVerdict: whether a stream's flash answer is one, judged on the final
// state whatever its solver returned. An answer is converged when
//   - the largest residual of the flash objective, evaluated afresh at the
//     unknowns' present values, is below the flash's TOLF (1e-8);
//   - every phase with a positive fraction whose model has a density of its
//     own sits on a mechanically stable root (dP/drho > 0), as its
//     Phase::MechanicalStability answers;
//   - a single-phase answer of a stream that can split passes the stream's
//     tangent-plane stability test (Stream::stabilityFault).
// The stream's calculation records a failed verdict as
// "Flash convergence failure in stream::calculate;" followed by the reason;
// a simultaneous solve that holds the stream's flash can ask the same.

#include "vurex/core/SolverNleInterface.h"

#include <string>

class Stream;

struct FlashVerdict {
  // The solver tolerance on the residuals of every flash.
  static constexpr double residualTolerance = 1e-8;

  bool converged = true;
  std::string reason;           // empty when converged
  double largestResidual = 0.0; // in magnitude; NaN when not finite

  // The message a stream records for a failed verdict.
  std::string message() const;
  // The verdict on `stream` at its present unknowns. Evaluates the flash's
  // residuals (with their Jacobian) once more, leaving the stream at them.
  static FlashVerdict judge(Stream& stream);
  // The largest residual of the flash at the unknowns' present values, the
  // stream left at them (one evaluation with the Jacobian).
  static ResidualMaximum residualMaximum(Stream& stream);
};
