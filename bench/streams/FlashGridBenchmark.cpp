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
// Timing. The stream and, for the cubic models, the textbook flash
// (TextbookFlash.h: Wilson start, tangent-plane test, accelerated
// substitution, Newton; PH and PS by a warm-started search on T) are timed
// alike on the thread's CPU clock, which other work on the machine does not
// change: each flashes every state once, on a fresh object built and
// dropped off the clock (a stream built and fed, a textbook flash never
// used), each flash on its own pair of clock reads; the two take turns on
// blocks of 16 states, so that a load that comes and goes falls on both
// alike. A read of the clock costs microseconds on some machines, as much
// as a textbook flash: the median of empty pairs of reads, taken beside the
// flashes, is taken off every flash's time. The states are of one kind by
// the textbook's answer (for the other models, the stream's own PT flash):
// one phase, two, or none. The benchmark's time is the CPU time of the
// stream's flashes: items_per_second is states per CPU second.
//
// Counters:
//   cpu_us        the stream's mean CPU time per state
//   p90_us, max_us  the 90th percentile and the largest CPU time of one flash
//   clockPair_us  the CPU time of an empty pair of clock reads, taken off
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
//                 of one phase and of two (see Timing)
//   textbookSingle_us, textbookTwo_us  (cubic models) the textbook's on the
//                 same states
//   singleRatio, twoRatio  (cubic models) the stream's CPU time per state
//                 over the textbook's, on the states of one phase, of two
//
// Targets the counters are held against: Peng-Robinson and
// Redlich-Kwong-Soave PT, PH and PS within 8 times the textbook flash on
// every grid and start (ratio <= 8, the aim 5), a fallback share of PH and
// PS of at most 1 % for every equation of state, PC-SAFT PH and GERG-2004
// PT >= 1,000 states/s, water-steam PT >= 20,000 states/s, no first attempt
// past 50 iterations (maxIterations <= 50), and no disagreements.
//
// E.g. build/bench/streams/flash_grid_bench --benchmark_filter='FlashGrid/model:0/mode:1'.
//
// With FLASH_GRID_DUMP set to a file name, every state's answer (each number
// of the stream's tree, in hex, or its error) is appended there, so that two
// builds' answers can be compared to the bit.

#include "FlashGrid.h"
#include "StreamSolidTestSupport.h"

#include "vurex/phases/MassMolarProperties.h"
#include "vurex/test/InterleavedCpuTimer.h"
#include "vurex/test/TextbookComponents.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
constexpr std::size_t block = 16;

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

// The kinds of state timed apart (see Timing).
enum Kind { onePhase, twoPhases, otherKind, kinds };

// The CPU times [s] of single flashes, each on its own pair of clock
// reads, by kind of state, and of empty pairs of reads taken beside them.
class FlashTimes {
 public:
  // The time of one flash of a state of `kind`, then of an empty pair.
  void add(int kind, double elapsed) {
    seconds_[kind].push_back(elapsed);
    const double start = threadCpuSeconds();
    clockPairs_.push_back(threadCpuSeconds() - start);
  }
  // The median of the empty pairs [s].
  double clockPair() const {
    if (clockPairs_.empty()) return 0.0;
    std::vector<double> sorted = clockPairs_;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    return sorted[sorted.size() / 2];
  }
  // The mean CPU time of a flash of the kinds [first, last) [s], the empty
  // pair taken off.
  double mean(int first, int last) const {
    double sum = 0.0;
    std::size_t n = 0;
    for (int kind = first; kind < last; ++kind) {
      for (double t : seconds_[kind])
        sum += t;
      n += seconds_[kind].size();
    }
    return n == 0 ? 0.0 : sum / static_cast<double>(n) - clockPair();
  }
  double mean(int kind) const { return mean(kind, kind + 1); }
  double mean() const { return mean(0, kinds); }
  // Every flash's time, the empty pair taken off, ascending.
  std::vector<double> sorted() const {
    std::vector<double> all;
    for (const std::vector<double>& ofKind : seconds_)
      for (double t : ofKind)
        all.push_back(t - clockPair());
    std::sort(all.begin(), all.end());
    return all;
  }
  double totalSeconds() const { return mean() * static_cast<double>(sorted().size()); }

 private:
  std::vector<double> seconds_[kinds];
  std::vector<double> clockPairs_;
};

// What the stream's answers come to over a grid (see the counters).
struct Tally {
  int failures = 0, rescued = 0, maxIterations = 0, disagreements = 0;
  std::string firstError;
};

// One grid in one model and mode: its states, their kinds, and the
// textbook flash that has never flashed (cubic models), whose copies time it.
struct GridRun {
  Model model = Model::pengRobinson;
  Mode mode = Mode::PT;
  double offset = 0.0; // the first temperature of PH and PS, from the state's [K]
  std::vector<double> z;
  std::vector<GridState> states;
  std::vector<Kind> kindOf; // of each state
  std::optional<TextbookReference> textbook;

  bool cubic() const { return isCubic(model); }
  bool flashes(const GridState& s) const { return mode == Mode::PT || s.H.has_value(); }
};

// A fresh stream fed with the state, as the grid flashes it.
std::unique_ptr<Stream> streamAt(const GridRun& run, const GridState& s) {
  auto stream = makeStream(run.model);
  feed(*stream, run.z, s.P, run.mode == Mode::PT ? s.T : s.T + run.offset,
       modeNames[static_cast<int>(run.mode)]);
  if (run.mode != Mode::PT) {
    totalOf(*stream).H = Value(*s.H, "J/kmol");
    totalOf(*stream).S = Value(*s.S, "J/(kmol*K)");
  }
  return stream;
}

// The set-points, the textbook's answers and each state's kind, untimed.
void prepareStates(GridRun& run, const std::vector<GridPoint>& points, int& textbookFailures) {
  std::optional<TextbookReference> textbook;
  if (run.cubic()) {
    textbook.emplace(run.model, run.z);
    run.textbook.emplace(run.model, run.z);
  }
  for (const GridPoint& p : points) {
    GridState s{p.T, p.P, std::nullopt, std::nullopt, {}};
    Kind kind = otherKind;
    if (run.cubic()) {
      const textbook::FlashAnswer at = textbook->flash(Mode::PT, s, run.offset);
      if (at.converged) {
        s.H = at.H;
        s.S = at.S;
      }
      if (run.mode == Mode::PT)
        s.reference = at;
      else if (s.H)
        s.reference = textbook->flash(run.mode, s, run.offset);
      if (!s.reference.converged) ++textbookFailures;
      if (s.reference.converged) kind = s.reference.twoPhase ? twoPhases : onePhase;
    } else {
      const auto stream = makeStream(run.model);
      feed(*stream, run.z, p.P, p.T);
      stream->calculate(1);
      if (stream->errors().empty()) {
        s.H = totalOf(*stream).H.value();
        s.S = totalOf(*stream).S.value();
        kind = answersTwoPhases(*stream) ? twoPhases : onePhase;
      }
    }
    run.kindOf.push_back(kind);
    run.states.push_back(s);
  }
}

// Adds the stream's answer to the tally; a state without a stream had no
// set-point.
void tallyAnswer(const GridRun& run, const GridState& s, Stream* stream, Tally& tally) {
  if (stream == nullptr) {
    ++tally.failures;
    return;
  }
  if (!stream->errors().empty()) {
    if (tally.failures == 0) tally.firstError = stream->errors().front();
    ++tally.failures;
  } else if (!agrees(*stream, run.mode, s, run.cubic()) &&
             (!run.cubic() || s.reference.converged)) {
    ++tally.disagreements;
  }
  if (stream->flashRescued())
    ++tally.rescued;
  else
    tally.maxIterations = std::max(tally.maxIterations, stream->niterFlash.value());
}

// Appends every number of `node`'s tree, in hex, to `out`.
void dumpNumbers(const Node& node, std::FILE* out) {
  if (const auto* object = dynamic_cast<const Object*>(&node)) {
    const auto put = [&](const std::string& tag, const Vurex::Value& v) {
      std::fprintf(out, " %s=%a", tag.c_str(), v.value());
    };
    for (const auto& [tag, quantity] : object->quantities())
      put(tag, *quantity);
    for (const auto& [tag, vector] : object->quantityVectors())
      for (const Vurex::Value& v : vector->value())
        put(tag, v);
    for (const auto& [tag, matrix] : object->quantityMatrices())
      for (const Vurex::Value& v : matrix->value())
        put(tag, v);
  }
  for (const auto& [tag, child] : node.children()) {
    std::fprintf(out, " [%s]", tag.c_str());
    dumpNumbers(*child, out);
  }
}

// The state's answer into the dump file, where FLASH_GRID_DUMP names one.
void dumpAnswer(const GridRun& run, const GridState& s, Stream* stream) {
  static std::FILE* const out = [] {
    const char* path = std::getenv("FLASH_GRID_DUMP");
    return path == nullptr ? nullptr : std::fopen(path, "a");
  }();
  if (out == nullptr) return;
  std::fprintf(out, "model %d mode %d T %a P %a:", static_cast<int>(run.model),
               static_cast<int>(run.mode), s.T, s.P);
  if (stream == nullptr)
    std::fprintf(out, " no set-point");
  else if (!stream->errors().empty())
    std::fprintf(out, " error %s", stream->errors().front().c_str());
  else
    dumpNumbers(*stream, out);
  std::fprintf(out, "\n");
}

// Flashes the states [first, first + n) each on a fresh stream, timed
// alone, and tallies the answers.
void timeStreams(const GridRun& run, std::size_t first, std::size_t n, FlashTimes& times,
                 Tally& tally) {
  for (std::size_t k = first; k < first + n; ++k) {
    const GridState& s = run.states[k];
    std::unique_ptr<Stream> stream;
    if (run.flashes(s)) {
      stream = streamAt(run, s);
      const double start = threadCpuSeconds();
      stream->calculate(1);
      times.add(run.kindOf[k], threadCpuSeconds() - start);
    }
    tallyAnswer(run, s, stream.get(), tally);
    dumpAnswer(run, s, stream.get());
  }
}

// The textbook's flashes of the same states, as the streams' are timed.
void timeTextbook(const GridRun& run, std::size_t first, std::size_t n, FlashTimes& times) {
  for (std::size_t k = first; k < first + n; ++k) {
    const GridState& s = run.states[k];
    if (!run.flashes(s)) continue;
    TextbookReference textbook = *run.textbook;
    const double start = threadCpuSeconds();
    benchmark::DoNotOptimize(textbook.flash(run.mode, s, run.offset).beta);
    times.add(run.kindOf[k], threadCpuSeconds() - start);
  }
}

const std::vector<GridPoint>& pointsOf(Model model, GridChoice grid) {
  if (model == Model::waterSteam) return waterPoints();
  if (grid == GridChoice::condensate) return condensatePoints();
  if (grid == GridChoice::singlePhaseGas) return singlePhaseGasPoints();
  return naturalGasPoints();
}

// The components of the grid's feed, and the feed.
std::vector<double> feedOf(Model model, GridChoice grid) {
  if (model == Model::waterSteam) {
    components.clear();
    components.add(new purecomps::water("H2O"));
    return {1.0};
  }
  if (grid == GridChoice::condensate) {
    fillLightAlkaneComponents();
    return condensate;
  }
  fillKernelComponents();
  setPcsaftParameters();
  return naturalGas();
}

void setCounters(benchmark::State& state, const GridRun& run, const FlashTimes& streamTimes,
                 const FlashTimes& textbookTimes, const Tally& tally, int textbookFailures) {
  const auto n = static_cast<double>(run.states.size());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * run.states.size()));
  const std::vector<double> times = streamTimes.sorted();
  if (!times.empty()) {
    state.counters["p90_us"] = 1e6 * times[static_cast<std::size_t>(0.9 * (times.size() - 1))];
    state.counters["max_us"] = 1e6 * times.back();
  }
  state.counters["clockPair_us"] = 1e6 * streamTimes.clockPair();
  state.counters["cpu_us"] = 1e6 * streamTimes.mean();
  state.counters["fallback"] = tally.rescued / n;
  state.counters["failures"] = tally.failures;
  state.counters["maxIterations"] = tally.maxIterations;
  state.counters["disagreements"] = tally.disagreements;
  state.counters["single_us"] = 1e6 * streamTimes.mean(onePhase);
  state.counters["two_us"] = 1e6 * streamTimes.mean(twoPhases);
  if (tally.failures > 0) state.SetLabel(tally.firstError);
  if (!run.cubic()) return;
  const double textbookMean = textbookTimes.mean();
  state.counters["ratio"] = textbookMean > 0.0 ? streamTimes.mean() / textbookMean : 0.0;
  state.counters["textbook_us"] = 1e6 * textbookMean;
  state.counters["textbookFailures"] = textbookFailures;
  state.counters["textbookSingle_us"] = 1e6 * textbookTimes.mean(onePhase);
  state.counters["textbookTwo_us"] = 1e6 * textbookTimes.mean(twoPhases);
  for (const int kind : {onePhase, twoPhases}) {
    const double own = textbookTimes.mean(kind);
    state.counters[kind == twoPhases ? "twoRatio" : "singleRatio"] =
        own > 0.0 ? streamTimes.mean(kind) / own : 0.0;
  }
}

void FlashGrid(benchmark::State& state) {
  const auto model = static_cast<Model>(state.range(0));
  const auto grid = static_cast<GridChoice>(state.range(2));
  registerStreamTwoTypes();
  GridRun run;
  run.model = model;
  run.mode = static_cast<Mode>(state.range(1));
  run.offset = state.range(3) == 0 ? startOffset : -startOffset;
  run.z = feedOf(model, grid);
  int textbookFailures = 0;
  prepareStates(run, pointsOf(model, grid), textbookFailures);
  // A process's first flash also pays for faulting in its code and
  // building tables once (1-2 ms); one untimed flash keeps that out of the
  // first block's figures.
  if (!run.states.empty()) {
    const auto warm = makeStream(model);
    feed(*warm, run.z, run.states.front().P, run.states.front().T);
    warm->calculate(1);
  }
  FlashTimes streamTimes, textbookTimes;
  Tally tally;
  for (auto _ : state) {
    streamTimes = textbookTimes = {};
    tally = {};
    for (std::size_t first = 0; first < run.states.size(); first += block) {
      const std::size_t n = std::min(block, run.states.size() - first);
      timeStreams(run, first, n, streamTimes, tally);
      if (run.cubic()) timeTextbook(run, first, n, textbookTimes);
    }
    state.SetIterationTime(streamTimes.totalSeconds());
  }
  setCounters(state, run, streamTimes, textbookTimes, tally, textbookFailures);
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
