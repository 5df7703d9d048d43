/*
 * Checks whether a converged unit solve left its outlets in phase states that their own flash
 * confirms, and solves again with lone phases held where it did not. Control enters at
 * judgedOwnSolveCode, which asks outletVerdictFault for the first fault and, if there is one, goes
 * on to solveWithLonePhasesHeld. The trials run on the live streams and solver, so numbers are
 * saved beforehand and put back when a trial is not kept.
 */
#include "OutletPhases.h"

#include "VerifiedSolveCode.h"

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/core/ObjectiveNleInterface.h"
#include "vurex/core/TreeSnapshot.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/streams/Stream.h"
#include "vurex/value/Value.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

using Vurex::Value;

namespace Vurex::Units {

// On success the outlet keeps the flash result; on failure its unknowns and messages return to
// what they were. The outlet must have an objective.
bool ownFlashConverges(Stream& outlet) {
  ObjectiveNleAd& flash = *outlet.objective();
  std::vector<Value> start;
  start.reserve(flash.size());
  for (unsigned i = 0; i < flash.size(); ++i)
    start.push_back(*flash.unknown(i));
  std::vector<std::string> errors = outlet.errors();
  std::vector<std::string> warnings = outlet.warnings();
  outlet.calculate(0);
  if (outlet.errors().empty()) return true;
  for (unsigned i = 0; i < flash.size(); ++i)
    *flash.unknown(i) = start[i];
  outlet.restoreMessages(std::move(errors), std::move(warnings));
  return false;
}

// Returns the first fault found, or an empty string if no outlet has one.
std::string outletVerdictFault(const std::vector<Stream*>& outlets) {
  for (Stream* outlet : outlets) {
    // A one-phase kind has no split for the solve to decide.
    if (outlet->objective() == nullptr || outlet->phases().size() < 2) continue;
    if (!(std::fabs(outlet->totalPhase()->totalFlow().value()) > Stream::zeroFlowFlash)) continue;
    // Judging may move the outlet's numbers, so they are restored before the verdict is acted on.
    const Vurex::Core::TreeSnapshot numbers(*outlet);
    const FlashVerdict verdict = FlashVerdict::judge(*outlet);
    numbers.restore();
    if (!verdict.converged) return verdict.message() + " in stream " + outlet->fullTag();
  }
  return {};
}

// An empty result means that no phase was held and fault is untouched; otherwise the code of the
// second solve is returned and fault is written anew.
std::optional<int> solveWithLonePhasesHeld(SolverNleRecipes& solver, Model& unit,
                                           const std::vector<Stream*>& outlets,
                                           const std::vector<double>& start, std::string& fault,
                                           const std::vector<ReactionEquilibrium*>& equilibria) {
  const auto twoPhase = [](const Stream* outlet) { return outlet->phases().size() > 1; };
  if (std::none_of(outlets.begin(), outlets.end(), twoPhase)) return std::nullopt;
  // Where no phase is held, the unit and its outlets are left as they were.
  const std::vector<double> before(solver.x(), solver.x() + solver.size());
  const Vurex::Core::TreeSnapshot unitNumbers(unit);
  std::vector<std::unique_ptr<Vurex::Core::TreeSnapshot>> outletNumbers;
  for (Stream* outlet : outlets)
    outletNumbers.push_back(std::make_unique<Vurex::Core::TreeSnapshot>(*outlet));
  ObjectiveNleInterface& objective = *solver.objective();
  // The start evaluated again gives each outlet its set-points there.
  std::copy(start.begin(), start.end(), solver.x());
  objective.scalex(solver.x());
  solver.calculateF();
  objective.unscalex(solver.x());
  bool held = false;
  // The attempt stands left of the "or", so every outlet is tried even after one has been held.
  for (Stream* outlet : outlets)
    held = (ownFlashConverges(*outlet) && outlet->holdLonePhase()) || held;
  if (!held) {
    unitNumbers.restore();
    for (const auto& numbers : outletNumbers)
      numbers->restore();
    std::copy(before.begin(), before.end(), solver.x());
    return std::nullopt;
  }
  // The flashes and the holding have changed the outlets, so the second solve starts from their
  // present unknowns and not from start.
  objective.startAtUnknowns(solver.x());
  const int code = verifiedSolveCode(solver, solver.solve(), equilibria);
  for (Stream* outlet : outlets)
    outlet->releaseVanishedPhase();
  // A failed solve is named by its code.
  const bool converged = code <= 0 && !solver.failed();
  fault = converged ? outletVerdictFault(outlets) : std::string();
  return code;
}

// A failed solve passes through with an empty fault. If nothing could be held, the first code is
// returned together with the fault already found, so a caller must look at both.
int judgedOwnSolveCode(SolverNleRecipes& solver, Model& unit, const std::vector<Stream*>& outlets,
                       const std::vector<double>& start, int code, std::string& fault,
                       const std::vector<ReactionEquilibrium*>& equilibria) {
  fault.clear();
  if (code > 0 || solver.failed()) return code;
  fault = outletVerdictFault(outlets);
  if (fault.empty()) return code;
  return solveWithLonePhasesHeld(solver, unit, outlets, start, fault, equilibria).value_or(code);
}

} // namespace Vurex::Units
