// The test bed of the one-side membrane models.

#include "cases/Test.h"

#include "membranes/Membrane12Cstr.h"
#include "membranes/Membrane12Rtsc.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// Model and VertexBase are virtual bases, so this most derived constructor must initialise them
// itself; the calls to them inside MembraneTestBed are skipped for a Test object.
Test::Test(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      MembraneTestBed(defaults, id, store, parent, root) {
  constexpr const char* self = "Test::Test";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // Each row gives a stream's tag, its description, then the unit and port it leaves and the
    // unit and port it enters. The tags are looked up again by name in post, so renaming one here
    // means renaming it there.
    makeBed(self, defaults, id, store, "Membrane12Rtsc",
            {{"FEED", "Membrane feed", "source", "out", "GM", "feed"},
             {"PERMEATE", "Permeate from membrane", "GM", "permeate", "sink", "in"},
             {"RETENTATE", "Retentate from membrane", "GM", "retentate", "sink", "in"}});
  });
}

Test::~Test() = default;

void Test::setup() {
  constexpr const char* self = "Test::setup";
  withCallerTrail(self, [&] {
    setupEmbedded(self);
    traceBlock(self, SetupBlock::inputs);
    setMembrane();
    // No stream enters on the permeate side in this bed, so the permeate pressure has to be given
    // as an input of the unit.
    setInput("GM.Ppermeate", 1.2, "bar");
    traceBlock(self, SetupBlock::outputs);
    specifyFeed(self, 333.15);
  });
}

void Test::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Test::makeUserEquations";
  traceUserEquations(self, UserEquationTrace::lowerCase);
  withCallerTrail(self, [&] {
    // The unit type is an input, so it is tested at run time: a pointer cast yields null for
    // another type, and the return then leaves only the lambda, adding no equation.
    Node& gm = child("GM");
    // Only the single-stage units have a stage-cut estimate.
    if (dynamic_cast<Membrane12Rtsc*>(&gm) == nullptr &&
        dynamic_cast<Membrane12Cstr*>(&gm) == nullptr)
      return;
    // Without a sweep the estimate is the stage cut itself.
    addStageCutClosure(position, Q("GM.stageCut"), "Q(\"GM.stageCut\")");
  });
}

void Test::post(int, unsigned) {
  runPost("Test::post", [&] {
    for (int i = 0; i < NCOMPONENTS; ++i)
      setRecoveryAndPurity(i, shareOfFeed(componentFlow("RETENTATE", i), componentFlow("FEED", i)),
                           moleFraction("RETENTATE", i));
  });
}
