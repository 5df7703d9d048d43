// The solution of a flowsheet: the sequential loop over the torn streams,
// the simultaneous Newton solve of the assignments and the units'
// equations, and the one pass that evaluates the simultaneous residuals.

#include <algorithm>
#include <cmath>
#include <exception>
#include <iomanip>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vurex/components/ListComponents.h"
#include "vurex/core/EdgeBase.h"
#include "vurex/core/InputRefusals.h"
#include "vurex/core/SolverNleInterface.h"
#include "vurex/core/TreeSnapshot.h"
#include "vurex/flowsheet/CutPair.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/flowsheet/FlowSheetPrivate.h"
#include "vurex/flowsheet/SolveTolerances.h"
#include "vurex/flowsheet/Terminator.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::ScalingMode;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr double degenerateDerivatives = FlowSheetSolveTolerances::degenerateDerivatives;
constexpr double meritGrowthLimit = FlowSheetSolveTolerances::meritGrowthLimit;

bool isRootOf(const Node& node) {
  return node.root() == nullptr || node.root() == &node;
}

constexpr double roundOffStep = FlowSheetSolveTolerances::roundOffStep;

// A torn component flow by its logarithm: the scaled unknown runs from 1 at
// 1e-30 to 10 at 1 kmol/s, wide enough for a trace far below the round-off
// of the main flows.
Scaler logarithmicFlow() {
  return {ScalingMode::log, 1e-30, 1.0, 1.0, 10.0};
}

// The weight of a torn component flow's residual that makes it relative to
// the flow entering the cut: below this flow [kmol/s] it is absolute, so an
// absent component stays regular. It is the foot of the logarithmic scaling.
constexpr double relativeFlowFloor = 1e-30;

// 1 kmol/s / (|flow| + floor), with the flow's derivatives: the Jacobian
// stays that of the residual, and the residual a plain number.
Value relativeFlowWeight(const Value& flow) {
  return Value(1.0, flow.units()) / (fabs(flow) + Value(relativeFlowFloor, flow.units()));
}

constexpr int relativeClosureStallWindow = FlowSheetSolveTolerances::relativeClosureStallWindow;
constexpr double convergedResidual = FlowSheetSolveTolerances::convergedResidual;

// Whether step follows before as Newton's steps on a root the residuals
// only touch: each half the one before.
bool halves(double step, double before) {
  if (step == 0.0 || before == 0.0) return false;
  return std::fabs(step / before - FlowSheetSolveTolerances::touchedRootStepRatio) <=
         FlowSheetSolveTolerances::touchedRootRatioSlack;
}

// The point the last steps of a converged solve lead to, from the answer x
// (physical): where the largest move of the last step halves the one
// before, every unknown whose steps halve moves by its last step once more
// (on such a root the steps left sum to the last one: the last Newton step
// doubled); one that comes within half that move of an end of its range
// takes the end, where a root the residuals touch lies on it (a stage that
// carries its whole feed, at a stage cut of 1). Empty where the steps do
// not halve.
std::vector<double> touchedRootPoint(const ObjectiveNleAd& objective,
                                     const SolverNleRecipes& solver, const std::vector<double>& x) {
  if (x.empty() || solver.recordedSteps() < 2) return {};
  const std::vector<double>& last = solver.lastStep();
  const std::vector<double>& before = solver.stepBefore();
  std::size_t largest = 0;
  for (std::size_t i = 1; i < x.size(); ++i)
    if (std::fabs(last[i]) > std::fabs(last[largest])) largest = i;
  if (!halves(last[largest], before[largest])) return {};
  std::vector<double> point = x;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!halves(last[i], before[i])) continue;
    const Scaler& scaler = objective.scaler(static_cast<unsigned>(i));
    point[i] = scaler.x(scaler.X(x[i]) + last[i]);
    const double move = std::fabs(point[i] - x[i]);
    for (const double end : {scaler.xmin(), scaler.xmax()})
      if (std::fabs(point[i] - end) <= 0.5 * move) point[i] = end;
  }
  return point;
}

// Whether the phase checks of a flash verdict can fail for `stream`: it may
// split into phases, or a phase has a density root of its own. A stream of
// one ideal phase has nothing to check beyond its flash residuals, which
// are the simultaneous system's own.
bool hasPhasesToJudge(Stream& stream) {
  const std::vector<Phase::Mass*>& phases = stream.phases();
  if (phases.size() > 1) return true;
  return std::any_of(phases.begin(), phases.end(), [](Phase::Mass* phase) {
    return dynamic_cast<Phase::Generic*>(phase) != nullptr;
  });
}

// Whether `stream` leaves a unit of its flowsheet that ended in error. Its
// state is no answer: that unit's error names the cause, and the unit and
// its outlets get their numbers back, as its go gives them back.
bool leavesUnitInError(const Stream& stream) {
  const auto* flowsheet = dynamic_cast<const FlowSheet*>(stream.parent());
  if (flowsheet == nullptr) return false;
  const auto source = flowsheet->children().find(stream.S("fromTAG"));
  if (source == flowsheet->children().end()) return false;
  const auto* unit = dynamic_cast<const VertexBase*>(source->second.get());
  return unit != nullptr && !unit->errors().empty();
}

// Visits `stream` where the simultaneous solve holds its flash, it flows
// and it has phases to judge.
template <class Visit>
void visitWhereJudged(Stream& stream, const Visit& visit) {
  if (stream.objective() == nullptr || !hasPhasesToJudge(stream)) return;
  if (std::fabs(stream.totalPhase()->totalFlow().value()) <= Stream::zeroFlowFlash) return;
  visit(stream);
}

// Each flowing stream of `flowsheet` and the flowsheets within it whose
// flash the simultaneous solve holds and has phases to judge, the streams
// its units keep for themselves included (a compressor's isentropic state
// left free to split came to a phase on no root of its kind, an answer no
// verdict saw).
template <class Visit>
void forEachJudgedStream(FlowSheet& flowsheet, const Visit& visit) {
  for (const auto& [childTag, child] : flowsheet.children()) {
    if (auto* nested = dynamic_cast<FlowSheet*>(child.get())) {
      forEachJudgedStream(*nested, visit);
      continue;
    }
    if (auto* unit = dynamic_cast<Connectivity*>(child.get()))
      for (Stream* own : unit->privateFlashes())
        visitWhereJudged(*own, visit);
    if (auto* stream = dynamic_cast<Stream*>(child.get())) visitWhereJudged(*stream, visit);
  }
}

// Whether every stream judged at a simultaneous answer passes its flash's
// verdict (with its stability test) at the present unknowns: a phase held
// absent through the solve may be one the answer has after all.
bool verdictsStand(FlowSheet& flowsheet) {
  bool stand = true;
  forEachJudgedStream(
      flowsheet, [&](Stream& stream) { stand = stand && FlashVerdict::judge(stream).converged; });
  return stand;
}

// Whether a stream judged where a solve stopped has a phase whose model has
// no root of its kind at the stream's state: no Newton step crosses the
// extremum of its pressure that the solve stalled on.
bool aPhaseHasNoRoot(FlowSheet& flowsheet) {
  bool none = false;
  forEachJudgedStream(flowsheet, [&](Stream& stream) {
    none = none || !FlashVerdict::phaseWithoutRoot(stream).empty();
  });
  return none;
}

// Whether one of `streams` holds one fluid component (its two phases at
// the saturation its pressure sets).
bool anyHoldsOneFluidComponent(const std::vector<Stream*>& streams) {
  return std::any_of(streams.begin(), streams.end(),
                     [](const Stream* stream) { return stream->holdsOneFluidComponent(); });
}

// Whether a stream judged at a solve's answer holds one fluid component and
// fails its flash's verdict.
bool aVerdictFailsOnOneFluidComponent(FlowSheet& flowsheet) {
  bool fails = false;
  forEachJudgedStream(flowsheet, [&](Stream& stream) {
    fails = fails || (stream.holdsOneFluidComponent() && !FlashVerdict::judge(stream).converged);
  });
  return fails;
}

// Whether a solve that failed from the answer before, with a held phase
// set free and solved again from the start, goes once more from the units'
// own answers. Where no stream is to blame, the start lies across a
// saturation from the answer, which the units' own answers do not. So it
// does where a stream set free holds one fluid component: in two phases
// its pressure alone sets its temperature, which the answer before, in one
// phase at another pressure, puts far from it (liquid CO2 let down to where
// it boils starts at the temperature of the liquid before); its unit's own
// flash starts at its saturation. So it does where an answer splits one
// fluid component in two phases of one composition (methane taken above
// its critical pressure from where it boiled), or holds it all in a phase
// its verdict finds unstable (CO2 cooled from vapour to where it boils,
// solved again from the start into an all-liquid answer off its
// saturation): its unit's own flash finds its phases.
bool crossesFromOwnAnswers(FlowSheet& flowsheet, double largestResidual, bool reached,
                           const std::vector<Stream*>& released) {
  if (largestResidual < convergedResidual) return aVerdictFailsOnOneFluidComponent(flowsheet);
  return !reached && (released.empty() || anyHoldsOneFluidComponent(released));
}

constexpr double tornStreamClosure = FlowSheetSolveTolerances::tornStreamClosure;

// The sum of the component flows of a stream's total phase.
double flowOf(const Stream& stream) {
  double flow = 0.0;
  for (int i = 0; i < NCOMPONENTS; ++i)
    flow += std::fabs(stream.totalPhase()->flow(i).value());
  return flow;
}

// Whether every torn stream leaves its pass with the flows, pressure and
// molar enthalpy it entered with, within tornStreamClosure of their size.
// What a recycle fails to close is what the unit fails to balance: its
// flows close relative to the unit's feed (`inflow`) where that is smaller.
bool tornStreamsClosed(const std::map<std::string, std::unique_ptr<CutPair>>& cuts, double inflow) {
  const auto close = [](double a, double b, double scale) {
    return std::fabs(a - b) <= tornStreamClosure * scale;
  };
  for (const auto& [tag, cut] : cuts) {
    const Stream& out = *cut->out();
    const Stream& in = *cut->in();
    double difference = 0.0;
    for (int i = 0; i < NCOMPONENTS; ++i)
      difference += std::fabs(out.totalPhase()->flow(i).value() - in.totalPhase()->flow(i).value());
    const double flow = inflow > 0.0 ? std::min(flowOf(out), inflow) : flowOf(out);
    if (!(difference <= tornStreamClosure * flow)) return false;
    const double p = out.pressure.value();
    if (!close(p, in.pressure.value(), std::fabs(p))) return false;
    const auto* outTotal = out.totalProperties();
    const auto* inTotal = in.totalProperties();
    if (outTotal == nullptr || inTotal == nullptr) continue;
    const double h = outTotal->H.value();
    const double hIn = inTotal->H.value();
    if (!close(h, hIn, std::max(std::fabs(h), std::fabs(hIn)))) return false;
  }
  return true;
}

// Whether every vertex of `object`'s tree (itself included) has its inputs
// in their ranges; each input outside is an error of its own vertex, and a
// composite within `object` whose part refused one is in error with it
// (VertexBase::partsSound), as its go leaves it. `object` itself is left to
// its caller: a host counts its units' errors, a composite's go its parts'.
bool everyInputInRange(Object& object, bool within = false) {
  auto* vertex = dynamic_cast<VertexBase*>(&object);
  const bool ownInRange = vertex == nullptr || vertex->inputsInRange();
  bool partsInRange = true;
  for (const auto& [tag, child] : object.children())
    if (auto* part = dynamic_cast<Object*>(child.get()))
      partsInRange = everyInputInRange(*part, true) && partsInRange;
  if (within && vertex != nullptr && !partsInRange) vertex->partsSound();
  return ownInRange && partsInRange;
}

// Whether a unit of `flowsheet` refuses one of its given feeds
// (VertexBase::inletsSound), which its error then names; the sink refuses
// a feed that goes straight to it, as its pass does.
bool unitRefusedAFeed(FlowSheet& flowsheet) {
  bool refused = false;
  for (const auto& [tag, child] : flowsheet.children())
    if (auto* unit = dynamic_cast<VertexBase*>(child.get()))
      refused = !unit->inletsSound() || refused;
  return refused;
}

// The streams of `terminator` ("source" outlets, "sink" inlets) that are no
// halves of a cut, entered into `account` as the flowsheet's feeds or
// products.
void addBoundaryStreams(const Connectivity& terminator, bool products,
                        Vurex::Units::EntropyAccount& account) {
  const std::vector<EdgeBase*> edges =
      products ? terminator.connectedInlets() : terminator.connectedOutlets();
  for (EdgeBase* edge : edges) {
    const auto* stream = dynamic_cast<const Stream*>(edge);
    if (stream == nullptr || !edge->S(products ? "cutdest" : "cutsource").empty()) continue;
    if (products)
      account.outlet(*stream);
    else
      account.inlet(*stream);
  }
}

// The model of `root`'s tree (itself included) whose full tag is `fullTag`;
// null if none is.
Model* modelOfTree(Model& root, const std::string& fullTag) {
  if (root.fullTag() == fullTag) return &root;
  for (const auto& [tag, child] : root.children())
    if (auto* part = dynamic_cast<Model*>(child.get()))
      if (Model* found = modelOfTree(*part, fullTag)) return found;
  return nullptr;
}

// A calculation of `flowsheet` stopped by `cause`, raised by the unit of
// full tag `unit` where one is known: an error of the flowsheet naming the
// unit, and the cause an error of the unit itself.
void recordStop(FlowSheet& flowsheet, const std::string& cause, const std::string& unit) {
  Model* failed = unit.empty() ? nullptr : modelOfTree(flowsheet, unit);
  if (failed != nullptr && failed != &flowsheet) failed->addError(cause);
  flowsheet.addError(unit.empty() ? "calculation stopped: " + cause
                                  : "calculation stopped by unit " + unit + ": " + cause);
}

// The numbers of the streams that leave a composite unit, which it gives
// back with its own where its calculation fails, as its go does; none for
// the case itself.
std::vector<std::unique_ptr<Vurex::Core::TreeSnapshot>> leavingSnapshots(FlowSheet& flowsheet) {
  std::vector<std::unique_ptr<Vurex::Core::TreeSnapshot>> snapshots;
  if (isRootOf(flowsheet)) return snapshots;
  for (EdgeBase* outlet : flowsheet.connectedOutlets())
    snapshots.push_back(std::make_unique<Vurex::Core::TreeSnapshot>(*outlet));
  return snapshots;
}

void restoreWithLeaving(const Vurex::Core::TreeSnapshot& tree,
                        const std::vector<std::unique_ptr<Vurex::Core::TreeSnapshot>>& leaving) {
  tree.restore();
  for (const auto& outlet : leaving)
    outlet->restore();
}

// Every unit of `flowsheet` made of parts carries its parts' errors
// (VertexBase::partsSound), whichever step left them: a solve stopped by a
// part names only the part. The case itself counts its units' errors; a
// composite unit calculated on its own carries them as its go does.
void carryPartErrors(FlowSheet& flowsheet) {
  if (!isRootOf(flowsheet)) {
    flowsheet.partsSound();
    return;
  }
  for (const auto& [childTag, child] : flowsheet.children())
    if (auto* unit = dynamic_cast<VertexBase*>(child.get())) unit->partsSound();
}

// At the answer of a simultaneous solve, where the units and flashes only
// wrote residuals: every unit of `flowsheet` checks its answer (the
// flowsheets within it unit by unit, then each as a unit itself), and every
// stream whose unit stands its final state.
void checkAnswersOfTree(FlowSheet& flowsheet) {
  for (const auto& [childTag, child] : flowsheet.children()) {
    if (auto* nested = dynamic_cast<FlowSheet*>(child.get())) checkAnswersOfTree(*nested);
    if (auto* unit = dynamic_cast<VertexBase*>(child.get()))
      if (unit->partsSound() && unit->errors().empty()) unit->checkAnswer();
  }
  // A unit in error gets its numbers and its outlets' back, as its go does,
  // which leaves them unjudged: no warning on a state that does not stand.
  for (const auto& [childTag, child] : flowsheet.children()) {
    auto* stream = dynamic_cast<Stream*>(child.get());
    if (stream != nullptr && !leavesUnitInError(*stream)) stream->checkFinalState();
  }
}

// The first outlet state of `unit` where its model means nothing
// (Stream::meaninglessState); "" where there is none.
std::string firstMeaninglessOutlet(const Connectivity& unit) {
  for (EdgeBase* edge : unit.connectedOutlets())
    if (const auto* stream = dynamic_cast<const Stream*>(edge))
      if (std::string why = stream->meaninglessState(); !why.empty()) return why;
  return {};
}

// The first state of `flowsheet`'s tree where its model means nothing,
// recorded as the error of each unit whose outlet holds one, and of each
// composite whose part does (VertexBase::partsSound), as their go records
// it; "" where there is none. A unit whose outlet no state of its model
// reaches records the causes its go records in its place.
std::string recordMeaninglessStatesOfTree(FlowSheet& flowsheet) {
  std::string first;
  const auto keep = [&first](std::string found) {
    if (first.empty()) first = std::move(found);
  };
  for (const auto& [childTag, child] : flowsheet.children()) {
    auto* unit = dynamic_cast<Connectivity*>(child.get());
    if (unit == nullptr) continue;
    if (auto* nested = dynamic_cast<FlowSheet*>(unit)) {
      keep(recordMeaninglessStatesOfTree(*nested));
      // A composite's own answer stands on its parts.
      if (!nested->partsSound()) continue;
    }
    const std::string why = firstMeaninglessOutlet(*unit);
    if (why.empty()) continue;
    keep(unit->fullTag() + ": " + why);
    if (unit->recordUnreachableOutlets().empty()) unit->recordMeaninglessOutlets();
  }
  return first;
}

// Each unit of `flowsheet`'s tree whose state misses an equilibrium of its
// reactions records the error its go records for it
// (Connectivity::recordMissedEquilibrium).
void recordMissedEquilibriaOfTree(FlowSheet& flowsheet) {
  for (const auto& [childTag, child] : flowsheet.children()) {
    if (auto* nested = dynamic_cast<FlowSheet*>(child.get())) recordMissedEquilibriaOfTree(*nested);
    if (auto* unit = dynamic_cast<Connectivity*>(child.get())) unit->recordMissedEquilibrium();
  }
}

// Each unit of `flowsheet`'s tree with an outlet whose own flash finds no
// state that meets its set-points records the cause its go records for it
// (Connectivity::recordUnreachableOutlets).
void recordUnreachableOutletsOfTree(FlowSheet& flowsheet) {
  for (const auto& [childTag, child] : flowsheet.children()) {
    if (auto* nested = dynamic_cast<FlowSheet*>(child.get()))
      recordUnreachableOutletsOfTree(*nested);
    if (auto* unit = dynamic_cast<Connectivity*>(child.get())) unit->recordUnreachableOutlets();
  }
}

// Every unit of `flowsheet`'s tree that ended with errors gets back its
// numbers from `before`, with the streams it feeds, as its go gives them
// back; a unit within a failed one goes back with it.
void restoreFailedUnits(FlowSheet& flowsheet, const Vurex::Core::TreeSnapshot& before) {
  for (const auto& [childTag, child] : flowsheet.children()) {
    auto* unit = dynamic_cast<VertexBase*>(child.get());
    if (unit == nullptr) continue;
    if (!unit->errors().empty())
      before.restoreFailed(*unit);
    else if (auto* nested = dynamic_cast<FlowSheet*>(unit))
      restoreFailedUnits(*nested, before);
  }
}

} // namespace

void FlowSheet::checkSecondLaw() {
  if (isRootOf(*this)) return;
  constexpr const char* self = "FlowSheet::checkSecondLaw";
  Vurex::Units::EntropyAccount account;
  addBoundaryStreams(*my_cast<Connectivity*>(&at("source"), self), false, account);
  addBoundaryStreams(*my_cast<Connectivity*>(&at("sink"), self), true, account);
  addHeatRejected(account);
  // The units that have warned of their own.
  std::string units;
  for (const auto& [tag, child] : children())
    if (const auto* unit = dynamic_cast<const Model*>(child.get());
        unit != nullptr && Vurex::Units::EntropyAccount::warned(*unit))
      units += (units.empty() ? "" : ", ") + tag;
  account.report(*this, verbosity_, self, units.empty() ? "" : "in " + units);
}

void FlowSheet::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  for (const auto& [tag, child] : children())
    if (const auto* unit = dynamic_cast<const Connectivity*>(child.get()))
      unit->addHeatRejected(account);
}

void FlowSheet::calculate(int level) {
  const auto at = static_cast<unsigned>(level);
  // A solve stopped by an error (residuals that cannot be evaluated even at
  // its start) ends the calculation with an error naming the unit that
  // raised it. A flowsheet that ends with errors of its own gives the whole
  // tree back its numbers from before: a failed solve leaves its last trial
  // behind, far outside any unit's range; otherwise a unit that ended with
  // errors gets back its own.
  const Vurex::Core::TreeSnapshot before(*this);
  const auto outletsBefore = leavingSnapshots(*this);
  try {
    // A flowsheet solved before starts from its last numbers, where the user
    // assignments may look satisfied while an input they derive from has
    // changed: the right side of a permeance over a selectivity differs from
    // its left side by less than any solver tolerance in SI.
    rederivePending_ = NITER.value() != -1;
    if (supportsSimultaneous()) {
      // Outlets never calculated hold a new stream's numbers, no estimate of
      // any answer: where the pre-computation is skipped, one pass gives
      // them their units' answers on the inlets as they stand.
      const bool fresh = NITER.value() != -1 && holdsUncalculatedUnit_();
      // From the answer before no pass runs, but a unit fed a state its
      // stream's model refuses is named as after the pass, and as its go
      // names it: from the feed's errors as they stand, its inputs judged
      // first, as there.
      const bool fromAnswer = NITER.value() != -1 && !fresh;
      const bool solve = fromAnswer ? !everyInputInRange(*this) || !unitRefusedAFeed(*this)
                                    : precompute_(at, fresh);
      if (solve) evaluate(2, at);
    } else {
      evaluate(1, at);
    }
    // Its units were balanced one by one during the passes; the case itself
    // is no unit of anything, so its balance is computed here.
    if (isRootOf(*this)) calculateBalance();
  } catch (const ErrorInUnit& e) {
    before.restore();
    recordStop(*this, e.cause(), e.unit());
  } catch (const Error& e) {
    before.restore();
    recordStop(*this, e.cause(), "");
  } catch (const std::exception& e) {
    before.restore();
    recordStop(*this, e.what(), "");
  }
  carryPartErrors(*this);
  if (!errors().empty())
    restoreWithLeaving(before, outletsBefore);
  else
    restoreFailedUnits(*this, before);
}

bool FlowSheet::precompute_(unsigned level, bool onePass) {
  // Traced as the calculation it is a step of.
  constexpr const char* self = "FlowSheet::calculate";
  VUREX_TRACE(verbosity_, 1, self, "Starting sequential pre-computation");
  private_->precomputing_ = true;
  private_->onePass_ = onePass;
  try {
    evaluate(1, level);
  } catch (...) {
    private_->precomputing_ = private_->onePass_ = false;
    throw;
  }
  private_->precomputing_ = private_->onePass_ = false;
  // The pass flashed the feeds, as a unit's go finds them: a unit fed a
  // state its stream's model refuses calculated nothing, and its error names
  // the feed. A solve would only fail on that feed's flash.
  if (!private_->inputsRefused_ && unitRefusedAFeed(*this)) return false;
  VUREX_TRACE(verbosity_, 1, self, "Switch to simultaneous computation");
  return true;
}

void FlowSheet::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "FlowSheet::evaluate";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered with solutionMode = " << solutionMode << " level = " << level);
  if (children().size() <= 2) {
    addError("flowsheet contains no units, bypassing");
    return;
  }
  withCallerTrail(self, [&] {
    // A unit that cannot calculate leaves nothing for the others to solve.
    // The residuals of a solve (mode 3) take the solver's trial values.
    if (solutionMode != 3) {
      private_->inputsRefused_ = !everyInputInRange(*this);
      if (private_->inputsRefused_) return;
    }
    if (solutionMode == 0) solutionMode = supportsSimultaneous() ? 2 : 1;
    TaskGraph& tasks = private_->taskGraph();
    if (!tasks.scheduled())
      tasks.doSchedule(static_cast<int>(level), 1, isRootOf(*this) ? *this : *root());
    setup_of();
    if (std::exchange(rederivePending_, false)) rederiveUserAssignments_();
    my_cast<Model*>(&at("sink"), self)->setPristine();
    const bool embedded = !isRootOf(*this);
    if (embedded) private_->copyInlets();
    switch (solutionMode) {
    case 1:
      solveSequentially_(static_cast<int>(level));
      break;
    case 2:
      solveSimultaneously_(static_cast<int>(level));
      break;
    case 3:
      VUREX_TRACE(verbosity_, 4, self, "Calculating one pass with level = " << level);
      pre(3, level);
      tasks.singlePass(3, static_cast<int>(level));
      post(3, level);
      break;
    default:
      throw ErrorSmartEnum(self, "Solution mode ", std::to_string(solutionMode).c_str());
    }
    if (embedded) private_->copyOutlets();
    incrementCalculations();
  });
}

namespace {

// The flow entering an embedded flowsheet: the summed flows of its inlet
// streams.
double inletFlow(const std::vector<EdgeBase*>& inlets) {
  double inflow = 0.0;
  for (EdgeBase* edge : inlets)
    if (const auto* stream = dynamic_cast<const Stream*>(edge)) inflow += flowOf(*stream);
  return inflow;
}

// The sequential passes' run of errors that fell by less than the factor
// of FlowSheetSolveTolerances::sequentialStagnation each: a run longer than
// sequentialStagnantPasses ends the loop.
class SequentialStagnation {
 public:
  // Counts the pass from error `previous` to `error`; whether it ends the
  // loop.
  bool ends(double error, double previous) {
    if (std::fabs(error / previous) > FlowSheetSolveTolerances::sequentialStagnation)
      return ++run_ > FlowSheetSolveTolerances::sequentialStagnantPasses;
    run_ = 0;
    return false;
  }
  bool ended() const { return run_ > FlowSheetSolveTolerances::sequentialStagnantPasses; }

 private:
  int run_ = 0;
};

// What the sequential loop failed to reach: its iteration limit reached, its
// errors stagnant, its error NaN.
std::vector<const char*> sequentialShortfalls(bool limitReached, bool stagnant, double error) {
  std::vector<const char*> shortfalls;
  if (limitReached)
    shortfalls.push_back("flowsheet sequential convergence failure: maximum iterations reached;");
  if (stagnant)
    shortfalls.push_back("flowsheet sequential convergence failure: non decreasing residues;");
  if (std::isnan(error))
    shortfalls.push_back("flowsheet sequential convergence failure: NaN residue;");
  return shortfalls;
}

} // namespace

void FlowSheet::solveSequentially_(int level) {
  constexpr const char* self = "FlowSheet::solveSequentially_";
  // Alone, a flowsheet whose answer is judged by its own passes closes
  // them as tightly as the simultaneous solve would.
  const bool relative = closesAssignmentsRelatively() && !simultaneousSolveFollows_();
  const int N = private_->onePass_
                    ? 1
                    : std::max({private_->sequentialIterations_, sequential(),
                                relative ? FlowSheetSolveTolerances::relativeClosurePasses : 0});
  VUREX_TRACE(
      verbosity_, 4, self,
      "Calculating sequentially flowsheet with maximum iterations = " << N << " level = " << level);
  const auto at = static_cast<unsigned>(level);
  int k = 0;
  SequentialStagnation stagnation;
  const bool embedded = !isRootOf(*this);
  const double inflow = embedded ? inletFlow(connectedInlets()) : 0.0;
  while (k < N) {
    resetErrors();
    pre(1, at);
    private_->taskGraph().singlePass(1, level);
    post(1, at);
    // Before the step moves the torn streams' inlets on.
    bool closed = !embedded || tornStreamsClosed(cuts_, inflow);
    AssignmentPosition position = firstAssignment();
    makeSequentialAssembly(position);
    directstep();
    const double previous = seqErr.value();
    seqErr = Value(deltaseq());
    VUREX_TRACE(verbosity_, 1, self,
                std::string(static_cast<std::size_t>(level) + 1, '=')
                    << " Iter = " << k << " Error = " << seqErr);
    if (relative && closed) closed = largestRelativeDelta() <= tornStreamClosure;
    if (seqErr.value() < seqTol.value() && closed) break;
    if (stagnation.ends(seqErr.value(), previous)) break;
    if (std::isnan(seqErr.value())) break;
    ++k;
  }
  NITER = k;
  const std::vector<const char*> shortfalls =
      sequentialShortfalls(NITER.value() >= N, stagnation.ended(), seqErr.value());
  // Each unit has checked its own answer in its pass; an embedded
  // flowsheet's own account is its run's (VertexBase::checkAnswer).
  if (shortfalls.empty()) return;
  if (!simultaneousSolveFollows_()) {
    for (const char* shortfall : shortfalls)
      addError(shortfall);
    return;
  }
  VUREX_TRACE(verbosity_, 1, self,
              std::string(static_cast<std::size_t>(level) + 1, '=')
                  << " Sequential passes of " << fullTag() << " stopped at error " << seqErr.value()
                  << " after " << k << " iterations; the simultaneous solve goes on from there");
}

bool FlowSheet::holdsUncalculatedUnit_() const {
  for (const auto& [tag, child] : children()) {
    const auto* unit = dynamic_cast<const VertexBase*>(child.get());
    if (unit != nullptr && dynamic_cast<const Terminator*>(unit) == nullptr && unit->isPristine())
      return true;
  }
  return false;
}

bool FlowSheet::simultaneousSolveFollows_() const {
  for (const FlowSheet* f = this; f != nullptr && f->supportsSimultaneous();) {
    if (f->private_->precomputing_) return true;
    if (isRootOf(*f)) break;
    f = dynamic_cast<const FlowSheet*>(f->parent());
  }
  return false;
}

void FlowSheet::solveSimultaneously_(int level) {
  constexpr const char* self = "FlowSheet::solveSimultaneously_";
  if (!supportsSimultaneous()) throw ErrorRunTime(self, "Simultaneous mode not supported");
  VUREX_TRACE(verbosity_, 4, self, "Calculating simultaneously flowsheet with level = " << level);
  SolverNleRecipesAutomatic& solver = private_->solver_;
  solver.setVerbosity(1);
  solver.resize(static_cast<int>(size()));
  // Released however the solve ends: the next calculation's flashes start
  // with no phase held.
  struct Release {
    FlowSheet& flowsheet;
    ~Release() { settleVanishedPhases_(flowsheet, false); }
  } release{*this};
  const std::vector<Stream*> held = holdLonePhases_(*this);
  init(solver.x());
  solver.setMaxIterations(maximumIterations());
  solver.setTolerances(0, 0, FlowSheetSolveTolerances::solverResidual, 0);
  const std::vector<double> start(solver.x(), solver.x() + size());
  int iterations = 0;
  int r = solveToRoundOff_(solver, static_cast<unsigned>(level), iterations);
  LargestResidual largest =
      retryFromStart_(solver, static_cast<unsigned>(level), held, start, iterations, r);
  if (!(largest.value < convergedResidual)) {
    // The verdict quotes the point handed back, evaluated there, whatever
    // the retries evaluated last.
    largest = evaluateAt_(std::vector<double>(solver.x(), solver.x() + size()));
  }
  bool converged = largest.value < convergedResidual;
  if (converged && closesTornFlowsRelatively())
    converged =
        closeTornFlowsRelatively_(solver, static_cast<unsigned>(level), iterations, largest);
  if (converged) closeTouchedRoot_(solver, largest);
  NITER = iterations;
  VUREX_TRACE(
      verbosity_, 1, self,
      (converged ? "Simultaneous solve converged after " : "Simultaneous solve failed after ")
          << NITER.value() << " iterations" << (converged ? "" : " (" + solver.stopReason(r) + ")")
          << "; largest scaled residual " << largest.value << " at " << largest.equation);
  if (!converged) return failSimultaneousSolve_(largest);
  if (!solveWithVanishedPhasesRemoved_(solver, static_cast<unsigned>(level), iterations)) return;
  if (!judgeStreams_(*this, false)) {
    mendForVerdicts_(solver, static_cast<unsigned>(level), iterations);
    NITER = iterations;
    judgeStreams_(*this, true);
  }
  // A stream's failed verdict fails the flowsheet, which then gives the
  // whole tree back its numbers: the answer it judged has no state to check.
  // Where no state of its model meets the set-points (a liquid held below
  // its model's range), the unit names the cause, as its go does.
  if (!errors().empty()) {
    recordUnreachableOutletsOfTree(*this);
    return;
  }
  checkAnswersOfTree(*this);
}

void FlowSheet::failSimultaneousSolve_(const LargestResidual& largest) {
  recordWhereTheSolveStopped_("simultaneous convergence failure", largest);
  nameMissingRoots_(*this);
}

FlowSheet::LargestResidual FlowSheet::retryFromStart_(SolverNleRecipes& solver, unsigned level,
                                                      const std::vector<Stream*>& held,
                                                      const std::vector<double>& start,
                                                      int& iterations, int& r) {
  constexpr const char* self = "FlowSheet::retryFromStart_";
  if (!held.empty() &&
      !(largestScaledResidual_().value < convergedResidual && verdictsStand(*this))) {
    // The answer may lie where a phase held absent appears after all (a
    // lone component saturated, a mixture that has come to split).
    const bool reached = largestScaledResidual_().value < convergedResidual;
    const std::vector<Stream*> released = releaseHeldPhasesAtFault_(held);
    // A solve that reached its answer with the phase held absent stands but
    // for its streams' phases: there the phase held absent appears, or the
    // one held alone is unstable (a vapour cooled below its dew point on a
    // root its phase cannot hold). A start from the answer before, on the
    // other side of the saturation, need not find the way across it; each
    // released stream's own flash at the state reached does, and the solve
    // goes on from there. From the answer before where that does not.
    if (reached && reflashAtTheirStates_(released, level)) {
      init(solver.x());
      r = solveToRoundOff_(solver, level, iterations);
    }
    if (!(reached && largestScaledResidual_().value < convergedResidual)) {
      // Set free again: a lone phase the own flash held is no start's.
      for (Stream* stream : released)
        stream->releaseVanishedPhase();
      std::copy(start.begin(), start.end(), solver.x());
      r = solveToRoundOff_(solver, level, iterations);
    }
    if (crossesFromOwnAnswers(*this, largestScaledResidual_().value, reached, released))
      r = solveFromOwnAnswers_(solver, level, iterations, r);
  } else if (held.empty() && !(largestScaledResidual_().value < convergedResidual) &&
             (aPhaseHasNoRoot(*this) || aVerdictFailsOnOneFluidComponent(*this))) {
    // With no phase held, a start across a saturation from the answer (a
    // mixture let down to where most of it boils) may lead a phase where
    // its model has no root of its kind; the units' own flashes find the
    // phases' roots. A stream of one fluid component whose kind holds no
    // phase (water on IAPWS-95 heated from a liquid to where it boils)
    // starts at the temperature of the answer before, which in two phases
    // its pressure alone sets; its unit's own flash starts at its
    // saturation.
    r = solveFromOwnAnswers_(solver, level, iterations, r);
  }
  LargestResidual largest = largestScaledResidual_();
  if (!(largest.value < convergedResidual) && retriesWithLogarithmicFlows()) {
    VUREX_TRACE(verbosity_, 1, self,
                std::string(static_cast<std::size_t>(level) + 1, '=')
                    << " Restarting the simultaneous solve with logarithmic component flows");
    std::copy(start.begin(), start.end(), solver.x());
    LogarithmicFlows logarithmic(*this, start);
    r = solveToRoundOff_(solver, level, iterations);
    // Read before the flows go back to their own unknowns.
    largest = largestScaledResidual_();
  }
  return largest;
}

void FlowSheet::recordWhereTheSolveStopped_(const std::string& failure,
                                            const LargestResidual& largest) {
  // A state where a model means nothing is why a solve cannot converge;
  // the residuals evaluated there are no finding, and go unquoted.
  const std::string why = recordMeaninglessStatesOfTree(*this);
  std::ostringstream message;
  message << failure;
  if (why.empty())
    message << "; largest residual " << std::setprecision(2) << largest.value << " at "
            << largest.equation;
  addError(message.str());
  if (!why.empty()) addError("where the simultaneous solve stopped, " + why);
  // So is an equilibrium that no rate the solve can take meets: the unit
  // names it, as its go does.
  recordMissedEquilibriaOfTree(*this);
  // And a state no model reaches: the unit names the cause, as its go does.
  recordUnreachableOutletsOfTree(*this);
}

bool FlowSheet::solveWithVanishedPhasesRemoved_(SolverNleRecipes& solver, unsigned level,
                                                int& iterations) {
  if (!settleVanishedPhases_(*this, true)) return true;
  // Released however the solve ends: the next calculation's flashes start
  // with no phase held.
  struct Release {
    FlowSheet& flowsheet;
    ~Release() { settleVanishedPhases_(flowsheet, false); }
  } release{*this};
  init(solver.x());
  solveToRoundOff_(solver, level, iterations);
  NITER = iterations;
  const LargestResidual largest = largestScaledResidual_();
  if (largest.value < convergedResidual) return true;
  recordWhereTheSolveStopped_("simultaneous convergence failure with a vanished phase removed",
                              largest);
  return false;
}

bool FlowSheet::closeTornFlowsRelatively_(SolverNleRecipes& solver, unsigned level, int& iterations,
                                          LargestResidual& largest) {
  constexpr const char* self = "FlowSheet::closeTornFlowsRelatively_";
  // The traces hardly move the main flows and temperatures: from the answer
  // closed in kmol/s their equations are nearly linear, a step or two.
  const std::vector<double> closed(solver.x(), solver.x() + size());
  setTornFlowsRelative_(true);
  LargestResidual relative;
  // Where a residual other than a torn flow's stays put (a flash at a nearly
  // pure end, stuck some way above the solver's tolerance), the solve ends
  // once nothing halves any more instead of at its iteration limit.
  solver.setStallWindow(relativeClosureStallWindow);
  try {
    solveFromStart_(solver, level);
    iterations += solver.iterations();
    relative = largestScaledResidual_();
  } catch (const Error& e) {
    relative = {std::numeric_limits<double>::quiet_NaN(), e.message()};
  }
  solver.setStallWindow(0);
  setTornFlowsRelative_(false);
  VUREX_TRACE(verbosity_, 1, self,
              std::string(level + 1, '=')
                  << " Torn component flows closed relative to themselves: largest residual "
                  << relative.value << " at " << relative.equation);
  // Where the traces are resolved, the answer is the relative solve's: every
  // flow within tolerance of itself, so within tolerance in kmol/s too; the
  // verdict evaluates the residuals in kmol/s at it.
  if (relative.value < convergedResidual) {
    largest = evaluateAt_(std::vector<double>(solver.x(), solver.x() + size()));
    if (largest.value < convergedResidual) return true;
  }
  // Otherwise the answer closed in kmol/s stands, solved again from where it
  // was (the flashes' inner states follow their last evaluation).
  std::copy(closed.begin(), closed.end(), solver.x());
  solver.setStallWindow(relativeClosureStallWindow);
  solveFromStart_(solver, level);
  solver.setStallWindow(0);
  iterations += solver.iterations();
  largest = largestScaledResidual_();
  std::ostringstream message;
  message << "torn component flows closed to " << convergedResidual
          << " kmol/s only, not relative to themselves (largest relative residual "
          << std::setprecision(2) << relative.value << " at " << relative.equation
          << "): a trace below that is not resolved";
  addWarning(message.str());
  return largest.value < convergedResidual;
}

void FlowSheet::closeTouchedRoot_(SolverNleRecipes& solver, LargestResidual& largest) {
  constexpr const char* self = "FlowSheet::closeTouchedRoot_";
  const std::vector<double> converged(solver.x(), solver.x() + size());
  const std::vector<double> point = touchedRootPoint(*this, solver, converged);
  if (point.empty()) return;
  LargestResidual there{std::numeric_limits<double>::infinity(), ""};
  try {
    there = evaluateAt_(point);
  } catch (const Error&) {
  }
  VUREX_TRACE(verbosity_, 1, self,
              "Newton steps halving at the answer (largest residual "
                  << largest.value << "): at the point they lead to " << there.value << " at "
                  << there.equation);
  if (there.value < convergedResidual && !(there.value > largest.value)) {
    std::copy(point.begin(), point.end(), solver.x());
    largest = there;
    return;
  }
  evaluateAt_(converged);
}

FlowSheet::LargestResidual FlowSheet::evaluateAt_(const std::vector<double>& at) {
  std::vector<double> x = at;
  std::vector<double> f(x.size());
  const ExactRoundTrip exact(*this);
  scalex(x.data());
  (*this)(x.data(), f.data(), nullptr);
  unscaleEvaluated(x.data());
  return largestScaledResidual_();
}

void FlowSheet::setTornFlowsRelative_(bool relative) {
  tornFlowsRelative_ = relative;
  for (ObjectiveNleAd* objective : private_->objectives_)
    if (auto* nested = dynamic_cast<FlowSheet*>(objective)) nested->setTornFlowsRelative_(relative);
}

void FlowSheet::residualScales_(std::vector<double>& scales, std::size_t offset) const {
  // An assignment counts relative to its weighted right side (at least 1):
  // a pressure tie of 1e5 Pa or an enthalpy tie of some 1e8 J/kmol cannot
  // come closer than the round-off of its terms. Embedded flowsheets scale
  // their own assignments alike; the units' and streams' residuals are
  // relative or logarithmic already, but for those a unit or a stream gives
  // a scale of its own (ObjectiveNleAd::residualScale): a stream's K-value of
  // a component it holds none of is judged as its own flash's verdict judges
  // it (FlashVerdict::decidingResidual).
  std::size_t k = offset;
  for (const auto& assignment : ass_)
    scales.at(k++) = std::max(std::fabs(assignment->RHS.value() * assignment->weight.value()), 1.0);
  for (ObjectiveNleAd* objective : private_->objectives_) {
    if (const auto* nested = dynamic_cast<const FlowSheet*>(objective)) {
      nested->residualScales_(scales, k);
    } else {
      for (unsigned i = 0; i < objective->size(); ++i)
        scales.at(k + i) = objective->residualScale(i);
    }
    k += objective->size();
  }
}

FlowSheet::LargestResidual FlowSheet::largestScaledResidual_() const {
  // The residuals of the model's last evaluation. A solve ends on one at the
  // point it hands back; a point loaded otherwise is evaluated by
  // evaluateAt_, as loading the unknowns alone leaves the residuals as they
  // were.
  const std::size_t n = size();
  if (n == 0) return {};
  std::vector<double> scales(n, 1.0);
  residualScales_(scales, 0);
  std::vector<double> values(n);
  for (std::size_t i = 0; i < n; ++i)
    values[i] = residuals[i].value();
  // A residual that is not a number is the largest of all.
  const ResidualMaximum largest =
      largestScaledMagnitudeOrNaN(values.data(), scales.data(), static_cast<int>(n));
  return {std::fabs(largest.value), unknownName(static_cast<unsigned>(largest.index))};
}

bool FlowSheet::settleVanishedPhases_(FlowSheet& flowsheet, bool settle) {
  bool moved = false;
  forEachJudgedStream(flowsheet, [&](Stream& stream) {
    if (settle)
      moved = stream.settleVanishedPhase() || moved;
    else
      stream.releaseVanishedPhase();
  });
  return moved;
}

std::vector<Stream*> FlowSheet::holdLonePhases_(FlowSheet& flowsheet) {
  std::vector<Stream*> held;
  forEachJudgedStream(flowsheet, [&](Stream& stream) {
    if (stream.holdLonePhase()) held.push_back(&stream);
  });
  return held;
}

int FlowSheet::solveFromOwnAnswers_(SolverNleRecipes& solver, unsigned level, int& iterations,
                                    int r) {
  constexpr const char* self = "FlowSheet::solveFromOwnAnswers_";
  VUREX_TRACE(verbosity_, 1, self,
              std::string(static_cast<std::size_t>(level) + 1, '=')
                  << " Restarting the simultaneous solve from its units' own answers");
  const std::vector<double> failed(solver.x(), solver.x() + size());
  // The pass is a start, no calculation of the flowsheet's: its messages
  // are the solve's to give.
  std::vector<std::string> errors = this->errors();
  std::vector<std::string> warnings = this->warnings();
  bool passed = true;
  try {
    pre(1, level);
    private_->taskGraph().singlePass(1, static_cast<int>(level));
    post(1, level);
  } catch (const Error&) {
    passed = false;
  }
  restoreMessages(std::move(errors), std::move(warnings));
  if (passed) {
    // Held as a start from fresh outlets holds them: a lone phase of one
    // fluid component the pass gives (a vapour cooled to a liquid) is no
    // split the solve could hold free, and its absent phase stays absent.
    holdLonePhases_(*this);
    init(solver.x());
    const int own = solveToRoundOff_(solver, level, iterations);
    if (largestScaledResidual_().value < convergedResidual) return own;
  }
  // The failure stands as the solve from the answer before left it, the
  // model evaluated there again after the pass and the solve since.
  std::copy(failed.begin(), failed.end(), solver.x());
  evaluateAt_(failed);
  return r;
}

std::vector<Stream*> FlowSheet::releaseHeldPhasesAtFault_(const std::vector<Stream*>& held) {
  std::vector<Stream*> atFault;
  for (Stream* stream : held)
    if (!FlashVerdict::judge(*stream).converged) atFault.push_back(stream);
  // A feed's state is given, its lone phase its own flash's answer: no
  // failure of the units' solve is its fault.
  if (atFault.empty())
    std::copy_if(held.begin(), held.end(), std::back_inserter(atFault),
                 [](const Stream* stream) { return !stream->isGivenFeed(); });
  for (Stream* stream : atFault)
    stream->releaseVanishedPhase();
  return atFault;
}

bool FlowSheet::reflashAtTheirStates_(const std::vector<Stream*>& streams, unsigned level) {
  for (Stream* stream : streams) {
    // The own flash is a start for the solve, no answer of the stream's:
    // its messages are the solve's to give.
    std::vector<std::string> errors = stream->errors();
    std::vector<std::string> warnings = stream->warnings();
    bool stands = false;
    try {
      stream->go(1, static_cast<int>(level) + 1);
      stands = stream->errors().size() == errors.size() && FlashVerdict::judge(*stream).converged;
      // Its answer in one phase where the other cannot be holds that one
      // absent through the solve, as the solve's start does.
      if (stands) stream->holdLonePhase();
    } catch (const Error&) {
    }
    stream->restoreMessages(std::move(errors), std::move(warnings));
    if (!stands) return false;
  }
  return true;
}

bool FlowSheet::judgeStreams_(FlowSheet& flowsheet, bool report) {
  // The flashes of a simultaneous solve are solved as part of it: whether
  // their phases sit on stable roots and are stable at all is asked at its
  // answer, as a stream's own flash asks it.
  // The outlet of a unit in error is no answer to judge, as its go leaves it
  // unjudged: the unit's error names the cause.
  bool stand = true;
  forEachJudgedStream(flowsheet, [&](Stream& stream) {
    if (leavesUnitInError(stream)) return;
    const FlashVerdict verdict = FlashVerdict::judge(stream);
    stand = stand && verdict.converged;
    if (report && !verdict.converged)
      addError(verdict.message() + " in stream " + stream.fullTag());
  });
  return stand;
}

void FlowSheet::mendForVerdicts_(SolverNleRecipes& solver, unsigned level, int& iterations) {
  // A flash's verdict holds its set-point to the state's own enthalpy (or
  // entropy), the solve's scaled residual to one that holds the formation
  // enthalpy: a solve stopped on its relative step below its tolerance can
  // miss the verdict's by the ratio of the two. The steps that tolerance
  // calls negligible still mend it; where they leave the answer unconverged,
  // the answer they started from stands, and its verdict.
  const std::vector<double> converged(solver.x(), solver.x() + size());
  const double stepTolerance = solver.TOLX();
  solver.setTolerances(0, roundOffStep, 0, 0);
  solveFromStart_(solver, level);
  solver.setTolerances(0, stepTolerance, 0, 0);
  iterations += solver.iterations();
  if (largestScaledResidual_().value < convergedResidual) return;
  // The model goes back to the converged answer, evaluated there: its
  // streams' verdicts are judged next, not those of the failed solve's last
  // evaluation.
  std::copy(converged.begin(), converged.end(), solver.x());
  evaluateAt_(converged);
}

void FlowSheet::nameMissingRoots_(FlowSheet& flowsheet) {
  // A failed solve names the flashes no answer could hold: a phase whose
  // model has no root of its kind at the state its stream was set to.
  forEachJudgedStream(flowsheet, [&](Stream& stream) {
    const std::string missing = FlashVerdict::missingRoot(stream);
    if (!missing.empty())
      addError(FlashVerdict::failureMessage(missing) + " in stream " + stream.fullTag());
  });
}

int FlowSheet::solveToRoundOff_(SolverNleRecipes& solver, unsigned level, int& iterations) {
  int r = solveFromStart_(solver, level);
  iterations += solver.iterations();
  // The verdict follows the residuals at the final point, whatever the line
  // search returned: its codes also flag solves that stalled on round-off at
  // the solution, and a solve stopped early may still be far from it.
  LargestResidual largest = largestScaledResidual_();
  // Steps that the relative step tolerance calls negligible may still make
  // progress (in a column, where a product pure to 1e-10 meets its main
  // component): where the flowsheet asks for it, an unconverged solve goes
  // on from where it stopped, until the steps reach the round-off.
  const double stepTolerance = solver.TOLX();
  for (int retry = 0; retry < roundOffRetries() && !(largest.value < convergedResidual); ++retry) {
    solver.setTolerances(0, roundOffStep, 0, 0);
    r = solveFromStart_(solver, level);
    solver.setTolerances(0, stepTolerance, 0, 0);
    iterations += solver.iterations();
    largest = largestScaledResidual_();
  }
  return r;
}

void FlowSheet::collectTornFlows_(std::vector<const Value*>& flows) const {
  for (const auto& [tag, cut] : cuts_)
    for (int i = 0; i < NCOMPONENTS; ++i)
      flows.push_back(&cut->out()->totalPhase()->flow(i));
  for (const ObjectiveNleAd* objective : private_->objectives_)
    if (const auto* nested = dynamic_cast<const FlowSheet*>(objective))
      nested->collectTornFlows_(flows);
}

FlowSheet::LogarithmicFlows::LogarithmicFlows(FlowSheet& flowsheet,
                                              const std::vector<double>& start)
    : flowsheet_(flowsheet) {
  std::vector<const Value*> flows;
  flowsheet.collectTornFlows_(flows);
  for (unsigned i = 0; i < flowsheet.size(); ++i) {
    // A flow absent at the start has no logarithm.
    if (!(start[i] > 0.0)) continue;
    if (std::find(flows.begin(), flows.end(), flowsheet.unknown(i)) == flows.end()) continue;
    replaced_.emplace_back(i, flowsheet.scaler(i));
    flowsheet.setScaler(i, flowsheet.unknown(i), logarithmicFlow(), flowsheet.unknownName(i));
  }
}

FlowSheet::LogarithmicFlows::~LogarithmicFlows() {
  for (const auto& [i, scaler] : replaced_)
    flowsheet_.setScaler(i, flowsheet_.unknown(i), scaler, flowsheet_.unknownName(i));
}

int FlowSheet::solveFromStart_(SolverNleRecipes& solver, unsigned level) {
  constexpr const char* self = "FlowSheet::solveFromStart_";
  const std::vector<double> start(solver.x(), solver.x() + size());
  // A line search that compares each trial with the one before it may take
  // a nearly converged flowsheet far away, even to a trial point where a
  // property cannot be evaluated. Such a failure is retried once from the
  // start, with every trial compared with the start of its iteration, so
  // the residuals never grow; a second failure stands.
  solver.setMonotone(false);
  // Far from the solution (the downstream tears of a long recycle chain after
  // the sequential passes) the accepted trials may otherwise raise the merit
  // by orders of magnitude, up to a singular Jacobian.
  solver.setGrowthLimit(meritGrowthLimit);
  solver.setTakeShortSteps(true);
  bool retry = false;
  int r = 0;
  try {
    r = solver.solve();
    retry = r > 0 || solver.failed();
  } catch (const Error& e) {
    VUREX_TRACE(verbosity_, 1, self, "Simultaneous solve failed on an error: " << e.message());
    retry = true;
  }
  if (!retry) return r;
  VUREX_TRACE(verbosity_, 1, self,
              std::string(level + 1, '=') << " Restarting the simultaneous solve with a "
                                             "monotone line search");
  std::copy(start.begin(), start.end(), solver.x());
  solver.setMonotone(true);
  r = solver.solve();
  solver.setMonotone(false);
  return r;
}

void FlowSheet::makeSequentialAssembly(AssignmentPosition& position) {
  constexpr const char* self = "FlowSheet::makeSequentialAssembly";
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << id() << " and " << cuts_.size() << " cuts.");
  withCallerTrail(self, [&] {
    const Value one(1.0);
    const Value enthalpyWeight(1e-5);
    for (const auto& [tag, cut] : cuts_) {
      Stream& out = *cut->out();
      Stream& in = *cut->in();
      VUREX_TRACE(verbosity_, 4, self, "Processing cut (" << out.tag() << ", " << in.tag() << ")");
      if (in.representation() != out.representation())
        throw ErrorRunTime(self, "cut.second->in()->representation() == "
                                 "cut.second->out()->representation()");
      makeAssignment(position, out.pressure, in.pressure, "Pressure for stream " + out.tag(),
                     "cut.second->out()->P", 0, ScalingMode::log, 1.0, 101325.0, one);
      auto* outTotal = out.totalProperties();
      auto* inTotal = in.totalProperties();
      if ((outTotal == nullptr) != (inTotal == nullptr))
        throw ErrorRunTime(self, "both total phases MassMolarProperties or neither");
      if (outTotal != nullptr)
        makeAssignment(position, outTotal->H, inTotal->H, "Enthalpy for stream " + out.fullTag(),
                       "out_Tphase_MNP->H", 0, ScalingMode::noscaling, 1.0, 10.0, enthalpyWeight);
      for (int i = 0; i < NCOMPONENTS; ++i) {
        const Value& flow = in.totalPhase()->flow(i);
        makeAssignment(position, out.totalPhase()->flow(i), flow,
                       "Flow for component " + components[i]->name() + " in stream " +
                           out.fullTag(),
                       "cut.second->out()->Tphase->flow(i)", i, ScalingMode::noscaling, 0.0, 1.0,
                       tornFlowsRelative_ ? relativeFlowWeight(flow) : one);
      }
    }
    firstUserAssignment_ = static_cast<std::size_t>(std::distance(ass_.begin(), position));
    makeUserEquations(position);
    const std::size_t count = ass_.size();
    if (enableAssignment.size() == count) {
      for (std::size_t i = 0; i < count; ++i)
        VUREX_TRACE(verbosity_, 4, self, "enableAssignment[" << i << "] = " << enableAssignment[i]);
    } else {
      VUREX_TRACE(verbosity_, 4, self,
                  "Initializing enableAssignment vector with enableAssignment.size = "
                      << enableAssignment.size() << " and ass_.size = " << count);
      // A stored vector of assignments that have changed since keeps its
      // leading entries; new assignments are enabled.
      const std::size_t kept = std::min(enableAssignment.size(), count);
      enableAssignment.resize(count);
      for (std::size_t i = kept; i < count; ++i)
        enableAssignment[i] = 1;
    }
  });
}

void FlowSheet::rederiveUserAssignments_() {
  constexpr const char* self = "FlowSheet::rederiveUserAssignments_";
  withCallerTrail(self, [&] {
    // One substitution per user assignment at most: a derivation may take
    // the left side of another, so the chain settles after as many rounds
    // as it has links.
    const std::size_t count = ass_.size();
    const std::size_t rounds = count > firstUserAssignment_ ? count - firstUserAssignment_ : 0;
    for (std::size_t round = 0; round < rounds; ++round) {
      AssignmentPosition position = firstAssignment();
      makeSequentialAssembly(position);
      bool moved = false;
      std::size_t k = 0;
      for (const auto& assignment : ass_) {
        if (k++ < firstUserAssignment_) continue;
        const double lhs = assignment->LHSP.value(), rhs = assignment->RHS.value();
        const double weight = assignment->weight.value();
        // Only what the solve cannot see: a difference below the converged
        // residual at the scale of the verdict (at least 1), which a small
        // number (a permeance in SI) keeps however wrong it is. A visible
        // one is the solve's to close, from the state it starts from.
        const double scale = std::max(std::fabs(rhs * weight), 1.0);
        if (lhs == rhs || !(std::fabs((lhs - rhs) * weight) < convergedResidual * scale)) continue;
        VUREX_TRACE(verbosity_, 4, self,
                    assignment->tag << ": " << assignment->LHSP << " takes " << assignment->RHS);
        assignment->LHSP.scalar() = rhs;
        moved = true;
      }
      if (!moved) break;
    }
  });
}

namespace {

// The item of `object`'s tree that is `lhs`: its owner and leaf ("P",
// "x[0]"); no owner when none is.
struct Holder {
  Object* owner = nullptr;
  std::string leaf;
};
Holder holderOf(Object& object, const Value& lhs) {
  for (const auto& [tag, quantity] : object.quantities())
    if (static_cast<const Value*>(quantity) == &lhs) return {&object, tag};
  for (const auto& [tag, vector] : object.quantityVectors())
    for (std::size_t i = 0; i < vector->value().size(); ++i)
      if (&vector->value()[i] == &lhs) return {&object, tag + "[" + std::to_string(i) + "]"};
  for (const auto& [tag, child] : object.children())
    if (auto* part = dynamic_cast<Object*>(child.get()))
      if (Holder found = holderOf(*part, lhs); found.owner != nullptr) return found;
  return {};
}

// What the part of `object`'s tree that holds `lhs` refuses in `number` as
// an input of it (InputRefusals); empty when nothing is, or no part holds it.
std::string refusalOf(Object& object, const Value& lhs, double number) {
  const Holder holder = holderOf(object, lhs);
  if (holder.owner == nullptr) return "";
  return Vurex::Core::inputRefusal(*holder.owner, holder.leaf, holder.leaf, lhs, number);
}

// `why` as an error of the unit or stream that holds `owner` (as the input
// check names it), or of `sheet` when none below it does.
void addErrorOfHolder(FlowSheet& sheet, Object& owner, const std::string& why) {
  for (Persistent* node = &owner; node != nullptr && node->parent() != node; node = node->parent())
    if (dynamic_cast<VertexBase*>(node) != nullptr || dynamic_cast<EdgeBase*>(node) != nullptr) {
      if (auto* part = dynamic_cast<Model*>(node)) return part->addError(why);
    }
  sheet.addError(why);
}

// Whether any model of `model`'s tree holds an error.
bool holdsErrors(const Model& model) {
  if (!model.errors().empty()) return true;
  for (const auto& [tag, child] : model.children())
    if (const auto* part = dynamic_cast<const Model*>(child.get()); part && holdsErrors(*part))
      return true;
  return false;
}

// The case that holds `sheet`.
const Model& caseOf(const FlowSheet& sheet, const char* self) {
  return isRootOf(sheet) ? sheet : *my_cast<const Model*>(sheet.root(), self);
}

// "<path> = <number>: not an input: <sheet> derives it from ...", the words
// "new" refuses a number given for the left side of `assignment` with.
std::string notAnInput(const FlowSheet& sheet, const Model& root, const std::string& path,
                       const Assignment& assignment) {
  const std::string own = Vurex::Core::pathFrom(root, sheet);
  const std::string name = own.empty() ? std::string("the case") : own.substr(0, own.size() - 1);
  std::ostringstream why;
  why << path << " = " << assignment.LHSP.value() << ": not an input: " << name << " "
      << assignment.derivedFrom();
  return why.str();
}

} // namespace

void FlowSheet::refuseStart_(const Assignment& assignment) {
  const Value& lhs = assignment.LHSP;
  const Holder holder = holderOf(*this, lhs);
  if (holder.owner == nullptr) return;
  const Model& root = caseOf(*this, "refuseStart_");
  const std::string path = Vurex::Core::pathFrom(root, *holder.owner) + holder.leaf;
  // A start no part could take was written there as a number, which "new"
  // refuses as no input whatever it is: in those words.
  if (!Vurex::Core::inputRefusal(*holder.owner, holder.leaf, path, lhs, lhs.value()).empty())
    addErrorOfHolder(*this, *holder.owner, notAnInput(*this, root, path, assignment));
}

bool FlowSheet::refuseEditedDerivations_() {
  const auto* root = dynamic_cast<const FlowSheet*>(&caseOf(*this, "refuseEditedDerivations_"));
  if (root == nullptr || !root->derivedRecord()) return false;
  const DerivedNumbers& record = *root->derivedRecord();
  bool refused = false;
  for (const auto& assignment : ass_) {
    if (!assignment->derivation) continue;
    const Holder holder = holderOf(*this, assignment->LHSP);
    if (holder.owner == nullptr) continue;
    const std::string path = Vurex::Core::pathFrom(*root, *holder.owner) + holder.leaf;
    const auto recorded = record.find(path);
    if (recorded == record.end() || assignment->LHSP.value() == recorded->second) continue;
    addErrorOfHolder(*this, *holder.owner, notAnInput(*this, *root, path, *assignment));
    refused = true;
  }
  return refused;
}

void FlowSheet::deriveInputs() {
  constexpr const char* self = "FlowSheet::deriveInputs";
  try {
    deriveOwnInputs_(self);
  } catch (const Error&) {
    // Equations that cannot be made (an option they refuse) leave the
    // calculation to raise it, as it does for a case never derived.
    return;
  }
  VertexBase::deriveInputs();
  // Checked throughout the case: from here on its derived numbers are its
  // own. One refused keeps the record, to be refused again.
  if (isRootOf(*this) && !holdsErrors(*this)) derivedRecord_.reset();
}

void FlowSheet::deriveOwnInputs_(const char* self) {
  withCallerTrail(self, [&] {
    // Built here, the assignments take the input flag of their left sides.
    // A solver's unknown that the store keeps as an input is a start, but
    // one that no part could take as given (a pressure of 0) is refused as
    // the input check refuses it.
    const bool made = ass_.empty();
    AssignmentPosition position = firstAssignment();
    makeSequentialAssembly(position);
    if (made)
      for (const auto& assignment : ass_)
        if (!assignment->derivation && assignment->heldInput) refuseStart_(*assignment);
    // A derived number edited in the store is kept there, refused, and
    // nothing is derived over it.
    if (refuseEditedDerivations_()) return;
    // A new flowsheet's left sides are its set-up's starts, which its first
    // passes move as a new case moves them.
    if (NITER.value() == -1) return;
    // The derivations worked out along their chains (as many rounds as
    // derivations: one may take the left side of another). A left side that
    // its part refuses at its derived value would be refused there only by
    // a pass that starts from it, which a solve from the last answer need
    // not make: then every left side takes its derived value at once, as a
    // new case's first passes give it; otherwise the solve moves them from
    // the last answer.
    std::vector<std::pair<Value*, double>> held;
    for (const auto& assignment : ass_)
      if (assignment->derivation) held.emplace_back(&assignment->LHSP, assignment->LHSP.value());
    for (std::size_t round = 0; round < held.size(); ++round) {
      position = firstAssignment();
      makeSequentialAssembly(position);
      bool moved = false;
      for (const auto& assignment : ass_) {
        const double rhs = assignment->RHS.value();
        if (!assignment->derivation || assignment->LHSP.value() == rhs) continue;
        assignment->LHSP.scalar() = rhs;
        moved = true;
      }
      if (!moved) break;
    }
    bool refused = false;
    for (const auto& [lhs, number] : held)
      refused = refused || !refusalOf(*this, *lhs, lhs->value()).empty();
    if (refused) {
      VUREX_TRACE(verbosity_, 4, self, "Derived values taken at once: one is refused");
      return;
    }
    for (const auto& [lhs, number] : held)
      lhs->scalar() = number;
    position = firstAssignment();
    makeSequentialAssembly(position);
  });
}

bool FlowSheet::isAssignmentEnabled(AssignmentPosition position) {
  std::size_t i = 0;
  for (auto it = ass_.begin(); it != ass_.end(); ++it, ++i)
    if (it->get() == position->get()) {
      return enableAssignment.at(i) == 1;
    }
  return false;
}

void FlowSheet::setup_of() {
  constexpr const char* self = "FlowSheet::setup_of";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  if (setupDone_) return;
  withCallerTrail(self, [&] {
    AssignmentPosition position = firstAssignment();
    makeSequentialAssembly(position);
    VUREX_TRACE(verbosity_, 3, self, "Gather unknowns and residuals based on Assignments");
    std::size_t i = 0;
    for (const auto& assignment : ass_)
      addUnknown(&assignment->LHSP, *scalers_[i++], assignment->tag);
    private_->nEquations_ = static_cast<int>(ass_.size());
    VUREX_TRACE(verbosity_, 3, self, "Pick up objective functions in blocks and feed streams");
    private_->nObjectives_ = 0;
    const bool root = isRootOf(*this);
    for (const auto& [childTag, child] : children()) {
      VUREX_TRACE(verbosity_, 4, self, "Examining object " << childTag);
      auto* stream = dynamic_cast<Stream*>(child.get());
      if (stream != nullptr) {
        if (stream->S("fromTAG") != "source") continue;
        if (!root && stream->S("cutsource").empty()) continue;
        VUREX_TRACE(verbosity_, 4, self,
                    (root
                         ? "not inside flowsheet-in-flowsheet, hence include Flash of"
                         : "inside flowsheet-in-flowsheet but cut stream, hence include Flash of"));
        ObjectiveNleAd* objective = stream->objective();
        if (objective == nullptr) continue;
        VUREX_TRACE(verbosity_, 4, self,
                    "stream " << childTag << " has " << objective->size() << " unknowns");
        private_->include(*objective);
        continue;
      }
      auto* model = dynamic_cast<Model*>(child.get());
      if (model == nullptr) continue;
      ObjectiveNleAd* objective = model->objective();
      if (objective == nullptr) continue;
      if (auto* vertex = dynamic_cast<ObjectiveNleAdVertex*>(objective)) vertex->setup_of();
      VUREX_TRACE(verbosity_, 4, self,
                  model->type() << " " << childTag << " has " << objective->size() << " unknowns");
      private_->include(*objective);
    }
    private_->nEquations_ = static_cast<int>(ass_.size());
    VUREX_TRACE(verbosity_, 4, self,
                "Finished with " << private_->nEquations_ << " equations and "
                                 << private_->nObjectives_ << " objective functions");
    setupDone_ = true;
  });
}

void FlowSheet::calculateResidualsLocal() {
  constexpr const char* self = "FlowSheet::calculateResidualsLocal";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag() << " with " << size() << " unknowns.");
  withCallerTrail(self, [&] {
    residualsWritten_ = 0;
    // A flowsheet that refused its inputs has set up no equations to write;
    // its errors say why.
    if (private_->inputsRefused_) return;
    resetErrors();
    VUREX_TRACE(verbosity_, 3, self, "Calculating local residuals for flowsheet with level = 0");
    evaluate(3, 0);
    AssignmentPosition position = firstAssignment();
    makeSequentialAssembly(position);
    std::size_t equations = ass_.size();
    for (const ObjectiveNleAd* objective : private_->objectives_)
      equations += objective->size();
    if (residuals.size() < equations) {
      addError("no residuals to write: the flowsheet's equations are not set up");
      return;
    }
    VUREX_TRACE(verbosity_, 3, self, "Equations based on Assignments");
    const bool active = getNumdir() > 0;
    std::size_t t = 0;
    for (const auto& assignment : ass_) {
      Value& residual = residuals[t];
      residual = (assignment->LHSP - assignment->RHS) * assignment->weight;
      if (active && residual.scalar().sumDerivatives() < degenerateDerivatives) {
        addWarning("degenerate equation " + assignment->tag);
        const Value& lhs = assignment->LHSP;
        residual = residual + (lhs - Value(lhs.value(), lhs.units()));
      }
      VUREX_TRACE(verbosity_, 4, self,
                  "*assignment->LHSP = " << assignment->LHSP
                                         << " assignment->RHS = " << assignment->RHS);
      VUREX_TRACE(verbosity_, 4, self, "Equation " << t << assignment->tag << " = " << residual);
      ++t;
    }
    VUREX_TRACE(verbosity_, 3, self, "Equations based on objective functions");
    auto b = static_cast<unsigned>(ass_.size());
    for (ObjectiveNleAd* objective : private_->objectives_) {
      const unsigned n = objective->size();
      VUREX_TRACE(verbosity_, 4, self,
                  "About to process objective function " << objective->name() << " with " << n
                                                         << " unknowns starting at " << b);
      if (n == 0) continue;
      objective->calculateResiduals(residuals, b);
      VUREX_TRACE(verbosity_, 4, self, "Processed objective function " << objective->name());
      b += n;
    }
    VUREX_TRACE(verbosity_, 4, self, "Done for " << fullTag());
    residualsWritten_ = static_cast<int>(b);
  });
}
