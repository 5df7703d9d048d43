/*
 * Estimates diffusion coefficients in m2/s, for a gas pair by the Fuller method and for a solute
 * in water by Wilke-Chang. Both work on plain numbers, so the results carry no temperature or
 * pressure derivatives.
 */
#include "vurex/components/Diffusivity.h"

#include "RouteSupport.h"

#include <cmath>

using namespace routes;

// The two components enter symmetrically, and swapping them leaves the result unchanged. Doubling
// T multiplies it by 2^1.75 = 3.36; doubling P halves it.
Value diffusivityFuller(const ComponentInterface& component, const Value& T, const Value& P,
                        const Value& mw2, const Value& diffvol2) {
  const double t = T.value();
  const double p = P.value();
  const double M1 = component.mw().value();
  const double V1 = component.diffvol().value();
  const double M2 = mw2.value();
  const double V2 = diffvol2.value();
  const double volumes = std::cbrt(V1) + std::cbrt(V2);
  // 0.01013 = 1e-3 cm2/s * 1e-4 m2/cm2 * 101325 Pa/atm.
  return make(0.01013 * std::pow(t, 1.75) * std::sqrt(1.0 / M1 + 1.0 / M2) /
                  (p * volumes * volumes),
              squareMetrePerSecond());
}

Value diffusivityWilkeChang(const ComponentInterface& component, const Value& T) {
  const double t = T.value();
  const double vb = component.vb().value();
  // Viscosity of water at 298.15 K, Pa*s.
  constexpr double T0 = 298.15;
  // Worked out on the first call only, to about 8.9e-4 Pa*s. As the viscosity stays at its 298.15
  // K value, the result is simply proportional to T.
  static const double muWater =
      std::exp(-11.1593773 + 1304.88521 / T0 - 276603.71 / (T0 * T0) + 76139086.2 / (T0 * T0 * T0));
  // 46.83978: association factor 2.6 of water times its molecular weight 18.0153.
  return make(1.1728e-16 * t * std::sqrt(46.83978) / (muWater * std::pow(vb, 0.6)),
              squareMetrePerSecond());
}
