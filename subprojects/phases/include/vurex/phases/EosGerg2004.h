#pragma once
// Phase::EosGerg2004: an evaluator of the GERG-2004 multi-fluid equation of
// state for mixtures of its 18 fluids (Gerg2004Data).
//
// The reduced Helmholtz energy of the amount n = sum n_i at volume V and
// temperature T is n (alpha0 + alphar):
//
//   alpha0 = sum_i x_i (alpha0_i(rho / rhoc_i, Tc_i / T) + ln x_i)
//   alpha0_i = ln delta + (R*/R) [n0_1 + n0_2 tau + n0_3 ln tau
//                      + n0_4 ln|sinh(th0_4 tau)| + n0_6 ln|sinh(th0_6 tau)|
//                      - n0_5 ln cosh(th0_5 tau) - n0_7 ln cosh(th0_7 tau)]
//   alphar = sum_i x_i alphar_i(delta, tau)
//            + sum_{i<j} x_i x_j F_ij alphar_ij(delta, tau)
//   delta = rho / rho_r(x),  tau = T_r(x) / T,
//   T_r = sum_i x_i^2 Tc_i + sum_{i<j} 2 x_i x_j bT gT (x_i + x_j)
//         / (bT^2 x_i + x_j) Tc_ij
//   1/rho_r = sum_i x_i^2 / rhoc_i + sum_{i<j} 2 x_i x_j bV gV (x_i + x_j)
//             / (bV^2 x_i + x_j) vc_ij
//
// with R* = 8.31451 and R = 8.314472 J/(mol K). The factor R*/R multiplies
// the fitted temperature terms but not ln delta, so Z tends to 1 as the
// density tends to 0. A fluid whose fraction is not above 0 is left out
// of every sum over fluids and pairs (no ln of it), but it still counts in
// n = sum n_i; a theta0 of exactly 0 drops its sinh or cosh term.
//
// The energies carry an explicit gradient (DERIV): entry 0 by V (m3/kmol,
// the volume of the amount n), entry 1 by T (K), entry 2 + i by n_i, where
// the n_i are set to the mole fractions x_i. The pressure is
// p = -dA/dV = -(d(n alpha0)/dV + d(n alphar)/dV) R T, with R = 8314.472
// J/(kmol K). Every entry is a differentiation scalar, so the pressure also
// carries the derivatives along the solver's directions. Only the first
// DERIV_ndir entries are computed; pressure_ and Z_ need entry 0 only.
//
// Units: rho in kmol/m3 (the data set's mol/dm3 is the same number), T in K,
// pressure in Pa. The state of the last evaluation stays in the members.

#include "vurex/core/Vector.h"
#include "vurex/phases/Gerg2004Data.h"
#include "vurex/phases/GradientValue.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/value/Active.h"

#include <array>

namespace Phase {

class EosGerg2004 : public virtual Diagnostic {
 public:
  // 18 gradient values, one per GERG-2004 fluid (mole numbers or fractions).
  using Amounts = std::array<DERIV, Gerg2004Data::NC>;

  EosGerg2004();
  ~EosGerg2004() override;

  // --- evaluation -----------------------------------------------------------------
  // Evaluates GERG-2004 at rho [kmol/m3], T [K] for the 18-entry
  // composition x (entry i: the fraction of fluid i) and fills every member.
  void Qinit(GenericActive<double> rho, GenericActive<double> T, const Vector& x);

  // --- the state of the last evaluation -------------------------------------------
  const GenericActive<double>& sumx() const { return sumx_; }
  const GenericActive<double>& delta() const { return delta_; }
  const GenericActive<double>& tau() const { return tau_; }
  const GenericActive<double>& temperature() const { return temperature_; } // K
  const GenericActive<double>& Z() const { return Z_; }
  const GenericActive<double>& pressure() const { return pressure_; } // Pa
  const GenericActive<double>& density() const { return density_; }   // kmol/m3
  const DERIV& alpha0n() const { return alpha0n_; }
  const DERIV& alpharn() const { return alpharn_; }

  // --- the equation, on the data set ----------------------------------------------
  // T_r(x) [K] and rho_r(x) [kmol/m3] from the dimensioned fractions of the
  // 18 fluids (a unit mismatch between entries raises ErrorUnit).
  static GenericActive<double> reducingTemperature(const Vector& x);
  static GenericActive<double> reducingDensity(const Vector& x);
  // The same on gradient fractions.
  static DERIV reducingTemperatureGrad(const Amounts& x);
  static DERIV reducingDensityGrad(const Amounts& x);
  // n alpha0 and n alphar of the mole numbers n at V [m3/kmol], T [K].
  static DERIV alpha0Total(const DERIV& V, const DERIV& T, const Amounts& n);
  static DERIV alpharTotal(const DERIV& V, const DERIV& T, const Amounts& n);
  // alpha0 and alphar per mole of the mixture of fractions x.
  static DERIV alpha0Mixture(const DERIV& rho, const DERIV& T, const Amounts& x);
  static DERIV alpha0Pure(const DERIV& delta, const DERIV& tau, int i);
  static DERIV alpharMixture(const DERIV& delta, const DERIV& tau, const Amounts& x);
  // Sums over `count` terms of the data set's arrays: (n, d, t) polynomial,
  // (n, d, t, c) exponential, (n, d, t, eta, epsilon, beta, gamma) departure.
  static DERIV polynomialTerms(const double* terms, const DERIV& delta, const DERIV& tau,
                               int count);
  static DERIV exponentialTerms(const double* terms, const DERIV& delta, const DERIV& tau,
                                int count);
  static DERIV departureExponentialTerms(const double* terms, const DERIV& delta, const DERIV& tau,
                                         int count);

 private:
  GenericActive<double> sumx_;
  GenericActive<double> delta_;
  GenericActive<double> tau_;
  GenericActive<double> temperature_;
  GenericActive<double> Z_;
  GenericActive<double> pressure_;
  GenericActive<double> density_;
  DERIV alpha0n_;
  DERIV alpharn_;
  DERIV aV;   // V = 1/rho, entry 0 = 1
  DERIV aT;   // T, entry 1 = 1
  Amounts an; // n_i = x_i, entry 2 + i = 1
};

} // namespace Phase
