// One evaluation of a five-component Peng-Robinson vapour at a given reduced
// density, as a flash repeats it for every Newton iterate: prepare (the
// temperature-dependent attraction parameters and the mixing sums),
// calculate_P_ (the corrected pressure), calculate_rho_ (the density and the
// residual properties) and preparefugacity (ln phi of every component).
//
// Argument: the number of derivative directions in force (0: values only;
// 5: temperature, reduced density and three fractions seeded, the largest
// count kept inline in each scalar).

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/phases/Eos.h"

#include "vurex/test/KernelComponents.h"

#include "SeededVapour.h"

#include <benchmark/benchmark.h>

#include <vector>

using Vurex::Value;

namespace {

void PengRobinsonEvaluation(benchmark::State& state) {
  const int directions = static_cast<int>(state.range(0));
  fillKernelComponents();
  {
    pushActiveState(directions);
    Phase::Eos<Phase::EosCubic::PengRobinson> model;
    SeededVapour vapour(model, {Value(0.1), Value(0.6), Value(0.05), Value(0.2), Value(0.05)},
                        directions);
    for (auto _ : state) {
      model.prepare(vapour.T, vapour.x);
      benchmark::DoNotOptimize(
          model.calculate_P_(vapour.unusedDensity, vapour.T, vapour.x, vapour.sumx).value());
      benchmark::DoNotOptimize(model.calculate_rho_(vapour.P, vapour.T, vapour.x).value());
      model.preparefugacity(vapour.P, vapour.T, vapour.x, vapour.sumx);
      benchmark::DoNotOptimize(model.fugacity_(0).value());
    }
    state.SetItemsProcessed(state.iterations());
    popActiveState();
  }
  components.clear();
}

BENCHMARK(PengRobinsonEvaluation)->Arg(0)->Arg(5);

} // namespace

BENCHMARK_MAIN();
