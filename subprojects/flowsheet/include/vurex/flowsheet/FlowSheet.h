#pragma once
// FlowSheet: the generic flowsheet, base of every case flowsheet, composite
// unit and membrane cascade. It owns unit operations (vertices) and streams
// (edges) as children, joins them by named ports, tears recycle streams into
// cut pairs, and is itself a unit with the external ports "in1", "in2" ...
// and "out1", "out2" ..., so that it can sit inside another flowsheet.
//
// Every flowsheet has the two Terminator units "source" and "sink". A stream
// that leaves "source" at port "out<k>" is the flowsheet's external inlet
// "in<k>" (0-based inlet k - 1); one that reaches "sink" at "in<k>" is its
// external outlet "out<k>".
//
// Invariants of a built flowsheet: every unit child is a vertex of its graph,
// every stream child exactly one edge under its own tag from the vertex named
// by its "fromTAG" to the vertex named by its "toTAG", and the graph holds no
// other edge. A cut of the stream s is s itself, now running from its former
// source unit to "sink" with "cutdest" s + "bis", and the stream s + "bis" of
// the same type, from "source" to s's former destination unit and port, with
// "cutsource" s; the CutPair of the cut is kept under s.
//
// Contract for derived flowsheets: the constructor passes its arguments on
// and, only without a store, adds its units (addUnit) and then its streams
// (addStream); feeds come from "source" at port "out", products go to "sink"
// at port "in". A restored flowsheet gets its children from the store and
// rebuilds its graph and external connections itself. The derived class
// supplies pre, post and makeUserEquations and tears its recycles with addCut
// in its setup before calling FlowSheet::setup.
//
// A unit type whose registered class is that of the flowsheet or of one of
// its ancestors would nest without end: addUnit refuses it with ErrorRunTime
// "recursive unit type <type>".

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vurex/core/ObjectiveNleAdFlowsheet.h"
#include "vurex/core/VertexBase.h"
#include "vurex/flowsheet/SequentialAssembly.h"
#include "vurex/persistency/DerivedNumbers.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/Type.h"
#include "vurex/units/Connectivity.h"

class SolverNleRecipes;

class FlowSheet : public virtual VertexBase,
                  public SequentialAssembly,
                  public ObjectiveNleAdFlowsheet,
                  public Connectivity {
 public:
  class Private;

  // --- construction ----------------------------------------------------------------
  // Without a store: the terminators "source" and "sink". With a store: the
  // stored options, then the graph and the external connections rebuilt
  // from the restored children.
  FlowSheet(Defaults defaults, int id, Persistency* store, Node* parent, Node* root);
  ~FlowSheet() override;

  // --- what derived flowsheets supply ---------------------------------------------------
  // Prepares the units' inputs before every sequential pass.
  virtual void pre(int solutionMode, unsigned level) = 0;
  // Computes the results after every sequential pass.
  virtual void post(int solutionMode, unsigned level) = 0;
  // Adds the flowsheet's own assignments after those of the cuts.
  virtual void makeUserEquations(AssignmentPosition& position) = 0;
  // Maximum number of sequential iterations (5).
  virtual int sequential() const;
  // Whether the simultaneous mode is allowed (true).
  virtual bool supportsSimultaneous() const;
  // How often an unconverged simultaneous solve goes on from where it
  // stopped, with steps down to the round-off (0).
  virtual int roundOffRetries() const;
  // Whether a simultaneous solve that fails is tried again from its start
  // with the logarithms of the torn component flows as unknowns (false).
  virtual bool retriesWithLogarithmicFlows() const;
  // Whether a converged simultaneous solve goes on with the residual of
  // every torn component flow (here and in the flowsheets within) taken
  // relative to that flow, so that a trace far below the main flows closes
  // as tightly as they do; where that fails, the answer closed in kmol/s
  // stands with a warning (false: in kmol/s only).
  virtual bool closesTornFlowsRelatively() const;
  // Whether sequential passes that no simultaneous solve follows (the
  // flowsheet's own go as a unit) end only once every assignment has also
  // closed to FlowSheetSolveTolerances::tornStreamClosure of its own size,
  // within FlowSheetSolveTolerances::relativeClosurePasses passes: the
  // error seqErr weighs a change of a small value as little as its
  // round-off (false: seqErr alone, within sequential() passes).
  virtual bool closesAssignmentsRelatively() const;
  // The inputs of its parts that the flowsheet sets itself from its own
  // before every pass (a module's share of its area on each stage): numbers
  // it derives, which the case's record keeps beside the left sides of its
  // derivations (none).
  virtual std::vector<const Vurex::Value*> numbersSetOnParts();

  // --- building ------------------------------------------------------------------------
  // Creates a unit child of the registered type and adds it to the graph.
  void addUnit(std::string type, Defaults defaults);
  // Creates a stream child of the registered type and joins it from port
  // `fromPort` of unit `fromTag` to port `toPort` of unit `toTag` (synonyms
  // translated, bare "out" and "in" completed); a stream from "source" or to
  // "sink" becomes an external inlet or outlet.
  void addStream(std::string type, Defaults defaults, std::string fromTag, std::string fromPort,
                 std::string toTag, std::string toPort);
  // Tears the stream s into s (to "sink") and s + "bis" (from "source").
  void addCut(std::string s);
  // Joins the two halves of the cut of s again into s.
  void removeCut(std::string s);
  // Re-creates the cut records of a restored flowsheet from the streams whose
  // "cutsource" is set, and of its embedded flowsheets.
  void restoreCuts();

  // --- external connections ----------------------------------------------------------
  // Binds the internal stream `streamTag` to the external inlet (outlet)
  // `port`; each binding adds one to maxNIn (maxNOut).
  void setInputConnection(std::string port, std::string streamTag);
  void setOutputConnection(std::string port, std::string streamTag);
  // The 0-based external inlet index of a stream bound to an inlet.
  int inletConnection(std::string streamTag);
  // The 0-based index of "in<k>" or "out<k>" (k read as atoi reads it).
  int inletIdFromPort(std::string port);
  int outletIdFromPort(std::string port);

  // --- Model -----------------------------------------------------------------------------
  int category() const override; // 4: flowsheet
  void calculate(int level) override;
  // Every model child, in ascending tag order.
  void setup() override;
  void initializeNonPersistents() override;
  // The flowsheet's own objective.
  ObjectiveNleAd* objective() override;
  bool printSvg(const std::string& fileName, bool tiny, bool raster, unsigned offset) override;

  // --- VertexBase -----------------------------------------------------------------------
  void evaluate(int solutionMode, unsigned level) override;
  bool check() override;
  Vurex::Value massBalance() override;
  Vurex::Value energyBalance() override;
  // A case's balance is its feeds (streams leaving "source") minus its
  // products (streams reaching "sink"), cut streams left out; an embedded
  // flowsheet's that of its outer streams, as for any unit. A case
  // recomputes it after each calculation.
  void calculateBalance() override;
  // A flowsheet within another is a unit like any other: its feeds against
  // its products (cut streams left out), with the heat its units give up to
  // the surroundings; traced and warned about when negative, naming the
  // units that have warned of their own generation (a selector or
  // multiplier inside, which discards or makes flows, would upset it). A
  // case is no unit: nothing here, its units judge themselves.
  void checkSecondLaw() override;
  // The heat its units give up, each at its own temperature.
  void addHeatRejected(Vurex::Units::EntropyAccount& account) const override;

  // --- ObjectiveNleAdFlowsheet ----------------------------------------------------------
  void calculateResidualsLocal() override;
  void setup_of() override;

  // --- solution -------------------------------------------------------------------------
  // (Re)builds the assignments of the cuts (pressure, enthalpy, component
  // flows, in ascending cut order) and then the user assignments, from
  // `position`; brings "enableAssignment" to one entry per assignment.
  void makeSequentialAssembly(AssignmentPosition& position);
  // Builds the assignments (their left sides lose the input flag; a
  // solver's start the store kept as an input is refused where no part could
  // take it) and, for a flowsheet calculated before, works the derivations
  // out from the present inputs along their chains: where a part refuses
  // one derived value, every left side takes its derived value at once;
  // otherwise they keep the last answer's, for the solve to move. Then the
  // same for its parts.
  void deriveInputs() override;
  // On the case (the root flowsheet): what it derived from its inputs as the
  // store records it (PersistencyOdbc::readDerived), not yet checked. At the
  // next deriveInputs a derived number that the case holds otherwise was
  // edited in the store and is refused. None once the case's derived numbers
  // passed that check (from then on they are the case's own), and for a case
  // the store holds no record of, whose derived numbers are derived again
  // without a question.
  const std::optional<DerivedNumbers>& derivedRecord() const { return derivedRecord_; }
  void setDerivedRecord(std::optional<DerivedNumbers> record) {
    derivedRecord_ = std::move(record);
  }
  // "enableAssignment" entry of the assignment at `position` is 1.
  bool isAssignmentEnabled(AssignmentPosition position) override;
  // The index of the first user assignment (those of the cuts come first),
  // as the last makeSequentialAssembly found it.
  std::size_t firstUserAssignment() const { return firstUserAssignment_; }
  // Number of residuals the last calculateResidualsLocal wrote.
  int residualsWritten() const { return residualsWritten_; }

  // --- graph ---------------------------------------------------------------------------
  void printDot(const std::string& fileName, int offset);
  bool isDag();

  // --- value items ----------------------------------------------------------------------
  // 1 = assignment enabled
  IntegerVector VUREX_ITEM(enableAssignment, "Enable Assignment", 0, 1);
  // -1 until solved
  Integer VUREX_ITEM(NITER, "Number of iterations for flowsheet cuts convergence", -1);
  // sequential tolerance
  Quantity VUREX_ITEM(seqTol, "Tolerance for sequential modular mode", 1e-6, "", Role::none,
                      Range::positive);
  // current sequential error
  Quantity VUREX_ITEM(seqErr, "Current error for sequential modular mode", 1e-6, "",
                      Role::calculated);

 protected:
  // The graph bookkeeping, the solver and the external connection maps.
  Private& bookkeeping() { return *private_; }
  const Private& bookkeeping() const { return *private_; }

 private:
  // ErrorRunTime from `refuser` when the class registered for `type` is the
  // one this flowsheet or an ancestor flowsheet was made as.
  void refuseRecursiveType_(const std::string& type) const;

  std::unique_ptr<Private> private_;
  // The creator the factory made this flowsheet with (null when constructed
  // directly).
  NodeCreator madeBy_ = nullptr;
  int residualsWritten_ = 0;
  // The position of the first user assignment (those of the cuts come
  // first), as the last makeSequentialAssembly found it.
  std::size_t firstUserAssignment_ = 0;
  std::optional<DerivedNumbers> derivedRecord_;
  // Set by calculate for a flowsheet calculated before, consumed by go.
  bool rederivePending_ = false;
  // Each enabled user assignment's left side takes its right side, worked
  // out from the present numbers: what a user equation derives from inputs
  // (a permeance from a selectivity, a module's area from a total) follows
  // an input changed since the last calculation, before any pass or solve.
  void rederiveUserAssignments_();
  // An error of the unit or stream that holds the left side of
  // `assignment`, a solver's start that the store keeps as an input, where
  // the input check refuses its number: in the words "new" gives for a
  // number given there ("COMPR.P = 0: not an input: the case derives it
  // from ..."), as no part could start from it.
  void refuseStart_(const Assignment& assignment);
  // An error of the unit or stream that holds the left side of each of the
  // flowsheet's derivations whose number differs from the one the case's
  // record holds for it (derivedRecord: edited in the store), in the
  // words "new" gives ("GM3.A = 10: not an input: the case derives it from
  // k3 * A (Area of module III)"); whether there was any.
  bool refuseEditedDerivations_();
  // deriveInputs for the flowsheet's own assignments, traced as `self`.
  void deriveOwnInputs_(const char* self);
  // Whether the torn component flows' residuals are relative to the flows
  // (set by the enclosing solve, see closesTornFlowsRelatively).
  bool tornFlowsRelative_ = false;
  // The loops of the two solution modes of go.
  void solveSequentially_(int level);
  void solveSimultaneously_(int level);
  // Whether a simultaneous solve of this flowsheet, or of an enclosing one
  // that includes its equations, follows the sequential passes now running:
  // their shortfall is then that solve's starting point, not a failure.
  bool simultaneousSolveFollows_() const;
  // Whether a unit of this flowsheet (not its source or sink) has never
  // been calculated.
  bool holdsUncalculatedUnit_() const;
  // The sequential pre-computation of a simultaneous solve: its passes, or
  // one pass where `onePass`. Whether it leaves a solve to run: a unit fed
  // a state its stream's model refuses calculated nothing in the pass.
  bool precompute_(unsigned level, bool onePass);
  // The simultaneous solve from the present unknowns, retried once with a
  // monotone line search when it fails; returns the solver's result code.
  int solveFromStart_(SolverNleRecipes& solver, unsigned level);
  // solveFromStart_, then as many round-off retries as the flowsheet asks
  // for while unconverged; adds the solver's iterations to `iterations`.
  int solveToRoundOff_(SolverNleRecipes& solver, unsigned level, int& iterations);
  struct LargestResidual;
  // Where the solve from `start` left no answer: again with the phases held
  // absent in `held` that the failure concerns set free (also where the
  // answer fails a stream's verdict; releaseHeldPhasesAtFault_), from the
  // answer reached with their own flashes there (reflashAtTheirStates_),
  // else from `start`, or where none is let go (a feed's held phase is
  // never at fault) from the units' own answers (solveFromOwnAnswers_);
  // then with logarithmic component flows if the flowsheet retries so. The
  // largest scaled residual at the end; `r` the last solver result code.
  LargestResidual retryFromStart_(SolverNleRecipes& solver, unsigned level,
                                  const std::vector<Stream*>& held,
                                  const std::vector<double>& start, int& iterations, int& r);
  // From a converged answer, the solve again with the torn component flows
  // closed relative to themselves; false (the answer before restored, with
  // a warning) where that does not converge. `largest` is the verdict's.
  bool closeTornFlowsRelatively_(SolverNleRecipes& solver, unsigned level, int& iterations,
                                 LargestResidual& largest);
  // From a converged answer whose last Newton steps shrank by halves (a root
  // the residuals only touch, met linearly, where the residual tolerance
  // stops the solve short of it by the square root of that tolerance): the
  // point those steps lead to, kept where the residuals there are within
  // the verdict's tolerance and none larger than at the answer; `largest`
  // follows the point kept.
  void closeTouchedRoot_(SolverNleRecipes& solver, LargestResidual& largest);
  // From a converged answer: a phase the answer holds within the vanished
  // fraction of nothing is removed and the one left named, as a stream's own
  // flash ends, and where any moved the flowsheet is solved again with the
  // removed phases held absent; false (with an error) where that does not
  // converge.
  bool solveWithVanishedPhasesRemoved_(SolverNleRecipes& solver, unsigned level, int& iterations);
  // After a failed solve: the error `failure`, quoting the solve's
  // `largest` residual but where a model means nothing; each unit of the
  // tree whose outlet stopped where its model means nothing records it as
  // its go does, and the first is the flowsheet's error too; then the
  // causes the units' go records.
  void recordWhereTheSolveStopped_(const std::string& failure, const LargestResidual& largest);
  // A simultaneous solve that did not converge: the error quoting its
  // largest residual, where it stopped, and the roots its streams lacked.
  void failSimultaneousSolve_(const LargestResidual& largest);
  // The relative closure of the torn flows on or off, here and in the
  // flowsheets whose equations this one includes.
  void setTornFlowsRelative_(bool relative);
  // The component flows of the streams torn in this flowsheet and in the
  // flowsheets whose equations it includes.
  void collectTornFlows_(std::vector<const Vurex::Value*>& flows) const;
  // For its lifetime, the scalers of the torn component flows positive at
  // `start` take their logarithms; the scalers before come back after.
  class LogarithmicFlows {
   public:
    LogarithmicFlows(FlowSheet& flowsheet, const std::vector<double>& start);
    ~LogarithmicFlows();
    LogarithmicFlows(const LogarithmicFlows&) = delete;
    LogarithmicFlows& operator=(const LogarithmicFlows&) = delete;

   private:
    FlowSheet& flowsheet_;
    std::vector<std::pair<unsigned, Scaler>> replaced_;
  };

  // The largest residual of the simultaneous system at its last evaluation,
  // each assignment's taken relative to its weighted right side, and the
  // name of its equation.
  struct LargestResidual {
    double value = 0.0;
    std::string equation;
  };
  LargestResidual largestScaledResidual_() const;
  // The model loaded with the physical unknowns `at` and its residuals
  // evaluated there, as a solver evaluates them, each unknown left holding
  // its number as given (an end of its range exactly); the largest scaled
  // residual there. Loading the unknowns alone (unscalex) leaves the
  // residuals and the streams' properties at the model's last evaluation.
  LargestResidual evaluateAt_(const std::vector<double>& at);
  // The scales of this flowsheet's residuals (its assignments', then those
  // of embedded flowsheets among its objectives) from `offset` on.
  void residualScales_(std::vector<double>& scales, std::size_t offset) const;
  // Stream::settleVanishedPhase (`settle`, else releaseVanishedPhase) on
  // every stream of `flowsheet` (and its nested flowsheets) with a flash in
  // the solve; true where one moved.
  static bool settleVanishedPhases_(FlowSheet& flowsheet, bool settle);
  // Stream::holdLonePhase on the same streams, before the solve: a stream
  // in one phase where the other cannot be solves as that phase's one-phase
  // kind would; the streams that hold a phase absent.
  static std::vector<Stream*> holdLonePhases_(FlowSheet& flowsheet);
  // Where the solve with the phases of `held` held absent does not converge
  // or its answer fails a stream's verdict: each stream of `held` whose
  // flash's verdict fails where the solve ended lets its phase go (one the
  // answer has after all); the others keep theirs, since a lone component
  // set free off its saturation may find no answer at all. Where no verdict
  // of theirs fails, the failure names none of them and every one lets go
  // but a feed's, whose state is given. The streams let go.
  static std::vector<Stream*> releaseHeldPhasesAtFault_(const std::vector<Stream*>& held);
  // Where the solve from the answer before, on the other side of a
  // saturation, found no answer: once more from one pass of the units' own
  // answers at the inputs as they stand. `r` where that fails too, the
  // solver's unknowns put back where the failed solve left them.
  int solveFromOwnAnswers_(SolverNleRecipes& solver, unsigned level, int& iterations, int r);
  // Each of `streams` flashed on its own at the state the solve left it in,
  // as a start for the solve that follows (its messages left as they were);
  // false where a flash ends without an answer that passes its verdict.
  static bool reflashAtTheirStates_(const std::vector<Stream*>& streams, unsigned level);
  // Every flowing stream of `flowsheet` and the flowsheets within it judged
  // by its flash's rules; with `report`, a failure is this flowsheet's
  // error. Whether every verdict stands.
  bool judgeStreams_(FlowSheet& flowsheet, bool report);
  // At a converged answer that a stream's verdict fails: Newton steps to the
  // round-off, kept where the answer stays converged.
  void mendForVerdicts_(SolverNleRecipes& solver, unsigned level, int& iterations);
  // After a failed simultaneous solve: an error naming each stream of
  // `flowsheet`'s tree whose phase's model has no root of its kind at the
  // stream's state (FlashVerdict::missingRoot).
  void nameMissingRoots_(FlowSheet& flowsheet);
};
