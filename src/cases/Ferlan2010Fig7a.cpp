// CO2 capture after Figure 7a with a one-side multi-stage membrane module.

#include "cases/Ferlan2010Fig7a.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

Ferlan2010Fig7a::Ferlan2010Fig7a(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Fig7aCapture(defaults, id, store, parent, root) {
  constexpr const char* self = "Ferlan2010Fig7a::Ferlan2010Fig7a";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // Called whether or not the case is read back, since the results are needed in both; the
    // layout below is built for a new case only.
    addResults();
    if (store == nullptr)
      build(self, defaults,
            {{"GM", "MembraneMulti12<Membrane12Cstr>", "Gas membrane unit"},
             {"C1", "Compressor", "Blower"},
             {"C2", "MultiCompressorIntercooled3", "Vacuum pump"}},
            {{"FEED", "System feed", "source", "out", "C1", "in"},
             {"FEED1", "Membrane feed", "C1", "out", "GM", "feed"},
             {"PERMEATE", "Permeate from membrane", "GM", "permeate", "C2", "in"},
             {"PERMEATE1", "Permeate", "C2", "out", "sink", "in"},
             {"PERMEATE1A", "Water condensate", "C2", "liqout", "sink", "in", "StreamLiquid"},
             {"RETENTATE", "Retentate from membrane", "GM", "retentate", "sink", "in"}});
  });
}

Ferlan2010Fig7a::~Ferlan2010Fig7a() = default;

void Ferlan2010Fig7a::setup() {
  constexpr const char* self = "Ferlan2010Fig7a::setup";
  withCallerTrail(self, [&] {
    setupEmbedded(self);
    traceBlock(self, SetupBlock::inputs);
    // The permeances of CH4, H2O and O2 keep the module's values.
    setInput("GM.permeance", 0, 1000.0, "GPU");
    // Index 3 is N2 and index 0 above is CO2, which makes the module 1000 / 20 = 50 times as
    // permeable to CO2 as to N2.
    setInput("GM.permeance", 3, 20.0, "GPU");
    // The module has no sweep stream that could bring a permeate pressure, so it is given here as
    // an input.
    setInput("GM.Ppermeate", 0.245, "bar");
    setInput("GM.A", 6800000.0, "m2");
    // 100 hPa is 0.1 bar between the feed and the retentate.
    setInput("GM.deltaPretentate", 100.0, "hPa");
    setMachines();
    traceBlock(self, SetupBlock::outputs);
    specifyFeed(self);
  });
}

// The results come from the shared base; the name passed identifies this case as the caller. Both
// arguments are unused.
void Ferlan2010Fig7a::post(int, unsigned) {
  computeResults("Ferlan2010Fig7a::post");
}
