// The drawing of a flowsheet as a user interface asks for it: the layered
// layout and one SVG writer, on generated flowsheets.
//
// A generated flowsheet is a chain of stages, each a mixer followed by a
// divider (even stages) or a degasser (odd stages). A degasser's vapour
// leaves north to the sink; a divider's second outlet is, in turn, a torn
// recycle back to the mixer of the stage before, a branch to the sink or a
// bypass into the mixer two stages on. The cuts are joined and their
// streams reversed once, as FlowSheet::printSvg does, before timing.
//
// Argument: the number of units (the terminators not counted). Counters:
// "allocs" heap allocations per drawing, "peakRssKiB" the process's peak
// resident size after the run (the benchmarks run by growing size, so it
// is the peak of the largest drawing so far), "bytes" the document's size.
//
//   DrawingLayout    Layout construction, settings and run
//   DrawingSvg       the same and the SVG 1.1 writer into a string
//   DrawingSvgTiny   the same and the SVG 1.1 Tiny writer into a string

#include "FlowsheetTestSupport.h"

#include "vurex/flowsheet/Layout.h"
#include "vurex/test/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace flowsheettest;

struct GeneratedFlowsheet {
  std::unique_ptr<TestFlowSheet> flowsheet;
  std::vector<std::string> cuts;
};

GeneratedFlowsheet generate(unsigned units) {
  GeneratedFlowsheet g;
  g.flowsheet = makeRoot("TestFlowSheet", Defaults("FS", "generated flowsheet"));
  TestFlowSheet& fs = *g.flowsheet;
  const unsigned stages = units / 2;
  auto mixer = [](unsigned i) { return "M" + std::to_string(i); };
  auto second = [](unsigned i) { return "X" + std::to_string(i); };
  for (unsigned i = 0; i < stages; ++i) {
    fs.addUnit("Mixer", Defaults(mixer(i), "mixer"));
    if (i % 2 == 0)
      fs.addUnit("Divider", Defaults(second(i), "divider").replaceInteger("nOutlets", 2));
    else
      fs.addUnit("Degasser", Defaults(second(i), "degasser"));
  }
  auto stream = [&fs](const std::string& tag, const std::string& from, const std::string& fromPort,
                      const std::string& to) {
    fs.addStream(streamType, Defaults(tag, tag), from, fromPort, to, "in");
  };
  stream("F", "source", "out", mixer(0));
  for (unsigned i = 0; i < stages; ++i) {
    const std::string n = std::to_string(i);
    stream("S" + n, mixer(i), "out", second(i));
    const bool divider = i % 2 == 0;
    const std::string next = i + 1 < stages ? mixer(i + 1) : "sink";
    stream("P" + n, second(i), divider ? "out" : "condensate", next);
    if (!divider) {
      stream("V" + n, second(i), "vapor", "sink");
    } else if (i % 6 == 0 && i > 0) {
      stream("R" + n, second(i), "out", mixer(i - 1));
      g.cuts.push_back("R" + n);
    } else if (i % 6 == 2 && i + 2 < stages) {
      stream("B" + n, second(i), "out", mixer(i + 2));
    } else {
      stream("W" + n, second(i), "out", "sink");
    }
  }
  for (const std::string& cut : g.cuts)
    fs.addCut(cut);
  for (const std::string& cut : g.cuts) {
    fs.removeCut(cut);
    fs.bookkeeping().taskGraph().revertEdge(cut);
  }
  return g;
}

enum class Writer { none, svg, tiny };

void draw(benchmark::State& state, Writer writer) {
  globalVerbosity = 2;
  fillKernelComponents();
  registerTestTypes();
  const GeneratedFlowsheet g = generate(static_cast<unsigned>(state.range(0)));
  const Graph& graph = g.flowsheet->bookkeeping().taskGraph();
  std::size_t bytes = 0;
  const long before = allocationcounter::allocations.load();
  for (auto _ : state) {
    Layout layout(graph);
    for (const std::string& cut : g.cuts)
      layout.markBackward(cut);
    layout.setMargin(20.0);
    layout.setBalanced(false);
    layout.setMinimumVertexSpacing(10.0);
    layout.setMinimumChannelWidth(20.0);
    layout.setTrackSpacing(10.0);
    layout.run();
    if (writer == Writer::none) continue;
    std::ostringstream out;
    if (writer == Writer::svg)
      layout.printSvg(out, false);
    else
      layout.printSvgTiny(out, false);
    bytes = out.str().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["allocs"] = static_cast<double>(allocationcounter::allocations.load() - before) /
                             static_cast<double>(state.iterations());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peakRssKiB"] = static_cast<double>(usage.ru_maxrss);
  state.counters["bytes"] = static_cast<double>(bytes);
}

void DrawingLayout(benchmark::State& state) {
  draw(state, Writer::none);
}
void DrawingSvg(benchmark::State& state) {
  draw(state, Writer::svg);
}
void DrawingSvgTiny(benchmark::State& state) {
  draw(state, Writer::tiny);
}

BENCHMARK(DrawingLayout)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawingSvg)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawingSvgTiny)->Arg(20)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

} // namespace

