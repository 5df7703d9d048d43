#pragma once
// The independent cubic reference (CubicSaturationReference.h) over the
// critical constants of the components in the program's list, in their
// order.

#include "vurex/components/ListComponents.h"
#include "vurex/test/CubicSaturationReference.h"

#include <vector>

inline cubicreference::CubicSaturation listCubicReference(cubicreference::Cubic cubic) {
  std::vector<cubicreference::Critical> critical;
  for (int i = 0; i < NCOMPONENTS; ++i)
    critical.push_back(
        {components[i]->Tc().value(), components[i]->Pc().value(), components[i]->omega().value()});
  return {cubic, critical};
}
