// The verdict on a flash answer: residuals, mechanical stability of the
// density roots and the single-phase stability test.

#include "vurex/streams/FlashVerdict.h"

#include "vurex/core/SolverNleInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/MechanicalStability.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/SmartEnum.h"

#include <cmath>
#include <sstream>

using Vurex::Value;

namespace {

// The fraction below which a phase has vanished within the flash's
// tolerance.
constexpr double vanishedFraction = 1e-8;

// Why a phase of the answer sits on an unstable density root, or empty.
std::string mechanicalFault(Stream& stream) {
  const Value& T = stream.flashTemperature();
  for (Phase::Mass* phase : stream.phases()) {
    auto* generic = dynamic_cast<Phase::Generic*>(phase);
    if (generic == nullptr) continue;
    const Vurex::Utility::PhaseIndex index = phase->phaseIndex();
    // A phase within the flash's tolerance of vanishing holds nothing.
    if (!(stream.Fraction(index, true).value() > vanishedFraction)) continue;
    // A model without a density of its own has no root to be on.
    auto* query = dynamic_cast<Phase::MechanicalStability*>(&generic->model());
    if (query == nullptr) continue;
    if (!query->mechanicallyStable(T, stream.X(index), stream.eosRoot(index))) {
      std::ostringstream text;
      text << " phase " << phase->tag()
           << " on a mechanically unstable density root (dP/drho <= 0)";
      return text.str();
    }
  }
  return {};
}

// Lowers a solver's verbosity for its lifetime.
class QuietSolver {
 public:
  explicit QuietSolver(SolverNleInterface& solver) : solver_(solver), kept_(solver.verbosity()) {
    solver_.setVerbosity(kept_ - quietOffset);
  }
  ~QuietSolver() { solver_.setVerbosity(kept_); }
  QuietSolver(const QuietSolver&) = delete;
  QuietSolver& operator=(const QuietSolver&) = delete;

 private:
  static constexpr int quietOffset = 2;
  SolverNleInterface& solver_;
  int kept_;
};

} // namespace

ResidualMaximum FlashVerdict::residualMaximum(Stream& stream) {
  SolverNleInterface& solver = stream.solver();
  const QuietSolver quiet(solver);
  return solver.verifySolution();
}

std::string FlashVerdict::message() const {
  return "Flash convergence failure in stream::calculate;" + reason;
}

FlashVerdict FlashVerdict::judge(Stream& stream) {
  FlashVerdict verdict;
  // The verdict's evaluations are no solve of their own: their solver
  // traces them two levels deeper than a solve's.
  SolverNleInterface& solver = stream.solver();
  const QuietSolver quiet(solver);
  // The stability test reads the split of the present unknowns, which the
  // first evaluation brings up to date; it moves the phase models, which
  // the second one brings back to the answer.
  solver.verifySolution();
  std::string fault = stream.stabilityFault();
  ResidualMaximum largest = solver.verifySolution();
  // The solver's maximum passes over a residual that is not a number.
  for (int i = 0; i < solver.size(); ++i)
    if (std::isnan(solver.F()[i])) largest = {i, solver.F()[i]};
  verdict.largestResidual = std::fabs(largest.value);
  if (!(std::fabs(largest.value) < residualTolerance)) {
    std::ostringstream text;
    text << " largest residual " << largest.value << " (equation " << largest.index
         << ") not below " << residualTolerance;
    verdict.converged = false;
    verdict.reason = text.str();
    return verdict;
  }
  if (fault.empty()) fault = mechanicalFault(stream);
  if (!fault.empty()) {
    verdict.converged = false;
    verdict.reason = fault;
  }
  return verdict;
}
