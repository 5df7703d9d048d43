// The flowsheet solution at the sizes of real cases:
//
// RecycleChainResidualsJacobian: one evaluation of the simultaneous
//   residuals with the Jacobian (calculateResidualsLocal through the
//   objective), as the Newton solver asks for it at every iteration.
// RecycleChainSequentialSolve / RecycleChainSimultaneousSolve: the whole
//   sequential loop (to its tolerance, at most 100 passes), and the
//   simultaneous solve started from five sequential passes. Counter
//   "errors": the errors the flowsheet records (0 for a converged solve).
// AcyclicSchedule: doSchedule of a binary in-tree of mixers.
//
// A recycle chain of n stages: feed -> M1 -> D1 -> M2 -> ... -> Dn -> sink,
// each divider returning 0.4 of its flow to its own mixer through a torn
// stream. Argument: n (or the number of units of the tree). Counter
// "unknowns": the size of the simultaneous system.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "SolutionTestSupport.h"
#include "vurex/core/JacobianMatrix.h"
#include "vurex/flowsheet/TaskGraph.h"

#include "BenchSession.h"

namespace {

using namespace flowsheettest;
using Vurex::Value;

// The types and the components, for the life of one benchmark.
class Session : BenchSession {
 public:
  Session() : BenchSession("flowsheet") {
    fillKernelComponents();
    registerScriptedFlowSheet();
  }
};

std::unique_ptr<ScriptedFlowSheet> newFlowsheet() {
  return makeRoot<ScriptedFlowSheet>("ScriptedFlowSheet", Defaults("FS", "benchmark flowsheet"));
}

void connect(FlowSheet& fs, const std::string& tag, const std::string& from,
             const std::string& to) {
  fs.addStream(streamType, Defaults(tag, "stream " + tag), from, "out", to, "in");
}

std::unique_ptr<ScriptedFlowSheet> recycleChain(int stages) {
  auto fs = newFlowsheet();
  fs->passLimit = 100;
  for (int i = 1; i <= stages; ++i) {
    const std::string n = std::to_string(i);
    fs->addUnit("Mixer", Defaults("M" + n, "mixer"));
    fs->addUnit("Divider", Defaults("D" + n, "divider").setInteger("nOutlets", 2));
    connect(*fs, "S" + n, "M" + n, "D" + n);
  }
  connect(*fs, "F", "source", "M1");
  for (int i = 1; i <= stages; ++i) {
    const std::string n = std::to_string(i);
    connect(*fs, (i == stages ? "P" : "C" + n), "D" + n,
            (i == stages ? "sink" : "M" + std::to_string(i + 1)));
    connect(*fs, "R" + n, "D" + n, "M" + n);
    auto& divider = dynamic_cast<Divider&>(fs->at("D" + n));
    divider.outSplit[0] = Value(0.6);
    divider.outSplit[1] = Value(0.4);
    fs->addCut("R" + n);
  }
  feed(dynamic_cast<Stream&>(fs->at("F")), unittest::wetGas(), 1.0, 330.0, 5e5);
  fs->setup();
  return fs;
}

void RecycleChainResidualsJacobian(benchmark::State& state) {
  Session session;
  auto fs = recycleChain(static_cast<int>(state.range(0)));
  fs->go(1, 0);
  const unsigned n = fs->size();
  std::vector<double> x(n);
  std::vector<double> f(n);
  fs->init(x.data());
  fs->scalex(x.data());
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  for (auto _ : state) {
    (*fs)(x.data(), f.data(), &J);
    benchmark::DoNotOptimize(f.data());
  }
  state.counters["unknowns"] = n;
  state.SetItemsProcessed(state.iterations());
}

void RecycleChainSequentialSolve(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    state.PauseTiming();
    auto fs = recycleChain(static_cast<int>(state.range(0)));
    fs->simultaneous = false;
    state.ResumeTiming();
    fs->calculate(0);
    state.PauseTiming();
    state.counters["passes"] = fs->NITER.value();
    state.counters["errors"] = static_cast<double>(fs->errors().size());
    fs.reset();
    state.ResumeTiming();
  }
}

void RecycleChainSimultaneousSolve(benchmark::State& state) {
  Session session;
  for (auto _ : state) {
    state.PauseTiming();
    auto fs = recycleChain(static_cast<int>(state.range(0)));
    fs->passLimit = 5;
    fs->go(1, 0);
    state.ResumeTiming();
    fs->go(2, 0);
    state.PauseTiming();
    state.counters["unknowns"] = fs->size();
    state.counters["iterations"] = fs->NITER.value();
    // A solve that ends with errors (iteration limit, a failed line search)
    // is a failure, whatever its time.
    state.counters["errors"] = static_cast<double>(fs->errors().size());
    fs.reset();
    state.ResumeTiming();
  }
}

// Unit i > 0 feeds unit (i - 1) / 2; units without inlets take a feed.
std::unique_ptr<ScriptedFlowSheet> inTree(int units) {
  auto fs = newFlowsheet();
  for (int i = 0; i < units; ++i)
    fs->addUnit("Mixer", Defaults("U" + std::to_string(i), "mixer"));
  connect(*fs, "P", "U0", "sink");
  for (int i = 1; i < units; ++i)
    connect(*fs, "S" + std::to_string(i), "U" + std::to_string(i),
            "U" + std::to_string((i - 1) / 2));
  for (int i = (units - 1) / 2; i < units; ++i)
    connect(*fs, "F" + std::to_string(i), "source", "U" + std::to_string(i));
  return fs;
}

void AcyclicSchedule(benchmark::State& state) {
  Session session;
  auto fs = inTree(static_cast<int>(state.range(0)));
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  for (auto _ : state) {
    tasks.doSchedule(0, 1, *fs);
    benchmark::DoNotOptimize(tasks.taskLists().data());
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(RecycleChainResidualsJacobian)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(RecycleChainSequentialSolve)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(RecycleChainSimultaneousSolve)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(AcyclicSchedule)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
