// The multi-stage composite units:
//
// IntercooledCompressorCalculation: one sequential calculation of a host
//   flowsheet that holds an intercooled compressor of N stages (argument N)
//   compressing 1 kg/s of a water-saturated 15 % CO2 / 85 % N2 gas from 1 to
//   8 bar with intercooling to 298.15 K, as the capture cases run it.
// MultiStageBuildAndTear: construction of a countercurrent cascade of n
//   flash stages (argument n) and its setup, which tears the n - 1 internal
//   streams of the upward couple and writes the two graph files.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SolutionTestSupport.h"
#include "vurex/flowsheet/MultiStage.h"

#include "BenchSession.h"

namespace {

using namespace flowsheettest;

// The types and the components, for the life of one benchmark.
class Session : BenchSession {
 public:
  Session() : BenchSession("multistage") {
    fillKernelComponents();
    registerTestTypes();
  }
};

std::unique_ptr<TestFlowSheet> compressorHost(int stages) {
  auto host = makeRoot("TestFlowSheet", Defaults("HOST", "host"));
  host->addUnit("MultiCompressorIntercooled" + std::to_string(stages), Defaults("K", "compressor"));
  host->addStream("StreamVapor", Defaults("F", "feed"), "source", "out", "K", "in");
  host->addStream("StreamVapor", Defaults("G", "gas"), "K", "gasout", "sink", "in");
  host->addStream("StreamLiquid", Defaults("L", "condensate"), "K", "liqout", "sink", "in");
  const std::vector<double> gas{0.15 * 0.97, 0.0, 0.03, 0.85 * 0.97, 0.0};
  feed(dynamic_cast<Stream&>(host->at("F")), gas, 1.0, 298.15, 1e5);
  Object& unit = host->at("K");
  unit.Q("P") = pascal(8e5);
  unit.Q("T") = kelvin(298.15);
  host->setup();
  return host;
}

void IntercooledCompressorCalculation(benchmark::State& state) {
  Session session;
  auto host = compressorHost(static_cast<int>(state.range(0)));
  host->go(1, 0); // schedules
  for (auto _ : state) {
    host->go(1, 0);
    benchmark::DoNotOptimize(host->at("K").Q("We").value());
  }
  state.counters["We_kW"] = host->at("K").Q("We").value() / 1000.0;
  state.counters["errors"] =
      static_cast<double>(dynamic_cast<Model&>(host->at("K")).errors().size());
}

void MultiStageBuildAndTear(benchmark::State& state) {
  Session session;
  const int stages = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto host = makeRoot("TestFlowSheet", Defaults("HOST", "host"));
    host->addUnit("MultiStage", Defaults("MS", "cascade")
                                    .setInteger("nStage", stages)
                                    .setInteger("referenceStream", 1)
                                    .setString("option[0]", "bottomtop"));
    auto& unit = dynamic_cast<MultiStage&>(host->at("MS"));
    unit.setup();
    benchmark::DoNotOptimize(unit.cuts().size());
    state.PauseTiming();
    host.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * stages);
}

BENCHMARK(IntercooledCompressorCalculation)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(MultiStageBuildAndTear)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace
