// CO2 capture after Figure 11: three-step vacuum membrane process with two
// recycles.

#include "cases/Ferlan2010Fig11.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <initializer_list>

using Vurex::Utility::withCallerTrail;

namespace {

// Permeances (CO2, H2O, N2), permeate pressure and retentate drop that the
// three modules share but for their own permeate pressure.
void setModuleInputs(CaseFlowSheet& fs, const std::string& module, double area, double Ppermeate) {
  const std::string gm = module + ".";
  // The index picks the component: 0 is CO2, 2 is H2O and 3 is N2. Elements not set here are left
  // as the module has them, so a new component in the feed needs its own line.
  fs.Q(gm + "permeance", 0).set(1000.0, "GPU");
  fs.Q(gm + "permeance", 2).set(7000.0, "GPU");
  fs.Q(gm + "permeance", 3).set(20.0, "GPU");
  fs.Q(gm + "A").set(area, "m2");
  fs.Q(gm + "Ppermeate").set(Ppermeate, "bar");
  // 100 hPa is 0.1 bar, so GM2 is fed 0.1 bar below GM1's feed pressure.
  fs.Q(gm + "deltaPretentate").set(100.0, "hPa");
}

// Discharge pressure, intercooler temperature and efficiencies of an
// intercooled compressor.
void setIntercooledInputs(CaseFlowSheet& fs, const std::string& machine, double P) {
  const std::string c = machine + ".";
  fs.Q(c + "P").set(P, "bar");
  fs.Q(c + "T").set(313.15, "K");
  fs.Q(c + "theta").set(0.8, "");
  fs.Q(c + "etaM").set(0.95, "");
  fs.Q(c + "etaE").set(0.98, "");
}
} // namespace

Ferlan2010Fig11::Ferlan2010Fig11(Defaults defaults, int id, Persistency* store, Node* parent,
                                 Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      CaseFlowSheet(defaults, id, store, parent, root) {
  constexpr const char* self = "Ferlan2010Fig11::Ferlan2010Fig11";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    addRecoveryAndPurity();
    markResultOutputs({&power});
    // GM1 takes what GM2 and GM3 leave of the area.
    boundShareSum({&k2, &k3});
    // This leaves only the lambda. The result items and their flags above are made for new and
    // read-back cases alike, while units and streams are built for a new case alone.
    if (store != nullptr) return;
    // Two inlets take two streams each: MIX.in receives S01 and S04A, and C4.in receives S06 and
    // S09. These joins close the two recycles.
    build(self, defaults,
          {{"GM1", "MembraneMulti12<Membrane12Cstr>", "Gas membrane unit 1"},
           {"GM2", "MembraneMulti12<Membrane12Cstr>", "Gas membrane unit 2"},
           {"GM3", "MembraneMulti12<Membrane12Cstr>", "Gas membrane unit 3"},
           {"C1", "MultiCompressorIntercooled3", "Compressor"},
           {"MIX", "Mixer", "Feed mixer"},
           {"C2", "MultiCompressorIntercooled3", "Vacuum pump"},
           {"C3", "MultiCompressorIntercooled3", "Vacuum pump"},
           {"C4", "Compressor", "Compressor"},
           {"COND", "FlashDegasser<StreamIdealLiquidVapor>", "CO2 condenser"}},
          {{"S01", "System feed", "source", "out", "MIX", "in"},
           {"S04A", "Compressed recycle to GM1", "C2", "gasout", "MIX", "in"},
           {"S04B", "Water condendate", "C2", "liqout", "sink", "in", "StreamLiquid"},
           {"S01A", "Membrane feed to GM1", "C1", "gasout", "GM1", "feed"},
           {"S01B", "Water condensate", "C1", "liqout", "sink", "in", "StreamLiquid"},
           {"S01C", "Total feed to GM1", "MIX", "out", "C1", "in"},
           {"S02", "Permeate from membrane 1", "GM1", "permeate", "C3", "in"},
           {"S03", "Retentate from membrane 1 and membrane feed to GM2", "GM1", "retentate", "GM2",
            "feed"},
           {"S04", "Permeate from membrane 2", "GM2", "permeate", "C2", "in"},
           {"S05", "Retentate from membrane 2", "GM2", "retentate", "sink", "in"},
           {"S06", "Dry compressed permeate from membrane 1", "C3", "gasout", "C4", "in"},
           {"S06A", "Water condensate", "C3", "liqout", "sink", "in", "StreamLiquid"},
           {"S06B", "Recompressed permeate", "C4", "out", "COND", "in", "StreamIdealLiquidVapor"},
           {"S08", "Membrane feed to GM3", "COND", "vapor", "GM3", "feed"},
           {"S07", "Water condensate", "COND", "condensate", "sink", "in", "StreamLiquid"},
           {"S09", "Permeate from membrane 3", "GM3", "permeate", "C4", "in"},
           {"S10", "Retentate from membrane 3", "GM3", "retentate", "sink", "in"}});
  });
}

Ferlan2010Fig11::~Ferlan2010Fig11() = default;

void Ferlan2010Fig11::setup() {
  constexpr const char* self = "Ferlan2010Fig11::setup";
  withCallerTrail(self, [&] {
    // The flowsheet's own setup runs first, so the values set below are applied after it and
    // stand.
    setupEmbedded(self);
    traceBlock(self, SetupBlock::inputs);
    A.set(3000000.0, "m2");
    // k1 follows from k2 and k3 and is therefore flagged as an output. To change the split, set k2
    // or k3.
    k1.setOutput();
    k2.set(startK2, "");
    // The same share as startK3: 1/3000 of 3000000 m2 gives GM3 1000 m2.
    k3.set(0.0003333333333333333, "");
    // The CH4 and O2 permeances keep the modules' values; the areas are
    // starting estimates, which the user equations replace.
    setModuleInputs(*this, "GM1", 1050000.0, 0.245);
    // Equal to k2 * A = 0.65 * 3000000, so the user equation leaves this estimate as it is. GM1's
    // estimate of 1050000 becomes 1049000.
    setModuleInputs(*this, "GM2", 1950000.0, 0.245);
    // GM3's permeate is held at 25 bar, the discharge pressure of C3, because both streams enter
    // C4 together.
    setModuleInputs(*this, "GM3", 1000.0, 25.0);
    setIntercooledInputs(*this, "C1", 2.2);
    // C2 brings the recycle back to 1 bar, the pressure of the flue gas S01 that it meets in MIX.
    setIntercooledInputs(*this, "C2", 1.0);
    setIntercooledInputs(*this, "C3", 25.0);
    S("C4.option") = "P";
    setInput("C4.P", 50.0, "bar");
    setInput("C4.theta", 0.85, "");
    setInput("C4.etaM", 0.95, "");
    setInput("C4.etaE", 0.98, "");
    S("COND.option") = "DT";
    setInput("COND.deltaP", 0.0, "bar");
    // 253.15 K. With no pressure drop set, the condenser works at C4's discharge pressure of 50
    // bar, and its gas reaches GM3 at that pressure.
    setInput("COND.T", 273.15 - 20.0, "K");
    traceBlock(self, SetupBlock::outputs);
    specifyStream(self, {.stream = "S01",
                         .P = 1.0,
                         .T = 298.15,
                         .flow = 20.5139298908,
                         .fractions = {{"CO2", 0.116}, {"H2O", 0.11}, {"N2", 0.774}}});
    traceBlock(self, SetupBlock::initializeCuts);
    // S04 is torn, so these values are only a starting guess that the iteration replaces. The
    // pressure matches GM2's permeate pressure. Components not named, water among them, start from
    // a cleared composition.
    specifyStream(self, {.stream = "S04",
                         .P = 0.245,
                         .T = 298.15,
                         .flow = 1.0,
                         .fractions = {{"CO2", 0.25}, {"N2", 0.75}}});
    specifyStream(self, {.stream = "S09",
                         .P = 1.1,
                         .T = 298.15,
                         .flow = 1.0,
                         .fractions = {{"CO2", 0.05}, {"N2", 0.95}}});
    traceBlock(self, SetupBlock::defineCuts);
    // The loop through S04 (MIX, C1, GM1, GM2, C2) feeds the loop through S09 (C4, COND, GM3) by
    // way of S02, and nothing returns from the second to the first. Keep S04 ahead of S09.
    addCut("S04");
    addCut("S09");
  });
}

void Ferlan2010Fig11::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Ferlan2010Fig11::makeUserEquations";
  traceUserEquations(self, UserEquationTrace::upperCase);
  withCallerTrail(self, [&] {
    // k1 comes first because GM1.A below uses it. With the starting shares it is 1 - 0.65 - 1/3000
    // = 0.349667.
    addDerivation(position, k1, dimensionlessOne() - k2 - k3, "Fraction of total area to module I",
                  "One - k2 - k3");
    // About 0.349667 * 3000000 = 1049000 m2. Since k1 is the remainder, the three areas add up to
    // A whatever k2 and k3 are.
    addDerivation(position, Q("GM1.A"), k1 * A, "Area of module I", "k1 * A");
    addDerivation(position, Q("GM2.A"), k2 * A, "Area of module II", "k2 * A");
    addDerivation(position, Q("GM3.A"), k3 * A, "Area of module III", "k3 * A");
  });
}

void Ferlan2010Fig11::post(int, unsigned) {
  runPost("Ferlan2010Fig11::post", [&] {
    // Recovery is what does not leave with the vent: if S01 carries 2 kmol/s of a component and
    // S05 0.4, it is 1 - 0.2 = 0.8. It therefore also counts what leaves in S10 and the water
    // condensates, not just S07. A component absent from S01 gets no number. Purity describes the
    // vent S05, not the condensed CO2.
    for (int i = 0; i < NCOMPONENTS; ++i)
      setRecoveryAndPurity(
          i, dimensionlessOne() - shareOfFeed(componentFlow("S05", i), componentFlow("S01", i)),
          moleFraction("S05", i));
    // Assigned anew after each pass, not accumulated. A further machine must be added to this sum
    // by hand.
    power = Q("C1.We") + Q("C2.We") + Q("C3.We") + Q("C4.We");
  });
}
