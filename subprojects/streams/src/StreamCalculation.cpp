// Calculation of a stream: the flash mode and its set-points, the calculation entry
// and the property half of the flash (totals, equation-of-state residuals
// and estimates, enthalpy of vaporisation).

#include "vurex/streams/Stream.h"

#include "Invariant.h"
#include "StreamConstants.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/BracketHalving.h"
#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/core/ObjectiveNleAuto.h"
#include "vurex/core/SolverNleInterface.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/core/TreeSnapshot.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <sstream>
#include <vector>

using Vurex::Streams::requireInvariant;
using Vurex::Streams::zeroEntropy;
using Vurex::Utility::FlashMode;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

namespace {

// Starting values of the totals, built once: construction from a unit text
// looks the unit up, which the residual evaluations must not repeat.
const Vurex::Value& zeroEnthalpy() {
  static const Vurex::Value zero(0.0, "J/kmol");
  return zero;
}
const Vurex::Value& zeroVolume() {
  static const Vurex::Value zero(0.0, "m3/kmol");
  return zero;
}
const Vurex::Value& zeroDensity() {
  static const Vurex::Value zero(0.0, "kmol/m3");
  return zero;
}

// The property model of a phase, or null for a phase without one.
Phase::Generic::Interface* modelOf(Phase::Mass* phase) {
  Phase::Generic* generic = phase->asGeneric();
  return generic == nullptr ? nullptr : &generic->model();
}

// The equation of state of a phase's model, or null.
Phase::EosInterface* equationOfState(Phase::Mass* phase) {
  Phase::Generic::Interface* model = modelOf(phase);
  return model == nullptr ? nullptr : model->equationOfState();
}

// The water model of a phase, or null.
Phase::Iapws* waterModel(Phase::Mass* phase) {
  Phase::Generic::Interface* model = modelOf(phase);
  return model == nullptr ? nullptr : model->waterModel();
}

// Calls visit(phase, model, fraction, x) for each of the stream's phases, in
// order, that is included, has a property model and a positive fraction: the
// phases that make up a fraction-weighted total.
template <class Include, class Visit>
void forEachPresentPhase(Stream& stream, const Include& included, const Visit& visit) {
  for (Phase::Mass* phase : stream.phases()) {
    if (!included(*phase)) continue;
    Phase::Generic::Interface* model = modelOf(phase);
    if (model == nullptr) continue;
    const PhaseIndex index = phase->phaseIndex();
    const Vurex::Value& fraction = stream.Fraction(index, false);
    if (!(fraction.value() > 0.0)) continue;
    visit(*phase, *model, fraction, stream.X(index));
  }
}

template <class Visit>
void forEachPresentPhase(Stream& stream, const Visit& visit) {
  forEachPresentPhase(
      stream, [](const Phase::Mass&) { return true; }, visit);
}

constexpr int polishLimit = FlashTolerances::polishRuns;
constexpr double polishProgress = FlashTolerances::polishProgress;
constexpr int flashStallWindow = FlashTolerances::stallWindow;
// K: the temperature a new stream holds, where the fresh flash that looks
// for the cause of an unreachable state starts its search.
constexpr double freshStartTemperature = 298.15;
// Where a phase's root of its kind ends at its pressure: the bracket on T
// halved to this share of the temperature it starts from, in at most so
// many halvings.
constexpr double rootEndWidth = 1e-7;
constexpr int rootEndHalvings = 60;

} // namespace

// ---- calculation ------------------------------------------------------------------------------

Stream::MassBalanceMode Stream::balanceMode_(bool cut) const {
  if (cut) return Phase::flowonly(Tphase->representation());
  return MassBalanceMode::fromString(flowoption.value());
}

void Stream::go(int solutionMode, int) {
  static constexpr const char* self = "Stream::go";
  // A torn stream takes its state from the flowsheet once it has a solution,
  // and always in a simultaneous pass: there its flows are the solve's
  // unknowns, which rebalancing them from its fractions would overwrite.
  const bool cut = !cutsource_.value().empty() && (calculations() > 0 || solutionMode >= 2);
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " with flowoption = " << flowoption.value()
                             << ", flashoption = " << flashoption.value()
                             << " and cut mode = " << (cut ? "true" : "false"));
  VUREX_TRACE(verbosity_, 4, self, "Now setting Flash variables");
  setFlashOfCalculation_(cut);
  unanswered_.clear();
  Tphase->calculateX(balanceMode_(cut));
  const bool fresh = solutionMode < 2 && isPristine();
  const Vurex::Value& flow = Tphase->totalFlow();
  VUREX_TRACE(verbosity_, 4, self, "Tphase->totalFlow() = " << flow.value());
  const bool zeroFlow = std::fabs(flow.value()) <= zeroFlowFlash;
  // A stream with no previous answer may start from its own seed, polished
  // by Newton steps; where that fails, the Newton solve from the estimate.
  // The seed needs no start: it is tried before the ideal pre-solve, which
  // only a stream without a passing seed then runs.
  const bool seedFirst = fresh && !zeroFlow && seedsFreshFlash_();
  FlashVerdict verdict;
  const bool seeded = fresh && startFresh_(seedFirst, verdict);
  // A first attempt with a fallback behind it ends as soon as it stops
  // converging; one without runs to the iteration limit.
  solver().setStallWindow(hasFlashFallback_() ? flashStallWindow : 0);
  int code = seeded ? 0 : solveFlash(solutionMode >= 2, zeroFlow);
  flashRescued_ = false;
  bool firstAttemptPassed = true;
  if (solutionMode < 2 && !zeroFlow && !seeded)
    firstAttemptPassed = judgeFirstAttempt_(code, verdict);
  // In a simultaneous pass the flash is not solved here, and the units
  // downstream read this stream's phases before the flowsheet evaluates its
  // residuals: the split is brought to the present unknowns first, so the
  // pass sees this evaluation's state and derivatives, not the last one's.
  if (solutionMode >= 2) prepare_residuals();
  calculateX(balanceMode_(cut));
  if (solutionMode >= 2) return;
  niterFlash = iterations();
  reportFlash_(code, firstAttemptPassed, verdict, zeroFlow);
}

void Stream::setFlashOfCalculation_(bool cut) {
  if (cut) {
    const bool hasProperties = totalProperties() != nullptr;
    setFlash(hasProperties ? FlashMode::PH : FlashMode::PT);
  } else {
    setFlash(FlashMode::fromString(flashoption.value()));
  }
}

void Stream::judgeAndPolish_(FlashVerdict& verdict) {
  judgeAnswer_([&] {
    verdict = FlashVerdict::judge(*this);
    polishAnswer_(verdict);
  });
}

bool Stream::startFresh_(bool seedFirst, FlashVerdict& verdict) {
  bool seeded = false;
  const auto seedFresh = [&] {
    if (!seedFreshFlash_()) return;
    caloricPartsDeferred_ = flashMode_ == FlashMode::PT;
    try {
      judgeAndPolish_(verdict);
    } catch (...) {
      caloricPartsDeferred_ = false;
      throw;
    }
    caloricPartsDeferred_ = false;
    seeded = verdict.converged;
  };
  if (seedFirst)
    prepareSeed_();
  else
    estimate(pressure, temperature);
  if (seedFirst) seedFresh();
  if (seeded) return true;
  // The whole start of a stream without the shortcut: the seed that failed
  // is retried after the pre-solve, whose state it partly keeps.
  if (seedFirst) estimate(pressure, temperature);
  precompute_isIdeal();
  if (seedFirst) {
    seedFresh();
    if (!seeded) estimate(pressure, temperature);
  }
  return seeded;
}

bool Stream::judgeFirstAttempt_(int& code, FlashVerdict& verdict) {
  // Judged on its final state whatever the solver said. An answer that
  // fails gets the Newton solve once more from where it stopped (a stop on
  // the step length leaves residuals above the tolerance), then the
  // stream's fallback path, each judged in turn. A first attempt ended for
  // not converging is out of Newton's reach: its end is no start for more
  // Newton steps, but the fallback's case.
  bool firstAttemptPassed = true;
  const bool stalled = code == SolverNleRecipes::stalled;
  judgeAnswer_([&] {
    verdict = FlashVerdict::judge(*this);
    firstAttemptPassed = verdict.converged;
    if (!stalled) polishAnswer_(verdict);
  });
  // A fallback that found there is no answer leaves no answer to judge:
  // Newton steps polishing what the attempts left could still meet the
  // set-point there, beyond the range where the fallback looked.
  if (!verdict.converged && rescueFlash_(code)) {
    flashRescued_ = true;
    if (code != noAnswerCode) judgeAndPolish_(verdict);
  }
  // Where the fallback finds no answer either, a start that Newton's
  // method reaches only slowly still gets the whole solve; not where it
  // found that there is none.
  if (!verdict.converged && stalled && code != noAnswerCode) {
    solver().setStallWindow(0);
    estimate(pressure, temperature);
    code = solveFlash(false, false);
    judgeAndPolish_(verdict);
  }
  if (!verdict.converged && code != noAnswerCode &&
      verdict.largestResidual <= FlashTolerances::settledResidual)
    settleOnRoots_(verdict);
  return firstAttemptPassed;
}

void Stream::settleOnRoots_(FlashVerdict& verdict) {
  // Near the middle of its range the scaling of a density unknown rounds it
  // by up to |a| epsilon (Scaler::x), some 1e-12 at a reduced density within
  // 1e-5 of it: a stiff liquid (water on PC-SAFT far below its critical
  // point, rho dP/drho near 1e5 P) then ends off its root by more than
  // rootTolerance, however its Newton solve converged. Its root is judged
  // as it stands, without that round trip.
  ObjectiveNleAd* own = objective();
  if (own == nullptr) return;
  const std::vector<FlashVerdict::RootPlacement> placements = FlashVerdict::missedRoots(*this);
  if (placements.empty()) return;
  std::vector<Value> kept;
  kept.reserve(placements.size());
  for (const FlashVerdict::RootPlacement& placement : placements) {
    kept.push_back(*placement.beta);
    *placement.beta = Value(placement.root);
  }
  const ObjectiveNleAd::ExactRoundTrip exact(*own);
  const FlashVerdict settled = FlashVerdict::judge(*this);
  if (settled.converged) {
    verdict = settled;
    return;
  }
  for (std::size_t k = 0; k < placements.size(); ++k)
    *placements[k].beta = kept[k];
  FlashVerdict::judge(*this);
}

void Stream::reportFlash_(int code, bool firstAttemptPassed, const FlashVerdict& verdict,
                          bool zeroFlow) {
  // A solver's complaint about a first attempt that Newton steps or the
  // fallback then brought to an answer that passed its verdict is a warning.
  if (code < 0 || (code > 0 && !firstAttemptPassed && verdict.converged)) {
    addWarning(solverMessage(code));
  } else if (code > 0) {
    addError(solverMessage(code));
  }
  // A fallback's finding that there is no answer is the flash's failure:
  // the verdict on the state the attempts left would repeat it.
  if (code == noAnswerCode) unanswered_ = solverMessage(code);
  if (!verdict.converged) {
    nameFailureCause_(code != noAnswerCode ? verdict.message() : std::string());
  } else {
    if (!zeroFlow) checkFinalState();
    incrementCalculations();
  }
}

void Stream::nameFailureCause_(const std::string& verdictMessage) {
  // Why no attempt could converge, as a flowsheet's failed solve names it:
  // a phase whose model has no root of its kind at the stream's state.
  // The verdict's own message may be that one already: each is said once.
  const auto name = [this](const std::string& reason) {
    const std::string why = FlashVerdict::failureMessage(reason);
    if (std::find(errors().begin(), errors().end(), why) == errors().end()) addError(why);
  };
  // A state outside a model's range (a flow of its own: an estimate's state
  // is no final one) is the cause. The verdict's residuals there are the
  // model's extrapolation's, no finding (IAPWS-95's far below its triple
  // point reach 1e36): the range is said in their place.
  const std::string outside = hasFinalState_() ? modelRangeFinding_().message : std::string();
  if (outside.empty() && !verdictMessage.empty()) addError(verdictMessage);
  if (const std::string missing = FlashVerdict::missingRoot(*this); !missing.empty()) name(missing);
  if (!outside.empty()) name(" " + outside);
}

bool Stream::hasFinalState_() const {
  return !estimating_ && std::fabs(Tphase->totalFlow().value()) > zeroFlowFlash;
}

void Stream::checkFinalState() {
  if (!hasFinalState_()) return;
  checkPhaseState();
  checkModelRange();
}

void Stream::checkPhaseState() {
  // Below a model's floor no saturation of it holds, and none is quoted:
  // the range's message says what the state is.
  const bool meaningless = hasFinalState_() && modelRangeFinding_().meaningless;
  recordInPlace_(phaseStateMessage_, meaningless ? std::string() : phaseStateWarning_(),
                 "Stream::checkPhaseState");
}

void Stream::checkModelRange() {
  recordInPlace_(modelRangeMessage_, modelRangeFinding_().message, "Stream::checkModelRange");
}

std::string Stream::meaninglessState() const {
  if (!hasFinalState_()) return "";
  ModelRangeFinding finding = modelRangeFinding_();
  return finding.meaningless ? std::move(finding.message) : std::string();
}

std::vector<std::string> Stream::unreachableState() {
  if (!(std::fabs(Tphase->totalFlow().value()) > zeroFlowFlash)) return {};
  // A state where the model means nothing is no answer either, whatever
  // its residuals.
  if (FlashVerdict::judge(*this).converged && !modelRangeFinding_().meaningless) return {};
  const Vurex::Core::TreeSnapshot numbers(*this);
  std::vector<std::string> errors = this->errors();
  std::vector<std::string> warnings = this->warnings();
  std::vector<std::string> why;
  // A searched temperature starts where a new stream's does, not where some
  // route's solve stopped: every route that ends on the same set-points
  // names the same cause in the same words. The set-points are the unit's,
  // from its inlets as they stand: where those are a solve's trial values
  // (a recycle not yet closed), the cause quotes the set-point they give
  // there, as the unit's own go from those inlets would.
  bool answered = false;
  if (!temperatureGiven()) {
    temperature.set(freshStartTemperature, "K");
    const FreshFlashEnd end = freshFlashCause_(true);
    if (!end.cause.empty()) why.push_back(end.cause);
    answered = !end.failed;
    numbers.restore();
  }
  // A flash from that start that meets the set-points shows they have an
  // answer. One that fails without a cause of its own (a vapour's Newton
  // steps ending on its unstable branch) leaves it to the flash from where
  // the stream stood.
  if (why.empty() && !answered) why = causeFromWhereItStood_();
  numbers.restore();
  restoreMessages(std::move(errors), std::move(warnings));
  for (std::string& cause : why)
    cause += " in stream " + fullTag();
  return why;
}

Stream::FreshFlashEnd Stream::freshFlashCause_(bool rootAtEnd) {
  // As a fresh stream's flash, whatever answer the stream held before: the
  // cause is the set-points', not that of a start some solve left behind.
  setPristine();
  FreshFlashEnd end;
  try {
    calculate(0);
    end.failed = !this->errors().empty();
    if (!end.failed) return end;
    end.cause = unanswered_;
    if (end.cause.empty() && rootAtEnd) {
      // Where it ended, before the search for the root's end moves it: a
      // root its phase cannot hold (a liquid on its model's vapour-like
      // root) is what a unit's own solve that ended there names.
      const std::string fault = FlashVerdict::rootFault(*this);
      std::string missing = whereTheRootEnds_();
      if (missing.empty()) missing = FlashVerdict::phaseWithoutRoot(*this);
      if (missing.empty()) missing = fault;
      if (!missing.empty()) end.cause = FlashVerdict::failureMessage(missing);
    }
  } catch (const Error&) {
    // A flash that cannot even be evaluated there names no cause of its own.
  }
  return end;
}

std::string Stream::whereTheRootEnds_() {
  if (flashMode_ != FlashMode::PH && flashMode_ != FlashMode::PS) return {};
  if (phases_.size() != 1) return {};
  Phase::Generic* generic = phases_[0]->asGeneric();
  if (generic == nullptr) return {};
  Phase::EosInterface* eos = generic->model().equationOfState();
  const double end = T_.value();
  if (eos == nullptr || !std::isfinite(end)) return {};
  // A vapour's root ends below some temperature at its pressure, a liquid's
  // above one; the root test of the verdict tells where, between where the
  // flash ended and the temperature bound on the side that holds a root
  // (where it ended without one) or on the side that holds none.
  const bool vapour = generic->phaseType() == PhaseType::vapor;
  P_ = Pset_;
  const auto rooted = [&](double T) {
    T_ = Value(T, T_.units());
    return FlashVerdict::phaseWithoutRoot(*this).empty();
  };
  const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
  const bool endRooted = rooted(end);
  const double bound = vapour == endRooted ? range.lo : range.hi;
  if (rooted(bound) == endRooted) return {};
  // Rising across the bracket: negative on its lower side.
  const auto side = [&](double T) { return rooted(T) == vapour ? 1.0 : -1.0; };
  Vurex::Core::Bracket bracket{std::min(end, bound), std::max(end, bound), -1.0, 1.0};
  Vurex::Core::halveBracket(bracket, side, rootEndWidth * end, rootEndHalvings);
  // Along its root the phase's enthalpy and entropy rise with T: a
  // set-point beyond what it holds where its root ends is beyond all it
  // holds.
  const double last = vapour ? bracket.hi : bracket.lo;
  T_ = Value(last, T_.units());
  eos->beta() = Value(Phase::stableDensityRootOfAmounts(*eos, generic->phaseType(), P_, T_,
                                                        Vector(generic->x), true));
  // The flash's own evaluation leaves the totals it compares with the set-point.
  FlashVerdict::residualMaximum(*this);
  const bool enthalpy = flashMode_ == FlashMode::PH;
  const double held = enthalpy ? H_.value() : S_.value();
  const double set = enthalpy ? Hset_.value() : Sset_.value();
  if (!(vapour ? set < held : set > held)) return {};
  rooted(vapour ? bracket.lo : bracket.hi);
  return FlashVerdict::phaseWithoutRoot(*this);
}

std::vector<std::string> Stream::causeFromWhereItStood_() {
  // A given temperature gives the state a phase needs its root at; a
  // searched one is where the flash ends, else where the stream stood (a
  // solve that stopped short of an answer stopped there).
  const std::string stood = FlashVerdict::stateWithoutRoot(*this);
  const FreshFlashEnd end = freshFlashCause_(!temperatureGiven());
  std::string why = end.cause;
  if (end.failed && why.empty() && !stood.empty()) why = FlashVerdict::failureMessage(stood);
  std::vector<std::string> causes;
  if (!why.empty()) causes.push_back(why);
  // A state outside its model's range of validity is why as well (water's
  // liquid held below its triple point, whose extrapolation holds no root
  // there), named beside a missing root as the failed flash names it.
  if (!end.failed) return causes;
  const ModelRangeFinding outside = modelRangeFinding_();
  if (!outside.message.empty())
    causes.push_back(FlashVerdict::failureMessage(" " + outside.message));
  return causes;
}

namespace {

// The flash's temperature range as every model's range of validity: its
// steps keep the temperature inside it (Flash::clip_) and its searches stay
// there, so a state outside is named whatever the model and the stream
// kind. As a vapour-pressure correlation's range, it is a warning beside an
// answer; a model's own range, where it has one, is named in its place.
Phase::ValidityRange flashValidityRange() {
  const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
  return {.source = "the flash", .Tmin = range.lo, .Tmax = range.hi};
}

} // namespace

Stream::ModelRangeFinding Stream::modelRangeFinding_() const {
  const double T = temperature.value();
  const double P = pressure.value();
  ModelRangeFinding finding;
  for (Phase::Mass* phase : phases_) {
    Phase::Generic* generic = phase->asGeneric();
    if (generic == nullptr || !(phase->totalFlow().value() > 0.0)) continue;
    std::vector<Phase::ValidityRange> ranges = generic->validityRanges();
    ranges.push_back(flashValidityRange());
    for (const Phase::ValidityRange& range : ranges) {
      const std::string outside = range.outside(T, P);
      if (outside.empty()) continue;
      // A state that means nothing comes first: it is the unit's error.
      const bool meaningless = range.meaningless(T);
      if (!finding.message.empty() && (finding.meaningless || !meaningless)) continue;
      std::ostringstream text;
      text.precision(6);
      text << tag() << ": " << PhaseType::entry(phase->phaseType()).first << " at " << T
           << " K and " << P << " Pa is " << outside;
      finding = {text.str(), meaningless};
    }
  }
  return finding;
}

void Stream::recordInPlace_(std::string& recorded, std::string message, const char* check) {
  std::vector<std::string> kept = warnings();
  const auto standing = std::find(kept.begin(), kept.end(), recorded);
  const bool stands = !recorded.empty() && standing != kept.end();
  if (message == recorded && (message.empty() || stands)) return;
  if (stands) kept.erase(standing);
  // Traced once for each state it names: a calculation that clears the
  // messages and reaches the same state records it again, silently.
  if (!message.empty() && message != recorded) VUREX_TRACE(verbosity_, 1, check, message);
  if (!message.empty()) kept.push_back(message);
  restoreMessages(errors(), std::move(kept));
  recorded = std::move(message);
}

void Stream::polishFlash_(FlashVerdict& verdict) {
  // Newton steps whose Jacobian is not exact reduce the residuals linearly:
  // they go on while the residuals fall.
  // A fault of the answer's stability is no matter for them.
  for (int k = 0; k < polishLimit && !verdict.converged; ++k) {
    if (verdict.largestResidual < FlashTolerances::residualTolerance) break;
    const double before = verdict.largestResidual;
    if (!polishStep_()) break;
    verdict = FlashVerdict::judge(*this);
    if (!(verdict.largestResidual < polishProgress * before)) break;
  }
  if (!verdict.converged) return;
  if (verdict.largestResidual > FlashTolerances::polishedResidual) {
    // A converged answer gets one more step where it lowers the residuals: a
    // residual of the tolerance leaves a vanishing phase's fraction off 0 or
    // 1 and the balance open by as much.
    if (const std::optional<double> largest = polishStep_()) verdict.largestResidual = *largest;
  }
  // The stored totals and the set-point are judged again at the pinned state.
  if (pinVanishedPhase_()) verdict = FlashVerdict::judge(*this);
}

std::optional<double> Stream::polishStep_(SolverNleInterface::HeldUnknown held) {
  SolverNleInterface& newton = solver();
  auto* objective = dynamic_cast<ObjectiveNleAuto*>(newton.objective());
  if (objective == nullptr || newton.size() == 0) return std::nullopt;
  // One full Newton step a solve, whatever the residuals' size (below the
  // smallest normal number counts as none), judged on the largest residual
  // as the verdict is: the solver's own tolerance and step limit are for
  // its first attempt.
  const SolverNleInterface::SettingsScope polishing(
      newton, {.maxIterations = 1,
               .stallWindow = 0,
               .stepFactor = std::numeric_limits<double>::infinity(),
               .residualTolerance = std::numeric_limits<double>::min(),
               .merit = SolverNleInterface::Merit::largestResidual,
               .held = held,
               .jacobianAtStart = true});
  objective->init(newton.x());
  const int code = newton.solve();
  // The solve ends with the residuals evaluated where it leaves the
  // unknowns: the unknowns as the verdict reads them, through the scaling
  // once more.
  const double largest = FlashVerdict::residualMaximumAsEvaluated(*this).magnitudeOrInfinity();
  if (code != 0 && code != SolverNleRecipes::iterationLimit) return std::nullopt;
  return largest;
}

std::string Stream::stabilityFault(bool& movedModels) {
  movedModels = false;
  return {};
}

bool Stream::rescueFlash_(int&) {
  return false;
}

bool Stream::hasFlashFallback_() const {
  return false;
}

void Stream::judgeAnswer_(const std::function<void()>& judgement) {
  judgement();
}

void Stream::polishAnswer_(FlashVerdict& verdict) {
  polishFlash_(verdict);
}

bool Stream::seedFreshFlash_() {
  return false;
}

void Stream::prepareSeed_() {
  estimate(pressure, temperature);
}

void Stream::setFlash(FlashMode fm) {
  static constexpr const char* self = "Stream::setFlash";
  withCallerTrail(self, [&] {
    const FlashMode mode = fm == 0 ? FlashMode::fromString(flashoption.value()) : fm;
    const auto* properties = totalProperties();
    VUREX_TRACE(verbosity_, 3, self,
                "Entered with fm = " << FlashMode::entry(mode).first << " P = " << pressure
                                     << " T = " << temperature);
    if (properties != nullptr) {
      VUREX_TRACE(verbosity_, 3, self,
                  " H = " << properties->H << " S = " << properties->S
                          << " rho = " << properties->rho);
    }
    // Set-points from the total phase; a mass-balance-only phase gives zeros.
    const auto enthalpy = [&]() -> Vurex::Value {
      return properties != nullptr ? Vurex::Value(properties->H) : zeroEnthalpy();
    };
    const auto entropy = [&]() -> Vurex::Value {
      return properties != nullptr ? Vurex::Value(properties->S) : zeroEntropy();
    };
    const auto density = [&]() -> Vurex::Value {
      return properties != nullptr ? adimensionalOne / properties->v : zeroDensity();
    };
    switch (mode) {
    case FlashMode::PT:
      setFlash_(mode, pressure, temperature, true);
      break;
    case FlashMode::PH:
      setFlash_(mode, pressure, enthalpy(), true);
      break;
    case FlashMode::RH:
      setFlash_(mode, density(), enthalpy(), true);
      break;
    case FlashMode::RT:
      setFlash_(mode, density(), temperature, true);
      break;
    case FlashMode::PS:
      setFlash_(mode, pressure, entropy(), true);
      break;
    default:
      throw ErrorSmartEnum(self, "Flash mode", FlashMode::entry(mode).first.c_str());
    }
    // Only a mode the flash has accepted replaces the option's text.
    if (fm != 0) flashoption = FlashMode::entry(mode).first;
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

// ---- totals -----------------------------------------------------------------------------------

const Vurex::Value& Stream::calculateTotalH() {
  static constexpr const char* self = "Stream::calculateTotalH";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag() << " with T = " << T_);
  H_ = zeroEnthalpy();
  forEachPresentPhase(*this, [&](Phase::Mass& phase, Phase::Generic::Interface& model,
                                 const Vurex::Value& fraction, const Vector& x) {
    const Vurex::Value& h = model.calculate_H_(P_, T_, x);
    VUREX_TRACE(verbosity_, 4, self,
                PhaseType::entry(phase.phaseType()).first << " fraction = " << fraction
                                                          << " H = " << h);
    H_ += fraction * h;
  });
  VUREX_TRACE(verbosity_, 4, self, "H_ = " << H_);
  return H_;
}

const Vurex::Value& Stream::calculateTotalS() {
  static constexpr const char* self = "Stream::calculateTotalS";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  // No entropy of mixing between the phases.
  S_ = zeroEntropy();
  forEachPresentPhase(
      *this, [&](Phase::Mass&, Phase::Generic::Interface& model, const Vurex::Value& fraction,
                 const Vector& x) { S_ += fraction * model.calculate_S_(P_, T_, x); });
  VUREX_TRACE(verbosity_, 4, self, "S_ = " << S_);
  return S_;
}

namespace {

// The formation part of a stream's totals, from `start`: linear in the
// amounts, the phases' parts add up to the feed's, with the derivatives of
// the flash's own unknowns. part(model, x) is a model's part for amounts x.
template <class Part>
Vurex::Value formationOverPhases(Stream& stream, Vurex::Value start, const Part& part) {
  for (Phase::Mass* phase : stream.phases()) {
    Phase::Generic::Interface* model = modelOf(phase);
    if (model == nullptr) continue;
    const PhaseIndex index = phase->phaseIndex();
    start += stream.Fraction(index, false) * part(*model, stream.X(index));
  }
  return start;
}

} // namespace

Vurex::Value Stream::formationEnthalpy() {
  return formationOverPhases(
      *this, FlashBase::formationEnthalpy(),
      [](Phase::Generic::Interface& model, const Vector& x) { return model.formationEnthalpy(x); });
}

Vurex::Value Stream::formationEntropy() {
  return formationOverPhases(
      *this, FlashBase::formationEntropy(),
      [](Phase::Generic::Interface& model, const Vector& x) { return model.formationEntropy(x); });
}

const Vurex::Value& Stream::calculateTotalRho() {
  VUREX_TRACE(verbosity_, 3, "Stream::calculateTotalRho", "Entered");
  vTotal_ = zeroVolume();
  forEachPresentPhase(
      *this, [&](Phase::Mass&, Phase::Generic::Interface& model, const Vurex::Value& fraction,
                 const Vector& x) { vTotal_ += fraction / model.calculate_rho_(P_, T_, x); });
  rhoTotal_ = 1.0 / vTotal_;
  return rhoTotal_;
}

const Vurex::Value& Stream::calculateTotalP(const Vurex::Value& rho) {
  static constexpr const char* self = "Stream::calculateTotalP";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  // The volume per mole of stream that the condensed phases leave the vapour.
  Vurex::Value V = 1.0 / rho;
  Phase::Mass* vapour = nullptr;
  const auto condensed = [&vapour](Phase::Mass& phase) {
    if (phase.phaseType() != PhaseType::vapor) return true;
    vapour = &phase;
    return false;
  };
  forEachPresentPhase(*this, condensed,
                      [&](Phase::Mass&, Phase::Generic::Interface& model,
                          const Vurex::Value& fraction,
                          const Vector& x) { V -= fraction / model.calculate_rho_(P_, T_, x); });
  if (vapour == nullptr) return condensedPressure_(rho, V);
  Pideal_ = 0.01 * gasConstant * T_ / V;
  Phase::Generic::Interface* model = modelOf(vapour);
  if (model == nullptr) return Pideal_;
  const Vurex::Value density = Fraction(PhaseIndex::vapor, false) / V;
  return model->calculate_P_(density, T_, X(PhaseIndex::vapor), eosRoot(PhaseIndex::vapor));
}

const Vurex::Value& Stream::condensedPressure_(const Vurex::Value& rho, const Vurex::Value& V) {
  // Without a vapour no gas fills the volume V the condensed phases leave,
  // which is 0 at the density set-point: a pressure from V alone would be
  // infinite there. A phase with an equation of state has the pressure of
  // its density root (its own residual fixes the density); otherwise the
  // pressure is the one at which the condensed phases fill 1 / rho, reached
  // where rho V = 0.
  for (Phase::Mass* phase : phases_) {
    if (equationOfState(phase) == nullptr && waterModel(phase) == nullptr) continue;
    const PhaseIndex index = phase->phaseIndex();
    return modelOf(phase)->calculate_P_(adimensionalOne, T_, X(index), eosRoot(index));
  }
  Pideal_ = P_ - referencePressure * (rho * V);
  VUREX_TRACE(verbosity_, 4, "Stream::calculateTotalP", "P = " << Pideal_);
  return Pideal_;
}

// ---- equation-of-state residuals and estimates --------------------------------------------------

int Stream::calculateResidualsEos(std::vector<Vurex::Value>& residuals, int offset) {
  static constexpr const char* self = "Stream::calculateResidualsEos";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  return withCallerTrail(self, [&] {
    int k = 0;
    const bool densityMode = densityGiven();
    // Without a pressure set-point the flash imposes P_ on every phase.
    const Vurex::Value& pressureImposed = densityMode ? P_ : Pset_;
    const Phase::Mass* offItsRow = densityMode ? nullptr : phaseOffItsPressureRow_();
    for (Phase::Mass* phase : phases_) {
      Phase::Generic::Interface* model = modelOf(phase);
      if (model == nullptr) continue;
      Phase::EosInterface* eos = model->equationOfState();
      if (eos == nullptr && model->waterModel() == nullptr) continue;
      // A phase with a row of its own instead, whose caloric parts wait for
      // the properties (which form its density and caloric parts from its
      // own state, an equation of state's from its density), needs no
      // pressure here.
      if (phase == offItsRow && eos != nullptr && caloricPartsDeferred_) {
        ++k;
        continue;
      }
      const PhaseIndex index = phase->phaseIndex();
      const Vurex::Value root = eosRoot(index);
      Vurex::Value& residual = residuals[static_cast<std::size_t>(offset + k)];
      // Evaluated for every phase, also where the density set-point replaces
      // the equation: a model may give its density from its last pressure
      // evaluation, which must be this one.
      const Vurex::Value& p = model->calculate_P_(adimensionalOne, T_, X(index), root);
      if (!(k == 0 && densityMode)) residual = p / pressureImposed - 1.0;
      // The water model has no residual properties to prepare.
      if (eos != nullptr && !caloricPartsDeferred_) eos->calculateResiduals(P_, T_, root);
      ++k;
    }
    // The density set-point takes the place of the first phase's equation.
    if (k > 0 && densityMode)
      residuals[static_cast<std::size_t>(offset)] = calculateTotalRho() / rhoset_ - 1.0;
    VUREX_TRACE(verbosity_, 4, self, "Done");
    return k;
  });
}

void Stream::estimateEos(const Vurex::Value& P, const Vurex::Value& T) {
  static constexpr const char* self = "Stream::estimateEos";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    for (Phase::Mass* phase : phases_) {
      if (Phase::Iapws* water = waterModel(phase)) {
        water->estimate(P, T, phase->phaseType());
        continue;
      }
      Phase::EosInterface* eos = equationOfState(phase);
      if (eos == nullptr) continue;
      requireInvariant(phase->representation() == MassBalanceMode::Nx, self,
                       "phase->representation() == Vurex::Utility::MassBalanceMode::Nx");
      eos->estimate(P, T, Vector(phase->fracs()), phase->phaseType());
    }
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

// ---- enthalpy of vaporisation -------------------------------------------------------------------

Vurex::Value Stream::dhvl(const Vurex::Value& T) {
  static constexpr const char* self = "Stream::dhvl";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  return withCallerTrail(self, [&] {
    Vurex::Value H = zeroEnthalpy();
    Vurex::Value s = adimensionalZero;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const Vurex::Value& x = Tphase->Q("x", i);
      const ComponentGeneric& component = *components[i];
      if (x.value() > 0.0 && !component.isSolid()) {
        H += x * component.dhvl(T);
        s += x;
      }
    }
    VUREX_TRACE(verbosity_, 4, self, "Done");
    return Vurex::Value(H / s);
  });
}
