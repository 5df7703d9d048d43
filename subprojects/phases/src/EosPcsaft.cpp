#include "vurex/phases/EosPcsaft.h"
#include "EosPcsaftDenseState.h"

#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/phases/PcsaftEnergy.h"
#include "vurex/phases/PcsaftUniversal.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <type_traits>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

// ---- the process-wide parameter tables --------------------------------------------------

int PcsaftParameters::ncomp = 0;
double PcsaftParameters::m[NC] = {};
double PcsaftParameters::sigma[NC] = {};
double PcsaftParameters::epsk[NC] = {};
double PcsaftParameters::kij[NC][NC] = {};

void PcsaftParameters::resize(int nc) {
  withCallerTrail("Phase::PcsaftParameters::resize", [&] {
    assert(nc >= 0);
    assert(nc <= NC);
    ncomp = nc;
    for (int i = 0; i < nc; ++i)
      for (int j = 0; j < nc; ++j)
        kij[i][j] = 0.0;
  });
}

// ---- the equation of state ---------------------------------------------------------------

namespace {

using Scalar = EosPcsaft::Scalar;

} // namespace

EosPcsaft::EosPcsaft()
    : residual_(std::make_unique<HelmholtzResidual<PcsaftEnergy>>()),
      energy_(&residual_->energy()) {}

EosPcsaft::~EosPcsaft() = default;

template <class F>
decltype(auto) EosPcsaft::withDirections(F&& f) const {
  if (getNumdir() == 0) return f(std::integral_constant<int, 0>{});
  return withEveryVariable(std::forward<F>(f));
}

Scalar EosPcsaft::toSolver(const Gradient& y, const Scalar& T, const Scalar& rho) const {
  if (getNumdir() == 0) return Scalar(y.value());
  const Scalar* inputs[maxDirections] = {&T, &rho};
  for (int i = 0; i < ncomp; ++i)
    inputs[directionX + i] = &x_[i];
  return chainRule(y.value(), &y[0], inputs, directionX + ncomp);
}

template <int G>
EosPcsaft::Gradient EosPcsaft::inModelVariables(const Vurex::Dual<double, G>& y) {
  Gradient r(y.value());
  if constexpr (G > 0) {
    static_assert(directionX == 2 && G <= maxDirections);
    r[directionT] = y[1];
    r[directionRho] = y[0];
    for (int k = directionX; k < G; ++k)
      r[k] = y[k];
  }
  return r;
}

// With the gradients by every model variable (none for N = 0).
template <int N>
void EosPcsaft::evaluateEnergy(double T, double rho) {
  constexpr int G = N == 0 ? 0 : maxDirections;
  std::array<Vurex::Dual<double, G>, 6> d;
  energy_->numberDensityStateDerivatives<G>(rho, T, fractions_, d);
  EnergyDerivatives& e = energyAt_;
  e.a = inModelVariables(d[0]);
  e.aRho = inModelVariables(d[1]);
  e.aT = inModelVariables(d[2]);
  e.aRhoRho = inModelVariables(d[3]);
  e.aTRho = inModelVariables(d[4]);
  e.aTT = inModelVariables(d[5]);
}

const EosPcsaft::EnergyDerivatives& EosPcsaft::energyAt(double T, double rho) {
  withDirections([&](auto directions) {
    constexpr int N = decltype(directions)::value;
    EnergyDerivatives& e = energyAt_;
    if (e.valid && e.T == T && e.rho == rho && e.directions == N) return;
    evaluateEnergy<N>(T, rho);
    e.valid = true;
    e.T = T;
    e.rho = rho;
    e.directions = N;
  });
  return energyAt_;
}

// ---- temperature and composition ---------------------------------------------------------

void EosPcsaft::precompute(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::EosPcsaft::precompute";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with T = " << T << " ncomp = " << ncomp);
    // What was kept stays valid at the same T, x and parameters (a phase
    // prepared and then asked for its pressure precomputes twice).
    bool same = !energy_->load() && T_.value() == T.value();
    T_ = T.scalar();
    for (int i = 0; i < ncomp; ++i) {
      const Scalar& xi = x[static_cast<std::size_t>(i)].scalar();
      same = same && x_[i].value() == xi.value();
      x_[i] = xi;
      fractions_[i] = xi.value();
      VUREX_TRACE(verbosity_, 4, self, "x[" << i << "] = " << x_[i].value());
    }
    if (!same) {
      energyAt_.valid = false;
      plainMixtureHeld_ = 0;
      if (dense_) dense_->valid = false;
    }
    // zeta3t_ from the mixture that the next evaluations at T_ share.
    zeta3t_ = withDirections([&](auto directions) {
      constexpr int N = decltype(directions)::value;
      if constexpr (N == 0)
        return Scalar(energy_->segmentVolume<0>(T_.value(), fractions_).value());
      else
        return toSolver(
            inModelVariables(energy_->segmentVolume<maxDirections>(T_.value(), fractions_)), T_,
            Scalar());
    });
  });
}

// ---- the cubic base's pseudo-critical temperature -------------------------------------------

void EosPcsaft::precomputeCubicBase() {
  cubicAmounts_.resize(static_cast<std::size_t>(NCOMPONENTS));
  for (int i = 0; i < NCOMPONENTS; ++i)
    cubicAmounts_[static_cast<std::size_t>(i)] =
        i < ncomp ? Value(x_[i], units::adimensional) : Value(0.0);
  EosCubic::KwongRedlichSoave::precompute(Value(T_, units::temperature), Vector(cubicAmounts_));
}

Value EosPcsaft::Tcm(const Value& sumx) {
  precomputeCubicBase();
  return EosCubic::KwongRedlichSoave::Tcm(sumx);
}

double EosPcsaft::pseudoCriticalTemperature() {
  // On plain numbers, the sums alone: a density search asks at every new T and x.
  if (getNumdir() == 0)
    return plainPseudoCriticalTemperature(T_.value(), fractions_, std::min(ncomp, NCOMPONENTS));
  precomputeCubicBase();
  return EosCubic::KwongRedlichSoave::pseudoCriticalTemperature();
}

// ---- pressure ---------------------------------------------------------------------------

Value EosPcsaft::pressure(const Value& dens) {
  constexpr const char* self = "Phase::EosPcsaft::pressure";
  return withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with dens = " << dens);
    eta_ = dens.scalar();
    compressibility();
    P_ = smoothPositiveActive(P_);
    return Value(P_, units::pressure);
  });
}

// P = Z k T rho with Z = 1 + rho a_rho, and dP/deta = (dP/drho) / zeta3t_ at
// constant T and x.
Scalar EosPcsaft::compressibility() {
  numberDensity_ = eta_ / zeta3t_;
  if (getNumdir() == 0) {
    double P = 0.0, dPdrho = 0.0;
    plainDensityDerivatives(numberDensity_.value(), P, dPdrho);
    P_ = Scalar(P);
    dPdeta_ = Scalar(dPdrho) / zeta3t_;
    return P_ * 1e-30 / (numberDensity_ * kB_ * T_);
  }
  const EnergyDerivatives& e = energyAt(T_.value(), numberDensity_.value());
  const Gradient T = Gradient::variable(T_.value(), directionT);
  const Gradient rho = Gradient::variable(numberDensity_.value(), directionRho);
  P_ = toSolver(pressureOf(T, rho, e.aRho), T_, numberDensity_);
  dPdeta_ = toSolver(densitySlopeOf(T, rho, e.aRho, e.aRhoRho), T_, numberDensity_) / zeta3t_;
  return P_ * 1e-30 / (numberDensity_ * kB_ * T_);
}

// The density derivatives alone, which a search for a density root asks for
// many times at one temperature.
void EosPcsaft::plainDensityDerivatives(double rho, double& P, double& dPdrho) {
  const double T = T_.value();
  double aRho = 0.0, aRhoRho = 0.0;
  energy_->numberDensityDerivatives(rho, energy_->plainMixture(T, fractions_, plainMixtureHeld_),
                                    aRho, aRhoRho);
  P = pressureOf(T, rho, aRho);
  dPdrho = densitySlopeOf(T, rho, aRho, aRhoRho);
}

bool EosPcsaft::plainPressure(double T, double beta, double& P, double& slope) {
  if (T != T_.value()) return false;
  const double packing = zeta3t_.value();
  double dPdrho = 0.0;
  plainDensityDerivatives(beta / packing, P, dPdrho);
  P = smoothPositiveActive(Scalar(P)).value();
  slope = dPdrho / packing;
  return true;
}

double EosPcsaft::densestFluid() const {
  return std::numbers::pi / (3.0 * std::numbers::sqrt2);
}

void EosPcsaft::calculatePressureEos_(const Value& T, const Vector& x, const Value&, int,
                                      Value& result) {
  constexpr const char* self = "Phase::EosPcsaft::calculatePressureEos_";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with beta_ = " << beta_);
    precompute(T, x);
    result = pressure(beta_);
    // The model's pressure is never corrected, so it is also the uncorrected one.
    Pcalc_ = result;
    VUREX_TRACE(verbosity_, 4, self, "P = " << result);
  });
}

// ---- density ----------------------------------------------------------------------------

void EosPcsaft::setbeta(const Value& density) {
  constexpr const char* self = "Phase::EosPcsaft::setbeta";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with density = " << density);
    beta_ = Value(density.scalar() * zeta3t_ * perKmol_, units::adimensional);
  });
}

Value EosPcsaft::molarDensity() {
  return Value(eta_ / (zeta3t_ * perKmol_), units::molarDensity);
}

Value EosPcsaft::rho_(const Value&, const Value&) {
  return Value(beta_.scalar() * (1.0 / (zeta3t_ * perKmol_)), units::molarDensity);
}

// ---- the remaining interface slots ----------------------------------------------------------

Value EosPcsaft::eos(const Value&, const Value& beta, const Value&) {
  return pressure(beta);
}

Value EosPcsaft::dpdbeta(const Value&, const Value&, const Value&) {
  return Value(dPdeta_, units::pressure);
}

void EosPcsaft::estimate(const Value&, const Value&, const Vector&, int phaseType) {
  constexpr const char* self = "Phase::EosPcsaft::estimate";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    // A liquid from a packing fraction near that of dense liquids, where the
    // pressure is positive and rises steeply.
    beta_ = Value(phaseType == Vurex::Utility::PhaseType::vapor ? 1e-5 : 0.45);
  });
}

// A correlation of the critical packing fraction of a pure fluid in its
// segment number, mixed linearly in the fractions.
const Value& EosPcsaft::betac(const Value& sumx) {
  constexpr const char* self = "Phase::EosPcsaft::betac";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  betac_ = 0.0;
  for (int i = 0; i < ncomp; ++i) {
    const double mi = energy_->function().segments(i);
    const double betaci = std::pow(10.0, -0.240371 * std::log10(mi) - 0.705191) -
                          0.08333636 * std::pow(0.5119087, mi) - 0.0123;
    VUREX_TRACE(verbosity_, 5, self, "betac[" << i << "] = " << betaci);
    betac_ += x_[i] * betaci;
  }
  VUREX_TRACE(verbosity_, 3, self, "betac = " << betac_);
  betac_ /= sumx;
  return betac_;
}

// ---- residual Helmholtz energy and the properties from it ---------------------------------

void EosPcsaft::helmholtzResidual() {
  numberDensity_ = eta_ / zeta3t_;
  ares_ = toSolver(energyAt(T_.value(), numberDensity_.value()).a, T_, numberDensity_);
}

// With a = a_res at (T, rho) and its derivatives at constant rho and T:
//   s_res = -R (T a_T + a) + R ln Z,  h_res = -R T^2 a_T + P / rho - R T,
//   cp_res = -R T (T a_TT + 2 a_T) + T (dP/dT)^2 / (rho^2 dP/drho) - R,
// with dP/dT = rho k (1 + rho a_rho + T rho a_Trho), dP/drho that of the last
// pressure and Z = P / (rho R T) of the pressure given.
void EosPcsaft::calculateResiduals(const Value& P, const Value&, const Value& sumx) {
  constexpr const char* self = "Phase::EosPcsaft::calculateResiduals";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    numberDensity_ = eta_ / zeta3t_;
    const EnergyDerivatives& e = energyAt(T_.value(), numberDensity_.value());
    const Gradient T = Gradient::variable(T_.value(), directionT);
    const Gradient rho = Gradient::variable(numberDensity_.value(), directionRho);
    const double R = gasConstant_;
    const Gradient dPdT = temperatureSlopeOf(T, rho, e.aRho, e.aTRho);
    const Gradient sVolume = -R * (T * e.aT + e.a);
    const Gradient hTemperature = -R * T * (T * e.aT + 1.0);
    const Gradient cpTemperature = -R * T * (T * e.aTT + 2.0 * e.aT) - R;

    const Scalar rhoMolar = numberDensity_ / perKmol_;
    const Scalar dPdrho = dPdeta_ * zeta3t_ * perKmol_; // Pa m3/kmol
    const Scalar dPdTSolver = toSolver(dPdT, T_, numberDensity_);
    const Scalar Z = P.scalar() / (rhoMolar * R * T_);
    const Scalar s = toSolver(sVolume, T_, numberDensity_) + R * log(Z);
    const Scalar h = toSolver(hTemperature, T_, numberDensity_) + P.scalar() / rhoMolar;
    const Scalar cp = toSolver(cpTemperature, T_, numberDensity_) +
                      T_ * dPdTSolver * dPdTSolver / (rhoMolar * rhoMolar * dPdrho);
    sResidual_ = sumx * Value(s, units::molarEntropy);
    hResidual_ = sumx * Value(h, units::molarEnthalpy);
    cpResidual_ = sumx * Value(cp, units::molarEntropy);
    VUREX_TRACE(verbosity_, 4, self,
                "sResidual_ = " << sResidual_ << " hResidual_ = " << hResidual_);
  });
}

// ---- the interface's slopes and Helmholtz energy at a given T and beta -------------------------

Value EosPcsaft::dpdv(const Value& T, const Value& beta, const Value& sumx) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const EnergyDerivatives& e = energyAt(T.value(), rho.value());
  // V = sumx / rho_molar: dP/dV = -dP/drho_molar rho_molar^2 / sumx.
  const Scalar dPdrho =
      toSolver(densitySlopeOf(Gradient::variable(T.value(), directionT),
                              Gradient::variable(rho.value(), directionRho), e.aRho, e.aRhoRho) *
                   perKmol_,
               T.scalar(), rho);
  const Value rhoMolar(rho / perKmol_, units::molarDensity);
  return -Value(dPdrho, units::molarEnthalpy) * rhoMolar * rhoMolar / sumx;
}

Value EosPcsaft::dpdT(const Value& T, const Value& beta, const Value&) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const EnergyDerivatives& e = energyAt(T.value(), rho.value());
  const Scalar dPdT =
      toSolver(temperatureSlopeOf(Gradient::variable(T.value(), directionT),
                                  Gradient::variable(rho.value(), directionRho), e.aRho, e.aTRho),
               T.scalar(), rho);
  return Value(dPdT, units::pressurePerKelvin);
}

Value EosPcsaft::helmholtz(const Value& sumx, const Value& T, const Value& beta) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const Scalar a = toSolver(energyAt(T.value(), rho.value()).a, T.scalar(), rho);
  return sumx * Value(a, units::adimensional);
}

Value EosPcsaft::helmholtzT(const Value& sumx, const Value& T, const Value& beta) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const Scalar aT = toSolver(energyAt(T.value(), rho.value()).aT, T.scalar(), rho);
  return sumx * Value(aT, units::perKelvin);
}

Value EosPcsaft::helmholtzT2(const Value& sumx, const Value& T, const Value& beta) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const Scalar aTT = toSolver(energyAt(T.value(), rho.value()).aTT, T.scalar(), rho);
  return sumx * Value(aTT, units::perKelvin2);
}

Value EosPcsaft::helmholtzi(const Value&, const Value& T, const Value& beta, int i) {
  const Scalar rho = beta.scalar() / zeta3t_;
  Scalar mu[NC], a;
  potentials(T.scalar(), rho, true, mu, a);
  return Value(mu[i], units::adimensional);
}

// ---- fugacity coefficients ---------------------------------------------------------------------

// mu_k = a_res + da/dx_k - sum_j x_j da/dx_j at constant T and rho, plus
// rho da/drho when asked: the derivative of the amounts' a_res by amount k at
// constant T and volume. The solver's derivatives of mu_k need the second
// derivatives of a_res by the fractions and everything: those by T or rho
// and a fraction are in the gradients of a_T and a_rho, those by two
// fractions come from an evaluation in the fractions alone.
void EosPcsaft::potentials(const Scalar& Tsolver, const Scalar& rhoSolver, bool densityTerm,
                           Scalar* mu, Scalar& a0) {
  const double T = Tsolver.value(), rho = rhoSolver.value();
  const bool secondOrder = getNumdir() != 0;
  double a = 0.0, ax[NC] = {}, axx[NC][NC] = {};
  energy_->numberDensityAmountDerivatives(rho, T, fractions_, a, ax, secondOrder ? &axx : nullptr);

  if (!secondOrder) {
    a0 = Scalar(a);
    double base = a + (densityTerm ? rho * energyAt(T, rho).aRho.value() : 0.0);
    for (int j = 0; j < ncomp; ++j)
      base -= x_[j].value() * ax[j];
    for (int k = 0; k < ncomp; ++k)
      mu[k] = Scalar(base + ax[k]);
    return;
  }
  const EnergyDerivatives& e = energyAt(T, rho);
  Gradient gradients[NC];
  potentialGradients(e.a, e.aT, e.aRho, rho, densityTerm, axx, gradients);
  a0 = toSolver(e.a, Tsolver, rhoSolver);
  for (int k = 0; k < ncomp; ++k)
    mu[k] = toSolver(gradients[k], Tsolver, rhoSolver);
}

void EosPcsaft::potentialGradients(const Gradient& a, const Gradient& aT, const Gradient& aRho,
                                   double rho, bool densityTerm, const double (*axx)[NC],
                                   Gradient* mu) const {
  // da/dx_k with its gradient.
  Gradient aX[NC];
  for (int k = 0; k < ncomp; ++k) {
    aX[k] = Gradient(a[directionX + k]);
    aX[k][directionT] = aT[directionX + k];
    aX[k][directionRho] = aRho[directionX + k];
    for (int j = 0; j < ncomp; ++j)
      aX[k][directionX + j] = axx[k][j];
  }
  Gradient base = a;
  if (densityTerm) base += Gradient::variable(rho, directionRho) * aRho;
  for (int j = 0; j < ncomp; ++j)
    base -= Gradient::variable(x_[j].value(), directionX + j) * aX[j];
  for (int k = 0; k < ncomp; ++k)
    mu[k] = base + aX[k];
}

// ln phi_k = mu_k + (Z - 1) - ln Z with Z of the smoothed pressure.
void EosPcsaft::preparefugacity_eos(const Value&, const Value&, const Vector&, const Value&, int,
                                    std::vector<Value>& lnphi) {
  constexpr const char* self = "Phase::EosPcsaft::preparefugacity_eos";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    numberDensity_ = eta_ / zeta3t_;
    Scalar mu[NC];
    potentials(T_, numberDensity_, false, mu, ares_);
    const Scalar Z = P_ * 1e-30 / (numberDensity_ * kB_ * T_);
    const Scalar common = Z - 1.0 - log(Z);
    // The caller's vector has one element per component of the list, which
    // the phase model keeps within the tables' capacity.
    const int count = std::min({NCOMPONENTS, ncomp, static_cast<int>(lnphi.size())});
    for (int k = 0; k < count; ++k)
      lnphi[static_cast<std::size_t>(k)] = Value(common + mu[k], units::adimensional);
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

} // namespace Phase
