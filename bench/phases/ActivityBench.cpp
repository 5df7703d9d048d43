// prepare (setTemperature and calculateExcess) of the activity models for the
// kernel's five components in a liquid at 320 K, as a flash repeats it for
// every Newton iterate: NRTL in its original form with filled tables, and
// UNIFAC over a test decomposition of the five components (n-hexane, water,
// ethanol, ethane, acetone-like CH3CO + CH3).
//
// Argument: the derivative directions in force: 0 (values only) or 6 (the
// temperature and the five mole fractions seeded).

#include "vurex/phases/ActivityNrtl.h"
#include "vurex/phases/ActivityParameters.h"
#include "vurex/phases/ActivityUnifac.h"

#include "vurex/test/KernelComponents.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Vurex::Value;

void fillNrtl1() {
  const int n = NCOMPONENTS;
  ParametersNrtl1::alfaTable().assign(static_cast<std::size_t>(n * n), 0.3);
  ParametersNrtl1::bTable().assign(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i != j) ParametersNrtl1::b(i, j) = 100.0 * (i + 1) - 40.0 * j;
}

void fillUnifac() {
  unifacComponentSubgroupsMap() = {{0, {{1, 2}, {2, 4}}},
                                   {1, {{16, 1}}},
                                   {2, {{1, 1}, {2, 1}, {14, 1}}},
                                   {3, {{1, 2}}},
                                   {4, {{1, 1}, {18, 1}}}};
}

template <class Model>
void prepareModel(benchmark::State& state, void (*fill)()) {
  fillKernelComponents();
  fill();
  const int directions = static_cast<int>(state.range(0));
  pushActiveState(directions);
  {
    Model model;
    model.setPhaseType(Vurex::Utility::PhaseType::liquid);
    std::vector<Value> fractions{Value(0.1), Value(0.3), Value(0.4), Value(0.1), Value(0.1)};
    Value T(320.0, "K");
    if (directions > 0) {
      T.scalar().seed(0);
      for (std::size_t j = 0; j < fractions.size(); ++j)
        fractions[j].scalar().seed(1 + static_cast<int>(j));
    }
    const Vector x(fractions);
    for (auto _ : state) {
      model.prepare(T, x);
      benchmark::DoNotOptimize(model.gamma(1).value());
    }
    state.SetItemsProcessed(state.iterations());
  }
  popActiveState();
  ParametersNrtl1::alfaTable().clear();
  ParametersNrtl1::bTable().clear();
  unifacComponentSubgroupsMap().clear();
  components.clear();
}

void NrtlPrepare(benchmark::State& state) {
  prepareModel<Phase::Activity::Nrtl1>(state, fillNrtl1);
}

void UnifacPrepare(benchmark::State& state) {
  prepareModel<Phase::Activity::Unifac>(state, fillUnifac);
}

BENCHMARK(NrtlPrepare)->Arg(0)->Arg(6);
BENCHMARK(UnifacPrepare)->Arg(0)->Arg(6);

} // namespace

BENCHMARK_MAIN();
