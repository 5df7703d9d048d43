// Property evaluation of an ideal vapour of the five built-in components:
// one iteration computes every property a stream asks of a phase (density,
// volume, enthalpy, entropy, heat capacity, pressure, viscosity,
// conductivity, surface tension, fugacity terms), with no derivative
// directions and with five dense ones (T, P and three fractions). The heap
// allocations per iteration are counted by a global operator new.
#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/Ideal.h"

#include "vurex/test/AllocationCounter.h"
#include "vurex/test/KernelComponents.h"

#include <benchmark/benchmark.h>

#include <memory>

using Vurex::Value;

using allocationcounter::allocations;

namespace {

// The concrete parts a registered phase type would supply.
class BenchPhase : public Phase::Generic {
 public:
  BenchPhase()
      : Phase::Generic(Defaults("bench", "benchmark phase"), 0, nullptr, nullptr, nullptr,
                       std::make_unique<Phase::Ideal>()) {}
  void initializeNonPersistents() override {}
  Phase::Mass& operator=(Phase::Mass&& other) override {
    Object::operator=(other);
    return *this;
  }
  Phase::Mass& operator=(const Phase::Mass& other) override {
    Object::operator=(other);
    return *this;
  }
};

void evaluateAll(BenchPhase& phase, const Value& P, const Value& T) {
  phase.calculateProperties(P, T, true);
  benchmark::DoNotOptimize(phase.calculate_P(phase.calculate_rho(P, T), T));
  benchmark::DoNotOptimize(phase.mu(P, T));
  benchmark::DoNotOptimize(phase.kappa(P, T));
  benchmark::DoNotOptimize(phase.sigma(P, T));
  phase.preparefugacity(P, T);
  for (int i = 0; i < NCOMPONENTS; ++i)
    benchmark::DoNotOptimize(phase.fugacity(i));
}

void run(benchmark::State& state, int directions) {
  fillKernelComponents();
  {
    BenchPhase phase;
    phase.setPhaseType(Vurex::Utility::PhaseType::vapor);
    for (Quantity& x : phase.x)
      x = Value(0.2);
    pushActiveState(directions);
    Value T(350.0, "K"), P(2e5, "Pa");
    if (directions > 0) {
      T.scalar().seed(0);
      P.scalar().seed(1);
      for (int i = 0; i + 2 < directions; ++i)
        phase.x[static_cast<std::size_t>(i)].scalar().seed(2 + i);
    }
    evaluateAll(phase, P, T);
    const long before = allocations.load();
    for (auto _ : state)
      evaluateAll(phase, P, T);
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    if (directions > 0) {
      T.scalar().unseed(0);
      P.scalar().unseed(1);
      for (int i = 0; i + 2 < directions; ++i)
        phase.x[static_cast<std::size_t>(i)].scalar().unseed(2 + i);
    }
    popActiveState();
  }
  components.clear();
}

void BM_IdealVapourProperties(benchmark::State& state) {
  run(state, 0);
}
void BM_IdealVapourPropertiesWithDerivatives(benchmark::State& state) {
  run(state, 5);
}

BENCHMARK(BM_IdealVapourProperties);
BENCHMARK(BM_IdealVapourPropertiesWithDerivatives);

} // namespace

BENCHMARK_MAIN();
