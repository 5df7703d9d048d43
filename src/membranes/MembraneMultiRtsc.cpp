// The co-current and counter-current cascades of two-side RTSC membrane
// modules on the part every two-side cascade shares (MembraneCascade22).

#include "membranes/Membrane22Rtsc.h"
#include "membranes/MembraneMulti22Rtsc.h"
#include "membranes/MembraneMulti22RtscCoflow.h"
#include "membranes/MembraneMulti22RtscCounterflow.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// Model and VertexBase are virtual bases, so the most derived class initialises them; that is why
// each concrete cascade below repeats both initialisers, and those given here are ignored when it
// is built. The constructor argument carries the concrete class's name down to MembraneCascade22.
MembraneMulti22Rtsc::MembraneMulti22Rtsc(const char* constructor, Defaults defaults, int id,
                                         Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneCascade22(constructor, defaults, id, store, parent, root) {}

MembraneMulti22Rtsc::~MembraneMulti22Rtsc() = default;

// Adds no assignments and leaves the position untouched. The RTSC cascades set no stage-cut
// estimates in pre, so there is none to close here, unlike in the linear-average cascades.
void MembraneMulti22Rtsc::makeUserEquations(AssignmentPosition&) {}

// ---- co-current ------------------------------------------------------------------------------

MembraneMulti22RtscCoflow::MembraneMulti22RtscCoflow(Defaults defaults, int id, Persistency* store,
                                                     Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneMulti22Rtsc("MembraneMulti22RtscCoflow::MembraneMulti22RtscCoflow", defaults, id,
                          store, parent, root),
      permeateProduct_("PERMEATE" + std::to_string(stages.value())) {
  constexpr const char* self = "MembraneMulti22RtscCoflow::MembraneMulti22RtscCoflow";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  // Building in the constructor body means that permeateProduct_ already holds its tag and that
  // virtual calls reach this class.
  withCallerTrail(self, [&] { build_(Flow::coCurrent, defaults, store, self); });
}

MembraneMulti22RtscCoflow::~MembraneMulti22RtscCoflow() = default;

// The tag names the last stage, so five stages give "PERMEATE5". It is not recomputed if the
// stages value changes after construction.
const std::string& MembraneMulti22RtscCoflow::permeateProduct() const {
  return permeateProduct_;
}

// Needs no start values, pristine or not: there are no stage-cut estimates to set and no torn
// permeates in co-current flow, so each call just hands the inputs on to the stages.
void MembraneMulti22RtscCoflow::pre(int, unsigned) {
  constexpr const char* self = "MembraneMulti22RtscCoflow::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 4, self, "Input for the flowsheet calculation");
    passToStages_(self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22RtscCoflow::post(int, unsigned) {
  constexpr const char* self = "MembraneMulti22RtscCoflow::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  // The cascade's stage cut is taken from the stages, so this belongs after their calculation, as
  // the counterpart of pre.
  withCallerTrail(self, [&] { collectStageCut_(self); });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22RtscCoflow::setup() {
  constexpr const char* self = "MembraneMulti22RtscCoflow::setup";
  withCallerTrail(self, [&] { markStageInputsAsOutputs_(self); });
}

// ---- counter-current -------------------------------------------------------------------------

MembraneMulti22RtscCounterflow::MembraneMulti22RtscCounterflow(Defaults defaults, int id,
                                                               Persistency* store, Node* parent,
                                                               Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneMulti22Rtsc("MembraneMulti22RtscCounterflow::MembraneMulti22RtscCounterflow",
                          defaults, id, store, parent, root) {
  constexpr const char* self = "MembraneMulti22RtscCounterflow::MembraneMulti22RtscCounterflow";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] { build_(Flow::counterCurrent, defaults, store, self); });
}

MembraneMulti22RtscCounterflow::~MembraneMulti22RtscCounterflow() = default;

// The product leaves at stage 1 for any number of stages, so the tag needs no member and is shared
// by all instances.
const std::string& MembraneMulti22RtscCounterflow::permeateProduct() const {
  static const std::string tag = "PERMEATE1";
  return tag;
}

// Takes the number of passes from the same shared rule as the linear-average counter-current
// cascade, so a change to counterCurrentPasses_ affects both.
int MembraneMulti22RtscCounterflow::sequential() const {
  return counterCurrentPasses_();
}

void MembraneMulti22RtscCounterflow::pre(int, unsigned) {
  constexpr const char* self = "MembraneMulti22RtscCounterflow::pre";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    // The permeate of a later stage feeds an earlier one, so the first pass needs assumed values
    // for the torn streams before passToStages_. Later passes skip this and keep what the previous
    // pass left; restarting them each time would undo the progress.
    if (isPristine()) startTornPermeates_(self);
    VUREX_TRACE(verbosity_, 4, self, "Input for the flowsheet calculation");
    passToStages_(self);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

// Only collects the stage cut: this cascade keeps the plain evaluate and has no second,
// accumulating run, so no permeate sides are recorded here.
void MembraneMulti22RtscCounterflow::post(int, unsigned) {
  constexpr const char* self = "MembraneMulti22RtscCounterflow::post";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] { collectStageCut_(self); });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void MembraneMulti22RtscCounterflow::setup() {
  setupCounterCurrent_("MembraneMulti22RtscCounterflow::setup");
}
