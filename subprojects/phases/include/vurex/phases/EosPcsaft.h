#pragma once
// Phase::EosPcsaft: the PC-SAFT equation of state of 2001 without the
// association term, a hard-chain reference fluid plus a dispersion term, for
// mixtures of up to NC components whose parameters are in the process-wide
// tables of Phase::PcsaftParameters.
// Source: J. Gross and G. Sadowski, Ind. Eng. Chem. Res. 40, 1244 (2001)
// (PcsaftHelmholtz.h).
//
// The model is its residual Helmholtz energy (PcsaftEnergy, over
// PcsaftHelmholtz) behind the adapter HelmholtzModel, which answers the
// equation-of-state interface from it: the pressure and its slopes, the
// residual enthalpy, entropy and heat capacity, ln phi, the plain-number
// pressure of a density search and the partials in dense form. This class
// gives the adapter PC-SAFT's density unknown and what is PC-SAFT's own.
//
// The density unknown beta_ is the packing fraction eta = rho zeta3t_ N_A,
// zeta3t_ = (pi/6) sum_i x_i m_i d_i(T)^3 of the last precompute (in dense
// form taken at T with its partials by T and the x_i). The model solves no
// density itself: the stream's flash holds beta_ and drives it until the
// pressure equals its own. For a state the caller runs
//   precompute (T, x)          the temperature and composition,
//   pressure (eta)             P and dP/deta at eta,
// and then reads molarDensity, dpdbeta, betac, calculateResiduals or
// preparefugacity_eos, which use what the last precompute and the last
// pressure left: a precompute at a new state without a new pressure keeps
// eta_, P_ and dPdeta_ of the old one.
//
// The pressure is never corrected, whatever the phase type, and is kept
// positive by smoothPositiveActive (below 2e-5 Pa a small positive value),
// so Z of the fugacity coefficients is that of the smoothed pressure;
// dPdeta_ keeps the unsmoothed derivative. Plain pressures and dense
// partials hold at the temperature of the last precompute alone.
//
// Nothing is checked: with parameters at 0, at eta = 0 or at eta >= 1 the
// results are not-a-number and nothing is raised. Tcm is that of the
// Kwong-Redlich-Soave base, which evaluates the cubic equation for the
// temperature and composition of the last precompute; the base's
// precompute is never run otherwise (the energy reads none of its sums).

#include "vurex/phases/HelmholtzModel.h"
#include "vurex/phases/KwongRedlichSoave.h"
#include "vurex/phases/PcsaftEnergy.h"
#include "vurex/phases/PcsaftParameters.h"

#include <vector>

namespace Phase {

extern template class HelmholtzModel<PcsaftEnergy, EosCubic::KwongRedlichSoave>;

class EosPcsaft : public PcsaftParameters,
                  public HelmholtzModel<PcsaftEnergy, EosCubic::KwongRedlichSoave> {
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
  // each betac_i goes to the trace at its most verbose level.
  const Vurex::Value& betac(const Vurex::Value& sumx) override;
  // beta_ = 1e-5 for a vapour (phase type 1), else 0.45; nothing else read.
  void estimate(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                int phaseType) override;
  // The temperature [K], the composition (the first ncomp components) and
  // zeta3t_; the parameter tables read again.
  void precompute(const Vurex::Value& T, const Vector& x) override;
  // Molar density of beta_ [kmol/m3]; the arguments are not read.
  Vurex::Value rho_(const Vurex::Value& beta, const Vurex::Value& s) override;
  using HelmholtzModel::eos;
  // pressure (beta) [Pa]; T and sumx are not read.
  Vurex::Value eos(const Vurex::Value& T, const Vurex::Value& beta,
                   const Vurex::Value& sumx) override;
  // dPdeta_ of the last pressure [Pa]; the arguments are not read.
  Vurex::Value dpdbeta(const Vurex::Value& T, const Vurex::Value& beta,
                       const Vurex::Value& sumx) override;
  // The Kwong-Redlich-Soave base's Tcm [K] for the temperature and
  // composition of the last precompute. PC-SAFT's precompute leaves the
  // cubic's mixing sums unformed (its energy needs none): they are formed
  // here, from the components' critical constants, when a caller asks
  // (without solver directions, the sums alone on plain numbers).
  Vurex::Value Tcm(const Vurex::Value& sumx) override;
  double pseudoCriticalTemperature() override;
  // The packing fraction of spheres in closest packing, pi / (3 sqrt 2).
  double densestFluid() const override;
  // PC-SAFT's critical temperatures lie above the measured ones the cubic
  // takes, by some 2 % for n-butane: its loop reaches 5 % above Tcm.
  double loopTemperatureReach() const override { return 1.05; }
  // The adapter's dense forms of helmholtz* and dpdT, dpdv, helmholtzi.
  bool energyPartials(double T, double beta, EnergyPartials& e) override;
  bool amountPartials(double T, double beta, std::vector<StatePartials>& ai) override;

  // --- pressure and density ------------------------------------------------------------
  // eta_ = the scalar of dens (its unit is ignored); P_ (smoothed) and
  // dPdeta_ at eta_ and the last precompute; returns P_ [Pa].
  Vurex::Value pressure(const Vurex::Value& dens);
  // beta_ = the packing fraction of the molar density `density` [kmol/m3].
  void setbeta(const Vurex::Value& density);
  // The molar density of eta_ [kmol/m3].
  Vurex::Value molarDensity();
  // Whether the last precompute was at T and x, their values bit for bit:
  // zeta3t_, which maps eta_ to a density, is then theirs.
  bool precomputedAt(const Vurex::Value& T, const Vector& x) const;

 protected:
  // --- the density map: rho = eta / (zeta3t_ N_A) --------------------------------------
  // The molar density [kmol/m3] of the packing fraction eta at the segment
  // volume zeta3t [A^3], eta / (zeta3t N_A), over any number types: with
  // eta = 1, drho/deta.
  template <class Eta, class Volume>
  static auto densityOfPacking(const Eta& eta, const Volume& zeta3t) {
    return eta / (zeta3t * PcsaftEnergy::perKmol);
  }
  Vurex::Value densityOf(const Vurex::Value& T, const Vurex::Value& beta,
                         const Vurex::Value& sumx) override;
  Vurex::Value densityPerBeta(const Vurex::Value& T, const Vurex::Value& sumx) override;
  void plainDensity(double T, double beta, double& rho, double& perBeta) const override;
  DenseNumber denseDensity(double T, double beta, double sumx) const override;
  DenseNumber denseDensityPerBeta(double T, double sumx) const override;
  bool densityMapHoldsAt(double T) const override { return T == temperature_.value(); }
  // The cubic's sums are formed by Tcm alone.
  void precomputeBase(const Vurex::Value&, const Vector&) override {}
  // The residual properties and ln phi are those of the last pressure: at
  // the temperature of the last precompute and eta_.
  const Vurex::Value& stateTemperature(const Vurex::Value&) override { return temperature_; }
  Scalar stateDensity(const Vurex::Value&, const Vurex::Value&) override {
    return densityOfPacking(eta_, zeta3t_);
  }

  static constexpr double perKmol_ = PcsaftEnergy::perKmol; // A^-3 per kmol/m3

  Vurex::Value temperature_;     // K, of the last precompute
  bool plainPrecompute_ = false; // the last precompute's without solver directions
  Scalar x_[PcsaftParameters::NC];
  double fractions_[PcsaftParameters::NC] = {}; // the values of x_
  Scalar zeta3t_;                               // (pi/6) sum_i x_i m_i d_i^3 [A^3]
  Scalar eta_;                                  // packing fraction of the last pressure
  Scalar P_;                                    // Pa, smoothed
  Scalar dPdeta_;                               // Pa, at constant T and x

 private:
  // zeta3t_ at the temperature and composition of the last precompute.
  Scalar segmentVolume() const;
  // zeta3t [A^3] at T with the fractions of the last precompute, with its
  // partials by T (0) and the x_i (2 + i).
  DenseNumber denseSegmentVolume(double T) const;
  // The cubic base's precompute at T and x_ (0 past the tables' count).
  void precomputeCubicBase();
  std::vector<Vurex::Value> cubicAmounts_;
};

} // namespace Phase
