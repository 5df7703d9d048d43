#pragma once
// The shell-side pressure drop of a baffled shell by zones: the cross-flow
// zones between baffles, the two end zones, the baffle windows and the inlet
// nozzle, with exponential factors for leakage through the baffle
// clearances (fL) and for bypass around the bundle (fB).
//
// The condensing shell model runs it with two clips (the transverse pitch
// ratio at least 0.851, the free window area at least 1 % of the shell
// cross-section, each recorded as an error when it acts); the sensible model
// runs it without them. Both clip the free length for cross-flow to 1 % of
// the shell diameter. The errors come back in the order of the steps, each
// at most once; the owner records them.

#include "vurex/value/Value.h"

#include <array>
#include <cstddef>

namespace Vurex::Units {

// The geometry of the shell, in SI.
struct ShellGeometry {
  Vurex::Value N;   // tubes
  Vurex::Value L;   // tube length
  Vurex::Value de;  // tube external diameter
  Vurex::Value eps; // roughness
  Vurex::Value D;   // shell inner diameter
  Vurex::Value b;   // segmental baffles
  Vurex::Value c;   // fractional baffle cut
  Vurex::Value ns;  // sealing strip pairs
  Vurex::Value d1;  // inlet nozzle diameter
};

// The shell-side fluid: volume flow, density and viscosity.
struct ShellFluid {
  Vurex::Value V;
  Vurex::Value rho;
  Vurex::Value mu;
};

enum class ShellZoneClips { condensing, sensible };

struct ShellZoneResult {
  Vurex::Value deltaP; // the shell-side pressure drop [Pa]
  // The geometry of the baffled shell, which the sensible model reuses.
  Vurex::Value Lc;    // height of a cross-flow zone
  Vurex::Value psi;   // half the angle of the baffle edge
  Vurex::Value chord; // length of the baffle edge
  Vurex::Value nr;    // tube rows of one cross-flow zone
  Vurex::Value S;     // baffle spacing
  Vurex::Value e;     // gap between tubes
  Vurex::Value Nw;    // tubes in a window
  Vurex::Value Aw;    // free window area (after the clip, if any)
  Vurex::Value Re;    // cross-flow Reynolds number
  double beta = 0.0;  // the bypass exponent, 0 where fB is 1 without it
  Vurex::Value fB;    // bypass factor
  Vurex::Value fL;    // leakage factor (1 without baffles)
  std::array<const char*, 3> errors{};
  std::size_t errorCount = 0;
};

// `verbosity` and `function` are the owner's: the level-5 trace lines are
// written under its name.
ShellZoneResult shellZonePressureDrop(const ShellGeometry& geometry, const ShellFluid& fluid,
                                      ShellZoneClips clips, int verbosity, const char* function);

} // namespace Vurex::Units
