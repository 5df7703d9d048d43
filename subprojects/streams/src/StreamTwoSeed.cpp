// The two-phase stream's PT seed: a split from a stability test and
// successive substitution (or the split of least Gibbs energy), its
// phases' densities placed for the Newton solve.

#include "StreamTwoRescueSupport.h"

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

// The sides of a split of two liquids in a vapour-liquid stream: the
// vapour's model holds the lighter liquid, on its liquid root.
struct LiquidSides {
  SidedModel sides[2];
  explicit LiquidSides(const SidedModel (&vl)[2])
      : sides{{vl[0].model, PhaseType::liquid}, vl[1]} {}
};

// Whether `candidate`, a split of z from K substituted on `sides`, is one
// (converged, its fraction in [0, 1]) of Gibbs energy below `g`, which it
// then takes.
bool lowerSplit(FugacityProbe& probe, const SidedModel (&sides)[2], const std::vector<double>& z,
                const std::vector<double>& K, FlashScratch::Seed& seed,
                SubstitutionResult& candidate, double& g) {
  substitutedSplit(probe, sides, z, K, seed, candidate);
  if (!(candidate.converged && candidate.alfa >= 0.0 && candidate.alfa <= 1.0)) return false;
  const double gCandidate = splitGibbs(probe, sides[1], z, normalised(candidate.x), seed.lnphi);
  if (!(gCandidate < g)) return false;
  g = gCandidate;
  return true;
}

// Whether no vapour forms beside the two liquids of `liquids`: a trial of
// the vapour's model on its own side from `vapour`, the vapour they would
// replace, stays above their plane or finds no root there. Where one forms,
// three phases do, which no split of two holds.
bool noVapourBeside(FugacityProbe& probe, const SidedModel (&sides)[2], FlashScratch::Seed& seed,
                    const SubstitutionResult& liquids, const std::vector<double>& vapour) {
  const std::vector<double> x = normalised(liquids.x);
  if (!probe.lnPhi(sides[1], x, seed.lnphi)) return false;
  TangentPlane& plane = seed.plane;
  plane.reset(probe, x, seed.lnphi, &sides[1]);
  TangentPlane::Trial& trial = seed.trial;
  plane.run(sides[0], vapour, true, true, trial);
  return !(trial.reached && trial.tm < FlashTolerances::stabilityThreshold);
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
// beside a liquid of a minor one. The vapour beside that liquid replaces the
// split where it lowers the Gibbs energy, at most twice; so does, beside a
// liquid of a minor component, that liquid beside the main component's in
// place of the vapour (liquid CO2 beside water above CO2's vapour pressure,
// where its vapour is only metastable) where no vapour forms beside them:
// two liquids, `liquids` then set. What still lies below is a third phase,
// which a split cannot hold. The plane is the liquid's, so that a trial
// sliding onto the split's own liquid stops there. The trial's distance
// that decided, in `third` (untested where none did).
void lowestSplitBesideItsTrials(FugacityProbe& probe, const SidedModel (&sides)[2], double T,
                                const TrialFindings& found, FlashScratch::Seed& seed,
                                std::vector<TrialStart>& starts, SubstitutionResult& split,
                                ThirdPhaseTest& third, bool& liquids) {
  const std::vector<double>& z = seed.z;
  third = {};
  if (!found.otherOfItsKind && !liquidOfAMinorComponent(z, split.x)) return;
  const LiquidSides twoLiquids(sides);
  for (int round = 0; round < 2 && split.converged; ++round) {
    const std::vector<double> x = normalised(split.x);
    double g = splitGibbs(probe, sides[1], z, x, seed.lnphi);
    if (!std::isfinite(g)) return;
    TangentPlane& plane = seed.plane;
    plane.reset(probe, x, seed.lnphi, &sides[1]);
    // The vapour's trial starts: Wilson's liquid second, the vapour's
    // composition in the liquid's model fourth.
    const bool minorLiquid = liquidOfAMinorComponent(z, x);
    trialStarts(normalised(split.y), probe.pressure(), T, false, 0, starts);
    TangentPlane::Trial& trial = seed.trial;
    plane.run(sides[1], starts[minorLiquid ? 3 : 1].W, true, false, trial);
    if (!trial.reached) return;
    third = {true, trial.tm, x};
    if (!(trial.tm < FlashTolerances::stabilityThreshold)) return;
    const std::vector<double> w = normalised(trial.W);
    std::vector<double>& K = seed.K;
    for (std::size_t i = 0; i < z.size(); ++i)
      if (z[i] > 0.0) K[i] = split.y[i] / (w[i] > 0.0 ? w[i] : absentTrialShare);
    const bool besideVapour = lowerSplit(probe, sides, z, K, seed, seed.fromBoth, g);
    for (std::size_t i = 0; minorLiquid && i < z.size(); ++i)
      if (z[i] > 0.0) K[i] = (w[i] > 0.0 ? w[i] : absentTrialShare) / split.x[i];
    const bool twoLiquidsLower =
        minorLiquid && lowerSplit(probe, twoLiquids.sides, z, K, seed, seed.minimised, g) &&
        noVapourBeside(probe, sides, seed, seed.minimised, normalised(split.y));
    if (!besideVapour && !twoLiquidsLower) return;
    std::swap(split, twoLiquidsLower ? seed.minimised : seed.fromBoth);
    liquids = twoLiquidsLower;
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
  bool liquids = false;
  lowestSplitBesideItsTrials(probe, sides, T, found, seed, starts, split, third, liquids);
  const LiquidSides twoLiquids(sides);
  placeSplitPhases(probe, liquids ? twoLiquids.sides : sides, seed.lnphi, split);
  K.assign(split.K.begin(), split.K.end());
  seed.composition0.assign(split.y.begin(), split.y.end());
  seed.composition1.assign(split.x.begin(), split.x.end());
  alfa = std::clamp(split.alfa, 0.0, 1.0);
  return true;
}

// Whether the model of side `other`, on any root, holds the feed as the
// reference does: the same equation with the same constants, without a
// root of its own kind there, where the reference has one of its own. Its
// roots at the feed are then the reference's, and the one it takes is
// the reference's (a vapour takes the liquid's root where it has none of
// its own, a liquid the vapour's): its ln phi there are the reference's
// (within the rounding of a liquid's pressure at its root, whose ratio to P
// a liquid's ln phi carry), and its trial from the feed is the reference
// itself, the trivial solution it would run to.
bool holdsFeedAsReference(const SidedModel (&sides)[2], const FeedEvaluation& feed, int other) {
  const int reference = feed.reference;
  const Phase::EosInterface* own = sides[reference].eos;
  const Phase::EosInterface* eos = sides[other].eos;
  // Roots in closed form, of the state alone: the same roots for both.
  return own != nullptr && eos != nullptr && sides[reference].rootOfStateAlone &&
         sides[other].rootOfStateAlone && feed.ownRoot[reference] && !feed.ownRoot[other] &&
         eos->sameEquationAs(*own);
}

// The trials of the other side than the reference's on the root they find,
// whichever, each kept in the record: the verdict on a single-phase answer
// runs each so. Unless `recordOnly`, the lowest that found a root is the
// incipient phase (seed.incipient, its side in `incipientSide`). The trial
// from the feed runs first: where it ends at the feed, the other model
// shares the reference's trivial solution on any root, and the later trials
// stop on their way to it as the reference's own do. Where the other model
// holds the feed as the reference does, it shares that solution from the
// start, and its trial from the feed stands at the reference without a step.
void otherSideOnAnyRoot(TangentPlane& plane, const SidedModel (&sides)[2],
                        const std::vector<TrialStart>& starts, const FeedEvaluation& feed,
                        StabilityRecord& record, FlashScratch::Seed& seed, bool recordOnly,
                        int& incipientSide) {
  const int reference = feed.reference;
  TangentPlane::Trial& trial = seed.trial;
  TangentPlane::Trial& incipient = seed.incipient;
  const bool heldAsReference = holdsFeedAsReference(sides, feed, 1 - reference);
  if (heldAsReference) plane.shareTrivialSolution(sides[1 - reference]);
  for (const bool fromFeed : {true, false}) {
    for (std::size_t index = 0; index < starts.size(); ++index) {
      const TrialStart& start = starts[index];
      if (start.side == reference || (start.W == seed.z) != fromFeed) continue;
      if (recordOnly && record.knownStable(index)) continue;
      plane.run(sides[start.side], start.W, false, false, trial);
      // On the reference's root at the feed, at the reference's density.
      if (fromFeed && heldAsReference) trial.closingDensity = feed.density;
      record.keep(index, trial, false);
      if (fromFeed && plane.endedAtFeed(trial)) plane.shareTrivialSolution(sides[start.side]);
      if (recordOnly) continue;
      if (trial.reached && (incipientSide < 0 || trial.tm < incipient.tm)) {
        incipient = trial;
        incipientSide = start.side;
      }
    }
  }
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
  if (!liquidLiquid)
    otherSideOnAnyRoot(plane, sides, starts, feed, record, seed, incipientOnItsSide, incipientSide);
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
  const double upper = own || !vapour ? eos->betaLiquidMax() : eos->betaVaporMax();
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

// The class instances are declared extern in the header: each member
// defined here is instantiated here.
#define VUREX_STREAM_TWO_SEED(F)                                                                   \
  template bool StreamTwo<F>::seedSplit_();                                                        \
  template void StreamTwo<F>::placeDensity_(int, const std::vector<double>&, bool);

VUREX_STREAM_TWO_SEED(FlashVl)
VUREX_STREAM_TWO_SEED(FlashVlT)
VUREX_STREAM_TWO_SEED(FlashVlTx)
VUREX_STREAM_TWO_SEED(FlashLlTx)
