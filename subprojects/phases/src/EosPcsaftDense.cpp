// PC-SAFT's results with their partials in dense form, for the callers
// that chain them onto a few unknowns of their own (the flash's dense
// Jacobian): the generic evaluator's results at the molar density of the
// packing fraction, in the dense form every model of a residual Helmholtz
// energy shares (HelmholtzDense). Kept apart from the model's solver-scalar
// path, whose evaluations at one density are the hot loop of every density
// search.

#include "EosPcsaftDenseState.h"
#include "HelmholtzResidualImpl.h"

#include "vurex/components/ListComponents.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <type_traits>

namespace Phase {

namespace {

using DenseNumber = EosPcsaftDenseState::Number;
using DenseForm = EosPcsaftDenseState::Form;
constexpr int byPressure = EosPcsaftDenseState::byPressure;
constexpr int bySum = EosPcsaftDenseState::bySum;

// Component i is the fluid at position i of the energy's mixture.
constexpr std::array<int, PcsaftEnergy::NC> positions = [] {
  std::array<int, PcsaftEnergy::NC> p{};
  std::iota(p.begin(), p.end(), 0);
  return p;
}();

int denseComponents() {
  return std::min(PcsaftParameters::ncomp, NCOMPONENTS);
}

DenseForm formOf(const EosPcsaftDenseState& d) {
  return DenseForm(d.results, d.rho, positions.data(), denseComponents());
}

} // namespace

// rho = eta / packingPerDensity(T, x), then one evaluation with ln phi by
// every fraction.
EosPcsaftDenseState& EosPcsaft::denseAt(double T, double beta) {
  static_assert(std::is_same_v<Gradient, StatePartials>,
                "the model's variables are the contract's inputs, in its order");
  if (!dense_) dense_ = std::make_unique<EosPcsaftDenseState>();
  EosPcsaftDenseState& d = *dense_;
  if (d.valid && d.T == T && d.beta == beta) return d;
  std::array<DenseNumber, NC> x{};
  for (int i = 0; i < ncomp; ++i)
    x[static_cast<std::size_t>(i)] = DenseNumber::variable(fractions_[i], directionX + i);
  d.rho = DenseNumber::variable(beta, directionRho) /
          energy_->packingPerDensity(DenseNumber::variable(T, directionT), x.data());
  residual_->evaluate(d.rho.value(), T, fractions_, d.results);
  residual_->addFugacities(d.rho.value(), T, fractions_, d.results);
  d.curvatureFilled = false;
  d.valid = true;
  d.T = T;
  d.beta = beta;
  return d;
}

bool EosPcsaft::pressurePartials(double T, double beta, StatePartials& P) {
  if (T != T_.value()) return false;
  P = narrowed(formOf(denseAt(T, beta)).pressure(), -1, -1).value;
  return true;
}

bool EosPcsaft::energyPartials(double T, double beta, EnergyPartials& out) {
  if (T != T_.value()) return false;
  EosPcsaftDenseState& d = denseAt(T, beta);
  if (!d.curvatureFilled) {
    d.aTT = residual_->curvature(d.rho.value(), T, fractions_);
    d.curvatureFilled = true;
  }
  // The amounts' sum, which helmholtz and dpdv take as sumx.
  DenseNumber sumx(0.0);
  for (int i = 0; i < ncomp; ++i)
    sumx += DenseNumber::variable(fractions_[i], directionX + i);
  const DenseForm::Helmholtz e = formOf(d).helmholtz(d.aTT, sumx);
  out.a = narrowed(e.a, -1, -1).value;
  out.aT = narrowed(e.aT, -1, -1).value;
  out.aTT = narrowed(e.aTT, -1, -1).value;
  out.dPdT = narrowed(e.dPdT, -1, -1).value;
  out.dPdV = narrowed(e.dPdV, -1, -1).value;
  return true;
}

bool EosPcsaft::amountPartials(double T, double beta, std::vector<StatePartials>& ai) {
  if (T != T_.value()) return false;
  const EosPcsaftDenseState& d = denseAt(T, beta);
  const auto totals = residual_->amountDerivativesOfTotal(d.rho.value(), T, fractions_, d.results);
  const DenseForm form = formOf(d);
  ai.assign(static_cast<std::size_t>(NCOMPONENTS), StatePartials(0.0));
  for (int k = 0; k < denseComponents(); ++k)
    ai[static_cast<std::size_t>(k)] = narrowed(form.amount(k, totals), -1, -1).value;
  return true;
}

// The pressure is kept positive, so ln phi's Z is the model's own.
bool EosPcsaft::fugacityPartials(double P, double T, double beta, double, int,
                                 FugacityPartials& f) {
  if (T != T_.value()) return false;
  const DenseForm form = formOf(denseAt(T, beta));
  const DenseNumber lnZ = form.heldLnZ(P, T, byPressure);
  f.lnphi.assign(static_cast<std::size_t>(NCOMPONENTS), StatePartials(0.0));
  f.byPressure = 0.0;
  for (int k = 0; k < denseComponents(); ++k) {
    const ResultPartials q = narrowed(form.lnphi(k, lnZ), byPressure, -1);
    f.lnphi[static_cast<std::size_t>(k)] = q.value;
    f.byPressure = q.byPressure;
  }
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
  const DenseForm form = formOf(denseAt(T, beta));
  const DenseNumber t = DenseNumber::variable(T, directionT);
  const DenseNumber p = DenseNumber::variable(P, byPressure);
  const DenseNumber molar =
      which == Caloric::enthalpy ? form.residualEnthalpy(p, t) : form.residualEntropy(p, t);
  q = narrowed(DenseNumber::variable(sumx, bySum) * molar, byPressure, bySum);
  return true;
}

} // namespace Phase
