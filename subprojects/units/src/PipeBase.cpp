// The geometry of a straight pipe.

#include "vurex/units/PipeBase.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <numbers>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Never the most derived class (it leaves Model's operations open), so it
// does not build the virtual Model part.
PipeBase::PipeBase()
    : de("de", "External diameter", 50.0, "mm", this), s("s", "thickness", 5.0, "mm", this),
      L("L", "Length", 10.0, "m", this), h("h", "Elevation positive for ascending", 0.0, "m", this),
      eps("eps", "Rugosity", 0.0457, "mm", this), di("di", "Internal diameter", 40.0, "mm", this),
      At("At", "Cross-section area", 1.0, "m2", this),
      theta("theta", "Angle positive for ascending", 0.0, "", this),
      ed("ed", "Adimensional rugosity", 1e-6, "", this), V("V", "Volume", 0.0, "m3", this) {
  constexpr const char* self = "PipeBase::PipeBase";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  withCallerTrail(self, [&] {
    for (Quantity* q : {&de, &s, &L, &h, &eps, &di, &At, &theta, &ed, &V})
      addQuantity(*q);
  });
}

PipeBase::~PipeBase() {
  constexpr const char* self = "PipeBase::~PipeBase";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  VUREX_TRACE(verbosity_, 3, self, "Done");
}

void PipeBase::setup() {
  for (Quantity* q : {&de, &s, &L, &h})
    q->setInput();
  for (Quantity* q : {&di, &At, &theta, &ed, &V})
    q->setOutput();
}

void PipeBase::calculateGeometry() {
  di = de - 2.0 * s;
  At = std::numbers::pi * di * di / 4.0;
  theta = atan(h / L);
  ed = eps / di;
  V = At * L;
}
