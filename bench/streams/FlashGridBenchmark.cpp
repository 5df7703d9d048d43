// FlashGrid: fresh streams flashed over a grid of states, on this thread's
// CPU clock, against a compiled textbook flash on the same states.
//
// Arguments: the model (0 Peng-Robinson, 1 Redlich-Kwong-Soave, 2 PC-SAFT,
// 3 water-steam, 4 ideal, 5 GERG-2004), the mode (0 PT, 1 PH, 2 PS), the
// grid (0 the natural gas, 1 the gas condensate, 2 the natural gas where it
// is mostly a single phase) and the start of PH and PS
// (0 from 20 K above the state, 1 from 20 K below). The equation-of-state and
// ideal streams (two-phase, vapour and liquid of one model) take CO2/CH4/N2
// 6/90/4 on the 147 states of naturalGasPoints() (21 temperatures 150-350 K
// every 10 K at 0.5, 1, 2, 3, 5, 7 and 10 MPa) and the 147 states of
// singlePhaseGasPoints() (the same pressures at 21 temperatures 200-400 K,
// mostly a single gas, two phases only at its coldest states), the cubic
// models also the
// gas condensate CH4/C2H6/C3H8/nC4/nC5/CO2/N2 on the 1,734 states of
// condensateGrids() (200-400 K at 1-15 MPa, refined along its upper dew
// line and cricondenbar, 226-290 K at 7.5-11.7 MPa); the water-steam stream
// pure water on its own 147 states (21 temperatures 300-700 K every 20 K at
// 0.1, 0.5, 1, 2, 5, 10 and 20 MPa). One grid is one iteration.
//
// A PH or PS state starts from T + 20 K, or T - 20 K (argument `below`):
// a start below an envelope meets the liquid and the bubble line first.
// The natural gas's grid is mostly single-phase (a gas at most of its
// states), the condensate's mostly around its envelope. Its set-point is
// the H or S at (T, P): the textbook flash's for the cubic models (so that both flashes
// look for the same state), the same stream type's PT answer for the others.
// A state without a set-point counts as a failure.
//
// Timing. Every flash is timed on the thread's CPU clock, which other work
// on the machine does not change; building and feeding a stream are left
// out. For the cubic models the textbook flash (TextbookFlash.h: Wilson
// start, tangent-plane test, accelerated substitution, Newton; PH and PS by
// a warm-started search on T) runs on the same states in alternating blocks
// of 16 (benchsupport::InterleavedCpuTimer), so that a load that comes and
// goes falls on both alike. The benchmark's time is the CPU time of the
// stream's flashes: items_per_second is states per CPU second.
//
// Counters:
//   cpu_us        the stream's mean CPU time per state
//   p90_us, max_us  the 90th percentile and the largest CPU time of one flash
//   fallback      the share of states the stream rescued by its fallback
//   failures      the states that ended with an error (or had no set-point)
//   maxIterations the largest iteration count of the solve that gave the
//                 answer among the states not rescued (their first attempt)
//   disagreements the states whose answer is not the reference's: for the
//                 cubic models the textbook's (PT: total H and T S within
//                 1e-6 R T; PH, PS: the temperature within 1e-8 T of the
//                 grid's, which the textbook finds too), for the others the
//                 grid's temperature found again by PH and PS (1e-8 T)
//   textbook_us   (cubic models) the textbook flash's mean CPU time per state
//   ratio         (cubic models) the stream's CPU time per state over the
//                 textbook's, both over the same whole blocks of states
//   textbookFailures  (cubic models) states without a textbook answer
//   single_us, two_us  the stream's mean CPU time per state on the states
//                 it answers with one phase and with two
//   textbookSingle_us, textbookTwo_us  (cubic models) the textbook's on the
//                 states it answers with one phase and with two, each call
//                 timed alone as the stream's flashes are
//   singleRatio, twoRatio  (cubic models) the stream's CPU time per state
//                 over the textbook's, on the states both answer with one
//                 phase, with two
//
// Targets the counters are held against: Peng-Robinson and
// Redlich-Kwong-Soave PT, PH and PS within 8 times the textbook flash on
// every grid and start (ratio <= 8, the aim 5), a fallback share of PH and
// PS of at most 1 % for every equation of state, PC-SAFT PH and GERG-2004
// PT >= 1,000 states/s, water-steam PT >= 20,000 states/s, no first attempt
// past 50 iterations (maxIterations <= 50), and no disagreements.
//
// E.g. build/bench/streams/flash_grid_bench --benchmark_filter='FlashGrid/model:0/mode:1'.

#include "FlashGrid.h"
#include "StreamSolidTestSupport.h"

#include "vurex/phases/MassMolarProperties.h"
#include "vurex/test/InterleavedCpuTimer.h"
#include "vurex/test/TextbookComponents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace flashtest;
using benchsupport::threadCpuSeconds;

enum class Model { pengRobinson, redlichKwongSoave, pcsaft, waterSteam, ideal, gerg2004 };
enum class Mode { PT, PH, PS };
enum class GridChoice { naturalGas, condensate, singlePhaseGas };
const char* const modeNames[] = {"PT", "PH", "PS"};

// How far from the state [K] PH and PS start.
constexpr double startOffset = 20.0;

// The states of one alternating block of the stream and the textbook flash.
constexpr long block = 16;

// Agreement with the reference: totals within this share of R T, a
// temperature found again within this share of itself.
constexpr double totalsAgreement = 1e-6;
constexpr double temperatureAgreement = 1e-8;

bool isCubic(Model model) {
  return model == Model::pengRobinson || model == Model::redlichKwongSoave;
}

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
  case Model::gerg2004:
    return makeGridStream(GridModel::gerg2004);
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

// The natural gas's grid 50 K warmer (200-400 K): above its cricondentherm
// but for the coldest states.
const std::vector<GridPoint>& singlePhaseGasPoints() {
  static const std::vector<GridPoint> points = [] {
    std::vector<GridPoint> p = naturalGasPoints();
    for (GridPoint& point : p)
      point.T += 50.0;
    return p;
  }();
  return points;
}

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

Phase::MassMolarProperties& totalOf(Stream& stream) {
  return *stream.totalProperties();
}

// One state of the grid: its set-points and the textbook's answer there.
struct GridState {
  double T, P;
  std::optional<double> H, S; // none: no PT answer gave them
  textbook::FlashAnswer reference;
};

// The textbook flash of a cubic model on a feed.
class TextbookReference {
 public:
  TextbookReference(Model model, const std::vector<double>& z)
      : present_(textbook::presentIn(z)),
        flash_(model == Model::pengRobinson ? textbook::Cubic::pengRobinson()
                                            : textbook::Cubic::redlichKwongSoave(),
               present_.species) {}

  textbook::FlashAnswer flash(Mode mode, const GridState& s, double offset) {
    try {
      if (mode == Mode::PT) return flash_.pt(s.T, s.P, present_.z);
      if (mode == Mode::PH) return flash_.ph(s.P, *s.H, present_.z, s.T + offset);
      return flash_.ps(s.P, *s.S, present_.z, s.T + offset);
    } catch (const std::runtime_error&) {
      // A search on T that left the cubic's range.
      return {};
    }
  }

 private:
  textbook::Present present_;
  textbook::Flash flash_;
};

// Whether the stream answers with more than one phase.
bool answersTwoPhases(Stream& stream) {
  int present = 0;
  for (Phase::Mass* phase : stream.phases())
    if (stream.phaseFraction(phase).value() > 0.0) ++present;
  return present > 1;
}

// CPU time per state [s] split by the states' number of phases.
struct ByPhases {
  double seconds[2] = {0.0, 0.0};
  int states[2] = {0, 0};

  void add(bool twoPhases, double elapsed) {
    seconds[twoPhases] += elapsed;
    ++states[twoPhases];
  }
  double mean(bool twoPhases) const {
    return states[twoPhases] == 0 ? 0.0 : seconds[twoPhases] / states[twoPhases];
  }
};

// The textbook's CPU time per state on each kind of state, each state's
// flashes timed together, apart from the stream's.
ByPhases textbookByPhases(TextbookReference& textbook, Mode mode,
                          const std::vector<GridState>& states, double offset) {
  constexpr int repeats = 8;
  ByPhases byPhases;
  for (const GridState& s : states) {
    if (!s.reference.converged) continue;
    const double start = threadCpuSeconds();
    for (int k = 0; k < repeats; ++k)
      benchmark::DoNotOptimize(textbook.flash(mode, s, offset).beta);
    byPhases.add(s.reference.twoPhase, (threadCpuSeconds() - start) / repeats);
  }
  return byPhases;
}

// Whether the stream's answer is the reference's (see the counters).
bool agrees(Stream& stream, Mode mode, const GridState& s, bool cubic) {
  const double T = stream.temperature.value();
  if (mode != Mode::PT) return std::fabs(T - s.T) <= temperatureAgreement * s.T;
  if (!cubic) return true;
  const textbook::FlashAnswer& r = s.reference;
  const double scale = totalsAgreement * textbook::gasConstant * s.T;
  return std::fabs(totalOf(stream).H.value() - r.H) <= scale &&
         std::fabs(totalOf(stream).S.value() - r.S) * s.T <= scale;
}

void FlashGrid(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  const auto mode = static_cast<Mode>(state.range(1));
  const auto grid = static_cast<GridChoice>(state.range(2));
  // The first temperature of PH and PS, from the state's.
  const double offset = state.range(3) == 0 ? startOffset : -startOffset;
  const bool cubic = isCubic(model);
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
                                         : grid == GridChoice::singlePhaseGas
                                             ? singlePhaseGasPoints()
                                             : naturalGasPoints();
  {
    std::optional<TextbookReference> textbook;
    if (cubic) textbook.emplace(model, z);
    // The set-points and the textbook's answers, untimed.
    std::vector<GridState> states;
    int textbookFailures = 0;
    for (const GridPoint& p : points) {
      GridState s{p.T, p.P, std::nullopt, std::nullopt, {}};
      if (cubic) {
        const textbook::FlashAnswer at = textbook->flash(Mode::PT, s, offset);
        if (at.converged) {
          s.H = at.H;
          s.S = at.S;
        }
        if (mode == Mode::PT)
          s.reference = at;
        else if (s.H)
          s.reference = textbook->flash(mode, s, offset);
        if (!s.reference.converged) ++textbookFailures;
      } else if (mode != Mode::PT) {
        const auto stream = makeStream(model);
        feed(*stream, z, p.P, p.T);
        stream->calculate(1);
        if (stream->errors().empty()) {
          s.H = totalOf(*stream).H.value();
          s.S = totalOf(*stream).S.value();
        }
      }
      states.push_back(s);
    }
    // A process's first flash also pays for faulting in its code and
    // building tables once (1-2 ms); one untimed flash keeps that out of the
    // first row's figures.
    if (!states.empty()) {
      const auto warm = makeStream(model);
      feed(*warm, z, states.front().P, states.front().T);
      warm->calculate(1);
    }
    int failures = 0, rescued = 0, maxIterations = 0, disagreements = 0;
    std::vector<double> times;
    ByPhases byPhases;
    std::string firstError;
    double cpu = 0.0;
    benchsupport::InterleavedCpuTimer timer(block);
    for (auto _ : state) {
      failures = rescued = maxIterations = disagreements = 0;
      times.clear();
      byPhases = {};
      cpu = 0.0;
      for (std::size_t k = 0; k < states.size(); ++k) {
        const GridState& s = states[k];
        std::unique_ptr<Stream> stream;
        if (mode == Mode::PT || s.H) {
          timer.untimed([&] {
            stream = makeStream(model);
            feed(*stream, z, s.P, mode == Mode::PT ? s.T : s.T + offset, modeNames[state.range(1)]);
            if (mode != Mode::PT) {
              totalOf(*stream).H = Value(*s.H, "J/kmol");
              totalOf(*stream).S = Value(*s.S, "J/(kmol*K)");
            }
          });
          const double start = threadCpuSeconds();
          stream->calculate(1);
          const double elapsed = threadCpuSeconds() - start;
          cpu += elapsed;
          times.push_back(elapsed);
          timer.untimed([&] {
            if (stream->errors().empty()) byPhases.add(answersTwoPhases(*stream), elapsed);
          });
        }
        timer.untimed([&] {
          if (!stream) {
            ++failures;
            return;
          }
          if (!stream->errors().empty()) {
            if (failures == 0) firstError = stream->errors().front();
            ++failures;
          } else if (!agrees(*stream, mode, s, cubic) && (!cubic || s.reference.converged)) {
            ++disagreements;
          }
          if (stream->flashRescued())
            ++rescued;
          else
            maxIterations = std::max(maxIterations, stream->niterFlash.value());
          stream.reset();
        });
        if (!cubic) continue;
        timer.tick(state, [&](long j) {
          const std::size_t first = k + 1 - static_cast<std::size_t>(block);
          const GridState& r = states[first + static_cast<std::size_t>(j)];
          if (mode != Mode::PT && !r.H) return;
          benchmark::DoNotOptimize(textbook->flash(mode, r, offset).beta);
        });
      }
      state.SetIterationTime(cpu);
    }
    const auto n = static_cast<double>(states.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * states.size()));
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
      state.counters["p90_us"] = 1e6 * times[static_cast<std::size_t>(0.9 * (times.size() - 1))];
      state.counters["max_us"] = 1e6 * times.back();
    }
    const double mean = cpu / std::max<double>(static_cast<double>(times.size()), 1.0);
    state.counters["cpu_us"] = 1e6 * mean;
    state.counters["fallback"] = rescued / n;
    state.counters["failures"] = failures;
    state.counters["maxIterations"] = maxIterations;
    state.counters["disagreements"] = disagreements;
    state.counters["single_us"] = 1e6 * byPhases.mean(false);
    state.counters["two_us"] = 1e6 * byPhases.mean(true);
    if (failures > 0) state.SetLabel(firstError);
    if (cubic) {
      state.counters["ratio"] = timer.ratio();
      state.counters["textbook_us"] = 1e6 * timer.referenceSecondsPerCall();
      state.counters["textbookFailures"] = textbookFailures;
      const ByPhases reference = textbookByPhases(*textbook, mode, states, offset);
      state.counters["textbookSingle_us"] = 1e6 * reference.mean(false);
      state.counters["textbookTwo_us"] = 1e6 * reference.mean(true);
      for (const bool two : {false, true}) {
        const double own = reference.mean(two);
        state.counters[two ? "twoRatio" : "singleRatio"] =
            own > 0.0 ? byPhases.mean(two) / own : 0.0;
      }
    }
  }
  components.clear();
}
BENCHMARK(FlashGrid)
    ->ArgNames({"model", "mode", "grid", "below"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}, {0}, {0}})
    ->ArgsProduct({{0, 1}, {0, 1, 2}, {1}, {0}})
    // The natural gas where it is mostly a single phase.
    ->ArgsProduct({{0, 1, 2, 5}, {0}, {2}, {0}})
    // PH and PS from below.
    ->ArgsProduct({{0, 1}, {1, 2}, {0, 1}, {1}})
    ->ArgsProduct({{5}, {1, 2}, {0}, {1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
