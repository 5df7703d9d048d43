// The two-phase stream's half of the flash verdict: the stability of a
// single-phase answer, and the warning that a third phase forms beside a
// split.

#include "StreamTwoRescueSupport.h"

// ---- the verdict's stability test --------------------------------------------------------

template <class F>
std::string StreamTwo<F>::stabilityFault(bool& movedModels) {
  movedModels = false;
  if constexpr (!StreamTwo::hasKValueUnknowns) {
    // Fixed or correlated K-values: the corrected Rachford-Rice residual
    // leaves one phase only where the other cannot form.
    return {};
  } else {
    if (this->flashMode_ == FlashMode::PA || this->flashMode_ == FlashMode::SA) return {};
    const double alfa = this->alfaClipped_.value();
    // The tangent-plane test prepares the models at the trials'
    // compositions; the comparisons of the phases read them where the
    // evaluation of the answer left them. A split leaves them as they stand:
    // a PT answer's unknowns then go where a second evaluation would leave
    // them without it, but a set-point of a search on T, or of a PH or PS
    // answer, is read from the models as that evaluation leaves them.
    const bool split =
        alfa > FlashTolerances::vanishedFraction && alfa < 1.0 - FlashTolerances::vanishedFraction;
    movedModels = split && (ptOfSearch_ || this->flashMode_ != FlashMode::PT);
    bool alike = false;
    std::string fault = splitFault_(alike);
    if (!fault.empty()) return fault;
    if (!(alfa <= FlashTolerances::vanishedFraction ||
          alfa >= 1.0 - FlashTolerances::vanishedFraction || alike))
      return {};
    std::vector<double>& z = scratch_->z;
    normalisedValues(this->Tphase->fracs(), z);
    const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                                 {&this->phase1_->model(), this->phase1_->phaseType()}};
    // The phase that holds the feed; of two alike phases, the larger.
    const int present = alfa >= 0.5 ? 0 : 1;
    return trialFault(sides, present, z, this->P_, this->T_, StreamTwo::isLiquidLiquid,
                      stabilityRecord_.get(), *scratch_, movedModels);
  }
}

template <class F>
std::string StreamTwo<F>::splitFault_(bool& alike) {
  if (!scratch_) scratch_ = Vurex::Streams::takeFlashScratch();
  std::vector<double>& x = scratch_->x;
  std::vector<double>& y = scratch_->y;
  normalisedValues(this->xL_, x);
  normalisedValues(this->yV_, y);
  const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                               {&this->phase1_->model(), this->phase1_->phaseType()}};
  alike = largestDifference(x, y, x.size()) < alikeTolerance &&
          oneDensity(sides, this->ySum_, this->xSum_);
  if constexpr (StreamTwo::isLiquidLiquid) return {};
  return phaseAssignmentFault(sides, this->ySum_, this->xSum_, this->alfaClipped_.value(), alike);
}

template <class F>
bool StreamTwo<F>::splitInPlace_() {
  if constexpr (!StreamTwo::hasKValueUnknowns) {
    return false;
  } else {
    const double alfa = this->alfaClipped_.value();
    if (!(alfa > FlashTolerances::vanishedFraction &&
          alfa < 1.0 - FlashTolerances::vanishedFraction))
      return false;
    bool alike = false;
    return splitFault_(alike).empty() && !alike;
  }
}

// ---- a third phase beside a split -------------------------------------------------------

template <class F>
std::string StreamTwo<F>::phaseStateWarning_() {
  if constexpr (!StreamTwo::hasKValueUnknowns || StreamTwo::isLiquidLiquid) {
    return {};
  } else {
    const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                                 {&this->phase1_->model(), this->phase1_->phaseType()}};
    if (equationOfState(sides[0]) == nullptr || equationOfState(sides[1]) == nullptr ||
        sides[1].phaseType != PhaseType::liquid)
      return {};
    const double alfa = this->alfaClipped_.value();
    if (!(alfa > FlashTolerances::vanishedFraction &&
          alfa < 1.0 - FlashTolerances::vanishedFraction))
      return {};
    if (!scratch_) scratch_ = Vurex::Streams::takeFlashScratch();
    Vurex::Streams::FlashScratch& scratch = *scratch_;
    std::vector<double>& z = scratch.z;
    std::vector<double>& x = scratch.x;
    std::vector<double>& y = scratch.y;
    normalisedValues(this->Tphase->fracs(), z);
    normalisedValues(this->xL_, x);
    normalisedValues(this->yV_, y);
    FlashScratch::Seed& storage = scratch.seed;
    std::vector<double>& W = storage.composition0;
    const double T = this->T_.value();
    const double P = this->P_.value();
    TangentPlane::Trial& trial = storage.trial;
    if (seededThirdPhase_.tested && Vurex::Streams::sameWithinRounding(seededThirdPhase_.T, T) &&
        Vurex::Streams::sameWithinRounding(seededThirdPhase_.P, P) &&
        largestDifference(seededThirdPhase_.liquid, x, x.size()) < seededSplitWidth) {
      // The seed of this state tested its split so: its trial decides.
      trial.reached = true;
      trial.tm = seededThirdPhase_.tm;
    } else {
      if (!thirdLiquidStart(z, y, x, P, T, storage.K, W)) return {};
      {
        // The test against the split's liquid at its density: a trial
        // sliding onto that liquid stops there; at equal fugacities the
        // vapour's plane is the same.
        const SavedDensities saved(sides[0], sides[1]);
        FugacityProbe probe(this->P_, this->T_);
        probe.lnPhiAsIs(sides[1], x, storage.lnphi);
        TangentPlane& plane = storage.plane;
        plane.reset(probe, x, storage.lnphi, &sides[1]);
        plane.run(sides[1], W, true, true, trial);
      }
      // The models back at the answer, as its evaluation prepares them.
      this->sumsAndModels_();
      this->prepareFugacities_();
    }
    if (!(trial.reached && trial.tm < FlashTolerances::stabilityThreshold)) return {};
    std::ostringstream text;
    text.precision(6);
    text << this->tag() << ": two phases at " << T << " K and " << P
         << " Pa are unstable: three phases form there (a liquid trial at tangent-plane distance "
         << trial.tm << "), which a two-phase stream cannot hold";
    return text.str();
  }
}

// The class instances are declared extern in the header: each member
// defined here is instantiated here.
#define VUREX_STREAM_TWO_TRIALS(F)                                                                 \
  template std::string StreamTwo<F>::stabilityFault(bool&);                                        \
  template std::string StreamTwo<F>::splitFault_(bool&);                                           \
  template bool StreamTwo<F>::splitInPlace_();                                                     \
  template std::string StreamTwo<F>::phaseStateWarning_();

VUREX_STREAM_TWO_TRIALS(FlashVl)
VUREX_STREAM_TWO_TRIALS(FlashVlT)
VUREX_STREAM_TWO_TRIALS(FlashVlTx)
VUREX_STREAM_TWO_TRIALS(FlashLlTx)
