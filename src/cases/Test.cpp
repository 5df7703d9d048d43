// The test bed of the one-side membrane models.

#include "cases/Test.h"

#include "membranes/Membrane12Cstr.h"
#include "membranes/Membrane12Rtsc.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

Test::Test(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      CaseFlowSheet(defaults, id, store, parent, root),
      typeT("typeT", optionDescription, "", this) {
  constexpr const char* self = "Test::Test";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    resolveOption(typeT, defaults, id, store, "Membrane12Rtsc");
    addRecoveryAndPurity();
    markResultOutputs({});
    if (store == nullptr)
      build(self, defaults, {{"GM", typeT.value(), "Gas membrane unit"}},
            {{"FEED", "Membrane feed", "source", "out", "GM", "feed"},
             {"PERMEATE", "Permeate from membrane", "GM", "permeate", "sink", "in"},
             {"RETENTATE", "Retentate from membrane", "GM", "retentate", "sink", "in"}});
  });
}

Test::~Test() = default;

const std::string& Test::type() const {
  static const std::string name = "Test";
  return name;
}

void Test::setup() {
  constexpr const char* self = "Test::setup";
  withCallerTrail(self, [&] {
    setupEmbedded(self);
    traceBlock(self, SetupBlock::inputs);
    // The O2 permeance (element 4) keeps the unit's value.
    setInput("GM.permeance", 0, 100.0, "GPU");
    setInput("GM.permeance", 1, 10.0 / 3.0, "GPU");
    setInput("GM.permeance", 2, 150.0, "GPU");
    setInput("GM.permeance", 3, 2.0, "GPU");
    setInput("GM.Ppermeate", 1.2, "bar");
    setInput("GM.A", 20.0, "m2");
    setInput("GM.deltaPretentate", 0.5, "bar");
    traceBlock(self, SetupBlock::outputs);
    specifyStream(
        self,
        {.stream = "FEED",
         .P = 6.5,
         .T = 333.15,
         .flow = 0.001,
         .fractions = {{"CH4", 0.6}, {"CO2", 0.34}, {"H2O", 0.058}, {"N2", 0.001}, {"O2", 0.001}}});
  });
}

void Test::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Test::makeUserEquations";
  traceUserEquations(self, UserEquationTrace::lowerCase);
  withCallerTrail(self, [&] {
    Node& gm = child("GM");
    // Only the single-stage units have a stage-cut estimate.
    if (dynamic_cast<Membrane12Rtsc*>(&gm) == nullptr &&
        dynamic_cast<Membrane12Cstr*>(&gm) == nullptr)
      return;
    addUserEquation(position, Q("GM.stageCutEst"), Q("GM.stageCut"),
                    "Equate calculated stage cut with its estimate", "Q(\"GM.stageCut\")");
  });
}

void Test::post(int, unsigned) {
  runPost("Test::post", [&] {
    for (int i = 0; i < NCOMPONENTS; ++i)
      setRecoveryAndPurity(i, componentFlow("RETENTATE", i) / componentFlow("FEED", i),
                           moleFraction("RETENTATE", i));
  });
}
