// The co-current and counter-current cascades of two-side linear-average
// membrane modules on the part every two-side cascade shares
// (MembraneCascade22): the stage-cut estimates and the assignments that
// close them.

#include "membranes/Membrane22Linear.h"
#include "membranes/MembraneMulti22Linear.h"
#include "membranes/MembraneMulti22LinearCoflow.h"
#include "membranes/MembraneMulti22LinearCounterflow.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/SmartEnum.h"

#include <cmath>

using Vurex::Value;
using Vurex::Utility::ScalingMode;
using Vurex::Utility::withCallerTrail;

// ---- the shared part ---------------------------------------------------------------------

MembraneMulti22Linear::MembraneMulti22Linear(const char* constructor, Defaults defaults, int id,
                                             Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneCascade22(constructor, defaults, id, store, parent, root) {}

MembraneMulti22Linear::~MembraneMulti22Linear() = default;

// Every stage gets the same start value, overwriting whatever its estimate held. The first pre of
// a pristine cascade calls this, and the counter-current evaluate calls it again before its second
// run. The assignments of makeUserEquations later pull each estimate to the stage's own share.
void MembraneMulti22Linear::estimateStageCuts_(const char* caller) {
  // Two stages start at 1 - 0.5^(1/2), about 0.293 each; ten stages start at 1 - 0.5^(1/10), about
  // 0.067 each.
  const std::vector<Membrane22Linear*>& units = stageUnits_(caller);
  // (1 - theta)^n = 1/2: half of the feed passes the n stages.
  const Value estimate(1.0 - std::pow(0.5, 1.0 / static_cast<double>(units.size())));
  for (Membrane22Linear* unit : units)
    unit->stageCutEst = estimate;
}

// Adds one assignment per stage that ties the stage's stageCutEst to its permeateShare(), so the
// value from estimateStageCuts_ is a starting point and not a result.
void MembraneMulti22Linear::makeUserEquations(AssignmentPosition& position) {
  // Both linear cascades share this method, so the name is built from type() instead of a literal.
  // It is kept in a member because self points into it and must stay valid for the traces and the
  // trail.
  if (userEquationsName_.empty()) userEquationsName_ = type() + "::makeUserEquations";
  const char* self = userEquationsName_.c_str();
  VUREX_TRACE(verbosity_, 4, self, " entered for " << tag());
  withCallerTrail(self, [&] {
    const std::vector<Membrane22Linear*>& units = stageUnits_(self);
    // The labels are built once and rebuilt only when the number of stages differs, so repeated
    // calls leave the strings in place.
    if (equationNames_.size() != units.size()) {
      equationNames_.clear();
      for (std::size_t i = 1; i <= units.size(); ++i)
        equationNames_.push_back("Equate calculated stage cut with its estimate for stage " +
                                 std::to_string(i));
    }
    const Value one(1.0);
    for (std::size_t i = 0; i < units.size(); ++i) {
      // The index counts from 0 and the stage number from 1: units[0] goes with the label ending
      // in "stage 1" and the number 1.
      Membrane22Linear& gm = *units[i];
      makeAssignment(position, gm.stageCutEst, gm.permeateShare(), equationNames_[i],
                     "stage(i).permeateShare()", static_cast<int>(i + 1), ScalingMode::noscaling,
                     0.0, 1.0, one);
    }
  });
}

// ---- co-current ------------------------------------------------------------------------------

MembraneMulti22LinearCoflow::MembraneMulti22LinearCoflow(Defaults defaults, int id,
                                                         Persistency* store, Node* parent,
                                                         Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneMulti22Linear("MembraneMulti22LinearCoflow::MembraneMulti22LinearCoflow", defaults,
                            id, store, parent, root),
      permeateProduct_("PERMEATE" + std::to_string(stages.value())) {
  constexpr const char* self = "MembraneMulti22LinearCoflow::MembraneMulti22LinearCoflow";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  // The stages are built here and not in a base constructor: by now permeateProduct_ is set, and a
  // virtual call made during the build reaches this class's overrides.
  withCallerTrail(self, [&] { build_(Flow::coCurrent, defaults, store, self); });
}

MembraneMulti22LinearCoflow::~MembraneMulti22LinearCoflow() = default;

// With the permeate running alongside the feed, the product leaves at the highest-numbered stage:
// three stages give "PERMEATE3". The tag is fixed at construction from the stages value of that
// moment.
const std::string& MembraneMulti22LinearCoflow::permeateProduct() const {
  return permeateProduct_;
}

void MembraneMulti22LinearCoflow::pre(int, unsigned) {
  constexpr const char* self = "MembraneMulti22LinearCoflow::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // Only a pristine cascade gets the uniform estimates; on later calls this would throw away the
    // values already reached. They must be in place before passToStages_ runs.
    if (isPristine()) estimateStageCuts_(self);
    VUREX_TRACE(verbosity_, 4, self, "Input for the flowsheet calculation");
    passToStages_(self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22LinearCoflow::post(int, unsigned) {
  constexpr const char* self = "MembraneMulti22LinearCoflow::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] { collectStageCut_(self); });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22LinearCoflow::setup() {
  constexpr const char* self = "MembraneMulti22LinearCoflow::setup";
  withCallerTrail(self, [&] { markStageInputsAsOutputs_(self); });
}

// ---- counter-current -------------------------------------------------------------------------

MembraneMulti22LinearCounterflow::MembraneMulti22LinearCounterflow(Defaults defaults, int id,
                                                                   Persistency* store, Node* parent,
                                                                   Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneMulti22Linear("MembraneMulti22LinearCounterflow::MembraneMulti22LinearCounterflow",
                            defaults, id, store, parent, root) {
  constexpr const char* self = "MembraneMulti22LinearCounterflow::MembraneMulti22LinearCounterflow";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] { build_(Flow::counterCurrent, defaults, store, self); });
}

MembraneMulti22LinearCounterflow::~MembraneMulti22LinearCounterflow() = default;

// The permeate runs against the feed and leaves at stage 1 whatever the number of stages, so one
// static string serves all instances and the reference stays valid.
const std::string& MembraneMulti22LinearCounterflow::permeateProduct() const {
  static const std::string tag = "PERMEATE1";
  return tag;
}

int MembraneMulti22LinearCounterflow::sequential() const {
  return counterCurrentPasses_();
}

// Runs the flowsheet normally, then at most once more if a sequential calculation from a pristine
// start did not reach its tolerance. The second run starts from fresh estimates and torn
// permeates, with accumulating_ telling pre and post to behave differently.
void MembraneMulti22LinearCounterflow::evaluate(int solutionMode, unsigned level) {
  constexpr const char* self = "MembraneMulti22LinearCounterflow::go";
  // Read before the first run, since that run may end the pristine state.
  const bool fresh = isPristine();
  FlowSheet::evaluate(solutionMode, level);
  const bool passed = NITER.value() >= 0;
  // The second run needs all four conditions: a pristine start, mode 1, NITER not negative and an
  // error not below the tolerance. An error equal to the tolerance still leads to it, and so does
  // a NaN, because the comparison is then false.
  if (!fresh || solutionMode != 1 || !passed || seqErr.value() < seqTol.value()) return;
  VUREX_TRACE(verbosity_, 1, self,
              "Sequential passes of " << fullTag() << " from the sweep stalled at error "
                                      << seqErr.value()
                                      << "; passing again from the permeation accumulated");
  withCallerTrail(self, [&] {
    estimateStageCuts_(self);
    startTornPermeates_(self, true);
    // Raised only after the start values are set and before the run, because pre and post read it
    // during the passes.
    accumulating_ = true;
    try {
      FlowSheet::evaluate(solutionMode, level);
    } catch (...) {
      // Without this reset an exception would leave the flag up, and the next ordinary sequential
      // run would accumulate too.
      accumulating_ = false;
      throw;
    }
    // Covers a run that ends before pre has lowered the flag itself.
    accumulating_ = false;
  });
}

void MembraneMulti22LinearCounterflow::pre(int solutionMode, unsigned) {
  constexpr const char* self = "MembraneMulti22LinearCounterflow::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The pristine branch comes first, so a pass that sets start values does not accumulate as
    // well.
    if (isPristine()) {
      estimateStageCuts_(self);
      startTornPermeates_(self);
    } else if (accumulating_ && solutionMode == 1 && accumulateTornPermeates_(self)) {
      // Once accumulateTornPermeates_ returns true, the remaining passes of the run are ordinary
      // ones: this branch is skipped and post stops recording.
      accumulating_ = false;
    }
    VUREX_TRACE(verbosity_, 4, self, "Input for the flowsheet calculation");
    passToStages_(self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22LinearCounterflow::post(int solutionMode, unsigned) {
  constexpr const char* self = "MembraneMulti22LinearCounterflow::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    collectStageCut_(self);
    // Recording is limited to sequential passes with the flag still up; in other modes post
    // collects the stage cut and nothing more.
    if (accumulating_ && solutionMode == 1) recordPermeateSides_(self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22LinearCounterflow::setup() {
  setupCounterCurrent_("MembraneMulti22LinearCounterflow::setup");
}
