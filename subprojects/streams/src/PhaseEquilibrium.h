#pragma once
// Phase equilibrium at a fixed temperature and pressure from the phase
// models' own fugacities, on plain numbers, each equation-of-state phase on
// its density root (Phase::stableDensityRoot): Michelsen's tangent-plane
// stability test and successive substitution on the Rachford-Rice split,
// finished near a critical point by Newton's method on ln K, whose Jacobian
// alone takes the models' derivatives. The flash's verdict and its fallback
// path use them.
//
// Every evaluation leaves a model's reduced density and prepared state at
// the composition it last evaluated; callers that need the flash's state
// back save and restore the densities themselves.
//
// Compositions are mole fractions of every component of the case; a
// component absent from the feed stays absent (0) in every trial phase.

#include "vurex/core/ObjectiveNleInterface.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/value/Value.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace Vurex::Streams {

// A phase model and the side of its density root: a vapour takes the lowest
// mechanically stable root, any other phase the highest; without a root on
// its side, the one on the other side.
struct SidedModel {
  SidedModel() = default;
  SidedModel(Phase::Generic::Interface* m, int type)
      : model(m), phaseType(type), eos(m == nullptr ? nullptr : m->equationOfState()),
        rootOfStateAlone(eos != nullptr && eos->plainPressureRisesAbovePseudoCritical()) {}

  Phase::Generic::Interface* model = nullptr;
  int phaseType = 0;
  // The model as an equation of state, or null: looked up once, not at
  // every one of the thousands of fugacities a test asks for.
  Phase::EosInterface* eos = nullptr;
  // Whether its density root at a state is that state's alone, bit for bit
  // (a cubic's, in closed form): an evaluation it repeats may then be taken
  // from the first. Another model's search starts from its last root
  // (EosInterface::rootHint), so that every evaluation can move the next.
  bool rootOfStateAlone = false;
};

// The one fluid component of a feed of fractions z, or -1 where there are
// none or several (or a solid).
int onlyFluidComponent(const std::vector<Quantity>& z);

// ln phi of a phase model at one temperature and pressure.
class FugacityProbe {
 public:
  // P and T as dimensioned values [Pa], [K].
  FugacityProbe(const Vurex::Value& P, const Vurex::Value& T);
  // ln phi_i of `side` at x (summing to 1) into lnphi, the equation-of-state
  // density put on its stable root first (see stableDensityRoot); false
  // when it has none.
  bool lnPhi(const SidedModel& side, const std::vector<double>& x, std::vector<double>& lnphi,
             bool ownSideOnly = false);
  // The model prepared at x (summing to 1) at reduced density `density`:
  // as lnPhi leaves it where that density is its root there, without
  // finding it again.
  void place(const SidedModel& side, const std::vector<double>& x, double density);
  // The same at the model's present density (the flash's own state).
  void lnPhiAsIs(const SidedModel& side, const std::vector<double>& x, std::vector<double>& lnphi);
  // ln phi_i as lnPhi finds them, x carrying derivatives in the directions
  // 0 .. numdir - 2 of the active state the caller opened: each ln phi_i
  // with its derivatives at constant T and P along them. The last direction
  // is the model's own (its reduced density, eliminated at constant P) and
  // ends 0. The model's density is left plain.
  bool lnPhiDerivatives(const SidedModel& side, const std::vector<Vurex::Value>& x,
                        std::vector<Vurex::Value>& lnphi, bool ownSideOnly = false);
  double pressure() const { return P_.value(); }

 private:
  void load_(const std::vector<double>& x);
  // The model prepared at x (summing to 1), on plain numbers where it has
  // that form; true where x_ holds x as values.
  bool prepare_(const SidedModel& side, const std::vector<double>& x);
  // ln phi at the prepared state; `loaded` whether x_ holds x already.
  void read_(const SidedModel& side, const std::vector<double>& x, bool loaded,
             std::vector<double>& lnphi);

  Vurex::Value P_;
  Vurex::Value T_;
  std::vector<Vurex::Value> x_;
};

// Michelsen's tangent-plane distance of trial phases against a reference
// phase of composition z:
//   tm(W) = 1 + sum W_i (ln W_i + ln phi_i(w) - d_i - 1),  w = W / sum W,
//   d_i = ln z_i + ln phi_i(z) of the reference.
// A W with tm < 0 proves the reference unstable.
class TangentPlane {
 public:
  struct Trial {
    double tm = 1.0;
    std::vector<double> W; // unnormalised, 0 for absent components
    bool reached = false;  // a density root was found at every step
    // The lowest tm of any step and of the closing evaluation, and whether
    // that closing evaluation found a root as well: with both, a run on the
    // model's own side only is the run on either side step for step.
    double lowestTm = 1.0;
    bool closed = false;
    // The model's reduced density at that closing evaluation (NaN without
    // one, or for a model without a density).
    double closingDensity = std::numeric_limits<double>::quiet_NaN();
  };

  TangentPlane() = default;
  TangentPlane(FugacityProbe& probe, const std::vector<double>& z,
               const std::vector<double>& lnphiZ);
  // The test of another reference, its storage reused. `referenceSide`,
  // where given, is the reference's model and side with the reference on
  // the density root a trial of that side finds at z: a trial of that side
  // from z is the reference itself (tm = 0, no evaluation), and one that
  // comes within 1e-6 of z has found it (the trivial solution) and stops.
  void reset(FugacityProbe& probe, const std::vector<double>& z, const std::vector<double>& lnphiZ,
             const SidedModel* referenceSide = nullptr);
  // As a fresh plane, its storage kept: no reference, nothing of its runs.
  void forget();
  // Whether `trial`, a run from z, closed within 1e-6 of z: z is a
  // stationary point of its model on the root it found, the reference's
  // trivial solution there.
  bool endedAtFeed(const Trial& trial);
  // Whether the phase of `trial`, a run of the model of `side`, has a
  // density root of that side's kind (a liquid's, a vapour's) where it
  // stopped: a run on any root takes its own kind's where there is one.
  bool ofItsSidesKind(const SidedModel& side, const Trial& trial);
  // Names the model of `side`, whose run from z on any root ended there
  // (endedAtFeed), as sharing the reference's trivial solution: its later
  // runs on any root stop on their way to it as the reference's own do,
  // until the next reset.
  void shareTrivialSolution(const SidedModel& side);
  // Successive substitution ln W_i = d_i - ln phi_i(w) from W0 with the model
  // `side`, every fifth step extrapolated along the iteration's dominant
  // eigenvalue (a plain step instead where that leaves the trial without a
  // density root), until the steps fall below 1e-10, 300 steps, the trial
  // reaches the reference (see reset), or (with `stopBelow`) tm falls below
  // -1e-8; with `ownSideOnly` every density on the side of the model's
  // phase type, or no trial.
  Trial run(const SidedModel& side, const std::vector<double>& W0, bool stopBelow,
            bool ownSideOnly = false);
  // The same into `trial`, whose storage is reused.
  void run(const SidedModel& side, const std::vector<double>& W0, bool stopBelow, bool ownSideOnly,
           Trial& trial);
  const std::vector<double>& z() const { return z_; }

 private:
  // Whether a run of `side` (on its own side only if `ownSideOnly`) heads
  // for the reference's trivial solution: the reference's own side (see
  // reset), or one that shares it on any root (shareTrivialSolution).
  bool onReference_(const SidedModel& side, bool ownSideOnly) const {
    const bool own = referenceModel_ != nullptr && side.model == referenceModel_ &&
                     side.phaseType == referenceType_;
    const bool shared = !ownSideOnly && sharedModel_ != nullptr && side.model == sharedModel_ &&
                        side.phaseType == sharedType_;
    return own || shared;
  }

  FugacityProbe* probe_ = nullptr;
  std::vector<double> z_;
  std::vector<double> d_;
  const Phase::Generic::Interface* referenceModel_ = nullptr;
  int referenceType_ = 0;
  const Phase::Generic::Interface* sharedModel_ = nullptr;
  int sharedType_ = 0;
  // The normalised trial and its ln phi at each step, the steps of ln W, the
  // last two and the plain step an extrapolation replaced: storage reused.
  std::vector<double> w_, lnphi_, step_, previous_, plain_;
};

// What a tangent-plane test established at one state, for a later test of
// the same phase there to take instead of running again: the feed z
// (summing to 1) in the phase of side `reference` at its reduced density
// (NaN for a model without one), at T [K] and P [Pa], and for each trial
// start of the test, in order, whether its run is known to stay above the
// stability threshold at every step. A run on the model's own side only
// counts where it found a root at every step and at its close: then it is
// the run on either side, step for step.
//
// The state is the same within rounding (the solver's unknowns pass
// through their scaling, which moves T, P and the density by a few units
// in the last place), and a trial known stable stays clear of the
// threshold by a margin far above what rounding moves its distance by.
class StabilityRecord {
 public:
  void clear() {
    known_.clear();
    reference_ = -1;
  }
  // A record of the state, no trial known yet.
  void open(double T, double P, const std::vector<double>& z, int reference, double beta);
  // The run of trial start `start`, on its own side only if `ownSideOnly`.
  void keep(std::size_t start, const TangentPlane::Trial& trial, bool ownSideOnly);
  // Whether the record is of this state.
  bool holds(double T, double P, const std::vector<double>& z, int reference, double beta) const;
  // Whether the run of trial start `start` is known to stay stable.
  bool knownStable(std::size_t start) const { return start < known_.size() && known_[start] != 0; }

 private:
  double T_ = 0.0, P_ = 0.0, beta_ = 0.0;
  int reference_ = -1;
  std::vector<double> z_;
  std::vector<char> known_;
};

// Whether two values of a state (T, P, a density) are one within the
// rounding a solve's scaling leaves (FlashTolerances::sameStateTolerance);
// two NaN are one.
bool sameWithinRounding(double a, double b);

// Wilson's K-values at P [Pa] and T [K] from the components' critical
// constants and acentric factors (into K, its storage reused).
std::vector<double> wilsonKValues(double P, double T);
void wilsonKValues(double P, double T, std::vector<double>& K);

// A trial phase of the stability test: the side of its model and its start.
struct TrialStart {
  int side = 0;
  std::vector<double> W;
};

// Trial phases for a reference phase on side `reference` of feed z into
// starts (their storage reused): Wilson's vapour-like trial in model 0 and
// liquid-like one in model 1 and the feed in both models; for two liquids
// each component nearly pure in the other model.
void trialStarts(const std::vector<double>& z, double P, double T, bool liquidLiquid, int reference,
                 std::vector<TrialStart>& starts);

// The index of the first of `starts`, from `first` on, whose run against
// the reference of `plane` (in the phase of side `present`) falls below the
// stability threshold, that run in `trial`; starts.size() where none does.
// The starts `known` names as known stable are not run. The other model's
// trial runs on its own side first: near a critical point its run on any
// root can slide onto the reference's root and the trivial solution,
// missing the phase that forms; where it finds no root of its kind, on any
// root.
std::size_t firstUnstableTrial(TangentPlane& plane, const SidedModel (&sides)[2],
                               const std::vector<TrialStart>& starts, std::size_t first,
                               int present, bool liquidLiquid,
                               const std::function<bool(std::size_t)>& known,
                               TangentPlane::Trial& trial);

// The Rachford-Rice root of sum z_i (K_i - 1) / (1 + alfa (K_i - 1)) = 0
// between its poles; 1 when every present K exceeds 1, 0 when none does.
double rachfordRice(const std::vector<double>& z, const std::vector<double>& K);

// Successive substitution on the Rachford-Rice split: K = phi1 / phi0 from
// the phase models of phase 0 (y) and phase 1 (x), accelerated every fifth
// step by extrapolating along the dominant eigenvalue of the iteration; a
// step that leaves a phase without a density root (an extrapolation past
// the models' range, GERG-2004's most often) is taken back by halves, and
// where no half of it has one, Newton's method goes on from there.
// Near a critical point that eigenvalue nears 1 and the iteration can
// circle its answer without settling: it then returns the iterate of its
// smallest step, not converged, with that step's largest change of ln K
// (infinite where no iterate was evaluated), a start for Newton's method.
struct SubstitutionResult {
  bool converged = false;
  double alfa = 0.0;
  std::vector<double> K, x, y;
  int steps = 0;
  double change = std::numeric_limits<double>::infinity();
  // No iterate, the storage kept.
  void clear() {
    converged = false;
    alfa = 0.0;
    K.clear();
    x.clear();
    y.clear();
    steps = 0;
    change = std::numeric_limits<double>::infinity();
  }
};

// The split of ln K on the Rachford-Rice fraction and its residual
// r_i = ln K_i - (ln phi1_i(x) - ln phi0_i(y)) over the present components.
// A point is evaluated again and again in place: its storage is reused.
struct SplitPoint {
  bool evaluated = false; // the fugacities of both phases
  bool finite() const { return evaluated && std::isfinite(largest); }
  double alfa = 0.0;
  std::vector<double> x, y, lnphi0, lnphi1, r;
  double largest = std::numeric_limits<double>::infinity(); // max |r_i|
  // Scratch: the K-values and a normalised composition.
  std::vector<double> K, normalised;
};

// The storage successive substitution reuses from call to call.
struct SubstitutionScratch {
  std::vector<double> lnK, delta, previous, lastLnK, lastStep;
  SplitPoint point;
  SubstitutionResult best;
};

// From the K-values K into result (their storage reused); with `ownSideOnly`
// each phase's density stays on its own side. Where the iteration does not
// settle, Newton's method on ln K (the core solver over a LnKSplit)
// finishes it from the iterate of the smallest step.
void successiveSubstitution(FugacityProbe& probe, const SidedModel& phase0,
                            const SidedModel& phase1, const std::vector<double>& z,
                            const std::vector<double>& K, bool ownSideOnly,
                            SubstitutionScratch& scratch, SubstitutionResult& result);

// The split that minimises the Gibbs energy of the two phases, from an
// unstable feed's trial phase W (tangent-plane distance below 0) in the
// model of `trialSide` (0 or 1): the bounded quasi-Newton minimiser of the
// core (BFGS) in the amounts of that phase, each inside (0, z_i), from a
// small amount of the trial, which lowers it below the feed's. Every step lowers the Gibbs
// energy, so the search cannot circle as substitution can near a critical
// point or settle on a split with a fraction outside [0, 1]. Converged
// where every ln of the fugacities' ratio is below `tolerance`; otherwise
// the last iterate, not converged, with its largest such ln in `change`.
// Phase 0 (y) is the phase of model 0, whatever the densities.
void gibbsMinimisedSplit(FugacityProbe& probe, const SidedModel& phase0, const SidedModel& phase1,
                         const std::vector<double>& z, const std::vector<double>& W, int trialSide,
                         double tolerance, SubstitutionResult& result);

// Storage a two-phase stream's seed and verdict reuse from flash to flash:
// the feed and the answer's compositions (normalised), the trial starts.
// Handed to another stream, it is emptied member by member (see
// takeFlashScratch): a member added here is added there.
struct FlashScratch {
  std::vector<double> z, x, y;
  std::vector<TrialStart> starts;
  // The seed's: its feed, the ln phi of each model, the K-values and
  // compositions it hands on, its test and the trials it keeps.
  struct Seed {
    std::vector<double> z, lnphi0, lnphi1, K, composition0, composition1, lnphi;
    TangentPlane plane;
    TangentPlane::Trial trial, lowest, incipient, unstableOn[2];
    // The split's substitutions: the one kept and the others tried.
    SubstitutionScratch substitution;
    SubstitutionResult split, otherSide, fromBoth, minimised;
  } seed;
  // Amounts as values for the models' own interface.
  std::vector<Vurex::Value> values;
};

// The storage for a fresh stream: what a stream of this thread left when it
// ended, where there is one, emptied, so that its first flash finds its
// vectors' capacity and nothing of the stream it served.
std::unique_ptr<FlashScratch> takeFlashScratch();
// The storage of a stream that ends, kept for the thread's next one.
void keepFlashScratch(std::unique_ptr<FlashScratch> scratch);

// The split's equations in ln K for the core solver: the unknowns are ln K_i
// of the components present in z (identity scaling), the residuals
//   r_i = ln K_i - (ln phi1_i(x) - ln phi0_i(y)),
// x_i = z_i / (1 + alfa (K_i - 1)), y_i = K_i x_i, alfa the Rachford-Rice
// root of K, each phase on its density root. Where a phase has no root the
// residuals are NaN. The Jacobian comes from the phase models' derivatives
// of ln phi by composition at constant T and P, chained through x(K) and
// y(K), the Rachford-Rice fraction's change with K included:
//   J_ij = delta_ij - sum_k (d ln phi1_i / dx_k  dx_k / d ln K_j
//                            - d ln phi0_i / dy_k  dy_k / d ln K_j).
class LnKSplit : public ObjectiveNleInterface {
 public:
  // lnK holds every component's ln K; the absent keep theirs.
  LnKSplit(FugacityProbe& probe, const SidedModel& phase0, const SidedModel& phase1,
           std::vector<double> z, std::vector<double> lnK, bool ownSideOnly);
  // The number of unknowns: the components present.
  int size() const { return static_cast<int>(present_.size()); }
  // The present components' ln K into unknowns (size() doubles).
  void unknowns(double* lnK) const;
  // Every component's ln K at the unknowns.
  std::vector<double> lnK(const double* unknowns) const;

  // A Jacobian that cannot be evaluated (no density root) is NaN.
  void operator()(double* x, double* f, JacobianMatrix* J) override;
  void scalex(double*) override {}
  void unscalex(double*) override {}

 private:
  // The residuals of the present components at every component's ln K.
  void residuals_(const std::vector<double>& lnK, double* f);
  // Their Jacobian at lnK into J; false where a phase has no density root.
  bool jacobian_(const std::vector<double>& lnK, JacobianMatrix& J);

  FugacityProbe& probe_;
  SidedModel phase0_, phase1_;
  std::vector<double> z_;
  std::vector<double> lnK_;
  std::vector<std::size_t> present_;
  bool ownSideOnly_;
  SplitPoint point_; // the residuals', evaluated in place
};

} // namespace Vurex::Streams
