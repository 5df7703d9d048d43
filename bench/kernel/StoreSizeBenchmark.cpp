// The `calculate` command of one small case against a store that already
// holds 0, 20 or 40 large cases: what a command costs must not grow with the
// cases stored beside it. Each iteration creates a fresh "Benchmark" case
// (not timed), then times the command's work as `rivelt calculate` does it:
// the handle read, the case restored, calculated and its results written
// back (the first calculation of a case rewrites every result), the
// spreadsheet content written; the case is removed afterwards (not timed).
// The large cases are "Ferlan2010Fig11" copies, stored before the first
// iteration of a size and removed when the program ends. After storing them
// the benchmark has the data source gather its statistics (ANALYZE), as a
// server's autovacuum does for a store in use: a store grown in seconds has
// none yet, and its plans would depend on when the server gets to it.
//
// Counters: "storedQ", the rows of the quantity table while the size was
// measured, and "errors", the errors of the last calculation (a status below
// 0 shows as a skipped benchmark instead of a time that looks good).
//
// Run against an empty data source of your own, e.g.
//   ODBCINI=build/kernel-test/sqlite.ini build/bench/kernel/store_size_bench
// It removes every case it wrote and touches no other rows.

#include "KernelBenchSession.h"
#include "vurex/core/Model.h"
#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/test/EndToEnd.h"
#include "vurex/user/Case.h"
#include "vurex/user/Creation.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using Vurex::User::Handle;

constexpr const char* measuredType = "Benchmark";
constexpr const char* largeType = "Ferlan2010Fig11";

// The large cases this program stored, in the order it stored them.
std::vector<Handle>& largeCases() {
  static std::vector<Handle> cases;
  return cases;
}

// Stores large cases until the program holds `count` of them: the first
// made by the node factory, the others copied from it (the same rows); then
// the statistics of the store as it now is.
bool holdLargeCases(std::size_t count) {
  auto& cases = largeCases();
  int status = 0;
  while (cases.size() < count) {
    const std::string tag = "large" + std::to_string(cases.size());
    cases.push_back(cases.empty()
                        ? Vurex::User::createCase(largeType, tag, "a stored case", "", status)
                        : Vurex::User::duplicate(cases.front(), tag, "a stored case", status));
    if (status < 0) return false;
  }
  endToEnd::StoreReader store;
  for (const char* table : endToEnd::storeTables)
    if (!store.exec(std::string("ANALYZE ") + table)) return false;
  return true;
}

void CalculateBesideStoredCases(benchmark::State& state) {
  if (!holdLargeCases(static_cast<std::size_t>(state.range(0)))) {
    state.SkipWithError("the large cases could not be stored and analysed");
    return;
  }
  double errors = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    int status = 0;
    const Handle made = Vurex::User::createCase(measuredType, "measured", "", "", status);
    state.ResumeTiming();
    if (status < 0) {
      state.SkipWithError("no case stored");
      break;
    }
    {
      // As `rivelt calculate <id>` runs it: one connection for the command.
      const PersistencyOdbc::ConnectionReuse connectionReuse;
      Vurex::User::Case theCase{Handle(made.id())};
      status = theCase.calculateSync();
      theCase.exportOds("content.xml");
      errors = theCase.model() != nullptr ? double(theCase.model()->errors().size()) : -1.0;
    }
    state.PauseTiming();
    Vurex::User::remove(made);
    state.ResumeTiming();
    if (status < 0) {
      state.SkipWithError("the calculation failed");
      break;
    }
  }
  state.counters["errors"] = errors;
  state.counters["storedQ"] = static_cast<double>(endToEnd::StoreReader().count("Q"));
}

BENCHMARK(CalculateBesideStoredCases)->Arg(0)->Arg(20)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  const KernelBenchSession session("store_size_bench");
  KernelBenchSession::runBenchmarks(argc, argv);
  for (const Handle& stored : largeCases())
    Vurex::User::remove(stored);
  return 0;
}
