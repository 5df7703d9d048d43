#include "vurex/components/RouteVolumeLiquidWater.h"

#include "RouteSupport.h"

#include <cmath>
#include <utility>

using namespace routes;

namespace {
constexpr double thetaMin = 273.16; // K
constexpr double thetaMax = 1015.0; // K

// Density at low pressure [kmol/m3] at the limited temperature theta, and
// its slope in T (0 outside the range, where theta is a constant).
struct LowPressureDensity {
  Active rho0;
  double slope;
};

LowPressureDensity lowPressureDensity(const Active& theta, bool inRange) {
  LowPressureDensity low{44.144886689283 +
                             theta * (0.112866296384922 +
                                      theta * (-2.64728179188708e-4 + theta * 1.22687357845896e-7)),
                         0.0};
  const double th = theta.value();
  if (inRange)
    low.slope = th * (3 * 1.22687357845896e-7 * th - 5.29456358377416e-4) + 0.112866296384922;
  return low;
}

// A density [kmol/m3] with its slopes in T [kmol/(m3 K)] and P [kmol/(m3 Pa)].
struct DensityWithSlopes {
  Active rho;
  double dT;
  double dP;
};

// Compressibility term kappa (kmol/m3 per 1e8 Pa) and its slope in T.
struct Compressibility {
  Active kappa;
  double slope;
};

// Below 2.21e7 Pa and above 647 K kappa is held at its value at 647 K, and
// so is theta.
Compressibility compressibility(const Active& tau, Active& theta, double t, double p) {
  Compressibility c;
  bool thetaHeld;
  if (p < 2.21e7 && t > 647.0) {
    c.kappa = 4.3858479629; // its value at 647 K
    c.slope = 0.0;
    theta = 647.0;
    thetaHeld = true;
  } else {
    c.kappa = 0.1686214114 + 0.0065181245 * tau;
    c.slope = 0.0065181245;
    thetaHeld = t > thetaMax;
  }
  const double thn = theta.value();
  if (t < 330.0) {
    c.kappa -= 1.15e-6 * (theta - 330.0) * (theta - 330.0) * (theta - 330.0);
    if (t >= thetaMin) c.slope -= 3.45e-6 * (thn - 330.0) * (thn - 330.0);
  } else if (t > 450.0) {
    c.kappa += 9.51590724799123e-7 * pow(theta - 450.0, 3.02587474345738);
    if (!thetaHeld) c.slope += 2.879394340277969e-6 * std::pow(thn - 450.0, 2.02587474345738);
  }
  return c;
}

// Below 1e8 Pa: the low-pressure density less kappa (1 - P / 1e8).
DensityWithSlopes compressedDensity(const LowPressureDensity& low, const Active& tau, Active theta,
                                    double t, const Active& pa) {
  const double p = pa.value();
  const Compressibility c = compressibility(tau, theta, t, p);
  const double f = 1.0 - p / 1e8;
  return {low.rho0 - c.kappa * (1.0 - pa / 1e8), low.slope - f * c.slope, c.kappa.value() / 1e8};
}

// From 1e8 Pa: the low-pressure density times f^log10(P / 1e8), f = 1.2 +
// (theta - 300 K) / 1500 K.
DensityWithSlopes highPressureDensity(const LowPressureDensity& low, const Active& theta,
                                      const Active& pa, bool inRange) {
  const double p = pa.value();
  const Active f = 1.2 + (theta - 300.0) / 1500.0;
  const double L = std::log10(p / 1e8);
  const Active fL = exp(log10(pa / 1e8) * log(f));
  DensityWithSlopes density{low.rho0 * fL, fL.value() * low.slope, 0.0};
  if (inRange) density.dT += low.rho0.value() * L * std::pow(f.value(), L - 1.0) / 1500.0;
  density.dP = density.rho.value() * std::log(f.value()) / (std::log(10.0) * p);
  return density;
}

} // namespace

RouteVolumeLiquidWater::RouteVolumeLiquidWater(const ComponentInterface* owner)
    : component_(owner) {}

Value RouteVolumeLiquidWater::rhol(const Value& T, const Value& P, double* drholdt,
                                   double* drholdp) const {
  VUREX_TRACE(verbosity_, 3, "RouteVolumeLiquidWater::rhol",
              "Entered with T = " << T << " P = " << P);
  const Active& tau = scalarIn(T, kelvin());
  const double t = tau.value();
  const Active& pa = scalarIn(P, pascal());
  const double p = pa.value();
  const bool inRange = thetaMin <= t && t <= thetaMax;

  // theta: the temperature limited to the range; a limited one is a constant.
  Active theta = t < thetaMin ? Active(thetaMin) : t > thetaMax ? Active(thetaMax) : tau;
  const LowPressureDensity low = lowPressureDensity(theta, inRange);
  const DensityWithSlopes density = p < 1e8 ? compressedDensity(low, tau, std::move(theta), t, pa)
                                            : highPressureDensity(low, theta, pa, inRange);
  if (drholdt) *drholdt = density.dT;
  if (drholdp) *drholdp = density.dP;
  return make(density.rho, kmolPerCubicMetre());
}
