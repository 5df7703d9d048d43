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
// WaterSteamGrid: one cold calculation per iteration of pure water, in turn
// over PT at 1 kPa - 100 MPa by 275 - 1000 K (9 by 17 states, off the
// saturation line) and PA at vapour fractions 0, 0.5 and 1 at 1 kPa - 22 MPa
// (8 by 3 states, from 400 K). Counters: "states" per second, "failures"
// (calculations that end with an error, which must stay 0) and "direct", the
// fraction that needed the direct solution of pure water after Newton's.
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
#include <vector>

namespace {

using namespace solidtest;

void WaterSteamFlash(benchmark::State& state) {
  registerSolidTestTypes();
  components.clear();
  components.add(new purecomps::water("H2O"));
  const bool enthalpyMode = state.range(0) == 1;
  const bool warm = state.range(1) == 1;
  const auto stream = makeStreamIapws();
  auto& total = *stream->totalProperties();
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

struct WaterState {
  const char* mode;
  double P, T, vapour;
};

std::vector<WaterState> waterGrid() {
  std::vector<WaterState> grid;
  for (const double P : {1e3, 1e4, 1e5, 1e6, 5e6, 1e7, 2e7, 5e7, 1e8})
    for (const double T : {275.0, 300.0, 350.0, 400.0, 450.0, 500.0, 507.0, 554.0, 600.0, 609.0,
                           625.0, 641.0, 649.0, 669.0, 700.0, 800.0, 1000.0})
      grid.push_back({"PT", P, T, 0.0});
  for (const double P : {1e3, 1e4, 1e5, 1e6, 5e6, 1e7, 2e7, 2.2e7})
    for (const double vapour : {0.0, 0.5, 1.0})
      grid.push_back({"PA", P, 400.0, vapour});
  return grid;
}

void WaterSteamGrid(benchmark::State& state) {
  registerSolidTestTypes();
  components.clear();
  components.add(new purecomps::water("H2O"));
  const std::vector<WaterState> grid = waterGrid();
  const auto stream = makeStreamIapws();
  std::size_t next = 0;
  double calculations = 0.0, failures = 0.0, direct = 0.0;
  for (auto _ : state) {
    const WaterState& row = grid[next];
    next = (next + 1) % grid.size();
    flashtest::feed(*stream, {1.0}, row.P, row.T, row.mode);
    stream->vapourPhase().fraction = Value(row.vapour);
    stream->setPristine();
    stream->calculate(1);
    calculations += 1.0;
    if (!stream->errors().empty()) failures += 1.0;
    if (stream->flashRescued()) direct += 1.0;
    benchmark::DoNotOptimize(stream->temperature.value());
  }
  state.counters["states"] = benchmark::Counter(calculations, benchmark::Counter::kIsRate);
  state.counters["failures"] = failures;
  state.counters["direct"] = calculations > 0.0 ? direct / calculations : 0.0;
  components.clear();
}
BENCHMARK(WaterSteamGrid);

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
