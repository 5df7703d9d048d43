// The membrane models as the flowsheet solutions run them.
//
// OneSideSequential: one sequential calculation of a one-side module on the
// reference feed (0.01 kmol/s, 15 % CO2 and 85 % N2, 5 bar, 298.15 K; CO2
// 1000 GPU, N2 50 GPU; 100 m2). Argument: 0 RTSC, 1 CSTR.
// OneSideResidualsJacobian: one evaluation of the same module's objective
// (its outlets' flash residuals) with the Jacobian. Counter "unknowns".
// Multi12Solve: setup and calculation of a new 10-stage free-flow cascade on
// the reference feed (sequential passes, then the simultaneous solution).
// Argument: 0 RTSC stages, 1 CSTR stages. Counter "stageCut".
// Membrane22RtscCalculation: one sequential calculation of the two-side RTSC
// module with the reference feed on "retein" and the reference sweep (0.001
// kmol/s of N2 at 1 bar) on "permin"; 10 m2. Counter "stageCut".
// CounterCurrentCascadeSolve: the solution (sequential pre-computation, then
// the simultaneous solve) of a new flowsheet holding a 10-stage
// counter-current cascade fed like the module; building and set-up not timed.
// Counter "stageCut".
// Membrane22LinearGo: one calculation (go) of the two-side linear-average
// module fed like the RTSC module, "stageCutEst" 0.12. Counter "stageCut".
// LinearCounterCurrentCascade: a new flowsheet holding a counter-current
// cascade of linear-average stages fed like the module (10 m2 in total,
// 2 kPa permeate drop); arguments: the stage count, then the part timed:
// 0 the sequential pre-computation (go(1)), 1 the simultaneous solve
// (go(2)) that follows it. Building and set-up are not timed. Counters
// "iterations" (the flowsheet's, of the part timed), "cascadeIterations"
// (the cascade's own), "stageCut" and "errors".

#include "MembraneTestSupport.h"

#include "membranes/Membrane12Cstr.h"
#include "membranes/Membrane12Rtsc.h"
#include "membranes/Membrane22Linear.h"
#include "membranes/Membrane22Rtsc.h"
#include "membranes/MembraneMulti12.h"
#include "membranes/MembraneMulti22Linear.h"
#include "membranes/MembraneMulti22Rtsc.h"
#include "vurex/core/JacobianMatrix.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace membranetest;

// The kernel's components and the registered types for one benchmark; the
// solutions' progress lines are not printed, so the figures are the
// calculations'.
class Setting {
 public:
  Setting() {
    fillKernelComponents();
    registerMembraneTestTypes();
    globalVerbosity = 0;
  }
  ~Setting() {
    components.clear();
    globalVerbosity = 2;
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;
};

// A private working directory: a first calculation writes its schedule files.
class ScratchDirectory {
 public:
  ScratchDirectory()
      : previous_(std::filesystem::current_path()),
        dir_(std::filesystem::temp_directory_path() /
             ("membranes-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::filesystem::path previous_;
  std::filesystem::path dir_;
};

template <class M>
void runModule(benchmark::State& state, bool residuals) {
  const Setting setting;
  OneSideCase<M> c;
  c.unit.A = Value(100.0, "m2");
  c.unit.stageCutEst = Value(0.13);
  c.unit.go(1, 0);
  if (!residuals) {
    for (auto _ : state) {
      c.unit.go(1, 0);
      benchmark::DoNotOptimize(c.unit.stageCut.value());
    }
    state.SetItemsProcessed(state.iterations());
    return;
  }
  c.unit.go(2, 0);
  const unsigned n = c.unit.size();
  std::vector<double> x(n);
  std::vector<double> f(n);
  c.unit.init(x.data());
  c.unit.scalex(x.data());
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  for (auto _ : state) {
    c.unit(x.data(), f.data(), &J);
    benchmark::DoNotOptimize(f.data());
  }
  state.counters["unknowns"] = n;
  state.SetItemsProcessed(state.iterations());
}

void OneSideSequential(benchmark::State& state) {
  if (state.range(0) == 0) {
    runModule<Membrane12Rtsc>(state, false);
  } else {
    runModule<Membrane12Cstr>(state, false);
  }
}

void OneSideResidualsJacobian(benchmark::State& state) {
  if (state.range(0) == 0) {
    runModule<Membrane12Rtsc>(state, true);
  } else {
    runModule<Membrane12Cstr>(state, true);
  }
}

void Multi12Solve(benchmark::State& state) {
  const Setting setting;
  const ScratchDirectory directory;
  double stageCut = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    Defaults settings("M", "cascade");
    settings.setString("typeV", state.range(0) == 0 ? "Membrane12Rtsc" : "Membrane12Cstr");
    std::unique_ptr<Node> node =
        NodeFactory::create("MembraneMulti12", settings, 0, nullptr, nullptr, nullptr);
    auto& fs = dynamic_cast<MembraneMulti12&>(*node);
    setReferencePermeances(fs);
    fs.A = Value(100.0, "m2");
    referenceFeed(dynamic_cast<Stream&>(fs.at("FEED")));
    state.ResumeTiming();
    fs.setup();
    fs.calculate(0);
    stageCut = fs.stageCut.value();
    state.PauseTiming();
    node.reset();
    state.ResumeTiming();
  }
  state.counters["stageCut"] = stageCut;
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(OneSideSequential)->Arg(0)->Arg(1);
BENCHMARK(OneSideResidualsJacobian)->Arg(0)->Arg(1);
BENCHMARK(Multi12Solve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A two-side module M between the reference feed on "retein", the reference
// sweep on "permin" and two product streams, with the reference permeances
// and 10 m2.
template <class M>
M& twoSideModule(unittest::TestFlowsheet& fs) {
  auto& unit = fs.unit<M>(Defaults("GM", "membrane"));
  Stream& r = fs.stream("StreamVapor", "R");
  Stream& p = fs.stream("StreamVapor", "P");
  molarFeed(r, referenceFeed());
  molarFeed(p, referenceSweep());
  unittest::TestFlowsheet::attach(unit, r, "retein");
  unittest::TestFlowsheet::attach(unit, p, "permin");
  unittest::TestFlowsheet::attach(unit, fs.stream("StreamVapor", "RO"), "reteout");
  unittest::TestFlowsheet::attach(unit, fs.stream("StreamVapor", "PO"), "permout");
  referencePermeances(unit);
  unit.A = Value(10.0, "m2");
  return unit;
}

void Membrane22RtscCalculation(benchmark::State& state) {
  const Setting setting;
  unittest::TestFlowsheet fs;
  auto& unit = twoSideModule<Membrane22Rtsc>(fs);
  for (auto _ : state)
    unit.go(1, 0);
  state.counters["stageCut"] = unit.stageCut.value();
}
BENCHMARK(Membrane22RtscCalculation);

void CounterCurrentCascadeSolve(benchmark::State& state) {
  const Setting setting;
  const ScratchDirectory scratch;
  double cut = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto bed = std::make_unique<TestBed>("MembraneMulti22RtscCounterflow",
                                         Defaults().setInteger("stages", 10), referenceFeed(),
                                         referenceSweep());
    auto& cascade = bed->model<MembraneMulti22Rtsc>();
    cascade.A = Value(10.0, "m2");
    referencePermeances(cascade);
    bed->fs->setup();
    state.ResumeTiming();
    bed->fs->calculate(0);
    state.PauseTiming();
    cut = cascade.stageCut.value();
    bed.reset();
    state.ResumeTiming();
  }
  state.counters["stageCut"] = cut;
}
BENCHMARK(CounterCurrentCascadeSolve)->Unit(benchmark::kMillisecond);

void Membrane22LinearGo(benchmark::State& state) {
  const Setting setting;
  unittest::TestFlowsheet fs;
  auto& unit = twoSideModule<Membrane22Linear>(fs);
  unit.stageCutEst = Value(0.12);
  for (auto _ : state)
    unit.go(1, 0);
  state.counters["stageCut"] = unit.stageCut.value();
}
BENCHMARK(Membrane22LinearGo);

void LinearCounterCurrentCascade(benchmark::State& state) {
  const Setting setting;
  const ScratchDirectory scratch;
  const int n = static_cast<int>(state.range(0));
  const bool simultaneous = state.range(1) == 1;
  double cut = 0.0;
  double iterations = 0.0;
  double cascadeIterations = 0.0;
  double errors = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    auto bed = std::make_unique<TestBed>("MembraneMulti22LinearCounterflow",
                                         Defaults().setInteger("stages", n), referenceFeed(),
                                         referenceSweep());
    auto& cascade = bed->model<MembraneMulti22Linear>();
    cascade.A = Value(10.0, "m2");
    cascade.deltaPpermeate = Value(2e3, "Pa");
    referencePermeances(cascade);
    bed->fs->setup();
    if (simultaneous) bed->fs->go(1, 0);
    state.ResumeTiming();
    bed->fs->go(simultaneous ? 2 : 1, 0);
    state.PauseTiming();
    cut = cascade.stageCut.value();
    iterations = bed->fs->NITER.value();
    cascadeIterations = cascade.NITER.value();
    errors = static_cast<double>(bed->fs->errors().size() + cascade.errors().size());
    bed.reset();
    state.ResumeTiming();
  }
  state.counters["stageCut"] = cut;
  state.counters["iterations"] = iterations;
  state.counters["cascadeIterations"] = cascadeIterations;
  state.counters["errors"] = errors;
}
BENCHMARK(LinearCounterCurrentCascade)
    ->Args({10, 0})
    ->Args({10, 1})
    ->Args({40, 0})
    ->Args({40, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
