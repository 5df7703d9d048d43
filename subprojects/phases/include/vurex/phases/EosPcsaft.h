#pragma once
// Phase::EosPcsaft: the PC-SAFT equation of state of 2001 without the
// association term, a hard-chain reference fluid plus a dispersion term, for
// mixtures of up to NC components whose parameters are in the process-wide
// tables of Phase::PcsaftParameters.
// Source: J. Gross and G. Sadowski, Ind. Eng. Chem. Res. 40, 1244 (2001)
// (PcsaftHelmholtz.h).
//
// The model is its residual Helmholtz energy a_res(T, rho, x)
// (PcsaftHelmholtz), written once. Every result here is taken from it with
// the dual numbers of the value library in plain doubles over the model's own
// variables (T, the number density rho and every fraction x_i), and handed to
// the solver's scalar by the chain rule (chainRule): the solver's directions
// reach the results through T, x and the packing fraction.
//   Z      = 1 + rho da/drho,           P = Z k T rho
//   dP/drho = k T (1 + 2 rho da/drho + rho^2 d2a/drho2)
//   ln phi_k = a_res + (Z - 1) + da/dx_k - sum_j x_j da/dx_j - ln Z
// (the last holds for fractions summing to 1; they are not normalised).
// Per state the energy is evaluated twice: once as a hyper-dual number in
// (T, rho) over a dual number in every variable (P, its slopes, H, S and Cp,
// with the gradients the solver needs, and the mixed second derivatives by
// T or rho and a fraction), and, under solver directions, once as a
// hyper-dual number in the fractions alone (their second derivatives, for
// the solver's derivatives of ln phi). The first is kept for the calls
// that follow at the same state; what depends on T and x alone is formed
// once per precompute. Without solver directions the pressure takes only the
// density derivatives, as a search for a density root asks it many times.
// These evaluations, and the mixtures kept for one T and x, are those of
// PcsaftEnergy, which the generic evaluator (HelmholtzResidual) reads too.
// The partials in dense form (pressurePartials and those after it) are the
// generic evaluator's at the molar density of the packing fraction, in the
// dense form that Phase::HelmholtzModel gives every such model
// (src/HelmholtzDense.h); this class keeps their one evaluation per state.
//
// The density unknown beta_ of the equation-of-state interface is here the
// packing fraction eta = rho zeta3t_, zeta3t_ = (pi/6) sum_i x_i m_i d_i^3.
// The model solves no density itself: the stream's flash holds beta_ and
// drives it until the pressure equals its own. For a state the caller runs
//   precompute (T, x)          the temperature and composition,
//   pressure (eta)             P and dP/deta at eta,
// and then reads molarDensity, dpdbeta, betac, calculateResiduals or
// preparefugacity_eos, which use what the last precompute and the last
// pressure left: a precompute at a new state without a new pressure keeps
// eta_, P_ and dPdeta_ of the old one.
//
// Units appear only at the interface: pressures in Pa, molar densities in
// kmol/m3, the packing fraction dimensionless; inside, rho is in A^-3.
// The pressure is kept positive by smoothPositiveActive (below 2e-5 Pa a small
// positive value), so Z of the fugacity coefficients is that of the smoothed
// pressure; dPdeta_ keeps the unsmoothed derivative.
//
// Nothing is checked: with parameters at 0, at eta = 0 or at eta >= 1 the
// results are not-a-number and nothing is raised. Tcm is that of the
// Kwong-Redlich-Soave base, which evaluates the cubic equation for the
// temperature and composition of the last precompute.

#include "vurex/phases/KwongRedlichSoave.h"
#include "vurex/phases/PcsaftHelmholtz.h"
#include "vurex/phases/PcsaftParameters.h"
#include "vurex/value/Dual.h"
#include "vurex/value/Hyperdual.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Phase {

class PcsaftEnergy;
template <class Energy>
class HelmholtzResidual;
struct EosPcsaftDenseState;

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
  // each betac_i goes to the trace at its most verbose level.
  const Vurex::Value& betac(const Vurex::Value& sumx) override;
  // beta_ = 1e-5 for a vapour (phase type 1), else 0.45; nothing else read.
  void estimate(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                int phaseType) override;
  // The temperature [K], the composition and zeta3t_.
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
  // The smoothed pressure [Pa] and dP/deta at packing fraction beta on
  // plain numbers, from the energy's density derivatives at the temperature
  // and composition of the last precompute (false at another T); eta_, P_
  // and dPdeta_ stay as they were.
  bool plainPressure(double T, double beta, double& P, double& slope) override;
  // This pressure is not the cubic base's: nothing keeps it rising above the
  // cubic's Tcm.
  bool plainPressureRisesAbovePseudoCritical() const override { return false; }
  // The Kwong-Redlich-Soave base's Tcm [K] for the temperature and
  // composition of the last precompute. PC-SAFT's precompute leaves the
  // cubic's mixing sums unformed (its energy needs none): they are formed
  // here, from the components' critical constants, when a caller asks
  // (without solver directions, the sums alone on plain numbers).
  Vurex::Value Tcm(const Vurex::Value& sumx) override;
  double pseudoCriticalTemperature() override;
  // beta is the packing fraction; the temperature must be that of the last
  // precompute (false otherwise).
  bool pressurePartials(double T, double beta, StatePartials& P) override;
  bool energyPartials(double T, double beta, EnergyPartials& e) override;
  bool amountPartials(double T, double beta, std::vector<StatePartials>& ai) override;
  // ln phi at the model's own pressure: the P given is not read.
  bool fugacityPartials(double P, double T, double beta, double sumx, int phaseType,
                        FugacityPartials& f) override;
  // The model's pressure is never corrected: pressurePartials, whatever the
  // phase type.
  bool correctedPressurePartials(double T, double beta, double sumx, int phaseType,
                                 ResultPartials& P) override;
  // Decline: the cubic's forms they would inherit are not this model's, and
  // its uncorrected pressure needs neither.
  bool slopePartials(double T, double beta, StatePartials& slope) override;
  bool criticalPartials(double sumx, CriticalPartials& c) override;
  // The residual enthalpy [J/kmol] or entropy [J/(kmol*K)] that
  // calculateResiduals (P, T, sumx) gives at the packing fraction beta, with
  // its partials; T must be that of the last precompute (false otherwise).
  bool residualPartials(Caloric which, double P, double T, double beta, double sumx,
                        ResultPartials& q);
  // The packing fraction of spheres in closest packing, pi / (3 sqrt 2).
  double densestFluid() const override;
  // dP/dV at constant T [Pa kmol/m3], V = sumx / (molar density of beta), and
  // dP/dT at constant density [Pa/K], at temperature T for the composition of
  // the last precompute, whose zeta3t_ turns beta into a density.
  Vurex::Value dpdv(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  Vurex::Value dpdT(const Vurex::Value& T, const Vurex::Value& beta,
                    const Vurex::Value& sumx) override;
  // ln phi of every component of the list into lnphi (dimensionless), at the
  // state of the last precompute and pressure; only lnphi is read.
  void preparefugacity_eos(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                           const Vurex::Value& sumx, int phaseType,
                           std::vector<Vurex::Value>& lnphi) override;
  // sResidual_, hResidual_ and cpResidual_ (sumx times the molar values) at
  // the state of the last precompute and pressure, from a_res and its
  // temperature and density derivatives and the last dP/deta; P [Pa] enters through Z = P / (rho R
  // T) as in the cubic models. R is the model's own k N_A.
  void calculateResiduals(const Vurex::Value& P, const Vurex::Value& T,
                          const Vurex::Value& sumx) override;
  // sumx a_res, its derivative by the amount of component i at constant T
  // and volume (a_res + rho da/drho + da/dx_i - sum_j x_j da/dx_j) and
  // sumx d a_res/dT, sumx d2 a_res/dT2 at constant density, at temperature T
  // and the density that beta gives for the composition of the last
  // precompute; the amounts derivative is that of fractions summing to 1.
  Vurex::Value helmholtz(const Vurex::Value& sumx, const Vurex::Value& T,
                         const Vurex::Value& beta) override;
  Vurex::Value helmholtzi(const Vurex::Value& sumx, const Vurex::Value& T, const Vurex::Value& beta,
                          int i) override;
  Vurex::Value helmholtzT(const Vurex::Value& sumx, const Vurex::Value& T,
                          const Vurex::Value& beta) override;
  Vurex::Value helmholtzT2(const Vurex::Value& sumx, const Vurex::Value& T,
                           const Vurex::Value& beta) override;

  // --- pressure and density ------------------------------------------------------------
  // precompute (T, x), then result = Pcalc_ = pressure (beta_) [Pa]; sumx and
  // the phase type are not read.
  void calculatePressureEos_(const Vurex::Value& T, const Vector& x, const Vurex::Value& sumx,
                             int phaseType, Vurex::Value& result) override;
  // eta_ = the scalar of dens (its unit is ignored); P_ and dPdeta_ at eta_
  // and the last precompute; returns the smoothed P_ [Pa].
  Vurex::Value pressure(const Vurex::Value& dens);
  // beta_ = the packing fraction of the molar density `density` [kmol/m3].
  void setbeta(const Vurex::Value& density);
  // The molar density of eta_ [kmol/m3].
  Vurex::Value molarDensity();

 protected:
  // P_ (unsmoothed) and dPdeta_ at eta_; returns Z.
  Scalar compressibility();
  // The unsmoothed P [Pa] and dP/drho at number density rho [A^-3], T_ and
  // the last precompute's composition, without solver derivatives.
  void plainDensityDerivatives(double rho, double& P, double& dPdrho);
  // ares_ at eta_ (preparefugacity_eos sets it as well).
  void helmholtzResidual();

  // PC-SAFT's constants, those of its energy.
  static constexpr double NA_ = PcsaftHelmholtz::avogadro;             // 1/mol
  static constexpr double kB_ = PcsaftHelmholtz::boltzmann;            // J/K
  static constexpr double perKmol_ = PcsaftHelmholtz::perKmol;         // A^-3 per kmol/m3
  static constexpr double gasConstant_ = PcsaftHelmholtz::gasConstant; // J/(kmol K)

  // The energy with the parameters of the last precompute and the mixtures
  // it keeps for one T and x, in the generic evaluator that forms the dense
  // partials (held apart: their headers are not this one's); energy_ is
  // residual_'s.
  std::unique_ptr<HelmholtzResidual<PcsaftEnergy>> residual_;
  PcsaftEnergy* energy_;
  Scalar T_; // K
  Scalar x_[NC];
  double fractions_[NC] = {}; // the values of x_
  Scalar zeta3t_;             // (pi/6) sum_i x_i m_i d_i^3 [A^3]
  Scalar eta_;                // packing fraction of the last pressure
  Scalar numberDensity_;      // number density of the last pressure [A^-3]
  Scalar P_;                  // Pa, smoothed once pressure returns
  Scalar dPdeta_;             // Pa, at constant T and x
  Scalar ares_;

 private:
  // The cubic base's precompute at T_ and x_ (0 past the tables' count).
  void precomputeCubicBase();
  std::vector<Vurex::Value> cubicAmounts_;
  // The energy's record of the plain mixture it last gave for T_ and x_
  // (0: none since they changed), for the density search's many calls.
  std::uint64_t plainMixtureHeld_ = 0;

  // The model's variables as dual-number directions: T, rho, then x_i.
  static constexpr int directionT = 0;
  static constexpr int directionRho = 1;
  static constexpr int directionX = 2;
  static constexpr int maxDirections = directionX + NC;
  // A quantity and its partials by every model variable, those of the
  // components not in use 0.
  using Gradient = Vurex::Dual<double, maxDirections>;

  // a_res and its derivatives by T and rho to second order at one (T, rho)
  // and the composition of the last precompute, each with its gradient: the
  // one evaluation that P, dP/drho, H, S, Cp and the interface's slopes share
  // (the energy's stateDerivatives). Kept until the state, the direction
  // count or the composition changes.
  struct EnergyDerivatives {
    bool valid = false;
    double T = 0.0, rho = 0.0;
    int directions = 0;
    Gradient a, aT, aRho, aTT, aTRho, aRhoRho;
  };
  const EnergyDerivatives& energyAt(double T, double rho);
  // The evaluation behind energyAt, values only for N = 0.
  template <int N>
  void evaluateEnergy(double T, double rho);
  // y with its gradient by the energy's variables (the density 0, T 1, x_i
  // 2 + i) as one by the model's (T, rho, x_i).
  template <int G>
  static Gradient inModelVariables(const Vurex::Dual<double, G>& y);
  // The dense partials' evaluation (src/EosPcsaftDenseState.h): the generic
  // evaluator's results with ln phi at T and the molar density of the
  // packing fraction beta, whose partials by T, beta and x_i the density
  // carries. Kept until the state or the composition changes.
  EosPcsaftDenseState& denseAt(double T, double beta);
  // The solver scalar of y, whose partials are by T, rho and x_i.
  Scalar toSolver(const Gradient& y, const Scalar& T, const Scalar& rho) const;
  // The number of dual directions that carries the model's variables: 0 when
  // the solver has no directions, else at least 2 + ncomp; f is called with
  // it as a compile-time constant.
  template <class F>
  decltype(auto) withDirections(F&& f) const;
  // f called with the fewest dual directions (of 4, 7 and maxDirections)
  // that carry T, rho and every fraction.
  template <class F>
  decltype(auto) withEveryVariable(F&& f) const;

  // P [Pa], dP/drho at constant T [Pa A^3] and dP/dT at constant rho [Pa/K]
  // from the density and temperature derivatives of a_res at (T, rho).
  template <class Number>
  static Number pressureOf(const Number& T, const Number& rho, const Number& aRho) {
    return (1.0 + rho * aRho) * kB_ * T * rho / 1e-30;
  }
  template <class Number>
  static Number densitySlopeOf(const Number& T, const Number& rho, const Number& aRho,
                               const Number& aRhoRho) {
    return kB_ * T * (1.0 + rho * (2.0 * aRho + rho * aRhoRho)) / 1e-30;
  }
  template <class Number>
  static Number temperatureSlopeOf(const Number& T, const Number& rho, const Number& aRho,
                                   const Number& aTRho) {
    return rho * kB_ * (1.0 + rho * aRho + T * rho * aTRho) / 1e-30;
  }

  // mu[k] for every component: a_res + da/dx_k - sum_j x_j da/dx_j at T and
  // the number density rho [A^-3], plus rho da/drho if densityTerm; a = a_res.
  void potentials(const Scalar& T, const Scalar& rho, bool densityTerm, Scalar* mu, Scalar& a);
  // mu[k] with its gradient by T, rho and x_i, from a_res and its first
  // derivatives aT and aRho at (T, rho) with their gradients and the second
  // derivatives axx by the fractions there.
  void potentialGradients(const Gradient& a, const Gradient& aT, const Gradient& aRho, double rho,
                          bool densityTerm, const double (*axx)[NC], Gradient* mu) const;

  EnergyDerivatives energyAt_;
  std::unique_ptr<EosPcsaftDenseState> dense_; // once a dense partial is asked
};

template <class F>
decltype(auto) EosPcsaft::withEveryVariable(F&& f) const {
  const int count = directionX + ncomp;
  if (count <= 4) return f(std::integral_constant<int, 4>{});
  if (count <= 7) return f(std::integral_constant<int, 7>{});
  return f(std::integral_constant<int, maxDirections>{});
}

} // namespace Phase
