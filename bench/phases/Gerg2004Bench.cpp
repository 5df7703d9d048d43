// Phase::Gerg2004::prepare of the kernel's mixture (CO2 0.1, CH4 0.8, H2O 0,
// N2 0.07, O2 0.03) in a vapour at 300 K, as a flash repeats it for every
// Newton iterate: the cubic's prepare and density, then the GERG-2004
// evaluation with its gradients.
//
// Argument: the gradient entries in force, DERIV_ndir (20: volume,
// temperature and the 18 mole numbers; 2: volume and temperature only).

#include "vurex/phases/Gerg2004.h"

#include "vurex/test/KernelComponents.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Vurex::Value;

void Gerg2004Prepare(benchmark::State& state) {
  const int saved = DERIV_ndir;
  DERIV_ndir = static_cast<int>(state.range(0));
  fillKernelComponents();
  {
    Phase::Gerg2004 model;
    model.setPhaseType(Vurex::Utility::PhaseType::vapor);
    model.beta() = Value(0.05);
    std::vector<Value> fractions{Value(0.1), Value(0.8), Value(0.0), Value(0.07), Value(0.03)};
    const Vector x(fractions);
    const Value T(300.0, "K");
    for (auto _ : state) {
      model.prepare(T, x);
      benchmark::DoNotOptimize(model.pressure().value());
    }
    state.SetItemsProcessed(state.iterations());
  }
  components.clear();
  DERIV_ndir = saved;
}

BENCHMARK(Gerg2004Prepare)->Arg(20)->Arg(2);

} // namespace

BENCHMARK_MAIN();
