#pragma once
// The residual properties of an equation of state at (T, V) from its residual
// Helmholtz energy a = A_res / (n R T) [-] and its temperature derivatives,
// referred to the ideal gas at the same T and P, written once over the number
// type N (Value, double, UnitsOnly or a dual number); R [J/(kmol K)] may be of
// another type (a plain gas constant beside dual numbers):
//
//   Z = P / (rho R T),                s_V = -R T aT - R a,
//   s_res = s_V + sumx R ln Z,        h_res = R T a + T s_V + P V - sumx R T,
//   cp_res = -R T (T aTT + 2 aT) - T (dP/dT)^2 / (dP/dV) - sumx R,
//
// rho [kmol/m3] the density of the amount sumx, V [m3/kmol] the molar volume.
// s_V is the entropy at (T, V) referred to the ideal gas at the same volume.

#include <array>
#include <cmath>

namespace Phase {

// {Z, s_res, h_res}.
template <class Gas, class N>
std::array<N, 3> residualEnergies(const Gas& R, const N& P, const N& T, const N& sumx, const N& a,
                                  const N& aT, const N& rho, const N& V) {
  using std::log;
  const N Z = P / (rho * R * T);
  const N sVolume = -R * T * aT - R * a;
  const N s = sVolume + sumx * R * log(Z);
  const N h = R * T * a + T * sVolume + P * V - sumx * R * T;
  return {Z, s, h};
}

// cp_res.
template <class Gas, class N>
N residualHeatCapacity(const Gas& R, const N& T, const N& sumx, const N& aT, const N& aTT,
                       const N& dPdT, const N& dPdV) {
  return -R * T * (T * aTT + 2.0 * aT) - T * dPdT * dPdT / dPdV - sumx * R;
}

} // namespace Phase
