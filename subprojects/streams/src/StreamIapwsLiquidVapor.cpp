// The water-steam stream: construction over its two water phases, clone,
// the flash mode and its set-points, the solution into the phases, and the stream's
// half of its flash (water's K-value from the phases' fugacities, the split
// and its Rachford-Rice residual, the estimates).

#include "vurex/streams/StreamIapwsLiquidVapor.h"

#include "StreamClone.h"

#include "IapwsDirectFlash.h"
#include "StreamConstants.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/SolverNleInterface.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/StreamInterface.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Streams::IapwsDirectFlash;
using Vurex::Streams::pinnedLiquidDelta;
using Vurex::Streams::pinnedVapourDelta;
using Vurex::Streams::WaterSetPoints;
using Vurex::Streams::WaterState;
using Vurex::Streams::zeroEntropy;
using Vurex::Utility::withCallerTrail;

namespace {

// The one component whose K-value follows the water phases; matched exactly.
const std::string& waterName() {
  static const std::string name = "H2O";
  return name;
}

Phase::Iapws& waterModelOf(Phase::Generic& phase) {
  return static_cast<Phase::Iapws&>(phase.model());
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

StreamIapwsLiquidVapor::StreamIapwsLiquidVapor(Defaults defaults, int id, Persistency* store,
                                               Node* parent, Node* root, bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root),
      FlashVlT(), direct_(std::make_unique<IapwsDirectFlash>()) {
  static constexpr const char* self = "StreamIapwsLiquidVapor::StreamIapwsLiquidVapor";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  phases_.assign(2, nullptr);
  Tphase = addPhase("PhaseTotal", "Tphase", "Total phase", -1, store);
  my_cast<Phase::Total*>(Tphase, self)->setStream(this);
  vapour_ = my_cast<Phase::Generic*>(
      addPhase("PhaseIapws<vapor>", "Vphase", "Vapor phase", 0, store), self);
  liquid_ = my_cast<Phase::Generic*>(
      addPhase("PhaseIapws<liquid>", "Lphase", "Liquid phase", 1, store), self);
  totalProperties_ = totalProperties();
  phaseIndexV_ = vapour_->phaseIndex();
  phaseIndexL_ = liquid_->phaseIndex();
  postconstruct_(id);
  appendName(std::string(typeName) + ":" + fullTag());
  VUREX_TRACE(verbosity_, 4, self, "Done with objective " << name());
}

StreamIapwsLiquidVapor::~StreamIapwsLiquidVapor() {
  VUREX_TRACE(verbosity_, 3, "StreamIapwsLiquidVapor::~StreamIapwsLiquidVapor",
              "Entered for id " << id());
}

// ---- Model ----------------------------------------------------------------------------------

const std::string& StreamIapwsLiquidVapor::type() const {
  static const std::string name = typeName;
  return name;
}

std::unique_ptr<Node> StreamIapwsLiquidVapor::clone() const {
  return cloneStream(*this);
}

void StreamIapwsLiquidVapor::initializeNonPersistents() {
  Stream::initializeNonPersistents();
  alfa_ = vapour_->fraction;
  fractionL_ = 1.0 - alfa_;
}

// ---- Stream ---------------------------------------------------------------------------------

Stream::MassBalanceMode StreamIapwsLiquidVapor::representation() const {
  return MassBalanceMode::Nx;
}

void StreamIapwsLiquidVapor::setFlash(FlashMode fm) {
  static constexpr const char* self = "StreamIapwsLiquidVapor::setFlash";
  VUREX_TRACE(verbosity_, 3, self, "Entered with fm = " << FlashMode::entry(fm).first);
  withCallerTrail(self, [&] {
    const FlashMode mode = fm == 0 ? FlashMode::fromString(flashoption.value()) : fm;
    switch (mode) {
    case FlashMode::PA:
      setFlash_(mode, pressure, vapour_->fraction, false);
      break;
    case FlashMode::SA: {
      const Value entropy =
          totalProperties_ != nullptr ? Value(totalProperties_->S) : zeroEntropy();
      setFlash_(mode, entropy, vapour_->fraction, false);
      break;
    }
    default:
      // Writes "flashoption" itself once the flash has taken the mode.
      Stream::setFlash(fm);
      return;
    }
    // Only a mode the flash has taken replaces the option's text.
    if (fm != 0) flashoption = FlashMode::entry(mode).first;
  });
}

void StreamIapwsLiquidVapor::estimateFlash() {
  static constexpr const char* self = "StreamIapwsLiquidVapor::estimateFlash";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    xSum_ = adimensionalZero;
    ySum_ = adimensionalZero;
    for (std::size_t i = 0; i < componentCount(); ++i) {
      yV_[i] = vapour_->x[i];
      xL_[i] = liquid_->x[i];
      xSum_ += xL_[i];
      ySum_ += yV_[i];
    }
    vapour_->model().prepare(T_, Vector(yV_));
    liquid_->model().prepare(T_, Vector(xL_));
    // The fugacity coefficients the phases hold from their last preparation.
    for (std::size_t k = 0; k < componentCount(); ++k) {
      const int i = static_cast<int>(k);
      kVL_[k] = components[i]->isSolid()
                    ? Value(adimensionalOne)
                    : Value(exp(liquid_->model().fugacity_(i) - vapour_->model().fugacity_(i)));
    }
    alfa_ = vapour_->fraction;
    Stream::updateFlash();
  });
}

void StreamIapwsLiquidVapor::updateFlash() {
  static constexpr const char* self = "StreamIapwsLiquidVapor::updateFlash";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    for (std::size_t i = 0; i < componentCount(); ++i) {
      vapour_->x[i] = yV_[i];
      liquid_->x[i] = xL_[i];
    }
    switch (flashMode_) {
    case FlashMode::PT:
    case FlashMode::PH:
    case FlashMode::RH:
    case FlashMode::RT:
    case FlashMode::PS: {
      // Off the saturation line the solution may leave alfa beyond its
      // bounds; a failed one may leave it undefined, which counts as vapour.
      Value vapour = alfa_;
      if (std::isnan(vapour.value())) {
        vapour = adimensionalOne;
      } else if (vapourPinned_ || liquidPinned_) {
        vapour = vapourPinned_ ? adimensionalZero : adimensionalOne;
      } else {
        hardclipalfa(vapour);
      }
      vapour_->fraction = vapour;
      break;
    }
    case FlashMode::PA:
    case FlashMode::SA:
      // The vapour's fraction is the set-point.
      break;
    default:
      throw ErrorSmartEnum(self, tag().c_str(), "Flash mode",
                           FlashMode::entry(flashMode_).first.c_str());
    }
    liquid_->fraction = 1.0 - Value(vapour_->fraction);
    Stream::updateFlash();
  });
}

// ---- the stream's half of the flash -----------------------------------------------------------

void StreamIapwsLiquidVapor::prepare_residuals() {}

void StreamIapwsLiquidVapor::prepareFugacities_() {
  // A pinned phase is at no pressure of the flash; its fugacity is not used.
  if (!vapourPinned_)
    vapour_->model().preparefugacity(P_, T_, X(phaseIndexV_), eosRoot(phaseIndexV_));
  if (!liquidPinned_)
    liquid_->model().preparefugacity(P_, T_, X(phaseIndexL_), eosRoot(phaseIndexL_));
}

bool StreamIapwsLiquidVapor::waterPresent_() const {
  for (std::size_t k = 0; k < componentCount(); ++k) {
    if (components[static_cast<int>(k)]->name() == waterName() && Tphase->fracs()[k].value() > 0.0)
      return true;
  }
  return false;
}

bool StreamIapwsLiquidVapor::onlyWaterPresent_() const {
  for (std::size_t k = 0; k < componentCount(); ++k) {
    if (components[static_cast<int>(k)]->name() != waterName() && Tphase->fracs()[k].value() != 0.0)
      return false;
  }
  return true;
}

void StreamIapwsLiquidVapor::updatePins_() {
  vapourPinned_ = false;
  liquidPinned_ = false;
  // The vapour-fraction modes need both phases on the saturation line.
  if (flashMode_ == FlashMode::PA || flashMode_ == FlashMode::SA || !waterPresent_()) return;
  const double T = T_.value();
  const double P = densityGiven() ? P_.value() : Pset_.value();
  if (!(T > 0.0) || !(P > 0.0)) return;
  vapourPinned_ = !direct_->vapourReaches(T, P);
  liquidPinned_ = !vapourPinned_ && !direct_->liquidReaches(T, P);
}

int StreamIapwsLiquidVapor::calculateResidualsEos(std::vector<Value>& residuals, int offset) {
  static constexpr const char* self = "StreamIapwsLiquidVapor::calculateResidualsEos";
  return withCallerTrail(self, [&]() -> int {
    updatePins_();
    const bool densityMode = densityGiven();
    if (densityMode) {
      vapour_->model().calculate_P_(adimensionalOne, T_, X(phaseIndexV_), eosRoot(phaseIndexV_));
    }
    const int count = Stream::calculateResidualsEos(residuals, offset);
    const auto first = static_cast<std::size_t>(offset);
    if (flashMode_ == FlashMode::SA) {
      // SA has no pressure set-point: the phases meet at the flash's P_,
      // which their equations then fix.
      residuals[first] = vapour_->model().calculate_P_(adimensionalOne, T_, X(phaseIndexV_),
                                                       eosRoot(phaseIndexV_)) /
                             P_ -
                         1.0;
      residuals[first + 1] = liquid_->model().calculate_P_(adimensionalOne, T_, X(phaseIndexL_),
                                                           eosRoot(phaseIndexL_)) /
                                 P_ -
                             1.0;
    }
    if (vapourPinned_ && !densityMode) {
      residuals[first] = log(waterModelOf(*vapour_).delta() / pinnedVapourDelta);
    }
    if (liquidPinned_) {
      residuals[first + 1] = log(waterModelOf(*liquid_).delta() / pinnedLiquidDelta);
    }
    return count;
  });
}

const Value& StreamIapwsLiquidVapor::calculateTotalP(const Value& rho) {
  if (vapourPinned_ && densityGiven()) {
    pinnedPressure_ =
        P_ - referencePressure * log(waterModelOf(*vapour_).delta() / pinnedVapourDelta);
    return pinnedPressure_;
  }
  return Stream::calculateTotalP(rho);
}

Value& StreamIapwsLiquidVapor::Fraction(PhaseIndex index, bool clipped) {
  if (!vapourPinned_ && !liquidPinned_) return FlashVl::Fraction(index, clipped);
  const bool present = (index == phaseIndexV_) == liquidPinned_;
  pinnedFraction_ = present ? adimensionalOne : adimensionalZero;
  return pinnedFraction_;
}

// ---- the solve, its start and its fallback ----------------------------------------------------

int StreamIapwsLiquidVapor::solveFlash(bool simultaneous, bool zeroFlow) {
  // A flash without flow evaluates no residuals: no pin of an earlier state
  // may decide its fractions.
  if (zeroFlow) {
    vapourPinned_ = false;
    liquidPinned_ = false;
  }
  return Flash::solveFlash(simultaneous, zeroFlow);
}

void StreamIapwsLiquidVapor::judgeAnswer_(const std::function<void()>& judgement) {
  // The scaling's round trip would move a cold liquid's density by some
  // ulps, and its pressure by more than the tolerances at a few kPa.
  const ExactRoundTrip exact(*this);
  judgement();
}

void StreamIapwsLiquidVapor::polishAnswer_(FlashVerdict& verdict) {
  // A vanished phase is pinned, or its fraction clipped to 0 or 1 in the
  // phases: a converged answer needs no finishing step. Its residuals are
  // mostly at round-off, where the step's trials cost a Jacobian and up to
  // six evaluations for nothing.
  if (!verdict.converged) polishFlash_(verdict);
}

bool StreamIapwsLiquidVapor::seedsFreshFlash_() const {
  return waterPresent_() && onlyWaterPresent_();
}

bool StreamIapwsLiquidVapor::seedFreshFlash_() {
  std::string reason;
  return seedsFreshFlash_() && placeDirectSolution_(reason);
}

bool StreamIapwsLiquidVapor::hasFlashFallback_() const {
  return waterPresent_();
}

bool StreamIapwsLiquidVapor::rescueFlash_(int& code) {
  static constexpr const char* self = "StreamIapwsLiquidVapor::rescueFlash_";
  if (!waterPresent_()) return false;
  return withCallerTrail(self, [&] {
    std::string reason;
    if (!placeDirectSolution_(reason)) {
      failure_ = reason;
      code = noAnswerCode;
      return true;
    }
    // The Newton solve from the direct state; a stop on the step length is
    // no reservation where the verdict then accepts the answer.
    code = std::max(Flash::solveFlash(false, false), 0);
    return true;
  });
}

std::string StreamIapwsLiquidVapor::solverMessage(int code) {
  if (code == noAnswerCode) return FlashVerdict::failureMessage(" " + failure_);
  return Flash::solverMessage(code);
}

bool StreamIapwsLiquidVapor::placeDirectSolution_(std::string& reason) {
  WaterSetPoints set;
  set.mode = flashMode_;
  set.P = Pset_.value();
  set.T = Tset_.value();
  set.H = Hset_.value();
  set.S = Sset_.value();
  set.rho = rhoset_.value();
  set.vapour = alfaset_.value();
  set.Tnear = std::isfinite(T_.value()) ? T_.value() : Tset_.value();
  const std::optional<WaterState> state = direct_->solve(set, reason);
  if (!state) return false;
  T_.scalar() = state->T;
  P_.scalar() = state->P;
  waterModelOf(*vapour_).delta().scalar() = state->deltaV;
  waterModelOf(*liquid_).delta().scalar() = state->deltaL;
  alfa_.scalar() = state->vapour;
  return true;
}

int StreamIapwsLiquidVapor::calculateResidualsEquilibrium(std::vector<Value>& residuals,
                                                          int offset) {
  static constexpr const char* self = "StreamIapwsLiquidVapor::calculateResidualsEquilibrium";
  return withCallerTrail(self, [&]() -> int {
    // The equation-of-state residuals before this one left each model at
    // its pressure for the present density, which the fugacities read.
    prepareFugacities_();
    Phase::Generic::Interface& vapour = vapour_->model();
    Phase::Generic::Interface& liquid = liquid_->model();
    bool water = false;
    for (std::size_t k = 0; k < componentCount(); ++k) {
      const int i = static_cast<int>(k);
      if (components[i]->name() == waterName()) {
        // With one phase pinned only the other can be present: the two
        // phases take the total composition.
        kVL_[k] = vapourPinned_ || liquidPinned_
                      ? Value(adimensionalOne)
                      : Value(exp(liquid.fugacity_(i) - vapour.fugacity_(i)));
        water = water || Tphase->fracs()[k].value() > 0.0;
      } else {
        kVL_[k] = adimensionalOne;
      }
    }
    splitOverFullRange_();
    const bool vapourFractionSet = flashMode_ == FlashMode::PA || flashMode_ == FlashMode::SA;
    Value& residual = residuals[static_cast<std::size_t>(offset)];
    if (water && !vapourFractionSet && vapourPinned_) {
      residual = adimensionalZero - alfa_;
    } else if (water && !vapourFractionSet && liquidPinned_) {
      residual = 1.0 - alfa_;
    } else {
      residual = water && !vapourFractionSet ? splitHeldInRange_() : calculateResidualsRrg();
    }
    return 1;
  });
}

void StreamIapwsLiquidVapor::splitOverFullRange_() {
  calculateSplit(Vector(Tphase->fracs()));
  // The split's range of alfa keeps every x and y at or below 1; with water's
  // the only K-value other than 1 it closes to a point at 0 or 1 wherever
  // K != 1, and its middle would start the next estimate at that bound. Here
  // the energy balance fixes the split: the range is all of [0, 1].
  alfamin_ = 0.0;
  alfamax_ = 1.0;
}

Value StreamIapwsLiquidVapor::splitHeldInRange_() const {
  // Only water's K-value differs from 1, so the split residual sum (y - x)
  // has the sign of K - 1 for every alfa and a root only at K = 1: the
  // saturation line, where the enthalpy or entropy then fixes alfa. Where
  // the sum leaves [-alfa, 1 - alfa] the residual is held at that bound:
  // 1 - alfa (K > 1) or -alfa (K < 1), whose root puts alfa on its bound
  // with slope 1. Every root is simple in T or alfa, so Newton's method
  // converges on both sides; the single-phase corrections of the general
  // residual would make K = 1 a double root, and its range of alfa closes
  // to a point for one K-value other than 1.
  Value split = adimensionalZero;
  for (std::size_t k = 0; k < componentCount(); ++k)
    split += yV_[k] - xL_[k];
  const double alfa = alfa_.value();
  if (split.value() > 1.0 - alfa) return 1.0 - alfa_;
  if (split.value() < -alfa) return adimensionalZero - alfa_;
  return split;
}

void StreamIapwsLiquidVapor::estimateEquilibrium(const Value& P, const Value& T) {
  static constexpr const char* self = "StreamIapwsLiquidVapor::estimateEquilibrium";
  VUREX_TRACE(verbosity_, 3, self, "Entered with P = " << P << " T = " << T);
  withCallerTrail(self, [&] {
    if (flashMode_ == FlashMode::PA || flashMode_ == FlashMode::SA) {
      alfa_ = vapour_->fraction;
    } else {
      midAlfa();
    }
    // A phase without a density root at the start begins at its pin.
    updatePins_();
    if (vapourPinned_) waterModelOf(*vapour_).delta() = Value(pinnedVapourDelta);
    if (liquidPinned_) waterModelOf(*liquid_).delta() = Value(pinnedLiquidDelta);
    splitOverFullRange_();
  });
}
