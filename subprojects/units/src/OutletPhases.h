#pragma once
// The phases of the outlets whose flashes a unit's own Newton solve holds
// among its equations (an exchanger's, a multi-stream exchanger's, a drum's).
//
// Such a solve starts a two-phase outlet from an estimate, a split inside
// its admissible range, and its steps decide the phases on the way: they may
// end on a split the outlet's own flash never gives (a gas split into a
// "liquid" on no liquid root and a vapour, two copies of one phase) whose
// residuals meet their tolerance all the same. That is no answer: each
// outlet's flash verdict is asked of it, as a flowsheet's simultaneous solve
// asks its streams'. Where one fails, the unit solves again from its start
// with the phases decided as the outlets' own flashes decide them: a phase
// their flash leaves absent where it cannot be is held absent through the
// solve (Stream::holdLonePhase), as the simultaneous solve holds it.

#include "vurex/core/SolverNleRecipes.h"

#include <optional>
#include <string>
#include <vector>

class Model;
class ReactionEquilibrium;
class Stream;

namespace Vurex::Units {

// The outlet's own flash at the set-points it was last given, with its
// model's starts and fallbacks; true where it converged. A flash that fails
// may leave its unknowns anywhere (not a number): they and the outlet's
// messages are put back as they were.
bool ownFlashConverges(Stream& outlet);

// The first flowing outlet among `outlets` whose flash fails its verdict
// (FlashVerdict::judge) at its present unknowns, as the stream's own
// calculation words the failure, with " in stream " and its tag; "" where
// each stands. The verdict's evaluations move the unknowns by their
// scaling's round trip: each outlet's numbers are put back, so that an
// answer that stands stays the same to the last place.
std::string outletVerdictFault(const std::vector<Stream*>& outlets);

// A unit's own solve again from `start` (the solver's unknowns, unscaled,
// where it began) with the phases decided as the outlets' own flashes
// decide them: each outlet first flashed on its own at the set-points the
// start gives it, a phase that leaves absent where it cannot be held absent
// through the solve (Stream::holdLonePhase) and released after. The
// verified code of that solve (verifiedSolveCode), `fault` the verdict
// failure its answer is left with ("" none, or where the code names the
// failure); nothing where no outlet holds a phase absent (the solve would
// be the one that ended before), `unit` and its outlets then left as they
// were.
std::optional<int>
solveWithLonePhasesHeld(SolverNleRecipes& solver, Model& unit, const std::vector<Stream*>& outlets,
                        const std::vector<double>& start, std::string& fault,
                        const std::vector<ReactionEquilibrium*>& equilibria = {});

// The code of a unit's own solve that ended with `code` from `start`, its
// outlets' verdicts judged where it converged (code 0 or below, the solver
// not failed): where one fails, solveWithLonePhasesHeld's where it solves.
// `fault` is the verdict failure the answer is left with ("" none): a
// converged solve with one is no answer.
int judgedOwnSolveCode(SolverNleRecipes& solver, Model& unit, const std::vector<Stream*>& outlets,
                       const std::vector<double>& start, int code, std::string& fault,
                       const std::vector<ReactionEquilibrium*>& equilibria = {});

} // namespace Vurex::Units
