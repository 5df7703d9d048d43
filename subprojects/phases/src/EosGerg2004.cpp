#include "vurex/phases/EosGerg2004.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/value/Value.h"

namespace Phase {

using Vurex::Value;

namespace {

constexpr const char* qinitName = "Phase::EosGerg2004::Qinit";

// The gas constant of the pressure, J/(kmol K), and the factor R*/R of the
// ideal-gas part (R* = 8.31451 J/(mol K) of the fitted equations).
constexpr double gasConstant = 8314.472;
constexpr double idealGasFactor = 8.31451 / 8.314472;

const Gerg2004PureFluid& fluid(int i) {
  return Gerg2004Data::pure_[i];
}

// The sum of the 18 mole numbers, zero, negative or positive alike.
DERIV totalAmount(const EosGerg2004::Amounts& n) {
  DERIV total;
  for (const DERIV& ni : n)
    total += ni;
  return total;
}

// The two-fluid factor 2 x_i x_j beta gamma (x_i + x_j) / (beta^2 x_i + x_j)
// of the reducing functions, on dimensioned or on gradient fractions.
template <class X>
X pairFactor(const X& xi, const X& xj, double beta, double gamma) {
  return 2.0 * xi * xj * beta * gamma * (xi + xj) / (beta * beta * xi + xj);
}

} // namespace

EosGerg2004::EosGerg2004() = default;

EosGerg2004::~EosGerg2004() = default;

void EosGerg2004::Qinit(GenericActive<double> rho, GenericActive<double> T, const Vector& x) {
  VUREX_TRACE(verbosity_, 3, qinitName, "Entered");
  Vurex::Utility::withCallerTrail(qinitName, [&] {
    sumx_ = 0.0;
    VUREX_TRACE(verbosity_, 4, qinitName, "Sum x");
    for (std::size_t i = 0; i < Gerg2004Data::NC; ++i)
      sumx_ += x[i].scalar();
    delta_ = rho / reducingDensity(x);
    tau_ = reducingTemperature(x) / T;

    VUREX_TRACE(verbosity_, 4, qinitName, "DERIV_grad(aV)");
    aV = DERIV(1.0 / rho);
    aV[0] = 1.0;
    VUREX_TRACE(verbosity_, 4, qinitName, "DERIV_grad(aT)");
    aT = DERIV(T);
    aT[1] = 1.0;
    VUREX_TRACE(verbosity_, 4, qinitName, "DERIV_grad(an)");
    for (int i = 0; i < Gerg2004Data::NC; ++i) {
      DERIV& ni = an[static_cast<std::size_t>(i)];
      ni = DERIV(x[static_cast<std::size_t>(i)].scalar());
      VUREX_TRACE(verbosity_, 4, qinitName, "DERIV_grad(an[" << i << "])");
      ni[2 + i] = 1.0;
    }

    alpha0n_ = alpha0Total(aV, aT, an);
    alpharn_ = alpharTotal(aV, aT, an);
    // p = -dA/dV with A = n R T (alpha0 + alphar).
    pressure_ = -(alpha0n_[0] + alpharn_[0]) * gasConstant * T;
    temperature_ = T;
    density_ = rho;
    Z_ = pressure_ / (rho * gasConstant * T);
  });
}

// ---- reducing functions --------------------------------------------------------------
// Single fluids first, then the pairs by i, and by j within one i; a fluid
// enters only with a fraction above 0.

namespace {

// The sum both reducing functions share, over the fluids present (fraction
// above 0): Σ_i pure(x_i², i) + Σ_{i<j} pair(pairFactor(x_i, x_j, β, γ), p),
// with β and γ from columns `column` and `column + 1` of the pair's reducing
// row (0 for the density, 2 for the temperature). X is Value or DERIV.
template <class X, class Fractions, class Pure, class Pair>
X reducingSum(const Fractions& x, X sum, int column, Pure pure, Pair pair) {
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const X& xi = x[static_cast<std::size_t>(i)];
    if (xi.value() > 0.0) sum += pure(xi * xi, i);
  }
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const X& xi = x[static_cast<std::size_t>(i)];
    if (!(xi.value() > 0.0)) continue;
    for (int j = i + 1; j < Gerg2004Data::NC; ++j) {
      const X& xj = x[static_cast<std::size_t>(j)];
      if (!(xj.value() > 0.0)) continue;
      const int p = Gerg2004Data::pairIndex(i, j);
      const double* r = Gerg2004Data::reducing_[p];
      sum += pair(pairFactor(xi, xj, r[column], r[column + 1]), p);
    }
  }
  return sum;
}

template <class X, class Fractions>
X reducingTemperatureSum(const Fractions& x, X zero) {
  return reducingSum(
      x, zero, 2, [](const X& xx, int i) { return xx * fluid(i).Tc; },
      [](const X& f, int p) { return f * Gerg2004Data::tcPair_[p]; });
}

// 1/ρr: the reducing density's reciprocal.
template <class X, class Fractions>
X reducingVolumeSum(const Fractions& x, X zero) {
  return reducingSum(
      x, zero, 0, [](const X& xx, int i) { return xx / fluid(i).rhoc; },
      [](const X& f, int p) { return f * (Gerg2004Data::vcPair_[p] / 8.0); });
}

} // namespace

GenericActive<double> EosGerg2004::reducingTemperature(const Vector& x) {
  return reducingTemperatureSum(x, Value(0.0)).scalar();
}

GenericActive<double> EosGerg2004::reducingDensity(const Vector& x) {
  return 1.0 / reducingVolumeSum(x, Value(0.0)).scalar();
}

DERIV EosGerg2004::reducingTemperatureGrad(const Amounts& x) {
  return reducingTemperatureSum(x, DERIV());
}

DERIV EosGerg2004::reducingDensityGrad(const Amounts& x) {
  return 1.0 / reducingVolumeSum(x, DERIV());
}

// ---- ideal-gas part ------------------------------------------------------------------

DERIV EosGerg2004::alpha0Total(const DERIV& V, const DERIV& T, const Amounts& n) {
  const DERIV amount = totalAmount(n);
  Amounts x;
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = n[i] / amount;
  return amount * alpha0Mixture(amount / V, T, x);
}

DERIV EosGerg2004::alpha0Mixture(const DERIV& rho, const DERIV& T, const Amounts& x) {
  DERIV alpha0;
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const DERIV& xi = x[static_cast<std::size_t>(i)];
    if (!(xi.value() > 0.0)) continue;
    alpha0 += xi * (alpha0Pure(rho / fluid(i).rhoc, fluid(i).Tc / T, i) + log(xi));
  }
  return alpha0;
}

DERIV EosGerg2004::alpha0Pure(const DERIV& delta, const DERIV& tau, int i) {
  const double* n0 = fluid(i).idealN;         // n0_1 .. n0_7
  const double* theta0 = fluid(i).idealTheta; // theta0_4 .. theta0_7
  DERIV B = n0[0] + n0[1] * tau + n0[2] * log(tau);
  if (theta0[0] != 0.0) B += n0[3] * log(fabs(sinh(theta0[0] * tau)));
  if (theta0[2] != 0.0) B += n0[5] * log(fabs(sinh(theta0[2] * tau)));
  if (theta0[1] != 0.0) B -= n0[4] * log(cosh(theta0[1] * tau));
  if (theta0[3] != 0.0) B -= n0[6] * log(cosh(theta0[3] * tau));
  // R*/R scales the fitted temperature terms only: ln delta keeps the factor
  // 1, so the ideal gas has Z = 1.
  B *= idealGasFactor;
  return log(delta) + B;
}

// ---- residual part -------------------------------------------------------------------

DERIV EosGerg2004::alpharTotal(const DERIV& V, const DERIV& T, const Amounts& n) {
  const DERIV amount = totalAmount(n);
  Amounts x;
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = n[i] / amount;
  const DERIV rhoReducing = reducingDensityGrad(x);
  const DERIV TReducing = reducingTemperatureGrad(x);
  const DERIV delta = (amount / rhoReducing) / V;
  const DERIV tau = TReducing / T;
  return amount * alpharMixture(delta, tau, x);
}

DERIV EosGerg2004::alpharMixture(const DERIV& delta, const DERIV& tau, const Amounts& x) {
  DERIV alphar;
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const DERIV& xi = x[static_cast<std::size_t>(i)];
    if (!(xi.value() > 0.0)) continue;
    const Gerg2004PureFluid& f = fluid(i);
    alphar += xi * polynomialTerms(f.polTerms.get(), delta, tau, f.KPol);
    alphar += xi * exponentialTerms(f.expTerms.get(), delta, tau, f.KExp);
  }
  for (int i = 0; i < Gerg2004Data::NC; ++i) {
    const DERIV& xi = x[static_cast<std::size_t>(i)];
    if (!(xi.value() > 0.0)) continue;
    for (int j = i + 1; j < Gerg2004Data::NC; ++j) {
      const DERIV& xj = x[static_cast<std::size_t>(j)];
      if (!(xj.value() > 0.0)) continue;
      const Gerg2004Departure& d = Gerg2004Data::departure_[Gerg2004Data::pairIndex(i, j)];
      if (d.KPol != 0)
        alphar += xi * xj * d.F * polynomialTerms(d.polTerms.get(), delta, tau, d.KPol);
      if (d.KExp != 0)
        alphar += xi * xj * d.F * departureExponentialTerms(d.expTerms.get(), delta, tau, d.KExp);
    }
  }
  return alphar;
}

DERIV EosGerg2004::polynomialTerms(const double* terms, const DERIV& delta, const DERIV& tau,
                                   int count) {
  DERIV sum;
  for (int k = 0; k < count; ++k) {
    const double* coefficients = terms + 3 * k;
    const double n = coefficients[0], d = coefficients[1], t = coefficients[2];
    DERIV term = pow(delta, d);
    term *= n;
    term *= pow(tau, t);
    sum += term;
  }
  return sum;
}

DERIV EosGerg2004::exponentialTerms(const double* terms, const DERIV& delta, const DERIV& tau,
                                    int count) {
  DERIV sum;
  for (int k = 0; k < count; ++k) {
    const double* coefficients = terms + 4 * k;
    const double n = coefficients[0], d = coefficients[1], t = coefficients[2], c = coefficients[3];
    DERIV term = pow(delta, d);
    term *= n;
    term *= pow(tau, t);
    term *= exp(-pow(delta, c));
    sum += term;
  }
  return sum;
}

DERIV EosGerg2004::departureExponentialTerms(const double* terms, const DERIV& delta,
                                             const DERIV& tau, int count) {
  DERIV sum;
  for (int k = 0; k < count; ++k) {
    const double* coefficients = terms + 7 * k;
    const double n = coefficients[0], d = coefficients[1], t = coefficients[2];
    const double eta = coefficients[3], epsilon = coefficients[4], beta = coefficients[5],
                 gamma = coefficients[6];
    const DERIV shift = delta - epsilon;
    DERIV term = pow(delta, d);
    term *= n;
    term *= pow(tau, t);
    term *= exp(-eta * (shift * shift) - beta * (delta - gamma));
    sum += term;
  }
  return sum;
}

} // namespace Phase
