// Flashes of single-phase streams over the kernel's five components, and the
// vapour-liquid split with its Rachford-Rice residual.
//
// StreamOneFlash: one calculation of a stream (flash mode and set-points, balance,
// solution, properties) per iteration. Arguments: the phase (0 ideal vapour,
// 1 Peng-Robinson vapour), the mode (0 PT, 1 PH) and the start (0 cold: the
// stream forgets its solution and estimates again; 1 warm: from the last
// solution). A PH flash starts cold from 330 K and, warm, alternates between
// the enthalpies of the states at 320 K and 321 K, as a unit's iteration
// moves its inlet. The counter "iterations" is the flash's Newton
// iterations of the last calculation.
//
// FlashVlSplit: one split of two components plus the residual, with the
// derivatives by alfa and both K-values.
//
// FlashGrid: the PT flash of a vapour-liquid stream (argument: 0
// Peng-Robinson, 1 Redlich-Kwong-Soave, 2 ideal, 3 PC-SAFT) from a cold start
// at every state of the five-feed, 34-point grid of FlashGrid.h, one grid per
// iteration. Items are states, so items_per_second is states per second.
// Counters of the last grid: "failures" the states that ended with an error,
// "fallback" the fraction that needed the fallback path.

#include "FlashGrid.h"
#include "FlashTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace flashtest;

const std::vector<double> gas{0.1, 0.7, 0.01, 0.15, 0.04};

void StreamOneFlash(benchmark::State& state) {
  const char* const phaseTypes[] = {"PhaseIdeal<vapor>", "PhasePengRobinson<vapor>"};
  const bool enthalpyMode = state.range(1) == 1;
  const bool warm = state.range(2) == 1;
  registerFlashTestTypes();
  fillKernelComponents();
  {
    const auto stream = makeStreamOne(phaseTypes[state.range(0)]);
    for (std::size_t i = 0; i < gas.size(); ++i)
      stream->phase().x[i] = Value(gas[i]);
    stream->phase().ndot = Value(1.0, "kmol/s");
    stream->pressure = pascal(2e6);
    stream->temperature = kelvin(320.0);
    stream->temperature = kelvin(321.0);
    stream->calculate(1);
    const Value H321 = stream->phase().H;
    stream->temperature = kelvin(320.0);
    stream->calculate(1);
    const Value H320 = stream->phase().H;
    if (enthalpyMode) stream->flashoption = std::string("PH");
    int iterations = 0;
    bool odd = false;
    for (auto _ : state) {
      if (enthalpyMode) {
        odd = !odd;
        stream->phase().H = warm && odd ? H321 : H320;
        if (!warm) stream->temperature = kelvin(330.0);
      }
      if (!warm) stream->setPristine();
      stream->calculate(1);
      iterations = stream->niterFlash.value();
      benchmark::DoNotOptimize(stream->temperature.value());
    }
    if (!stream->errors().empty()) state.SkipWithError(stream->errors().front().c_str());
    state.counters["iterations"] = iterations;
  }
  components.clear();
}
BENCHMARK(StreamOneFlash)
    ->ArgNames({"pengRobinson", "PH", "warm"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}});

void FlashVlSplit(benchmark::State& state) {
  components.clear();
  components.add(new purecomps::methane("CH4"));
  components.add(new purecomps::water("H2O"));
  {
    FlashDouble<FlashVl> flash;
    std::vector<Value> z{Value(0.6), Value(0.4)};
    flash.kVL()[0] = Value(2.0);
    flash.kVL()[1] = Value(0.5);
    flash.alfa() = Value(0.3);
    Value* variables[3] = {&flash.alfa(), &flash.kVL()[0], &flash.kVL()[1]};
    pushActiveState(3);
    for (int d = 0; d < 3; ++d)
      variables[d]->scalar().seed(d);
    for (auto _ : state) {
      flash.calculateSplit(Vector(z));
      Value residual = flash.calculateResidualsRrg();
      benchmark::DoNotOptimize(residual.scalar().derivative(0));
    }
    for (int d = 0; d < 3; ++d)
      variables[d]->scalar().unseed(d);
    popActiveState();
  }
  components.clear();
}
BENCHMARK(FlashVlSplit);

void FlashGrid(benchmark::State& state) {
  const auto model = static_cast<GridModel>(state.range(0));
  registerStreamTwoTypes();
  fillKernelComponents();
  setPcsaftParameters();
  {
    const auto stream = makeGridStream(model);
    int failures = 0;
    int rescued = 0;
    int states = 0;
    std::string firstError;
    for (auto _ : state) {
      failures = 0;
      rescued = 0;
      states = 0;
      for (const GridFeed& f : gridFeeds()) {
        for (const GridPoint& p : gridPoints()) {
          feed(*stream, f.z, p.P, p.T);
          stream->setPristine();
          stream->resetErrors();
          stream->calculate(1);
          ++states;
          if (!stream->errors().empty()) {
            if (failures == 0) firstError = stream->errors().front();
            ++failures;
          }
          if (stream->flashRescued()) ++rescued;
        }
      }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * states);
    state.counters["failures"] = failures;
    // The first failure's message, to tell a failing grid from a slow one.
    if (failures > 0) state.SetLabel(firstError);
    state.counters["fallback"] = states > 0 ? static_cast<double>(rescued) / states : 0.0;
  }
  components.clear();
}
BENCHMARK(FlashGrid)->ArgNames({"model"})->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
