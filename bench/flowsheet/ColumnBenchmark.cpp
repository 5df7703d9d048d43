// The distillation column on a two-component list whose vapour pressures
// differ by a factor of three, equimolar liquid feed at its bubble point at
// 1 atm, reflux and boil-up ratios 2, feed stage at 40 % of the stages:
//
// ColumnNew: construction of a host with the column of n stages (argument
//   n), its streams and the setup (cuts of the column and of its sections).
// ColumnNewAndCalculate: the same, then the column's calculation: the
//   sequential pre-computation from the CMO start and the simultaneous
//   finish. Counters: "passes" (sequential iterations), "newton" (Newton
//   iterations), "errors" of the column. With 50 stages the liquid feed
//   pinches below the feed stage.
// ColumnDewFeedNewAndCalculate: the same with the feed at its dew point.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ColumnTestSupport.h"

#include "BenchSession.h"

namespace {

using namespace columntest;

// The two-component test list (a light and a heavy water-like component),
// for the life of one benchmark.
class Session : BenchSession {
 public:
  Session() : BenchSession("column") {
    registerTestTypes();
    components.clear();
    components.add(waterLike("LIGHT", 3.0));
    components.add(waterLike("HEAVY", 1.0));
  }
};

// The feed at its bubble point, or at its dew point when `vapour`.
std::unique_ptr<ColumnHost> newColumn(int stages, bool vapour = false) {
  auto h = std::make_unique<ColumnHost>(columnSettings(stages, std::max(1, 2 * stages / 5)));
  const std::vector<double> z{0.5, 0.5};
  const double T = vapour ? dewTemperature(z, 101325.0) : bubbleTemperature(z, 101325.0);
  feed(h->stream("F"), z, 1.0, T, 101325.0);
  h->host->setup();
  return h;
}

void ColumnNew(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    auto h = newColumn(static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(h->column);
  }
}

void calculateColumns(benchmark::State& state, bool vapour) {
  Session session;
  double passes = 0.0;
  double newton = 0.0;
  double errors = 0.0;
  for (auto _ : state) {
    auto h = newColumn(static_cast<int>(state.range(0)), vapour);
    h->column->go(1, 0);
    passes = h->column->NITER.value();
    h->column->go(2, 0);
    newton = h->column->NITER.value();
    errors = static_cast<double>(h->column->errors().size());
    benchmark::DoNotOptimize(h->column->Q1.value());
  }
  state.counters["passes"] = passes;
  state.counters["newton"] = newton;
  state.counters["errors"] = errors;
}

void ColumnNewAndCalculate(benchmark::State& state) {
  calculateColumns(state, false);
}

void ColumnDewFeedNewAndCalculate(benchmark::State& state) {
  calculateColumns(state, true);
}

} // namespace

BENCHMARK(ColumnNew)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnNewAndCalculate)->Arg(10)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(ColumnDewFeedNewAndCalculate)->Arg(30)->Arg(50)->Unit(benchmark::kMillisecond);
