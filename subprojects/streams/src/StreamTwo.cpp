// The two-phase stream: construction over its two phases, clone, and the
// stream's half of its flash (residual preparation, equilibrium residuals
// and estimates); the rest is StreamTwoFluids'.

#include "vurex/streams/StreamTwo.h"

#include "StreamClone.h"

#include "StreamConstants.h"

#include "DenseSplitResiduals.h"
#include "PhaseEquilibrium.h"
#include "PropertyModelPhase.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Formula.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::PhaseType;
using Vurex::Utility::withCallerTrail;

namespace {

// The row of a component of a phase held absent: ln K at the ln K it is held
// at, written once over the number type (vurex/value/Formula.h).
const auto heldLnKResidual = [](const auto& K, const auto& heldLnK) {
  using std::log;
  return log(K) - heldLnK;
};

// Double-precision epsilon: a composition closer to 1 makes up its phase alone.
constexpr double epsilon = std::numeric_limits<double>::epsilon();

constexpr double denseAgreement = FlashTolerances::denseAgreement;

template <class F>
const char* constructorName() {
  static const std::string name = std::string(StreamTwoNames<F>::className) + "::StreamTwo";
  return name.c_str();
}

// The dense evaluation's set-point row of PH or PS: `which` property,
// its set-point and offset.
void setPointOf(Vurex::Streams::DenseSplitResiduals::State& state,
                Vurex::Streams::DenseSplitResiduals::State::SetPoint which, const Value& set,
                const Value& offset) {
  state.setPoint = which;
  state.set = set.value();
  state.offset = offset.value();
}

} // namespace

// ---- construction ---------------------------------------------------------------------------

template <class F>
StreamTwo<F>::StreamTwo(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                        bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root), StreamTwoFluids<F, Names>(defaults, id, store,
                                                                          parent, root, 2,
                                                                          constructorName<F>()) {
  const char* self = constructorName<F>();
  Phase::Mass* vphase =
      this->addPhase(this->embeddedTypePhase[0].value(), "Vphase", "Vapor phase", 0, store);
  Phase::Mass* lphase =
      this->addPhase(this->embeddedTypePhase[1].value(), "Lphase", "Liquid phase", 1, store);
  this->phase0_ = propertyModelPhase(vphase, self);
  this->phase1_ = propertyModelPhase(lphase, self);
  this->finishConstruction_(id, "StreamTwo", self);
}

template <class F>
StreamTwo<F>::~StreamTwo() {
  Vurex::Streams::keepFlashScratch(std::move(scratch_));
}

// ---- Model ----------------------------------------------------------------------------------

template <class F>
std::unique_ptr<Node> StreamTwo<F>::clone() const {
  return cloneStream(*this);
}

template <class F>
void StreamTwo<F>::initializeNonPersistents() {
  initializeNonPersistentsCommon();
}

template <class F>
void StreamTwo<F>::initializeNonPersistentsCommon() {
  Stream::initializeNonPersistents();
  this->alfa_ = this->phase0_->fraction;
  this->fractionL_ = 1.0 - this->alfa_;
  this->compositionsFromPhases_();
}

// ---- the stream's half of the flash -----------------------------------------------------------

template <class F>
void StreamTwo<F>::prepare_residuals() {
  static const std::string self = std::string(Names::className) + "::prepare_residuals";
  withCallerTrail(self.c_str(), [&] {
    this->prepare_Flash_residuals();
    // A vapour-liquid split with a phase held absent has no Rachford-Rice
    // row; a liquid-liquid one corrects its K-value rows by the split's sums.
    const bool splitResidual =
        !(StreamTwo::hasKValueUnknowns && !StreamTwo::isLiquidLiquid && absentPhase_ >= 0);
    this->calculateSplit(Vector(this->Tphase->fracs()), splitResidual);
    this->sumsAndModels_();
  });
}

template <class F>
int StreamTwo<F>::calculateResidualsEquilibrium(std::vector<Value>& residuals, int offset) {
  static const std::string self = std::string(Names::className) + "::calculateResidualsEquilibrium";
  return withCallerTrail(self.c_str(), [&]() -> int {
    const auto first = static_cast<std::size_t>(offset);
    splitRow_ = offset;
    // A phase held absent has its fraction for the split's row (below): the
    // Rachford-Rice sum would be thrown away.
    if (!(StreamTwo::hasKValueUnknowns && absentPhase_ >= 0))
      residuals[first] = this->calculateResidualsRrg();
    if constexpr (!StreamTwo::hasKValueUnknowns) {
      return 1;
    } else {
      // A phase held absent has rows of its own for the fluid components
      // (below): the phases' fugacities enter none of them.
      this->kValueResiduals_(residuals, first, absentPhase_ < 0);
      if constexpr (StreamTwo::isLiquidLiquid) {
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
      if (absentPhase_ >= 0) {
        // The absent phase stays at its fraction 0 and its composition.
        residuals[first] = absentPhase_ == 1 ? this->alfa_ - 1.0 : Value(this->alfa_);
        for (std::size_t k = 0; k < componentCount(); ++k) {
          if (components[static_cast<int>(k)]->isSolid()) continue;
          Vurex::evaluateInto(residuals[first + 1 + k], heldLnKResidual, this->kVL_[k],
                              Value(absentLnK_[k]));
        }
      }
      return NCOMPONENTS + 1;
    }
  });
}

template <class F>
bool StreamTwo<F>::splitSolvedFor_() const {
  // With a vapour fraction set alfa is no unknown to pin.
  if (this->flashMode_ == FlashMode::PA || this->flashMode_ == FlashMode::SA) return false;
  return this->alfaUnknown_ >= 0 && splitRow_ >= 0;
}

template <class F>
std::optional<bool> StreamTwo<F>::newlyVanished_() const {
  if (!splitSolvedFor_() || absentPhase_ >= 0) return std::nullopt;
  return vanishedToVapour_();
}

template <class F>
std::optional<bool> StreamTwo<F>::vanishedToVapour_() const {
  // On either side of the bound: a phase within the vanished fraction of
  // nothing is no phase, and nothing of it enters the totals.
  const double alfa = this->alfa_.value();
  if (std::fabs(alfa - 1.0) <= FlashTolerances::vanishedFraction) return true;
  if (std::fabs(alfa) <= FlashTolerances::vanishedFraction) return false;
  // Two phases of one component coexist only at its boiling point, K = 1.
  // Off it the split's residual, corrected toward the phase that holds the
  // feed, is alfa (K - 1) at most and meets its tolerance with a lesser
  // phase of fractions far above the vanished one: that phase is none.
  if constexpr (StreamTwo::hasKValueUnknowns) {
    const int only = Vurex::Streams::onlyFluidComponent(this->Tphase->fracs());
    if (only >= 0 && std::fabs(std::log(this->kVL_[static_cast<std::size_t>(only)].value())) >
                         FlashTolerances::residualTolerance)
      return alfa > 0.5;
  }
  return std::nullopt;
}

template <class F>
void StreamTwo<F>::pinAlfa_(bool allVapour) {
  // The bound keeps alfa's seed: the Jacobian still has its column.
  this->alfa_ =
      (allVapour ? adimensionalOne : adimensionalZero) + this->alfa_.scalar().derivativePart();
}

template <class F>
bool StreamTwo<F>::pinVanishedPhase_() {
  if constexpr (StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    if (!splitSolvedFor_()) return false;
    if (absentPhase_ >= 0) return nameSinglePhase_();
    const std::optional<bool> vanished = vanishedToVapour_();
    if (!vanished || this->alfa_.value() == (*vanished ? 1.0 : 0.0)) return nameSinglePhase_();
    pinAlfa_(*vanished);
    // The pinned fraction stands in for the split's residual.
    this->polishStep_({this->alfaUnknown_, splitRow_});
    nameSinglePhase_();
    return true;
  }
}

template <class F>
bool StreamTwo<F>::settleVanishedPhase() {
  if constexpr (StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const std::optional<bool> vanished = newlyVanished_();
    if (!vanished) return false;
    const bool pinned = this->alfa_.value() != (*vanished ? 1.0 : 0.0);
    if (pinned) pinAlfa_(*vanished);
    const bool named = nameSinglePhase_();
    // Held absent (a renamed phase is so already): its fraction's residual
    // then keeps it at its bound, where the free split would leave it a
    // round-off off it. The enclosing solve's passes set the flash up
    // again: the phase stays held absent through its next solve, until
    // releaseVanishedPhase.
    if (absentPhase_ < 0) holdAbsent_(*vanished ? 1 : 0);
    keepVanishedPhase_ = true;
    // The enclosing solve may leave the phase that holds the feed on a
    // density that only its corrected pressure meets: it starts again from
    // the phase's own root.
    const int present = this->alfa_.value() == 1.0 ? 0 : 1;
    Phase::Generic* phase = present == 0 ? this->phase0_ : this->phase1_;
    bool placed = false;
    if (Phase::EosInterface* eos = phase->model().equationOfState()) {
      const Vector z(this->Tphase->fracs());
      const double root = Phase::stableDensityRoot(*eos, phase->phaseType(), this->P_, this->T_, z);
      const double beta = eos->beta().value();
      placed = std::isfinite(root) && !(std::fabs(root - beta) <= Phase::rootTolerance * root);
      if (placed) eos->beta() = Value(root) + eos->beta().scalar().derivativePart();
    }
    return pinned || named || placed;
  }
}

template <class F>
bool StreamTwo<F>::holdsRootsOfTheirKind() const {
  if constexpr (StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    if (absentPhase_ >= 0) return true;
    const double alfa = this->alfa_.value();
    return std::fabs(alfa) <= FlashTolerances::vanishedFraction ||
           std::fabs(alfa - 1.0) <= FlashTolerances::vanishedFraction;
  }
}

template <class F>
bool StreamTwo<F>::holdLonePhase() {
  if constexpr (StreamTwo::isLiquidLiquid || !StreamTwo::hasKValueUnknowns) {
    return false;
  } else {
    if (!splitSolvedFor_()) return false;
    if (Vurex::Streams::onlyFluidComponent(this->Tphase->fracs()) < 0 && !absentHasNoRoot_() &&
        !absentCopiesPresent_())
      return false;
    // Held by the stream's own flash: kept through the solve.
    if (absentPhase_ >= 0) return keepVanishedPhase_ = true;
    settleVanishedPhase();
    return keepVanishedPhase_;
  }
}

template <class F>
bool StreamTwo<F>::absentHasNoRoot_() {
  const std::optional<bool> vanished = vanishedToVapour_();
  if (!vanished) return false;
  Phase::Generic* absent = *vanished ? this->phase1_ : this->phase0_;
  Phase::EosInterface* eos = absent->model().equationOfState();
  if (eos == nullptr) return false;
  const int type = absent->phaseType();
  const Vector x = this->X(absent->phaseIndex());
  // Held by the own flash, the phase sits on the root of its composition
  // normalised; its free rows take its amounts as they are (z / K, adding
  // up to less than 1 beside a stable phase), where a model whose terms are
  // not homogeneous in them (PC-SAFT's chain and dispersion) may have no
  // root of its kind at all: no solve of those rows could meet them. Looked
  // at first, its root search's hint put back: the model is left as the
  // test of the normalised composition leaves it.
  bool rootless = false;
  if (absentPhase_ >= 0) {
    const Phase::EosInterface::RootHint hint = eos->rootHint();
    rootless = std::isnan(Phase::stableDensityRoot(*eos, type, this->P_, this->T_, x, true));
    eos->rootHint() = hint;
  }
  return std::isnan(Phase::stableDensityRootOfAmounts(*eos, type, this->P_, this->T_, x, true)) ||
         rootless;
}

template <class F>
bool StreamTwo<F>::absentCopiesPresent_() const {
  if (!vanishedToVapour_()) return false;
  const std::vector<Quantity>& z = this->Tphase->fracs();
  for (std::size_t k = 0; k < componentCount(); ++k) {
    if (!(z[k].value() > 0.0)) continue;
    if (std::fabs(std::log(this->kVL_[k].value())) > FlashTolerances::residualTolerance)
      return false;
  }
  return true;
}

template <class F>
void StreamTwo<F>::carryVanishedPhase(const Stream& source) {
  const auto* held = dynamic_cast<const StreamTwo*>(&source);
  if (held == nullptr || !held->keepVanishedPhase_) return;
  absentPhase_ = held->absentPhase_;
  absentLnK_ = held->absentLnK_;
  absentBeta_ = held->absentBeta_;
  keepVanishedPhase_ = true;
  Phase::Generic* phases[2] = {this->phase0_, this->phase1_};
  Phase::Generic* heldPhases[2] = {held->phase0_, held->phase1_};
  for (int k = 0; k < 2; ++k) {
    Phase::EosInterface* eos = phases[k]->model().equationOfState();
    const Phase::EosInterface* from = heldPhases[k]->model().equationOfState();
    if (eos != nullptr && from != nullptr) eos->takeOwnPressure(from->takesOwnPressure());
  }
}

template <class F>
int StreamTwo<F>::calculateResidualsEos(std::vector<Value>& residuals, int offset) {
  const int count = Stream::calculateResidualsEos(residuals, offset);
  if (absentPhase_ < 0) return count;
  Phase::Generic* absent = absentPhase_ == 0 ? this->phase0_ : this->phase1_;
  Phase::EosInterface* eos = absent->model().equationOfState();
  // The rows follow the phase vector: phase 0's comes first when it has one.
  const bool firstHasRow = this->phase0_->model().equationOfState() != nullptr;
  const int row = absentPhase_ == 1 && firstHasRow ? 1 : 0;
  // A density set-point takes the first row's place.
  const bool setPoint = row == 0 && this->densityGiven();
  if (eos != nullptr && !setPoint)
    residuals[static_cast<std::size_t>(offset + row)] = eos->beta() / absentBeta_ - 1.0;
  return count;
}

template <class F>
const Phase::Mass* StreamTwo<F>::phaseOffItsPressureRow_() const {
  if (absentPhase_ < 0) return nullptr;
  return absentPhase_ == 0 ? this->phase0_ : this->phase1_;
}

// ---- the stream's own solve -----------------------------------------------------------------

template <class F>
void StreamTwo<F>::operator()(double* x, double* f, JacobianMatrix* J) {
  if constexpr (StreamTwo::hasKValueUnknowns && !StreamTwo::isLiquidLiquid) {
    const int m = this->flashMode_;
    const bool mode = m == FlashMode::PT || m == FlashMode::PH || m == FlashMode::PS;
    const bool candidate = J != nullptr && useDense_ && mode && !this->zero_residuals_ &&
                           !this->isIdeal_ && absentPhase_ < 0 && !(declinedModes_ & (1u << m)) &&
                           plainBefore_();
    if (candidate) {
      ObjectiveNleAd::operator()(x, f, nullptr);
      if (fillDenseJacobian_(x, f, *J)) return;
    }
  }
  ObjectiveNleAd::operator()(x, f, J);
}

template <class F>
bool StreamTwo<F>::plainBefore_() {
  if (!this->plainSplit()) return false;
  for (Phase::Generic* phase : {this->phase0_, this->phase1_}) {
    const Phase::EosInterface* eos = phase->model().equationOfState();
    if (eos == nullptr) return false;
  }
  return true;
}

template <class F>
bool StreamTwo<F>::fillDenseJacobian_(const double* x, const double* f, JacobianMatrix& J) {
  using Dense = Vurex::Streams::DenseSplitResiduals;
  Phase::EosInterface* eos[2] = {nullptr, nullptr};
  if (!denseLayout_(eos)) return false;
  const std::size_t n = componentCount();
  std::vector<Quantity>& fracs = this->Tphase->fracs();
  denseZ_.resize(n);
  denseK_.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    denseZ_[k] = fracs[k].value();
    denseK_[k] = this->kVL_[k].value();
  }
  Dense::State state;
  state.T = this->T_.value();
  state.P = this->P_.value();
  state.Tset = this->Tset_.value();
  state.Pset = this->Pset_.value();
  state.alfa = this->alfa_.value();
  state.z = &denseZ_;
  state.K = &denseK_;
  state.corrections = this->splitCorrections();
  for (int phase = 0; phase < 2; ++phase) {
    state.beta[phase] = eos[phase]->beta().value();
    state.model[phase] = eos[phase];
  }
  state.phaseType[0] = PhaseType::vapor;
  state.phaseType[1] = PhaseType::liquid;
  if (this->flashMode_ == FlashMode::PH)
    setPointOf(state, Dense::State::SetPoint::enthalpy, this->Hset_, this->hOffset_);
  else if (this->flashMode_ == FlashMode::PS)
    setPointOf(state, Dense::State::SetPoint::entropy, this->Sset_, this->sOffset_);
  if (!dense_) dense_ = std::make_unique<Dense>();
  if (!dense_->evaluate(state)) {
    declinedModes_ |= 1u << this->flashMode_;
    return false;
  }
  std::vector<Dense::Number>& rows = dense_->rows();
  if (state.setPoint == Dense::State::SetPoint::temperature)
    rows[0] = this->temperatureRow_(Dense::Number::variable(state.T, 0), state.Tset);
  rows[1] = this->pressureRow_(Dense::Number::variable(state.P, 1), state.Pset);
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (!(std::fabs(rows[r].value() - f[r]) <= denseAgreement * std::max(1.0, std::fabs(f[r]))))
      return false;
  this->packJacobian_(x, J, [&](unsigned r, unsigned c) { return rows[r][static_cast<int>(c)]; });
  ++denseJacobians_;
  return true;
}

template <class F>
bool StreamTwo<F>::denseLayout_(Phase::EosInterface* (&eos)[2]) {
  if (!this->plainSplit()) return false;
  const std::vector<Phase::Mass*>& phases = this->phases_;
  if (phases.size() != 2 || phases[0] != this->phase0_ || phases[1] != this->phase1_) return false;
  if (this->phase0_->phaseType() != PhaseType::vapor ||
      this->phase1_->phaseType() != PhaseType::liquid)
    return false;
  eos[0] = this->phase0_->model().equationOfState();
  eos[1] = this->phase1_->model().equationOfState();
  for (Phase::EosInterface* model : eos)
    if (model == nullptr) return false;
  // The unknowns in the order DenseSplitResiduals differentiates by.
  const std::size_t n = componentCount();
  if (this->size() != 5 + n) return false;
  const Value* const leading[] = {&this->T_, &this->P_, &eos[0]->beta(), &eos[1]->beta(),
                                  &this->alfa_};
  for (std::size_t i = 0; i < 5; ++i)
    if (this->xp_[i] != leading[i]) return false;
  for (std::size_t k = 0; k < n; ++k) {
    if (this->xp_[5 + k] != &this->kVL_[k]) return false;
    if (components[static_cast<int>(k)]->isSolid()) return false;
  }
  return true;
}

template <class F>
void StreamTwo<F>::setFlash(Stream::FlashMode fm) {
  if (!keepVanishedPhase_) absentPhase_ = -1;
  temperatureSearched_ = false;
  // A calculation's models may differ from the last one's (their
  // parameters are the case's to change): no test of then holds now.
  if (stabilityRecord_) stabilityRecord_->clear();
  seededThirdPhase_ = {};
  // The phases' own pressures stay: a unit sets its outlet's set-points at
  // every evaluation of its residuals, and a flowsheet at every pass, where
  // the phase slots still hold the answer's roots (the vapour's model on
  // its liquid root beside another liquid). A start from estimates, the
  // temperature search and the seed put them back.
  StreamTwoFluids<F, Names>::setFlash(fm);
}

template <class F>
void StreamTwo<F>::releaseOwnPressures_() {
  for (Phase::Generic* phase : {this->phase0_, this->phase1_})
    if (Phase::EosInterface* eos = phase->model().equationOfState()) eos->takeOwnPressure(false);
}

template <class F>
bool StreamTwo<F>::nameSinglePhase_() {
  if constexpr (StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const double alfa = this->alfa_.value();
    if (alfa != 0.0 && alfa != 1.0) return false;
    const int present = alfa == 1.0 ? 0 : 1;
    const int named = ruleNames_(present);
    if (named < 0 || named == present) return false;
    Phase::EosInterface* eos[2] = {this->phase0_->model().equationOfState(),
                                   this->phase1_->model().equationOfState()};
    Phase::EosInterface& own = *eos[present];
    // The phases exchange their states: the feed moves to the other model
    // at its density, the other phase's composition and density to this
    // one, each density inside the bounds of its new unknown; the phase
    // now absent is held so.
    // Each unknown keeps its seed: the Jacobian still has its column.
    const auto set = [](Value& unknown, double value) {
      unknown = Value(value) + unknown.scalar().derivativePart();
    };
    const double betaPresent = own.beta().value();
    double betaOther = eos[1 - present]->beta().value();
    set(eos[named]->beta(), betaPresent);
    if (named == 1) {
      betaOther = std::min(betaOther, FlashTolerances::insideVaporBound * eos[0]->betaVaporMax());
    } else {
      betaOther = std::max(betaOther, eos[1]->betaLiquidMin() + FlashTolerances::insideLiquidBound);
    }
    set(eos[present]->beta(), betaOther);
    for (std::size_t k = 0; k < componentCount(); ++k)
      set(this->kVL_[k], 1.0 / this->kVL_[k].value());
    set(this->alfa_, named == 0 ? 1.0 : 0.0);
    holdAbsent_(present);
    // The state is a root of the model: the new phase type names it.
    eos[named]->takeOwnPressure(true);
    eos[present]->takeOwnPressure(false);
    FlashVerdict::residualMaximum(*this);
    return true;
  }
}

template <class F>
int StreamTwo<F>::ruleNames_(int present) {
  Phase::Generic* phases[2] = {this->phase0_, this->phase1_};
  Phase::EosInterface* eos[2] = {this->phase0_->model().equationOfState(),
                                 this->phase1_->model().equationOfState()};
  // Only where one equation of state stands for both phases is there a
  // choice of name: the same state solves the equations under either.
  if (eos[0] == nullptr || eos[1] == nullptr) return -1;
  if (typeid(*eos[0]) != typeid(*eos[1])) return -1;
  if (phases[0]->phaseType() != PhaseType::vapor) return -1;
  const Vector z(this->Tphase->fracs());
  Phase::EosInterface& own = *eos[present];
  own.precompute(this->T_, z);
  const bool dense = own.beta().value() > own.betac(Value(1.0)).value();
  return dense ? 1 : 0;
}

template <class F>
bool StreamTwo<F>::settleMisnamedPhase() {
  if constexpr (StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const std::optional<bool> vanished = newlyVanished_();
    if (!vanished) return false;
    const int present = *vanished ? 0 : 1;
    const int named = ruleNames_(present);
    if (named < 0 || named == present) return false;
    return settleVanishedPhase();
  }
}

template <class F>
void StreamTwo<F>::holdAbsent_(int absent) {
  absentPhase_ = absent;
  absentLnK_.assign(componentCount(), 0.0);
  for (std::size_t k = 0; k < componentCount(); ++k)
    absentLnK_[k] = std::log(this->kVL_[k].value());
  Phase::Generic* phase = absent == 0 ? this->phase0_ : this->phase1_;
  Phase::EosInterface* eos = phase->model().equationOfState();
  absentBeta_ = eos != nullptr ? eos->beta().value() : 1.0;
}

template <class F>
void StreamTwo<F>::estimateEquilibrium(const Value& P, const Value& T) {
  static const std::string self = std::string(Names::className) + "::estimateEquilibrium";
  VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered with P = " << P << " T = " << T);
  withCallerTrail(self.c_str(), [&] {
    // Estimated densities are no answer's roots: both phases on their
    // corrected pressures, as a fresh flash starts.
    releaseOwnPressures_();
    const Vector z(this->Tphase->fracs());
    if (this->flashMode_ == FlashMode::PA || this->flashMode_ == FlashMode::SA) {
      this->alfa_ = this->phase0_->fraction;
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
  VUREX_TRACE(this->verbosity_, 3, self.c_str(), "Entered for " << this->fullTag());
  withCallerTrail(self.c_str(), [&] {
    this->estimateFromPhases_();
    this->alfa_ = this->phase0_->fraction;
    Stream::updateFlash();
  });
}

template class StreamTwo<FlashVl>;
template class StreamTwo<FlashVlT>;
template class StreamTwo<FlashVlTx>;
template class StreamTwo<FlashLlTx>;
