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

// The variable of dual direction `inner` (none if negative or beyond N), of
// the middle direction `middle` and of the outer direction `outer` (none if
// negative). Seeded with the same direction at both outer levels the nesting
// carries the second derivatives along it (as Vurex::variable2 does); seeded
// with T at both and rho at the middle only it carries a_TT and a_Trho.
template <int N, int KM, int KO>
Vurex::Dual<Vurex::Dual<Vurex::Dual<double, N>, KM>, KO> seed(double a, int inner, int middle,
                                                              int outer) {
  using Inner = Vurex::Dual<double, N>;
  using Middle = Vurex::Dual<Inner, KM>;
  using Outer = Vurex::Dual<Middle, KO>;
  Middle m(variableOrConstant<N>(a, inner));
  if (middle >= 0) m[middle] = Inner(1.0);
  Outer x(m);
  if (outer >= 0) x[outer] = Middle(Inner(1.0));
  return x;
}

} // namespace

EosPcsaft::EosPcsaft() = default;

EosPcsaft::~EosPcsaft() = default;

template <class F>
decltype(auto) EosPcsaft::withDirections(F&& f, bool withoutSolver) const {
  const int count = directionX + ncomp;
  if (getNumdir() == 0 && !withoutSolver) return f(std::integral_constant<int, 0>{});
  if (count <= 4) return f(std::integral_constant<int, 4>{});
  if (count <= 7) return f(std::integral_constant<int, 7>{});
  return f(std::integral_constant<int, directionX + NC>{});
}

template <int N>
Scalar EosPcsaft::toSolver(const Vurex::Dual<double, N>& y, const Scalar& T,
                           const Scalar& rho) const {
  if constexpr (N == 0) {
    return Scalar(y.value());
  } else {
    const Scalar* inputs[directionX + NC] = {&T, &rho};
    for (int i = 0; i < ncomp; ++i)
      inputs[directionX + i] = &x_[i];
    return chainRule(y.value(), &y[0], inputs, directionX + ncomp);
  }
}

// The fractions carry first derivatives only: they stay at the inner level.
template <int N, class Temperature, class Density>
auto EosPcsaft::energyOf(const Temperature& T, const Density& rho) const {
  Vurex::Dual<double, N> x[NC];
  for (int i = 0; i < ncomp; ++i)
    x[i] = variableOrConstant<N>(x_[i].value(), directionX + i);
  return energy_(T, rho, x);
}

template <int N, int KM, int KO>
EosPcsaft::Nested<N, KM, KO> EosPcsaft::energyAt(double T, double rho, const int (&middle)[2],
                                                 const int (&outer)[2]) const {
  return energyOf<N>(seed<N, KM, KO>(T, directionT, middle[directionT], outer[directionT]),
                     seed<N, KM, KO>(rho, directionRho, middle[directionRho], outer[directionRho]));
}

template <int N>
EosPcsaft::Nested<N, 1, 1> EosPcsaft::densityEnergy(double T, double rho) const {
  return energyOf<N>(variableOrConstant<N>(T, directionT), seed<N, 1, 1>(rho, directionRho, 0, 0));
}

template <int N>
EosPcsaft::Nested<N, 2, 1> EosPcsaft::temperatureEnergy(double T, double rho) const {
  Vurex::Dual<Vurex::Dual<double, N>, 2> r(variableOrConstant<N>(rho, directionRho));
  r[1] = Vurex::Dual<double, N>(1.0);
  return energyOf<N>(seed<N, 2, 1>(T, directionT, 0, 0), r);
}

// ---- temperature and composition ---------------------------------------------------------

void EosPcsaft::precompute(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::EosPcsaft::precompute";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with T = " << T << " ncomp = " << ncomp);
    T_ = T.scalar();
    for (int i = 0; i < ncomp; ++i) {
      x_[i] = x[static_cast<std::size_t>(i)].scalar();
      VUREX_TRACE(verbosity_, 4, self, "x[" << i << "] = " << x_[i].value());
    }
    energy_.load();
    zeta3t_ = withDirections([&](auto directions) {
      constexpr int N = decltype(directions)::value;
      using Number = Vurex::Dual<double, N>;
      Number fractions[NC];
      for (int i = 0; i < ncomp; ++i)
        fractions[i] = variableOrConstant<N>(x_[i].value(), directionX + i);
      const Number Tn = variableOrConstant<N>(T_.value(), directionT);
      return toSolver(energy_.packingPerDensity(Tn, fractions), T_, Scalar());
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
template <int N>
void EosPcsaft::pressureTerms() {
  using Number = Vurex::Dual<double, N>;
  const Nested<N, 1, 1> a = densityEnergy<N>(T_.value(), numberDensity_.value());
  const Number& aRho = a.value()[0];
  const Number& aRhoRho = a[0][0];
  const Number T = variableOrConstant<N>(T_.value(), directionT);
  const Number rho = variableOrConstant<N>(numberDensity_.value(), directionRho);
  P_ = toSolver(pressureOf(T, rho, aRho), T_, numberDensity_);
  dPdeta_ = toSolver(densitySlopeOf(T, rho, aRho, aRhoRho), T_, numberDensity_) / zeta3t_;
}

Scalar EosPcsaft::compressibility() {
  numberDensity_ = eta_ / zeta3t_;
  withDirections([&](auto directions) { pressureTerms<decltype(directions)::value>(); });
  return P_ * 1e-30 / (numberDensity_ * kB_ * T_);
}

void EosPcsaft::calculatePressureEos_(const Value& T, const Vector& x, const Value&, int,
                                      Value& result) {
  constexpr const char* self = "Phase::EosPcsaft::calculatePressureEos_";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered with beta_ = " << beta_);
    precompute(T, x);
    result = pressure(beta_);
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
  ares_ = withDirections([&](auto directions) {
    constexpr int N = decltype(directions)::value;
    return toSolver(
        energyAt<N, 0, 0>(T_.value(), numberDensity_.value(), {-1, -1}, {-1, -1}).value().value(),
        T_, numberDensity_);
  });
}

// With a = a_res at (T, rho) and its derivatives at constant rho and T:
//   s_res = -R (T a_T + a) + R ln Z,  h_res = -R T^2 a_T + P / rho - R T,
//   cp_res = -R T (T a_TT + 2 a_T) + T (dP/dT)^2 / (rho^2 dP/drho) - R,
// with dP/dT = rho k (1 + rho a_rho + T rho a_Trho), dP/drho that of the last
// pressure and Z = P / (rho R T) of the pressure given.
template <int N>
void EosPcsaft::residuals(const Value& P, const Value& sumx) {
  using Number = Vurex::Dual<double, N>;
  const Nested<N, 2, 1> a = temperatureEnergy<N>(T_.value(), numberDensity_.value());
  const Number& aT = a.value()[0];
  const Number& aRho = a.value()[1];
  const Number& aTT = a[0][0];
  const Number& aTRho = a[0][1];
  const Number T = variableOrConstant<N>(T_.value(), directionT);
  const Number rho = variableOrConstant<N>(numberDensity_.value(), directionRho);
  const double R = kB_ * NA_ * 1000.0; // J/(kmol K)
  const Number dPdT = temperatureSlopeOf(T, rho, aRho, aTRho);
  const Number sVolume = -R * (T * aT + a.value().value());
  const Number hTemperature = -R * T * (T * aT + 1.0);
  const Number cpTemperature = -R * T * (T * aTT + 2.0 * aT) - R;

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
}

void EosPcsaft::calculateResiduals(const Value& P, const Value&, const Value& sumx) {
  constexpr const char* self = "Phase::EosPcsaft::calculateResiduals";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    numberDensity_ = eta_ / zeta3t_;
    withDirections([&](auto directions) { residuals<decltype(directions)::value>(P, sumx); });
    VUREX_TRACE(verbosity_, 4, self,
                "sResidual_ = " << sResidual_ << " hResidual_ = " << hResidual_);
  });
}

// ---- the interface's slopes and Helmholtz energy at a given T and beta -------------------------

Value EosPcsaft::dpdv(const Value& T, const Value& beta, const Value& sumx) {
  const Scalar rho = beta.scalar() / zeta3t_;
  // V = sumx / rho_molar: dP/dV = -dP/drho_molar rho_molar^2 / sumx.
  const Scalar dPdrho = withDirections([&](auto directions) {
    constexpr int N = decltype(directions)::value;
    using Number = Vurex::Dual<double, N>;
    const Nested<N, 1, 1> a = densityEnergy<N>(T.value(), rho.value());
    const Number Tn = variableOrConstant<N>(T.value(), directionT);
    const Number r = variableOrConstant<N>(rho.value(), directionRho);
    return toSolver(densitySlopeOf(Tn, r, a.value()[0], a[0][0]) * perKmol_, T.scalar(), rho);
  });
  const Value rhoMolar(rho / perKmol_, units::molarDensity);
  return -Value(dPdrho, units::molarEnthalpy) * rhoMolar * rhoMolar / sumx;
}

Value EosPcsaft::dpdT(const Value& T, const Value& beta, const Value&) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const Scalar dPdT = withDirections([&](auto directions) {
    constexpr int N = decltype(directions)::value;
    using Number = Vurex::Dual<double, N>;
    const Nested<N, 2, 1> a = temperatureEnergy<N>(T.value(), rho.value());
    const Number Tn = variableOrConstant<N>(T.value(), directionT);
    const Number r = variableOrConstant<N>(rho.value(), directionRho);
    return toSolver(temperatureSlopeOf(Tn, r, a.value()[1], a[0][1]), T.scalar(), rho);
  });
  return Value(dPdT, units::pressurePerKelvin);
}

Value EosPcsaft::helmholtz(const Value& sumx, const Value& T, const Value& beta) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const Scalar a = withDirections([&](auto directions) {
    constexpr int N = decltype(directions)::value;
    return toSolver(energyAt<N, 0, 0>(T.value(), rho.value(), {-1, -1}, {-1, -1}).value().value(),
                    T.scalar(), rho);
  });
  return sumx * Value(a, units::adimensional);
}

Value EosPcsaft::helmholtzT(const Value& sumx, const Value& T, const Value& beta) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const Scalar aT = withDirections([&](auto directions) {
    constexpr int N = decltype(directions)::value;
    return toSolver(energyAt<N, 1, 1>(T.value(), rho.value(), {0, -1}, {0, -1}).value()[0],
                    T.scalar(), rho);
  });
  return sumx * Value(aT, units::perKelvin);
}

Value EosPcsaft::helmholtzT2(const Value& sumx, const Value& T, const Value& beta) {
  const Scalar rho = beta.scalar() / zeta3t_;
  const Scalar aTT = withDirections([&](auto directions) {
    constexpr int N = decltype(directions)::value;
    return toSolver(energyAt<N, 1, 1>(T.value(), rho.value(), {0, -1}, {0, -1})[0][0], T.scalar(),
                    rho);
  });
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
// derivatives of a_res by the fractions and everything; without solver
// directions the first suffice.
template <int N>
void EosPcsaft::potentialsOver(const Scalar& Tsolver, const Scalar& rhoSolver, bool densityTerm,
                               Scalar* mu, Scalar& a0) const {
  const double T = Tsolver.value(), rho = rhoSolver.value();
  if (getNumdir() == 0) {
    using Number = Vurex::Dual<double, N>;
    Number x[NC];
    for (int i = 0; i < ncomp; ++i)
      x[i] = Number::variable(x_[i].value(), directionX + i);
    const Number a = energy_(Number(T), Number::variable(rho, directionRho), x);
    a0 = Scalar(a.value());
    double base = a.value() + (densityTerm ? rho * a[directionRho] : 0.0);
    for (int j = 0; j < ncomp; ++j)
      base -= x_[j].value() * a[directionX + j];
    for (int k = 0; k < ncomp; ++k)
      mu[k] = Scalar(base + a[directionX + k]);
    return;
  }
  // Second order in the fractions only: the outer directions are the x_k.
  constexpr int M = N - directionX;
  using Inner = Vurex::Dual<double, N>;
  using Number = Vurex::Dual<Inner, M>;
  Number x[NC];
  for (int i = 0; i < ncomp; ++i) {
    x[i] = Number(Inner::variable(x_[i].value(), directionX + i));
    x[i][i] = Inner(1.0);
  }
  // T and rho carry first derivatives only: they stay at the inner level.
  const Number a = energy_(Inner::variable(T, directionT), Inner::variable(rho, directionRho), x);
  a0 = toSolver(a.value(), Tsolver, rhoSolver);
  Inner base = a.value();
  if (densityTerm) {
    const Nested<N, 1, 1> slope = densityEnergy<N>(T, rho);
    base += Inner::variable(rho, directionRho) * slope.value()[0];
  }
  for (int j = 0; j < ncomp; ++j)
    base -= x[j].value() * a[j];
  for (int k = 0; k < ncomp; ++k)
    mu[k] = toSolver(Inner(base + a[k]), Tsolver, rhoSolver);
}

void EosPcsaft::potentials(const Scalar& T, const Scalar& rho, bool densityTerm, Scalar* mu,
                           Scalar& a) const {
  withDirections(
      [&](auto directions) {
        constexpr int N = decltype(directions)::value;
        if constexpr (N > 0) potentialsOver<N>(T, rho, densityTerm, mu, a);
      },
      true);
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
