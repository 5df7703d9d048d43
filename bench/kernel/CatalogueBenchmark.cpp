// The `calculate` of every case-catalogue entry at its defaults, as the
// "new" and "calculate" commands run it: the case made by the node factory
// and set up (not timed), then its whole calculation from the start (the
// sequential pre-computation and the simultaneous solve). Cases write drawing
// and schedule files: the benchmark runs in a scratch directory of its own.
//
// Counters: "errors", the errors the last calculation reported (a case
// that fails shows a count above 0 instead of a time that looks good), and
// "NITER", the iterations of its simultaneous solve.
//
// "Build/<case>" times what every command pays before it calculates: the
// case's node tree made by the node factory and set up, without the store.
// Counter "nodes", the size of the tree built (0 when nothing was made).

#include "CaseCatalogueTable.h"
#include "KernelBenchSession.h"
#include "cases/CaseConventions.h"
#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/persistency/NodeFactory.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<CaseFlowSheet> madeCase(const std::string& type) {
  std::unique_ptr<Node> node(
      NodeFactory::create(type, Defaults("case", "a case measured"), 0, nullptr, nullptr, nullptr));
  std::unique_ptr<CaseFlowSheet> made(dynamic_cast<CaseFlowSheet*>(node.get()));
  if (made != nullptr) node.release();
  if (made != nullptr) made->setup();
  return made;
}

void CatalogueCalculate(benchmark::State& state, const std::string& type) {
  double errors = 0.0;
  double iterations = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CaseFlowSheet> made = madeCase(type);
    state.ResumeTiming();
    if (made == nullptr) {
      state.SkipWithError("no case made");
      break;
    }
    made->calculate(0);
    state.PauseTiming();
    made->reportMessages();
    errors = static_cast<double>(made->errors().size());
    iterations = static_cast<double>(made->NITER.value());
    made.reset();
    state.ResumeTiming();
  }
  state.counters["errors"] = errors;
  state.counters["NITER"] = iterations;
}

void CatalogueBuild(benchmark::State& state, const std::string& type) {
  double nodes = 0.0;
  for (auto _ : state) {
    std::unique_ptr<CaseFlowSheet> made = madeCase(type);
    if (made == nullptr) {
      state.SkipWithError("no case made");
      break;
    }
    state.PauseTiming();
    nodes = static_cast<double>(made->subtree().size());
    made.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = nodes;
}

} // namespace

int main(int argc, char** argv) {
  const KernelBenchSession session("catalogue_bench");
  for (const casecatalogue::Entry& row : casecatalogue::entries) {
    if (!row.instantiable) continue;
    benchmark::RegisterBenchmark(row.name, CatalogueCalculate, std::string(row.name))
        ->Unit(benchmark::kMillisecond);
    // The library copies the name before the temporary goes.
    benchmark::RegisterBenchmark(("Build/" + std::string(row.name)).c_str(), CatalogueBuild,
                                 std::string(row.name))
        ->Unit(benchmark::kMillisecond);
  }
  KernelBenchSession::runBenchmarks(argc, argv);
  return 0;
}
