// One full property evaluation of a five-component vapour (CO2 0.1, CH4 0.8,
// H2O 0, N2 0.07, O2 0.03 at 300 K, reduced density 0.05) as a flash repeats
// it for every Newton iterate, under "PhaseGerg2004" and under Peng-Robinson
// side by side: prepare, the pressure (calculate_P_), the density and the
// residual parts (calculate_rho_), H, S, Cp and ln phi of every component.
// Each iteration moves the temperature by 1e-9 K so that no model can reuse
// the previous state.
//
// Argument: the derivative directions in force (0: values only; 5: T, the
// reduced density and three fractions seeded).
// Counter "failures": iterations whose results were not all finite.

#include "vurex/phases/Eos.h"
#include "vurex/phases/Gerg2004.h"

#include "vurex/test/KernelComponents.h"

#include "SeededVapour.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using Vurex::Value;

template <class Model>
void FullEvaluation(benchmark::State& state) {
  const int directions = static_cast<int>(state.range(0));
  fillKernelComponents();
  {
    pushActiveState(directions);
    Model model;
    SeededVapour vapour(model, {Value(0.1), Value(0.8), Value(0.0), Value(0.07), Value(0.03)},
                        directions);
    double failures = 0.0;
    long iteration = 0;
    for (auto _ : state) {
      vapour.T.scalar().setValue(300.0 + 1e-9 * static_cast<double>(++iteration % 2));
      model.prepare(vapour.T, vapour.x);
      double check =
          model.calculate_P_(vapour.unusedDensity, vapour.T, vapour.x, vapour.sumx).value();
      check += model.calculate_rho_(vapour.P, vapour.T, vapour.x).value();
      check += model.calculate_H_(vapour.P, vapour.T, vapour.x).value();
      check += model.calculate_S_(vapour.P, vapour.T, vapour.x).value();
      check += model.calculate_Cp_(vapour.P, vapour.T, vapour.x).value();
      model.preparefugacity(vapour.P, vapour.T, vapour.x, vapour.sumx);
      for (int i = 0; i < 5; ++i)
        check += model.fugacity_(i).value();
      if (!std::isfinite(check)) failures += 1.0;
      benchmark::DoNotOptimize(check);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = failures;
    popActiveState();
  }
  components.clear();
}

void Gerg2004(benchmark::State& state) {
  FullEvaluation<Phase::Gerg2004>(state);
}
void PengRobinson(benchmark::State& state) {
  FullEvaluation<Phase::Eos<Phase::EosCubic::PengRobinson>>(state);
}

BENCHMARK(Gerg2004)->Arg(0)->Arg(5);
BENCHMARK(PengRobinson)->Arg(0)->Arg(5);

} // namespace

BENCHMARK_MAIN();
