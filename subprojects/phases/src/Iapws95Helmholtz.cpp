#include "vurex/phases/Iapws95Helmholtz.h"

#include "Iapws95Tables.h"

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

// A function of one variable with its first and second derivatives.
struct Jet {
  double v = 0.0;
  double d1 = 0.0;
  double d2 = 0.0;
};

Jet product(const Jet& a, const Jet& b) {
  return {a.v * b.v, a.d1 * b.v + a.v * b.d1, a.d2 * b.v + 2.0 * a.d1 * b.d1 + a.v * b.d2};
}

// x^e for a constant e, as the gradient values form it (x^(e-2) x x); at
// x = 0 the value 0^e without slope.
Jet realPower(double x, double e) {
  if (x == 0.0) return {std::pow(0.0, e), 0.0, 0.0};
  const double q = std::pow(x, e - 2.0);
  return {q * x * x, e * q * x, e * (e - 1.0) * q};
}

// exp(-k (x - x0)^2)
Jet bell(double x, double k, double x0) {
  const double u = x - x0;
  const double g = std::exp(-k * (u * u));
  return {g, -2.0 * k * u * g, (4.0 * k * k * (u * u) - 2.0 * k) * g};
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
  Jet operator()(int k) const {
    if (zero_) return {p_[k], 0.0, 0.0};
    return {p_[k], k > 0 ? k * p_[k - 1] : 0.0, k > 1 ? k * (k - 1) * p_[k - 2] : 0.0};
  }

 private:
  double p_[N + 1];
  bool zero_;
};

// n a(delta) b(tau) into the sum.
void addSeparable(HelmholtzPartials& sum, double n, const Jet& a, const Jet& b) {
  const double v = n * a.v;
  const double d1 = n * a.d1;
  sum.value += v * b.v;
  sum.delta += d1 * b.v;
  sum.tau += v * b.d1;
  sum.deltaDelta += n * a.d2 * b.v;
  sum.deltaTau += d1 * b.d1;
  sum.tauTau += v * b.d2;
}

// ---- functions of both variables (the non-analytic terms) ---------------------------------

struct Jet2 {
  double v = 0.0;
  double d = 0.0;
  double t = 0.0;
  double dd = 0.0;
  double dt = 0.0;
  double tt = 0.0;
};

Jet2 operator+(const Jet2& a, const Jet2& b) {
  return {a.v + b.v, a.d + b.d, a.t + b.t, a.dd + b.dd, a.dt + b.dt, a.tt + b.tt};
}

Jet2 operator*(double c, const Jet2& a) {
  return {c * a.v, c * a.d, c * a.t, c * a.dd, c * a.dt, c * a.tt};
}

Jet2 operator*(const Jet2& a, const Jet2& b) {
  return {a.v * b.v,
          a.d * b.v + a.v * b.d,
          a.t * b.v + a.v * b.t,
          a.dd * b.v + 2.0 * a.d * b.d + a.v * b.dd,
          a.dt * b.v + a.d * b.t + a.t * b.d + a.v * b.dt,
          a.tt * b.v + 2.0 * a.t * b.t + a.v * b.tt};
}

// f(u), given f, f' and f'' at u.
Jet2 compose(const Jet2& u, double f, double f1, double f2) {
  return {f,
          f1 * u.d,
          f1 * u.t,
          f2 * u.d * u.d + f1 * u.dd,
          f2 * u.d * u.t + f1 * u.dt,
          f2 * u.t * u.t + f1 * u.tt};
}

Jet2 power(const Jet2& u, double e) {
  if (u.v == 0.0) return {std::pow(0.0, e)};
  const double q = std::pow(u.v, e - 2.0);
  return compose(u, q * u.v * u.v, e * q * u.v, e * (e - 1.0) * q);
}

Jet2 exp(const Jet2& u) {
  const double e = std::exp(u.v);
  return compose(u, e, e, e);
}

void add(HelmholtzPartials& sum, const Jet2& term) {
  sum.value += term.v;
  sum.delta += term.d;
  sum.tau += term.t;
  sum.deltaDelta += term.dd;
  sum.deltaTau += term.dt;
  sum.tauTau += term.tt;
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

  for (const PolynomialTerm& term : polynomial)
    if (inRange(term.i, first, last))
      addSeparable(phi, term.n, deltaPower(term.d), realPower(tau, term.t));

  // exp(-delta^c) with its derivatives, once per c in use.
  Jet decay[maxExponentialC + 1];
  for (int c = 1; c <= maxExponentialC; ++c) {
    if (!usedC[static_cast<std::size_t>(c)]) continue;
    const Jet g = deltaPower(c);
    const double e = std::exp(-g.v);
    decay[c] = {e, -g.d1 * e, (g.d1 * g.d1 - g.d2) * e};
  }
  for (const ExponentialTerm& term : exponential)
    if (inRange(term.i, first, last))
      addSeparable(phi, term.n, product(deltaPower(term.d), decay[term.c]), tauPower(term.t));

  for (const GaussianTerm& term : gaussian)
    if (inRange(term.i, first, last))
      addSeparable(phi, term.n, product(deltaPower(term.d), bell(delta, term.alpha, term.epsilon)),
                   product(tauPower(term.t), bell(tau, term.beta, term.gamma)));

  const Jet2 d{delta, 1.0};
  const Jet2 x{delta - 1.0, 1.0};
  const Jet2 y{tau - 1.0, 0.0, 1.0};
  const Jet2 x2 = x * x;
  const Jet2 y2 = y * y;
  const Jet2 oneMinusTau{1.0 - tau, 0.0, -1.0};
  for (const NonanalyticTerm& term : nonanalytic) {
    if (!inRange(term.i, first, last)) continue;
    const Jet2 theta = oneMinusTau + term.A * power(x2, 1.0 / (2.0 * term.beta));
    const Jet2 distance = theta * theta + term.B * power(x2, term.a);
    const Jet2 psi = exp(-static_cast<double>(term.C) * x2 + -static_cast<double>(term.D) * y2);
    add(phi, term.n * (power(distance, term.b) * d * psi));
  }
  return phi;
}

} // namespace Phase
