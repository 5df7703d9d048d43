// The flash drum core: pressure step, flash mode and set-points, reactions, the
// drum's own Newton system and the results.

#include "vurex/units/FlashDrumBase.h"

#include "EquilibriumReactions.h"
#include "OutletPhases.h"

#include "vurex/components/ComponentGeneric.h"
#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/core/Scaler.h"
#include "vurex/core/Vector.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/Connectivity.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionYield.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string_view>
#include <vector>

using Vurex::Value;
using Vurex::Units::requireInvariant;
using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::ScalingMode;
using Vurex::Utility::withCallerTrail;

namespace {

constexpr double tenEpsilon = Vurex::Units::UnitSolverTolerances::tenEpsilon;
// The flow offset of the reaction mass check [kg/s] (0.1 kg/h).
constexpr double massCheckOffset = 0.1 / 3600.0;
} // namespace

FlashDrumBase::FlashDrumBase(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : Model(defaults, id, store, parent, root), ObjectiveNleAdVertex("FlashDrumBase"),
      pin(Defaults("pin", "combined feed"), 0, nullptr, nullptr, nullptr), solver_(0, this) {
  constexpr const char* self = "FlashDrumBase::FlashDrumBase";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id);
  withCallerTrail(self, [&] {
    nReactions = retrieveInteger(defaults, id, store, "nReactions", -1, INT_MAX, 0);
    const int n = nReactions.value();
    addStrings(embeddedTypeReactions, "embeddedTypeReactions", "type of the embedded reaction", n,
               " ");
    if (store != nullptr) readOptions(store);
    addSubObjects<Reaction*>(0, defaults, store, n, "embeddedTypeReactions", "Reaction",
                             "reactions", "embedded Reaction", reactions);
    int equilibria = 0;
    for (Reaction* r : reactions) {
      reactionEquilibriums_.push_back(dynamic_cast<ReactionEquilibrium*>(r));
      if (reactionEquilibriums_.back() != nullptr) ++equilibria;
    }
    nreactionEquilibriums = equilibria;
    deltan_.resize(static_cast<std::size_t>(NCOMPONENTS));
    reductions_.resize(reactions.size());
    solver_.setStepFactor(0.1);
    Vurex::Units::setUnitSolverTolerances(solver_);
    solver_.setMaxIterations(Vurex::Units::UnitSolverTolerances::flashDrumIterations);
    if (equilibria > 0) Vurex::Units::setEquilibriumRateSteps(solver_);
    appendName(fullTag());
  });
}

FlashDrumBase::~FlashDrumBase() = default;

std::vector<FlashDrumBase::SetPointBound> FlashDrumBase::setPointBounds() {
  const auto letter = [this](std::size_t k, char c) {
    return [this, k, c] { return option.value().size() > k && option.value()[k] == c; };
  };
  // Beyond beta deltaPMax a K option follows a law in (1 - beta) / beta.
  std::vector<SetPointBound> bounds{{&flowcoefficient, Range::positive, letter(0, 'K')},
                                    {&beta, Range::fraction, letter(0, 'K')},
                                    {&P, Range::positive, letter(0, 'P')},
                                    {&T, Range::positive, letter(1, 'T')},
                                    {&alfa, Range::share, letter(1, 'A')}};
  for (Reaction* r : reactions)
    if (auto* yield = dynamic_cast<ReactionYield*>(r))
      bounds.push_back({&yield->z, Range::share, [yield] { return yield->option.value() == "z"; }});
  return bounds;
}

void FlashDrumBase::setup() {
  constexpr const char* self = "FlashDrumBase::setup";
  withCallerTrail(self, [&] { bindReactions_(); });
}

void FlashDrumBase::bindReactions_() {
  if (myout_ == nullptr) return;
  for (Reaction* r : reactions)
    r->setOut(*myout_->totalPhase());
}

// ---- flash mode and set-points ------------------------------------------------------

char FlashDrumBase::flashLetter_() const {
  const std::string& text = option.value();
  const char letter = text.size() > 1 ? text[1] : '\0';
  // An outlet without molar properties has no enthalpy or entropy to set:
  // it is flashed at the drum's temperature, as the mixer does.
  if ((letter == 'H' || letter == 'S') && myout_Tphase_MNP == nullptr) return 'T';
  return letter;
}

bool FlashDrumBase::setBalanceSetPoint_(char letter) {
  switch (letter) {
  case 'H':
    if (shaftWork_.value() != 0.0) {
      myout_Tphase_MNP->H = (pin.mdot * pin.h - duty + shaftWork_) / myout_Tphase_MNP->ndot;
    } else {
      myout_Tphase_MNP->H = (pin.mdot * pin.h - duty) / myout_Tphase_MNP->ndot;
    }
    myout_->setFlash(FlashMode::PH);
    return true;
  case 'S':
    myout_Tphase_MNP->S = (pin.mdot * pin.s - deltas) / myout_Tphase_MNP->ndot;
    myout_->setFlash(FlashMode::PS);
    return true;
  default:
    return false;
  }
}

bool FlashDrumBase::pressureStep_() {
  return pressureDrop(*this, option.value().substr(0, 1), deltaP, deltaPMax, beta, deltaPMax, P,
                      flowcoefficient, pin.vdot, "FlashDrumBase::go");
}

void FlashDrumBase::setFlash_() {
  constexpr const char* self = "FlashDrumBase::setFlash_";
  withCallerTrail(self, [&] {
    myout_->pressure = P;
    const char letter = flashLetter_();
    switch (letter) {
    case 'T':
      myout_->temperature = T;
      myout_->setFlash(FlashMode::PT);
      break;
    case 'A':
      myout_->Q("Vphase.fraction") = alfa;
      myout_->setFlash(FlashMode::PA);
      break;
    default:
      if (setBalanceSetPoint_(letter)) break;
      throw ErrorBrowsing(self, tag().c_str(), type().c_str(), option.description().c_str(),
                          option.value().c_str());
    }
  });
}

void FlashDrumBase::restoreFlashMode_() {
  constexpr const char* self = "FlashDrumBase::restoreFlashMode_";
  withCallerTrail(self, [&] {
    // The flash mode of each second letter of option.
    constexpr std::string_view letters = "TAHS";
    const FlashMode modes[] = {FlashMode::PT, FlashMode::PA, FlashMode::PH, FlashMode::PS};
    const std::size_t k = letters.find(flashLetter_());
    if (k == std::string_view::npos)
      throw ErrorBrowsing(self, tag().c_str(), type().c_str(), option.description().c_str(),
                          option.value().c_str());
    myout_->setFlash(modes[k]);
  });
}

// ---- objective -----------------------------------------------------------------------

void FlashDrumBase::setup_of() {
  constexpr const char* self = "FlashDrumBase::setup_of";
  if (setupDone_) return;
  withCallerTrail(self, [&] {
    ObjectiveNleAd& flash = *myout_->objective();
    nFlashUnknowns_ = flash.size();
    solver_.resize(static_cast<int>(nFlashUnknowns_) + nreactionEquilibriums.value());
    bindReactions_();
    addObjectiveFunction(flash);
    for (std::size_t i = 0; i < reactions.size(); ++i) {
      if (reactionEquilibriums_[i] == nullptr) continue;
      auto* rY = dynamic_cast<ReactionYield*>(reactions[i]);
      requireInvariant(rY != nullptr, self, "rY != nullptr", "FlashDrumBase");
      rY->option = std::string("conv");
      rY->convUnknown_ = true;
      addUnknown(&rY->conv, Scaler(ScalingMode::noscaling, -1.0, 1.0, 1.0, 10.0),
                 "reaction[" + std::to_string(i) + "].conv");
    }
    VUREX_TRACE(verbosity_, 4, self, "unknowns set: " << size());
    setupDone_ = true;
  });
}

void FlashDrumBase::calculateResidualsLocal() {
  constexpr const char* self = "FlashDrumBase::calculateResidualsLocal";
  withCallerTrail(self, [&] {
    const bool equilibria = nreactionEquilibriums.value() > 0;
    if (equilibria) computeReactionConversions_();
    setBalanceSetPoint_(flashLetter_());
    // The flash's own count leaves out its equilibrium residuals: advance by
    // its size.
    ObjectiveNleAd& flash = *myout_->objective();
    flash.calculateResiduals(residuals, 0);
    unsigned n = flash.size();
    if (equilibria) {
      computeReactionEquilibria_();
      for (ReactionEquilibrium* eq : reactionEquilibriums_) {
        if (eq == nullptr) continue;
        eq->calculateResidual(residuals[n]);
        ++n;
      }
    }
    residualCount_ = n;
  });
}

void FlashDrumBase::estimate_() {
  constexpr const char* self = "FlashDrumBase::estimate_";
  withCallerTrail(self, [&] {
    myout_->estimate(myout_->pressure, myout_->temperature);
    if (nreactionEquilibriums.value() == 0) return;
    Phase::Mass& out = *myout_->totalPhase();
    out.copyQuantities(pin);
    const bool series = reactionMode.value() == "series";
    for (std::size_t i = 0; i < reactions.size(); ++i) {
      Reaction& r = *reactions[i];
      if (ReactionEquilibrium* eq = reactionEquilibriums_[i]) {
        if (eq->z.value() == 0.0) {
          eq->Teq = myout_->temperature;
          eq->P = myout_->pressure;
          eq->calculateKSollwert();
          eq->estimate(eq->K);
        } else {
          const int key = r.keycomp.value();
          r.conv = -r.outFlow(key) * r.z / r.coeff[static_cast<std::size_t>(key)];
        }
      }
      if (series) r.calculate(0);
    }
    if (reactionMode.value() == "parallel") computeReactionConversions_();
  });
}

// ---- reactions -----------------------------------------------------------------------

void FlashDrumBase::computeReactionConversions_() {
  constexpr const char* self = "FlashDrumBase::computeReactionConversions_";
  withCallerTrail(self, [&] {
    Phase::Mass& out = *myout_->totalPhase();
    out.copyQuantities(pin);
    const std::string& mode = reactionMode.value();
    if (mode == "series") {
      for (Reaction* r : reactions)
        r->calculate(0);
    } else if (mode == "parallel") {
      applyParallel_(out);
    } else {
      throw ErrorBrowsing(self, tag().c_str(), reactionMode.description().c_str(), mode.c_str());
    }
    out.calculateX(Phase::flowonly(out.representation()));
    checkReactionMass_(out);
  });
}

void FlashDrumBase::applyParallel_(Phase::Mass& out) {
  constexpr const char* self = "FlashDrumBase::computeReactionConversions_";
  for (Reaction* r : reactions)
    r->precalc();
  const auto nc = static_cast<int>(deltan_.size());
  // In the unit of the phase's component flows.
  const auto sumRates = [&](int i) {
    Value& d = deltan_[static_cast<std::size_t>(i)];
    d = out.flow(i) * 0.0;
    for (Reaction* r : reactions)
      d += r->componentRate(i);
  };
  for (Value& factor : reductions_)
    factor = Value(1.0);
  for (int i = 0; i < nc; ++i)
    sumRates(i);
  bool reduced = false;
  for (int i = 0; i < nc; ++i) {
    const Value& d = deltan_[static_cast<std::size_t>(i)];
    const Value& flow = out.flow(i);
    if (!(d.value() < -tenEpsilon && flow.value() < -d.value())) continue;
    const ComponentGeneric& component = *components[i];
    addWarning("Conversion too high for component " + component.name() + " in " + type());
    VUREX_TRACE(verbosity_, 4, self,
                "component " << component.name() << " flow " << flow << " consumed " << d);
    for (std::size_t j = 0; j < reactions.size(); ++j) {
      Reaction& r = *reactions[j];
      if (!(r.componentRate(i).value() < -tenEpsilon)) continue;
      const Value ratio = -flow / d;
      if (ratio.value() < reductions_[j].value()) reductions_[j] = ratio;
      reduced = true;
      if (!component.isSolid()) continue;
      auto* rY = dynamic_cast<ReactionYield*>(&r);
      if (rY == nullptr) continue;
      if (r.coeff[static_cast<std::size_t>(i)].value() < 0.0) {
        rY->markHeterogeneousReactant();
      } else {
        rY->markHeterogeneousProduct();
      }
    }
  }
  if (reduced) {
    for (std::size_t j = 0; j < reactions.size(); ++j)
      reactions[j]->actconv *= reductions_[j];
  }
  for (int i = 0; i < nc; ++i) {
    sumRates(i);
    out.flow(i) += deltan_[static_cast<std::size_t>(i)];
  }
}

void FlashDrumBase::checkReactionMass_(const Phase::Mass& out) {
  const double d = std::fabs(pin.mdot.value() - out.mdot.value());
  const double m = std::fabs(pin.mdot.value() + out.mdot.value()) + massCheckOffset;
  if (d > m / 1000.0) {
    addError("unbalanced reactions");
  } else if (d > m / 100000.0) {
    addWarning("unbalanced reactions");
  }
}

void FlashDrumBase::computeReactionEquilibria_() {
  const Vector x = myout_->X(PhaseIndex::vapor);
  // The flash's first unknown is its temperature.
  const Value& Tflash = *myout_->objective()->unknown(0);
  for (ReactionEquilibrium* eq : reactionEquilibriums_) {
    if (eq == nullptr) continue;
    eq->Tact = Tflash;
    eq->P = myout_->P();
    eq->calculateEquilibrium(x);
  }
}

// ---- go ------------------------------------------------------------------------------

void FlashDrumBase::solveFlash(int solutionMode, unsigned level) {
  constexpr const char* self = "FlashDrumBase::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag() << " at level " << level);
  withCallerTrail(self, [&] {
    resetErrors();
    requireInvariant(nreactionEquilibriums.value() >= 0, self, "nreactionEquilibriums.value() >= 0",
                     "FlashDrumBase");
    requireInvariant(nReactions.value() >= 0, self, "nReactions.value() >= 0", "FlashDrumBase");
    setup_of();
    if (!pressureStep_()) return;
    shaftWork_ = workOnFluid_();
    setFlash_();
    if (nreactionEquilibriums.value() == 0) computeReactionConversions_();
    if (isPristine() && solutionMode == 1) estimate_();
    if (solutionMode >= 2) {
      calculateResidualsLocal();
    } else {
      recordFlashVerdict_(solveOwnFlash_());
      NITER = solver_.iterations();
    }
    myout_->calculateX(myout_->representation());
    fillResults_(option.value().size() > 1 ? option.value()[1] : '\0');
    if (myout_->nphases() >= 2) checkPhaseFraction_();
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

// The drum's own Newton solve, started again from new estimates and then with
// a lone phase held where the answer of the first start does not stand.
FlashDrumBase::OwnSolve FlashDrumBase::solveOwnFlash_() {
  init(solver_.x());
  OwnSolve solve{solver_.solve()};
  solve.stands = answerStands_(solve.code);
  if (!isPristine() && !solve.stands) {
    // The last answer was the start: far from this one it may lead
    // the Newton iteration astray, so the flash starts afresh once.
    estimate_();
    init(solver_.x());
    solve.code = solver_.solve();
    solve.stands = answerStands_(solve.code);
  }
  if (!solve.stands && nreactionEquilibriums.value() == 0 &&
      Vurex::Units::ownFlashConverges(*myout_)) {
    // An outlet that ended in one phase where the other cannot be is
    // solved as its one-phase kind would be: the absent phase has
    // nothing to solve for.
    myout_->holdLonePhase();
    init(solver_.x());
    solve.code = solver_.solve();
    myout_->releaseVanishedPhase();
    solve.stands = answerStands_(solve.code);
  }
  if (solve.stands) settleVanishedPhase_(solve);
  return solve;
}

void FlashDrumBase::settleVanishedPhase_(OwnSolve& solve) {
  // An answer in one phase under the other name than the rule for a single
  // phase gives it is renamed as the flowsheet's simultaneous solve renames
  // it, so that every route leaves the state in the same phase slot, and
  // solved again with the other phase held absent.
  if (!myout_->settleMisnamedPhase()) return;
  init(solver_.x());
  solve.code = solver_.solve();
  myout_->releaseVanishedPhase();
  solve.stands = answerStands_(solve.code);
}

bool FlashDrumBase::answerStands_(int code) {
  if (code > 0 || solver_.failed()) return false;
  // The outlet's own verdict decides, whatever the solver's code. A stiff
  // liquid's density meets its root in a step below the solver's relative
  // step while its pressure residual still stands above the flash's
  // tolerance. A converged solve may end on a root its phase cannot sit on
  // (steam between its spinodals, a vapour on its model's liquid root), on
  // two copies of one phase (a fluid above its critical point, split at any
  // fraction) or on a single phase that would split: its residuals cannot
  // tell. The equilibria of the reactions are rows the flash does not hold:
  // they meet the same tolerance.
  return FlashVerdict::judge(*myout_).converged && equilibriumMiss_().empty();
}

double FlashDrumBase::residualScale(unsigned i) const {
  const double scale = Vurex::Units::equilibriumRowScale(reactionEquilibriums_, i, size());
  return scale > 0.0 ? scale : ObjectiveNleAdVertex::residualScale(i);
}

std::string FlashDrumBase::missedEquilibrium() {
  if (myout_ == nullptr || !(myout_->totalPhase()->totalFlow().value() > 0.0)) return {};
  return equilibriumMiss_();
}

std::string FlashDrumBase::equilibriumMiss_() {
  if (nreactionEquilibriums.value() == 0) return {};
  computeReactionEquilibria_();
  return Vurex::Units::equilibriumMiss(reactionEquilibriums_);
}

// The solver's result and the outlet's verdict as the drum's messages.
void FlashDrumBase::recordFlashVerdict_(const OwnSolve& solve) {
  if (solve.stands) return;
  const int code = solve.code;
  if (code != 0) addError(solver_.message(code));
  if (solver_.failed()) addError("Flash convergence failure in FlashDrumBase::go;");
  const bool solverFailed = code > 0 || solver_.failed();
  // Ended without a failure of the solver's own: the answer's fault.
  std::string fault;
  if (!solverFailed) {
    fault = FlashVerdict::rootFault(*myout_);
    if (fault.empty()) {
      fault = FlashVerdict::judge(*myout_).reason;
      if (fault.empty() && nreactionEquilibriums.value() > 0) {
        // The outlet's flash stands: what misses is the drum's own.
        addError(Vurex::Units::equilibriumFailure(equilibriumMiss_()));
        return;
      }
      // Residuals where the outlet's model means nothing are no finding:
      // the cause recorded below names the range in their place.
      if (!myout_->meaninglessState().empty()) fault.clear();
    }
  }
  // A root missing where this solve stopped is a cause another route's
  // steps need not reach: the cause every route names, from the set-point
  // the balance gives, stands for it.
  const std::string missing = FlashVerdict::missingRoot(*myout_);
  const bool named = !recordUnreachableOutlet().empty();
  const std::string& found = solverFailed ? missing : fault;
  if ((named && found == missing) || found.empty()) return;
  const std::string error = FlashVerdict::failureMessage(found) + " in stream " + myout_->fullTag();
  // The answer's fault may be that cause itself (a root of another kind).
  if (std::find(errors().begin(), errors().end(), error) == errors().end()) addError(error);
}

std::string FlashDrumBase::recordUnreachableOutlet() {
  if (myout_ == nullptr) return {};
  // The outlet's set-point as the drum's balance sets it from its inlets: a
  // flash of the outlet's own during the solve, or the properties of the
  // state a simultaneous solve stopped at, leave the state's own there.
  // Inlets a solve left at trial values (a recycle not yet closed) give the
  // set-point the cause then quotes, as the drum's go from them would.
  setBalanceSetPoint_(flashLetter_());
  const std::vector<std::string> causes = myout_->unreachableState();
  for (const std::string& why : causes)
    if (std::find(errors().begin(), errors().end(), why) == errors().end()) addError(why);
  return causes.empty() ? std::string() : causes.front();
}

void FlashDrumBase::fillResults_(char letter) {
  if (letter != 'A') {
    const Phase::Mass* vapor = myout_->findPhase(PhaseIndex::vapor);
    alfa = vapor != nullptr ? Value(vapor->fraction) : Value(0.0);
  }
  if (letter != 'T') T = myout_->temperature;
  if (letter != 'H') {
    if (const std::optional<Value> enthalpy = enthalpyBalance_())
      duty = *enthalpy;
    else
      duty.clear();
  }
  if (letter != 'S') {
    if (const std::optional<Value> entropy = entropyBalance_())
      deltas = *entropy;
    else
      deltas.clear();
  }
}

std::optional<Value> FlashDrumBase::enthalpyBalance_() const {
  const Phase::MassMolarProperties* props = myout_Tphase_MNP;
  if (props == nullptr) return std::nullopt;
  Value balance = pin.mdot * pin.h - props->mdot * props->h;
  if (shaftWork_.value() != 0.0) balance += shaftWork_;
  return balance;
}

std::optional<Value> FlashDrumBase::entropyBalance_() const {
  const Phase::MassMolarProperties* props = myout_Tphase_MNP;
  if (props == nullptr) return std::nullopt;
  return pin.mdot * pin.s - props->mdot * props->s;
}

void FlashDrumBase::checkSetPointBalance() {
  const char letter = option.value().size() > 1 ? option.value()[1] : '\0';
  if (letter == 'H') {
    const std::optional<Value> enthalpy = enthalpyBalance_();
    if (enthalpy && std::fabs(duty.value() - enthalpy->value()) > dutyTolerance)
      addWarning("Dubious duty convergence");
  } else if (letter == 'S') {
    const std::optional<Value> entropy = entropyBalance_();
    if (entropy && std::fabs(deltas.value() - entropy->value()) > dutyTolerance)
      addWarning("Dubious deltas convergence");
  }
}

void FlashDrumBase::checkPhaseFraction_() {
  constexpr const char* self = "FlashDrumBase::go";
  if (alfa.value() < -fractionTolerance) {
    VUREX_TRACE(verbosity_, 4, self, "phase fraction = " << alfa);
    addError("negative phase fraction in FlashDrumBase::go");
  }
  if (alfa.value() - 1.0 > fractionTolerance) {
    VUREX_TRACE(verbosity_, 4, self, "phase fraction = " << alfa);
    VUREX_TRACE(verbosity_, 4, self, "phase fraction - 1 = " << alfa.value() - 1.0);
    addError("phase fraction larger than one in FlashDrumBase::go");
  }
}

void FlashDrumBase::checkSecondLaw() {
  if (myout_Tphase_MNP == nullptr) return;
  Vurex::Units::EntropyAccount account;
  addFeed_(account);
  account.outlet(*myout_);
  addHeatRejected(account);
  std::string cause = secondLawCause_();
  if (const auto* unit = dynamic_cast<const Connectivity*>(this); unit != nullptr && cause.empty())
    cause = Vurex::Units::vapourWithoutPhaseCause(*unit, *myout_);
  account.report(*this, verbosity_, "FlashDrumBase::go", cause);
}

std::string FlashDrumBase::secondLawCause_() const {
  // An outlet the unit set (a pump's T) where its model only extrapolates:
  // its numbers, not the unit's physics, miss the second law.
  if (!myout_->modelRangeMessage().empty()) return Vurex::Units::outletOutsideItsRange;
  if (!(myout_->pressure.value() > deltaPMax.value())) return "";
  return Vurex::Units::holdsVapour(*myout_) ? Vurex::Units::gasCompressedWithoutWork
                                            : Vurex::Units::isenthalpicCompression;
}

void FlashDrumBase::addHeatRejected(Vurex::Units::EntropyAccount& account) const {
  if (myout_ != nullptr) account.heatRejected(duty.value(), myout_->temperature.value());
}

void FlashDrumBase::addFeed_(Vurex::Units::EntropyAccount& account) {
  account.flow(pin.mdot.value(), pin.s.value(), pin.h.value(), myout_->temperature.value(), false);
}
