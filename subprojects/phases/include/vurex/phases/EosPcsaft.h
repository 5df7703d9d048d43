#pragma once
// Phase::EosPcsaft: the PC-SAFT equation of state of 2001 without the
// association term, a hard-chain reference fluid plus a dispersion term, for
// mixtures of up to NC components whose parameters are in the process-wide
// tables of Phase::PcsaftParameters.
//
// The density unknown beta_ of the equation-of-state interface is here the
// packing fraction eta = (pi/6) rho sum_i x_i m_i d_i^3 (dimensionless). The
// model solves no density itself: the stream's flash holds beta_ and drives
// it until the pressure equals its own. For a state the caller runs
//   precompute (T, x)          the temperature and composition terms,
//   pressure (eta)             Z, P and dP/deta at eta, the contact values g_ij,
// and then reads molarDensity, dpdbeta, betac or preparefugacity_eos, which
// combine what the last precompute and the last pressure left and recompute
// nothing: a precompute at a new state without a new pressure keeps eta_, P_,
// dPdeta_ and ghs_ of the old one.
//
// Notation (A = Angstrom): d_i = sigma_i (1 - 0.12 exp(-3 eps_i / (k T))) the
// temperature-dependent diameter; rho = eta / zeta3t_ the number density in
// A^-3; zeta_n = rho zeta_nt_ (so zeta_3 = eta); mbar = sum_i x_i m_i. The
// compressibility is
//   Z = 1 + mbar Z_hs + Z_chain + Z_disp,   P = Z k T rho 1e30 [Pa],
// and the reduced residual Helmholtz energy
//   a_res = mbar a_hs - sum_i x_i (m_i - 1) ln g_ii
//           - 2 pi rho I1 m2es3 - pi rho mbar C1 I2 m2e2s3,
// with the dispersion integrals I1 = sum_l a_l(mbar) eta^l, I2 = sum_l b_l eta^l
// and the universal constants of PcsaftUniversal. ln phi_k follows from the
// derivatives of a_res by the mole fractions at constant T and rho:
//   ln phi_k = a_res + (Z - 1) + da_res/dx_k - sum_j x_j da_res/dx_j - ln Z,
// which holds for fractions summing to 1 (they are not normalised here).
//
// Every state-dependent quantity is a differentiation scalar without units,
// so the derivatives along the solver's directions (through eta, T and x)
// come with every result. Units appear only at the interface: pressures in
// Pa, molar densities in kmol/m3, the packing fraction dimensionless.
//
// pi in these formulas is pi_ = 3.14159265359, not the double nearest pi.
// The pressure is kept positive by smoothPositiveActive (below 2e-5 Pa a small
// positive value), so Z of the fugacity coefficients is that of the smoothed
// pressure; dPdeta_ keeps the unsmoothed derivative.
//
// The residual enthalpy, entropy and heat capacity (calculateResiduals) come
// from a_res written once over Jet2, which gives its temperature and density
// derivatives at constant composition.
//
// Nothing is checked: with parameters at 0, at eta = 0 or at eta >= 1 the
// results are not-a-number and nothing is raised. The interface slots dpdv,
// dpdT, Tcm and the Helmholtz operations are those of the Kwong-Redlich-Soave
// base, which evaluate the cubic equation; calculateResiduals does not use them.

#include "vurex/phases/KwongRedlichSoave.h"
#include "vurex/phases/PcsaftParameters.h"

namespace Phase {

class EosPcsaft : public PcsaftParameters, public EosCubic::KwongRedlichSoave {
 public:
  using Scalar = GenericActive<double>;

  // --- construction -----------------------------------------------------------------
  // The Kwong-Redlich-Soave part (betac 0.25992 and its bounds), every scalar
  // 0; resize is not called.
  EosPcsaft();
  ~EosPcsaft() override;

  // --- the equation-of-state interface -------------------------------------------------
  // sum_i x_i betac_i / sumx with the correlation
  //   betac_i = 10^(-0.240371 log10 m_i - 0.705191) - 0.08333636 0.5119087^m_i - 0.0123;
  // writes "betac[i] = " betac_i to standard output for every component,
  // whatever the verbosity.
  const Vurex::Value& betac(const Vurex::Value& sumx) override;
  // beta_ = 1e-5 for a vapour (phase type 1), else 0.5; nothing else read.
  void estimate(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                int phaseType) override;
  // The temperature [K] and composition terms (mixtureTerms).
  void precompute(const Vurex::Value& T, const Vector& x) override;
  // Molar density of beta_ [kmol/m3]; the arguments are not read.
  Vurex::Value rho_(const Vurex::Value& beta, const Vurex::Value& s) override;
  using EosCubic::KwongRedlichSoave::eos;
  // pressure (beta) [Pa]; T and sumx are not read.
  Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& beta,
                   const Vurex::Value& sumx) override;
  // dPdeta_ of the last pressure [Pa]; the arguments are not read.
  Vurex::Value dpdbeta(const Vurex::Value& T, const Vurex::Value& beta,
                       const Vurex::Value& sumx) override;
  // ln phi of every component of the list into lnphi (dimensionless), at the
  // state of the last precompute and pressure; only lnphi is read.
  void preparefugacity_eos(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                           const Vurex::Value& sumx, int phaseType,
                           std::vector<Vurex::Value>& lnphi) override;
  // sResidual_, hResidual_ and cpResidual_ (sumx times the molar values) at
  // the state of the last precompute and pressure, from a_res and its
  // temperature and density derivatives; P [Pa] enters through Z = P / (rho R T)
  // as in the cubic models. R is the model's own k N_A.
  void calculateResiduals(const Vurex::Value& P, const Vurex::Value& T,
                          const Vurex::Value& sumx) override;

  // --- pressure and density ------------------------------------------------------------
  // precompute (T, x), then result = pressure (beta_) [Pa]; sumx and the phase
  // type are not read.
  void calculatePressureEos_(const Vurex::Value& T, const Vector& x, const Vurex::Value& sumx,
                             int phaseType, Vurex::Value& result);
  // eta_ = the scalar of dens (its unit is ignored); P_, dPdeta_ and ghs_ at
  // eta_ and the last precompute; returns the smoothed P_ [Pa].
  Vurex::Value pressure(const Vurex::Value& dens);
  // beta_ = the packing fraction of the molar density `density` [kmol/m3].
  void setbeta(const Vurex::Value& density);
  // The molar density of eta_ [kmol/m3].
  Vurex::Value molarDensity();

 protected:
  // Algorithm steps on the object's state.
  // d_, dij_, zeta0t_..zeta3t_, a_, b_, their x derivatives, m2es3_, m2e2s3_.
  void mixtureTerms();
  // ghs_, P_ (unsmoothed) and dPdeta_ at eta_; returns Z.
  Scalar compressibility();
  // ares_ at eta_.
  void helmholtzResidual();
  // a_res at temperature T [K] and number density rho [A^-3] for the
  // fractions x_ of the last precompute, on any number type N built from a
  // Scalar (Scalar itself, or Jet2<Scalar> for its T and rho derivatives).
  template <class N>
  N residualHelmholtz(const N& T, const N& rho) const;
  // phi_ from ares_ and the smoothed P_.
  void fugacityCoefficients();

  static constexpr double pi_ = 3.14159265359;
  static constexpr double NA_ = 6.022045e23;           // 1/mol
  static constexpr double kB_ = 8.31441 / 6.022045e23; // J/K
  // From a number density in A^-3 to kmol/m3: A^3 to m3, molecules per mol,
  // mol per kmol.
  static constexpr double perKmol_ = 1e-30 * NA_ * 1000.0;

  double m_[NC] = {};
  double epsij_[NC][NC] = {};   // (1 - k_ij) sqrt(eps_i eps_j) / k [K]
  double sigmaij_[NC][NC] = {}; // (sigma_i + sigma_j) / 2 [A]
  Scalar T_;                    // K
  Scalar x_[NC];
  Scalar d_[NC];       // A
  Scalar dij_[NC][NC]; // d_i d_j / (d_i + d_j) [A]
  // (pi/6) sum_i x_i m_i d_i^n for n = 0..3 [A^n]
  Scalar zeta0t_;
  Scalar zeta1t_;
  Scalar zeta2t_;
  Scalar zeta3t_;
  Scalar a_[7]; // a_l(mbar)
  Scalar b_[7]; // b_l(mbar)
  Scalar dadx_[7][NC];
  Scalar dbdx_[7][NC];
  Scalar m2es3_;  // sum_ij x_i x_j m_i m_j (eps_ij / kT) sigma_ij^3 [A^3]
  Scalar m2e2s3_; // the same with (eps_ij / kT)^2 [A^3]
  Scalar eta_;    // packing fraction of the last pressure
  Scalar P_;      // Pa, smoothed once pressure returns
  Scalar dPdeta_; // Pa, at constant T and x
  Scalar ghs_[NC][NC];
  Scalar ares_;
  Scalar phi_[NC]; // the fugacity coefficients, not their logarithms

 private:
  // The reduced densities at eta_ and the terms shared by the pressure, the
  // Helmholtz energy and the fugacity coefficients.
  struct Packing;
  Packing packing() const;
  Scalar hardSphereHelmholtz(const Packing& p) const;
};

} // namespace Phase
