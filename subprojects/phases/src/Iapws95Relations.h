#pragma once
// IAPWS-95's property relations from the partials of its dimensionless
// Helmholtz energy phi = phi0 + phir (Iapws95Helmholtz), written once for
// the phase model and the plain-number states (Iapws95States). Two number
// types: D for the dimensioned factors R, rhoc and T (Value where the phase
// model checks their units, double on plain numbers) and N for the reduced
// ones, delta, tau and the partials (the solver's scalar with its
// derivatives, or double). Both instantiations do the same operations in
// the same order, so a plain state and the phase model's give the same bits.
//
//   p               = R rhoc T delta (1 + delta phir_delta)
//   (dp/ddelta)_T   = R rhoc T (1 + delta (2 phir_delta + delta phir_deltadelta))
//   u               = R T tau (phi0_tau + phir_tau)
//   h               = R T (tau (phi0_tau + phir_tau) + 1 + delta phir_delta)
//   s               = R (tau (phi0_tau + phir_tau) - phi0 - phir)
//   cp              = R (-tau^2 (phi0_tautau + phir_tautau)
//                        + (1 + delta phir_delta - delta tau phir_deltatau)^2
//                          / (1 + delta (2 phir_delta + delta phir_deltadelta)))
//
// (the release's Table 3), R per mass for p, per mole (R M) for the rest;
// deltaPhirDelta stands for delta phir_delta, which each caller forms once.

namespace Phase::iapws95 {

// p / (R rhoc T) and (dp/ddelta)_T / (R rhoc T); delta of the pressure may
// be of type D, whose units (none) the phase model checks.
template <class X, class N>
X reducedPressure(const X& delta, const N& deltaPhirDelta) {
  return delta * (1.0 + deltaPhirDelta);
}
template <class N>
N reducedSlope(const N& delta, const N& phirDelta, const N& phirDeltaDelta) {
  return 1.0 + delta * (2.0 * phirDelta + delta * phirDeltaDelta);
}

// p and (dp/ddelta)_T [Pa] for R per mass [J/(kg K)], rhoc [kg/m3] and T [K].
template <class D, class N>
D pressure(const D& R, const D& rhoc, const D& T, const D& delta, const N& deltaPhirDelta) {
  return R * rhoc * T * reducedPressure(delta, deltaPhirDelta);
}
template <class D, class N>
D pressureSlope(const D& R, const D& rhoc, const D& T, const N& delta, const N& phirDelta,
                const N& phirDeltaDelta) {
  return R * rhoc * T * reducedSlope(delta, phirDelta, phirDeltaDelta);
}

// The ideal gas's delta at p [Pa]: p / (R rhoc T), a vapour's first
// estimate, for R per mass.
template <class D>
D idealGasDelta(const D& R, const D& rhoc, const D& T, const D& p) {
  return p / (R * rhoc * T);
}

// tau (phi0_tau + phir_tau) = u / (R T).
template <class N>
N reducedEnergy(const N& tau, const N& phi0Tau, const N& phirTau) {
  return tau * (phi0Tau + phirTau);
}

// u and h for R per mole [J/(kmol K)] and T [K].
template <class D, class N>
D energy(const D& R, const D& T, const N& tau, const N& phi0Tau, const N& phirTau) {
  return R * T * reducedEnergy(tau, phi0Tau, phirTau);
}
template <class D, class N>
D enthalpy(const D& R, const D& T, const N& tau, const N& phi0Tau, const N& phirTau,
           const N& deltaPhirDelta) {
  return R * T * (reducedEnergy(tau, phi0Tau, phirTau) + 1.0 + deltaPhirDelta);
}

// s for R per mole.
template <class D, class N>
D entropy(const D& R, const N& tau, const N& phi0, const N& phir, const N& phi0Tau,
          const N& phirTau) {
  return R * (reducedEnergy(tau, phi0Tau, phirTau) - phi0 - phir);
}

// cp for R per mole; phiTauTau = phi0_tautau + phir_tautau.
template <class D, class N>
D isobaricHeatCapacity(const D& R, const N& delta, const N& tau, const N& phirDelta,
                       const N& phirDeltaDelta, const N& phirDeltaTau, const N& phiTauTau) {
  const N rise = 1.0 + delta * phirDelta - delta * tau * phirDeltaTau;
  return R *
         (-tau * tau * phiTauTau + rise * rise / reducedSlope(delta, phirDelta, phirDeltaDelta));
}

} // namespace Phase::iapws95
