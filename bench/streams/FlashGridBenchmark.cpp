// FlashGrid: fresh streams flashed over the natural gas's grid, each state
// timed on its own, against a compiled textbook flash on the same states.
//
// Arguments: the model (0 Peng-Robinson, 1 Redlich-Kwong-Soave, 2 PC-SAFT,
// 3 water-steam, 4 ideal), the mode (0 PT, 1 PH, 2 PS) and the grid (0 the
// natural gas, 1 the gas condensate). The equation-of-
// state and ideal streams (two-phase, vapour and liquid of one model) take
// CO2/CH4/N2 6/90/4 on the 147 states of naturalGasPoints() (21 temperatures
// 150-350 K every 10 K at 0.5, 1, 2, 3, 5, 7 and 10 MPa), the cubic models
// also the gas condensate CH4/C2H6/C3H8/nC4/nC5/CO2/N2 on the 1,734 states
// of condensateGrids() (200-400 K at 1-15 MPa, refined along its upper dew
// line and cricondenbar, 226-290 K at 7.5-11.7 MPa); the water-steam
// stream pure water on its own 147 states (21 temperatures 300-700 K every
// 20 K at 0.1, 0.5, 1, 2, 5, 10 and 20 MPa). A PH or PS state takes the H or
// S of the same stream type's PT answer at (T, P) as its set-point and starts
// from T + 20 K; a state whose PT ended with an error has no set-point and
// counts as a failure. One grid is one iteration, timed by the flashes
// alone (building and feeding the stream are not): items_per_second is
// states per second.
//
// Counters: "p90_ms" and "max_ms" the 90th percentile and the largest time
// of one flash; "cpu_ms" the process CPU time per state; "fallback" the
// share of states the stream rescued by its
// fallback; "failures" the states that ended with an error; "maxIterations"
// the largest iteration count of the solve that gave the answer among the
// states not rescued (their first attempt). For Peng-Robinson and
// Redlich-Kwong-Soave, "textbook_us" is the textbook flash's mean time per
// state (TextbookFlash.h: Wilson start, tangent-plane test, accelerated
// substitution, Newton; PH and PS by a warm-started search on T from the
// same starts, on its own set-points) and "ratio" the stream's mean time
// over it; "textbookFailures" its states without an answer.
//
// Targets the counters are held against: Peng-Robinson and
// Redlich-Kwong-Soave PT and PH within 50 times the textbook flash (ratio
// <= 50, the goal 10), PC-SAFT PT >= 500 states/s, water-steam PT >= 20,000
// states/s, and no first attempt past 50 iterations (maxIterations <= 50).
//
// Run pinned to one core, e.g. taskset -c 5 build/bench/streams/flash_grid_bench.

#include "FlashGrid.h"
#include "StreamSolidTestSupport.h"

#include "vurex/phases/MassMolarProperties.h"
#include "vurex/test/TextbookComponents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace flashtest;
using Clock = std::chrono::steady_clock;

enum class Model { pengRobinson, redlichKwongSoave, pcsaft, waterSteam, ideal };
enum class Mode { PT, PH, PS };
const char* const modeNames[] = {"PT", "PH", "PS"};

std::unique_ptr<Stream> makeStream(Model model) {
  switch (model) {
  case Model::pengRobinson:
    return makeGridStream(GridModel::pengRobinson);
  case Model::redlichKwongSoave:
    return makeGridStream(GridModel::redlichKwongSoave);
  case Model::pcsaft:
    return makeGridStream(GridModel::pcsaft);
  case Model::waterSteam:
    return solidtest::makeStreamIapws();
  case Model::ideal:
    return makeGridStream(GridModel::ideal);
  }
  return nullptr;
}

const std::vector<GridPoint>& waterPoints() {
  static const std::vector<GridPoint> points = [] {
    std::vector<GridPoint> p;
    for (double P : {1e5, 5e5, 1e6, 2e6, 5e6, 1e7, 2e7})
      for (int k = 0; k <= 20; ++k)
        p.push_back({300.0 + 20.0 * k, P});
    return p;
  }();
  return points;
}

Phase::MassMolarProperties& totalOf(Stream& stream) {
  return dynamic_cast<Phase::MassMolarProperties&>(*stream.totalPhase());
}

// One state of the grid with the set-points of its PT answer.
struct GridState {
  double T, P;
  std::optional<Value> H, S; // none: the PT flash failed
};

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The process's CPU time [s].
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

enum class GridChoice { naturalGas, condensate };

// The states of the condensate's grids, in one list.
const std::vector<GridPoint>& condensatePoints() {
  static const std::vector<GridPoint> points = [] {
    std::vector<GridPoint> p;
    for (const Grid& grid : condensateGrids())
      p.insert(p.end(), grid.points.begin(), grid.points.end());
    return p;
  }();
  return points;
}

// The textbook flash's mean time per state [s] over the grid, and its
// failures, repeated until the grid has taken a tenth of a second.
std::pair<double, int> textbookTime(Model model, Mode mode, const std::vector<double>& z,
                                    const std::vector<GridPoint>& points) {
  const textbook::Present present = textbook::presentIn(z);
  textbook::Flash flash(model == Model::pengRobinson ? textbook::Cubic::pengRobinson()
                                                     : textbook::Cubic::redlichKwongSoave(),
                        present.species);
  std::vector<double> setPoints;
  for (const GridPoint& p : points) {
    const textbook::FlashAnswer a = flash.pt(p.T, p.P, present.z);
    setPoints.push_back(mode == Mode::PS ? a.S : a.H);
  }
  int failures = 0;
  int rounds = 0;
  Clock::duration total{};
  do {
    failures = 0;
    const auto start = Clock::now();
    for (std::size_t k = 0; k < points.size(); ++k) {
      const GridPoint& p = points[k];
      textbook::FlashAnswer a;
      try {
        if (mode == Mode::PT)
          a = flash.pt(p.T, p.P, present.z);
        else if (mode == Mode::PH)
          a = flash.ph(p.P, setPoints[k], present.z, p.T + 20.0);
        else
          a = flash.ps(p.P, setPoints[k], present.z, p.T + 20.0);
      } catch (const std::runtime_error&) {
        // A search on T that left the cubic's range.
        a.converged = false;
      }
      benchmark::DoNotOptimize(a.beta);
      if (!a.converged) ++failures;
    }
    total += Clock::now() - start;
    ++rounds;
  } while (seconds(total) < 0.1);
  return {seconds(total) / (rounds * static_cast<double>(points.size())), failures};
}

void FlashGrid(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  const auto mode = static_cast<Mode>(state.range(1));
  const auto grid = static_cast<GridChoice>(state.range(2));
  registerStreamTwoTypes();
  const bool water = model == Model::waterSteam;
  std::vector<double> z;
  if (water) {
    components.clear();
    components.add(new purecomps::water("H2O"));
    z = {1.0};
  } else if (grid == GridChoice::condensate) {
    fillLightAlkaneComponents();
    z = condensate;
  } else {
    fillKernelComponents();
    setPcsaftParameters();
    z = naturalGas();
  }
  const std::vector<GridPoint>& points = water                            ? waterPoints()
                                         : grid == GridChoice::condensate ? condensatePoints()
                                                                          : naturalGasPoints();
  {
    // The set-points, from PT answers of fresh streams.
    std::vector<GridState> states;
    for (const GridPoint& p : points) {
      GridState s{p.T, p.P, std::nullopt, std::nullopt};
      if (mode != Mode::PT) {
        const auto stream = makeStream(model);
        feed(*stream, z, p.P, p.T);
        stream->calculate(1);
        if (stream->errors().empty()) {
          s.H = totalOf(*stream).H;
          s.S = totalOf(*stream).S;
        }
      }
      states.push_back(s);
    }
    int failures = 0, rescued = 0, maxIterations = 0;
    std::vector<double> times;
    std::string firstError;
    double cpu = 0.0;
    for (auto _ : state) {
      failures = rescued = maxIterations = 0;
      times.clear();
      cpu = 0.0;
      Clock::duration total{};
      for (const GridState& s : states) {
        if (mode != Mode::PT && !s.H) {
          ++failures;
          continue;
        }
        const auto stream = makeStream(model);
        feed(*stream, z, s.P, mode == Mode::PT ? s.T : s.T + 20.0, modeNames[state.range(1)]);
        if (mode != Mode::PT) {
          totalOf(*stream).H = *s.H;
          totalOf(*stream).S = *s.S;
        }
        const double cpuStart = cpuSeconds();
        const auto start = Clock::now();
        stream->calculate(1);
        const auto elapsed = Clock::now() - start;
        cpu += cpuSeconds() - cpuStart;
        total += elapsed;
        times.push_back(seconds(elapsed));
        if (!stream->errors().empty()) {
          if (failures == 0) firstError = stream->errors().front();
          ++failures;
        }
        if (stream->flashRescued())
          ++rescued;
        else
          maxIterations = std::max(maxIterations, stream->niterFlash.value());
      }
      state.SetIterationTime(seconds(total));
    }
    const auto n = static_cast<double>(states.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * states.size()));
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
      state.counters["p90_ms"] = 1e3 * times[static_cast<std::size_t>(0.9 * (times.size() - 1))];
      state.counters["max_ms"] = 1e3 * times.back();
    }
    state.counters["cpu_ms"] = 1e3 * cpu / std::max<double>(times.size(), 1.0);
    state.counters["fallback"] = rescued / n;
    state.counters["failures"] = failures;
    state.counters["maxIterations"] = maxIterations;
    if (failures > 0) state.SetLabel(firstError);
    if (model == Model::pengRobinson || model == Model::redlichKwongSoave) {
      double mean = 0.0;
      for (double t : times)
        mean += t;
      mean /= std::max<std::size_t>(times.size(), 1);
      const auto [reference, referenceFailures] = textbookTime(model, mode, z, points);
      state.counters["textbook_us"] = 1e6 * reference;
      state.counters["ratio"] = mean / reference;
      state.counters["textbookFailures"] = referenceFailures;
    }
  }
  components.clear();
}
BENCHMARK(FlashGrid)
    ->ArgNames({"model", "mode", "grid"})
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}, {0}})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
