// The reference biogas plant: all the biogas burnt in the engine.

#include "cases/Benchmark.h"

#include <string>

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

Benchmark::Benchmark(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      BiogasCase(defaults, id, store, parent, root) {
  constexpr const char* self = "Benchmark::Benchmark";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    markResultOutputs({&LHVin, &etaLhv});
    if (store == nullptr)
      build(self, defaults, {{"ICE", "ICE", "Internal combustion Engine"}},
            {{"BiogasClean", "Clean biogas", "source", "out", "ICE", "in"},
             {"AirToICE", "Air to internal combustion engine", "source", "out", "ICE", "in"},
             {"FlueGas", "Flue gases from ICE", "ICE", "out", "sink", "in",
              "StreamIdealLiquidVapor"}});
  });
}

Benchmark::~Benchmark() = default;

void Benchmark::setup() {
  constexpr const char* self = "Benchmark::setup";
  withCallerTrail(self, [&] {
    traceBlock(self, SetupBlock::inputs);
    specifyStream(self, {.stream = "BiogasClean",
                         .P = 1.0,
                         .T = 313.15,
                         .flow = 0.006482480957734203,
                         .fractions = {{"CH4", 0.55}, {"CO2", 0.4}, {"H2O", 0.05}},
                         .Punit = "atm"});
    specifyEngineAir(self);
    // Nothing to do in these blocks: the feeds are set above and nothing is
    // torn.
    traceBlock(self, SetupBlock::outputs);
    traceBlock(self, SetupBlock::initializeCuts);
    traceBlock(self, SetupBlock::defineCuts);
    // Last, so that the engine's own setup follows the inputs above.
    setupEmbedded(self);
  });
}

void Benchmark::makeUserEquations(AssignmentPosition& position) {
  constexpr const char* self = "Benchmark::makeUserEquations";
  traceUserEquations(self, UserEquationTrace::upperCase);
  withCallerTrail(self, [&] {
    // The air is sized through its mass flow: a flow option that derives
    // that flow from others (its mole flow, its component flows) would
    // overwrite the unknown at every pass.
    const std::string& option = S("AirToICE.flowoption");
    if (option != "Mx" && option != "Mw")
      throw ErrorRunTime(self, ("AirToICE.flowoption = " + option +
                                ": the air is sized through its mass flow, which needs the flow "
                                "option Mx or Mw")
                                   .c_str());
    // Each substitution removes from the air the oxygen above 1 % of the
    // flue gas's mass, converted to air by the air's oxygen mass fraction.
    Value& air = Q("AirToICE:Tphase.mdot");
    const Value excess = Q("FlueGas:Tphase.mdotcomps", "O2") - Q("FlueGas:Tphase.mdot") * 0.01;
    addUserEquation(position, air, air - excess / Q("AirToICE:Tphase.w", "O2"),
                    "Set AirToICE flow so that residual oxygen mass fraction in FlueGas is 0.01",
                    "Q(\"AirToICE:Tphase.mdot\") - (Q(\"FlueGas:Tphase.mdotcomps\", \"O2\") - "
                    "Q(\"FlueGas:Tphase.mdot\") * 0.01) / Q(\"AirToICE:Tphase.w\", \"O2\")");
  });
}

void Benchmark::post(int, unsigned) {
  runPost("Benchmark::post", [&] {
    LHVin = fuelPower("BiogasClean");
    etaLhv = Q("ICE.We") / LHVin;
  });
}

HeatingValues& Benchmark::heatingValues() {
  static HeatingValues table;
  return table;
}

Value Benchmark::fuelPower(const std::string& tag) {
  return fuelPowerBy(heatingValues(), tag);
}
