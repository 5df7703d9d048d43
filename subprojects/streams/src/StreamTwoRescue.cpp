// The two-phase stream's half of the flash verdict (the stability of a
// single-phase answer), its search on the temperature for PH and PS (secant
// steps around warm-started PT flashes), and its fallback path: a PT split
// from a stability test and successive substitution, and for PH and PS a
// bracketed solve on the temperature around fresh PT flashes, each polished
// by the Newton solve.

#include "vurex/streams/StreamTwo.h"

#include "PhaseEquilibrium.h"
#include "StreamConstants.h"

#include "vurex/core/Engineering.h"
#include "vurex/core/IllinoisSecant.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <sstream>
#include <utility>
#include <vector>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Streams::FugacityProbe;
using Vurex::Streams::SidedModel;
using Vurex::Streams::TangentPlane;
using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseType;

namespace {

constexpr double alikeTolerance = FlashTolerances::alikeCompositions;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

constexpr double firstTemperatureStep = FlashTolerances::fallbackFirstStep;
constexpr double largestTemperatureStep = FlashTolerances::fallbackLargestStep;
constexpr double temperatureTolerance = FlashTolerances::fallbackTemperatureWidth;
constexpr int temperatureSteps = FlashTolerances::fallbackSteps;
constexpr double largestSecantStep = FlashTolerances::secantLargestStep;
constexpr int secantSteps = FlashTolerances::secantSteps;
constexpr int warmStallWindow = FlashTolerances::stallWindow;
constexpr double pressureTolerance = FlashTolerances::fallbackPressureTolerance;
constexpr double roundingWidth = FlashTolerances::fallbackRoundingWidth;
constexpr int roundingBisectEvery = FlashTolerances::fallbackRoundingBisectEvery;
constexpr int fractionSteps = FlashTolerances::fractionSecantSteps;
constexpr double fractionWidth = FlashTolerances::fractionSecantWidth;
constexpr double substitutionSeedChange = FlashTolerances::substitutionSeedChange;
// The whole range of an equation of state's reduced density.
constexpr double lowestReducedDensity = 0.0;
constexpr double highestReducedDensity = 1.0;

void normaliseInPlace(std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v)
    sum += x;
  if (sum > 0.0)
    for (double& x : v)
      x /= sum;
}

std::vector<double> normalised(std::vector<double> v) {
  normaliseInPlace(v);
  return v;
}

template <class Values>
std::vector<double> plain(const Values& values) {
  std::vector<double> v;
  for (const auto& x : values)
    v.push_back(x.value());
  return v;
}

double gibbs(const std::vector<double>& z, const std::vector<double>& lnphi) {
  double g = 0.0;
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0.0) g += z[i] * (std::log(z[i]) + lnphi[i]);
  return g;
}

Phase::EosInterface* equationOfState(const SidedModel& side) {
  return side.eos;
}

// The model's present reduced density, NaN for a model without one.
double densityOf(const SidedModel& side) {
  Phase::EosInterface* eos = equationOfState(side);
  return eos != nullptr ? eos->beta().value() : notANumber;
}

// The model's present molar density [kmol/m3] of a composition summing to
// 1; NaN for a model without a density.
double molarDensity(const SidedModel& side) {
  Phase::EosInterface* eos = equationOfState(side);
  return eos != nullptr ? eos->rho_(eos->beta(), Value(1.0)).value() : notANumber;
}

// True where the model's present density lies within the bounds the flash
// holds its density unknown in (a vapour below its bound, a liquid above).
bool withinFlashBounds(const SidedModel& side) {
  Phase::EosInterface* eos = equationOfState(side);
  if (eos == nullptr) return true;
  const double beta = eos->beta().value();
  return side.phaseType == PhaseType::vapor ? beta < eos->betaVaporMax()
                                            : beta > eos->betaLiquidMin();
}

// A member put back to its value when the scope ends, however it ends: the
// PH and PS fallback solves PT flashes of the stream itself.
template <class T>
class Restored {
 public:
  explicit Restored(T& member) : member_(member), kept_(member) {}
  ~Restored() { member_ = kept_; }
  Restored(const Restored&) = delete;
  Restored& operator=(const Restored&) = delete;

 private:
  T& member_;
  T kept_;
};

// A solver's stall window for the scope's lifetime, put back however it ends.
class StallWindowScope {
 public:
  StallWindowScope(SolverNleInterface& solver, int window)
      : solver_(solver), kept_(solver.stallWindow()) {
    solver_.setStallWindow(window);
  }
  ~StallWindowScope() { solver_.setStallWindow(kept_); }
  StallWindowScope(const StallWindowScope&) = delete;
  StallWindowScope& operator=(const StallWindowScope&) = delete;

 private:
  SolverNleInterface& solver_;
  int kept_;
};

// The reduced densities of the two phase models, to put back after a test.
class SavedDensities {
 public:
  SavedDensities(const SidedModel& a, const SidedModel& b) {
    for (const SidedModel* side : {&a, &b}) {
      Phase::EosInterface* eos = equationOfState(*side);
      if (eos != nullptr) saved_[count_++] = {eos, eos->beta()};
    }
  }
  ~SavedDensities() {
    for (std::size_t k = 0; k < count_; ++k)
      saved_[k].eos->beta() = saved_[k].beta;
  }
  SavedDensities(const SavedDensities&) = delete;
  SavedDensities& operator=(const SavedDensities&) = delete;

 private:
  struct Entry {
    Phase::EosInterface* eos = nullptr;
    Value beta;
  };
  std::array<Entry, 2> saved_;
  std::size_t count_ = 0;
};

using Vurex::Streams::TrialStart;
using Vurex::Streams::trialStarts;

// The values of a list of quantities or values, normalised, into v (its
// storage reused).
template <class Values>
void normalisedValues(const Values& values, std::vector<double>& v) {
  v.clear();
  v.reserve(values.size());
  for (const auto& x : values)
    v.push_back(x.value());
  normaliseInPlace(v);
}

// x as values into xv, whose storage is reused.
void asValues(const std::vector<double>& x, std::vector<Value>& xv) {
  xv.resize(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    xv[i] = Value(x[i]);
}

// True where two phases of one composition are one phase: their models
// give one density (a model without an equation of state tells none apart).
// A pure component at its boiling point has a liquid and a vapour root. The
// models stand as the evaluation of the answer left them, phase 0's
// prepared at amounts summing to sum0, phase 1's at sum1: their molar
// densities [kmol/m3] are read there, the models left as they are.
bool oneDensity(const SidedModel (&sides)[2], const Value& sum0, const Value& sum1) {
  Phase::EosInterface* eos0 = equationOfState(sides[0]);
  Phase::EosInterface* eos1 = equationOfState(sides[1]);
  if (eos0 == nullptr || eos1 == nullptr) return true;
  const double rho0 = eos0->rho_(eos0->beta(), sum0).value();
  const double rho1 = eos1->rho_(eos1->beta(), sum1).value();
  return std::fabs(rho0 - rho1) <= alikeTolerance * std::max(rho0, rho1);
}

// Why the two phases of a vapour-liquid answer are not the vapour and the
// liquid their models stand for, or empty. Where the density bounds of a
// model do not separate its roots, a solve can end with the vapour and the
// liquid exchanged, or with two copies of one phase split at any
// fraction: each solves the flash equations, but its vapour fraction is not
// the stream's. The models stand as the evaluation of the answer left them,
// phase 0's prepared at amounts summing to sum0, phase 1's at sum1: their
// molar densities are read there, the models left as they are.
std::string phaseAssignmentFault(const SidedModel (&sides)[2], const Value& sum0, const Value& sum1,
                                 double alfa, bool alike) {
  if (!(alfa > FlashTolerances::vanishedFraction && alfa < 1.0 - FlashTolerances::vanishedFraction))
    return {};
  if (alike) return " two phases of one composition";
  Phase::EosInterface* eos0 = equationOfState(sides[0]);
  Phase::EosInterface* eos1 = equationOfState(sides[1]);
  if (eos0 != nullptr && eos1 != nullptr && eos0 != eos1 &&
      eos0->rho_(eos0->beta(), sum0).value() > eos1->rho_(eos1->beta(), sum1).value())
    return " the vapour denser than the liquid";
  return {};
}

// True where the corrected pressure of `eos` for a phase of `phaseType` at
// its present reduced density is not the model's own (see EosInterface): a
// vapour denser than its critical density below its pseudo-critical
// temperature, or a liquid lighter than it. (A continuation that only
// steepens the slope keeps the value.) x sums to 1; T [K].
bool correctedAtRoot(Phase::EosInterface& eos, const Value& T, const std::vector<double>& x,
                     int phaseType, std::vector<Value>& xv) {
  Value t = T;
  t.scalar().clearDerivatives();
  asValues(x, xv);
  Value pressure;
  eos.calculatePressureEos_(t, Vector(xv), Value(1.0), phaseType, pressure);
  return pressure.value() != eos.Pcalc().value();
}

using Vurex::Streams::FlashScratch;
using Vurex::Streams::StabilityRecord;
using Vurex::Streams::ThirdPhaseTest;

// The largest difference of two compositions over their first n fractions.
double largestDifference(const std::vector<double>& x, const std::vector<double>& y,
                         std::size_t n) {
  double difference = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    difference = std::max(difference, std::fabs(x[i] - y[i]));
  return difference;
}

// Whether a vapour answer's liquid cannot be tested: Wilson's K-values put
// the feed beyond its dew point (their liquid trial W = z / K sums above 1),
// and the liquid's model has no density root of its own kind at that trial
// because its liquid lies beyond the range of its reduced density: its
// pressure at its densest fluid is still below P. A multiparameter equation
// does so where a cubic does not (GERG-2004's liquid water is denser than
// the co-volume of the cubic that reduces it): its trials then find only
// the vapour root, and their distances say nothing of the liquid that
// forms. Where the test runs, the liquid's model has moved.
bool untestableLiquid(const SidedModel& liquid, const std::vector<double>& wilsonLiquid,
                      const Value& P, const Value& T, FugacityProbe& probe, FlashScratch& scratch,
                      bool& movedModels) {
  double dew = 0.0;
  for (double w : wilsonLiquid)
    dew += w;
  Phase::EosInterface* eos = equationOfState(liquid);
  if (!(dew > 1.0) || eos == nullptr) return false;
  movedModels = true;
  std::vector<double>& trial = scratch.x;
  trial.assign(wilsonLiquid.begin(), wilsonLiquid.end());
  normaliseInPlace(trial);
  if (probe.lnPhi(liquid, trial, scratch.seed.lnphi, true)) return false;
  Value t = T;
  t.scalar().clearDerivatives();
  asValues(trial, scratch.values);
  eos->precompute(t, Vector(scratch.values));
  return !(eos->eos(t, Value(eos->densestFluid()), Value(1.0)).value() > P.value());
}

// The tangent-plane test of a single-phase answer held by side `present`: the
// fault of the first trial below the threshold, or none. Trials the record
// of the seed already ran at this state are not run again; once one runs,
// the models have moved. With `askTestable` a vapour whose liquid cannot be
// tested (untestableLiquid) is a fault as well.
std::string trialFault(const SidedModel (&sides)[2], int present, const std::vector<double>& z,
                       const Value& P, const Value& T, bool liquidLiquid,
                       const StabilityRecord* record, FlashScratch& scratch, bool& movedModels,
                       bool askTestable = true) {
  // A trial the seed of this state ran as this test runs it, from the
  // same phase at the same density, found what it would find here.
  std::vector<TrialStart>& starts = scratch.starts;
  trialStarts(z, P.value(), T.value(), liquidLiquid, present, starts);
  const bool recorded = record != nullptr &&
                        record->holds(T.value(), P.value(), z, present, densityOf(sides[present]));
  const auto known = [&](std::size_t index) { return recorded && record->knownStable(index); };
  const SavedDensities saved(sides[0], sides[1]);
  FugacityProbe probe(P, T);
  // Wilson's liquid trial is the second start of a vapour-liquid test.
  if (askTestable && !liquidLiquid && sides[present].phaseType == PhaseType::vapor &&
      sides[1 - present].phaseType == PhaseType::liquid &&
      untestableLiquid(sides[1 - present], starts[1].W, P, T, probe, scratch, movedModels))
    return " single-phase vapour of unknown stability: Wilson's K-values put the feed beyond its"
           " dew point, and the liquid's model has no liquid density root to test it";
  std::size_t firstUnknown = 0;
  while (firstUnknown < starts.size() && known(firstUnknown))
    ++firstUnknown;
  if (firstUnknown == starts.size()) return {};
  movedModels = true;
  // The answer's own phase at its own density; the test in the seed's
  // storage, which the seed no longer needs.
  FlashScratch::Seed& storage = scratch.seed;
  std::vector<double>& lnphiZ = storage.lnphi;
  probe.lnPhiAsIs(sides[present], z, lnphiZ);
  TangentPlane& plane = storage.plane;
  plane.reset(probe, z, lnphiZ);
  TangentPlane::Trial& trial = storage.trial;
  const std::size_t index = Vurex::Streams::firstUnstableTrial(plane, sides, starts, firstUnknown,
                                                               present, liquidLiquid, known, trial);
  if (index == starts.size()) return {};
  std::ostringstream text;
  text << " single-phase answer unstable: tangent-plane distance " << trial.tm << " of a trial "
       << (starts[index].side == 0 ? "phase 0" : "phase 1") << " phase";
  return text.str();
}

} // namespace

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
    if (!scratch_) scratch_ = Vurex::Streams::takeFlashScratch();
    std::vector<double>& z = scratch_->z;
    std::vector<double>& x = scratch_->x;
    std::vector<double>& y = scratch_->y;
    normalisedValues(this->Tphase->fracs(), z);
    normalisedValues(this->xL_, x);
    normalisedValues(this->yV_, y);
    const double difference = largestDifference(x, y, z.size());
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
    const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                                 {&this->phase1_->model(), this->phase1_->phaseType()}};
    const bool alike = difference < alikeTolerance && oneDensity(sides, this->ySum_, this->xSum_);
    if constexpr (!StreamTwo::isLiquidLiquid) {
      std::string fault = phaseAssignmentFault(sides, this->ySum_, this->xSum_, alfa, alike);
      if (!fault.empty()) return fault;
    }
    if (!(alfa <= FlashTolerances::vanishedFraction ||
          alfa >= 1.0 - FlashTolerances::vanishedFraction || alike))
      return {};
    // The phase that holds the feed; of two alike phases, the larger.
    const int present = alfa >= 0.5 ? 0 : 1;
    return trialFault(sides, present, z, this->P_, this->T_, StreamTwo::isLiquidLiquid,
                      stabilityRecord_.get(), *scratch_, movedModels);
  }
}

// ---- a third phase beside a split -------------------------------------------------------

namespace {

// A liquid trial's share of the split's liquid beside the component it is
// made nearly pure of.
constexpr double nearlyPureRemainder = 0.1;
constexpr double seededSplitWidth = FlashTolerances::seededSplitWidth;

// Whether the liquid x is mostly a component other than the feed's largest.
bool liquidOfAMinorComponent(const std::vector<double>& z, const std::vector<double>& x) {
  const auto largest = std::max_element(z.begin(), z.end()) - z.begin();
  const double sum = std::accumulate(x.begin(), x.end(), 0.0);
  for (std::size_t i = 0; i < z.size(); ++i)
    if (static_cast<std::ptrdiff_t>(i) != largest && x[i] > 0.5 * sum) return true;
  return false;
}

// The start of a liquid that may form beside the split of vapour y and
// liquid x (both normalised) at P [Pa] and T [K] into W, where the split
// hints at one; false where it hints at none. A liquid mostly of a minor
// component (CO2 in a cold natural gas) leaves the vapour's main component
// free to condense: Wilson's liquid trial of the vapour. Beside a liquid of
// the main component, a minor one not the liquid's largest whose partial
// pressure in the vapour reaches its Wilson vapour pressure (y_i / K_i >= 1)
// may condense on its own: that component nearly pure.
bool thirdLiquidStart(const std::vector<double>& z, const std::vector<double>& y,
                      const std::vector<double>& x, double P, double T, std::vector<double>& K,
                      std::vector<double>& W) {
  Vurex::Streams::wilsonKValues(P, T, K);
  W.assign(z.size(), 0.0);
  if (liquidOfAMinorComponent(z, x)) {
    for (std::size_t i = 0; i < z.size(); ++i)
      if (z[i] > 0.0) W[i] = y[i] / K[i];
    return true;
  }
  const auto liquidsLargest = std::max_element(x.begin(), x.end()) - x.begin();
  std::ptrdiff_t condensing = -1;
  double mostSaturated = 1.0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!(z[i] > 0.0) || static_cast<std::ptrdiff_t>(i) == liquidsLargest) continue;
    const double saturation = y[i] / K[i];
    if (saturation >= mostSaturated) {
      mostSaturated = saturation;
      condensing = static_cast<std::ptrdiff_t>(i);
    }
  }
  if (condensing < 0) return false;
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0.0)
      W[i] = nearlyPureRemainder * x[i] +
             (static_cast<std::ptrdiff_t>(i) == condensing ? 1.0 - nearlyPureRemainder : 0.0);
  return true;
}

} // namespace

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

// ---- the fallback ---------------------------------------------------------------------------

namespace {

using Vurex::Streams::SubstitutionResult;

// A trial's share of a feed component it holds none of, for that
// component's K-value.
constexpr double absentTrialShare = 1e-30;

// What the feed's evaluation in both models found: the side whose model
// seeds the feed (-1 where neither holds it), whether the densities are on
// their own side, the reference's reduced density there, and whether each
// model has ln phi at the feed on a root of its own kind.
struct FeedEvaluation {
  int reference = -1;
  bool ownSide = false;
  double density = notANumber;
  bool ownRoot[2] = {false, false};
  // Whether the feed is its own normalised form, bit for bit: a trial
  // started at it is evaluated at it.
  bool normalised = false;

  // Whether a run of trial `start` on its model's own side only ends at
  // its first evaluation, which is the feed's in that model and found no
  // root of its kind (for a model whose root is the state's alone).
  bool runEndsAtOnce(const TrialStart& start, const SidedModel (&sides)[2],
                     const std::vector<double>& z) const {
    const int side = start.side;
    return !ownRoot[side] && normalised && sides[side].rootOfStateAlone && start.W == z;
  }
};

// Whether z / sum z is z itself, no fraction negative (a trial sets those
// to 0).
bool isNormalised(const std::vector<double>& z) {
  double sum = 0.0;
  for (double v : z)
    sum += v;
  for (double v : z)
    if (!(v >= 0.0) || v / sum != v) return false;
  return true;
}

// The feed (seed.z) in both models, their ln phi in seed.lnphi0 and
// seed.lnphi1: the reference is the phase of lower Gibbs energy among those
// with a density on their own side, where the flash's bounds let it be.
FeedEvaluation feedPhase(FugacityProbe& probe, const SidedModel (&sides)[2],
                         FlashScratch::Seed& seed) {
  const std::vector<double>& z = seed.z;
  std::vector<double>& lnphi0 = seed.lnphi0;
  std::vector<double>& lnphi1 = seed.lnphi1;
  FeedEvaluation feed;
  bool has0 = probe.lnPhi(sides[0], z, lnphi0, true);
  bool has1 = probe.lnPhi(sides[1], z, lnphi1, true);
  feed.ownRoot[0] = has0;
  feed.ownRoot[1] = has1;
  feed.normalised = isNormalised(z);
  feed.ownSide = has0 || has1;
  if (!feed.ownSide) {
    has0 = probe.lnPhi(sides[0], z, lnphi0);
    has1 = probe.lnPhi(sides[1], z, lnphi1);
  }
  if (!has0 && !has1) return feed;
  // Where both models hold the feed, one of them perhaps only beyond the
  // bound of its flash unknown (a dense root of one beyond the vapour's
  // bound), the one that can hold it there.
  const bool within0 = has0 && withinFlashBounds(sides[0]);
  const bool within1 = has1 && withinFlashBounds(sides[1]);
  feed.reference =
      !has1 || (has0 && (within0 != within1 ? within0 : gibbs(z, lnphi0) < gibbs(z, lnphi1))) ? 0
                                                                                              : 1;
  feed.density = densityOf(sides[feed.reference]);
  return feed;
}

// What the trials of the seed's stability test found, the trials themselves
// copied into the seed's storage: the lowest trial (seed.lowest) and its
// side, the other model's lowest stationary trial (seed.incipient) and its
// side, and in each model the lowest trial below the threshold
// (seed.unstableOn), where there is one; whether a trial of the
// reference's own model ended on a stationary point other than the feed
// (a second phase of that kind, two liquids).
struct TrialFindings {
  int lowestSide = -1;
  int incipientSide = -1;
  bool unstableIn[2] = {false, false};
  bool otherOfItsKind = false;
};

// The trials from each start against the reference phase of side
// `reference`, each kept in the record; the incipient phase must have a
// density on its own side.
TrialFindings runTrials(TangentPlane& plane, const SidedModel (&sides)[2],
                        const std::vector<TrialStart>& starts, const FeedEvaluation& feed,
                        StabilityRecord& record, FlashScratch::Seed& seed) {
  const int reference = feed.reference;
  TrialFindings found;
  TangentPlane::Trial& trial = seed.trial;
  const TangentPlane::Trial unreached;
  for (std::size_t index = 0; index < starts.size(); ++index) {
    const TrialStart& start = starts[index];
    const bool ownSideOnly = start.side != reference;
    if (ownSideOnly && feed.runEndsAtOnce(start, sides, seed.z)) {
      record.keep(index, unreached, ownSideOnly);
      continue;
    }
    plane.run(sides[start.side], start.W, false, ownSideOnly, trial);
    record.keep(index, trial, ownSideOnly);
    if (!trial.reached) continue;
    // A trial that slides onto the reference closes with tm = 0.
    if (start.side == reference && trial.tm > -FlashTolerances::stabilityThreshold)
      found.otherOfItsKind = true;
    TangentPlane::Trial& unstable = seed.unstableOn[start.side];
    bool& unstableHere = found.unstableIn[start.side];
    if (trial.tm < FlashTolerances::stabilityThreshold &&
        (!unstableHere || trial.tm < unstable.tm)) {
      unstable = trial;
      unstableHere = true;
    }
    if (found.lowestSide < 0 || trial.tm < seed.lowest.tm) {
      seed.lowest = trial;
      found.lowestSide = start.side;
    }
    if (start.side != reference && (found.incipientSide < 0 || trial.tm < seed.incipient.tm)) {
      seed.incipient = trial;
      found.incipientSide = start.side;
    }
  }
  return found;
}

// The seed's K-values all 1 and both phases of the feed's composition, for
// the split or the incipient phase to replace.
void startAtFeed(FlashScratch::Seed& seed) {
  seed.K.assign(seed.z.size(), 1.0);
  seed.composition0.assign(seed.z.begin(), seed.z.end());
  seed.composition1.assign(seed.z.begin(), seed.z.end());
}

// The split by successive substitution from K into `split`, each phase on
// its own side where it can be, as the flash's bounds want it; the
// substitutions in the seed's storage.
void substitutedSplit(FugacityProbe& probe, const SidedModel (&sides)[2],
                      const std::vector<double>& z, const std::vector<double>& start,
                      FlashScratch::Seed& seed, SubstitutionResult& split) {
  Vurex::Streams::successiveSubstitution(probe, sides[0], sides[1], z, start, true,
                                         seed.substitution, split);
  if (split.converged) return;
  SubstitutionResult& anySide = seed.otherSide;
  Vurex::Streams::successiveSubstitution(probe, sides[0], sides[1], z, start, false,
                                         seed.substitution, anySide);
  if (anySide.converged || anySide.change < split.change) std::swap(split, anySide);
}

// The Gibbs energy over RT of a split in equilibrium, sum z_i ln (f_i / P),
// from its phase of side `side` at composition x on its stable root (ln phi
// into lnphi); NaN without a root.
double splitGibbs(FugacityProbe& probe, const SidedModel& side, const std::vector<double>& z,
                  const std::vector<double>& x, std::vector<double>& lnphi) {
  if (!probe.lnPhi(side, x, lnphi)) return notANumber;
  double g = 0.0;
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0.0) g += z[i] * (std::log(x[i]) + lnphi[i]);
  return g;
}

// A converged split whose tangent plane a liquid trial phase lies below is
// not the split of least Gibbs energy: the feed's trials can all lead to
// the vapour beside one liquid where a liquid of the other kind lowers the
// energy further (two liquids, one of the feed's main component and one of
// a minor, less volatile one, as of CO2 in a cold natural gas). Where the
// feed's test saw a second phase of its own kind, or the split's liquid is
// mostly a minor component, the liquid of the other kind is sought: Wilson's
// liquid trial of the vapour (the least volatile components) beside a liquid
// of the main component, the vapour's composition in the liquid's model
// beside a liquid of a minor one. Its split with the vapour replaces the
// split where it lowers the Gibbs energy, at most twice; what still lies
// below is a third phase, which a split cannot hold. The plane is the
// liquid's, so that a trial sliding onto the split's own liquid stops there.
// The trial's distance that decided, in `third` (untested where none did).
void lowestSplitBesideItsTrials(FugacityProbe& probe, const SidedModel (&sides)[2], double T,
                                const TrialFindings& found, FlashScratch::Seed& seed,
                                std::vector<TrialStart>& starts, SubstitutionResult& split,
                                ThirdPhaseTest& third) {
  const std::vector<double>& z = seed.z;
  third = {};
  if (!found.otherOfItsKind && !liquidOfAMinorComponent(z, split.x)) return;
  std::vector<double>& lnphi = seed.lnphi;
  SubstitutionResult& candidate = seed.fromBoth;
  for (int round = 0; round < 2 && split.converged; ++round) {
    const std::vector<double> x = normalised(split.x);
    const double g = splitGibbs(probe, sides[1], z, x, lnphi);
    if (!std::isfinite(g)) return;
    TangentPlane& plane = seed.plane;
    plane.reset(probe, x, lnphi, &sides[1]);
    // The vapour's trial starts: Wilson's liquid second, the vapour's
    // composition in the liquid's model fourth.
    trialStarts(normalised(split.y), probe.pressure(), T, false, 0, starts);
    const TrialStart& start = starts[liquidOfAMinorComponent(z, x) ? 3 : 1];
    TangentPlane::Trial& trial = seed.trial;
    plane.run(sides[1], start.W, true, false, trial);
    if (!trial.reached) return;
    third = {true, trial.tm, x};
    if (!(trial.tm < FlashTolerances::stabilityThreshold)) return;
    const std::vector<double> w = normalised(trial.W);
    std::vector<double>& K = seed.K;
    for (std::size_t i = 0; i < z.size(); ++i)
      if (z[i] > 0.0) K[i] = split.y[i] / (w[i] > 0.0 ? w[i] : absentTrialShare);
    substitutedSplit(probe, sides, z, K, seed, candidate);
    if (!(candidate.converged && candidate.alfa >= 0.0 && candidate.alfa <= 1.0)) return;
    if (!(splitGibbs(probe, sides[1], z, normalised(candidate.x), lnphi) < g)) return;
    std::swap(split, candidate);
    third = {};
  }
}

// An unstable feed split from its trials into seed.K and the phases'
// compositions, the phases' models at their densities; the split's vapour
// fraction in alfa. False where the substitution ends too far from an answer.
// The models of both phases at the densities of the split's compositions.
// A split found on any root can hold the denser phase in the vapour's
// model: the same split, its phases exchanged.
void placeSplitPhases(FugacityProbe& probe, const SidedModel (&sides)[2],
                      std::vector<double>& ignored, SubstitutionResult& split) {
  const auto placeBoth = [&] {
    if (!probe.lnPhi(sides[0], split.y, ignored, true)) probe.lnPhi(sides[0], split.y, ignored);
    const double rho0 = molarDensity(sides[0]);
    if (!probe.lnPhi(sides[1], split.x, ignored, true)) probe.lnPhi(sides[1], split.x, ignored);
    return rho0 > molarDensity(sides[1]);
  };
  if (placeBoth()) {
    std::swap(split.x, split.y);
    for (double& K : split.K)
      K = 1.0 / K;
    split.alfa = 1.0 - split.alfa;
    placeBoth();
  }
}

bool splitFromTrials(FugacityProbe& probe, const SidedModel (&sides)[2], double T,
                     const TrialFindings& found, FlashScratch::Seed& seed,
                     std::vector<TrialStart>& starts, ThirdPhaseTest& third, double& alfa) {
  const std::vector<double>& z = seed.z;
  const std::size_t n = z.size();
  std::vector<double>& K = seed.K;
  // The trial phase seeds the split (K = y / x).
  for (std::size_t i = 0; i < n; ++i) {
    if (!(z[i] > 0.0)) continue;
    const double w = seed.lowest.W[i] > 0.0 ? seed.lowest.W[i] : absentTrialShare;
    K[i] = found.lowestSide == 0 ? w / z[i] : z[i] / w;
  }
  SubstitutionResult& split = seed.split;
  substitutedSplit(probe, sides, z, K, seed, split);
  // Near the critical point the trial of the lowest distance alone can
  // lead the split to the trivial solution; where the trials of both
  // models are unstable, they stand for the two phases: K = W0 / W1.
  if (!split.converged && found.unstableIn[0] && found.unstableIn[1]) {
    const std::vector<double> w0 = normalised(seed.unstableOn[0].W);
    const std::vector<double> w1 = normalised(seed.unstableOn[1].W);
    std::vector<double> bothTrials(n, 1.0);
    for (std::size_t i = 0; i < n; ++i)
      if (z[i] > 0.0 && w0[i] > 0.0 && w1[i] > 0.0) bothTrials[i] = w0[i] / w1[i];
    SubstitutionResult& fromBoth = seed.fromBoth;
    substitutedSplit(probe, sides, z, bothTrials, seed, fromBoth);
    if (fromBoth.converged || fromBoth.change < split.change) std::swap(split, fromBoth);
  }
  // Where substitution finds no split inside [0, 1] (it circles its
  // answer, or settles on one with a fraction beyond a bound), the split of
  // least Gibbs energy from the trial cannot fail so.
  if (!(split.converged && split.alfa >= 0.0 && split.alfa <= 1.0)) {
    SubstitutionResult& minimised = seed.minimised;
    Vurex::Streams::gibbsMinimisedSplit(probe, sides[0], sides[1], z, seed.lowest.W,
                                        found.lowestSide, FlashTolerances::substitutionTolerance,
                                        minimised);
    if (minimised.change < split.change || !(split.alfa >= 0.0 && split.alfa <= 1.0))
      std::swap(split, minimised);
  }
  // Near the critical point the substitution circles its answer: its
  // closest iterate starts the Newton steps that follow.
  if (!split.converged && !(split.change < substitutionSeedChange)) return false;
  lowestSplitBesideItsTrials(probe, sides, T, found, seed, starts, split, third);
  placeSplitPhases(probe, sides, seed.lnphi, split);
  K.assign(split.K.begin(), split.K.end());
  seed.composition0.assign(split.y.begin(), split.y.end());
  seed.composition1.assign(split.x.begin(), split.x.end());
  alfa = std::clamp(split.alfa, 0.0, 1.0);
  return true;
}

// A stable feed in the phase of side `reference` beside the incipient phase
// of the test into seed.K and the phases' compositions, the phases' models
// at their densities: the other model's stationary trial with a density on
// its own side, else (a liquid above the pseudo-critical temperature of
// every incipient liquid, a vapour with a dense root only) on the root it
// has, at its critical reduced density, the nearest on its own side. The
// side the vapour-liquid flash holds absent in `absent`; false where there
// is no incipient phase or it is unstable.
bool incipientBeside(FugacityProbe& probe, const SidedModel (&sides)[2], TangentPlane& plane,
                     const std::vector<TrialStart>& starts, const FeedEvaluation& feed,
                     bool liquidLiquid, StabilityRecord& record, const TrialFindings& found,
                     FlashScratch::Seed& seed, int& absent) {
  const std::vector<double>& z = seed.z;
  const int reference = feed.reference;
  TangentPlane::Trial& incipient = seed.incipient;
  int incipientSide = found.incipientSide;
  const bool incipientOnItsSide = incipientSide >= 0;
  if (!liquidLiquid) {
    // The trials of the other side on the root they find, whichever: the
    // incipient phase where none found one on its own side; the verdict on
    // this answer runs each so, and what they find here is kept for it.
    TangentPlane::Trial& trial = seed.trial;
    for (std::size_t index = 0; index < starts.size(); ++index) {
      const TrialStart& start = starts[index];
      if (start.side == reference) continue;
      if (incipientOnItsSide && record.knownStable(index)) continue;
      plane.run(sides[start.side], start.W, false, false, trial);
      record.keep(index, trial, false);
      if (incipientOnItsSide) continue;
      if (trial.reached && (incipientSide < 0 || trial.tm < incipient.tm)) {
        incipient = trial;
        incipientSide = start.side;
      }
    }
  }
  if (incipientSide < 0 || incipient.tm < FlashTolerances::stabilityThreshold) return false;
  // The incipient phase's composition, normalised.
  std::vector<double>& incipientComposition =
      reference == 0 ? seed.composition1 : seed.composition0;
  incipientComposition.assign(incipient.W.begin(), incipient.W.end());
  normaliseInPlace(incipientComposition);
  std::vector<double>& ignored = seed.lnphi;
  // Each model at its density there. A trial's closing evaluation was at
  // that composition on that side, the feed's at z: a root of the state
  // alone is theirs again.
  Phase::EosInterface* incipientEos = equationOfState(sides[incipientSide]);
  if (sides[incipientSide].rootOfStateAlone && !std::isnan(incipient.closingDensity))
    probe.place(sides[incipientSide], incipientComposition, incipient.closingDensity);
  else
    probe.lnPhi(sides[incipientSide], incipientComposition, ignored, incipientOnItsSide);
  if (!incipientOnItsSide && incipientEos != nullptr)
    incipientEos->beta() = Value(incipientEos->betac(Value(1.0)).value());
  // The vapour-liquid flash holds that phase absent there (see the
  // header): square whether or not it has a root on its side.
  if (!liquidLiquid) absent = incipientSide;
  if (sides[reference].rootOfStateAlone)
    probe.place(sides[reference], z, feed.density);
  else
    probe.lnPhi(sides[reference], z, ignored, feed.ownSide);
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!(z[i] > 0.0)) continue;
    const double w = incipient.W[i] > 0.0 ? incipient.W[i] : absentTrialShare;
    seed.K[i] = reference == 0 ? z[i] / w : w / z[i];
  }
  return true;
}

// The seed's K-values; an absent component's from the fugacities of both
// phases at their densities, as its equal-fugacity residual wants it.
void seededKValues(FugacityProbe& probe, const SidedModel (&sides)[2], FlashScratch::Seed& seed,
                   std::vector<Value>& kVL) {
  const std::vector<double>& z = seed.z;
  std::vector<double>& lnphi0At = seed.lnphi0;
  std::vector<double>& lnphi1At = seed.lnphi1;
  probe.lnPhiAsIs(sides[0], seed.composition0, lnphi0At);
  probe.lnPhiAsIs(sides[1], seed.composition1, lnphi1At);
  for (std::size_t i = 0; i < z.size(); ++i)
    kVL[i] = Value(z[i] > 0.0 ? seed.K[i] : std::exp(lnphi1At[i] - lnphi0At[i]));
}

} // namespace

template <class F>
bool StreamTwo<F>::seedSplit_() {
  if (!scratch_) scratch_ = Vurex::Streams::takeFlashScratch();
  Vurex::Streams::FlashScratch::Seed& seed = scratch_->seed;
  std::vector<double>& z = seed.z;
  normalisedValues(this->Tphase->fracs(), z);
  this->T_ = this->Tset_;
  this->P_ = this->Pset_;
  absentPhase_ = -1;
  seededThirdPhase_ = {};
  if constexpr (!StreamTwo::hasKValueUnknowns) {
    // Correlated K-values: their own Rachford-Rice split.
    this->fillkvl(this->P_, this->T_, true);
    const double alfa = Vurex::Streams::rachfordRice(z, plain(this->kVL_));
    this->alfa_ = Value(std::clamp(alfa, 0.0, 1.0));
    return true;
  } else {
    const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                                 {&this->phase1_->model(), this->phase1_->phaseType()}};
    FugacityProbe probe(this->P_, this->T_);
    const FeedEvaluation feed = feedPhase(probe, sides, seed);
    const int reference = feed.reference;
    if (reference < 0) return false;
    TangentPlane& plane = seed.plane;
    // The reference is on the root its side finds at z: its own trials can
    // stop at the trivial solution.
    plane.reset(probe, z, reference == 0 ? seed.lnphi0 : seed.lnphi1, &sides[reference]);
    // The verdict on a single-phase answer at this state tests the same
    // phase at the same density with the same trials: what they find here
    // is kept for it.
    if (!stabilityRecord_) stabilityRecord_ = std::make_unique<Vurex::Streams::StabilityRecord>();
    Vurex::Streams::StabilityRecord& record = *stabilityRecord_;
    record.open(this->T_.value(), this->P_.value(), z, reference, feed.density);
    std::vector<TrialStart>& starts = scratch_->starts;
    trialStarts(z, this->P_.value(), this->T_.value(), StreamTwo::isLiquidLiquid, reference,
                starts);
    const TrialFindings found = runTrials(plane, sides, starts, feed, record, seed);
    startAtFeed(seed);
    int absent = -1;
    if (found.lowestSide >= 0 && seed.lowest.tm < FlashTolerances::stabilityThreshold) {
      double alfa = 0.0;
      if (!splitFromTrials(probe, sides, this->T_.value(), found, seed, starts, seededThirdPhase_,
                           alfa))
        return false;
      seededThirdPhase_.T = this->T_.value();
      seededThirdPhase_.P = this->P_.value();
      this->alfa_ = Value(alfa);
    } else {
      if (!incipientBeside(probe, sides, plane, starts, feed, StreamTwo::isLiquidLiquid, record,
                           found, seed, absent))
        return false;
      this->alfa_ = Value(reference == 0 ? 1.0 : 0.0);
    }
    placeDensity_(0, seed.composition0, absent != 0);
    placeDensity_(1, seed.composition1, absent != 1);
    seededKValues(probe, sides, seed, this->kVL_);
    if (absent >= 0) holdAbsent_(absent);
    return true;
  }
}

template <class F>
void StreamTwo<F>::placeDensity_(int phase, const std::vector<double>& x, bool present) {
  Phase::Generic* generic = phase == 0 ? this->phase0_ : this->phase1_;
  Phase::EosInterface* eos = generic->model().equationOfState();
  if (eos == nullptr) return;
  const int type = generic->phaseType();
  const bool vapour = type == PhaseType::vapor;
  const bool liquid = type == PhaseType::liquid;
  double beta = eos->beta().value();
  eos->takeOwnPressure(false);
  bool own = false;
  if (present) {
    // A root within the margin that keeps a seed inside the bounds is beyond
    // them as well: moved inside, it would no longer be the root.
    const bool beyond =
        (vapour && beta >= FlashTolerances::insideVaporBound * eos->betaVaporMax()) ||
        (liquid && beta <= eos->betaLiquidMin() + FlashTolerances::insideLiquidBound);
    if (!scratch_) scratch_ = Vurex::Streams::takeFlashScratch();
    own = beyond || correctedAtRoot(*eos, this->T_, x, type, scratch_->values);
  }
  eos->takeOwnPressure(own);
  const double lower = own || !liquid ? lowestReducedDensity : eos->betaLiquidMin();
  const double upper = own || !vapour ? highestReducedDensity : eos->betaVaporMax();
  if (!own) {
    // Inside the bounds of the flash's density unknown.
    if (vapour) beta = std::min(beta, FlashTolerances::insideVaporBound * upper);
    if (liquid) beta = std::max(beta, lower + FlashTolerances::insideLiquidBound);
  }
  // The flash's density unknowns follow the phase vector: phase 0's comes
  // first where it has one.
  const bool firstHasOne = this->phase0_->model().equationOfState() != nullptr;
  const unsigned k = phase == 1 && firstHasOne ? 1u : 0u;
  this->setDensityBounds_(k, &eos->beta(), lower, upper);
  eos->beta() = Value(beta);
}

template <class F>
double StreamTwo<F>::flashModeResidualAt_(double T, int mode, PtStart start, bool* verified) {
  const bool holding = start == PtStart::heldPhase && absentPhase_ >= 0;
  this->flashMode_ = FlashMode::PT;
  const Restored<bool> keptSearch(ptOfSearch_);
  ptOfSearch_ = true;
  if (!holding) {
    absentPhase_ = -1;
    releaseOwnPressures_();
  }
  this->Tset_ = Value(T, this->Tset_.units());
  this->T_ = this->Tset_;
  this->P_ = this->Pset_;
  const bool heldAnswer = holding && heldPhaseAnswer_();
  const bool converged = heldAnswer || ptAnswer_(start == PtStart::fromAnswer);
  if (verified != nullptr) *verified = !heldAnswer;
  this->flashMode_ = mode;
  // A set pressure outside the flash's range is clipped: the residual of
  // the pressure, scaled by the reference pressure, does not see that.
  const double Pset = this->Pset_.value();
  if (!(std::fabs(this->P_.value() - Pset) <= pressureTolerance * std::fabs(Pset)))
    return notANumber;
  if (!converged) return notANumber;
  // The models stand at the PT answer after the verdict's evaluation. The
  // residual divides by the set-point (plus its offset): its sign makes the
  // residual grow with T, as the enthalpy and entropy of a stable answer do.
  const double residual = this->calculateResidualsFlashMode().value();
  const double divisor = mode == FlashMode::PH ? (this->Hset_ + this->hOffset_).value()
                                               : (this->Sset_ + this->sOffset_).value();
  return divisor < 0.0 ? -residual : residual;
}

template <class F>
bool StreamTwo<F>::heldPhaseAnswer_() {
  // The held rows keep the fraction and the absent phase: the present
  // phase, of the feed's composition, takes its model's stable density
  // root on its own side at T where the flash's rows accept it, else
  // Newton's steps move its density there. Without a root on its own side
  // the phase is gone (a liquid past its spinodal, a dense fluid whose
  // root a vapour's density names): Newton's steps would end on the
  // corrected pressure's continuation, whose enthalpy and entropy are no
  // state's, and carry the search far past the set-point. A fresh flash
  // takes over.
  Phase::Generic* present = absentPhase_ == 0 ? this->phase1_ : this->phase0_;
  FugacityProbe probe(this->P_, this->T_);
  std::vector<double> lnphi;
  const bool rooted = probe.lnPhi({&present->model(), present->phaseType()},
                                  normalised(plain(this->Tphase->fracs())), lnphi, true);
  double largest = rooted ? FlashVerdict::residualMaximum(*this).magnitudeOrInfinity()
                          : std::numeric_limits<double>::infinity();
  int code = 0;
  if (rooted && !(largest < FlashTolerances::residualTolerance)) {
    code = this->solveFlash(false, false);
    largest = FlashVerdict::residualMaximum(*this).magnitudeOrInfinity();
  }
  const bool converged = code <= 0 && largest < FlashTolerances::residualTolerance;
  if (!converged) {
    absentPhase_ = -1;
    releaseOwnPressures_();
  }
  return converged;
}

template <class F>
bool StreamTwo<F>::ptAnswer_(bool warm) {
  // From the last PT answer where there is one (`warm`); otherwise, or
  // where that fails, as a fresh stream starts, so that the answer is the
  // one a PT flash of the stream gives.
  FlashVerdict verdict;
  verdict.converged = false;
  const auto judgeAndPolish = [&] {
    verdict = FlashVerdict::judge(*this);
    this->polishFlash_(verdict);
  };
  if constexpr (!StreamTwo::hasKValueUnknowns) {
    // Correlated K-values: the Rachford-Rice root is the PT answer, to
    // rounding, at a set pressure the flash holds. A Newton solve stops
    // within its tolerance, which leaves the fraction of a nearly pure
    // feed off by as much over the feed's minor share, and the set-point's
    // residual too uneven in T to bracket.
    Value held = this->Pset_;
    clipValue(held, minimumPressure, maximumPressure);
    if (held.value() == this->Pset_.value() && seedSplit_()) {
      judgeAndPolish();
    }
  }
  if (!verdict.converged && warm) {
    this->solveFlash(false, false);
    judgeAndPolish();
  }
  if (!verdict.converged && seedFreshFlash_()) {
    judgeAndPolish();
  }
  if (!verdict.converged) {
    this->estimate(this->Pset_, this->Tset_);
    this->solveFlash(false, false);
    judgeAndPolish();
  }
  if (!verdict.converged && seedSplit_()) {
    judgeAndPolish();
  }
  return verdict.converged;
}

namespace {

// A first temperature [K] where the PT flash has an answer, `residual`
// finite there, into a and ga: `start`, or the nearest one on either side
// in doubling steps.
template <class Residual>
void firstAnswered(const Residual& residual, const Vurex::Core::SearchRange& range, double start,
                   double& a, double& ga) {
  a = start;
  ga = residual(a);
  for (double d = firstTemperatureStep; !std::isfinite(ga) && d <= largestTemperatureStep;
       d *= 2.0) {
    for (double sign : {1.0, -1.0}) {
      a = range.clip(start + sign * d);
      ga = residual(a);
      if (std::isfinite(ga)) break;
    }
  }
}

} // namespace

template <class F>
bool StreamTwo<F>::solveForTemperature_() {
  const int mode = this->flashMode_;
  const Restored<int> keptMode(this->flashMode_);
  const Restored<Value> keptTset(this->Tset_);
  bool lastConverged = false;
  const auto residual = [&](double T) {
    const double g =
        flashModeResidualAt_(T, mode, lastConverged ? PtStart::fromAnswer : PtStart::fresh);
    lastConverged = std::isfinite(g);
    return g;
  };
  const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
  double a = 0.0;
  double ga = 0.0;
  firstAnswered(residual, range, range.clip(this->temperature.value()), a, ga);
  // The residual grows with T. Where the PT flash has no answer, shorter
  // steps, then longer ones across the band; the secant's step where it
  // points further on.
  static constexpr double temperatureStepTries[] = {1.0, 0.5, 0.25, 0.125, 2.0, 4.0};
  double b = a;
  double gb = ga;
  if (!Vurex::Core::bracketOutward(a, ga, b, gb, residual, range,
                                   {.first = firstTemperatureStep,
                                    .largest = largestTemperatureStep,
                                    .maxSteps = temperatureSteps,
                                    .factors = temperatureStepTries,
                                    .secantGrowth = true}))
    return false;
  // Safeguarded secant (Illinois) inside the bracket.
  Vurex::Core::SecantEnd end =
      Vurex::Core::illinoisSecant(a, ga, b, gb, residual,
                                  {.relativeWidth = temperatureTolerance,
                                   .residual = FlashTolerances::searchedSetPointResidual,
                                   .maxSteps = temperatureSteps});
  // A set-point that the bracket's width leaves unmet lies where the
  // residual is steep in T (a nearly pure feed between its bubble and dew
  // points): on to the width of rounding, the fraction then meets it.
  const bool steep = end.finite && !(std::fabs(end.fx) < FlashTolerances::searchedSetPointResidual);
  if (steep)
    end = Vurex::Core::illinoisSecant(a, ga, b, gb, residual,
                                      {.relativeWidth = roundingWidth,
                                       .residual = FlashTolerances::searchedSetPointResidual,
                                       .maxSteps = temperatureSteps,
                                       .bisectEvery = roundingBisectEvery});
  const double T = end.x;
  // The PT answer at the end of the search, as a fresh PT flash of the
  // stream finds it, is the start of the Newton solve in its own mode; the
  // caller polishes it. The warm starts of the search can carry a single
  // phase into the other phase's model where the density bounds do not
  // separate the roots.
  if (!std::isfinite(flashModeResidualAt_(T, mode, PtStart::fresh))) return false;
  if (steep) fractionBySetPoint_();
  return true;
}

template <class F>
double StreamTwo<F>::frozenSetPointSlope_(int mode) {
  double cp = 0.0;
  for (Phase::Generic* phase : {this->phase0_, this->phase1_}) {
    const Vurex::Utility::PhaseIndex index = phase->phaseIndex();
    const double fraction = this->Fraction(index, false).value();
    if (!(fraction > 0.0)) continue;
    cp += fraction * phase->model().calculate_Cp_(this->P_, this->T_, this->X(index)).value();
  }
  const double scale = mode == FlashMode::PH
                           ? std::fabs((this->Hset_ + this->hOffset_).value())
                           : std::fabs((this->Sset_ + this->sOffset_).value()) * this->T_.value();
  const double slope = cp / scale;
  return std::isfinite(slope) && slope > 0.0 ? slope : 0.0;
}

namespace {

// The safeguarded secant search on T of searchTemperature_ from `from` [K],
// where the residual is g; none where g has no value.
template <class Residual, class LowerSlope>
Vurex::Core::SecantEnd secantFrom(double from, double g, const Residual& residual,
                                  const LowerSlope& lowerSlope,
                                  const Vurex::Core::SearchRange& range) {
  Vurex::Core::SecantEnd end{from, g, std::isfinite(g)};
  if (end.finite)
    end = Vurex::Core::safeguardedSecant(from, g, residual, lowerSlope, range,
                                         {.largest = largestSecantStep},
                                         {.relativeWidth = temperatureTolerance,
                                          .residual = FlashTolerances::searchedSetPointResidual,
                                          .maxSteps = secantSteps});
  return end;
}

// A search that ends on its step in T (the PT answers' own tolerance
// leaves the set-point's residual that uneven) hands an answer within the
// tolerance to the Newton steps in the flash's own mode.
bool setPointMet(const Vurex::Core::SecantEnd& end) {
  return end.finite && std::fabs(end.fx) < FlashTolerances::residualTolerance;
}

// The search of searchTemperature_ on from `from` [K] with every answer
// verified, from a fresh PT flash (lastConverged, which `residual` reads,
// cleared); true where it meets the set-point on an answer `stableEnd`
// accepts. A split the warm starts carried off the stable branch again:
// once more from a fresh answer where it ended.
template <class Residual, class LowerSlope, class StableEnd>
bool metFromFresh(double from, bool& lastConverged, const Residual& residual,
                  const LowerSlope& lowerSlope, const Vurex::Core::SearchRange& range,
                  const StableEnd& stableEnd) {
  for (int pass = 0; pass < 2; ++pass) {
    lastConverged = false;
    const double g = residual(from);
    const Vurex::Core::SecantEnd next = secantFrom(from, g, residual, lowerSlope, range);
    // The PT answer of the last point evaluated is in place.
    if (!setPointMet(next)) return false;
    if (stableEnd()) return true;
    from = next.x;
  }
  return false;
}

} // namespace

template <class F>
bool StreamTwo<F>::searchTemperature_() {
  if constexpr (!StreamTwo::hasCorrelationKValues || StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const int mode = this->flashMode_;
    if (temperatureSearched_ || (mode != FlashMode::PH && mode != FlashMode::PS)) return false;
    temperatureSearched_ = true;
    forgetSearched_();
    const Restored<int> keptMode(this->flashMode_);
    const Restored<Value> keptTset(this->Tset_);
    const StallWindowScope stalling(this->solver(), warmStallWindow);
    bool lastConverged = false;
    bool holdSinglePhase = true;
    bool lastVerified = true;
    bool heldAny = false;  // an answer of the search left unverified
    bool lastWarm = false; // the last answer started from the one before
    const auto residual = [&](double T) {
      const PtStart start = searchStart_(lastConverged, holdSinglePhase);
      lastWarm = start == PtStart::fromAnswer;
      const double g = flashModeResidualAt_(T, mode, start, &lastVerified);
      lastConverged = std::isfinite(g);
      noteSearched_(T, g, lastVerified);
      heldAny = heldAny || (lastConverged && !lastVerified);
      return g;
    };
    // The heat capacity with the phases frozen is the slope of one phase
    // and falls short of a split's, whose amounts move with T.
    const auto lowerSlope = [&] { return frozenSetPointSlope_(mode); };
    const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
    const double start = range.clip(this->temperature.value());
    const double g0 = residual(start);
    Vurex::Core::SecantEnd end = secantFrom(start, g0, residual, lowerSlope, range);
    const bool met = setPointMet(end);
    if (met && lastVerified && (!lastWarm || splitStable_())) return true;
    // A single phase held through the search: the stability test tells
    // whether it is the stable one (the models are put back at the answer
    // after it). Where not, or where the search failed, it goes on with
    // every answer verified, from a fresh PT flash. So does a split that
    // warm starts carried along a branch of higher Gibbs energy.
    holdSinglePhase = false;
    double from = start;
    if (met && lastVerified) {
      from = end.x;
    } else if (met) {
      bool movedModels = true;
      const bool stable = this->stabilityFault(movedModels).empty();
      FlashVerdict::residualMaximum(*this);
      if (stable) return true;
      from = end.x;
    } else if (!std::isfinite(g0) || !heldAny) {
      return false;
    }
    const auto stableEnd = [&] { return !lastWarm || splitStable_(); };
    return metFromFresh(from, lastConverged, residual, lowerSlope, range, stableEnd);
  }
}

template <class F>
typename StreamTwo<F>::PtStart StreamTwo<F>::searchStart_(bool lastConverged,
                                                          bool holdSinglePhase) const {
  // A split starts the next from its K-values, fraction and densities, a
  // single phase from its density with the other phase held absent.
  const double alfa = this->alfa_.value();
  const bool split = absentPhase_ < 0 && alfa > FlashTolerances::vanishedFraction &&
                     alfa < 1.0 - FlashTolerances::vanishedFraction;
  return !lastConverged    ? PtStart::fresh
         : split           ? PtStart::fromAnswer
         : holdSinglePhase ? PtStart::heldPhase
                           : PtStart::fresh;
}

template <class F>
void StreamTwo<F>::forgetSearched_() {
  searched_ = {.coldest = {inf, notANumber, inf, false},
               .hottest = {-inf, notANumber, -inf, false},
               .positive = false,
               .negative = false};
}

template <class F>
void StreamTwo<F>::noteSearched_(double T, double g, bool verified) {
  const auto note = [&](SearchedEdge& edge, bool farther, bool fartherUnanswered) {
    if (std::isfinite(g) && farther) edge = {T, g, edge.unanswered, verified};
    if (!std::isfinite(g) && fartherUnanswered) edge.unanswered = T;
  };
  note(searched_.coldest, T <= searched_.coldest.answered, T < searched_.coldest.unanswered);
  note(searched_.hottest, T >= searched_.hottest.answered, T > searched_.hottest.unanswered);
  searched_.positive = searched_.positive || g > 0.0;
  searched_.negative = searched_.negative || g < 0.0;
}

namespace {

// The set-point of PH or PS and, from the residual g of
// flashModeResidualAt_ at an answer, the answer's enthalpy [J/kmol] or
// entropy [J/(kmol K)]: the residual is (X + offset) / (Xset + offset) - 1,
// its sign turned where the divisor is negative.
double setPointValueAt(double g, double set, double offset) {
  const double divisor = set + offset;
  const double relative = divisor < 0.0 ? -g : g;
  return (relative + 1.0) * divisor - offset;
}

std::string number(double v) {
  std::ostringstream text;
  text.precision(6);
  text << v;
  return text.str();
}

} // namespace

template <class F>
bool StreamTwo<F>::setPointBeyondBounds_() {
  // A positive residual wants a lower temperature, a negative one a higher.
  if (searched_.positive == searched_.negative) return false;
  const bool below = searched_.positive;
  const SearchedEdge& edge = below ? searched_.coldest : searched_.hottest;
  const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
  const double bound = below ? range.lo : range.hi;
  const bool unansweredBeyond =
      below ? edge.unanswered < edge.answered : edge.unanswered > edge.answered;
  if (unansweredBeyond) {
    failure_ = beyondBoundsReason_(below, edge.answered, edge.residual, false, edge.unanswered);
    return true;
  }
  double g = edge.residual;
  if (!(edge.answered == bound && edge.verified)) {
    const Restored<int> keptMode(this->flashMode_);
    const Restored<Value> keptTset(this->Tset_);
    g = flashModeResidualAt_(bound, this->flashMode_, PtStart::fresh);
  }
  if (!std::isfinite(g)) {
    failure_ = beyondBoundsReason_(below, edge.answered, edge.residual, false, notANumber);
    return true;
  }
  if (!(below ? g > 0.0 : g < 0.0)) return false;
  failure_ = beyondBoundsReason_(below, bound, g, true, notANumber);
  return true;
}

template <class F>
std::string StreamTwo<F>::beyondBoundsReason_(bool below, double T, double g, bool atBound,
                                              double unanswered) const {
  const bool ph = this->flashMode_ == FlashMode::PH;
  const double set = ph ? this->Hset_.value() : this->Sset_.value();
  const double offset = ph ? this->hOffset_.value() : this->sOffset_.value();
  const std::string unit = ph ? " J/kmol" : " J/(kmol*K)";
  const std::string side = below ? "below" : "above";
  const double bound = below ? minimumTemperature.value() : maximumTemperature.value();
  const std::string boundName =
      std::string(below ? "lower" : "upper") + " temperature bound " + number(bound) + " K";
  std::string reason = " the " +
                       std::string(ph ? "PH set-point enthalpy H" : "PS set-point entropy S") +
                       " = " + number(set) + unit + " lies " + side;
  const std::string value = number(setPointValueAt(g, set, offset)) + unit;
  if (atBound)
    return reason + " what the model reaches between its temperature bounds: " + side + " " +
           value + " at the " + boundName;
  reason += " every answer of the search on the temperature: " + side + " " + value + " at " +
            number(T) + " K, the " + (below ? "coldest" : "hottest") +
            " temperature where its PT flash has an answer; it has none ";
  if (std::isfinite(unanswered) && unanswered != bound)
    return reason + "at " + number(unanswered) + " K, " + side + " it toward the " + boundName;
  return reason + "at the " + boundName;
}

template <class F>
std::string StreamTwo<F>::solverMessage(int code) {
  if (code == Stream::noAnswerCode) return FlashVerdict::failureMessage(failure_);
  return F::solverMessage(code);
}

template <class F>
bool StreamTwo<F>::splitStable_() {
  const double alfa = this->alfa_.value();
  if (absentPhase_ >= 0 ||
      !(alfa > FlashTolerances::vanishedFraction && alfa < 1.0 - FlashTolerances::vanishedFraction))
    return true;
  // Two phases on one tangent plane: a trial below it, from the vapour's
  // side, is a phase of a split of lower Gibbs energy.
  std::vector<double>& y = scratch_->y;
  normalisedValues(this->yV_, y);
  const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                               {&this->phase1_->model(), this->phase1_->phaseType()}};
  bool movedModels = false;
  const bool stable = trialFault(sides, 0, y, this->P_, this->T_, StreamTwo::isLiquidLiquid,
                                 nullptr, *scratch_, movedModels, false)
                          .empty();
  if (movedModels) FlashVerdict::residualMaximum(*this);
  return stable;
}

template <class F>
void StreamTwo<F>::fractionBySetPoint_() {
  if constexpr (!StreamTwo::hasKValueUnknowns) {
    // At a fixed T the K-values are fixed and the set-point's residual is
    // nearly linear in the fraction: secant steps from the lever between
    // all liquid and all vapour. The split's residual moves little with the
    // fraction where the feed's minor components are few, which is where
    // the set-point needs it.
    const double kept = this->alfa_.value();
    const auto residualAt = [&](double alfa) {
      this->alfa_ = Value(alfa);
      FlashVerdict::residualMaximum(*this);
      return this->solver().F()[0];
    };
    const double start = residualAt(kept);
    double a = 0.0;
    double fa = residualAt(a);
    double b = 1.0;
    double fb = residualAt(b);
    for (int k = 0; k < fractionSteps && fb != fa; ++k) {
      const double next = b - fb * (b - a) / (fb - fa);
      if (!(next >= 0.0 && next <= 1.0)) break;
      a = b;
      fa = fb;
      b = next;
      fb = residualAt(b);
      if (std::fabs(b - a) <= fractionWidth) break;
    }
    if (!(std::fabs(fb) < std::fabs(start) && b >= 0.0 && b <= 1.0)) b = kept;
    residualAt(b);
  }
}

template <class F>
bool StreamTwo<F>::rescueFlash_(int& code) {
  if constexpr (!StreamTwo::hasCorrelationKValues) {
    return false;
  } else {
    switch (this->flashMode_) {
    case FlashMode::PT:
      // The seed solves the equations to the accuracy of the substitution:
      // the caller's full Newton steps finish it. The line search of a
      // solve could leave it for the trivial solution.
      if (!seedOneComponent_() && !seedSplit_()) return false;
      code = 0;
      return true;
    case FlashMode::PH:
    case FlashMode::PS:
      // The Newton steps of the caller finish the answer in its own mode.
      if (splitAtBoilingPoint_() || searchTemperature_())
        code = 0;
      else if (setPointBeyondBounds_())
        code = Stream::noAnswerCode;
      else if (solveForTemperature_())
        code = 0;
      return true;
    default:
      return false;
    }
  }
}

template <class F>
bool StreamTwo<F>::hasFlashFallback_() const {
  if constexpr (!StreamTwo::hasCorrelationKValues) {
    return false;
  } else {
    const int mode = this->flashMode_;
    return mode == FlashMode::PT || mode == FlashMode::PH || mode == FlashMode::PS;
  }
}

template <class F>
bool StreamTwo<F>::seedsFreshFlash_() const {
  if constexpr (!StreamTwo::hasKValueUnknowns || StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const int mode = this->flashMode_;
    return mode == FlashMode::PT || mode == FlashMode::PH || mode == FlashMode::PS;
  }
}

template <class F>
bool StreamTwo<F>::seedFreshFlash_() {
  if (!seedsFreshFlash_()) return false;
  if (this->flashMode_ == FlashMode::PT) return seedOneComponent_() || seedSplit_();
  return splitAtBoilingPoint_() || searchTemperature_();
}

template <class F>
void StreamTwo<F>::prepareSeed_() {
  if (this->flashMode_ == FlashMode::PT)
    this->restartIterations();
  else
    Stream::prepareSeed_();
}

// The class instances are declared extern in the header: each member
// defined here is instantiated here.
#define VUREX_STREAM_TWO_RESCUE(F)                                                                 \
  template std::string StreamTwo<F>::stabilityFault(bool&);                                        \
  template std::string StreamTwo<F>::phaseStateWarning_();                                         \
  template bool StreamTwo<F>::rescueFlash_(int&);                                                  \
  template bool StreamTwo<F>::hasFlashFallback_() const;                                           \
  template bool StreamTwo<F>::seedFreshFlash_();                                                   \
  template bool StreamTwo<F>::seedsFreshFlash_() const;                                            \
  template void StreamTwo<F>::prepareSeed_();                                                      \
  template bool StreamTwo<F>::seedSplit_();                                                        \
  template void StreamTwo<F>::placeDensity_(int, const std::vector<double>&, bool);                \
  template double StreamTwo<F>::flashModeResidualAt_(double, int, PtStart, bool*);                 \
  template bool StreamTwo<F>::heldPhaseAnswer_();                                                  \
  template bool StreamTwo<F>::ptAnswer_(bool);                                                     \
  template bool StreamTwo<F>::solveForTemperature_();                                              \
  template bool StreamTwo<F>::searchTemperature_();                                                \
  template typename StreamTwo<F>::PtStart StreamTwo<F>::searchStart_(bool, bool) const;            \
  template void StreamTwo<F>::forgetSearched_();                                                   \
  template bool StreamTwo<F>::splitStable_();                                                      \
  template void StreamTwo<F>::noteSearched_(double, double, bool);                                 \
  template bool StreamTwo<F>::setPointBeyondBounds_();                                             \
  template std::string StreamTwo<F>::beyondBoundsReason_(bool, double, double, bool, double)       \
      const;                                                                                       \
  template std::string StreamTwo<F>::solverMessage(int);                                           \
  template double StreamTwo<F>::frozenSetPointSlope_(int);                                         \
  template void StreamTwo<F>::fractionBySetPoint_();

VUREX_STREAM_TWO_RESCUE(FlashVl)
VUREX_STREAM_TWO_RESCUE(FlashVlT)
VUREX_STREAM_TWO_RESCUE(FlashVlTx)
VUREX_STREAM_TWO_RESCUE(FlashLlTx)
