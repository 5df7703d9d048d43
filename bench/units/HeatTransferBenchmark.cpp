// The heat-transfer unit's go: its own flash, the process side's duties and
// temperatures, and one rating, as every calculation of the unit runs it.
//
// HeatTransferGo: arguments (rating, derivatives). Rating 0 is a vertical
// thermosiphon on a steam-heated zone (steam at 4 bar condensing, a
// water-rich feed boiling at 1 atm); rating 1 a recovery exchanger between
// hot water at 10 bar and liquid water. Derivatives 0 evaluates plain
// values, 1 carries one derivative direction, seeded on the unit's feed
// flow.

#include "HeatTransferTestSupport.h"

#include "vurex/value/Active.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace unittest;

ExchangerCase benchmarkCase(bool recovery) {
  ExchangerCase plant;
  if (!recovery) {
    plant.ratings = {"RatingHeatShellAndTubeThermosiphon"};
    return plant;
  }
  plant.ratings = {"RatingHeatShellAndTubeRecovery"};
  plant.utilityIn = plant.utilityOut = "StreamLiquid";
  plant.utilityP = 10e5;
  plant.processIn = plant.processOut = "StreamLiquid";
  plant.processZ = water();
  return plant;
}

void HeatTransferGo(benchmark::State& state) {
  fillKernelComponents();
  registerTypes();
  const bool derivatives = state.range(1) == 1;
  if (derivatives) pushActiveState(1);
  {
    Exchanger x(benchmarkCase(state.range(0) == 1));
    x.unit().setup();
    reboilerGeometry(x.rating(0));
    if (derivatives) x.in2().Q("Tphase.mdot").scalar().seed(0);
    x.go();
    if (!x.unit().errors().empty()) throw std::runtime_error(x.unit().errors().front());
    for (auto _ : state) {
      x.unit().go(1, 0);
      benchmark::DoNotOptimize(x.rating(0).Areq.value());
    }
    state.counters["excessArea"] = x.rating(0).excessArea.value();
    state.SetItemsProcessed(state.iterations());
  }
  if (derivatives) popActiveState();
  components.clear();
}

BENCHMARK(HeatTransferGo)->ArgsProduct({{0, 1}, {0, 1}});

} // namespace
