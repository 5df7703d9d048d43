// CO2 capture after Figure 7b: counter-current membrane cascade with a
// retentate sweep.

#include "cases/Ferlan2010Fig7b.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Utility::withCallerTrail;

// The type of GM is settled first because build_ reads typeX when it adds the unit. The results
// are added whether or not there is a store, but units and streams are built here only when the
// store is null.
Ferlan2010Fig7b::Ferlan2010Fig7b(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Fig7aCapture(defaults, id, store, parent, root) {
  constexpr const char* self = "Ferlan2010Fig7b::Ferlan2010Fig7b";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // The linear two-side stages by default: an RTSC stage drives its
    // permeation with its inlet compositions and is bounded at the lean end
    // of these large modules at any practical stage count.
    resolveOption(typeX, defaults, id, store, typeX.value());
    addResults();
    if (store == nullptr) build_(self, defaults);
  });
}

Ferlan2010Fig7b::~Ferlan2010Fig7b() = default;

void Ferlan2010Fig7b::build_(const char* caller, const Defaults& defaults) {
  Defaults tee = defaults.forChild("TEE", "Stream Divider");
  // The stream table below attaches out1 and out2, so a count given by the caller is kept but has
  // to be at least 2.
  if (!tee.hasInteger("nOutlets")) tee.setInteger("nOutlets", 2);
  VUREX_TRACE(verbosity_, 3, caller, "Define unit operations");
  addUnit(typeX.value(), defaults.forChild("GM", "Gas membrane unit"));
  addUnit("MultiCompressorIntercooled3", defaults.forChild("C1", "Blower"));
  addUnit("MultiCompressorIntercooled3", defaults.forChild("C2", "Vacuum pump"));
  addUnit("Divider", tee);
  addUnit("FlashDrum", defaults.forChild("V", "Pressure reduction valve"));
  VUREX_TRACE(verbosity_, 3, caller, "Define stream objects and connect");
  // Each row gives tag, description, the unit and port the stream leaves, the unit and port it
  // enters and, for condensates, the stream type. The rows refer to units by tag, so the units
  // above are added first and a renamed unit must be renamed here too.
  const StreamSpec streams[] = {
      {"FEED", "System feed", "source", "out", "C1", "in"},
      {"FEED1", "Membrane feed", "C1", "out", "GM", "retein"},
      {"FEED1A", "Water condensate", "C1", "liqout", "sink", "in", "StreamLiquid"},
      {"PERMEATE", "Permeate from membrane", "GM", "permout", "C2", "in"},
      {"PERMEATE1", "Permeate", "C2", "out", "sink", "in"},
      {"PERMEATE1A", "Water condensate", "C2", "liqout", "sink", "in", "StreamLiquid"},
      {"RETENTATE", "Retentate discharge", "GM", "reteout", "TEE", "in"},
      {"PERMEATESWEEP", "Pressurized permeate sweep", "TEE", "out1", "V", "in"},
      {"PERMEATESWEEP1", "Permeate sweep to membrane", "V", "out", "GM", "permin"},
      {"RETENTATE1", "Retentate from membrane", "TEE", "out2", "sink", "in"},
  };
  for (const StreamSpec& s : streams)
    addStream(s.type, defaults.forChild(s.tag, s.description), s.fromTag, s.fromPort, s.toTag,
              s.toPort);
}

void Ferlan2010Fig7b::setup() {
  constexpr const char* self = "Ferlan2010Fig7b::setup";
  withCallerTrail(self, [&] {
    traceBlock(self, SetupBlock::inputs);
    // The CH4, H2O and O2 permeances keep the module's values.
    setInput("GM.permeance", 0, 1000.0, "GPU");
    // Elements 0 and 3 are CO2 and N2: at equal driving force CO2 permeates 1000 / 20 = 50 times
    // as fast.
    setInput("GM.permeance", 3, 20.0, "GPU");
    setInput("GM.deltaPpermeate", 50.0, "hPa");
    setInput("GM.deltaPretentate", 100.0, "hPa");
    setInput("GM.A", 4300000.0, "m2");
    // C1 gets its own set-points instead of those of setMachines, which would give theta 0.7 and
    // set C1.option; only the vacuum pump's values are shared.
    setInput("C1.P", 1.1, "bar");
    setInput("C1.T", 313.15, "K");
    setInput("C1.theta", 0.73, "");
    setInput("C1.etaM", 0.95, "");
    setInput("C1.etaE", 0.98, "");
    setVacuumPump();
    // Element 0 is the share of out1, the sweep; the other 0.92 of the retentate leaves through
    // out2 as RETENTATE1.
    setInput("TEE.outSplit", 0, 0.08, "");
    S("V.option") = "PH";
    setInput("V.P", 0.27, "bar");
    // With no heat exchanged, the outlet keeps the inlet's enthalpy, and the flash finds the
    // temperature that goes with it at 0.27 bar.
    setInput("V.duty", 0.0, "W");
    traceBlock(self, SetupBlock::outputs);
    specifyFeed(self);
    traceBlock(self, SetupBlock::initializeCuts);
    // GM needs its sweep before TEE and V have produced one, so the torn stream starts from this
    // estimate. Its pressure repeats V.P; change both together.
    specifyStream(self, {.stream = "PERMEATESWEEP1",
                         .P = 0.27,
                         .T = 298.15,
                         .flow = 5.0,
                         .fractions = {{"CO2", 0.05}, {"N2", 0.95}},
                         .recalculateTotal = true});
    traceBlock(self, SetupBlock::defineCuts);
    // This one tear opens the whole loop GM, TEE, V and back to GM.
    addCut("PERMEATESWEEP1");
    // Last, so that the cascade defines its own cuts after the case's
    // inputs are set.
    setupEmbedded(self);
  });
}

void Ferlan2010Fig7b::post(int, unsigned) {
  computeResults("Ferlan2010Fig7b::post");
}

int Ferlan2010Fig7b::sequential() const {
  return largestSequential("Ferlan2010Fig7b::sequential");
}
