// PC-SAFT's results with their partials in dense form, for the callers
// that chain them onto a few unknowns of their own (the flash's dense
// Jacobian). Kept apart from the model's solver-scalar path, whose
// evaluations at one density are the hot loop of every density search.

#include "vurex/phases/EosPcsaft.h"
#include "vurex/phases/PcsaftEnergy.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace Phase {

template <int N>
void EosPcsaft::evaluateSecondOrder(double T, double beta) {
  using Number = Vurex::Hyperdual<double, N>;
  Number x[NC];
  for (int i = 0; i < ncomp; ++i)
    x[i] = Number::variable(x_[i].value(), directionX + i);
  PcsaftHelmholtz::Mixture<Number, Number> mix;
  const PcsaftHelmholtz& energy = energy_->function();
  energy.mixture(Number::variable(T, directionT), x, mix);
  // The number density as the packing fraction over zeta3t(T, x).
  const Gradient packing = Vurex::widened<Gradient>(mix.zetat[3].firstOrder());
  SecondOrder& s = secondOrder_;
  s.rho = Gradient::variable(beta, directionRho) / packing;
  const Number a = energy(Number::variable(s.rho.value(), directionRho), mix);
  s.a = Gradient(a.value());
  s.aT = Gradient(a[directionT]);
  s.aRho = Gradient(a[directionRho]);
  for (int k = 0; k < N; ++k) {
    s.a[k] = a[k];
    s.aT[k] = a.hessian(directionT, k);
    s.aRho[k] = a.hessian(directionRho, k);
  }
  for (int k = 0; k < ncomp; ++k)
    for (int j = 0; j < ncomp; ++j)
      s.axx[k][j] = a.hessian(directionX + k, directionX + j);
}

const EosPcsaft::SecondOrder& EosPcsaft::secondOrderAt(double T, double beta) {
  SecondOrder& s = secondOrder_;
  if (s.valid && s.T == T && s.beta == beta) return s;
  withEveryVariable(
      [&](auto directions) { evaluateSecondOrder<decltype(directions)::value>(T, beta); });
  s.valid = true;
  s.T = T;
  s.beta = beta;
  return s;
}

bool EosPcsaft::pressurePartials(double T, double beta, StatePartials& P) {
  static_assert(std::is_same_v<Gradient, StatePartials>,
                "the model's variables are the contract's inputs, in its order");
  if (T != T_.value()) return false;
  const SecondOrder& s = secondOrderAt(T, beta);
  const Gradient byDensity = pressureOf(Gradient::variable(T, directionT),
                                        Gradient::variable(s.rho.value(), directionRho), s.aRho);
  P = smoothPositiveNumber(byPackingFraction(byDensity, s.rho));
  return true;
}

bool EosPcsaft::amountPartials(double T, double beta, std::vector<StatePartials>& ai) {
  if (T != T_.value()) return false;
  const SecondOrder& s = secondOrderAt(T, beta);
  Gradient mu[NC];
  potentialGradients(s.a, s.aT, s.aRho, s.rho.value(), true, s.axx, mu);
  ai.assign(static_cast<std::size_t>(NCOMPONENTS), StatePartials(0.0));
  for (int k = 0; k < std::min(ncomp, NCOMPONENTS); ++k)
    ai[static_cast<std::size_t>(k)] = byPackingFraction(mu[k], s.rho);
  return true;
}

// ln phi_k = mu_k + (Z - 1) - ln Z as preparefugacity_eos, each part with
// its partials by T, the packing fraction and the x_i.
bool EosPcsaft::fugacityPartials(double, double T, double beta, double, int, FugacityPartials& f) {
  StatePartials P;
  if (!pressurePartials(T, beta, P)) return false;
  const SecondOrder& s = secondOrderAt(T, beta);
  Gradient mu[NC];
  potentialGradients(s.a, s.aT, s.aRho, s.rho.value(), false, s.axx, mu);
  const Gradient Z = P * 1e-30 / (s.rho * kB_ * Gradient::variable(T, directionT));
  const Gradient common = Z - 1.0 - log(Z);
  f.lnphi.assign(static_cast<std::size_t>(NCOMPONENTS), StatePartials(0.0));
  for (int k = 0; k < std::min(ncomp, NCOMPONENTS); ++k)
    f.lnphi[static_cast<std::size_t>(k)] = common + byPackingFraction(mu[k], s.rho);
  f.byPressure = 0.0;
  f.bySum = 0.0;
  return true;
}

bool EosPcsaft::correctedPressurePartials(double T, double beta, double, int, ResultPartials& P) {
  StatePartials p;
  if (!pressurePartials(T, beta, p)) return false;
  P.value = p;
  P.byPressure = 0.0;
  P.bySum = 0.0;
  return true;
}

bool EosPcsaft::slopePartials(double, double, StatePartials&) {
  return false;
}

bool EosPcsaft::criticalPartials(double, CriticalPartials&) {
  return false;
}

// The residual properties of calculateResiduals, each part with its
// partials, and those by P and sumx beside them.
bool EosPcsaft::residualPartials(Caloric which, double P, double T, double beta, double sumx,
                                 ResultPartials& q) {
  if (T != T_.value()) return false;
  const SecondOrder& s = secondOrderAt(T, beta);
  constexpr int byPressure = 2 + partialComponents;
  constexpr int bySum = byPressure + 1;
  using Number = Vurex::Dual<double, bySum + 1>;
  const double R = gasConstant_;
  const Number Tv = Number::variable(T, directionT);
  const Number Pv = Number::variable(P, byPressure);
  const Number aT = Vurex::widened<Number>(byPackingFraction(s.aT, s.rho));
  const Number rhoMolar = Vurex::widened<Number>(s.rho) / perKmol_;
  Number molar;
  if (which == Caloric::enthalpy) {
    molar = -R * Tv * (Tv * aT + 1.0) + Pv / rhoMolar;
  } else {
    const Number a = Vurex::widened<Number>(byPackingFraction(s.a, s.rho));
    molar = -R * (Tv * aT + a) + R * log(Pv / (rhoMolar * R * Tv));
  }
  q = narrowed(Number::variable(sumx, bySum) * molar, byPressure, bySum);
  return true;
}

} // namespace Phase
