// The water-steam stream: construction over its two water phases, clone,
// the flash mode and its set-points, the solution into the phases, and the stream's
// half of its flash (water's K-value from the phases' fugacities, the split
// and its Rachford-Rice residual, the estimates).

#include "vurex/streams/StreamIapwsLiquidVapor.h"

#include "StreamConstants.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/StreamInterface.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <cmath>
#include <cstddef>
#include <string>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Streams::zeroEntropy;
using Vurex::Utility::withCallerTrail;

namespace {

// The one component whose K-value follows the water phases; matched exactly.
const std::string& waterName() {
  static const std::string name = "H2O";
  return name;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

StreamIapwsLiquidVapor::StreamIapwsLiquidVapor(Defaults defaults, int id, Persistency* store,
                                               Node* parent, Node* root, bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root),
      FlashVlT() {
  static constexpr const char* self = "StreamIapwsLiquidVapor::StreamIapwsLiquidVapor";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  phases_.assign(2, nullptr);
  Tphase = addPhase("PhaseTotal", "Tphase", "Total phase", -1, store);
  my_cast<Phase::Total*>(Tphase, self)->setStream(this);
  vapour_ = my_cast<Phase::Generic*>(
      addPhase("PhaseIapws<vapor>", "Vphase", "Vapor phase", 0, store), self);
  liquid_ = my_cast<Phase::Generic*>(
      addPhase("PhaseIapws<liquid>", "Lphase", "Liquid phase", 1, store), self);
  totalProperties_ = dynamic_cast<Phase::MassMolarProperties*>(Tphase);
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
  auto copy =
      std::make_unique<StreamIapwsLiquidVapor>(currentDefaults(), 0, nullptr, nullptr, nullptr);
  copy->Object::operator=(*this);
  copy->registerItems();
  return copy;
}

void StreamIapwsLiquidVapor::initializeNonPersistents() {
  Stream::initializeNonPersistents();
  alfa_ = vapour_->fraction;
  fractionL_ = 1.0 - alfa_;
}

// ---- Stream ---------------------------------------------------------------------------------

Stream& StreamIapwsLiquidVapor::assign(const Stream& other) {
  Object::operator=(other);
  return *this;
}

Stream& StreamIapwsLiquidVapor::operator=(const Stream& other) {
  return assign(other);
}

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
  vapour_->model().preparefugacity(P_, T_, X(phaseIndexV_), eosRoot(phaseIndexV_));
  liquid_->model().preparefugacity(P_, T_, X(phaseIndexL_), eosRoot(phaseIndexL_));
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
        kVL_[k] = exp(liquid.fugacity_(i) - vapour.fugacity_(i));
        water = water || Tphase->fracs()[k].value() > 0.0;
      } else {
        kVL_[k] = adimensionalOne;
      }
    }
    splitOverFullRange_();
    const bool vapourFractionSet = flashMode_ == FlashMode::PA || flashMode_ == FlashMode::SA;
    residuals[static_cast<std::size_t>(offset)] =
        water && !vapourFractionSet ? splitHeldInRange_() : calculateResidualsRrg();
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
    splitOverFullRange_();
  });
}
