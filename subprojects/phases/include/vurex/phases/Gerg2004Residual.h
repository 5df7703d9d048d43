#pragma once
// Phase::Gerg2004Residual: the residual part of GERG-2004 and what a phase
// needs from it, evaluated once per state in plain doubles.
//
// The state is the molar density rho [kmol/m3], the temperature T [K] and the
// amounts a_f of the 18 fluids (not normalised; the mole fractions are
// z_f = a_f / sum a). Every result carries its gradient by (rho, T, a_0 ..
// a_17), a fixed-size Gradient, so that a caller maps it once onto the
// derivatives its own variables carry.
//
// The reduced residual Helmholtz energy
//   alphar(delta, tau, z) = sum_f z_f alpha_f(delta, tau)
//                           + sum_{f<g} z_f z_g F_fg alpha_fg(delta, tau)
// is separable in the fluids and pairs: the term sums alpha_f and alpha_fg,
// the costly part, are evaluated once per state as bivariate jets in
// (delta, tau) to third order; the composition enters explicitly. The
// reducing functions T_r(z) and v_r(z) = 1 / rho_r(z) come with their
// gradients and Hessians in z. With R = 8314.472 J/(kmol K):
//
//   P        = rho R T (1 + delta alphar_delta)
//   dP/drho  = R T (1 + 2 delta alphar_delta + delta^2 alphar_deltadelta)
//   dP/dT    = rho R (1 + delta alphar_delta - delta tau alphar_deltatau)
//   sVolume  = R (tau alphar_tau - alphar)        (s - s_ig at T and rho)
//   hVolume  = R T tau alphar_tau                 (h - h_ig - (P / rho - R T))
//   cpResidual = -R tau^2 alphar_tautau + T (dP/dT)^2 / (rho^2 dP/drho) - R
//   lnphi_f  = alphar + n (d alphar / d n_f) - ln Z,   Z = P / (rho R T),
//
// where n d alphar / d n_f = delta alphar_delta (1 + (dv_r/dz_f - sum_k z_k
// dv_r/dz_k) / v_r) + tau alphar_tau (dT_r/dz_f - sum_k z_k dT_r/dz_k) / T_r
// + d alphar/dz_f - sum_k z_k d alphar/dz_k, derivatives by z at constant
// delta and tau, for every fluid in use, its fraction 0 or not.
//
// Fluids in use are given by a mask (the fluids the phase's components name).
// A pair whose two fractions are both 0 adds nothing.

#include "vurex/phases/Gerg2004Data.h"

#include <array>

namespace Phase {

class Gerg2004Residual {
 public:
  static constexpr int NC = Gerg2004Data::NC;
  static constexpr int size = 2 + NC;             // rho, T, the 18 amounts
  static constexpr double gasConstant = 8314.472; // J/(kmol K)

  // A value with its gradient by (rho, T, a_0 .. a_17).
  struct Gradient {
    double value = 0.0;
    std::array<double, size> d{};
  };

  struct Results {
    Gradient pressure;              // Pa
    Gradient dPdrho;                // Pa m3/kmol
    Gradient dPdT;                  // Pa/K
    Gradient sVolume;               // J/(kmol K)
    Gradient hVolume;               // J/kmol
    Gradient cpResidual;            // J/(kmol K)
    std::array<Gradient, NC> lnphi; // of the fluids in use
  };

  // Evaluates the state; the fluids in use are those with inUse[f].
  static void evaluate(double rho, double T, const std::array<double, NC>& amounts,
                       const std::array<bool, NC>& inUse, Results& results);
};

} // namespace Phase
