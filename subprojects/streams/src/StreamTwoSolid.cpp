// The two-fluid-plus-solid stream: construction over its three phases,
// clone, initialisation after a restore, and the stream's half of its flash
// (the solids split off, the shares of the whole stream, equilibrium
// residuals and estimates); the rest is StreamTwoFluids'.

#include "vurex/streams/StreamTwoSolid.h"

#include "StreamClone.h"

#include "StreamConstants.h"

#include "PropertyModelPhase.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/StreamInterface.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <cstddef>
#include <string>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

namespace {

template <class F>
const char* constructorName() {
  static const std::string name =
      std::string(StreamTwoSolidNames<F>::className) + "::StreamTwoSolid";
  return name.c_str();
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
  return propertyModelPhase(phase, function);
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

template <class F>
StreamTwoSolid<F>::StreamTwoSolid(Defaults defaults, int id, Persistency* store, Node* parent,
                                  Node* root, bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root), StreamTwoFluids<F, Names>(defaults, id, store,
                                                                          parent, root, 3,
                                                                          constructorName<F>()),
      fluidFraction_(0.0), vaporFraction_(0.0), vaporFractionClipped_(0.0), liquidFraction_(0.0),
      liquidFractionClipped_(0.0), zFluid_(componentCount(), adimensionalZero), none_(0.0) {
  const char* self = constructorName<F>();
  std::vector<String>& types = this->embeddedTypePhase;
  Phase::Mass* vphase = this->addPhase(types[0].value(), "Vphase", "Vapor phase", 0, store);
  this->phase0_ = fluidPhase(vphase, self, *this, types[0]);
  Phase::Mass* lphase = this->addPhase(types[1].value(), "Lphase", "Liquid phase", 1, store);
  this->phase1_ = fluidPhase(lphase, self, *this, types[1]);
  Phase::Mass* sphase = this->addPhase("PhaseIdeal<solid>", "Sphase", "Solid phase", 2, store);
  solid_ = my_cast<Phase::Generic*>(sphase, self);
  this->finishConstruction_(id, "StreamTwoSolid", self);
}

template <class F>
StreamTwoSolid<F>::~StreamTwoSolid() = default;

// ---- Model ----------------------------------------------------------------------------------

template <class F>
std::unique_ptr<Node> StreamTwoSolid<F>::clone() const {
  return cloneStream(*this);
}

template <class F>
void StreamTwoSolid<F>::initializeNonPersistents() {
  static const std::string self = std::string(Names::className) + "::initializeNonPersistents";
  if constexpr (!StreamTwoSolid::hasKValueUnknowns) {
    initializeNonPersistentsCommon();
  } else {
    // These lines print at every verbosity: a restore shows which streams
    // reload their K-values.
    VUREX_TRACE(this->verbosity_ + 999, 2, self.c_str(),
                "Entered for " << this->fullTag() << " with Flash type = FlashVlTx");
    this->phase0_->model().prepare(this->T_, Vector(this->phase0_->x));
    this->phase1_->model().prepare(this->T_, Vector(this->phase1_->x));
    initializeNonPersistentsCommon();
    VUREX_TRACE(this->verbosity_ + 999, 3, self.c_str(), "Initializing KVLs");
    estimateFlash();
    VUREX_TRACE(this->verbosity_ + 999, 3, self.c_str(), "Done");
  }
}

template <class F>
void StreamTwoSolid<F>::initializeNonPersistentsCommon() {
  Stream::initializeNonPersistents();
  const Value& vapour = this->phase0_->fraction;
  if (solid_->fraction.value() < 1.0) {
    this->alfa_ = vapour.value() == 0.0 ? Value(adimensionalZero)
                                        : Value(vapour / (vapour + this->phase1_->fraction));
  } else {
    this->alfa_ = Value(0.5);
  }
  this->fractionL_ = 1.0 - this->alfa_;
  fluidFraction_ = 1.0 - solid_->fraction;
  vaporFraction_ = this->alfa_ * fluidFraction_;
  vaporFractionClipped_ = vaporFraction_;
  liquidFraction_ = this->fractionL_ * fluidFraction_;
  liquidFractionClipped_ = liquidFraction_;
  this->compositionsFromPhases_();
}

template <class F>
void StreamTwoSolid<F>::vapourFractionFromPhases_() {
  const Value& vapour = this->phase0_->fraction;
  if (vapour.value() == 0.0) {
    this->alfa_ = adimensionalZero;
  } else if (solid_->fraction.value() < 1.0) {
    this->alfa_ = vapour / (vapour + this->phase1_->fraction);
  } else {
    this->alfa_ = Value(0.5);
  }
}

template <class F>
void StreamTwoSolid<F>::estimateFlash() {
  static const std::string self = std::string(Names::className) + "::estimateFlash";
  VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered for " << this->fullTag());
  withCallerTrail(self.c_str(), [&] {
    this->estimateFromPhases_();
    vaporFraction_ = this->phase0_->fraction;
    vaporFractionClipped_ = this->phase0_->fraction;
    liquidFraction_ = this->phase1_->fraction;
    liquidFractionClipped_ = this->phase1_->fraction;
    vapourFractionFromPhases_();
    Stream::updateFlash();
  });
}

template <class F>
void StreamTwoSolid<F>::updateFlash() {
  static const std::string self = std::string(Names::className) + "::updateFlash";
  withCallerTrail(self.c_str(), [&] {
    StreamTwoFluids<F, Names>::updateFlash();
    // The vapour keeps its set-point while the liquid's share comes from the
    // clipped alfa, which the solver meets only to its tolerance; the mass
    // balances then hand what the fluids leave to the solid, the last phase.
    // Without any solid that remainder would be an amount of a phase with no
    // component and no density: the fluids hold the whole stream instead.
    const bool vapourSetPoint =
        this->flashMode_ == FlashMode::PA || this->flashMode_ == FlashMode::SA;
    if (vapourSetPoint && !(solid_->fraction.value() > 0.0))
      this->phase1_->fraction = 1.0 - this->phase0_->fraction;
  });
}

// ---- the stream's half of the flash -----------------------------------------------------------

template <class F>
void StreamTwoSolid<F>::splitSolids_() {
  this->calculateInertSolids(this->Tphase->fracs(), solid_->x, Vector(zFluid_), solid_->fraction,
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
    this->sumsAndModels_();
    solid_->model().prepare(this->T_, Vector(solid_->x));
  });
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
    if constexpr (!StreamTwoSolid::hasKValueUnknowns) {
      return 1;
    } else {
      this->kValueResiduals_(residuals, first);
      return NCOMPONENTS + 1;
    }
  });
}

template <class F>
void StreamTwoSolid<F>::estimateEquilibrium(const Value& P, const Value& T) {
  static const std::string self = std::string(Names::className) + "::estimateEquilibrium";
  VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered with P = " << P << " T = " << T);
  withCallerTrail(self.c_str(), [&] {
    if (this->flashMode_ == FlashMode::PA || this->flashMode_ == FlashMode::SA) {
      vapourFractionFromPhases_();
    } else {
      this->FlashVlT::fillkvl(P, T, true);
      // The range from the total composition, solids included.
      this->computealfaminmax(Vector(this->Tphase->fracs()));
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
  throw ErrorBrowsing(self.c_str(), this->tag().c_str(), this->type().c_str(), "PhaseIndex",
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
