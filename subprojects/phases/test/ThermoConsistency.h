#pragma once
// The check that an equation of state's caloric properties agree with one
// another, shared by the tests of the models that compute them.

#include "EosTestSupport.h"

#include <gtest/gtest.h>

namespace eostest {

// The root of a model's pressure equation in its reduced density x at (T, P):
// Newton on excessPressure(x) = P(x) - P with slope(x) = dP/dx from `start`,
// one step past a step of 1e-12 x (then at round-off).
template <class ExcessPressure, class Slope>
double pressureRoot(const ExcessPressure& excessPressure, const Slope& slope, double start,
                    double T, double P) {
  double x = start;
  bool last = false;
  for (int k = 0; k < 100; ++k) {
    const double step = excessPressure(x) / slope(x);
    x -= step;
    if (last) return x;
    last = std::abs(step) < 1e-12 * x;
  }
  ADD_FAILURE() << "no root at " << T << " K, " << P << " Pa";
  return x;
}

// Largest relative errors of the checks.
struct ConsistencyTolerances {
  double cp;     // dH/dT and T dS/dT against Cp
  double volume; // dG/dP against V
};

// Cp = dH/dT and T dS/dT = Cp at constant P, and dG/dP = V at constant T, by
// central differences (0.02 K in T, 1e-4 P in P) of the states stateAt(T, P)
// returns (with members H, S, Cp and the molar density rho). The ideal-gas
// parts hold the kernel's R = 8314.4 J/(kmol K) and the model its own
// modelR, so the ideal gas's R T / P in dG/dP is left over by
// (modelR - 8314.4) T / P.
template <class StateAt>
void expectPropertiesAgree(const StateAt& stateAt, double T, double P, double modelR,
                           const ConsistencyTolerances& tolerance) {
  const auto r = stateAt(T, P);
  const double dHdT = firstDerivative([&](double t) { return stateAt(t, P).H; }, T, 0.02);
  const double dSdT = firstDerivative([&](double t) { return stateAt(t, P).S; }, T, 0.02);
  EXPECT_LT(relativeError(dHdT, r.Cp), tolerance.cp) << "dH/dT " << dHdT << " Cp " << r.Cp;
  EXPECT_LT(relativeError(T * dSdT, r.Cp), tolerance.cp)
      << "T dS/dT " << T * dSdT << " Cp " << r.Cp;
  const double dGdP = firstDerivative(
      [&](double p) {
        const auto s = stateAt(T, p);
        return s.H - T * s.S;
      },
      P, 1e-4 * P);
  const double volume = 1.0 / r.rho - (modelR - 8314.4) * T / P;
  EXPECT_LT(relativeError(dGdP, volume), tolerance.volume) << "dG/dP " << dGdP << " V " << volume;
}

} // namespace eostest
