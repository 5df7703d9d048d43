// One sequential solution of a composite unit inside a host flowsheet, from
// a freshly built and set-up host (building and setup are not timed):
//
// ReboilerSequentialSolve: a cross-flow reboiler of n zones (argument) with
//   one thermosiphon rating each, heating and boiling 1 kg/s of water at
//   2 bar with 0.5 kg/s of steam at 5 bar, solved pass after pass of the
//   host until the reboiler's own iteration meets its tolerance.
//   Counters: "passes" (host passes), "errors" (the reboiler's).
// PressureSwingSequentialSolve: the pressure-swing unit on a syngas of the
//   seven-component list, one host pass.
// LiquidRingPumpSequentialSolve: the liquid-ring vacuum pump drawing
//   0.05 kg/s of humid CO2/N2 at 300 K from a suction pressure of n kPa
//   (argument), with 0.05 kg/s of water make-up, solved pass after pass of
//   the host until the pump's iteration meets 1e-10. Counters: "passes"
//   (host passes), "pumpIterations" (the pump's own iteration counts NITER,
//   summed), "errors" (of the pump and of its units).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CompositeUnitTestSupport.h"
#include "vurex/flowsheet/LiquidRingVacuumPump.h"
#include "vurex/flowsheet/PressureSwingAbsorption.h"
#include "vurex/flowsheet/ReboilerCrossFlow.h"
#include "vurex/flowsheet/Zone.h"

#include "BenchSession.h"

namespace {

using namespace compositetest;

// The component list and the ideal NRTL2 liquid of the composite-unit
// tests, for the life of one benchmark. Some trace lines of the units print
// below the usual levels, hence the low verbosity.
class CompositeSession : BenchSession {
 public:
  explicit CompositeSession(const std::vector<std::string>& names)
      : BenchSession("composite", -1000) {
    registerTestTypes();
    reactiontest::fillComponents(names);
    const auto n = static_cast<std::size_t>(NCOMPONENTS);
    for (std::vector<double>* table :
         {&ParametersNrtl2::aTable(), &ParametersNrtl2::bTable(), &ParametersNrtl2::cTable(),
          &ParametersNrtl2::dTable(), &ParametersNrtl2::eTable(), &ParametersNrtl2::fTable()})
      table->assign(n * n, 0.0);
  }
};

std::unique_ptr<Host> reboilerHost(int zones) {
  Defaults settings = withThermosiphon(Defaults());
  settings.setInteger("zones", zones);
  auto host = std::make_unique<Host>("ReboilerCrossFlow", settings);
  const std::string nrtl = "StreamNrtl2LiquidSolidVapor";
  Stream& liquid = host->feedInto(nrtl, "L", "liquid");
  Stream& steam = host->feedInto("StreamIapwsVapor", "S", "steam");
  host->productOf(nrtl, "M", "mixture");
  host->productOf("StreamIapwsLiquid", "W", "water");
  feed(liquid, {0.0, 0.0, 1.0, 0.0, 0.0}, 1.0, 385.0, 2e5);
  feed(steam, {0.0, 0.0, 1.0, 0.0, 0.0}, 0.5, 440.0, 5e5);
  auto& r = host->unit<ReboilerCrossFlow>();
  r.coldP.set(1.8e5, "Pa");
  r.coldAlfa.set(0.2, "");
  r.N.set(120.0, "");
  r.L.set(3.0, "m");
  for (int j = 0; j < zones; ++j) {
    Zone& hx = r.zone(j);
    hx.Q("HOT:ratings[0].D") = Value(0.6, "m");
    hx.Q("HOT:ratings[0].b") = Value(5.0);
    hx.Q("HOT:ratings[0].c") = Value(0.25);
    hx.Q("HOT:ratings[0].d1") = Value(0.15, "m");
  }
  host->fs->setup();
  return host;
}

void ReboilerSequentialSolve(benchmark::State& state) {
  CompositeSession session({"CO2", "CH4", "H2O", "N2", "O2"});
  const auto zones = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Host> host = reboilerHost(zones);
    auto& r = host->unit<ReboilerCrossFlow>();
    state.ResumeTiming();
    int passes = 0;
    while (passes < 40) {
      host->fs->go(1, 0);
      ++passes;
      if (r.seqErr.value() < r.seqTol.value()) break;
    }
    state.PauseTiming();
    state.counters["passes"] = passes;
    state.counters["errors"] = static_cast<double>(r.errors().size());
    host.reset();
    state.ResumeTiming();
  }
}

std::unique_ptr<Host> pressureSwingHost() {
  auto host = std::make_unique<Host>("PressureSwingAbsorption", Defaults());
  Stream& in = host->feedInto("StreamIdealLiquidVapor", "FEED", "in1");
  host->productOf("StreamIdealLiquidVapor", "PRODUCT", "h2");
  host->productOf("StreamIdealLiquidVapor", "TAIL", "offgas");
  // clang-format off
  feed(in, fractionsOf({{"H2", 0.75}, {"CO", 0.1}, {"CO2", 0.08}, {"CH4", 0.04},
                        {"N2", 0.02}, {"H2O", 0.01}}), 1.0, 310.0, 2e6);
  // clang-format on
  host->fs->setup();
  return host;
}

void PressureSwingSequentialSolve(benchmark::State& state) {
  CompositeSession session(hydrogenList());
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Host> host = pressureSwingHost();
    state.ResumeTiming();
    host->fs->go(1, 0);
    state.PauseTiming();
    state.counters["errors"] =
        static_cast<double>(host->unit<PressureSwingAbsorption>().errors().size());
    host.reset();
    state.ResumeTiming();
  }
}

std::unique_ptr<Host> liquidRingPumpHost(double suctionPressure) {
  auto host = std::make_unique<Host>("LiquidRingVacuumPump", Defaults());
  const std::string type = "StreamIdealLiquidVapor";
  Stream& suction = host->feedInto(type, "GAS", "in1");
  Stream& makeup = host->feedInto(type, "WATER", "in2");
  host->productOf(type, "OUT", "out1");
  host->productOf(type, "DRAIN", "out2");
  feed(suction, fractionsOf({{"CO2", 0.5}, {"N2", 0.45}, {"H2O", 0.05}}), 0.05, 300.0,
       suctionPressure);
  feed(makeup, fractionsOf({{"H2O", 1.0}}), 0.05, 290.0, 1.2e5);
  host->fs->setup();
  host->unit<LiquidRingVacuumPump>().seqTol.set(1e-10, "");
  return host;
}

void LiquidRingPumpSequentialSolve(benchmark::State& state) {
  CompositeSession session({"CO2", "CH4", "H2O", "N2", "O2"});
  const double suctionPressure = 1e3 * static_cast<double>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Host> host = liquidRingPumpHost(suctionPressure);
    auto& pump = host->unit<LiquidRingVacuumPump>();
    state.ResumeTiming();
    int passes = 0;
    double pumpIterations = 0.0;
    while (passes < 10) {
      host->fs->go(1, 0);
      ++passes;
      pumpIterations += static_cast<double>(pump.NITER.value());
      if (pump.seqErr.value() < pump.seqTol.value()) break;
    }
    state.PauseTiming();
    std::size_t errors = pump.errors().size();
    for (const char* unit : {"MIX1", "DRUM1", "COMPRV", "COMPRL", "MIX2", "DRUM2", "TEE", "HX"})
      errors += dynamic_cast<Model&>(pump.at(unit)).errors().size();
    state.counters["passes"] = passes;
    state.counters["pumpIterations"] = pumpIterations;
    state.counters["errors"] = static_cast<double>(errors);
    host.reset();
    state.ResumeTiming();
  }
}

} // namespace

BENCHMARK(ReboilerSequentialSolve)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(PressureSwingSequentialSolve)->Unit(benchmark::kMillisecond);
BENCHMARK(LiquidRingPumpSequentialSolve)->Arg(50)->Arg(20)->Unit(benchmark::kMillisecond);
