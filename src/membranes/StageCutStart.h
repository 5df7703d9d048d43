#pragma once
// Whether a membrane stage's stage-cut estimate is a sound start for a
// further calculation: one outside 0 to 1 is no stage cut at all. One at 0
// or 1 is the stage's answer where nothing reaches it or its area carries
// the whole feed through; where it is not, the calculation ends with the
// stage's error (a dead or a full stage) and is made again from a new
// case's estimates.

#include "vurex/core/BracketHalving.h"
#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/units/UnitSolverTolerances.h"

#include <algorithm>
#include <string>

// "stageCutEst = <value>: a stage cut outside 0 to 1" for such an estimate;
// empty otherwise.
inline std::string stageCutStart(const Quantity& estimate) {
  const double value = estimate.value();
  if (value >= 0.0 && value <= 1.0) return {};
  return Model::startVerdict(estimate.tag(), value, "a stage cut outside 0 to 1");
}

// The smallest stage cut t in (start, top] where a stage's closure stops
// leading upwards, `excess(t)` (the share that permeates at the estimate t,
// over t, less 1) positive while it does and at `start`: doubled from
// `start`, then halved to the sign change; `top` where the closure still
// leads upwards there.
template <class Excess>
double closureRoot(const Excess& excess, double start, double top) {
  using Vurex::Units::UnitSolverTolerances;
  double low = start;
  double high = std::min(2.0 * low, top);
  while (high < top && excess(high) > 0.0) {
    low = high;
    high = std::min(2.0 * high, top);
  }
  if (high >= top && excess(top) > 0.0) return top;
  // Where the closure still exceeds the stage cut, the root lies above.
  Vurex::Core::Bracket bracket{low, high, -1.0, 1.0};
  Vurex::Core::halveBracket(
      bracket, [&](double t) { return excess(t) > 0.0 ? -1.0 : 1.0; },
      UnitSolverTolerances::stageCutWidth * high, UnitSolverTolerances::stageCutHalvings);
  return 0.5 * (bracket.lo + bracket.hi);
}
