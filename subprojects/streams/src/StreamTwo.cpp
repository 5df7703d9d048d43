// The two-phase stream: construction over its two phases, clone, the flash
// specification, the solution into the phases, the ideal pre-solution, and
// the stream's half of its flash (residual preparation, equilibrium
// residuals and estimates).

#include "vurex/streams/StreamTwo.h"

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
using Vurex::Utility::withCallerTrail;

namespace {

// The K-value written for a solid component, which stays out of phase 0.
constexpr double solidKValue = 1e-100;
// Double-precision epsilon: a composition closer to 1 makes up its phase alone.
constexpr double epsilon = 2.220446049250313e-16;

// Whether the flash class has K-value unknowns (FlashVlTx and FlashLlTx), or
// is the liquid-liquid flash.
template <class F>
constexpr bool hasKValueUnknowns = std::is_base_of_v<FlashVlTx, F>;
template <class F>
constexpr bool isLiquidLiquid = std::is_base_of_v<FlashLlTx, F>;
template <class F>
constexpr bool hasCorrelationKValues = std::is_base_of_v<FlashVlT, F>;

std::size_t componentCount() {
  return static_cast<std::size_t>(NCOMPONENTS);
}

const Value& zeroEntropy() {
  static const Value zero(0.0, "J/(kmol*K)");
  return zero;
}

// The phase as a property-model phase; ErrorDynamicCast naming `function`
// otherwise, since the flash cannot compute with it.
Phase::Generic* propertyModelPhase(Phase::Mass* phase, const char* function) {
  auto* generic = dynamic_cast<Phase::Generic*>(phase);
  if (generic == nullptr)
    throw ErrorDynamicCast(function, phase->type().c_str(), "Phase::Generic", phase->tag().c_str());
  return generic;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

template <class F>
StreamTwo<F>::StreamTwo(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                        bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root), F() {
  static const std::string self = std::string(Names::className) + "::StreamTwo";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered");
  addStrings(embeddedTypePhase, "embeddedTypePhase", "type of the embedded phase", 2, " ");
  embeddedTypePhase[0] = retrieveString(defaults, id, store, "embeddedTypePhase[0]", " ");
  embeddedTypePhase[1] = retrieveString(defaults, id, store, "embeddedTypePhase[1]", " ");
  Object::readOptions(store);
  phases_.assign(2, nullptr);
  Tphase = addPhase("PhaseTotal", "Tphase", "Total phase", -1, store);
  my_cast<Phase::Total*>(Tphase, self.c_str())->setStream(this);
  Phase::Mass* vphase = addPhase(embeddedTypePhase[0].value(), "Vphase", "Vapor phase", 0, store);
  Phase::Mass* lphase = addPhase(embeddedTypePhase[1].value(), "Lphase", "Liquid phase", 1, store);
  totalProperties_ = dynamic_cast<Phase::MassMolarProperties*>(Tphase);
  phase0_ = propertyModelPhase(vphase, self.c_str());
  phase1_ = propertyModelPhase(lphase, self.c_str());
  this->phaseIndexV_ = phase0_->phaseIndex();
  this->phaseIndexL_ = phase1_->phaseIndex();
  postconstruct_(id);
  this->appendName("StreamTwo[Liquid:" + embeddedTypePhase[1].value() +
                   ", Vapor:" + embeddedTypePhase[0].value() + "]:" + fullTag());
  VUREX_TRACE(verbosity_, 4, self.c_str(), "Done with objective " << this->name());
}

template <class F>
StreamTwo<F>::~StreamTwo() = default;

// ---- Model ----------------------------------------------------------------------------------

template <class F>
const std::string& StreamTwo<F>::type() const {
  static const std::string name = Names::typeName;
  return name;
}

template <class F>
std::unique_ptr<Node> StreamTwo<F>::clone() const {
  auto copy = std::make_unique<StreamTwo<F>>(currentDefaults(), 0, nullptr, nullptr, nullptr);
  copy->Object::operator=(*this);
  copy->registerItems();
  return copy;
}

template <class F>
void StreamTwo<F>::initializeNonPersistents() {
  initializeNonPersistentsCommon();
}

template <class F>
void StreamTwo<F>::initializeNonPersistentsCommon() {
  Stream::initializeNonPersistents();
  this->alfa_ = phase0_->fraction;
  this->fractionL_ = 1.0 - this->alfa_;
  // The stored phase compositions are the last solution's split. Without
  // them a restored stream, which is not estimated again, would see every
  // component as absent, so that in PT its first evaluation has every
  // K-value 1 and all residuals 0: the solver would accept it at once.
  this->xSum_ = adimensionalZero;
  this->ySum_ = adimensionalZero;
  for (std::size_t i = 0; i < componentCount(); ++i) {
    this->yV_[i] = phase0_->x[i];
    this->xL_[i] = phase1_->x[i];
    this->xSum_ += this->xL_[i];
    this->ySum_ += this->yV_[i];
  }
}

// ---- Stream ---------------------------------------------------------------------------------

template <class F>
Stream& StreamTwo<F>::assign(const Stream& other) {
  Object::operator=(other);
  return *this;
}

template <class F>
Stream& StreamTwo<F>::operator=(const Stream& other) {
  return assign(other);
}

template <class F>
Stream::MassBalanceMode StreamTwo<F>::representation() const {
  return MassBalanceMode::Nx;
}

template <class F>
void StreamTwo<F>::setFlash(FlashMode fm) {
  static const std::string self = std::string(Names::className) + "::setFlash";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered with fm = " << FlashMode::entry(fm).first);
  withCallerTrail(self.c_str(), [&] {
    const FlashMode mode = fm == 0 ? FlashMode::fromString(flashoption.value()) : fm;
    switch (mode) {
    case FlashMode::PA:
      this->setFlash_(mode, pressure, phase0_->fraction, false);
      break;
    case FlashMode::SA: {
      const Value entropy =
          totalProperties_ != nullptr ? Value(totalProperties_->S) : zeroEntropy();
      this->setFlash_(mode, entropy, phase0_->fraction, false);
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
void StreamTwo<F>::updateFlash() {
  static const std::string self = std::string(Names::className) + "::updateFlash";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered for " << fullTag());
  withCallerTrail(self.c_str(), [&] {
    for (std::size_t i = 0; i < componentCount(); ++i) {
      phase0_->x[i] = this->yV_[i];
      phase1_->x[i] = this->xL_[i];
    }
    switch (this->flashMode_) {
    case FlashMode::PT:
    case FlashMode::PH:
    case FlashMode::RH:
    case FlashMode::RT:
    case FlashMode::PS:
      phase0_->fraction = this->Fraction(this->phaseIndexV_, true);
      phase1_->fraction = this->Fraction(this->phaseIndexL_, true);
      break;
    case FlashMode::PA:
    case FlashMode::SA:
      // Phase 0's fraction is the set-point.
      phase1_->fraction = this->Fraction(this->phaseIndexL_, true);
      break;
    default:
      throw ErrorSmartEnum(self.c_str(), tag().c_str(), "Flash mode",
                           FlashMode::entry(this->flashMode_).first.c_str());
    }
    Stream::updateFlash();
  });
}

template <class F>
void StreamTwo<F>::precompute_isIdeal() {
  static const std::string self = std::string(Names::className) + "::precompute_isIdeal";
  if constexpr (isLiquidLiquid<F>) {
    return;
  } else {
    if (this->isIdeal()) return;
    VUREX_TRACE(verbosity_, 3, self.c_str(), "Solving with the ideal K-values");
    this->setIdeal(true);
    const bool zeroFlow = std::fabs(Tphase->totalFlow().value()) <= zeroFlowFlash;
    this->solveFlash(false, zeroFlow);
    this->setIdeal(false);
  }
}

// ---- the stream's half of the flash -----------------------------------------------------------

template <class F>
void StreamTwo<F>::prepare_residuals() {
  static const std::string self = std::string(Names::className) + "::prepare_residuals";
  withCallerTrail(self.c_str(), [&] {
    this->prepare_Flash_residuals();
    this->calculateSplit(Vector(Tphase->fracs()));
    this->xSum_ = adimensionalZero;
    this->ySum_ = adimensionalZero;
    for (std::size_t i = 0; i < componentCount(); ++i) {
      this->xSum_ += this->xL_[i];
      this->ySum_ += this->yV_[i];
    }
    phase0_->model().prepare(this->T_, Vector(this->yV_));
    phase1_->model().prepare(this->T_, Vector(this->xL_));
  });
}

template <class F>
void StreamTwo<F>::prepareFugacities_() {
  phase0_->model().preparefugacity(this->P_, this->T_, this->X(this->phaseIndexV_),
                                   this->eosRoot(this->phaseIndexV_));
  phase1_->model().preparefugacity(this->P_, this->T_, this->X(this->phaseIndexL_),
                                   this->eosRoot(this->phaseIndexL_));
}

template <class F>
int StreamTwo<F>::calculateResidualsEquilibrium(std::vector<Value>& residuals, int offset) {
  static const std::string self = std::string(Names::className) + "::calculateResidualsEquilibrium";
  return withCallerTrail(self.c_str(), [&]() -> int {
    const auto first = static_cast<std::size_t>(offset);
    residuals[first] = this->calculateResidualsRrg();
    if constexpr (!hasKValueUnknowns<F>) {
      return 1;
    } else {
      prepareFugacities_();
      Phase::Generic::Interface& model0 = phase0_->model();
      Phase::Generic::Interface& model1 = phase1_->model();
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
          r = log(K) + model0.fugacity_(i) - model1.fugacity_(i);
        }
      }
      if constexpr (isLiquidLiquid<F>) {
        // A vanishing phase: ln K moves by what brings the sum over the other
        // phase to 1, weighted by the composition of the phase that remains.
        const auto correct = [&](const Value& sum, PhaseIndex remaining, double sign) {
          if (!(sum.value() < 1.0)) return;
          const Value lnSum = log(sum);
          const Vector w = this->X(remaining);
          for (std::size_t k = 0; k < componentCount(); ++k) {
            Value q = sign * lnSum * w[k];
            // The component that makes up the remaining phase alone keeps
            // the slope of its own K-value.
            if (1.0 - w[k].value() < epsilon) q += log(this->kVL_[k]).scalar().derivativePart();
            residuals[first + 1 + k] += q;
          }
        };
        correct(this->zk_, this->phaseIndexV_, 1.0);
        correct(this->kz_, this->phaseIndexL_, -1.0);
      }
      return NCOMPONENTS + 1;
    }
  });
}

template <class F>
void StreamTwo<F>::estimateEquilibrium(const Value& P, const Value& T) {
  static const std::string self = std::string(Names::className) + "::estimateEquilibrium";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered with P = " << P << " T = " << T);
  withCallerTrail(self.c_str(), [&] {
    const Vector z(Tphase->fracs());
    if (this->flashMode_ == FlashMode::PA || this->flashMode_ == FlashMode::SA) {
      this->alfa_ = phase0_->fraction;
    } else {
      this->fillkvl(P, T, true);
      this->computealfaminmax(z);
      this->midAlfa();
    }
    this->calculateSplit(z);
  });
}

template <class F>
void StreamTwo<F>::estimateFlash() {
  static const std::string self = std::string(Names::className) + "::estimateFlash";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered for " << fullTag());
  withCallerTrail(self.c_str(), [&] {
    this->xSum_ = adimensionalZero;
    this->ySum_ = adimensionalZero;
    for (std::size_t i = 0; i < componentCount(); ++i) {
      this->yV_[i] = phase0_->x[i];
      this->xL_[i] = phase1_->x[i];
      this->xSum_ += this->xL_[i];
      this->ySum_ += this->yV_[i];
    }
    phase0_->model().prepare(this->T_, Vector(this->yV_));
    phase1_->model().prepare(this->T_, Vector(this->xL_));
    if constexpr (hasCorrelationKValues<F>) {
      const bool fromFugacities = hasKValueUnknowns<F> && !this->isIdeal_;
      if (fromFugacities) prepareFugacities_();
      for (std::size_t k = 0; k < componentCount(); ++k) {
        const int i = static_cast<int>(k);
        Value& K = this->kVL_[k];
        if (components[i]->isSolid()) {
          K = Value(solidKValue);
        } else if (fromFugacities) {
          K = exp(phase1_->model().fugacity_(i) - phase0_->model().fugacity_(i));
        } else {
          K = components[i]->kvli(this->T_, this->P_);
        }
      }
    }
    this->alfa_ = phase0_->fraction;
    Stream::updateFlash();
  });
}

template class StreamTwo<FlashVl>;
template class StreamTwo<FlashVlT>;
template class StreamTwo<FlashVlTx>;
template class StreamTwo<FlashLlTx>;
