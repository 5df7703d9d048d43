// The flash drum's own Newton solution: an adiabatic or cooled "PH" drum on
// the kernel's five components, a wet gas of 2 kg/s from 5 bar and 360 K
// flashed at 3 bar into vapour and a water-rich liquid.
//
// FlashDrumSolve: each iteration solves the drum anew, the duty alternating
// between 0 and -200 kW so that every solution starts from the other one.
// Argument: 0 without reactions (the flash's unknowns), 1 with the methane
// combustion at equilibrium (one rate more). Counters: "unknowns", the size
// of the drum's system, and "iterations", the Newton iterations per solve.

#include "FlashDrumTestSupport.h"

#include "vurex/units/FlashDrum.h"
#include "vurex/units/ReactionEquilibrium.h"
#include "vurex/units/ReactionRegistration.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace unittest;

void FlashDrumSolve(benchmark::State& state) {
  fillKernelComponents();
  registerTypes();
  const ReactionRegistration::Guard reactionTypes;
  {
    const bool reacting = state.range(0) == 1;
    const std::vector<std::string> reactions =
        reacting ? std::vector<std::string>{"ReactionOxidationEquilibriumCH4"}
                 : std::vector<std::string>{};
    DrumCase<> c({{2.0, 360.0, 5e5}}, wetGas(), "StreamIdealLiquidVapor", drumSettings(reactions));
    if (reacting) {
      // An approach temperature that keeps the target constant below its
      // clipping: the equilibrium leaves some oxygen.
      dynamic_cast<ReactionEquilibrium&>(*c.unit.reactions[0]).deltaT = kelvin(3000.0);
    }
    c.unit.option = std::string("PH");
    c.unit.P = pascal(3e5);
    c.unit.calculate(0);
    if (!c.unit.errors().empty()) throw std::runtime_error(c.unit.errors().front());
    const double duties[] = {0.0, -2e5};
    long solves = 0;
    long iterations = 0;
    for (auto _ : state) {
      c.unit.duty = Value(duties[solves % 2], "W");
      c.unit.calculate(0);
      iterations += c.unit.NITER.value();
      ++solves;
    }
    if (!c.unit.errors().empty()) throw std::runtime_error(c.unit.errors().front());
    state.counters["unknowns"] = c.unit.size();
    state.counters["iterations"] = static_cast<double>(iterations) / static_cast<double>(solves);
    state.SetItemsProcessed(solves);
  }
  components.clear();
}

BENCHMARK(FlashDrumSolve)->Arg(0)->Arg(1);

} // namespace
