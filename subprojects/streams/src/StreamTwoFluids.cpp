// What the streams with two fluid phases share: the layout up to the fluid
// phases, the flash mode and its set-points, the solution into the fluid phases, the
// ideal pre-solution, and the K-value estimates and residuals.

#include "vurex/streams/StreamTwoFluids.h"

#include "StreamConstants.h"

#include "vurex/components/ListComponents.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/StreamInterface.h"
#include "vurex/streams/StreamTwo.h"
#include "vurex/streams/StreamTwoSolid.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/value/Formula.h"

#include <cmath>
#include <cstddef>
#include <string>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Streams::zeroEntropy;
using Vurex::Utility::withCallerTrail;

namespace {

// The K-value written for a solid component, which stays out of phase 0.
constexpr double solidKValue = 1e-100;

// The row of a fluid component: ln K where its fugacities in the two phases
// are equal, ln K = ln phi_1 - ln phi_0, written once over the number type
// (vurex/value/Formula.h).
const auto equalFugacities = [](const auto& K, const auto& lnPhi0, const auto& lnPhi1) {
  using std::log;
  // Zero at K = phi_1 / phi_0: with ln phi_0 = 0.1 and ln phi_1 = 0.8 the row vanishes at ln K =
  // 0.7, K about 2.01.
  return log(K) + lnPhi0 - lnPhi1;
};

} // namespace

// ---- construction ---------------------------------------------------------------------------

template <class F, class Names>
StreamTwoFluids<F, Names>::StreamTwoFluids(Defaults defaults, int id, Persistency* store,
                                           Node* parent, Node* root, int phaseCount,
                                           const char* self)
    : Model(defaults, id, store, parent, root), Stream(defaults, id, store, parent, root), F() {
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  addStrings(embeddedTypePhase, "embeddedTypePhase", "type of the embedded phase", 2, " ");
  // Both types are read here because the derived constructor's body creates the fluid phases from
  // them.
  embeddedTypePhase[0] = retrieveString(defaults, id, store, "embeddedTypePhase[0]", " ");
  embeddedTypePhase[1] = retrieveString(defaults, id, store, "embeddedTypePhase[1]", " ");
  Object::readOptions(store);
  // The slots start null: the derived constructor adds the fluid phases at 0 and 1 once this one
  // has returned. The total phase is added with index -1.
  phases_.assign(static_cast<std::size_t>(phaseCount), nullptr);
  Tphase = addPhase("PhaseTotal", "Tphase", "Total phase", -1, store);
  my_cast<Phase::Total*>(Tphase, self)->setStream(this);
  // May be null, so setFlash tests it before it reads the entropy.
  totalProperties_ = totalProperties();
}

template <class F, class Names>
StreamTwoFluids<F, Names>::~StreamTwoFluids() = default;

// The derived constructor calls this last, once phase0_ and phase1_ are set: both are dereferenced
// at once. The phase indices stored here later select the fractions, compositions and density
// roots of each phase.
template <class F, class Names>
void StreamTwoFluids<F, Names>::finishConstruction_(int id, const char* kind, const char* self) {
  this->phaseIndexV_ = phase0_->phaseIndex();
  this->phaseIndexL_ = phase1_->phaseIndex();
  postconstruct_(id);
  this->appendName(std::string(kind) + "[Liquid:" + embeddedTypePhase[1].value() +
                   ", Vapor:" + embeddedTypePhase[0].value() + "]:" + fullTag());
  VUREX_TRACE(verbosity_, 4, self, "Done with objective " << this->name());
}

// ---- Model ----------------------------------------------------------------------------------

template <class F, class Names>
const std::string& StreamTwoFluids<F, Names>::type() const {
  static const std::string name = Names::typeName;
  return name;
}

// ---- Stream ---------------------------------------------------------------------------------

template <class F, class Names>
Stream::MassBalanceMode StreamTwoFluids<F, Names>::representation() const {
  return MassBalanceMode::Nx;
}

// Handles the two modes that set phase 0's fraction, PA with the pressure and SA with the entropy,
// and leaves the other modes to Stream.
template <class F, class Names>
void StreamTwoFluids<F, Names>::setFlash(FlashMode fm) {
  static const std::string self = std::string(Names::className) + "::setFlash";
  VUREX_TRACE(verbosity_, 3, self.c_str(), "Entered with fm = " << FlashMode::entry(fm).first);
  withCallerTrail(self.c_str(), [&] {
    // An fm of 0 means that the mode is the one named by the stream's own flashoption.
    const FlashMode mode = fm == 0 ? FlashMode::fromString(flashoption.value()) : fm;
    switch (mode) {
    case FlashMode::PA:
      this->setFlash_(mode, pressure, phase0_->fraction, false);
      break;
    case FlashMode::SA: {
      // Without total properties there is no entropy to hold, and the set-point starts from
      // zeroEntropy().
      const Value entropy =
          totalProperties_ != nullptr ? Value(totalProperties_->S) : zeroEntropy();
      this->setFlash_(mode, entropy, phase0_->fraction, false);
      break;
    }
    default:
      // Writes "flashoption" itself once the flash has taken the mode.
      Stream::setFlash(fm);
      // Leaves only the lambda, but nothing follows it, so the assignment below is skipped.
      return;
    }
    // Reached for PA and SA only, after setFlash_ has returned: if it throws, the option keeps its
    // former text. With fm = 0 the option already names the mode.
    if (fm != 0) flashoption = FlashMode::entry(mode).first;
  });
}

// Carries the solution back into the phases: compositions first, then the fractions that the mode
// left unknown, and last the base class's update.
template <class F, class Names>
void StreamTwoFluids<F, Names>::updateFlash() {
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
      // In these modes the split is part of the solution, so both fractions are taken from it.
      phase0_->fraction = this->Fraction(this->phaseIndexV_, true);
      phase1_->fraction = this->Fraction(this->phaseIndexL_, true);
      break;
    case FlashMode::PA:
    case FlashMode::SA:
      // Phase 0's fraction is the set-point.
      phase1_->fraction = this->Fraction(this->phaseIndexL_, true);
      break;
    default:
      // A mode added to the flash needs a case above, or its update ends here.
      throw ErrorSmartEnum(self.c_str(), tag().c_str(), "Flash mode",
                           FlashMode::entry(this->flashMode_).first.c_str());
    }
    // Any further phase keeps the fraction of the last split.
    Stream::updateFlash();
  });
}

// Solves the flash once with the ideal K-values, so that the real solve starts from that solution.
// Liquid-liquid streams and streams that are already ideal return without it.
template <class F, class Names>
void StreamTwoFluids<F, Names>::precompute_isIdeal() {
  static const std::string self = std::string(Names::className) + "::precompute_isIdeal";
  if constexpr (isLiquidLiquid) {
    return;
  } else {
    if (this->isIdeal()) return;
    VUREX_TRACE(verbosity_, 3, self.c_str(), "Solving with the ideal K-values");
    this->setIdeal(true);
    // The test takes the absolute value, so a small negative flow counts as zero flow as well.
    const bool zeroFlow = std::fabs(Tphase->totalFlow().value()) <= zeroFlowFlash;
    this->solveFlash(false, zeroFlow);
    // The early return above ensures that the flag was false on entry, so this restores it.
    this->setIdeal(false);
  }
}

// ---- the stream's half of the flash -----------------------------------------------------------

template <class F, class Names>
void StreamTwoFluids<F, Names>::estimateFromPhases_() {
  // Must come first: the models are prepared from the yV_ and xL_ that it fills.
  compositionsFromPhases_();
  phase0_->model().prepare(this->T_, Vector(this->yV_));
  phase1_->model().prepare(this->T_, Vector(this->xL_));
  if constexpr (hasCorrelationKValues) {
    // Fugacities serve only where the K-values are unknowns of a non-ideal flash; otherwise the
    // component's correlation kvli gives the estimate.
    const bool fromFugacities = hasKValueUnknowns && !this->isIdeal_;
    if (fromFugacities) prepareFugacities_();
    for (std::size_t k = 0; k < componentCount(); ++k) {
      const int i = static_cast<int>(k);
      Value& K = this->kVL_[k];
      if (components[i]->isSolid()) {
        K = Value(solidKValue);
      } else if (fromFugacities) {
        // The K at which the equalFugacities row is zero, so the estimate already meets that row
        // for the phases' present compositions.
        K = exp(phase1_->model().fugacity_(i) - phase0_->model().fugacity_(i));
      } else {
        K = components[i]->kvli(this->T_, this->P_);
      }
    }
  }
}

// Copies the phases' compositions into the flash, phase 0 to yV_ and phase 1 to xL_, the reverse
// of the copy in updateFlash. The sums are reset first because they are accumulated in the loop.
template <class F, class Names>
void StreamTwoFluids<F, Names>::compositionsFromPhases_() {
  this->xSum_ = adimensionalZero;
  this->ySum_ = adimensionalZero;
  for (std::size_t i = 0; i < componentCount(); ++i) {
    this->yV_[i] = phase0_->x[i];
    this->xL_[i] = phase1_->x[i];
    this->xSum_ += this->xL_[i];
    this->ySum_ += this->yV_[i];
  }
}

// Run after calculateSplit, whose yV_ and xL_ it sums and hands to the models. The compositions go
// in as they stand, not divided by their sums.
template <class F, class Names>
void StreamTwoFluids<F, Names>::sumsAndModels_() {
  this->xSum_ = adimensionalZero;
  this->ySum_ = adimensionalZero;
  for (std::size_t i = 0; i < componentCount(); ++i) {
    this->xSum_ += this->xL_[i];
    this->ySum_ += this->yV_[i];
  }
  phase0_->model().prepare(this->T_, Vector(this->yV_));
  phase1_->model().prepare(this->T_, Vector(this->xL_));
}

// Must precede the reads of fugacity_ on either model, and be repeated when P, T or a composition
// changes. Each phase is evaluated at its own composition and its own density root.
template <class F, class Names>
void StreamTwoFluids<F, Names>::prepareFugacities_() {
  phase0_->model().preparefugacity(this->P_, this->T_, this->X(this->phaseIndexV_),
                                   this->eosRoot(this->phaseIndexV_));
  phase1_->model().preparefugacity(this->P_, this->T_, this->X(this->phaseIndexL_),
                                   this->eosRoot(this->phaseIndexL_));
}

// Writes one row per component after the split's row: with first = 4, component 2 has row 4 + 1 +
// 2 = 7. With fluids false only the solids' rows are written, and the caller fills in the others.
template <class F, class Names>
void StreamTwoFluids<F, Names>::kValueResiduals_(std::vector<Value>& residuals, std::size_t first,
                                                 bool fluids) {
  // Skipped for a phase held absent, since no fugacity enters its rows.
  if (fluids) prepareFugacities_();
  Phase::Generic::Interface& model0 = phase0_->model();
  Phase::Generic::Interface& model1 = phase1_->model();
  for (std::size_t k = 0; k < componentCount(); ++k) {
    const int i = static_cast<int>(k);
    const Value& K = this->kVL_[k];
    Value& r = residuals[first + 1 + k];
    if (components[i]->isSolid()) {
      // Drives K to 0 without a logarithm.
      r = K;
    } else if (!fluids) {
      // Leaves the row untouched: StreamTwo then writes the held ln K there.
      continue;
    } else if (this->isIdeal_) {
      // Zero when K equals the correlation's value at the current T and P; the fugacities are not
      // used.
      r = log(K) - log(components[i]->kvli(this->T_, this->P_));
    } else {
      Vurex::evaluateInto(r, equalFugacities, K, model0.fugacity_(i), model1.fugacity_(i));
    }
  }
}

// The member templates are defined in this source file, so each pair of flash and names in use
// needs its line here, or its users fail to link.
template class StreamTwoFluids<FlashVl, StreamTwoNames<FlashVl>>;
template class StreamTwoFluids<FlashVlT, StreamTwoNames<FlashVlT>>;
template class StreamTwoFluids<FlashVlTx, StreamTwoNames<FlashVlTx>>;
template class StreamTwoFluids<FlashLlTx, StreamTwoNames<FlashLlTx>>;
// The streams with a solid reuse these two flashes under names of their own, which makes them
// separate classes with their own type() string.
template class StreamTwoFluids<FlashVlT, StreamTwoSolidNames<FlashVlT>>;
template class StreamTwoFluids<FlashVlTx, StreamTwoSolidNames<FlashVlTx>>;
