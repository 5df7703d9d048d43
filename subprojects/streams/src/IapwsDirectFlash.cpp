#include "IapwsDirectFlash.h"

#include "vurex/core/IllinoisSecant.h"
#include "vurex/phases/Iapws.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/value/Value.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace Vurex::Streams {

namespace {

using Branch = Phase::Iapws95States::Branch;
using States = Phase::Iapws95States;
using Vurex::Utility::FlashMode;

// The searches in T run from water's own floor, some 50 K below the lowest
// melting temperature (251 K) the formulation covers, up to the flash's
// temperature bound.
constexpr double lowestTemperature = 200.0; // K
double highestTemperature() {
  return maximumTemperature.value();
}
constexpr double temperatureStep = FlashTolerances::waterTemperatureStep; // K
constexpr int newtonSteps = FlashTolerances::waterNewtonSteps;
constexpr double endSlack = FlashTolerances::waterScanEndSlack;
constexpr double settledTemperature = FlashTolerances::waterSettledTemperature;

using Residual = std::function<std::optional<double>(double)>;

// The root of f between a and b, where f changes sign, by false position
// (Illinois) with a halving every eighth step.
std::optional<double> rootBetween(const Residual& f, double a, double b) {
  std::optional<double> fa = f(a), fb = f(b);
  if (!fa || !fb) return std::nullopt;
  if (*fa == 0.0) return a;
  if (*fb == 0.0) return b;
  if ((*fa > 0.0) == (*fb > 0.0)) return std::nullopt;
  const auto value = [&](double x) {
    const std::optional<double> r = f(x);
    return r ? *r : std::numeric_limits<double>::quiet_NaN();
  };
  const Vurex::Core::SecantEnd end =
      Vurex::Core::illinoisSecant(a, *fa, b, *fb, value,
                                  {.relativeWidth = FlashTolerances::waterRootWidth,
                                   .residual = std::numeric_limits<double>::denorm_min(),
                                   .maxSteps = FlashTolerances::waterRootSteps,
                                   .bisectEvery = FlashTolerances::waterRootBisectEvery});
  if (!end.finite) return std::nullopt;
  return end.x;
}

// The first sign change of f on the grid from..to (step of either sign), then
// its root.
std::optional<double> rootAlong(const Residual& f, double from, double to, double step) {
  double a = from;
  std::optional<double> fa = f(a);
  for (double b = from + step; step > 0.0 ? b <= to + endSlack : b >= to - endSlack; b += step) {
    const std::optional<double> fb = f(b);
    if (fa && fb && (*fa > 0.0) != (*fb > 0.0)) return rootBetween(f, a, b);
    a = b;
    fa = fb;
  }
  return std::nullopt;
}

// The stable branch at (T, P) where the auxiliary saturation pressure
// settles it: more than a percent away from it, where the formulation's own
// saturation pressure differs from it by far less.
std::optional<Branch> clearBranch(double T, double P) {
  if (!States::withinAuxiliaryMargins(T)) return std::nullopt;
  const double saturation = States::auxiliaryPressure(T);
  if (P > 1.01 * saturation) return Branch::liquid;
  if (P < 0.99 * saturation) return Branch::vapour;
  return std::nullopt;
}

// The stable branch at (T, P) where no saturation is needed to tell it:
// above the critical temperature the side of the critical density, below it
// the clear side of the auxiliary saturation pressure.
std::optional<Branch> stableBranch(double T, double P) {
  if (!(T < States::criticalTemperature))
    return P < States::pressure(1.0, T) ? Branch::vapour : Branch::liquid;
  return clearBranch(T, P);
}

// The property of one phase on a branch at (T, P), if the branch reaches P.
std::optional<double> onBranchAt(Branch branch, double T, double P, bool entropy) {
  const std::optional<double> delta = States::densityRoot(branch, T, P);
  if (!delta) return std::nullopt;
  return entropy ? States::entropy(*delta, T) : States::enthalpy(*delta, T);
}

} // namespace

// ---- branches -------------------------------------------------------------------------------

bool BranchReach::reaches(double T, double P) {
  if (T != T_ || P != P_) {
    T_ = T;
    P_ = P;
    reaches_ = States::reaches(branch_, T, P);
  }
  return reaches_;
}

// ---- totals ---------------------------------------------------------------------------------

double enthalpyOf(const WaterState& state) {
  double h = 0.0;
  if (state.vapour > 0.0) h += state.vapour * States::enthalpy(state.deltaV, state.T);
  if (state.vapour < 1.0) h += (1.0 - state.vapour) * States::enthalpy(state.deltaL, state.T);
  return h;
}

double entropyOf(const WaterState& state) {
  double s = 0.0;
  if (state.vapour > 0.0) s += state.vapour * States::entropy(state.deltaV, state.T);
  if (state.vapour < 1.0) s += (1.0 - state.vapour) * States::entropy(state.deltaL, state.T);
  return s;
}

// ---- states ---------------------------------------------------------------------------------

void IapwsDirectFlash::placeAbsent_(WaterState& state) {
  if (state.vapour == 0.0) {
    const std::optional<double> root = vapourReaches(state.T, state.P)
                                           ? States::densityRoot(Branch::vapour, state.T, state.P)
                                           : std::nullopt;
    state.vapourPinned = !root;
    state.deltaV = root.value_or(pinnedVapourDelta);
  } else if (state.vapour == 1.0) {
    const std::optional<double> root = liquidReaches(state.T, state.P)
                                           ? States::densityRoot(Branch::liquid, state.T, state.P)
                                           : std::nullopt;
    state.liquidPinned = !root;
    state.deltaL = root.value_or(pinnedLiquidDelta);
  }
}

std::optional<WaterState> IapwsDirectFlash::singlePhase_(double T, double P) {
  Branch branch = Branch::vapour;
  if (const std::optional<Branch> clear = clearBranch(T, P)) {
    branch = *clear;
  } else if (const std::optional<States::Saturation> sat =
                 T < States::criticalTemperature ? States::saturationAtT(T) : std::nullopt) {
    branch = P > sat->p ? Branch::liquid : Branch::vapour;
  } else {
    branch = P < States::pressure(1.0, T) ? Branch::vapour : Branch::liquid;
  }
  const std::optional<double> root = States::densityRoot(branch, T, P);
  if (!root) return std::nullopt;
  WaterState state;
  state.T = T;
  state.P = P;
  if (branch == Branch::vapour) {
    state.vapour = 1.0;
    state.deltaV = *root;
  } else {
    state.vapour = 0.0;
    state.deltaL = *root;
  }
  placeAbsent_(state);
  return state;
}

WaterState IapwsDirectFlash::twoPhase_(const States::Saturation& s, double vapour) {
  WaterState state;
  state.T = s.T;
  state.P = s.p;
  state.deltaV = s.deltaV;
  state.deltaL = s.deltaL;
  state.vapour = vapour;
  return state;
}

WaterState IapwsDirectFlash::atPressure_(WaterState state, double P) {
  // The liquid's pressure changes by about 1e-5 of its bulk modulus per
  // relative step of 1e-14 in its density: at low pressures only the root at
  // P itself meets the flash's pressure equation to 1e-8.
  state.P = P;
  state.deltaV = States::densityRoot(Branch::vapour, state.T, P).value_or(state.deltaV);
  state.deltaL = States::densityRoot(Branch::liquid, state.T, P).value_or(state.deltaL);
  return state;
}

std::optional<WaterState> IapwsDirectFlash::atDensity_(double T, double delta) {
  if (!(delta > 0.0 && delta < States::highestLiquidDelta)) return std::nullopt;
  const std::optional<States::Saturation> sat =
      T < States::criticalTemperature ? States::saturationAtT(T) : std::nullopt;
  Branch branch = delta < 1.0 ? Branch::vapour : Branch::liquid;
  if (sat) {
    if (delta > sat->deltaV && delta < sat->deltaL) {
      // The lever rule on the molar volumes.
      const double vapour =
          (1.0 / delta - 1.0 / sat->deltaL) / (1.0 / sat->deltaV - 1.0 / sat->deltaL);
      return atPressure_(twoPhase_(*sat, vapour), sat->p);
    }
    branch = delta <= sat->deltaV ? Branch::vapour : Branch::liquid;
  }
  WaterState state;
  state.T = T;
  state.P = States::pressure(delta, T);
  if (!States::onBranch(branch, delta, T)) return std::nullopt;
  if (branch == Branch::vapour) {
    state.vapour = 1.0;
    state.deltaV = delta;
  } else {
    state.vapour = 0.0;
    state.deltaL = delta;
  }
  placeAbsent_(state);
  return state;
}

// ---- modes ----------------------------------------------------------------------------------

std::optional<WaterState> IapwsDirectFlash::solve(const WaterSetPoints& set, std::string& reason) {
  switch (set.mode) {
  case FlashMode::PT: {
    std::optional<WaterState> state = singlePhase_(set.T, set.P);
    if (!state) reason = "no stable density root of water at the set temperature and pressure";
    return state;
  }
  case FlashMode::PA: {
    const std::optional<States::Saturation> sat = States::saturationAtP(set.P);
    if (!sat) {
      reason = "no saturation of water at the set pressure";
      return std::nullopt;
    }
    return atPressure_(twoPhase_(*sat, set.vapour), set.P);
  }
  case FlashMode::PH:
    return solvePH_(set, false, reason);
  case FlashMode::PS:
    return solvePH_(set, true, reason);
  case FlashMode::RT:
    return solveRT_(set.T, set.rho, reason);
  case FlashMode::RH:
    return solveRH_(set, reason);
  case FlashMode::SA:
    return solveSA_(set, reason);
  default:
    reason = "no direct solution of water in this flash mode";
    return std::nullopt;
  }
}

std::optional<WaterState> IapwsDirectFlash::singlePhaseNear_(double P, double target, bool entropy,
                                                             double Tnear) {
  double T = std::clamp(Tnear, lowestTemperature, highestTemperature());
  for (int k = 0; k < newtonSteps; ++k) {
    const std::optional<Branch> branch = stableBranch(T, P);
    if (!branch) return std::nullopt;
    const std::optional<double> delta = States::densityRoot(*branch, T, P);
    if (!delta) return std::nullopt;
    const double value = entropy ? States::entropy(*delta, T) : States::enthalpy(*delta, T);
    const double cp = States::isobaricHeatCapacity(*delta, T);
    const double slope = entropy ? cp / T : cp;
    if (!(slope > 0.0)) return std::nullopt;
    const double step = std::clamp((target - value) / slope, -temperatureStep, temperatureStep);
    const double next = std::clamp(T + step, lowestTemperature, highestTemperature());
    if (std::fabs(next - T) <= settledTemperature * T) return singlePhase_(next, P);
    T = next;
  }
  return std::nullopt;
}

std::optional<WaterState> IapwsDirectFlash::solvePH_(const WaterSetPoints& set, bool entropy,
                                                     std::string& reason) {
  const double P = set.P;
  const double target = entropy ? set.S : set.H;
  // A single-phase answer near the start needs neither the saturation nor
  // a scan in T: H and S rise with T along the stable states at P, so the
  // stable state with the set-point is the answer.
  if (std::isfinite(set.Tnear)) {
    if (std::optional<WaterState> near = singlePhaseNear_(P, target, entropy, set.Tnear))
      return near;
  }
  const auto totalOf = [entropy](const WaterState& s) {
    return entropy ? entropyOf(s) : enthalpyOf(s);
  };
  reason = entropy ? "no state of water at the set pressure and entropy"
                   : "no state of water at the set pressure and enthalpy";
  if (const std::optional<States::Saturation> sat = States::saturationAtP(P)) {
    const double liquid = totalOf(twoPhase_(*sat, 0.0));
    const double vapour = totalOf(twoPhase_(*sat, 1.0));
    if (target >= liquid && target <= vapour) {
      return atPressure_(twoPhase_(*sat, (target - liquid) / (vapour - liquid)), P);
    }
    // One phase, on its own side of the saturation temperature.
    const Branch branch = target < liquid ? Branch::liquid : Branch::vapour;
    const Residual f = [&](double T) -> std::optional<double> {
      const std::optional<double> value = onBranchAt(branch, T, P, entropy);
      if (!value) return std::nullopt;
      return *value - target;
    };
    const std::optional<double> T =
        branch == Branch::liquid ? rootAlong(f, sat->T, lowestTemperature, -temperatureStep)
                                 : rootAlong(f, sat->T, highestTemperature(), temperatureStep);
    if (!T) return std::nullopt;
    return singlePhase_(*T, P);
  }
  const Residual f = [&](double T) -> std::optional<double> {
    const std::optional<WaterState> state = singlePhase_(T, P);
    if (!state) return std::nullopt;
    return totalOf(*state) - target;
  };
  const std::optional<double> T =
      rootAlong(f, lowestTemperature, highestTemperature(), temperatureStep);
  if (!T) return std::nullopt;
  return singlePhase_(*T, P);
}

std::optional<WaterState> IapwsDirectFlash::solveRT_(double T, double rho, std::string& reason) {
  std::optional<WaterState> state =
      atDensity_(T, rho * Phase::Iapws::molarMass() / Phase::Iapws::criticalMassDensity());
  if (!state) reason = "no state of water at the set density and temperature";
  return state;
}

std::optional<WaterState> IapwsDirectFlash::solveRH_(const WaterSetPoints& set,
                                                     std::string& reason) {
  const double delta = set.rho * Phase::Iapws::molarMass() / Phase::Iapws::criticalMassDensity();
  const Residual f = [&](double T) -> std::optional<double> {
    const std::optional<WaterState> state = atDensity_(T, delta);
    if (!state) return std::nullopt;
    return enthalpyOf(*state) - set.H;
  };
  const std::optional<double> T =
      rootAlong(f, lowestTemperature, highestTemperature(), temperatureStep);
  if (!T) {
    reason = "no state of water at the set density and enthalpy";
    return std::nullopt;
  }
  return atDensity_(*T, delta);
}

std::optional<WaterState> IapwsDirectFlash::solveSA_(const WaterSetPoints& set,
                                                     std::string& reason) {
  // Along the saturation line the entropy at a fixed vapour fraction need
  // not be monotonic: of its roots, the one nearest the start.
  const Residual f = [&](double T) -> std::optional<double> {
    const std::optional<States::Saturation> sat = States::saturationAtT(T);
    if (!sat) return std::nullopt;
    return entropyOf(twoPhase_(*sat, set.vapour)) - set.S;
  };
  std::optional<double> best;
  const double last = States::criticalTemperature - 0.05;
  double a = 273.16;
  std::optional<double> fa = f(a);
  for (double b = a + 2.0; a < last; b = std::min(b + 2.0, last)) {
    const std::optional<double> fb = f(b);
    if (fa && fb && (*fa > 0.0) != (*fb > 0.0)) {
      const std::optional<double> T = rootBetween(f, a, b);
      if (T && (!best || std::fabs(*T - set.Tnear) < std::fabs(*best - set.Tnear))) best = T;
    }
    a = b;
    fa = fb;
  }
  const std::optional<States::Saturation> sat = best ? States::saturationAtT(*best) : std::nullopt;
  if (!sat) {
    reason = "no saturation of water at the set entropy and vapour fraction";
    return std::nullopt;
  }
  return atPressure_(twoPhase_(*sat, set.vapour), sat->p);
}

} // namespace Vurex::Streams
