#pragma once
// Whether a membrane stage's stage-cut estimate is a sound start for a
// further calculation: one outside 0 to 1 is no stage cut at all. One at 0
// or 1 is the stage's answer where nothing reaches it or its area carries
// the whole feed through; where it is not, the calculation ends with the
// stage's error (a dead or a full stage) and is made again from a new
// case's estimates.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"

#include <string>

// "stageCutEst = <value>: a stage cut outside 0 to 1" for such an estimate;
// empty otherwise.
inline std::string stageCutStart(const Quantity& estimate) {
  const double value = estimate.value();
  if (value >= 0.0 && value <= 1.0) return {};
  return Model::startVerdict(estimate.tag(), value, "a stage cut outside 0 to 1");
}
