// CO2 capture after Figure 7a with a two-side counter-current membrane
// module chosen by option.

#include "cases/Ferlan2010Fig7aCounterflow.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Utility::withCallerTrail;

Ferlan2010Fig7aCounterflow::Ferlan2010Fig7aCounterflow(Defaults defaults, int id,
                                                       Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Fig7aCapture(defaults, id, store, parent, root) {
  constexpr const char* self = "Ferlan2010Fig7aCounterflow::Ferlan2010Fig7aCounterflow";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    resolveOption(typeX, defaults, id, store, typeX.value());
    // An RTSC stage drives its permeation with its inlet compositions: where
    // the CO2-rich sweep enters a stage of these large modules, it takes
    // back hundreds of times the CO2 that the sweep holds (thousands of
    // stages would be needed), so it cannot calculate this case.
    if (store == nullptr && typeX.value() == "MembraneMulti22RtscCounterflow")
      throw ErrorRunTime(self,
                         "string option typeX = MembraneMulti22RtscCounterflow unsupported: its "
                         "stages drive the permeation with their inlet compositions, and where "
                         "the CO2-rich sweep enters one it would return far more CO2 than the "
                         "sweep holds at any practical stage count; "
                         "MembraneMulti22LinearCounterflow required");
    addResults();
    // The CO2-rich sweep gives its CO2 back to the lean retentate within a
    // sliver of the module: a mean with the sweep's fraction asks the stage
    // where it enters for more CO2 than the sweep holds at any practical
    // stage count, an outlet driving force there never can. Unless the
    // caller chose, that stage is perfectly mixed. At high capture the
    // permeate's fraction still falls steeply over the next stages, which a
    // linear average overshoots whatever the stage count (the stage length
    // shrinks with the distance from the sweep's end): unless the caller
    // chose, the other stages take the bounded mean, which stays within
    // every stage's feeds and keeps the linear average where the profiles
    // are smooth.
    Defaults moduleDefaults = defaults;
    moduleDefaults.setString("sweepStageDrivingForce", "outlet");
    moduleDefaults.setString("drivingForce", "bounded");
    if (store == nullptr)
      build(self, moduleDefaults,
            {{"GM", typeX.value(), "Gas membrane unit"},
             {"C1", "Compressor", "Blower"},
             {"C2", "MultiCompressorIntercooled3", "Vacuum pump"}},
            {{"FEED", "System feed", "source", "out", "C1", "in"},
             {"FEED1", "Membrane feed", "C1", "out", "GM", "retein"},
             {"PERMEATESWEEP", "Dummy permeate sweep", "source", "out", "GM", "permin"},
             {"PERMEATE", "Permeate from membrane", "GM", "permout", "C2", "in"},
             {"PERMEATE1", "Permeate", "C2", "out", "sink", "in"},
             {"PERMEATE1A", "Water condensate", "C2", "liqout", "sink", "in", "StreamLiquid"},
             {"RETENTATE", "Retentate from membrane", "GM", "reteout", "sink", "in"}});
  });
}

Ferlan2010Fig7aCounterflow::~Ferlan2010Fig7aCounterflow() = default;

void Ferlan2010Fig7aCounterflow::setup() {
  constexpr const char* self = "Ferlan2010Fig7aCounterflow::setup";
  withCallerTrail(self, [&] {
    traceBlock(self, SetupBlock::inputs);
    // The permeances of CH4, H2O and O2 keep the module's values; the
    // permeate pressure comes with the sweep.
    setInput("GM.permeance", 0, 1000.0, "GPU");
    setInput("GM.permeance", 3, 20.0, "GPU");
    setInput("GM.A", 6800000.0, "m2");
    setInput("GM.deltaPpermeate", 50.0, "hPa");
    setInput("GM.deltaPretentate", 100.0, "hPa");
    setMachines();
    traceBlock(self, SetupBlock::outputs);
    specifyFeed(self);
    specifyStream(self, {.stream = "PERMEATESWEEP",
                         .P = 0.27,
                         .T = 298.15,
                         .flow = 0.01,
                         .fractions = {{"CO2", 0.5}, {"N2", 0.5}},
                         .recalculateTotal = true});
    // Last: the module defines its cuts once its inputs are known.
    setupEmbedded(self);
  });
}

void Ferlan2010Fig7aCounterflow::post(int, unsigned) {
  computeResults("Ferlan2010Fig7aCounterflow::post");
}

int Ferlan2010Fig7aCounterflow::sequential() const {
  return largestSequential("Ferlan2010Fig7aCounterflow::sequential");
}
