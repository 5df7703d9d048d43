// The exchangers: the multi-stream exchanger's objective as the membrane
// modules and the flowsheet's Newton solver evaluate it, and the sequential
// solutions of both exchangers.
//
// Case: the kernel's five components; a hot gas (1 kg/s, 400 K, 5 bar) and
// a cold air stream (1.5 kg/s, 300 K, 3 bar), ideal vapour streams, area
// balance ("UA") with the default U and A.
//
// MultiExchangerResidualsJacobian: one evaluation of the two-couple unit's
// residuals with the Jacobian at a point off the solution.
// MultiExchangerSolve, ExchangerSolve: one sequential calculation (go) from
// the start the unit takes on its first calculation. Counter "iterations":
// the Newton iterations of one solution.
//
// ExchangerSolvePhaseChange: the same calculation of a counter-current
// exchanger whose sides change phase (a wet gas, 1 kg/s at 420 K and 3 bar,
// condensing against water with 1 % nitrogen, 0.3 kg/s at 300 K and 3 bar,
// boiling; ideal liquid-vapour streams, 1000 m2), rated zone-wise along the
// two temperature-duty curves; ExchangerSolve is the rating by end
// temperatures.

#include "UnitTestSupport.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/units/Exchanger.h"
#include "vurex/units/MultiExchanger.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace unittest;

const std::vector<double> hotGas = {0.1, 0.7, 0.0, 0.15, 0.05};
const std::vector<double> coldAir = {0.0, 0.0, 0.0, 0.79, 0.21};

const std::vector<double> wetGas = {0.1, 0.4, 0.4, 0.08, 0.02};
const std::vector<double> water = {0.0, 0.0, 0.99, 0.01, 0.0};

// One couple's inlet: mole fractions, mass flow [kg/s], T [K], P [Pa].
struct Inlet {
  const std::vector<double>* z;
  double mdot;
  double T;
  double P;
};

// A unit U between two couples of streams of `type` in a test flowsheet.
template <class U>
struct Couples {
  TestFlowsheet fs;
  U& unit;
  explicit Couples(const char* tag, const std::string& type = "StreamVapor",
                   const Inlet& hot = {&hotGas, 1.0, 400.0, 5e5},
                   const Inlet& cold = {&coldAir, 1.5, 300.0, 3e5})
      : unit(fs.unit<U>(Defaults(tag, "benchmark exchanger"))) {
    const Inlet* inlets[] = {&hot, &cold};
    for (std::size_t i = 0; i < 2; ++i) {
      const std::string k = std::to_string(i + 1);
      Stream& in = fs.stream(type, "IN" + k);
      feed(in, *inlets[i]->z, inlets[i]->mdot, inlets[i]->T, inlets[i]->P);
      TestFlowsheet::attach(unit, in, "in" + k);
      TestFlowsheet::attach(unit, fs.stream(type, "OUT" + k), "out" + k);
    }
  }
};

void setUp() {
  fillKernelComponents();
  registerTypes();
}

void MultiExchangerResidualsJacobian(benchmark::State& state) {
  setUp();
  {
    Couples<MultiExchanger> c("MX");
    c.unit.go(1, 0);
    c.unit.go(2, 0);
    const unsigned n = c.unit.size();
    std::vector<double> x(n);
    std::vector<double> f(n);
    c.unit.init(x.data());
    for (unsigned i = 0; i < n; ++i)
      x[i] *= i % 2 == 0 ? 1.01 : 0.99;
    c.unit.scalex(x.data());
    JacobianMatrix J;
    J.resize(static_cast<int>(n));
    for (auto _ : state) {
      c.unit(x.data(), f.data(), &J);
      benchmark::DoNotOptimize(f.data());
    }
    state.counters["unknowns"] = n;
    state.SetItemsProcessed(state.iterations());
  }
  components.clear();
}

void MultiExchangerSolve(benchmark::State& state) {
  setUp();
  {
    Couples<MultiExchanger> c("MX");
    c.unit.go(1, 0);
    for (auto _ : state) {
      state.PauseTiming();
      // The start of a first calculation: the wall 50 K above the hot inlet.
      c.unit.Ts = kelvin(450.0);
      for (Quantity& approach : c.unit.outletApproach)
        approach = kelvin(-10.0);
      state.ResumeTiming();
      c.unit.go(1, 0);
    }
    state.counters["iterations"] = c.unit.NITER_Exchanger.value();
    state.SetItemsProcessed(state.iterations());
  }
  components.clear();
}

// One sequential calculation of `c`'s exchanger per iteration, from the
// outlets a first calculation starts from.
void solveRepeatedly(benchmark::State& state, Couples<Exchanger>& c, double hotT, double coldT) {
  // go traces every line at the default verbosity: keep it off the report.
  std::ostringstream sink;
  std::streambuf* const out = std::cout.rdbuf(sink.rdbuf());
  c.unit.go(1, 0);
  for (auto _ : state) {
    state.PauseTiming();
    c.unit.hotT = kelvin(hotT);
    c.unit.coldT = kelvin(coldT);
    sink.str(std::string());
    state.ResumeTiming();
    c.unit.go(1, 0);
  }
  std::cout.rdbuf(out);
  state.counters["iterations"] = c.unit.NITER_Exchanger.value();
  state.SetItemsProcessed(state.iterations());
}

void ExchangerSolve(benchmark::State& state) {
  setUp();
  {
    Couples<Exchanger> c("HX");
    // The outlets of a first calculation, a tenth of the way across.
    solveRepeatedly(state, c, 390.0, 310.0);
  }
  components.clear();
}

void ExchangerSolvePhaseChange(benchmark::State& state) {
  setUp();
  {
    Couples<Exchanger> c("HX", "StreamIdealLiquidVapor", {&wetGas, 1.0, 420.0, 3e5},
                         {&water, 0.3, 300.0, 3e5});
    c.unit.A = Value(1000.0, "m2");
    // The outlets of a first calculation, a tenth of the way across.
    solveRepeatedly(state, c, 408.0, 312.0);
  }
  components.clear();
}

BENCHMARK(MultiExchangerResidualsJacobian);
BENCHMARK(MultiExchangerSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExchangerSolve)->Unit(benchmark::kMicrosecond);
BENCHMARK(ExchangerSolvePhaseChange)->Unit(benchmark::kMicrosecond);

} // namespace
