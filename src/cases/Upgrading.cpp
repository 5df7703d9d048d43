// The biogas plant with two-step membrane upgrading and an engine.

#include "cases/Upgrading.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace {

// GMA and GMB are both built from this one name, so they stay of the same type, and setup can give
// them the same inputs in one loop.
constexpr const char* moduleType = "MembraneMulti12<Membrane12Cstr>";
// The CO2 permeance over the selectivity 35 [GPU].
constexpr double methanePermeance = 100.0 / 35.0;
} // namespace

Upgrading::Upgrading(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      BiogasCase(defaults, id, store, parent, root) {
  constexpr const char* self = "Upgrading::Upgrading";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    addComponentVector(recoveryMembrane, "recoveryMembrane", "membrane recovery",
                       dimensionlessOne());
    addComponentVector(recoveryTotal, "recoveryTotal", "overall recovery", dimensionlessOne());
    // The registered name is "purity" although the member is purityUpgraded.
    addComponentVector(purityUpgraded, "purity", "purity", dimensionlessOne());
    // The size of recoveryMembrane bounds the loop for all three vectors, so they must have equal
    // length and be filled before this point.
    for (std::size_t i = 0; i < recoveryMembrane.size(); ++i) {
      recoveryMembrane[i].setOutput();
      recoveryTotal[i].setOutput();
      purityUpgraded[i].setOutput();
    }
    markResultOutputs({&powerConsumption, &powerProduced, &power, &specificPower, &LHVin});
    // The units and streams are created here only when there is no store; with one, this
    // constructor adds none of them.
    if (store == nullptr)
      build(self, defaults,
            {{"TEE", "Divider", "Biogas divider"},
             {"GMA", moduleType, "Gas membrane unit A"},
             {"GMB", moduleType, "Gas membrane unit B"},
             {"COMPR", "MultiCompressorIntercooled2", "Compressor"},
             {"MIX", "Mixer", "Mixer"},
             {"ICE", "ICE", "Internal combustion Engine"}},
            {{"BiogasClean", "Clean biogas", "source", "out", "TEE", "in"},
             {"BiogasCleanICE", "Clean biogas a ICE", "TEE", "out1", "ICE", "in"},
             {"BiogasCleanGM", "Clean biogas a separazione", "TEE", "out2", "MIX", "in"},
             {"LOWP", "Combined feed", "MIX", "out", "COMPR", "in"},
             {"HIGHP", "Combined feed pressurized", "COMPR", "gasout", "GMA", "feed"},
             {"HIGHPLIQ", "Condensate", "COMPR", "liqout", "sink", "in", "StreamLiquid"},
             {"PERMA", "Permeate from GMA - purge stream", "GMA", "permeate", "ICE", "in"},
             {"RETEA", "Retentate from GMA", "GMA", "retentate", "GMB", "feed"},
             {"PERMB", "Permeate from GMB", "GMB", "permeate", "MIX", "in"},
             {"RETEB", "Retentate from GMB - upgraded biogas", "GMB", "retentate", "sink", "in"},
             {"AirToICE", "Air to internal combustion engine", "source", "out", "ICE", "in"},
             {"FlueGas", "Flue gases from ICE", "ICE", "out", "sink", "in",
              "StreamIdealLiquidVapor"}});
  });
}

Upgrading::~Upgrading() = default;

void Upgrading::setup() {
  constexpr const char* self = "Upgrading::setup";
  withCallerTrail(self, [&] {
    traceBlock(self, SetupBlock::inputs);
    // These inputs replace several declared defaults: A goes from 1500 to 250 m2, areaRatio from 4
    // to 1, Pout from 5 to 25 bar and splitToIce from 0.4 to 0.2.
    setInput("A", 250.0, "m2");
    setInput("areaRatio", 1.0, "");
    setInput("alfa", 35.0, "");
    setInput("Pin", 1.2, "bar");
    setInput("Pout", 25.0, "bar");
    setInput("splitToIce", 0.2, "");
    // The N2 and O2 permeances keep the module's values; the module areas,
    // the tee's split and the compressor's pressure are first estimates of
    // what the user equations set.
    for (const char* module : {"GMA", "GMB"}) {
      const std::string m(module);
      // The areas 280 and 1120 only start the solve. With A = 250 and areaRatio = 1 the user
      // equations give each module 250 / (1 + 1) = 125. The methane permeance 100 / 35, about
      // 2.857 GPU, already agrees with alfa = 35.
      setModule(m, methanePermeance, m == "GMA" ? 280.0 : 1120.0);
      setInput(m + ".permeance", 2, 150.0, "GPU");
      // Also a first estimate: the user equations set it from Pin, which has the same 1.2 bar
      // here, so changing this line alone does not change the solved pressure.
      setInput(m + ".Ppermeate", 1.2, "bar");
      setInput(m + ".deltaPretentate", 0.5, "bar");
    }
    setCompressor(6.0);
    setInput("TEE.outSplit[0]", 0.5, "");
    specifyStream(self, {.stream = "BiogasClean",
                         .P = 1.2,
                         .T = 313.15,
                         .flow = 0.006482480957734203,
                         .fractions = {{"CH4", 0.55}, {"CO2", 0.4}, {"H2O", 0.05}}});
    specifyEngineAir(self);
    traceBlock(self, SetupBlock::initializeCuts);
    // PERMB is an input of MIX but is only known after GMB, so the loop needs starting values for
    // it before the first pass; addCut below then declares it as the torn stream.
    specifyRecycleEstimate(self, 2.5);
    traceBlock(self, SetupBlock::defineCuts);
    addCut("PERMB");
    // Last, so that the engine's, the modules' and the compressor's own
    // setups follow the inputs above.
    setupEmbedded(self);
  });
}

void Upgrading::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Upgrading::makeUserEquations";
  traceUserEquations(self, UserEquationTrace::upperCase);
  withCallerTrail(self, [&] {
    addAreaSplitAndSelectivity(position, A, areaRatio, alfa);
    addDerivation(position, Q("TEE.outSplit[0]"), splitToIce, "Split to ICE", "splitToIce");
    // A fixed-point form: the compressor pressure is raised by whatever RETEB lacks to Pout, and
    // stands still only when the two are equal. If the modules lose 0.5 bar each, a pressure of 25
    // bar gives RETEB 24 bar, the next value is 25 + 25 - 24 = 26 bar, and RETEB then leaves at
    // 25.
    addUserEquation(position, Q("COMPR.P"), Q("COMPR.P") + Pout - Q("RETEB.P"),
                    "Compressor pressure", "Q(\"COMPR.P\") + Pout - Q(\"RETEB.P\")");
    // Pin drives three pressures, here and in the next two equations, so the permeate sides and
    // the raw biogas move together when it is changed.
    addDerivation(position, Q("GMA.Ppermeate"), Pin, "Module A permeate pressure", "Pin");
    addDerivation(position, Q("GMB.Ppermeate"), Pin, "Module B permeate pressure", "Pin");
    addDerivation(position, Q("BiogasClean.P"), Pin, "Raw biogas pressure", "Pin");
  });
}

void Upgrading::post(int, unsigned) {
  runPost("Upgrading::post", [&] {
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      recoveryMembrane[k] =
          shareOfFeed(componentFlow("RETEB", i), componentFlow("BiogasCleanGM", i));
      // Measured against the whole biogas, so what the tee sends to the engine counts as not
      // recovered. With splitToIce = 0.2, a membrane recovery of 0.95 becomes 0.8 x 0.95 = 0.76
      // here.
      recoveryTotal[k] = shareOfFeed(componentFlow("RETEB", i), componentFlow("BiogasClean", i));
      purityUpgraded[k] = moleFraction("RETEB", i);
    }
    powerConsumption = Q("COMPR.We");
    powerProduced = Q("ICE.We");
    // Uses powerConsumption, so it must follow that assignment; otherwise it would take the value
    // of the previous pass.
    specificPower = perProductFlow("specificPower", powerConsumption, "RETEB");
    // Positive when the engine makes more than the compressor draws, negative when the plant needs
    // power from outside.
    power = powerProduced - powerConsumption;
    LHVin = fuelPower("BiogasClean");
  });
}

int Upgrading::sequential() const {
  return largestSequential("Upgrading::sequential");
}

HeatingValues& Upgrading::heatingValues() {
  // A function-local static: the table is created at the first call and shared by all Upgrading
  // objects in the process, so a change made through the returned reference affects every later
  // fuelPower.
  static HeatingValues table;
  return table;
}

Value Upgrading::fuelPower(const std::string& tag) {
  return fuelPowerBy(heatingValues(), tag);
}
