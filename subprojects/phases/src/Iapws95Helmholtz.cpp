#include "vurex/phases/Iapws95Helmholtz.h"

#include "Iapws95Tables.h"

#include "vurex/value/Dual.h"

#include <array>
#include <cmath>
#include <iterator>

namespace Phase {

namespace {

using namespace iapws95_tables;

static_assert(std::size(ideal) == 8 && std::size(polynomial) + std::size(exponential) +
                                               std::size(gaussian) + std::size(nonanalytic) ==
                                           Iapws95Helmholtz::termCount);

constexpr bool wholeExponentsValid = [] {
  for (const PolynomialTerm& term : polynomial)
    if (term.d < 1) return false;
  for (const ExponentialTerm& term : exponential)
    if (term.d < 1 || term.c < 1 || term.t < 0) return false;
  for (const GaussianTerm& term : gaussian)
    if (term.d < 1 || term.t < 0) return false;
  return true;
}();
static_assert(wholeExponentsValid, "the power tables hold non-negative exponents only");

// The c of exp(-delta^c) that some exponential term uses.
constexpr auto usedC = [] {
  std::array<bool, maxExponentialC + 1> used{};
  for (const ExponentialTerm& term : exponential)
    used[static_cast<std::size_t>(term.c)] = true;
  return used;
}();

// A function of one variable with its first and second derivatives: x.value()
// holds the value and the first derivative, x[0][0] the second.
using OneVariable = Vurex::Dual2<1>;

// The number of value v, first derivative d1 and second derivative d2.
OneVariable oneVariable(double v, double d1, double d2) {
  OneVariable x{Vurex::Dual<double, 1>(v)};
  x.value()[0] = d1;
  x[0] = Vurex::Dual<double, 1>(d1);
  x[0][0] = d2;
  return x;
}

// x^e for a constant e, formed as x^(e-2) x x; at
// x = 0 the value 0^e without slope.
OneVariable realPower(double x, double e) {
  if (x == 0.0) return oneVariable(std::pow(0.0, e), 0.0, 0.0);
  const double q = std::pow(x, e - 2.0);
  return oneVariable(q * x * x, e * q * x, e * (e - 1.0) * q);
}

// The polynomial terms' exponents of tau are multiples of 1/8 within
// [-1, 1]: their powers come from one eighth root, not a power each.
constexpr bool eighthExponents = [] {
  for (const PolynomialTerm& term : polynomial) {
    const double k = 8.0 * term.t;
    if (k != static_cast<double>(static_cast<int>(k)) || k < -8.0 || k > 8.0) return false;
  }
  return true;
}();
static_assert(eighthExponents, "the polynomial exponents of tau are eighths");

// x^(k/8) for k = -8..8 with its first and second derivatives, for x > 0.
class EighthPowers {
 public:
  explicit EighthPowers(double x) : inverse_(1.0 / x) {
    const double s = std::sqrt(x);
    const double q = std::sqrt(s);
    const double r = std::sqrt(q);
    const double up[9] = {1.0, r, q, q * r, s, s * r, s * q, s * q * r, x};
    for (int k = 0; k <= 8; ++k) {
      p_[8 + k] = up[k];
      p_[8 - k] = 1.0 / up[k];
    }
  }
  OneVariable operator()(double e) const {
    const double v = p_[8 + static_cast<int>(8.0 * e)];
    return oneVariable(v, e * v * inverse_, e * (e - 1.0) * v * (inverse_ * inverse_));
  }

 private:
  double inverse_;
  double p_[17];
};

// exp(-k (x - x0)^2)
OneVariable bell(double x, double k, double x0) {
  const double u = x - x0;
  const double g = std::exp(-k * (u * u));
  return oneVariable(g, -2.0 * k * u * g, (4.0 * k * k * (u * u) - 2.0 * k) * g);
}

// The whole powers x^0 .. x^N of one variable, built once per evaluation.
template <int N>
class WholePowers {
 public:
  explicit WholePowers(double x) : zero_(x == 0.0) {
    p_[0] = 1.0;
    for (int k = 1; k <= N; ++k)
      p_[k] = p_[k - 1] * x;
  }
  // x^k, 0 <= k <= N; at x = 0 the value 0^k without slope.
  OneVariable operator()(int k) const {
    if (zero_) return oneVariable(p_[k], 0.0, 0.0);
    return oneVariable(p_[k], k > 0 ? k * p_[k - 1] : 0.0, k > 1 ? k * (k - 1) * p_[k - 2] : 0.0);
  }

 private:
  double p_[N + 1];
  bool zero_;
};

// n a(delta) b(tau) into the sum.
void addSeparable(HelmholtzPartials& sum, double n, const OneVariable& a, const OneVariable& b) {
  const double v = n * a.value().value();
  const double d1 = n * a.value()[0];
  const double bv = b.value().value();
  const double b1 = b.value()[0];
  sum.value += v * bv;
  sum.delta += d1 * bv;
  sum.tau += v * b1;
  sum.deltaDelta += n * a[0][0] * bv;
  sum.deltaTau += d1 * b1;
  sum.tauTau += v * b[0][0];
}

// ---- the non-analytic terms: functions of both variables -------------------------------

// x^e for a constant e; at x = 0 the value 0^e without slope.
template <class X>
X power(const X& x, double e) {
  using std::pow;
  if (Vurex::valueOf(x) == 0.0) return X(std::pow(0.0, e));
  return pow(x, e);
}

// n Delta^b delta psi with Delta = theta^2 + B ((delta - 1)^2)^a,
// theta = (1 - tau) + A ((delta - 1)^2)^(1 / (2 beta)) and
// psi = exp(-C (delta - 1)^2 - D (tau - 1)^2), on any number.
template <class X>
X nonanalyticTerm(const NonanalyticTerm& term, const X& delta, const X& tau) {
  using std::exp;
  const X x = delta - 1.0;
  const X y = tau - 1.0;
  const X x2 = x * x;
  const X theta = (1.0 - tau) + term.A * power(x2, 1.0 / (2.0 * term.beta));
  const X distance = theta * theta + term.B * power(x2, term.a);
  const X psi = exp(-static_cast<double>(term.C) * x2 + -static_cast<double>(term.D) * (y * y));
  return term.n * (power(distance, term.b) * delta * psi);
}

void add(HelmholtzPartials& sum, const Vurex::Dual2<2>& term) {
  sum.value += term.value().value();
  sum.delta += term.value()[0];
  sum.tau += term.value()[1];
  sum.deltaDelta += term[0][0];
  sum.deltaTau += term[0][1];
  sum.tauTau += term[1][1];
}

// n Delta^b delta psi with its partials in closed form (the derivatives of
// the release's table of them); at delta = 1, where the powers of
// (delta - 1)^2 have no slope, on dual numbers as above.
void addNonanalytic(HelmholtzPartials& sum, const NonanalyticTerm& term, double delta, double tau) {
  const double x = delta - 1.0;
  const double x2 = x * x;
  if (x2 == 0.0) {
    add(sum, nonanalyticTerm(term, Vurex::variable2<2>(delta, 0), Vurex::variable2<2>(tau, 1)));
    return;
  }
  const double y = tau - 1.0;
  const double C = term.C;
  const double D = term.D;
  const double psi = std::exp(-C * x2 + -D * (y * y));
  if (psi == 0.0) return; // every partial has the factor psi
  const double psiDelta = -2.0 * C * x * psi;
  const double psiDeltaDelta = (2.0 * C * x2 - 1.0) * 2.0 * C * psi;
  const double psiTau = -2.0 * D * y * psi;
  const double psiTauTau = (2.0 * D * (y * y) - 1.0) * 2.0 * D * psi;
  const double psiDeltaTau = 4.0 * C * D * x * y * psi;

  const double e = 1.0 / (2.0 * term.beta);
  const double x2e1 = std::pow(x2, e - 1.0);      // ((delta - 1)^2)^(e - 1)
  const double x2a1 = std::pow(x2, term.a - 1.0); // ((delta - 1)^2)^(a - 1)
  const double theta = (1.0 - tau) + term.A * (x2e1 * x2);
  const double Delta = theta * theta + term.B * (x2a1 * x2);
  const double DeltaDelta =
      x * (term.A * theta * (2.0 / term.beta) * x2e1 + 2.0 * term.B * term.a * x2a1);
  const double DeltaDeltaDelta =
      DeltaDelta / x + x2 * (4.0 * term.B * term.a * (term.a - 1.0) * (x2a1 / x2) +
                             2.0 * (term.A * term.A) / (term.beta * term.beta) * (x2e1 * x2e1) +
                             term.A * theta * (4.0 / term.beta) * (e - 1.0) * (x2e1 / x2));

  const double b = term.b;
  const double Db = std::pow(Delta, b); // Delta^b
  const double Db1 = Db / Delta;        // Delta^(b - 1)
  const double Db2 = Db1 / Delta;       // Delta^(b - 2)
  const double DbDelta = b * Db1 * DeltaDelta;
  const double DbDeltaDelta =
      b * (Db1 * DeltaDeltaDelta + (b - 1.0) * Db2 * DeltaDelta * DeltaDelta);
  const double DbTau = -2.0 * theta * b * Db1;
  const double DbTauTau = 2.0 * b * Db1 + 4.0 * (theta * theta) * b * (b - 1.0) * Db2;
  const double DbDeltaTau = -term.A * b * (2.0 / term.beta) * Db1 * x * x2e1 -
                            2.0 * theta * b * (b - 1.0) * Db2 * DeltaDelta;

  const double n = term.n;
  const double psiWithDelta = psi + delta * psiDelta; // d(delta psi)/d delta
  sum.value += n * (Db * delta * psi);
  sum.delta += n * (Db * psiWithDelta + DbDelta * delta * psi);
  sum.deltaDelta += n * (Db * (2.0 * psiDelta + delta * psiDeltaDelta) +
                         2.0 * DbDelta * psiWithDelta + DbDeltaDelta * delta * psi);
  sum.tau += n * delta * (DbTau * psi + Db * psiTau);
  sum.tauTau += n * delta * (DbTauTau * psi + 2.0 * DbTau * psiTau + Db * psiTauTau);
  sum.deltaTau += n * (Db * (psiTau + delta * psiDeltaTau) + delta * DbDelta * psiTau +
                       DbTau * psiWithDelta + DbDeltaTau * delta * psi);
}

bool inRange(int i, int first, int last) {
  return first <= i && i <= last;
}

} // namespace

HelmholtzPartials Iapws95Helmholtz::ideal(double delta, double tau) {
  const auto& terms = iapws95_tables::ideal;
  // The five ln(1 - exp(-gamma tau)) terms first, then the rest.
  double logs = 0.0;
  double logsTau = 0.0;
  double logsTauTau = 0.0;
  for (int i = 3; i < 8; ++i) {
    const IdealTerm& term = terms[i];
    const double e = std::exp(-term.gamma0 * tau);
    const double oneMinusE = 1.0 - e;
    const double slope = term.gamma0 * e / oneMinusE;
    logs += term.n0 * std::log(oneMinusE);
    logsTau += term.n0 * slope;
    logsTauTau -= term.n0 * slope * term.gamma0 / oneMinusE;
  }
  const double n1 = terms[0].n0;
  const double n2 = terms[1].n0;
  const double n3 = terms[2].n0;
  HelmholtzPartials phi;
  phi.value = ((std::log(delta) + n1) + n2 * tau) + n3 * std::log(tau) + logs;
  phi.delta = 1.0 / delta;
  phi.tau = n2 + n3 / tau + logsTau;
  phi.deltaDelta = -1.0 / (delta * delta);
  phi.deltaTau = 0.0;
  phi.tauTau = -n3 / (tau * tau) + logsTauTau;
  return phi;
}

HelmholtzPartials Iapws95Helmholtz::residual(double delta, double tau) {
  return residualTerms(delta, tau, 1, termCount);
}

HelmholtzPartials Iapws95Helmholtz::residualTerms(double delta, double tau, int first, int last) {
  const WholePowers<maxDeltaExponent> deltaPower(delta);
  const WholePowers<maxTauExponent> tauPower(tau);
  HelmholtzPartials phi;

  if (tau > 0.0) {
    const EighthPowers eighths(tau);
    for (const PolynomialTerm& term : polynomial)
      if (inRange(term.i, first, last))
        addSeparable(phi, term.n, deltaPower(term.d), eighths(term.t));
  } else {
    for (const PolynomialTerm& term : polynomial)
      if (inRange(term.i, first, last))
        addSeparable(phi, term.n, deltaPower(term.d), realPower(tau, term.t));
  }

  // exp(-delta^c) with its derivatives, once per c in use.
  OneVariable decay[maxExponentialC + 1];
  for (int c = 1; c <= maxExponentialC; ++c)
    if (usedC[static_cast<std::size_t>(c)]) decay[c] = exp(-deltaPower(c));
  for (const ExponentialTerm& term : exponential)
    if (inRange(term.i, first, last))
      addSeparable(phi, term.n, deltaPower(term.d) * decay[term.c], tauPower(term.t));

  for (const GaussianTerm& term : gaussian)
    if (inRange(term.i, first, last))
      addSeparable(phi, term.n, deltaPower(term.d) * bell(delta, term.alpha, term.epsilon),
                   tauPower(term.t) * bell(tau, term.beta, term.gamma));

  for (const NonanalyticTerm& term : nonanalytic)
    if (inRange(term.i, first, last)) addNonanalytic(phi, term, delta, tau);
  return phi;
}

} // namespace Phase
