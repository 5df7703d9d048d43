// A stream of a Kwong-Redlich-Soave vapour and liquid over the kernel's five
// components, at 320 K and 5 bar.
//
// StreamFlashProperties: one evaluation of the stream's half of a flash
// residual: the equation-of-state residuals of both phases, then the four
// totals (enthalpy, entropy, density, pressure at that density). Argument:
// the derivative directions in force (0: values only; 5: temperature,
// pressure, both reduced densities and the vapour fraction seeded, the
// largest count kept inline in each scalar).
//
// StreamCalculateX: the mass balances and properties after a flash (flash
// results back, phase flows from the fractions, phase and total properties).

#include "StreamTestSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace streamtest;

std::unique_ptr<TwoPhaseTestStream> krsStream() {
  registerTestTypes();
  fillKernelComponents();
  auto stream = streamtest::krsStream(FlashMode::PT);
  stream->total().ndot = Vurex::Value(1.0, "kmol/s");
  stream->phase(0)->fraction = Vurex::Value(0.4);
  stream->phase(1)->fraction = Vurex::Value(0.6);
  stream->temperature = stream->flashT();
  stream->pressure = stream->flashP();
  // The models as a flash leaves them: prepared at its iterate.
  stream->prepare_residuals();
  std::vector<Vurex::Value> residuals(2);
  stream->calculateResidualsEos(residuals, 0);
  return stream;
}

void StreamFlashProperties(benchmark::State& state) {
  const int directions = static_cast<int>(state.range(0));
  {
    const auto stream = krsStream();
    pushActiveState(directions);
    if (directions == 5) {
      stream->flashT().scalar().seed(0);
      stream->flashP().scalar().seed(1);
      stream->krs(0).beta().scalar().seed(2);
      stream->krs(1).beta().scalar().seed(3);
      stream->alfa().scalar().seed(4);
    }
    std::vector<Vurex::Value> residuals(2);
    for (auto _ : state) {
      stream->prepare_residuals();
      benchmark::DoNotOptimize(stream->calculateResidualsEos(residuals, 0));
      benchmark::DoNotOptimize(stream->calculateTotalH().value());
      benchmark::DoNotOptimize(stream->calculateTotalS().value());
      const Vurex::Value& rho = stream->calculateTotalRho();
      benchmark::DoNotOptimize(stream->calculateTotalP(rho).value());
    }
    state.SetItemsProcessed(state.iterations());
    popActiveState();
  }
  components.clear();
}

void StreamCalculateX(benchmark::State& state) {
  {
    const auto stream = krsStream();
    for (auto _ : state) {
      stream->calculateX(Mode::Nx);
      benchmark::DoNotOptimize(stream->total().H.value());
    }
    state.SetItemsProcessed(state.iterations());
  }
  components.clear();
}

BENCHMARK(StreamFlashProperties)->Arg(0)->Arg(5);
BENCHMARK(StreamCalculateX);

} // namespace

BENCHMARK_MAIN();
