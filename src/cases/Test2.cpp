// The test bed of the two-side membrane models.

#include "cases/Test2.h"

#include "membranes/Membrane22Linear.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

Test2::Test2(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneTestBed(defaults, id, store, parent, root) {
  constexpr const char* self = "Test2::Test2";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // The ports differ from those of Test: the unit must offer retein and permin as inlets and
    // reteout and permout as outlets, so a one-inlet membrane type does not fit these rows.
    makeBed(self, defaults, id, store, "Membrane22Rtsc",
            {{"FEED", "Membrane main retentate feed", "source", "out", "GM", "retein"},
             {"PERMEATESWEEP", "Membrane permate sweep feed", "source", "out", "GM", "permin"},
             {"PERMEATE", "Permeate from membrane", "GM", "permout", "sink", "in"},
             {"RETENTATE", "Retentate from membrane", "GM", "reteout", "sink", "in"}});
  });
}

Test2::~Test2() = default;

void Test2::setup() {
  constexpr const char* self = "Test2::setup";
  withCallerTrail(self, [&] {
    setupEmbedded(self);
    traceBlock(self, SetupBlock::inputs);
    // The permeate pressure comes with the sweep.
    setMembrane();
    traceBlock(self, SetupBlock::outputs);
    specifyFeed(self, 343.15);
    // The sweep is pure CO2 and brings no CH4 or H2O. It therefore adds to the CO2 balance of the
    // unit, which post takes into account.
    specifyStream(self, {.stream = "PERMEATESWEEP",
                         .P = 1.2,
                         .T = 333.15,
                         .flow = 0.0001,
                         .fractions = {{"CH4", 0.0}, {"CO2", 1.0}, {"H2O", 0.0}},
                         .recalculateTotal = true});
  });
}

void Test2::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Test2::makeUserEquations";
  traceUserEquations(self, UserEquationTrace::lowerCase);
  withCallerTrail(self, [&] {
    // For a unit that is not a Membrane22Linear the cast gives null and no closure is added, which
    // leaves that unit without a user equation from this bed.
    const auto* gm = dynamic_cast<Membrane22Linear*>(&child("GM"));
    if (gm == nullptr) return;
    // The estimate is the share of feed and sweep that leaves as permeate.
    addStageCutClosure(position, gm->permeateShare(), "GM.permeateShare()");
  });
}

// Sweep and feed both count as supply, since sweep CO2 can cross to the retentate. With 0.4 of CO2
// in the feed, 0.1 in the sweep and 0.45 in the retentate, the recovery is 0.45 / 0.5 = 0.9; over
// the feed alone it would be 1.125.
void Test2::post(int, unsigned) {
  runPost("Test2::post", [&] {
    for (int i = 0; i < NCOMPONENTS; ++i)
      setRecoveryAndPurity(
          i,
          shareOfFeed(componentFlow("RETENTATE", i),
                      componentFlow("FEED", i) + componentFlow("PERMEATESWEEP", i)),
          moleFraction("RETENTATE", i));
  });
}

int Test2::sequential() const {
  return largestSequential("Test2::sequential");
}
