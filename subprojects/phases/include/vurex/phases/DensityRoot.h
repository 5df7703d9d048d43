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

#include <algorithm>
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

// The miss [Pa] of the pressure at a reduced density beta from P [Pa] as the
// root test reads it, relative: to P, or where the miss exceeds
// rootTolerance P, to the larger of P and the pressure's change across the
// density's resolution over rootTolerance (`slope` gives dP/dbeta [Pa] at
// beta, asked only then). A root meets the test where this is at most
// rootTolerance.
template <class Slope>
double relativeRootMiss(double miss, double P, double beta, Slope slope) {
  if (!(miss > rootTolerance * P)) return miss / P;
  const double resolution = densityResolution * beta * slope();
  return miss / std::max(P, resolution / rootTolerance);
}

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
// The root of stableDensityRootOfAmounts on its own side only, for a phase
// to stand on as an answer: where its pressure misses the root test
// (relativeRootMiss), taken on by Newton's steps each within the search's
// width of the last to a double that meets it. A stiff liquid's pressure
// is not smooth from one double density to the next (water on PC-SAFT at
// 115 K and 1 bar), and a root found to its last roundings may miss 1e-10
// beside neighbours that meet it. NaN where there is no root.
double stableDensityRootMeetingTest(EosInterface& eos, int phaseType, const Vurex::Value& P,
                                    const Vurex::Value& T, const Vector& amounts);

} // namespace Phase
