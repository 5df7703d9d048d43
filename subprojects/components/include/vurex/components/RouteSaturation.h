#pragma once
// Saturation properties of a pure component. T is a temperature; the results
// carry T's derivatives. The optional outputs receive plain temperature
// derivatives for callers that need only the slope.

#include "vurex/value/Value.h"

#include <array>

// Extended Antoine set of a vapour pressure: a0 .. a6, Tmin (K), Tmax (K);
// ln(p / 1 Pa) = a0 + a1/(t + a2) + a3 t + a4 ln t + a5 t^a6 with t = T / 1 K.
using AntoineSet = std::array<double, 9>;

class RouteSaturation {
 public:
  // The smallest vapour pressure the liquid properties follow, Pa. Below it
  // the heat of vaporisation takes its 0 K value, and the ideal liquid's
  // entropy and fugacity coefficient take this pressure in place of psat,
  // which would otherwise underflow toward 0 and its logarithm toward -inf.
  static constexpr double minimumPressure = 1e-100;

  virtual ~RouteSaturation() = default;

  // Vapour pressure, Pa; *dpsatdt in Pa/K, *d2psatdt2 in Pa/K2.
  virtual Vurex::Value psat(const Vurex::Value& T, double* dpsatdt = nullptr,
                            double* d2psatdt2 = nullptr) const = 0;
  // Heat of vaporisation, J/kmol; *ddhvldt in J/(kmol*K).
  virtual Vurex::Value dhvl(const Vurex::Value& T, double* ddhvldt = nullptr) const = 0;
  // The temperatures [K] between which the vapour pressure is the
  // correlation's own (beyond them it is extrapolated); false where the
  // route has no such range.
  virtual bool saturationRange(double& Tmin, double& Tmax) const {
    (void)Tmin;
    (void)Tmax;
    return false;
  }
};
