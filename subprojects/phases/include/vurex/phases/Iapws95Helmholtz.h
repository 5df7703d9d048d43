#pragma once
// Phase::Iapws95Helmholtz: the IAPWS-95 dimensionless Helmholtz energy of
// water, phi(delta, tau) = phi0 + phir, in the reduced density
// delta = rho / 322 kg/m3 and the inverse reduced temperature
// tau = 647.096 K / T, on plain numbers, with its partial derivatives up to
// the second order.
//
//   phi0 = ln delta + n1 + n2 tau + n3 ln tau + sum_{i=4..8} ni ln(1 - exp(-gi tau))
//   phir = sum of the 56 residual terms: 7 polynomial, 44 exponential,
//          3 Gaussian and 2 non-analytic ones (numbered 1 to 56 in that order)
//
// The coefficients are those of data/iapws95.json, compiled into the program.
// Source: IAPWS, Release on the IAPWS Formulation 1995 for the Thermodynamic
// Properties of Ordinary Water Substance for General and Scientific Use:
// phi0 and its coefficients n1..n8, g4..g8 from Table 1 (n1, n2 of the 1995
// release), the 56 residual terms from Table 2; W. Wagner and A. Pruss,
// J. Phys. Chem. Ref. Data 31, 387 (2002). Its Tables 6 and 7 are the check
// values of the tests.
// The second partials are what the phase model's dual numbers need for the
// derivatives along the solver's directions; they are exact, not differenced.
//
// Every real power b^e is formed as b^(e-2) b b: at a base of
// exactly 0 its value is 0^e and its partials (first and second) are 0. So at
// the critical point (delta = 1, tau = 1) the non-analytic terms vanish with
// all their partials; at delta = 0, ln delta is -inf and the partials of
// phi0 by delta are infinite: nothing is checked, nothing is raised.
//
// One evaluation computes the powers of delta and tau and the factors
// exp(-delta^c) once for all terms; nothing is allocated.

namespace Phase {

// A function of (delta, tau) with its first and second partial derivatives.
struct HelmholtzPartials {
  double value = 0.0;
  double delta = 0.0;      // d/d delta
  double tau = 0.0;        // d/d tau
  double deltaDelta = 0.0; // d2/d delta2
  double deltaTau = 0.0;   // d2/d delta d tau
  double tauTau = 0.0;     // d2/d tau2
};

class Iapws95Helmholtz {
 public:
  static constexpr int termCount = 56;

  // The ideal-gas part phi0.
  static HelmholtzPartials ideal(double delta, double tau);
  // The residual part phir: all 56 terms.
  static HelmholtzPartials residual(double delta, double tau);
  // The sum of the residual terms first..last (term numbers, 1 to 56).
  static HelmholtzPartials residualTerms(double delta, double tau, int first, int last);
};

} // namespace Phase
