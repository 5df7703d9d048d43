// The two-side RTSC membrane module and its counter-current cascade.
//
// Case: the kernel's five components; the feed 0.01 kmol/s of 15 % CO2 and
// 85 % N2 at 5 bar and 298.15 K on "retein", the sweep 0.001 kmol/s of N2 at
// 1 bar on "permin"; permeances CO2 1000 GPU and N2 50 GPU, 10 m2.
//
// Membrane22RtscCalculation: one sequential calculation (go) of the module.
// CounterCurrentCascadeSolve: the solution (calculate: the sequential
// pre-computation, then the simultaneous solve) of a flowsheet holding a
// 10-stage counter-current cascade, from a new case (building and set-up not
// timed). Counter "stageCut": the cascade's stage cut.

#include "MembraneTestSupport.h"

#include "membranes/Membrane22Rtsc.h"
#include "membranes/MembraneMulti22Rtsc.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

namespace {

using namespace membranetest;

void setUp() {
  fillKernelComponents();
  registerMembraneTestTypes();
  globalVerbosity = -100;
}

void Membrane22RtscCalculation(benchmark::State& state) {
  setUp();
  unittest::TestFlowsheet fs;
  auto& unit = fs.unit<Membrane22Rtsc>(Defaults("GM", "membrane"));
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
  for (auto _ : state)
    unit.go(1, 0);
  state.counters["stageCut"] = unit.stageCut.value();
}
BENCHMARK(Membrane22RtscCalculation);

void CounterCurrentCascadeSolve(benchmark::State& state) {
  setUp();
  // The first calculation writes its schedule files into the working
  // directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("membranes-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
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
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(dir);
}
BENCHMARK(CounterCurrentCascadeSolve)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
