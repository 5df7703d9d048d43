// Two-step biogas upgrading with a permeate recycle.

#include "cases/Tavesk2010Fig2.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// One option, typeX, names the type of both GMA and GMB, so it is resolved before the build and
// the two modules cannot differ in type. A case with a store gets its results here but no newly
// built units or streams.
Tavesk2010Fig2::Tavesk2010Fig2(Defaults defaults, int id, Persistency* store, Node* parent,
                               Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      BiogasCase(defaults, id, store, parent, root) {
  constexpr const char* self = "Tavesk2010Fig2::Tavesk2010Fig2";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    resolveOption(typeX, defaults, id, store, typeX.value());
    addRecoveryAndPurity();
    markResultOutputs({&power, &specificPower});
    if (store == nullptr)
      build(self, defaults,
            {{"GMA", typeX.value(), "Gas membrane unit A"},
             {"GMB", typeX.value(), "Gas membrane unit B"},
             {"COMPR", "MultiCompressorIntercooled2", "Compressor"},
             {"MIX", "Mixer", "Mixer"}},
            // clang-format off
            {{"FEED", "System feed", "source", "out", "MIX", "in"},
             {"LOWP", "Combined feed", "MIX", "out", "COMPR", "in"},
             {"HIGHP", "Combined feed pressurized", "COMPR", "gasout", "GMA", "feed"},
             {"HIGHPLIQ", "Condensate", "COMPR", "liqout", "sink", "in", "StreamLiquid"},
             {"PERMA", "Permeate from GMA", "GMA", "permeate", "sink", "in"},
             {"RETEA", "Retentate from GMA", "GMA", "retentate", "GMB", "feed"},
             {"PERMB", "Permeate from GMB", "GMB", "permeate", "MIX", "in"},
             {"RETEB", "Retentate from GMB", "GMB", "retentate", "sink", "in"}});
    // clang-format on
  });
}

Tavesk2010Fig2::~Tavesk2010Fig2() = default;

void Tavesk2010Fig2::setup() {
  constexpr const char* self = "Tavesk2010Fig2::setup";
  withCallerTrail(self, [&] {
    traceBlock(self, SetupBlock::inputs);
    // A and areaRatio fix both areas: GMA gets 2800 / (1 + 4) = 560 m2 and GMB four times that,
    // 2240 m2. The calls of setModule below repeat these numbers, and 100 / 35 repeats alfa, so
    // they have to change together.
    A.set(2800.0, "m2");
    areaRatio.set(4.0, "");
    alfa.set(35.0, "");
    // The other permeances and the permeate pressures keep the modules'
    // values; the areas are the starting values of the area split.
    setModule("GMA", 100.0 / 35.0, 560.0);
    setModule("GMB", 100.0 / 35.0, 2240.0);
    setCompressor(10.0);
    specifyStream(self, {.stream = "FEED",
                         .P = 1.0,
                         .T = 298.15,
                         .flow = 0.012231096146668308,
                         .fractions = {{"CO2", 0.4}, {"CH4", 0.6}}});
    traceBlock(self, SetupBlock::initializeCuts);
    // MIX needs PERMB before GMB has produced it, so the recycle starts from an estimate.
    specifyRecycleEstimate(self, 5.0);
    traceBlock(self, SetupBlock::defineCuts);
    // Tearing PERMB opens the only loop: MIX, COMPR, GMA, GMB and back to MIX.
    addCut("PERMB");
    // The units are set up last, once the inputs, the estimate and the cut are in place.
    setupEmbedded(self);
  });
}

void Tavesk2010Fig2::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Tavesk2010Fig2::makeUserEquations";
  traceUserEquations(self, UserEquationTrace::upperCase);
  // The modules follow A, areaRatio and alfa through these equations, so those three are the
  // quantities to vary.
  withCallerTrail(self, [&] { addAreaSplitAndSelectivity(position, A, areaRatio, alfa); });
}

void Tavesk2010Fig2::post(int, unsigned) {
  runPost("Tavesk2010Fig2::post", [&] {
    // Recovery is taken against the fresh FEED, not against LOWP, which also carries the recycled
    // PERMB and would count it again.
    for (int i = 0; i < NCOMPONENTS; ++i)
      setRecoveryAndPurity(i, shareOfFeed(componentFlow("RETEB", i), componentFlow("FEED", i)),
                           moleFraction("RETEB", i));
    power = Q("COMPR.We");
    // Uses the power assigned just above, so the order of the two lines matters.
    specificPower = perProductFlow("specificPower", power, "RETEB");
  });
}

int Tavesk2010Fig2::sequential() const {
  return largestSequential("Tavesk2010Fig2::sequential");
}
