#pragma once
// StreamTwo<F>: the material stream with two fluid phases in equilibrium, a
// vapour and a liquid or two liquids, over the flash class F:
//
//   instance              type          K-values
//   StreamTwo<FlashVl>    "StreamVl"    given, never changed by the flash
//   StreamTwo<FlashVlT>   "StreamVlT"   component correlations at T and P
//   StreamTwo<FlashVlTx>  "StreamVlTx"  unknowns closed by equal fugacities
//   StreamTwo<FlashLlTx>  "StreamLlTx"  the same for two liquids, PT only
//
// Layout. Beside its total phase ("Tphase", outside the phase vector) the
// stream has phase 0 ("Vphase", position 0) and phase 1 ("Lphase", position
// 1) of the registered types held in the string options
// "embeddedTypePhase[0]" and "embeddedTypePhase[1]". The tags are the same
// for two liquids; the phase indices follow the phase types (vapor and
// liquid1, or liquid1 and liquid2). Both phases must be property-model
// phases (Phase::Generic).
//
// The stream is its own flash. Its unknowns are "T", "P", one reduced
// density per equation-of-state phase, "alfa" (the fraction of the stream in
// phase 0) and, for StreamVlTx and StreamLlTx, one K-value per component.
// Its equilibrium residuals, in the same order:
//   f[i0]          the Rachford-Rice residual of the split;
//   f[i0 + 1 + k]  (StreamVlTx, StreamLlTx) for component k:
//                    K_k                          for a solid component,
//                    ln K_k - ln Kid_k            while the flash is ideal
//                                                 (Kid_k the correlation),
//                    ln K_k + ln phi0_k - ln phi1_k otherwise;
//                  StreamLlTx adds ln(zk) y_k while sum z/K < 1 (phase 1
//                  vanishes) and -ln(kz) x_k while sum K z < 1 (phase 0
//                  vanishes), which moves ln K_k by what brings that sum to 1,
//                  weighted by the remaining phase's composition; for a
//                  component that makes up the remaining phase alone the
//                  derivatives of ln K_k are added as well, so that its row
//                  of the Jacobian keeps its own K-value.
//
// A phase held absent. Where the fallback finds the feed single-phase and
// stable, the vapour-liquid flash holds the other phase absent until the
// next setFlash, with these rows in place of its own:
//   f[i0]          alfa - 1 (phase 1 absent) or alfa (phase 0 absent);
//   f[i0 + 1 + k]  ln K_k - ln K_k*, K* putting the absent phase at the
//                  stability test's incipient composition;
//   its pressure row beta / beta* - 1, beta* the incipient phase's density
//                  root on its own side, or where it has none its critical
//                  reduced density, the nearest density on that side.
// Where the incipient phase has a root on its side these rows have the
// solution of the equal-fugacity and pressure rows. Where it has none (a
// liquid above the pseudo-critical temperature of the incipient liquid, a
// vapour with a dense root only) those have no solution at all, and these
// keep the flash square with the phase's fraction 0. The present phase
// keeps its pressure equation; the verdict's stability test decides whether
// the answer stands.
//
// Messages and trace lines name the instance as "StreamTwo<class F>" (for
// example "StreamTwo<class FlashVl>::updateFlash").

#include "vurex/phases/Generic.h"
#include "vurex/streams/FlashLlTx.h"
#include "vurex/streams/FlashVl.h"
#include "vurex/streams/FlashVlT.h"
#include "vurex/streams/FlashVlTx.h"
#include "vurex/streams/StreamTwoFluids.h"
#include "vurex/value/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vurex::Streams {
class DenseSplitResiduals;
struct FlashScratch;
class StabilityRecord;

// A two-phase split's test for a liquid of another kind: whether a trial
// ran to a root at every step, and its distance from the split's tangent
// plane (below the stability threshold: three phases form) at the split's
// state and liquid (normalised).
struct ThirdPhaseTest {
  bool tested = false;
  double tm = 0.0;
  std::vector<double> liquid;
  double T = 0.0, P = 0.0;
};
} // namespace Vurex::Streams

// The names of the instance over flash class F; specialised below with
//   static constexpr const char* typeName;  // the registered type name
//   static constexpr const char* className; // the class in messages
template <class F>
struct StreamTwoNames;

template <class F>
class StreamTwo : public StreamTwoFluids<F, StreamTwoNames<F>> {
 public:
  using Names = StreamTwoNames<F>;

  // --- construction ---------------------------------------------------------------
  // The node creator's arguments; `mostDerived` changes nothing (the virtual
  // bases are built by the language's rules). The phase types come from the
  // store when restoring, else from the creation defaults; a missing one is
  // the blank " ", which Stream::addPhase refuses. A phase type that is no
  // Phase::Generic raises ErrorDynamicCast.
  StreamTwo(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
            bool mostDerived = true);
  ~StreamTwo() override;

  // --- Model ----------------------------------------------------------------------
  // A new unlinked stream of this instance from the current defaults (so the
  // same phase types), with this stream's values copied by tag.
  std::unique_ptr<Node> clone() const override;
  // Stream's, then alfa_ from the fraction of phase 0 and fractionL_ from it.
  void initializeNonPersistents() override;

  // --- Stream ---------------------------------------------------------------------
  // The phases' compositions into the flash (and K-values by F, see
  // StreamTwoFluids), alfa_ from the fraction of phase 0, then
  // Stream::updateFlash. The phases are not written.
  void estimateFlash() override;

  // --- the stream's half of the flash -------------------------------------------------
  // The flash's K-values, the split of the total composition, the sums of
  // both compositions and both property models prepared at T_.
  void prepare_residuals() override;
  // The block described above from `offset` on; returns 1 or NC + 1.
  int calculateResidualsEquilibrium(std::vector<Vurex::Value>& residuals, int offset) override;
  // PA, SA: alfa_ from the fraction of phase 0; otherwise the K-value
  // estimates at P [Pa] and T [K] and alfa_ in the middle of its admissible
  // range. Then the split.
  void estimateEquilibrium(const Vurex::Value& P, const Vurex::Value& T) override;

  // --- the phases -------------------------------------------------------------------
  Phase::Generic& phase0() const { return *this->phase0_; }
  Phase::Generic& phase1() const { return *this->phase1_; }

  // --- the verdict and the fallback -------------------------------------------------
  // With K-value unknowns, in every mode but PA and SA: a split that leaves
  // one phase (its fraction clipped to 0 or 1, or both compositions alike)
  // is tested for stability against trial phases of both phase models
  // (Wilson's K-values, the feed itself, and for two liquids each component
  // nearly pure); a tangent-plane distance below -1e-8 is the fault. Two
  // liquids aside, two present phases of one composition, or a vapour
  // denser than the liquid, are a fault as well. A single phase whose
  // trials the seed at its state found stable evaluates no model.
  std::string stabilityFault(bool& movedModels) override;
  bool testsStability() const override { return true; }
  // Where one phase holds the whole stream (the other held absent or within
  // the vanished fraction of nothing): no equilibrium places it, and a
  // multiparameter model's loops give it roots between its kind's and the
  // other kind's. It stands on its own kind's, as the one-phase kind's does.
  bool holdsRootsOfTheirKind() const override;

  // Stream's, forgetting a phase held absent by the last fallback.
  void setFlash(Stream::FlashMode fm) override;
  // The fraction pinned to its bound and the single phase named as
  // pinVanishedPhase_ and nameSinglePhase_ do, without a Newton step of
  // the stream's own: the other unknowns are the enclosing solve's. The
  // other phase is held absent through that solve.
  bool settleVanishedPhase() override;
  bool settleMisnamedPhase() override;
  void releaseVanishedPhase() override { keepVanishedPhase_ = false; }
  // One fluid component's two phases coexist only at its saturation, K = 1:
  // off it the absent phase has no density root of its kind to solve for,
  // and its equations would only hold a solve back. So for a mixture whose
  // absent phase has none at the stream's state, or is a copy of the phase
  // present (absentCopiesPresent_).
  bool holdLonePhase() override;
  void carryVanishedPhase(const Stream& source) override;
  // Stream's pressure rows, that of a phase held absent replaced (above).
  int calculateResidualsEos(std::vector<Vurex::Value>& residuals, int offset) override;

  // --- the stream's own solve -------------------------------------------------------
  // An evaluation with a Jacobian of a vapour-liquid flash with K-value
  // unknowns, mode PT, PH or PS, on two equation-of-state phases: the
  // residuals (and the state the models and the flash keep) from an
  // evaluation without derivatives; where that took the plain split (alfa
  // inside its range or beyond a set bound, every component in both
  // phases, no phase held absent, no solid) and the models have the dense
  // partials (a model may decline), the Jacobian from the dense evaluation
  // (DenseSplitResiduals) if its residuals agree with those; otherwise, and
  // for every other evaluation, ObjectiveNleAd's. Tried only where the last
  // evaluation took the plain split (plainBefore_).
  void operator()(double* x, double* f, JacobianMatrix* J) override;
  // With false every Jacobian comes from the solver scalar.
  void useDenseJacobian(bool use) { useDense_ = use; }
  // The Jacobians the dense evaluation has given.
  long denseJacobians() const { return denseJacobians_; }

 protected:
  // The phase held absent, whose pressure row its held density replaces.
  const Phase::Mass* phaseOffItsPressureRow_() const override;
  // With K-value unknowns, a vapour beside a liquid on equations of state:
  // where the split hints at a liquid of another kind (its liquid mostly a
  // minor component, or a minor component whose partial pressure in the
  // vapour reaches its Wilson vapour pressure), that liquid's trial against
  // the split's tangent plane (the seed's trial, where the seed of this
  // state tested its split so); below -1e-8, three phases form, which the
  // stream cannot hold: the warning names the state. Other splits and
  // single phases evaluate nothing.
  std::string phaseStateWarning_() override;
  // The body of initializeNonPersistents after Stream's.
  void initializeNonPersistentsCommon();
  // With K-value correlations or unknowns: PT restarts the Newton solve
  // from the split of a stability test and successive substitution (the
  // correlation's Rachford-Rice split for StreamVlT); PH and PS of one
  // component inside its two-phase band split at its boiling point, others
  // solve for the temperature at which the PT answer meets the set-point,
  // by the secant search of searchTemperature_ where it has not run yet in
  // this calculation, else (unless its bracket check finds the set-point
  // beyond the temperature bounds: noAnswerCode) by a bracketed secant on T
  // from fresh PT flashes; the Newton solve polishes. Other modes and
  // StreamVl have no fallback.
  bool rescueFlash_(int& code) override;
  bool hasFlashFallback_() const override;
  // The bracket check's reason for noAnswerCode, else Flash's message.
  std::string solverMessage(int code) override;
  // An equation-of-state vapour-liquid stream's fresh PT flash starts from
  // the split of the stability test and successive substitution; its fresh
  // PH and PS flashes from the PT answer that searchTemperature_ finds (or,
  // for one component inside its two-phase band, the split at its boiling
  // point).
  bool seedFreshFlash_() override;
  bool seedsFreshFlash_() const override;
  // The PT seed sets the temperature, pressure, fraction, K-values and both
  // phases' densities from the stability test: no estimate before it.
  void prepareSeed_() override;
  // Where alfa is solved for (not set): as Stream's, for a fraction within
  // the vanished fraction of its bound on either side, then nameSinglePhase_.
  bool pinVanishedPhase_() override;

 private:
  // The fallback's PT start at Pset_, Tset_: false when none was found.
  bool seedSplit_();
  // Where a PT flash of the searches on T starts.
  enum class PtStart {
    fresh,      // as a fresh stream's flash does
    fromAnswer, // from the present answer, else fresh
    // A single phase held absent as the present answer holds it: the
    // present phase's density at T by Newton steps, without the verdict's
    // stability test (its answer unverified); fresh where that phase has
    // no root on its own side at T or the steps fail.
    heldPhase,
  };
  // A PT flash at T [K] as part of the searches on T of PH and PS, from
  // `start`; the residual of `mode` there, signed to grow with T, NaN when
  // the PT answer fails its verdict. `verified` (if given) tells whether
  // the answer passed the whole verdict.
  double flashModeResidualAt_(double T, int mode, PtStart start, bool* verified = nullptr);
  // The held start of flashModeResidualAt_: the present phase on its
  // density root on its own side at T, by Newton's steps where the flash's
  // rows want them; true where the rows are met, else (or where its side
  // has no root) the absent phase released and false.
  bool heldPhaseAnswer_();
  // The PT answer at Tset_ and Pset_ of flashModeResidualAt_, each attempt
  // judged and polished until one passes its verdict: the correlation's
  // split, a solve from the present answer (`warm`), the fresh seed, the
  // Newton solve from the estimate, the stability test's split; true where
  // one passed.
  bool ptAnswer_(bool warm);
  // The fallback of PH and PS: leaves the PT answer at the temperature of
  // the set-point and true, or false where it found no bracket.
  bool solveForTemperature_();
  // PH and PS as a search on T around the PT flash from the stream's
  // temperature "T": steps by the larger of the secant's slope and the
  // answer's heat capacity with its phases frozen (Newton's steps for one
  // phase), each PT flash starting from the last one's answer (K-values,
  // phase fraction and densities; a single phase held so, its stability
  // left to the end); bracketed steps once the set-point is passed. A
  // single phase found so is verified by a fresh PT flash at its
  // temperature; where that splits, the search goes on from there with
  // every answer verified. So does a split carried there by warm starts
  // where a trial phase lies below its tangent plane (splitStable_).
  // Leaves the PT answer at the set-point's temperature and true, or
  // false. Runs once a calculation.
  bool searchTemperature_();
  // What searchTemperature_'s PT flashes found on one side: the farthest
  // temperature [K] on that side with an answer, its residual and whether
  // the answer was verified, and the farthest where the flash had none.
  struct SearchedEdge {
    double answered, residual, unanswered;
    bool verified;
  };
  // Its coldest and hottest, and whether any residual was positive or
  // negative.
  struct SearchedSpan {
    SearchedEdge coldest, hottest;
    bool positive, negative;
  };
  // Where every residual of the search had one sign: the side the set-point
  // lies on (`below` the coldest answer for a positive residual), that
  // side's edge and temperature bound, and whether temperatures without an
  // answer lie beyond the edge.
  struct OneSidedSearch {
    bool below;
    const SearchedEdge* edge;
    double bound;
    bool unansweredBeyond;
  };
  // The search's one side; none where residuals of both signs (or none) were met.
  std::optional<OneSidedSearch> oneSidedSearch_() const;
  // Where the next PT flash of searchTemperature_ starts: fresh after one
  // without an answer, else from a split's answer, or a single phase held
  // (while `holdSinglePhase`).
  PtStart searchStart_(bool lastConverged, bool holdSinglePhase) const;
  // The residual g (NaN: no answer) of a PT flash of searchTemperature_ at
  // T [K] noted; what was noted forgotten.
  void noteSearched_(double T, double g, bool verified);
  void forgetSearched_();
  // Where searchTemperature_ found no bracket, every residual of one sign
  // and its farthest answer on that side at the temperature bound or beside
  // temperatures without an answer: that answer verified by a fresh PT
  // flash where it was held, and true where its residual keeps the sign
  // (the bracket check then refuses without a second search).
  bool edgeVerifiedBeyond_();
  // The bracket check of PH and PS after searchTemperature_ failed. Where
  // every residual it met had one sign, the set-point lies beyond its
  // coldest answer (a positive residual) or its hottest. The residual grows
  // with T: where the answer at the temperature bound on that side has the
  // same sign, no temperature between the bounds meets the set-point. Where
  // the search met temperatures beyond that answer without one, or the
  // flash has none at the bound, the set-point lies beyond every answer
  // found. Either way failure_ says so, naming the bound, and true. Costs
  // at most one PT flash, at the bound.
  bool setPointBeyondBounds_();
  // The reason of the bracket check's refusal: the set-point lies `below`
  // (or above) the residual g of the answer at T [K], the bound's where
  // `atBound`, else the farthest answer, with none at `unanswered` [K]
  // (NaN: none at the bound).
  std::string beyondBoundsReason_(bool below, double T, double g, bool atBound,
                                  double unanswered) const;
  // Whether a split answer (two phases present) is stable: no trial phase
  // lies below the tangent plane of its vapour; true for a single phase.
  // The models stand at the answer afterwards.
  bool splitStable_();
  // Whether the answer is a split (two phases present) that passes the
  // verdict's stability test, which tests no trial phase then (see
  // splitFault_).
  bool splitInPlace_();
  // The stability test's fault of a split's phases (of a vapour-liquid
  // stream, the vapour denser than the liquid, or two alike phases), or
  // empty; `alike`: the two phases have one composition and density.
  std::string splitFault_(bool& alike);
  // The slope in T of the residual of PH or PS (`mode`) at the present
  // answer with its phases' amounts and compositions held: their heat
  // capacity over the set-point's scale [1/K]; 0 where it has none.
  double frozenSetPointSlope_(int mode);
  // With correlated K-values, at the present T: the vapour fraction that
  // meets the set-point of PH or PS, where it lowers that residual.
  void fractionBySetPoint_();
  // PH and PS of a feed of one fluid component (with correlated K-values or
  // K-value unknowns): where the set-point lies between its saturated liquid
  // and vapour, leaves the answer at the boiling point of the set pressure
  // (K = 1), the vapour fraction by the lever rule, and true.
  bool splitAtBoilingPoint_();
  // At the boiling point the T of the answer stands at: the vapour fraction
  // by the lever rule between all liquid and all vapour, and true; false
  // where the set-point lies outside the two-phase band.
  bool leverAtBoilingPoint_();
  // PT of a feed of one fluid component on two equation-of-state phases:
  // the phase its saturation temperature at the set pressure (equal
  // fugacities of the models) puts it in, on its root, the other held
  // absent; at or above the critical pressure the one root, named by
  // nameSinglePhase_'s rule. False where the feed has several components,
  // or T is the saturation temperature itself.
  bool seedOneComponent_();
  // The name of a single phase (alfa exactly 0 or 1) where one equation of
  // state stands for the vapour and the liquid: liquid where its reduced
  // density lies above the model's critical reduced density betac, vapour
  // otherwise, in every mode. Below the pseudo-critical temperature each
  // phase model's own side says as much; above it the vapour model holds
  // any density and this rule decides. A single phase under the other name
  // moves to this one's model (the state is the same) with the other held
  // absent; true where it moved.
  bool nameSinglePhase_();
  // The phase (0 or 1) that nameSinglePhase_'s rule names a single phase in
  // phase `present` at the stream's T and composition, or -1 where the
  // phases have no common equation of state (no choice of name).
  int ruleNames_(int present);
  // Whether the flash solves for alfa (no vapour fraction set) with a
  // split residual of its own.
  bool splitSolvedFor_() const;
  // Where alfa lies within the vanished fraction of a bound, on either side,
  // or a feed of one fluid component splits away from its boiling point
  // (K off 1): true at all vapour, false at all liquid; else none.
  std::optional<bool> vanishedToVapour_() const;
  // vanishedToVapour_ of a split the flash solves for, where no phase is
  // held absent yet; else none.
  std::optional<bool> newlyVanished_() const;
  // alfa set to its bound (1 all vapour, else 0), its seed kept.
  void pinAlfa_(bool allVapour);
  // Both phase models back on their corrected pressures (the seeds of one
  // component and nameSinglePhase_ put a phase on its model's own).
  void releaseOwnPressures_();
  // Places the density unknown of phase `phase` (0 or 1), of composition x
  // (summing to 1), at the root the fallback left its model on. A phase
  // `present` whose root lies beyond its unknown's bound, or where its
  // model's corrected pressure departs from its own (near the cricondenbar
  // and the critical point a vapour can be denser than its critical
  // density, a liquid lighter), follows its model's own pressure over the
  // whole range of densities: its type labels the root the fallback found,
  // as for a single phase (EosInterface::takeOwnPressure). Any other phase
  // keeps the corrected pressure and its bounds, inside which its density
  // is put.
  void placeDensity_(int phase, const std::vector<double>& x, bool present);
  // Holds phase `absent` (0 or 1) absent at the flash's present K-values
  // and its model's present reduced density (see above).
  void holdAbsent_(int absent);
  // Whether a phase has vanished (vanishedToVapour_) whose model has no
  // density root of its kind at the stream's T, P and that phase's
  // composition; for a phase held absent by the own flash, normalised or
  // as its free rows take its amounts.
  bool absentHasNoRoot_();
  // Whether a phase has vanished (vanishedToVapour_) whose K-values are 1
  // for every component the stream holds: a copy of the phase present (a
  // single phase above its mixture's critical line, whose stability test
  // found no other phase), whose equations have no other answer than the
  // present phase's own and, free, leave the split without a direction.
  bool absentCopiesPresent_() const;

  // The phase held absent (0 or 1), -1 for none; its K-values' logarithms
  // and reduced density.
  int absentPhase_ = -1;
  // Whether setFlash keeps the phase held absent (settleVanishedPhase).
  bool keepVanishedPhase_ = false;
  // The row of the Rachford-Rice residual in the last evaluation.
  int splitRow_ = -1;
  std::vector<double> absentLnK_;
  double absentBeta_ = 0.0;
  // Whether searchTemperature_ has run in this calculation (reset by setFlash).
  bool temperatureSearched_ = false;
  SearchedSpan searched_{};
  // Why the bracket check refused the set-point (noAnswerCode).
  std::string failure_;
  // Whether a PT flash of a search on T is under way: its set-point's
  // residual reads the models as the verdict's last evaluation leaves them.
  bool ptOfSearch_ = false;
  // The seed's test of its split for a liquid of another kind: at its
  // state and near its liquid, the answer's test takes its trial's distance.
  Vurex::Streams::ThirdPhaseTest seededThirdPhase_;
  // The stability test of the last PT seed in this calculation: the
  // verdict on a single-phase answer at its state takes the trials it ran.
  std::unique_ptr<Vurex::Streams::StabilityRecord> stabilityRecord_;
  // The storage of the seed's and the verdict's stability tests.
  std::unique_ptr<Vurex::Streams::FlashScratch> scratch_;

  // The dense Jacobian at the scaled x into J after the evaluation of f
  // there without derivatives; false, J untouched, where the split is not
  // the plain one (above).
  bool fillDenseJacobian_(const double* x, const double* f, JacobianMatrix& J);
  // Whether the flash's unknowns and phases are those of the dense
  // evaluation: a vapour and a liquid on equations of state (into eos),
  // T, P, their densities, alfa and the K-values in that order, no solid.
  bool denseLayout_(Phase::EosInterface* (&eos)[2]);
  // Whether the last evaluation took the plain split on two
  // equation-of-state phases: the next one at a point nearby (a Newton step, or the same
  // point with the Jacobian) mostly does so too, and only then is the
  // evaluation without derivatives worth its cost.
  bool plainBefore_();
  bool useDense_ = true;
  // Bit m set: a model declined the dense form in flash mode m, which is
  // then not tried again.
  unsigned declinedModes_ = 0;
  long denseJacobians_ = 0;
  std::unique_ptr<Vurex::Streams::DenseSplitResiduals> dense_;
  std::vector<double> denseZ_, denseK_; // its total composition and K-values
};

// ---- the four instances -----------------------------------------------------------------

template <>
struct StreamTwoNames<FlashVl> {
  static constexpr const char* typeName = "StreamVl";
  static constexpr const char* className = "StreamTwo<class FlashVl>";
};

template <>
struct StreamTwoNames<FlashVlT> {
  static constexpr const char* typeName = "StreamVlT";
  static constexpr const char* className = "StreamTwo<class FlashVlT>";
};

template <>
struct StreamTwoNames<FlashVlTx> {
  static constexpr const char* typeName = "StreamVlTx";
  static constexpr const char* className = "StreamTwo<class FlashVlTx>";
};

template <>
struct StreamTwoNames<FlashLlTx> {
  static constexpr const char* typeName = "StreamLlTx";
  static constexpr const char* className = "StreamTwo<class FlashLlTx>";
};

extern template class StreamTwoFluids<FlashVl, StreamTwoNames<FlashVl>>;
extern template class StreamTwoFluids<FlashVlT, StreamTwoNames<FlashVlT>>;
extern template class StreamTwoFluids<FlashVlTx, StreamTwoNames<FlashVlTx>>;
extern template class StreamTwoFluids<FlashLlTx, StreamTwoNames<FlashLlTx>>;
extern template class StreamTwo<FlashVl>;
extern template class StreamTwo<FlashVlT>;
extern template class StreamTwo<FlashVlTx>;
extern template class StreamTwo<FlashLlTx>;
