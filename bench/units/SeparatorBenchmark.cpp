// The separator in the simultaneous solution: one evaluation of its
// objective (the outlets' flash residuals) with the Jacobian, as the
// flowsheet's Newton solver asks for it at every iteration.
//
// SeparatorResidualsJacobian: three outlets, the kernel's five components,
// a two-phase feed at 5 bar and 330 K. Argument: the outlet stream type
// (0 ideal vapour-liquid, 3 unknowns per outlet; 1 Peng-Robinson
// vapour-liquid, 10 unknowns per outlet). Counter "unknowns": the size of
// the system.

#include "UnitTestSupport.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/units/Separator.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace unittest;

void SeparatorResidualsJacobian(benchmark::State& state) {
  const char* const types[] = {"StreamIdealLiquidVapor", "StreamPengRobinsonLiquidVapor"};
  fillKernelComponents();
  registerTypes();
  {
    TestFlowsheet fs;
    Defaults settings("SEP", "benchmark separator");
    settings.setInteger("nOutlets", 3);
    auto& unit = fs.unit<Separator>(settings);
    Stream& in = fs.stream(types[state.range(0)], "IN");
    feed(in, wetGas(), 10.0, 330.0, 5e5);
    TestFlowsheet::attach(unit, in, "in1");
    for (const char* tag : {"O1", "O2", "O3"})
      TestFlowsheet::attach(unit, fs.stream(types[state.range(0)], tag), "out");
    unit.T = kelvin(330.0);
    unit.go(1, 0);
    unit.go(2, 0);
    const unsigned n = unit.size();
    std::vector<double> x(n);
    std::vector<double> f(n);
    unit.init(x.data());
    unit.scalex(x.data());
    JacobianMatrix J;
    J.resize(static_cast<int>(n));
    for (auto _ : state) {
      unit(x.data(), f.data(), &J);
      benchmark::DoNotOptimize(f.data());
    }
    state.counters["unknowns"] = n;
    state.SetItemsProcessed(state.iterations());
  }
  components.clear();
}

BENCHMARK(SeparatorResidualsJacobian)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
