// Flashes of two-phase streams over the kernel's five components.
//
// StreamTwoFlash: one calculation of a stream (flash mode and set-points,
// balance, solution, properties) per iteration, of a wet gas (CO2, CH4,
// H2O, N2, O2 = 0.1, 0.4, 0.4, 0.08, 0.02) at 5 bar that splits into vapour
// and a water-rich liquid. Arguments: the stream (0 "StreamVlT" over ideal
// phases, 1 "StreamVlTx" over Peng-Robinson phases), the mode (0 PT at
// 330 K, 1 PH) and the start (0 cold: the stream forgets its solution and
// estimates again, which for Peng-Robinson includes the ideal pre-solution;
// 1 warm: from the last solution). A PH flash starts cold from 340 K and,
// warm, alternates between the enthalpies of the states at 330 K and
// 331 K, as a unit's iteration moves its inlet. The counter "iterations" is
// the flash's Newton iterations of the last calculation.
//
// FreshStream: a new two-phase Peng-Robinson stream made and fed with the
// kernel's wet gas at 330 K and 5 bar, not yet flashed, as a flowsheet makes
// each of its streams. Counters: "KB/stream", the heap the stream holds
// while alive (malloc's bytes in use, 100 streams kept at once), and
// "allocs/stream".
//
// FlashJacobian: one evaluation of the residuals and the Jacobian of an
// equation-of-state stream's own flash at its split of the same wet gas at
// 330 K and 5 bar, as each Newton iteration of the flash asks for it.
// Arguments: the phases (0 Peng-Robinson, 1 PC-SAFT, 2 GERG-2004), the mode (0 PT, 1 PH,
// 2 PS, the set-point that of the split) and the Jacobian (0 the solver scalar's, 1 the dense one
// where the split is the plain one). The counter "dense" is the share of evaluations whose Jacobian
// was the dense one.
//
// UnreachableSetPoint: a fresh PC-SAFT stream of CH4/n-butane 70/30 at 5 MPa flashed PH from
// 300 K, on this thread's CPU clock (the stream built and fed off it). Argument 0: a set-point
// the model reaches, the enthalpy of the stream's own PT answer at 200 K; 1: H = -3.2265e8
// J/kmol, below what the model reaches between its temperature bounds (its PT flashes of this
// feed have no answer below about 100 K, where H is about -1.90e8 J/kmol), which the flash
// refuses naming the bound. The counter "refused" is 1 where the flash ended in an error.

#include "FlashGrid.h"
#include "PcsaftPureReference.h"
#include "StreamTwoTestSupport.h"

#include <benchmark/benchmark.h>

#include "vurex/core/JacobianMatrix.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/test/AllocationCounter.h"
#include "vurex/test/InterleavedCpuTimer.h"

#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace flashtest;

template <class F>
void run(benchmark::State& state, PhaseTypes types) {
  const bool enthalpyMode = state.range(1) == 1;
  const bool warm = state.range(2) == 1;
  const auto stream = makeStreamTwo<F>(types);
  auto& total = *stream->totalProperties();
  feed(*stream, wetGas(), 5e5, 331.0);
  stream->calculate(1);
  const Value H331 = total.H;
  stream->temperature = kelvin(330.0);
  stream->setPristine();
  stream->calculate(1);
  const Value H330 = total.H;
  if (enthalpyMode) stream->flashoption = std::string("PH");
  int iterations = 0;
  bool odd = false;
  for (auto _ : state) {
    if (enthalpyMode) {
      odd = !odd;
      total.H = warm && odd ? H331 : H330;
      if (!warm) stream->temperature = kelvin(340.0);
    }
    if (!warm) stream->setPristine();
    stream->calculate(1);
    iterations = stream->niterFlash.value();
    benchmark::DoNotOptimize(stream->temperature.value());
  }
  if (!stream->errors().empty()) state.SkipWithError(stream->errors().front().c_str());
  state.counters["iterations"] = iterations;
}

void StreamTwoFlash(benchmark::State& state) {
  registerStreamTwoTypes();
  fillKernelComponents();
  if (state.range(0) == 0) {
    run<FlashVlT>(state, idealVapourLiquid);
  } else {
    run<FlashVlTx>(state, pengRobinson);
  }
  components.clear();
}
BENCHMARK(StreamTwoFlash)
    ->ArgNames({"pengRobinson", "PH", "warm"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}});

void FreshStream(benchmark::State& state) {
  registerStreamTwoTypes();
  fillKernelComponents();
  {
    constexpr int kept = 100;
    std::vector<std::unique_ptr<Stream>> streams;
    streams.reserve(kept);
    double bytes = 0.0, made = 0.0;
    const long allocationsBefore = allocationcounter::allocations.load();
    for (auto _ : state) {
      if (streams.size() == kept) {
        state.PauseTiming();
        streams.clear();
        state.ResumeTiming();
      }
      const std::size_t inUse = mallinfo2().uordblks;
      streams.push_back(makeStreamTwo<FlashVlTx>(pengRobinson));
      feed(*streams.back(), wetGas(), 5e5, 330.0);
      bytes += static_cast<double>(mallinfo2().uordblks - inUse);
      made += 1.0;
    }
    state.counters["KB/stream"] = bytes / made / 1024.0;
    state.counters["allocs/stream"] =
        static_cast<double>(allocationcounter::allocations.load() - allocationsBefore) / made;
  }
  components.clear();
}
BENCHMARK(FreshStream)->Unit(benchmark::kMicrosecond);

void FlashJacobian(benchmark::State& state) {
  registerStreamTwoTypes();
  fillKernelComponents();
  setPcsaftParameters();
  {
    const char* const modes[] = {"PT", "PH", "PS"};
    const PhaseTypes phases[] = {pengRobinson, pcsaft, gerg2004};
    const auto stream = makeStreamTwo<FlashVlTx>(phases[state.range(0)]);
    feed(*stream, wetGas(), 5e5, 330.0);
    stream->calculate(1);
    if (!stream->errors().empty()) state.SkipWithError(stream->errors().front().c_str());
    stream->setFlash(FlashMode::fromString(modes[state.range(1)]));
    stream->useDenseJacobian(state.range(2) == 1);
    const unsigned n = stream->size();
    std::vector<double> x(n), f(n);
    stream->init(x.data());
    stream->scalex(x.data());
    JacobianMatrix J;
    J.resize(static_cast<int>(n));
    // One evaluation first, as the solver's: the dense Jacobian follows a
    // plain split.
    (*stream)(x.data(), f.data(), nullptr);
    const long before = stream->denseJacobians();
    for (auto _ : state) {
      (*stream)(x.data(), f.data(), &J);
      benchmark::DoNotOptimize(f.data());
    }
    state.counters["dense"] = static_cast<double>(stream->denseJacobians() - before) /
                              static_cast<double>(state.iterations());
  }
  components.clear();
}
BENCHMARK(FlashJacobian)
    ->ArgNames({"phases", "mode", "dense"})
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}, {0, 1}});

// The feed of UnreachableSetPoint on a fresh PC-SAFT stream at T [K], in `mode`.
std::unique_ptr<Stream> butaneMixtureAt(double T, const char* mode) {
  auto stream = makeGridStream(GridModel::pcsaft);
  feed(*stream, {0.7, 0.3}, 5e6, T, mode);
  return stream;
}

void UnreachableSetPoint(benchmark::State& state) {
  registerStreamTwoTypes();
  components.clear();
  components.add(new purecomps::methane("CH4"));
  components.add(makeCriticalComponent("n-butane", 425.12, 37.96e5, 0.200));
  const pcsaftreference::Fluid fluids[] = {pcsaftreference::methane, pcsaftreference::nButane};
  setPcsaftParameters(fluids);
  {
    double H = -3.2265e8; // J/kmol
    if (state.range(0) == 0) {
      const auto reference = butaneMixtureAt(200.0, "PT");
      reference->calculate(1);
      H = reference->totalProperties()->H.value();
    }
    bool refused = false;
    for (auto _ : state) {
      const auto stream = butaneMixtureAt(300.0, "PH");
      stream->totalProperties()->H = Value(H, "J/kmol");
      const double start = benchsupport::threadCpuSeconds();
      stream->calculate(1);
      state.SetIterationTime(benchsupport::threadCpuSeconds() - start);
      refused = !stream->errors().empty();
    }
    state.counters["refused"] = refused ? 1.0 : 0.0;
  }
  clearPcsaftParameters();
  components.clear();
}
BENCHMARK(UnreachableSetPoint)
    ->ArgNames({"unreachable"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
