// The verdict on a flash answer: residuals, the phases' fractions, their
// density roots and the single-phase stability test.

#include "vurex/streams/FlashVerdict.h"

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/core/SolverNleInterface.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/MechanicalStability.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <sstream>
#include <vector>

using Vurex::Value;
using Vurex::Utility::PhaseType;

namespace {

constexpr double vanishedFraction = FlashVerdict::vanishedFraction;

// Why a phase's fraction is no fraction, or empty: beyond [0, 1] by more
// than the vanished fraction (a split on the far side of a pole, or two
// copies of one phase in proportions without meaning).
std::string fractionFault(Stream& stream) {
  for (Phase::Mass* phase : stream.phases()) {
    const double fraction = stream.Fraction(phase->phaseIndex(), false).value();
    if (fraction >= -vanishedFraction && fraction <= 1.0 + vanishedFraction) continue;
    std::ostringstream text;
    text.precision(10);
    text << " phase " << phase->tag() << " with the fraction " << fraction << " outside [0, 1]";
    return text.str();
  }
  return {};
}

// True where the phase's equation of state, or the water model, has no
// stable density root of the phase's kind at T and P.
bool hasNoRootOfItsKind(Phase::Generic& phase, const Value& T, const Value& P, const Vector& x) {
  if (Phase::Iapws* water = phase.model().waterModel()) return !water->hasRootOfItsKind(T, P);
  Phase::EosInterface* eos = phase.model().equationOfState();
  if (eos == nullptr) return false;
  return std::isnan(Phase::stableDensityRootOfAmounts(*eos, phase.phaseType(), P, T, x, true));
}

// What a phase whose model has no root of its kind at T and P is told.
std::string noRootOfItsKind(Phase::Generic& phase, const Value& T, const Value& P) {
  std::ostringstream text;
  text << ": its model has no " << PhaseType::entry(phase.phaseType()).first << " density root at "
       << T.value() << " K and " << P.value() << " Pa";
  return text.str();
}

// Why a phase on a root of its model stands on another kind's root, or
// empty: a model whose pressure nothing corrects has roots of both kinds
// at one state, and its own kind's is the vapour's least dense root or the
// liquid's densest; without one it has none of its kind.
std::string otherKindFault(Phase::Generic& phase, const Value& T, const Value& P, const Vector& x,
                           Phase::MechanicalStability& query, const Value& sumx) {
  Phase::EosInterface* eos = phase.model().equationOfState();
  if (eos == nullptr) return {};
  const double beta = eos->beta().value();
  const double root = Phase::stableDensityRootOfAmounts(*eos, phase.phaseType(), P, T, x, true);
  // The search left the model prepared at the normalised fractions.
  query.pressureDeviation(P, T, x, sumx);
  if (std::fabs(root - beta) <= FlashVerdict::sameRoot * root) return {};
  std::ostringstream text;
  text << " phase " << phase.tag();
  if (std::isnan(root)) {
    text << noRootOfItsKind(phase, T, P);
  } else {
    text << " on a density root of another kind than " << PhaseType::entry(phase.phaseType()).first
         << " (reduced density " << beta << ", its own " << root << ")";
  }
  return text.str();
}

// The query of a model with a density of its own: its equation of state or
// the water model (the only models that answer it), else null.
Phase::MechanicalStability* stabilityQuery(Phase::Generic::Interface& model) {
  if (Phase::EosInterface* eos = model.equationOfState()) return eos;
  return model.waterModel();
}

// Each phase of the answer that holds something and whose model has a
// density of its own, with that model's stability query; stops at the
// first for which `visit` returns a fault.
template <class Visit>
std::string forEachDensePhase(Stream& stream, Visit visit) {
  for (Phase::Mass* phase : stream.phases()) {
    Phase::Generic* generic = phase->asGeneric();
    if (generic == nullptr) continue;
    const Vurex::Utility::PhaseIndex index = phase->phaseIndex();
    // A phase within the flash's tolerance of vanishing holds nothing.
    if (!(stream.Fraction(index, true).value() > vanishedFraction)) continue;
    // A model without a density of its own has no root to be on.
    Phase::MechanicalStability* query = stabilityQuery(generic->model());
    if (query == nullptr) continue;
    std::string fault = visit(*phase, *generic, *query, stream.X(index), stream.eosRoot(index));
    if (!fault.empty()) return fault;
  }
  return {};
}

// Why a phase sits on a mechanically unstable root, or empty: in a stream
// whose phases hold roots of their kind, where its model has none of its
// kind at all, that is the cause.
std::string unstableRootFault(Stream& stream, Phase::Mass& phase, Phase::Generic& generic,
                              Phase::MechanicalStability& query, const Vector& x,
                              const Value& sumx) {
  const Value& T = stream.flashTemperature();
  if (query.mechanicallyStable(T, x, sumx)) return {};
  std::ostringstream text;
  text << " phase " << phase.tag();
  if (stream.holdsRootsOfTheirKind() && hasNoRootOfItsKind(generic, T, stream.P(), x)) {
    text << noRootOfItsKind(generic, T, stream.P());
    // The search left the model prepared at the normalised fractions.
    query.pressureDeviation(stream.P(), T, x, sumx);
  } else {
    text << " on a mechanically unstable density root (dP/drho <= 0)";
  }
  return text.str();
}

// What a phase whose density misses its model's own pressure at P by `off`
// (relative, beyond `tolerance`) is told: where its model has no root of
// its kind, that is the cause.
std::string offRootFault(Phase::Mass& phase, Phase::Generic& generic,
                         Phase::MechanicalStability& query, const Value& T, const Value& P,
                         const Vector& x, const Value& sumx, double off, double tolerance) {
  std::ostringstream text;
  text << " phase " << phase.tag();
  if (hasNoRootOfItsKind(generic, T, P, x)) {
    text << noRootOfItsKind(generic, T, P);
    // The search left the model prepared at the normalised fractions.
    query.pressureDeviation(P, T, x, sumx);
  } else {
    text << " density not a root of its model: its pressure is off by " << off
         << " of P (not within " << tolerance << ")";
  }
  return text.str();
}

// Why a phase of the answer is not on a stable root of its own model, or
// empty; the largest relative miss of a root into `deviation`.
std::string densityFault(Stream& stream, double& deviation) {
  const Value& T = stream.flashTemperature();
  const Value& P = stream.P();
  deviation = 0.0;
  return forEachDensePhase(
      stream,
      [&](Phase::Mass& phase, Phase::Generic& generic, Phase::MechanicalStability& query,
          const Vector& x, const Value& sumx) -> std::string {
        std::string unstable = unstableRootFault(stream, phase, generic, query, x, sumx);
        if (!unstable.empty()) return unstable;
        const double off = query.pressureDeviation(P, T, x, sumx);
        if (off <= FlashVerdict::rootTolerance) {
          if (!stream.holdsRootsOfTheirKind()) return {};
          return otherKindFault(generic, T, P, x, query, sumx);
        }
        deviation = std::isnan(off) ? off : std::max(deviation, off);
        return offRootFault(phase, generic, query, T, P, x, sumx, off, FlashVerdict::rootTolerance);
      });
}

// Whether the answer holds one phase, every other within the flash's
// tolerance of vanishing.
bool holdsOnePhase(Stream& stream) {
  int holding = 0;
  for (Phase::Mass* phase : stream.phases())
    if (stream.Fraction(phase->phaseIndex(), true).value() > vanishedFraction) ++holding;
  return holding == 1;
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
  solver.verifyResiduals();
  return solver.largestResidualOrNaN();
}

ResidualMaximum FlashVerdict::residualMaximumAsEvaluated(Stream& stream) {
  SolverNleInterface& solver = stream.solver();
  if (!solver.settleUnknowns()) return residualMaximum(stream);
  return solver.largestResidualOrNaN();
}

ResidualMaximum FlashVerdict::decidingResidual(Stream& stream) {
  SolverNleInterface& solver = stream.solver();
  const int n = solver.size();
  const std::vector<double> scales = residualScalesOf(stream.objective(), n);
  return largestScaledMagnitudeOrNaN(solver.F(), scales.data(), n);
}

std::string FlashVerdict::missedCopy(Stream& receiver, const std::string& source, const char* end,
                                     bool heldAbsent) {
  if (std::fabs(receiver.totalPhase()->totalFlow().value()) <= Stream::zeroFlowFlash) return {};
  if (receiver.objective() == nullptr) return {};
  residualMaximum(receiver);
  const double largest = decidingResidual(receiver).magnitudeOrInfinity();
  std::ostringstream why;
  if (!(largest < residualTolerance)) {
    why << " its own phases miss it by " << std::setprecision(3) << largest;
  } else if (heldAbsent && receiver.testsStability()) {
    // A phase held absent meets its rows whatever it would do: whether it
    // would form is the stability test's to say, as for the stream's own
    // single-phase answer.
    bool movedModels = false;
    why << receiver.stabilityFault(movedModels);
    if (movedModels) residualMaximum(receiver);
  }
  if (why.str().empty()) return {};
  std::ostringstream message;
  message << end << " " << receiver.tag() << " cannot hold the state of " << source << " at "
          << receiver.temperature.value() << " K and " << receiver.pressure.value()
          << " Pa:" << why.str() << " (a stream of another kind)";
  return message.str();
}

std::string FlashVerdict::failureMessage(const std::string& reason) {
  return "Flash convergence failure in stream::calculate;" + reason;
}

namespace {

// A phase holding something whose model has no root of its kind at T [K]
// and the stream's pressure, or empty; each model left prepared at the
// flash's own temperature.
std::string phaseWithoutRootAt(Stream& stream, const Value& T) {
  const Value& flashT = stream.flashTemperature();
  const bool elsewhere = T.value() != flashT.value();
  return forEachDensePhase(
      stream,
      [&](Phase::Mass& phase, Phase::Generic& generic, Phase::MechanicalStability& query,
          const Vector& x, const Value& sumx) -> std::string {
        const bool none = hasNoRootOfItsKind(generic, T, stream.P(), x);
        // The search left the model prepared at the normalised fractions
        // and at T.
        if (none || elsewhere) query.pressureDeviation(stream.P(), flashT, x, sumx);
        if (!none) return {};
        return " phase " + phase.tag() + noRootOfItsKind(generic, T, stream.P());
      });
}

} // namespace

std::string FlashVerdict::missingRoot(Stream& stream) {
  if (!stream.holdsRootsOfTheirKind()) return {};
  return stateWithoutRoot(stream);
}

std::string FlashVerdict::phaseWithoutRoot(Stream& stream) {
  return phaseWithoutRootAt(stream, stream.flashTemperature());
}

std::string FlashVerdict::stateWithoutRoot(Stream& stream) {
  // The state the stream is set to, which the flash's may not reach (a
  // given temperature below the flash's range).
  return phaseWithoutRootAt(stream, stream.stateTemperature());
}

std::string FlashVerdict::rootFault(Stream& stream) {
  return forEachDensePhase(
      stream,
      [&](Phase::Mass& phase, Phase::Generic& generic, Phase::MechanicalStability& query,
          const Vector& x, const Value& sumx) -> std::string {
        std::string unstable = unstableRootFault(stream, phase, generic, query, x, sumx);
        if (!unstable.empty()) return unstable;
        // A solve that met its pressure rows to their tolerance may have met
        // them on the continuation of a corrected pressure (a liquid of a
        // supercritical fluid, beyond its model's last root): no root at all.
        const Value& T = stream.flashTemperature();
        const double off = query.pressureDeviation(stream.P(), T, x, sumx);
        if (!(off <= FlashVerdict::residualTolerance))
          return offRootFault(phase, generic, query, T, stream.P(), x, sumx, off,
                              FlashVerdict::residualTolerance);
        if (!stream.holdsRootsOfTheirKind()) return {};
        return otherKindFault(generic, T, stream.P(), x, query, sumx);
      });
}

std::vector<FlashVerdict::RootPlacement> FlashVerdict::missedRoots(Stream& stream) {
  const Value& T = stream.flashTemperature();
  const Value& P = stream.P();
  std::vector<RootPlacement> placements;
  const std::string rootless = forEachDensePhase(
      stream,
      [&](Phase::Mass& phase, Phase::Generic& generic, Phase::MechanicalStability& query,
          const Vector& x, const Value& sumx) -> std::string {
        Phase::EosInterface* eos = generic.model().equationOfState();
        if (eos == nullptr || query.pressureDeviation(P, T, x, sumx) <= rootTolerance) return {};
        const double root = Phase::stableDensityRootMeetingTest(*eos, phase.phaseType(), P, T, x);
        // The search left the model prepared at the normalised fractions.
        query.pressureDeviation(P, T, x, sumx);
        if (std::isnan(root)) return phase.tag();
        placements.push_back({&eos->beta(), root});
        return {};
      });
  if (!rootless.empty()) placements.clear();
  return placements;
}

std::string FlashVerdict::message() const {
  return failureMessage(reason);
}

namespace {

// The verdict on the residuals' largest, `largest`, and on the answer past
// them: the set-point, the phases' fractions and their density roots, where
// `fault` (the stability test's, if any) is empty.
FlashVerdict verdictOn(Stream& stream, const ResidualMaximum& largest, std::string fault) {
  constexpr double residualTolerance = FlashVerdict::residualTolerance;
  FlashVerdict verdict;
  verdict.largestResidual = std::fabs(largest.value);
  if (!(std::fabs(largest.value) < residualTolerance)) {
    std::ostringstream text;
    text << " largest residual " << largest.value << " (equation " << largest.index
         << ") not below " << residualTolerance;
    verdict.converged = false;
    verdict.reason = text.str();
    return verdict;
  }
  if (fault.empty()) {
    // The residual's tolerance is relative to the set-point, which holds the
    // formation enthalpy: the state's own enthalpy may be far less exact.
    const double miss = stream.setPointMiss();
    if (!(miss <= residualTolerance)) {
      std::ostringstream text;
      text << " the set-point missed by " << miss << " of the state's own value (not within "
           << residualTolerance << ")";
      fault = text.str();
      verdict.largestResidual = std::max(verdict.largestResidual, miss);
    }
  }
  if (fault.empty()) fault = fractionFault(stream);
  if (fault.empty()) {
    double deviation = 0.0;
    fault = densityFault(stream, deviation);
    // A root missed by little is Newton's to mend, as a residual is: on the
    // residuals' scale it counts as one above their tolerance.
    const double onResidualScale = deviation * (residualTolerance / FlashVerdict::rootTolerance);
    if (!(onResidualScale <= verdict.largestResidual)) verdict.largestResidual = onResidualScale;
  }
  if (!fault.empty()) {
    verdict.converged = false;
    verdict.reason = fault;
  }
  return verdict;
}

} // namespace

FlashVerdict FlashVerdict::judge(Stream& stream) {
  // The verdict's evaluations are no solve of their own: their solver
  // traces them two levels deeper than a solve's.
  SolverNleInterface& solver = stream.solver();
  const QuietSolver quiet(solver);
  // The stability test reads the split of the present unknowns, which the
  // first evaluation brings up to date; where it moves the phase models, the
  // second one brings them back to the answer. Where it does not, the
  // unknowns alone go where that evaluation would leave them (their
  // scaling's round trip, a few units in the last place); a fresh seed's
  // single phase, its unknowns set rather than solved for, keeps them where
  // the evaluation left them, at the state its models stand at.
  solver.verifyResiduals();
  std::string fault;
  if (stream.testsStability()) {
    bool movedModels = true;
    fault = stream.stabilityFault(movedModels);
    const bool keptAsEvaluated = stream.judgesFreshSeed() && holdsOnePhase(stream);
    if (movedModels || (!keptAsEvaluated && !solver.settleUnknowns())) solver.verifyResiduals();
  }
  return verdictOn(stream, decidingResidual(stream), std::move(fault));
}

FlashVerdict FlashVerdict::judgeAsEvaluated(Stream& stream) {
  residualMaximumAsEvaluated(stream);
  return verdictOn(stream, decidingResidual(stream), {});
}
