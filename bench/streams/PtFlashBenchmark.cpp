// PtFlash: the Peng-Robinson PT flash of a stream without a previous answer,
// state after state, against the textbook flash (TextbookFlash.h: Wilson
// start, tangent-plane test, accelerated substitution, Newton) on the same
// states, the two timed on this thread's CPU clock in alternating blocks.
//
// Argument: the mixture.
//   0  the natural gas CO2/CH4/N2 6/90/4 on its 147 states (FlashGrid.h);
//   1  the gas condensate of seven components on the 315 states of its
//      coarse grid, 200-400 K every 10 K at 1-15 MPa every 1 MPa;
//   2, 5, 10, 20  the first n components of the alkane series below, at 16
//      states, 200-320 K every 40 K at 1, 3, 5 and 7 MPa, through their
//      two-phase regions and out of them.
// Each iteration is one state of the list in turn: the stream is fed,
// forgets its answer (setPristine) and calculates; a fresh stream's
// construction is not timed.
//
// Counters: "vsTextbook" the CPU time per flash over the textbook flash's;
// "textbook_us" the textbook flash's CPU time per state; "allocations" the
// heap allocations of the stream's calculate per state, counted over a
// second pass through the states (the first sizes what the stream keeps);
// "failures" the states that ended with an error; "phaseGap" the largest
// difference of the vapour fraction from the textbook's where that splits,
// and the number of states where one flash splits and the other does not in
// "splitMismatches".
//
// Run pinned to one core, e.g. taskset -c 5 build/bench/streams/pt_flash_bench.

#include "FlashGrid.h"
#include "FlashGridChecks.h"

#include "vurex/test/AllocationCounter.h"
#include "vurex/test/CriticalComponents.h"
#include "vurex/test/InterleavedCpuTimer.h"
#include "vurex/test/TextbookComponents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace flashtest;

// The alkane series: CH4, CO2 and N2 of the kernel, the others from their
// critical constants and acentric factors (Poling, Prausnitz and O'Connell,
// 5th ed., App. A), with their shares in the feed before normalisation.
struct SeriesComponent {
  const char* name;
  double Tc, Pc, omega, share;
};
constexpr SeriesComponent alkaneSeries[] = {
    {"CH4", 0, 0, 0, 60.0},
    {"propane", 369.83, 42.48e5, 0.152, 10.0},
    {"ethane", 305.32, 48.72e5, 0.099, 8.0},
    {"CO2", 0, 0, 0, 4.0},
    {"n-butane", 425.12, 37.96e5, 0.200, 4.0},
    {"N2", 0, 0, 0, 2.0},
    {"isobutane", 407.85, 36.40e5, 0.186, 2.0},
    {"n-pentane", 469.70, 33.70e5, 0.252, 2.0},
    {"isopentane", 460.39, 33.81e5, 0.229, 1.5},
    {"n-hexane", 507.60, 30.25e5, 0.300, 1.2},
    {"hydrogen sulfide", 373.40, 89.63e5, 0.090, 1.0},
    {"n-heptane", 540.20, 27.40e5, 0.350, 0.8},
    {"cyclohexane", 553.50, 40.73e5, 0.211, 0.6},
    {"benzene", 562.05, 48.95e5, 0.210, 0.5},
    {"n-octane", 568.70, 24.90e5, 0.399, 0.5},
    {"toluene", 591.75, 41.08e5, 0.264, 0.4},
    {"n-nonane", 594.60, 22.90e5, 0.445, 0.4},
    {"n-decane", 617.70, 21.10e5, 0.490, 0.3},
    {"n-undecane", 639.00, 19.50e5, 0.537, 0.2},
    {"n-dodecane", 658.00, 18.20e5, 0.576, 0.1},
};

// The first n components of the series as the component list; the feed.
std::vector<double> fillSeries(int n) {
  components.clear();
  std::vector<double> z;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const SeriesComponent& c = alkaneSeries[i];
    const std::string name = c.name;
    if (name == "CH4")
      components.add(new purecomps::methane("CH4"));
    else if (name == "CO2")
      components.add(new purecomps::CO2("CO2", true));
    else if (name == "N2")
      components.add(new purecomps::N2("N2", true));
    else
      components.add(makeCriticalComponent(c.name, c.Tc, c.Pc, c.omega));
    z.push_back(c.share);
    sum += c.share;
  }
  for (double& v : z)
    v /= sum;
  return z;
}

const std::vector<GridPoint>& seriesPoints() {
  static const std::vector<GridPoint> points = rectangle(200.0, 320.0, 3, 1e6, 7e6, 3);
  return points;
}

const std::vector<GridPoint>& condensatePoints() {
  static const std::vector<GridPoint> points = condensateGrids().front().points;
  return points;
}

void PtFlash(benchmark::State& state) {
  const int mixture = static_cast<int>(state.range(0));
  registerStreamTwoTypes();
  std::vector<double> z;
  const std::vector<GridPoint>* points = &seriesPoints();
  if (mixture == 0) {
    fillKernelComponents();
    z = naturalGas();
    points = &naturalGasPoints();
  } else if (mixture == 1) {
    fillLightAlkaneComponents();
    z = condensate;
    points = &condensatePoints();
  } else {
    z = fillSeries(mixture);
  }
  {
    const textbook::Present present = textbook::presentIn(z);
    textbook::Flash textbookFlash(textbook::Cubic::pengRobinson(), present.species);
    const auto stream = makeGridStream(GridModel::pengRobinson);
    const std::size_t n = points->size();
    // The answers, checked once against the textbook's.
    int failures = 0;
    int splitMismatches = 0;
    double phaseGap = 0.0;
    for (const GridPoint& p : *points) {
      feed(*stream, z, p.P, p.T);
      stream->setPristine();
      stream->resetErrors();
      stream->calculate(1);
      if (!stream->errors().empty()) {
        ++failures;
        continue;
      }
      const textbook::FlashAnswer reference = textbookFlash.pt(p.T, p.P, present.z);
      const double alfa = answerOf(*stream).alfa;
      const bool splits = alfa > 0.0 && alfa < 1.0;
      if (splits != reference.twoPhase)
        ++splitMismatches;
      else if (splits)
        phaseGap = std::max(phaseGap, std::fabs(alfa - reference.beta));
    }
    // The stream's own allocations per flash, a second pass through the
    // states, without the textbook flash's.
    long allocationCount = 0;
    for (const GridPoint& p : *points) {
      feed(*stream, z, p.P, p.T);
      stream->setPristine();
      stream->resetErrors();
      const long before = allocationcounter::allocations.load();
      stream->calculate(1);
      allocationCount += allocationcounter::allocations.load() - before;
    }
    const double allocations = static_cast<double>(allocationCount) / static_cast<double>(n);
    benchsupport::InterleavedCpuTimer timer(static_cast<long>(n));
    std::size_t k = 0;
    for (auto _ : state) {
      const GridPoint& p = (*points)[k];
      k = (k + 1) % n;
      feed(*stream, z, p.P, p.T);
      stream->setPristine();
      stream->resetErrors();
      stream->calculate(1);
      benchmark::DoNotOptimize(stream->temperature.value());
      timer.tick(state, [&](long j) {
        const GridPoint& q = (*points)[static_cast<std::size_t>(j) % n];
        benchmark::DoNotOptimize(textbookFlash.pt(q.T, q.P, present.z).beta);
      });
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["vsTextbook"] = timer.ratio();
    state.counters["textbook_us"] = 1e6 * timer.referenceSecondsPerCall();
    state.counters["allocations"] = allocations;
    state.counters["failures"] = failures;
    state.counters["splitMismatches"] = splitMismatches;
    state.counters["phaseGap"] = phaseGap;
  }
  components.clear();
}
BENCHMARK(PtFlash)
    ->ArgNames({"mixture"})
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(10)
    ->Arg(20)
    ->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
