#pragma once
// The flash of pure water solved directly from the IAPWS-95 states
// (Phase::Iapws95States) instead of by Newton's method on the stream's
// flash equations: the saturation from the Maxwell condition, single phases
// from the density root on the stable branch of the phase present, and for
// the enthalpy and entropy modes Newton's method in T from the start where
// it settles on one phase, else a bracketed search in T. The water-steam
// stream takes this state first for pure water without a previous answer,
// and starts its Newton solve again from it when a Newton solve fails.
//
// A phase that is absent (fraction 0) keeps the density root on its branch
// where one exists at the state's T and P; where none exists it is held at a
// fixed reduced density (pinnedDelta) and its pressure equation is replaced
// by that of the pin. Units: K, Pa, J/kmol, J/(kmol K), kmol/m3.

#include "vurex/phases/Iapws95States.h"

#include <optional>
#include <string>

namespace Vurex::Streams {

// The reduced densities at which an absent phase without a density root is
// held: inside each phase's bounds of the flash, (0, 1) and (1, 4).
constexpr double pinnedVapourDelta = 1e-5;
constexpr double pinnedLiquidDelta = 3.0;

struct WaterSetPoints {
  int mode = 0;        // FlashMode number
  double P = 0.0;      // Pa
  double T = 0.0;      // K
  double H = 0.0;      // J/kmol
  double S = 0.0;      // J/(kmol K)
  double rho = 0.0;    // kmol/m3
  double vapour = 0.0; // vapour fraction of PA and SA
  double Tnear = 0.0;  // K, preferred where SA has several roots
};

struct WaterState {
  double T = 0.0;
  double P = 0.0;
  double deltaV = pinnedVapourDelta;
  double deltaL = pinnedLiquidDelta;
  double vapour = 0.0; // alfa
  bool vapourPinned = false;
  bool liquidPinned = false;
};

// Phase::Iapws95States::reaches for one branch, kept for the last T and P.
class BranchReach {
 public:
  explicit BranchReach(Phase::Iapws95States::Branch branch) : branch_(branch) {}
  bool reaches(double T, double P);

 private:
  Phase::Iapws95States::Branch branch_;
  double T_ = -1.0;
  double P_ = -1.0;
  bool reaches_ = false;
};

class IapwsDirectFlash {
 public:
  // The state of the set-points, or none with the reason in `reason`.
  std::optional<WaterState> solve(const WaterSetPoints& set, std::string& reason);
  // True when the phase's branch has a density root at T [K] and P [Pa].
  // The answer for the last T and P is kept: a PT flash asks the same at
  // every evaluation, and near a spinodal each answer is a search.
  bool vapourReaches(double T, double P) { return vapour_.reaches(T, P); }
  bool liquidReaches(double T, double P) { return liquid_.reaches(T, P); }

 private:
  // The single phase at (T, P): the stable branch and its root; the absent
  // phase's root or pin.
  std::optional<WaterState> singlePhase_(double T, double P);
  // Both phases at saturation at T with the vapour fraction `vapour`.
  static WaterState twoPhase_(const Phase::Iapws95States::Saturation& s, double vapour);
  // The state with its pressure P and both densities the roots at P.
  static WaterState atPressure_(WaterState state, double P);
  // The single phase at (T, rho): the branch the density lies on.
  std::optional<WaterState> atDensity_(double T, double delta);
  // Completes an absent phase: its root at (T, P) or its pin.
  void placeAbsent_(WaterState& state);

  // The single phase at P whose enthalpy (or entropy) is `target`, by
  // Newton's method in T from Tnear with the heat capacity as the slope;
  // none where it meets a state whose stable branch takes the saturation to
  // tell, or does not settle.
  std::optional<WaterState> singlePhaseNear_(double P, double target, bool entropy, double Tnear);
  std::optional<WaterState> solvePH_(const WaterSetPoints& set, bool entropy, std::string& reason);
  std::optional<WaterState> solveRH_(const WaterSetPoints& set, std::string& reason);
  std::optional<WaterState> solveRT_(double T, double rho, std::string& reason);
  std::optional<WaterState> solveSA_(const WaterSetPoints& set, std::string& reason);

  BranchReach vapour_{Phase::Iapws95States::Branch::vapour};
  BranchReach liquid_{Phase::Iapws95States::Branch::liquid};
};

// Total molar enthalpy and entropy of a state.
double enthalpyOf(const WaterState& state);
double entropyOf(const WaterState& state);

} // namespace Vurex::Streams
