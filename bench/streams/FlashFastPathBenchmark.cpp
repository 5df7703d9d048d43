// Flashes of a natural-gas feed (CO2/CH4/N2 6/90/4) over 150-350 K in steps
// of 10 K at seven pressures from 0.5 to 10 MPa (147 states), a fresh stream
// per state, as a stream with no previous answer meets them.
//
// NaturalGasGrid: arguments model (0 Peng-Robinson, 1 Redlich-Kwong-Soave,
// 2 PC-SAFT) and mode (0 PT, 1 PH, 2 PS). PH and PS take the set-point of
// the PT answer at each state (found before the timing) and start 20 K
// away from it, above and below in turn. Items are states, so
// items_per_second is states per second. Counters of the last grid:
// "failures" the states that ended with an error, "fallback" the share that
// needed the fallback path, "slowest_ms" the longest single flash.

#include "FlashGrid.h"

#include "vurex/phases/MassMolarProperties.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace flashtest;

// CO2, CH4, H2O, N2, O2.
const std::vector<double> naturalGas{0.06, 0.90, 0.0, 0.04, 0.0};

struct State {
  double T;
  double P;
  double H = 0.0;
  double S = 0.0;
  bool hasSetPoints = false;
};

std::vector<State> naturalGasStates() {
  std::vector<State> states;
  for (double P : {5e5, 1e6, 2e6, 4e6, 6e6, 8e6, 10e6})
    for (int k = 0; k <= 20; ++k)
      states.push_back({150.0 + 10.0 * k, P});
  return states;
}

Phase::MassMolarProperties& totalsOf(Stream& stream) {
  return dynamic_cast<Phase::MassMolarProperties&>(*stream.totalPhase());
}

void NaturalGasGrid(benchmark::State& state) {
  const GridModel models[] = {GridModel::pengRobinson, GridModel::redlichKwongSoave,
                              GridModel::pcsaft};
  const GridModel model = models[state.range(0)];
  const char* const modes[] = {"PT", "PH", "PS"};
  const int mode = static_cast<int>(state.range(1));
  registerStreamTwoTypes();
  fillKernelComponents();
  setPcsaftParameters();
  {
    const auto stream = makeGridStream(model);
    std::vector<State> states = naturalGasStates();
    if (mode > 0) {
      for (State& s : states) {
        feed(*stream, naturalGas, s.P, s.T);
        stream->setPristine();
        stream->resetErrors();
        stream->calculate(1);
        s.hasSetPoints = stream->errors().empty();
        s.H = totalsOf(*stream).H.value();
        s.S = totalsOf(*stream).S.value();
      }
    }
    int failures = 0;
    int rescued = 0;
    int count = 0;
    double slowest = 0.0;
    std::string firstError;
    for (auto _ : state) {
      failures = 0;
      rescued = 0;
      count = 0;
      slowest = 0.0;
      for (std::size_t k = 0; k < states.size(); ++k) {
        const State& s = states[k];
        if (mode > 0 && !s.hasSetPoints) continue;
        const double start = mode == 0 ? s.T : s.T + (k % 2 == 0 ? 20.0 : -20.0);
        feed(*stream, naturalGas, s.P, start, modes[mode]);
        if (mode == 1) totalsOf(*stream).H = Value(s.H, "J/kmol");
        if (mode == 2) totalsOf(*stream).S = Value(s.S, "J/(kmol*K)");
        stream->setPristine();
        stream->resetErrors();
        const auto begin = std::chrono::steady_clock::now();
        stream->calculate(1);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - begin;
        slowest = std::max(slowest, took.count());
        ++count;
        if (!stream->errors().empty()) {
          if (failures == 0) firstError = stream->errors().front();
          ++failures;
        }
        if (stream->flashRescued()) ++rescued;
      }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    state.counters["failures"] = failures;
    state.counters["fallback"] = count > 0 ? static_cast<double>(rescued) / count : 0.0;
    state.counters["slowest_ms"] = slowest;
    if (failures > 0) state.SetLabel(firstError.substr(0, 120));
  }
  components.clear();
}
BENCHMARK(NaturalGasGrid)
    ->ArgNames({"model", "mode"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
BENCHMARK_MAIN();
