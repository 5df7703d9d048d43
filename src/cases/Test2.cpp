// The test bed of the two-side membrane models.

#include "cases/Test2.h"

#include "membranes/Membrane22Linear.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

Test2::Test2(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      CaseFlowSheet(defaults, id, store, parent, root),
      typeT("typeT", optionDescription, "", this) {
  constexpr const char* self = "Test2::Test2";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    resolveOption(typeT, defaults, id, store, "Membrane22Rtsc");
    addRecoveryAndPurity();
    markResultOutputs({});
    if (store == nullptr)
      build(self, defaults, {{"GM", typeT.value(), "Gas membrane unit"}},
            {{"FEED", "Membrane main retentate feed", "source", "out", "GM", "retein"},
             {"PERMEATESWEEP", "Membrane permate sweep feed", "source", "out", "GM", "permin"},
             {"PERMEATE", "Permeate from membrane", "GM", "permout", "sink", "in"},
             {"RETENTATE", "Retentate from membrane", "GM", "reteout", "sink", "in"}});
  });
}

Test2::~Test2() = default;

const std::string& Test2::type() const {
  static const std::string name = "Test2";
  return name;
}

void Test2::setup() {
  constexpr const char* self = "Test2::setup";
  withCallerTrail(self, [&] {
    setupEmbedded(self);
    traceBlock(self, SetupBlock::inputs);
    // The O2 permeance (element 4) keeps the unit's value; the permeate
    // pressure comes with the sweep.
    setInput("GM.permeance", 0, 100.0, "GPU");
    setInput("GM.permeance", 1, 10.0 / 3.0, "GPU");
    setInput("GM.permeance", 2, 150.0, "GPU");
    setInput("GM.permeance", 3, 2.0, "GPU");
    setInput("GM.A", 20.0, "m2");
    setInput("GM.deltaPretentate", 0.5, "bar");
    traceBlock(self, SetupBlock::outputs);
    specifyStream(
        self,
        {.stream = "FEED",
         .P = 6.5,
         .T = 343.15,
         .flow = 0.001,
         .fractions = {{"CH4", 0.6}, {"CO2", 0.34}, {"H2O", 0.058}, {"N2", 0.001}, {"O2", 0.001}}});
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
    if (dynamic_cast<Membrane22Linear*>(&child("GM")) == nullptr) return;
    addUserEquation(position, Q("GM.stageCutEst"), Q("GM.stageCut"),
                    "Equate calculated stage cut with its estimate", "Q(\"GM.stageCut\")");
  });
}

void Test2::post(int, unsigned) {
  runPost("Test2::post", [&] {
    for (int i = 0; i < NCOMPONENTS; ++i)
      setRecoveryAndPurity(i,
                           componentFlow("RETENTATE", i) /
                               (componentFlow("FEED", i) + componentFlow("PERMEATESWEEP", i)),
                           moleFraction("RETENTATE", i));
  });
}

int Test2::sequential() const {
  return largestSequential("Test2::sequential");
}
