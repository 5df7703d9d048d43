#include "vurex/phases/EosPcsaft.h"

#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/phases/PcsaftUniversal.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <tuple>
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

// The variable of direction k at the value a, a constant if k is negative or
// beyond N.
template <int N>
Vurex::Dual<double, N> variableOrConstant(double a, int k) {
  using Number = Vurex::Dual<double, N>;
  return k >= 0 && k < N ? Number::variable(a, k) : Number(a);
}

} // namespace

EosPcsaft::EosPcsaft() = default;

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

// T and rho are the hyper-dual variables 0 and 1, every variable also a
// direction of the inner dual number, so that each derivative up to second
// order in (T, rho) carries its gradient in (T, rho, x): the third
// derivatives that the slopes of P and Cp need, and the mixed second
// derivatives by T or rho and a fraction. The fractions stay at the inner
// level, where what depends on them alone costs a first-order dual's arithmetic.
template <int N>
const EosPcsaft::ThermalMixture<N>& EosPcsaft::thermalMixture(double T) {
  ThermalMixture<N>& mix = std::get<ThermalMixture<N>>(thermalMixtures_);
  if (thermalDirections_ == N && thermalT_ == T) return mix;
  using Inner = Vurex::Dual<double, N>;
  Inner x[NC];
  for (int i = 0; i < ncomp; ++i)
    x[i] = variableOrConstant<N>(x_[i].value(), directionX + i);
  Vurex::Hyperdual<Inner, 1> Tn(variableOrConstant<N>(T, directionT));
  Tn[0] = Inner(1.0);
  energy_.mixture(Tn, x, mix);
  thermalDirections_ = N;
  thermalT_ = T;
  return mix;
}

const PcsaftHelmholtz::Mixture<double, double>& EosPcsaft::plainMixture() {
  if (plainMixtureValid_) return plainMixture_;
  double x[NC];
  for (int i = 0; i < ncomp; ++i)
    x[i] = x_[i].value();
  energy_.mixture(T_.value(), x, plainMixture_);
  plainMixtureValid_ = true;
  return plainMixture_;
}

template <int N>
void EosPcsaft::evaluateEnergy(double T, double rho) {
  using Inner = Vurex::Dual<double, N>;
  using Number = Vurex::Hyperdual<Inner, 2>;
  Number rhoN(variableOrConstant<N>(rho, directionRho));
  rhoN[1] = Inner(1.0);
  const Number a = energy_(rhoN, thermalMixture<N>(T));
  const auto widen = [](const Inner& y) { return Vurex::widened<Gradient>(y); };
  EnergyDerivatives& e = energyAt_;
  e.a = widen(a.value());
  e.aT = widen(a[0]);
  e.aRho = widen(a[1]);
  e.aTT = widen(a.hessian(0, 0));
  e.aTRho = widen(a.hessian(0, 1));
  e.aRhoRho = widen(a.hessian(1, 1));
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
    bool same = !energy_.load() && T_.value() == T.value();
    T_ = T.scalar();
    for (int i = 0; i < ncomp; ++i) {
      const Scalar& xi = x[static_cast<std::size_t>(i)].scalar();
      same = same && x_[i].value() == xi.value();
      x_[i] = xi;
      VUREX_TRACE(verbosity_, 4, self, "x[" << i << "] = " << x_[i].value());
    }
    if (!same) {
      energyAt_.valid = false;
      secondOrder_.valid = false;
      plainMixtureValid_ = false;
      thermalDirections_ = -1;
    }
    // zeta3t_ from the mixture that the next evaluations at T_ share.
    zeta3t_ = withDirections([&](auto directions) {
      constexpr int N = decltype(directions)::value;
      if constexpr (N == 0) {
        return Scalar(plainMixture().zetat[3]);
      } else {
        const Vurex::Dual<double, N>& packing = thermalMixture<N>(T_.value()).zetat[3].value();
        return toSolver(Vurex::widened<Gradient>(packing), T_, Scalar());
      }
    });
  });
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
  using Number = Vurex::Hyperdual<double, 1>;
  const double T = T_.value();
  const Number a = energy_(Number::variable(rho, 0), plainMixture());
  P = pressureOf(T, rho, a[0]);
  dPdrho = densitySlopeOf(T, rho, a[0], a.hessian(0, 0));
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

const EosPcsaft::EnergyDerivatives& EosPcsaft::energyWithEveryDirection(double T, double beta,
                                                                        Gradient& rho) {
  withEveryVariable([&](auto directions) {
    constexpr int N = decltype(directions)::value;
    // The number density as the packing fraction over zeta3t(T, x).
    const Gradient packing = Vurex::widened<Gradient>(thermalMixture<N>(T).zetat[3].value());
    rho = Gradient::variable(beta, directionRho) / packing;
    EnergyDerivatives& e = energyAt_;
    if (e.valid && e.T == T && e.rho == rho.value() && e.directions == N) return;
    evaluateEnergy<N>(T, rho.value());
    e.valid = true;
    e.T = T;
    e.rho = rho.value();
    e.directions = N;
  });
  return energyAt_;
}

EosPcsaft::Gradient EosPcsaft::byPackingFraction(const Gradient& y, const Gradient& rho) {
  Gradient r(y.value());
  for (int k = 0; k < maxDirections; ++k)
    r[k] = (k == directionRho ? 0.0 : y[k]) + y[directionRho] * rho[k];
  return r;
}

bool EosPcsaft::energyPartials(double T, double beta, EnergyPartials& out) {
  if (T != T_.value()) return false;
  Gradient rho;
  const EnergyDerivatives& e = energyWithEveryDirection(T, beta, rho);
  const Gradient Tv = Gradient::variable(T, directionT);
  const Gradient rhoV = Gradient::variable(rho.value(), directionRho);
  // The amounts' sum, which helmholtz and dpdv take as sumx.
  Gradient sumx(0.0);
  for (int i = 0; i < ncomp; ++i)
    sumx += Gradient::variable(x_[i].value(), directionX + i);
  out.a = sumx * byPackingFraction(e.a, rho);
  out.aT = sumx * byPackingFraction(e.aT, rho);
  out.aTT = sumx * byPackingFraction(e.aTT, rho);
  out.dPdT = byPackingFraction(temperatureSlopeOf(Tv, rhoV, e.aRho, e.aTRho), rho);
  const Gradient dPdrho =
      byPackingFraction(densitySlopeOf(Tv, rhoV, e.aRho, e.aRhoRho) * perKmol_, rho);
  const Gradient rhoMolar = rho / perKmol_;
  out.dPdV = -dPdrho * rhoMolar * rhoMolar / sumx;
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
    const double mi = energy_.segments(i);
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

template <int M, bool secondOrder>
void EosPcsaft::compositionDerivatives(double T, double rho, double& a, double* ax,
                                       double (*axx)[NC]) const {
  using Number =
      std::conditional_t<secondOrder, Vurex::Hyperdual<double, M>, Vurex::Dual<double, M>>;
  Number x[NC];
  for (int i = 0; i < ncomp; ++i)
    x[i] = Number::variable(x_[i].value(), i);
  const Number e = energy_(T, rho, x);
  a = e.value();
  for (int k = 0; k < ncomp; ++k) {
    ax[k] = e[k];
    if constexpr (secondOrder)
      for (int j = 0; j < ncomp; ++j)
        axx[k][j] = e.hessian(k, j);
  }
}

template <bool secondOrder>
void EosPcsaft::fractionDerivatives(double T, double rho, double& a, double* ax,
                                    double (*axx)[NC]) const {
  if (ncomp <= 2)
    compositionDerivatives<2, secondOrder>(T, rho, a, ax, axx);
  else if (ncomp <= 5)
    compositionDerivatives<5, secondOrder>(T, rho, a, ax, axx);
  else
    compositionDerivatives<NC, secondOrder>(T, rho, a, ax, axx);
}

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
  if (secondOrder)
    fractionDerivatives<true>(T, rho, a, ax, axx);
  else
    fractionDerivatives<false>(T, rho, a, ax, axx);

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
