#pragma once
// FlashVerdict: whether a stream's flash answer is one, judged on the final
// state whatever its solver returned. An answer is converged when
//   - the largest residual of the flash objective, evaluated afresh at the
//     unknowns' present values, is below the flash's TOLF (1e-8), among the
//     rows that decide the answer (decidingResidual);
//   - PH, RH, PS and SA meet their set-point on the scale of the state
//     (FlashBase::setPointMiss) within residualTolerance;
//   - every phase's fraction lies in [0, 1] within vanishedFraction;
//   - every phase with a positive fraction whose model has a density of its
//     own sits on a mechanically stable root (dP/drho > 0) of its model's
//     own pressure (|P_model - P| <= 1e-10 P, never a continuation; a model
//     stiff in its density measures the density's relative distance to its
//     root instead), as its Phase::MechanicalStability answers;
//   - a single-phase answer of a stream that can split passes the stream's
//     tangent-plane stability test (Stream::stabilityFault).
// The stream's calculation records a failed verdict as
// "Flash convergence failure in stream::calculate;" followed by the reason;
// a simultaneous solve that holds the stream's flash can ask the same.

#include "vurex/core/SolverNleInterface.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/value/Value.h"

#include <string>
#include <vector>

class Stream;

// The tolerances are FlashTolerances'.
struct FlashVerdict : FlashTolerances {
  bool converged = true;
  std::string reason; // empty when converged
  // In magnitude; NaN when not finite. A density's miss of its root counts
  // in it scaled by residualTolerance / rootTolerance.
  double largestResidual = 0.0;

  // The message a stream records for a failed verdict.
  std::string message() const;
  // The message a stream records for a flash that failed for `reason`
  // (which starts with its separating space).
  static std::string failureMessage(const std::string& reason);
  // The verdict on `stream` at its present unknowns. Evaluates the flash's
  // residuals (with their Jacobian) once more, leaving the stream at them.
  static FlashVerdict judge(Stream& stream);
  // The same without the stability test, where the stream's solver has
  // just evaluated the residuals at its present unknowns (its solve ended
  // there): nothing evaluated again (see residualMaximumAsEvaluated). For a
  // trial answer whose stability its caller settles.
  static FlashVerdict judgeAsEvaluated(Stream& stream);
  // The part of the verdict on the density roots a solver that holds the
  // flash among equations of its own asks of its answer: why a phase
  // holding something sits on a mechanically unstable root of its model, on
  // no root of its model's own pressure (off P by more than
  // residualTolerance: the continuation of a corrected pressure), or (in a
  // stream whose phases hold roots of their kind) on a root of another
  // kind or where its model has none of its kind (the reason, with its
  // separating space), or empty.
  static std::string rootFault(Stream& stream);
  // Where a solve that holds the flash failed: why no answer could hold a
  // phase of a stream whose phases hold roots of their kind (stateWithoutRoot;
  // the reason with its separating space), or empty.
  static std::string missingRoot(Stream& stream);
  // For any stream, two phases held or not, at the flash's present T and P:
  // a phase holding something whose model has no root of its kind there (a
  // solve that drove it there stalls on its pressure's extremum, which no
  // step crosses), or empty.
  static std::string phaseWithoutRoot(Stream& stream);
  // The same at the temperature of the state the stream is set to
  // (FlashBase::stateTemperature) and the flash's P: the cause a failed
  // flash names.
  static std::string stateWithoutRoot(Stream& stream);
  // A phase's density unknown and the root of its model it is to stand on.
  struct RootPlacement {
    Vurex::Value* beta;
    double root;
  };
  // Each phase holding something whose equation of state's density misses
  // its model's pressure (beyond rootTolerance) at the flash's T and P, with
  // the stable root of its kind there (Phase::stableDensityRootMeetingTest); empty
  // where none misses, or where one of them has no root of its kind.
  static std::vector<RootPlacement> missedRoots(Stream& stream);
  // The largest residual of the flash at the unknowns' present values, the
  // stream left at them (the residuals alone); NaN-aware.
  static ResidualMaximum residualMaximum(Stream& stream);
  // The same where the stream's solver has just evaluated the residuals at
  // the unknowns' present values (its solve ended there): the largest of
  // those, the unknowns taken where another evaluation would leave them
  // (their scaling's round trip) without it.
  static ResidualMaximum residualMaximumAsEvaluated(Stream& stream);
  // The largest of the flash's residuals as last evaluated among the rows
  // that decide its answer, each judged as the flash judges it
  // (ObjectiveNleAd::residualScale): the K-value of a component the stream
  // holds none of counts for nothing while its row is a finite number, and
  // as not a number where it is not. What the verdict reads; the two above
  // steer the stream's own searches over every row, as its Newton solves
  // every row.
  static ResidualMaximum decidingResidual(Stream& stream);
  // Whether `receiver`, handed the state of `source` (a copy of it, or the
  // phases a unit routes to it), holds that state by its own phases: its
  // flash evaluated there and judged on the rows that decide its answer,
  // and where the copy holds absent a phase `source` lacks (`heldAbsent`),
  // by its stability test too. Where it misses by residualTolerance or
  // more, or the held phase would form (a stream of another kind, whose
  // phases have no state there), the error naming the receiver by `end`
  // ("inlet", "outlet") and the miss; else, or without flow, empty. Leaves
  // the receiver at its residuals.
  static std::string missedCopy(Stream& receiver, const std::string& source,
                                const char* end = "outlet", bool heldAbsent = false);
};
