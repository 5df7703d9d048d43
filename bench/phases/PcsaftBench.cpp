// One Newton iterate of a flash over a PC-SAFT phase of the kernel's five
// components (CO2 0.1, CH4 0.8, H2O 0, N2 0.07, O2 0.03) in a vapour at
// 300 K and a fixed packing fraction: prepare, calculate_P_, calculate_rho_
// and preparefugacity, with no derivative directions and with five dense ones
// (the packing fraction, T and three fractions). The heap allocations per
// iteration are counted by a global operator new.
//
// PcsaftResidualState: the same state through the generic residual
// evaluator (HelmholtzResidual) over PC-SAFT's energy, its results and ln phi
// with their gradients by rho, T and the five fractions, with the energy's
// own amount derivatives (own) and with the evaluator's dual numbers in the
// amounts (generic).

#include "HelmholtzResidualImpl.h"
#include "vurex/phases/Pcsaft.h"
#include "vurex/phases/PcsaftEnergy.h"

#include "vurex/test/AllocationCounter.h"
#include "vurex/test/KernelComponents.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using allocationcounter::allocations;
using Phase::PcsaftParameters;
using Vurex::Value;

// Segment number, diameter [A] and energy [K] per component.
void setParameters() {
  const double parameters[5][3] = {{2.0729, 2.7852, 169.21},
                                   {1.0, 3.7039, 150.03},
                                   {1.0656, 3.0007, 366.51},
                                   {1.2053, 3.313, 90.96},
                                   {1.1217, 3.2098, 114.96}};
  for (int i = 0; i < 5; ++i) {
    PcsaftParameters::m[i] = parameters[i][0];
    PcsaftParameters::sigma[i] = parameters[i][1];
    PcsaftParameters::epsk[i] = parameters[i][2];
  }
}

void iterate(Phase::Pcsaft& model, const Value& P, const Value& T, const Vector& x,
             const Value& sumx) {
  model.prepare(T, x);
  benchmark::DoNotOptimize(model.calculate_P_(Value(), T, x, sumx).value());
  benchmark::DoNotOptimize(model.calculate_rho_(P, T, x).value());
  model.preparefugacity(P, T, x, sumx);
  benchmark::DoNotOptimize(model.fugacity_(1).value());
}

void run(benchmark::State& state, int directions) {
  fillKernelComponents();
  setParameters();
  {
    Phase::Pcsaft model;
    model.setPhaseType(Vurex::Utility::PhaseType::vapor);
    std::vector<Value> fractions{Value(0.1), Value(0.8), Value(0.0), Value(0.07), Value(0.03)};
    const Vector x(fractions);
    const Value sumx(1.0);
    Value T(300.0, "K"), P(3e6, "Pa");
    pushActiveState(directions);
    model.beta() = Value(0.05);
    if (directions > 0) {
      model.beta().scalar().seed(0);
      T.scalar().seed(1);
      for (int i = 0; i + 2 < directions; ++i)
        fractions[static_cast<std::size_t>(i)].scalar().seed(2 + i);
    }
    iterate(model, P, T, x, sumx);
    const long before = allocations.load();
    for (auto _ : state)
      iterate(model, P, T, x, sumx);
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
    if (directions > 0) {
      model.beta().scalar().unseed(0);
      T.scalar().unseed(1);
      for (int i = 0; i + 2 < directions; ++i)
        fractions[static_cast<std::size_t>(i)].scalar().unseed(2 + i);
    }
    popActiveState();
  }
  components.clear();
}

void BM_PcsaftIterate(benchmark::State& state) {
  run(state, 0);
}
void BM_PcsaftIterateWithDerivatives(benchmark::State& state) {
  run(state, 5);
}

// PcsaftEnergy without its own amount derivatives.
struct GenericAmounts {
  static constexpr int NC = Phase::PcsaftEnergy::NC;
  static constexpr double gasConstant = Phase::PcsaftEnergy::gasConstant;
  static constexpr bool fractionsAsGiven = true;
  int count() const { return energy.count(); }
  template <class X, class W = X>
  X reducedResidual(const X& rho, const X& T, const W* x) const {
    return energy.reducedResidual(rho, T, x);
  }
  template <class Number>
  Number reportedPressure(const Number& P) const {
    return energy.reportedPressure(P);
  }
  Phase::PcsaftEnergy energy;
};

template <class Energy>
void residualState(benchmark::State& state) {
  setParameters();
  PcsaftParameters::resize(5);
  const Phase::HelmholtzResidual<Energy> residual;
  typename Phase::HelmholtzResidual<Energy>::Results results;
  const double x[5] = {0.1, 0.8, 0.0, 0.07, 0.03};
  const double rho = 1.3, T = 300.0; // kmol/m3, K
  for (auto _ : state) {
    residual.evaluate(rho, T, x, results);
    residual.addFugacities(rho, T, x, results);
    benchmark::DoNotOptimize(results.lnphi[1].value());
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_PcsaftResidualStateOwn(benchmark::State& state) {
  residualState<Phase::PcsaftEnergy>(state);
}
void BM_PcsaftResidualStateGeneric(benchmark::State& state) {
  residualState<GenericAmounts>(state);
}

BENCHMARK(BM_PcsaftResidualStateOwn);
BENCHMARK(BM_PcsaftResidualStateGeneric);
BENCHMARK(BM_PcsaftIterate);
BENCHMARK(BM_PcsaftIterateWithDerivatives);

} // namespace

BENCHMARK_MAIN();
