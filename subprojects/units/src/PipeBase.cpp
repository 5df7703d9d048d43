// The geometry of a straight pipe.

#include "vurex/units/PipeBase.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <numbers>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Never the most derived class (it leaves Model's operations open), so it
// does not build the virtual Model part.
PipeBase::PipeBase() {
  constexpr const char* self = "PipeBase::PipeBase";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
}

PipeBase::~PipeBase() {
  constexpr const char* self = "PipeBase::~PipeBase";
  VUREX_TRACE(verbosity_, 3, self, "Entered with id = " << id());
  VUREX_TRACE(verbosity_, 3, self, "Done");
}

void PipeBase::calculateGeometry() {
  di = de - 2.0 * s;
  At = std::numbers::pi * di * di / 4.0;
  theta = atan(h / L);
  ed = eps / di;
  V = At * L;
}
