#pragma once
// Phase::Iapws: the property model of pure water and steam from the IAPWS-95
// formulation, the model of the "PhaseIapws" phases.
//
// Its state is the reduced density delta = rho / (322 kg/m3) (delta(), the
// phase's equation-of-state unknown): a stream's flash starts it from
// estimate, bounds it with deltac() (a vapour below, a liquid above) and
// drives it until calculate_P_ equals the stream's pressure. From delta, T
// and tau = 647.096 K / T every property follows from the dimensionless
// Helmholtz energy phi = phi0 + phir (Iapws95Helmholtz):
//
//   p     = 1000 R rhoc delta T (1 + delta phir_delta)             [Pa]
//   rho   = (322 / 18.015268) delta                                [kmol/m3]
//   u     = 1000 R M T tau (phi0_tau + phir_tau)                   [J/kmol]
//   h     = u + 1000 R M T (1 + delta phir_delta)                  [J/kmol]
//   s     = 1000 R M (tau (phi0_tau + phir_tau) - phi0 - phir)     [J/(kmol K)]
//   cp    = 1000 R M (-tau^2 (phi0_tautau + phir_tautau)
//           + (1 + delta phir_delta - delta tau phir_deltatau)^2
//             / (1 + 2 delta phir_delta + delta^2 phir_deltadelta)) [J/(kmol K)]
//   ln phi(H2O) = phir + delta phir_delta - ln(1 + delta phir_delta)
//
// with R = 0.46151805 kJ/(kg K) and M = 18.015268 kg/kmol, each relation
// written once for this model and the plain states (Iapws95Relations.h). The model never
// reads the composition: a phase of any composition has the properties of
// pure water, and only the fugacity and the molar mass tell the components
// apart, by name: the component named exactly "H2O" gets ln phi and M, every
// other ln phi 0 and its own molecular weight.
//
// Source: IAPWS, Release on the IAPWS Formulation 1995 for the Thermodynamic
// Properties of Ordinary Water Substance for General and Scientific Use:
// phi0 from Table 1 and phir from Table 2 (Iapws95Helmholtz.h), whose
// Table 7 (p, cv, w and s at single-phase states) the tests check; W. Wagner
// and A. Pruss, J. Phys. Chem. Ref. Data 31, 387 (2002).
//
// phi0 and phir are dual numbers of two directions, the partials by delta
// (entry 0) and by tau (entry 1), over the solver's scalar: each value and
// entry also carries the derivatives along the solver's directions (delta,
// through delta(), among them).
//
// The heat capacity's second partials carry derivatives along the solver's
// directions too: phi's third partials, by central differences of the
// second ones (relative step 1e-6) where directions are in force.
//
// Order for one state (T, delta): prepare or calculate_P_ evaluate phi0 and
// phir; calculate_H_, calculate_S_ and calculate_Cp_ read that evaluation
// (and the enthalpy the delta phir_delta of the last calculate_P_);
// preparefugacity reads what the last calculate_P_ kept. The model checks no
// range of validity itself (validityRanges declares it for the checks of
// final states); non-finite numbers pass.

#include "vurex/phases/Iapws95Helmholtz.h"
#include "vurex/phases/Ideal.h"
#include "vurex/phases/MechanicalStability.h"
#include "vurex/phases/PhaseGeneric.h"
#include "vurex/value/Active.h"
#include "vurex/value/Dual.h"
#include "vurex/value/Value.h"

namespace Phase {

class Iapws : public Ideal, public MechanicalStability {
 public:
  // Entry 0: d/d delta; entry 1: d/d tau.
  using Gradient = Vurex::Dual<GenericActive<double>, 2>;

  // delta and umol_ 0 without units.
  Iapws();
  ~Iapws() override;

  // --- Generic::Interface ---------------------------------------------------------
  // delta = rho / (322 kg/m3), rho the phase's mass density [kg/m3].
  void initializeNonPersistents(const Vector& x, const Vurex::Value& rho,
                                const Vurex::Value& amw) override;
  // phi0 and phir at delta and 647.096 K / T [K].
  void prepare(const Vurex::Value& T, const Vector& x) override;
  // ln phi of every component (see the header comment); a liquid whose
  // model pressure exceeds P adds ln(p / P), both through smoothPositive.
  void preparefugacity(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                       const Vurex::Value& sumx) override;
  // prepare (T), then the pressure at delta [Pa]; rho and sumx are not read.
  const Vurex::Value& calculate_P_(const Vurex::Value& rho, const Vurex::Value& T, const Vector& x,
                                   const Vurex::Value& sumx) override;
  const Vurex::Value& calculate_rho_(const Vurex::Value& P, const Vurex::Value& T,
                                     const Vector& x) override;
  const Vurex::Value& calculate_H_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_S_(const Vurex::Value& P, const Vurex::Value& T,
                                   const Vector& x) override;
  const Vurex::Value& calculate_Cp_(const Vurex::Value& P, const Vurex::Value& T,
                                    const Vector& x) override;
  // M for "H2O", so that the phase's mass quantities are IAPWS-95's; any
  // other component its molecular weight.
  Vurex::Value componentMolarMass(int i) const override;

  // --- the flash's side -------------------------------------------------------------
  // A first delta for a phase of `phaseType` (PhaseType number) at P [Pa] and
  // T [K]: a vapour the ideal gas, keeping the derivatives of P and T; any
  // other a liquid density correlation in T (1000 kg/m3 below 275 K, its
  // value at 647.096 K above it, inside the liquid's bound), without
  // derivatives.
  void estimate(const Vurex::Value& P, const Vurex::Value& T, int phaseType);
  // IAPWS-95's critical density [kg/m3], by which delta is reduced, and its
  // molar mass of water [kg/kmol].
  static double criticalMassDensity();
  static double molarMass();
  // 1: the upper bound of delta for a vapour and the lower one for a liquid.
  static const double& deltac() { return criticalBound_; }
  // The reduced density, adimensional.
  Vurex::Value& delta() { return delta_; }
  const Vurex::Value& delta() const { return delta_; }
  // True when delta at T [K] is a density the phase can take: dp/drho > 0
  // on its own side of the spinodal (the vapour's branch for a vapour, the
  // liquid's for a liquid, either for any other phase type; Iapws95States).
  // The amounts x are not read.
  bool mechanicallyStable(const Vurex::Value& T, const Vector& x,
                          const Vurex::Value& sumx) override;
  // True when IAPWS-95 has a density root at T [K] and P [Pa] on the
  // phase's own branch (Iapws95States::reaches; on either for any other
  // phase type); true as well below the extrapolation's floor, where the
  // formulation means nothing and its range of validity says so instead.
  bool hasRootOfItsKind(const Vurex::Value& T, const Vurex::Value& P) const;
  // IAPWS-95 refers its energies to the liquid at the triple point, not to
  // the elements: nothing of formation in them.
  Vurex::Value formationEnthalpy(const Vector& x) override;
  Vurex::Value formationEntropy(const Vector& x) override;
  Iapws* waterModel() override { return this; }
  // The published range of validity: 273.16 to 1273 K at up to 1000 MPa
  // (above the melting curve, which is not checked); a state below 200 K,
  // where no extrapolation of it holds, means nothing.
  std::vector<ValidityRange> validityRanges(const Vector& x) const override;
  // IAPWS-95's pressure at delta and T against P, as the density's relative
  // distance to its root: |p - P| / (delta dp/ddelta), which is |p - P| / P
  // for a gas; NaN where dp/ddelta <= 0.
  double pressureDeviation(const Vurex::Value& P, const Vurex::Value& T, const Vector& x,
                           const Vurex::Value& sumx) override;

  // --- the Helmholtz energy -----------------------------------------------------------
  // phi0 or phir at (delta, tau) into `out`, with the entries
  // phi_delta delta[k] + phi_tau tau[k].
  static void phi0(Gradient& out, Gradient delta, Gradient tau);
  static void phir(Gradient& out, Gradient delta, Gradient tau);

  // --- the state of the last evaluations ----------------------------------------------
  const Gradient& phi0Cache() const { return phi0_; }
  const Gradient& phirCache() const { return phir_; }
  const Gradient& deltaD() const { return deltaD_; }
  const Gradient& tauD() const { return tauD_; }
  // delta phir_delta of the last calculate_P_; 0 before.
  const GenericActive<double>& deltaPhirDelta() const { return deltaPhirDelta_; }
  // Molar internal energy of the last calculate_H_ [J/kmol].
  const Vurex::Value& umol() const { return umol_; }

 private:
  static constexpr double criticalBound_ = 1.0;
  // Below it the formulation's terms in up to the 50th power of Tc / T
  // swamp the rest: what it gives there is no water's.
  static constexpr double extrapolationFloor_ = 200.0; // K

  // ideal_ and residual_, and phi0_ and phir_ from them, at the values of
  // deltaD_ and tauD_.
  void evaluate();

  HelmholtzPartials ideal_;    // phi0's partials to second order
  HelmholtzPartials residual_; // phir's
  Gradient phi0_;
  Gradient phir_;
  Gradient deltaD_; // gradient (1, 0)
  Gradient tauD_;   // gradient (0, 1)
  GenericActive<double> deltaPhirDelta_;
  // phir of the last calculate_P_, for the fugacity at that pressure (a
  // prepare at another state may have moved the caches by then).
  GenericActive<double> phirAtPressure_;
  Vurex::Value umol_;
  Vurex::Value delta_;
};

} // namespace Phase

template <>
struct PhaseGenericNames<Phase::Iapws> {
  static constexpr const char* typeName = "PhaseIapws";
  static constexpr const char* className = "PhaseGeneric<class Phase::Iapws>";
};

extern template class PhaseGeneric<Phase::Iapws>;
