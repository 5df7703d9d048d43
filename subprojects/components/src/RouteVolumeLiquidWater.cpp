#include "vurex/components/RouteVolumeLiquidWater.h"

#include "RouteSupport.h"

#include <cmath>

using namespace routes;

namespace {
constexpr double thetaMin = 273.16; // K
constexpr double thetaMax = 1015.0; // K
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

  // Density at low pressure.
  const Active rho0 =
      44.144886689283 +
      theta * (0.112866296384922 + theta * (-2.64728179188708e-4 + theta * 1.22687357845896e-7));
  const double th = theta.value();
  const double drho0 =
      inRange ? th * (3 * 1.22687357845896e-7 * th - 5.29456358377416e-4) + 0.112866296384922 : 0.0;

  Active rho;
  double derT;
  double derP;
  if (p < 1e8) {
    // Compressibility term kappa (kmol/m3 per 1e8 Pa) and its slope in T.
    Active kappa;
    double slope;
    bool thetaHeld;
    if (p < 2.21e7 && t > 647.0) {
      kappa = 4.3858479629; // its value at 647 K
      slope = 0.0;
      theta = 647.0;
      thetaHeld = true;
    } else {
      kappa = 0.1686214114 + 0.0065181245 * tau;
      slope = 0.0065181245;
      thetaHeld = t > thetaMax;
    }
    const double thn = theta.value();
    if (t < 330.0) {
      kappa -= 1.15e-6 * (theta - 330.0) * (theta - 330.0) * (theta - 330.0);
      if (t >= thetaMin) slope -= 3.45e-6 * (thn - 330.0) * (thn - 330.0);
    } else if (t > 450.0) {
      kappa += 9.51590724799123e-7 * pow(theta - 450.0, 3.02587474345738);
      if (!thetaHeld) slope += 2.879394340277969e-6 * std::pow(thn - 450.0, 2.02587474345738);
    }
    const double f = 1.0 - p / 1e8;
    rho = rho0 - kappa * (1.0 - pa / 1e8);
    derT = drho0 - f * slope;
    derP = kappa.value() / 1e8;
  } else {
    const Active f = 1.2 + (theta - 300.0) / 1500.0;
    const double L = std::log10(p / 1e8);
    const Active fL = exp(log10(pa / 1e8) * log(f));
    rho = rho0 * fL;
    derT = fL.value() * drho0;
    if (inRange) derT += rho0.value() * L * std::pow(f.value(), L - 1.0) / 1500.0;
    derP = rho.value() * std::log(f.value()) / (std::log(10.0) * p);
  }
  if (drholdt) *drholdt = derT;
  if (drholdp) *drholdp = derP;
  return make(rho, kmolPerCubicMetre());
}
