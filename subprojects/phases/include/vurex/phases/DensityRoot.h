#pragma once
// The density roots of an equation of state at a temperature and pressure,
// on plain numbers (no derivatives): the mechanically stable root a phase of
// a given type takes. The flash's fallback and stability test use it, and a
// single-phase stream that its own Newton solve could not bring to a root.
//
// Sides. A vapour's own side is the whole range above the pseudo-critical
// temperature and below the critical reduced density beneath it; a liquid's
// is at or above the critical reduced density. A root off its side is the
// other type's.
//
// Start. A search at the temperature and pressure of the model's last one
// (a stability test's next step) starts from the root that one found on its
// own side (EosInterface::rootHint) and takes Newton's method from there
// where it stays near it on a rising pressure and ends on the phase's side;
// otherwise it scans.
//
// The evaluation leaves the model prepared at (T, x) and its reduced density
// as it was.

#include "vurex/core/Vector.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/value/Value.h"

#include <limits>

namespace Phase {

// The relative miss of its pressure within which a reduced density is a root
// of its model, |P(beta) - P| <= rootTolerance P: the roots found here meet
// it wherever a double density can, and the flash's verdict holds every
// phase to it.
inline constexpr double rootTolerance = 1e-10;
// The relative change of a reduced density within which its pressure is
// resolved. The double nearest a root, its volume B / beta rounded once
// more, has a pressure off by up to some 1.3 epsilon rho dP/drho (water on
// the cubics from 50 to 300 K and 1e3 to 1e7 Pa). A liquid so stiff that
// beta dP/dbeta times this exceeds rootTolerance P (water at 90 K and 1 bar
// on a cubic, rho dP/drho near 1e6 P) has no double whose pressure meets
// rootTolerance; its miss is judged against this instead
// (EosInterface::pressureDeviation).
inline constexpr double densityResolution = 4.0 * std::numeric_limits<double>::epsilon();

// The mechanically stable root (reduced density) of `eos` at P [Pa] and
// T [K] for the composition x (summing to 1), on the side of `phaseType`: a
// vapour the lowest, any other type the highest. Without a root on its own
// side, NaN with `ownSideOnly`, otherwise the other side's root (NaN when
// there is none).
double stableDensityRoot(EosInterface& eos, int phaseType, const Vurex::Value& P,
                         const Vurex::Value& T, const Vector& x, bool ownSideOnly = false);
// The same for amounts in any proportion (a phase's unknowns between Newton
// steps need not sum to 1): their values, normalised.
double stableDensityRootOfAmounts(EosInterface& eos, int phaseType, const Vurex::Value& P,
                                  const Vurex::Value& T, const Vector& amounts,
                                  bool ownSideOnly = false);
// The same for a model that its caller has just prepared at (T, x).
double stableDensityRootPrepared(EosInterface& eos, int phaseType, const Vurex::Value& P,
                                 const Vurex::Value& T, bool ownSideOnly = false);

} // namespace Phase
