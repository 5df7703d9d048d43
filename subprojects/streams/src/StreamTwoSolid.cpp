// The two-fluid-plus-solid stream: construction over its three phases,
// clone, the flash specification, the solution into the phases, the ideal
// pre-solution, initialisation after a restore, and the stream's half of its
// flash (the solids split off, the shares of the whole stream, equilibrium
// residuals and estimates).

#include "vurex/streams/StreamTwoSolid.h"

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
#include <type_traits>

using Vurex::Value;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

namespace {

// The K-value written for a solid component, which stays out of the vapour.
constexpr double solidKValue = 1e-100;

template <class F>
constexpr bool hasKValueUnknowns = std::is_base_of_v<FlashVlTx, F>;

std::size_t componentCount() {
  return static_cast<std::size_t>(NCOMPONENTS);
}

const Value& zeroEntropy() {
  static const Value zero(0.0, "J/(kmol*K)");
  return zero;
}

// A fluid phase of the stream: a property-model phase (ErrorDynamicCast
// otherwise, since the flash cannot compute with it) that is no solid
// (ErrorBrowsing for its option otherwise: the solid indices belong to
// "Sphase").
Phase::Generic* fluidPhase(Phase::Mass* phase, const char* function, const Stream& stream,
                           const String& option) {
  if (phase->phaseType() == PhaseType::solid)
    throw ErrorBrowsing(function, stream.tag().c_str(), stream.type().c_str(), option.tag().c_str(),
                        option.value().c_str());
  auto* generic = dynamic_cast<Phase::Generic*>(phase);
  if (generic == nullptr)
    throw ErrorDynamicCast(function, phase->type().c_str(), "Phase::Generic", phase->tag().c_str());
  return generic;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

template <class F>
StreamTwoSolid<F>::StreamTwoSolid(Defaults defaults, int id, Persistency* store, Node* parent,
                                  Node* root, bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root), F(),
      fluidFraction_(0.0), vaporFraction_(0.0), vaporFractionClipped_(0.0), liquidFraction_(0.0),
      liquidFractionClipped_(0.0), zFluid_(componentCount(), adimensionalZero), none_(0.0) {
  static const std::string self = std::string(Names::className) + "::StreamTwoSolid";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered");
  addStrings(embeddedTypePhase, "embeddedTypePhase", "type of the embedded phase", 2, " ");
  embeddedTypePhase[0] = retrieveString(defaults, id, store, "embeddedTypePhase[0]", " ");
  embeddedTypePhase[1] = retrieveString(defaults, id, store, "embeddedTypePhase[1]", " ");
  Object::readOptions(store);
  phases_.assign(3, nullptr);
  Tphase = addPhase("PhaseTotal", "Tphase", "Total phase", -1, store);
  my_cast<Phase::Total*>(Tphase, self.c_str())->setStream(this);
  Phase::Mass* vphase = addPhase(embeddedTypePhase[0].value(), "Vphase", "Vapor phase", 0, store);
  vapour_ = fluidPhase(vphase, self.c_str(), *this, embeddedTypePhase[0]);
  Phase::Mass* lphase = addPhase(embeddedTypePhase[1].value(), "Lphase", "Liquid phase", 1, store);
  liquid_ = fluidPhase(lphase, self.c_str(), *this, embeddedTypePhase[1]);
  Phase::Mass* sphase = addPhase("PhaseIdeal<solid>", "Sphase", "Solid phase", 2, store);
  solid_ = my_cast<Phase::Generic*>(sphase, self.c_str());
  totalProperties_ = dynamic_cast<Phase::MassMolarProperties*>(Tphase);
  this->phaseIndexV_ = vapour_->phaseIndex();
  this->phaseIndexL_ = liquid_->phaseIndex();
  postconstruct_(id);
  this->appendName("StreamTwoSolid[Liquid:" + embeddedTypePhase[1].value() +
                   ", Vapor:" + embeddedTypePhase[0].value() + "]:" + fullTag());
  VUREX_TRACE(verbosity_, 4, self.c_str(), "Done with objective " << this->name());
}

template <class F>
StreamTwoSolid<F>::~StreamTwoSolid() = default;

// ---- Model ----------------------------------------------------------------------------------

template <class F>
const std::string& StreamTwoSolid<F>::type() const {
  static const std::string name = Names::typeName;
  return name;
}

template <class F>
std::unique_ptr<Node> StreamTwoSolid<F>::clone() const {
  auto copy = std::make_unique<StreamTwoSolid<F>>(currentDefaults(), 0, nullptr, nullptr, nullptr);
  copy->Object::operator=(*this);
  copy->registerItems();
  return copy;
}

template <class F>
void StreamTwoSolid<F>::initializeNonPersistents() {
  static const std::string self = std::string(Names::className) + "::initializeNonPersistents";
  if constexpr (!hasKValueUnknowns<F>) {
    initializeNonPersistentsCommon();
  } else {
    // These lines print at every verbosity: a restore shows which streams
    // reload their K-values.
    VUREX_TRACE(verbosity_ + 999, 2, self.c_str(),
                "Entered for " << fullTag() << " with Flash type = FlashVlTx");
    vapour_->model().prepare(this->T_, Vector(vapour_->x));
    liquid_->model().prepare(this->T_, Vector(liquid_->x));
    initializeNonPersistentsCommon();
    VUREX_TRACE(verbosity_ + 999, 3, self.c_str(), "Initializing KVLs");
    estimateFlash();
    VUREX_TRACE(verbosity_ + 999, 3, self.c_str(), "Done");
  }
}

template <class F>
void StreamTwoSolid<F>::initializeNonPersistentsCommon() {
  Stream::initializeNonPersistents();
  const Value& vapour = vapour_->fraction;
  if (solid_->fraction.value() < 1.0) {
    this->alfa_ = vapour.value() == 0.0 ? Value(adimensionalZero)
                                        : Value(vapour / (vapour + liquid_->fraction));
  } else {
    this->alfa_ = Value(0.5);
  }
  this->fractionL_ = 1.0 - this->alfa_;
  fluidFraction_ = 1.0 - solid_->fraction;
  vaporFraction_ = this->alfa_ * fluidFraction_;
  vaporFractionClipped_ = vaporFraction_;
  liquidFraction_ = this->fractionL_ * fluidFraction_;
  liquidFractionClipped_ = liquidFraction_;
}

// ---- Stream ---------------------------------------------------------------------------------

template <class F>
Stream& StreamTwoSolid<F>::assign(const Stream& other) {
  Object::operator=(other);
  return *this;
}

template <class F>
Stream& StreamTwoSolid<F>::operator=(const Stream& other) {
  return assign(other);
}

template <class F>
Stream::MassBalanceMode StreamTwoSolid<F>::representation() const {
  return MassBalanceMode::Nx;
}

template <class F>
void StreamTwoSolid<F>::setFlash(FlashMode fm) {
  static const std::string self = std::string(Names::className) + "::setFlash";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered with fm = " << FlashMode::entry(fm).first);
  withCallerTrail(self.c_str(), [&] {
    const FlashMode mode = fm == 0 ? FlashMode::fromString(flashoption.value()) : fm;
    switch (mode) {
    case FlashMode::PA:
      this->setFlash_(mode, pressure, vapour_->fraction, false);
      break;
    case FlashMode::SA: {
      const Value entropy =
          totalProperties_ != nullptr ? Value(totalProperties_->S) : zeroEntropy();
      this->setFlash_(mode, entropy, vapour_->fraction, false);
      break;
    }
    default:
      // Writes "flashoption" itself once the flash has taken the mode.
      Stream::setFlash(fm);
      return;
    }
    if (fm != 0) flashoption = FlashMode::entry(mode).first;
  });
}

template <class F>
void StreamTwoSolid<F>::vapourFractionFromPhases_() {
  const Value& vapour = vapour_->fraction;
  if (vapour.value() == 0.0) {
    this->alfa_ = adimensionalZero;
  } else if (solid_->fraction.value() < 1.0) {
    this->alfa_ = vapour / (vapour + liquid_->fraction);
  } else {
    this->alfa_ = Value(0.5);
  }
}

template <class F>
void StreamTwoSolid<F>::estimateFlash() {
  static const std::string self = std::string(Names::className) + "::estimateFlash";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered for " << fullTag());
  withCallerTrail(self.c_str(), [&] {
    this->xSum_ = adimensionalZero;
    this->ySum_ = adimensionalZero;
    for (std::size_t i = 0; i < componentCount(); ++i) {
      this->yV_[i] = vapour_->x[i];
      this->xL_[i] = liquid_->x[i];
    }
    for (std::size_t i = 0; i < componentCount(); ++i) {
      this->xSum_ += this->xL_[i];
      this->ySum_ += this->yV_[i];
    }
    vapour_->model().prepare(this->T_, Vector(this->yV_));
    liquid_->model().prepare(this->T_, Vector(this->xL_));
    const bool fromFugacities = hasKValueUnknowns<F> && !this->isIdeal_;
    if (fromFugacities) prepareFugacities_();
    for (std::size_t k = 0; k < componentCount(); ++k) {
      const int i = static_cast<int>(k);
      Value& K = this->kVL_[k];
      if (components[i]->isSolid()) {
        K = Value(solidKValue);
      } else if (fromFugacities) {
        K = exp(liquid_->model().fugacity_(i) - vapour_->model().fugacity_(i));
      } else {
        K = components[i]->kvli(this->T_, this->P_);
      }
    }
    vaporFraction_ = vapour_->fraction;
    vaporFractionClipped_ = vapour_->fraction;
    liquidFraction_ = liquid_->fraction;
    liquidFractionClipped_ = liquid_->fraction;
    vapourFractionFromPhases_();
    Stream::updateFlash();
  });
}

template <class F>
void StreamTwoSolid<F>::updateFlash() {
  static const std::string self = std::string(Names::className) + "::updateFlash";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered for " << fullTag());
  withCallerTrail(self.c_str(), [&] {
    for (std::size_t i = 0; i < componentCount(); ++i) {
      vapour_->x[i] = this->yV_[i];
      liquid_->x[i] = this->xL_[i];
    }
    switch (this->flashMode_) {
    case FlashMode::PT:
    case FlashMode::PH:
    case FlashMode::RH:
    case FlashMode::RT:
    case FlashMode::PS:
      vapour_->fraction = Fraction(this->phaseIndexV_, true);
      liquid_->fraction = Fraction(this->phaseIndexL_, true);
      break;
    case FlashMode::PA:
    case FlashMode::SA:
      // The vapour's fraction is the set-point.
      liquid_->fraction = Fraction(this->phaseIndexL_, true);
      break;
    default:
      throw ErrorSmartEnum(self.c_str(), tag().c_str(), "Flash mode",
                           FlashMode::entry(this->flashMode_).first.c_str());
    }
    // The solid keeps the fraction of the last split.
    Stream::updateFlash();
  });
}

template <class F>
void StreamTwoSolid<F>::precompute_isIdeal() {
  static const std::string self = std::string(Names::className) + "::precompute_isIdeal";
  if (this->isIdeal()) return;
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Solving with the ideal K-values");
  this->setIdeal(true);
  const bool zeroFlow = std::fabs(Tphase->totalFlow().value()) <= zeroFlowFlash;
  this->solveFlash(false, zeroFlow);
  this->setIdeal(false);
}

// ---- the stream's half of the flash -----------------------------------------------------------

template <class F>
void StreamTwoSolid<F>::splitSolids_() {
  this->calculateInertSolids(Tphase->fracs(), solid_->x, Vector(zFluid_), solid_->fraction,
                             fluidFraction_);
}

template <class F>
void StreamTwoSolid<F>::prepare_residuals() {
  static const std::string self = std::string(Names::className) + "::prepare_residuals";
  withCallerTrail(self.c_str(), [&] {
    this->prepare_Flash_residuals();
    splitSolids_();
    this->fractionL_ = 1.0 - this->alfa_;
    vaporFraction_ = this->alfa_ * fluidFraction_;
    liquidFraction_ = this->fractionL_ * fluidFraction_;
    this->calculateSplit(Vector(zFluid_));
    // The clipped shares from the clipped alfa of this split, so that the
    // fractions written into the phases belong to the compositions copied
    // with them.
    vaporFractionClipped_ = this->alfaClipped_ * fluidFraction_;
    liquidFractionClipped_ = (1.0 - this->alfaClipped_) * fluidFraction_;
    this->xSum_ = adimensionalZero;
    this->ySum_ = adimensionalZero;
    for (std::size_t i = 0; i < componentCount(); ++i) {
      this->xSum_ += this->xL_[i];
      this->ySum_ += this->yV_[i];
    }
    vapour_->model().prepare(this->T_, Vector(this->yV_));
    liquid_->model().prepare(this->T_, Vector(this->xL_));
    solid_->model().prepare(this->T_, Vector(solid_->x));
  });
}

template <class F>
void StreamTwoSolid<F>::prepareFugacities_() {
  vapour_->model().preparefugacity(this->P_, this->T_, X(this->phaseIndexV_),
                                   eosRoot(this->phaseIndexV_));
  liquid_->model().preparefugacity(this->P_, this->T_, X(this->phaseIndexL_),
                                   eosRoot(this->phaseIndexL_));
}

template <class F>
int StreamTwoSolid<F>::calculateResidualsEquilibrium(std::vector<Value>& residuals, int offset) {
  static const std::string self = std::string(Names::className) + "::calculateResidualsEquilibrium";
  return withCallerTrail(self.c_str(), [&]() -> int {
    const auto first = static_cast<std::size_t>(offset);
    if (fluidFraction_.value() > 0.0) {
      residuals[first] = this->calculateResidualsRrg();
    } else {
      // Without fluid there is nothing to split: alfa_ keeps its value.
      residuals[first] = adimensionalZero + this->alfa_.scalar().derivativePart();
    }
    if constexpr (!hasKValueUnknowns<F>) {
      return 1;
    } else {
      prepareFugacities_();
      Phase::Generic::Interface& vapour = vapour_->model();
      Phase::Generic::Interface& liquid = liquid_->model();
      for (std::size_t k = 0; k < componentCount(); ++k) {
        const int i = static_cast<int>(k);
        const Value& K = this->kVL_[k];
        Value& r = residuals[first + 1 + k];
        if (components[i]->isSolid()) {
          // Drives K to 0 without a logarithm.
          r = K;
        } else if (this->isIdeal_) {
          r = log(K) - log(components[i]->kvli(this->T_, this->P_));
        } else {
          r = log(K) + vapour.fugacity_(i) - liquid.fugacity_(i);
        }
      }
      return NCOMPONENTS + 1;
    }
  });
}

template <class F>
void StreamTwoSolid<F>::estimateEquilibrium(const Value& P, const Value& T) {
  static const std::string self = std::string(Names::className) + "::estimateEquilibrium";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered with P = " << P << " T = " << T);
  withCallerTrail(self.c_str(), [&] {
    if (this->flashMode_ == FlashMode::PA || this->flashMode_ == FlashMode::SA) {
      vapourFractionFromPhases_();
    } else {
      this->FlashVlT::fillkvl(P, T, true);
      // The range from the total composition, solids included.
      this->computealfaminmax(Vector(Tphase->fracs()));
      this->midAlfa();
    }
    splitSolids_();
    this->calculateSplit(Vector(zFluid_));
  });
}

template <class F>
Value& StreamTwoSolid<F>::Fraction(PhaseIndex index, bool clipped) {
  if (index == this->phaseIndexV_) return clipped ? vaporFractionClipped_ : vaporFraction_;
  if (index == this->phaseIndexL_) return clipped ? liquidFractionClipped_ : liquidFraction_;
  if (index == PhaseIndex::solid1) return solid_->fraction;
  none_ = adimensionalZero;
  return none_;
}

template <class F>
Vector StreamTwoSolid<F>::X(PhaseIndex index) {
  static const std::string self = std::string(Names::className) + "::X";
  if (index == this->phaseIndexV_) return Vector(this->yV_);
  if (index == this->phaseIndexL_) return Vector(this->xL_);
  if (index == solid_->phaseIndex()) return Vector(solid_->x);
  throw ErrorBrowsing(self.c_str(), tag().c_str(), type().c_str(), "PhaseIndex",
                      PhaseIndex::entry(index).first.c_str());
}

template <class F>
Value& StreamTwoSolid<F>::eosRoot(PhaseIndex index) {
  if (index == this->phaseIndexV_) return this->ySum_;
  if (index == this->phaseIndexL_) return this->xSum_;
  none_ = adimensionalZero;
  return none_;
}

template class StreamTwoSolid<FlashVlT>;
template class StreamTwoSolid<FlashVlTx>;
