#pragma once
// Stream: the abstract material stream, an edge of the flowsheet graph
// between the outlet port of one unit and the inlet port of another.
//
// A stream holds what a user or a unit sets on it (temperature "T", pressure
// "P", the mass-balance option "flowoption" and the flash option
// "flashoption"), a total phase and its phases (up to one vapour, three
// liquid and nine solid phases, addressed by PhaseIndex), and the property
// half of the flash interface: totals, equation-of-state residuals and
// estimates. The concrete stream classes derive from Stream and from a flash
// class; their constructors size the phase vector, add the total phase and
// the phases through addPhase and finish with postconstruct_.
//
// Layout. The phases are child nodes owned by the stream; Tphase, phases_ and
// phasesmap only refer to them. A single-phase stream makes its total phase
// its only phase (position 0); a stream of several phases keeps a separate
// total phase, which has no phase type and so no phase index. The layout is
// fixed once construction ends.
//
// Calculation (go): flash mode and set-points from "flashoption" (a torn stream
// after its first calculation: PH, or PT without properties, with the
// flow-only balance of its total phase), balance of the total phase, estimate
// on the first calculation only, flash solution (in a simultaneous pass
// none: the split at the present unknowns instead), flash results back into
// "T" and "P", phase flows from the phase fractions, phase and total
// properties.
// Solver codes and convergence failures are recorded as the stream's warnings
// and errors, never thrown.
//
// Units: T K, P Pa, flows kmol/s or kg/s, molar enthalpy J/kmol, molar entropy
// J/(kmol*K), molar density kmol/m3, molar volume m3/kmol.

#include "vurex/core/EdgeBase.h"
#include "vurex/core/SolverNleInterface.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/phases/Mass.h"
#include "vurex/phases/StreamInterface.h"
#include "vurex/streams/FlashBase.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/utility/SmartEnum.h"

#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Phase {
class EosInterface;
class MassMolarProperties;
} // namespace Phase

class Stream : public EdgeBase, public virtual FlashBase, public StreamInterface {
 public:
  using FlashMode = Vurex::Utility::FlashMode;
  using MassBalanceMode = Vurex::Utility::MassBalanceMode;
  using PhaseType = Vurex::Utility::PhaseType;
  using PhaseIndex = Vurex::Utility::PhaseIndex;

  // The stream's own bounds on its flows and fractions (FlashTolerances).
  static constexpr double flowTolerance = FlashTolerances::zeroFlow;
  static constexpr double fractionTolerance = FlashTolerances::fractionSlack;
  static constexpr double zeroFlowFlash = FlashTolerances::zeroFlowFlash;

  // --- construction -----------------------------------------------------------------
  // The EdgeBase part, the members and the value items; with a store the
  // stored options replace the defaults before a derived constructor reads
  // them. Only concrete classes call it.
  Stream(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~Stream() override;

  // --- calculation --------------------------------------------------------------------
  // solutionMode: 0 automatic, 1 sequential, 2 simultaneous, 3 one pass; the
  // last two skip the solution and leave "NITER_NLEFlash", the messages and
  // the calculation count alone. level is not used.
  void go(int solutionMode, int level) override;
  // Pre-computation of ideal quantities on the first calculation; nothing here.
  virtual void precompute_isIdeal();
  // Why the present single-phase answer of a stream that can split is not
  // stable (a tangent-plane test with its phase models' fugacities), or
  // empty; here always empty. May move the phase models (their densities
  // and prepared states): `movedModels` tells whether it evaluated any.
  virtual std::string stabilityFault(bool& movedModels);
  // Whether stabilityFault tests anything (and so may move the models).
  virtual bool testsStability() const { return false; }
  // Whether the answer being judged is a fresh PT seed's, its unknowns set
  // rather than solved for (its caloric parts wait for the properties).
  bool judgesFreshSeed() const { return caloricPartsDeferred_; }
  // Whether each equation-of-state phase must stand on the density root of
  // its own kind (the least dense for a vapour, the densest for a liquid):
  // a phase that no equilibrium places, whose model may have roots of both
  // kinds at its state. The verdict holds it to that root.
  virtual bool holdsRootsOfTheirKind() const { return false; }
  // Whether the last calculation's flash needed the fallback path.
  bool flashRescued() const { return flashRescued_; }
  // Copies the other stream's object data by tag (Object::operator=); both
  // are the same for every stream. A derived stream keeps operator= visible
  // beside its own implicit copy assignment with `using Stream::operator=`.
  virtual Stream& assign(const Stream& other);
  virtual Stream& operator=(const Stream& other);
  // The stream's mass-balance mode; every phase has the same.
  virtual MassBalanceMode representation() const = 0;
  // Set-points for mode fm from "P", "T" and the total phase's properties;
  // fm 0 takes the mode named by "flashoption". A mode given by number is
  // written into "flashoption" once the flash has accepted it. PA, SA and
  // unknown modes raise ErrorSmartEnum "Flash mode".
  virtual void setFlash(FlashMode fm);
  // Nothing here.
  virtual void estimateFlash();
  // The flash results back into "T" and "P" by flash mode: PT nothing; PA, PH,
  // PS "T"; RT "P"; RH, SA both. ErrorSmartEnum "Flash mode" outside 1..7.
  virtual void updateFlash();

  // --- checks of a final state ------------------------------------------------------------
  // The checks a stream's answer gets whatever solved it (its own flash, the
  // unit it leaves, a flowsheet's simultaneous solve), for a stream that
  // flows: the state of a single phase (checkPhaseState) and the ranges of
  // validity of its phases' models (checkModelRange). Every sequential
  // flash that converges ends with it; a unit calls it on its outlets among
  // the checks of its answer, a flowsheet on its streams at the answer of
  // its simultaneous solve.
  void checkFinalState();
  // Records, in place of the one this check recorded before, the warning
  // of a state that is not its phase's (phaseStateWarning_), or drops it
  // when the state is its phase's again or one where a flowing phase's
  // model means nothing; records it again where the messages were cleared
  // since. Traced once for each state it names.
  void checkPhaseState();
  // The warning checkPhaseState recorded last ("" none).
  const std::string& phaseStateMessage() const { return phaseStateMessage_; }
  // Records, in place of the one this check recorded before, the warning of
  // a state outside the range of validity of the model of a phase that
  // flows (Phase::Generic::Interface::validityRanges) or outside the
  // flash's temperature range, which is every model's, naming the state,
  // the model and the range; drops it when the state lies inside again.
  void checkModelRange();
  // The warning checkModelRange recorded last ("" none).
  const std::string& modelRangeMessage() const { return modelRangeMessage_; }
  // The same message where the model stands on nothing at the final state
  // (Phase::ValidityRange::meaningless): an answer there means nothing, an
  // error of the unit that made it; "" otherwise, and for a stream that
  // does not flow or makes an estimate.
  std::string meaninglessState() const;
  // Where the stream flows and its flash's answer fails its verdict, or
  // holds a state where its model means nothing: why no state of its model
  // meets its set-points, as its own flash finds it afresh; none where that
  // flash meets them or fails for another reason. A searched temperature
  // (PH, PS, ...) starts first where a new stream's does, whatever state a
  // solve left: the cause is then the same on every route. It is the
  // fallback's finding that the set-points have no answer (a PH or PS
  // set-point beyond what the model reaches between the temperature
  // bounds), else, where the set-point lies beyond what a stream of one
  // equation-of-state phase holds where its root of its kind ends, that
  // phase without its root just beyond (whereTheRootEnds_), else a phase
  // whose model has no root of its kind where that flash ends, else one on
  // a root of another kind there. Where that
  // flash fails naming none of these, the flash from the
  // state the stream stood on names the cause: the same findings, else a
  // phase without a root of its kind where the stream stood (a solve that
  // stopped short of an answer stopped there), or at the given temperature
  // of PT and RT (FlashVerdict::stateWithoutRoot); and, beside it, the
  // first range of validity of a flowing phase's model that the state lies
  // outside (checkModelRange's words), as the failed flash names it. Each
  // cause worded as the flash's failure, "in stream" and the stream's full
  // tag. The stream's numbers, the start of its next flash and its messages
  // are put back: a unit whose solve failed records them beside its
  // solver's own account, and the stream's next flash is the one it would
  // have been.
  std::vector<std::string> unreachableState();
  // While it lives, the stream's flashes make an estimate (the start of a
  // tear, set before any calculation), which checkFinalState leaves alone:
  // its warnings belong to the calculation that ends somewhere.
  class Estimating {
   public:
    explicit Estimating(Stream& stream) : stream_(stream), was_(stream.estimating_) {
      stream.estimating_ = true;
    }
    ~Estimating() { stream_.estimating_ = was_; }
    Estimating(const Estimating&) = delete;
    Estimating& operator=(const Estimating&) = delete;

   private:
    Stream& stream_;
    bool was_;
  };
  // At the answer of a solve that holds this stream's flash among its own
  // equations: a phase within the vanished fraction of nothing is removed
  // and the one left named, as the stream's own flash ends, and held absent
  // through the solve that follows, which then leaves its fraction at
  // exactly nothing; true where the unknowns moved (the enclosing solve then
  // solves again from them). Here: nothing to remove.
  virtual bool settleVanishedPhase() { return false; }
  // The same at the answer of a solve of this stream's flash alone (a
  // unit's own): only where the phase left sits under the other name than
  // the rule for a single phase gives it, so that every route leaves the
  // state under one name. Here: none to rename.
  virtual bool settleMisnamedPhase() { return false; }
  // The end of the solve that follows settleVanishedPhase: the next
  // set-up of the flash forgets the phase held absent.
  virtual void releaseVanishedPhase() {}
  // Before a solve that holds this stream's flash among its own equations:
  // a stream whose flash ended in one phase where the other cannot be (one
  // fluid component off its saturation, or an absent phase whose model has
  // no root of its kind) holds the other absent through that solve (until
  // releaseVanishedPhase), as the one-phase kind of the phase present
  // would; true where it holds one. Here: none to hold.
  virtual bool holdLonePhase() { return false; }
  // Whether the stream holds one fluid component and nothing else: in two
  // phases its pressure alone sets its temperature, whatever its enthalpy.
  bool holdsOneFluidComponent() const;
  // A copy of `source`'s flash unknowns holds absent the phase `source`
  // holds so after settleVanishedPhase. Here: none to hold.
  virtual void carryVanishedPhase(const Stream& /*source*/) {}

  // --- Model ----------------------------------------------------------------------------
  int category() const override; // 2: stream
  // The count of its calculations (whether the next flash starts afresh),
  // and where a flash that does not starts: the values of the flash's
  // unknowns, their ranges and whether each equation of state takes its
  // own pressure.
  void takeCalculationStart(std::vector<double>& numbers) override;
  void restoreCalculationStart(const double* numbers, std::size_t count) override;
  // "Tphase.mdot = <value>: a negative flow" for a negative total flow.
  std::string unsoundStart() const override;
  // go (1, level); what it raises becomes the stream's error, and the
  // stream keeps its numbers from before.
  void calculate(int level) override;
  void setup() override;
  // "P" and "T" into the flash, then every phase of phases_ in position order.
  void initializeNonPersistents() override;

  // --- StreamInterface ------------------------------------------------------------------
  const std::vector<Phase::Mass*>& phases() const override;
  // The flash's fraction for the phase's index (not its "fraction" item).
  Vurex::Value phaseFraction(Phase::Mass* phase) override;

  // --- property half of the flash ---------------------------------------------------------
  // Each works on the flash's iterate (T_, P_, X and Fraction of each phase);
  // only phases with a property model and a positive fraction contribute.
  // Sum of fraction times the phase's molar enthalpy [J/kmol].
  const Vurex::Value& calculateTotalH() override;
  // Sum of fraction times the phase's molar entropy [J/(kmol*K)].
  const Vurex::Value& calculateTotalS() override;
  // The first property model's formation part of the feed's totals.
  Vurex::Value formationEnthalpy() override;
  Vurex::Value formationEntropy() override;
  // 1 / sum of fraction over molar density [kmol/m3].
  const Vurex::Value& calculateTotalRho() override;
  // The vapour's pressure in the volume per mole of stream that the other
  // phases leave it [Pa]; without a vapour phase see condensedPressure_;
  // with a vapour phase without a property model, 0.01 R T_ / V.
  const Vurex::Value& calculateTotalP(const Vurex::Value& rho) override;
  void prepare_residuals() override;
  // One residual per equation-of-state or water-model phase from `offset`
  // on: its pressure relative to Pset_; in RH and RT the first is the density
  // set-point's residual and the others are relative to P_. Returns the count.
  int calculateResidualsEos(std::vector<Vurex::Value>& residuals, int offset) override;
  // Initial reduced densities of the equation-of-state and water-model
  // phases at P, T.
  void estimateEos(const Vurex::Value& P, const Vurex::Value& T) override;
  // Mole-fraction-weighted enthalpy of vaporisation of the non-solid
  // components of the total phase at T [J/kmol].
  Vurex::Value dhvl(const Vurex::Value& T);

  // --- mass balances ------------------------------------------------------------------
  // updateFlash, calculateXnoFlash, then the properties of the phases (with
  // more than one) and of the total phase (keeping its enthalpy when torn).
  void calculateX(MassBalanceMode mode);
  // Balance of the total phase, then each phase's flow from its fraction; the
  // last phase takes the rest of the fractions. Failed checks are recorded.
  void calculateXnoFlash(MassBalanceMode mode);
  // Clears the total phase's composition for the mode named by "flowoption".
  void clearComposition();
  // Mixes rhs in: the lower pressure, and rhs's total phase when it flows.
  Stream& operator+=(const Stream& rhs);
  // Scales every flow by the dimensionless factor.
  Stream& operator*=(const Vurex::Value& factor);

  // --- layout -------------------------------------------------------------------------
  // The phase with that index, or null.
  Phase::Mass* findPhase(PhaseIndex index);
  // Its position in phases_, or -1.
  int findPhaseIndex(PhaseIndex index);
  int nphases() const;
  // Index and type of the phase at position i < nphases() (unchecked).
  PhaseIndex phaseIndex(int i) const;
  PhaseType phaseType(int i) const;
  // Puts the whole stream into the phase `index` (fraction 1, the total
  // composition) and empties the others. An index no phase carries raises
  // ErrorBrowsing and changes nothing.
  void setphase(PhaseIndex index);
  Phase::Mass* totalPhase() const { return Tphase; }
  // The total phase with its properties (temperature, enthalpy, entropy ...):
  // null where it carries flows only (a simple stream).
  Phase::MassMolarProperties* totalProperties() const;
  // The same where they are needed: a total phase without them raises
  // ErrorDynamicCast naming `caller`.
  Phase::MassMolarProperties& totalProperties(const char* caller) const;
  const std::map<PhaseIndex, int>& phasesMap() const { return phasesmap; }
  // Registers the five value items again (a clone, after the object copy).
  void registerItems();

  // --- value items ----------------------------------------------------------------------
  // , K, output
  Quantity temperature{this, "T", "Temperature", 298.15, "K", Role::output};
  // , Pa, output
  Quantity pressure{this, "P", "Pressure", 101325.0, "Pa", Role::output};
  Integer niterFlash{this, "NITER_NLEFlash", "Number of iterations for Flash", -1};
  // a MassBalanceMode name
  String VUREX_ITEM(flowoption, "Feed stream flow configuration", "Nx");
  // a FlashMode name
  String VUREX_ITEM(flashoption, "Feed stream Flash configuration", "PT");

 protected:
  // --- what the concrete constructors call ------------------------------------------------
  // Creates (without a store) or finds (restoring) the child phase `tag` and
  // enters it at position `index` of phases_ by its phase type. A child that
  // is no Phase::Mass raises ErrorDynamicCast; a broken layout (a second
  // vapour, a fourth liquid, a tenth solid, a position outside phases_, a
  // representation other than the stream's) raises ErrorRunTime naming the
  // condition. A phase without a vapour, liquid or solid type (a separate
  // total phase, index -1) is not entered.
  Phase::Mass* addPhase(const std::string& type, const std::string& tag,
                        const std::string& description, int index, Persistency* store);
  // Hands the reduced densities of the equation-of-state phases and of the
  // water-model phases (delta: vapour [0, 1], liquid [1, 4], other [0, 4]),
  // with their bounds by reference, to the flash, each water delta started
  // at the estimate for the flash's P_ and T_; a negative id also sets
  // every phase's fraction to 1/n.
  void postconstruct_(int id);

  // The code a fallback leaves where it finds that the set-points have no
  // answer (its solverMessage says why): no whole solve follows it, nor a
  // verdict on what the attempts left.
  static constexpr int noAnswerCode = 9001;
  // The fallback after a first attempt whose answer failed its verdict:
  // false when the stream has none; otherwise true, with the code of its
  // last solve (or noAnswerCode) in `code`. Here: none.
  virtual bool rescueFlash_(int& code);
  // Whether a failed first attempt in the present flash mode has a fallback
  // behind it (rescueFlash_): the first attempt then ends as soon as it
  // stops converging. Here: none.
  virtual bool hasFlashFallback_() const;
  // Runs `judgement`, a verdict on the present answer with the Newton steps
  // that polish it. Here as it is; a stream whose answers the scaling's
  // round trip would move past the tolerances runs it at its unknowns
  // exactly as they are.
  virtual void judgeAnswer_(const std::function<void()>& judgement);
  // The phase whose pressure row the stream replaces by a row of its own
  // (a phase held absent at its density), or null. Here: none.
  virtual const Phase::Mass* phaseOffItsPressureRow_() const { return nullptr; }
  // The pipeline's polish of an answer after its verdict: polishFlash_. A
  // stream that pins or clips a vanished phase's fraction itself takes a
  // converged answer as it stands.
  virtual void polishAnswer_(FlashVerdict& verdict);
  // The start of a flash with no previous answer in place of the Newton
  // solve's first attempt (which then only polishes it): true where the
  // stream has placed one. Here: none.
  virtual bool seedFreshFlash_();
  // Whether seedFreshFlash_ places a start in the present flash mode. Such a
  // stream tries the seed before its ideal pre-solve, which a seed that
  // passes its verdict does not need. Here: none.
  virtual bool seedsFreshFlash_() const { return false; }
  // What a fresh stream sets up before its seed: the estimate. A seed that
  // places every unknown and phase model itself needs none of it.
  virtual void prepareSeed_();
  // One Newton step of the core solver from the unknowns' present values,
  // halved while it does not lower the largest residual: that residual
  // after the step, or none with the unknowns put back where no halving
  // lowered it or the Jacobian is singular. A held unknown stays where it
  // is, its row of the Jacobian the unknown's unit row.
  std::optional<double> polishStep_(SolverNleInterface::HeldUnknown held = {});
  // Newton steps while each brings the largest residual down, as long as
  // the verdict fails; the verdict is renewed after each.
  void polishFlash_(FlashVerdict& verdict);
  // A converged answer whose vanished phase's fraction ends beyond its bound
  // (within the verdict's tolerance) would count that phase with a negative
  // share: the fraction is pinned to the bound and the other unknowns get a
  // Newton step with it held there. False where there is nothing to pin.
  virtual bool pinVanishedPhase_() { return false; }
  // The warning of a state that is not the stream's phase's, "" when it is
  // (or the stream cannot tell). Here: "".
  virtual std::string phaseStateWarning_() { return {}; }

  std::map<PhaseIndex, int> phasesmap; // phase index -> position in phases_
  Vurex::Value Pideal_;                // Pa
  Vurex::Value H_;                     // J/kmol
  Vurex::Value S_;                     // J/(kmol*K)
  Vurex::Value vTotal_;                // m3/kmol
  Vurex::Value rhoTotal_;              // kmol/m3
  int vphases_ = 0;
  int lphases_ = 0;
  int sphases_ = 0;
  bool flashRescued_ = false;
  // While set, an evaluation of the residuals leaves the phase models'
  // caloric parts (residual enthalpy, entropy and heat capacity) as they
  // are: the verdict on a fresh PT answer reads none of them, and the
  // properties that end go() form them once, at the answer.
  bool caloricPartsDeferred_ = false;
  Phase::Mass* Tphase = nullptr;     // the total phase, not owned
  std::vector<Phase::Mass*> phases_; // the phases by position, not owned

 private:
  std::string phaseStateMessage_;
  std::string modelRangeMessage_;
  // The last flash's fallback finding that its set-points have no answer
  // (its solverMessage of noAnswerCode), "" where it found none.
  std::string unanswered_;
  bool estimating_ = false;
  // The first range of validity of a flowing phase's model the state lies
  // outside, as checkModelRange words it, and whether the state means
  // nothing there; an empty message where it lies inside every one.
  struct ModelRangeFinding {
    std::string message;
    bool meaningless = false;
  };
  ModelRangeFinding modelRangeFinding_() const;
  // Records, after a flash that failed its verdict, the verdict's
  // `verdictMessage` ("" none) and the error naming why where one is found:
  // a phase's missing root of its kind (FlashVerdict::missingRoot), a state
  // outside a model's range of validity or the flash's temperature range,
  // which replaces the verdict's message.
  void nameFailureCause_(const std::string& verdictMessage);
  // How the stream's flash from a fresh start ends: whether it failed, and
  // the cause it finds (the fallback's finding that the set-points have no
  // answer, else, with `rootAtEnd`, where the phase's root of its kind ends
  // short of the set-point (whereTheRootEnds_), else a phase without a root
  // of its kind where it ends, else one on a root it cannot hold there
  // (FlashVerdict::rootFault); "" none). A flash that throws fails without
  // a cause.
  struct FreshFlashEnd {
    bool failed = true;
    std::string cause;
  };
  FreshFlashEnd freshFlashCause_(bool rootAtEnd);
  // Where the PH or PS flash of a stream of one equation-of-state phase
  // failed, ending where its phase has no root of its kind or on a root the
  // phase cannot hold (its Newton steps carried the density onto the
  // unstable branch): that phase without its root of its kind just beyond
  // the temperature where that root ends at the set pressure (below it for
  // a vapour, above it for a liquid), as FlashVerdict::phaseWithoutRoot
  // words it, where the set-point lies beyond what the phase holds there;
  // "" where not. Leaves the flash's unknowns moved: the caller puts them
  // back.
  std::string whereTheRootEnds_();
  // unreachableState's causes from the stream's own state: its fresh
  // flash's, else a phase without a root of its kind where the stream stood
  // (at the given temperature of PT and RT); and, where that flash fails,
  // the range its state lies outside.
  std::vector<std::string> causeFromWhereItStood_();
  // Whether the stream's state is one to check: it flows and is no estimate.
  bool hasFinalState_() const;
  // Records `message` among the warnings in place of `recorded`, the one a
  // check recorded before, or drops that one where `message` is empty;
  // records it again where the messages were cleared since. Traced once for
  // each state it names, under `check`.
  void recordInPlace_(std::string& recorded, std::string message, const char* check);
  // calculateTotalP of a stream without a vapour phase, V the volume per
  // mole of stream its condensed phases leave at the total density rho: the
  // pressure of the first phase with an equation of state (or the water
  // model) at its density unknown, else P_ - 101325 Pa * rho V.
  const Vurex::Value& condensedPressure_(const Vurex::Value& rho, const Vurex::Value& V);
  // The balance mode of a calculation: the flow-only mode of the total
  // phase's representation when torn, else the one "flowoption" names.
  MassBalanceMode balanceMode_(bool cut) const;
  // The steps of go. The flash mode of a calculation: a torn stream's PH
  // (PT without properties), else the one "flashoption" names.
  void setFlashOfCalculation_(bool cut);
  // The verdict on the present answer, polished where it fails.
  void judgeAndPolish_(FlashVerdict& verdict);
  // The start of a stream with no previous answer: the estimate, the seed
  // first where `seedFirst`, else (or where it fails) the ideal pre-solve
  // and the seed once more; true where a seed passed its verdict.
  bool startFresh_(bool seedFirst, FlashVerdict& verdict);
  // The verdict on the first attempt, which ended with `code`; where it
  // fails, the fallback, and after a stall the whole solve, each judged in
  // turn (their code in `code`). True where the first attempt passed.
  bool judgeFirstAttempt_(int& code, FlashVerdict& verdict);
  // A failed answer whose densities miss their models' roots put on them
  // (FlashVerdict::missedRoots) and judged there as they stand, without the
  // scaling's round trip; where that verdict fails too, the answer as it
  // was.
  void settleOnRoots_(FlashVerdict& verdict);
  // The solver's code and the verdict as warnings or errors; a converged
  // answer's phase state checked (with flow) and the calculation counted.
  void reportFlash_(int code, bool firstAttemptPassed, const FlashVerdict& verdict, bool zeroFlow);
};

// Makes the outlet's total phase the sum of the inlets' total phases (inlets
// without flow skipped: beside an inlet with flow, also those within
// flowTolerance of zero) and returns in P the lowest pressure and in T the
// mass-flow-weighted mean temperature of the inlets taken; with no flow at
// all 298.15 K and 101325 Pa. The outlet's "T", "P", phases and options are
// left alone. verbosity is the calling unit's own. Every edge must be a
// Stream (ErrorDynamicCast) of the outlet's representation (ErrorRunTime).
void gather(int verbosity, EdgeBase* out, const std::vector<EdgeBase*>& inlets, Vurex::Value& P,
            Vurex::Value& T);
