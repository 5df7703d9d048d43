// Flashes of the water-steam stream and of the two-fluid-plus-solid stream.
//
// WaterSteamFlash: one calculation per iteration of 1 kmol/s of pure water
// at 1 bar in a "StreamIapwsLiquidVapor". Arguments: the mode (0 PA at the
// vapour fractions 0.4 and 0.45, 1 PH at the enthalpies of those two
// saturated states) and the start (0 cold: the stream forgets its solution
// and estimates again from 360 K; 1 warm: from the last solution, the
// set-point alternating between the two states as a unit's iteration moves
// it).
//
// SolidVlTFlash: one PT calculation per iteration of a "StreamSolidVlT"
// over ideal phases at 1.5 bar, 360 K, of CH4, H2O, N2 = 0.24, 0.4, 0.16
// beside 0.2 of an inert solid. Argument: the start (0 cold, 1 warm, with
// the temperature alternating between 360 K and 361 K).
//
// The counter "iterations" is the flash's Newton iterations of the last
// calculation.

#include "StreamSolidTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace solidtest;

void WaterSteamFlash(benchmark::State& state) {
  registerSolidTestTypes();
  components.clear();
  components.add(new purecomps::water("H2O"));
  const bool enthalpyMode = state.range(0) == 1;
  const bool warm = state.range(1) == 1;
  const auto stream = makeStreamIapws();
  auto& total = dynamic_cast<Phase::MassMolarProperties&>(*stream->totalPhase());
  flashtest::feed(*stream, {1.0}, 1e5, 360.0, "PA");
  const double fractions[] = {0.4, 0.45};
  Value enthalpies[2];
  for (int k = 0; k < 2; ++k) {
    stream->vapourPhase().fraction = Value(fractions[k]);
    stream->calculate(1);
    enthalpies[k] = total.H;
  }
  if (enthalpyMode) stream->flashoption = std::string("PH");
  int iterations = 0;
  int k = 0;
  for (auto _ : state) {
    k = warm ? 1 - k : 0;
    if (enthalpyMode) {
      total.H = enthalpies[k];
    } else {
      stream->vapourPhase().fraction = Value(fractions[k]);
    }
    if (!warm) {
      stream->temperature = kelvin(360.0);
      stream->setPristine();
    }
    stream->calculate(1);
    iterations = stream->niterFlash.value();
    benchmark::DoNotOptimize(stream->temperature.value());
  }
  if (!stream->errors().empty()) state.SkipWithError(stream->errors().front().c_str());
  state.counters["iterations"] = iterations;
  components.clear();
}
BENCHMARK(WaterSteamFlash)->ArgNames({"PH", "warm"})->ArgsProduct({{0, 1}, {0, 1}});

void SolidVlTFlash(benchmark::State& state) {
  registerSolidTestTypes();
  fillSolidComponents();
  const bool warm = state.range(0) == 1;
  const auto stream = makeStreamTwoSolid<FlashVlT>(flashtest::idealVapourLiquid);
  flashtest::feed(*stream, {0.24, 0.4, 0.16, 0.2, 0.0}, 1.5e5, 360.0);
  stream->calculate(1);
  int iterations = 0;
  bool odd = false;
  for (auto _ : state) {
    odd = !odd;
    stream->temperature = kelvin(warm && odd ? 361.0 : 360.0);
    if (!warm) stream->setPristine();
    stream->calculate(1);
    iterations = stream->niterFlash.value();
    benchmark::DoNotOptimize(stream->vapourPhase().fraction.value());
  }
  if (!stream->errors().empty()) state.SkipWithError(stream->errors().front().c_str());
  state.counters["iterations"] = iterations;
  components.clear();
}
BENCHMARK(SolidVlTFlash)->ArgNames({"warm"})->Arg(0)->Arg(1);

} // namespace
BENCHMARK_MAIN();
