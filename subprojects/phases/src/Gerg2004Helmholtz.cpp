#include "vurex/phases/Gerg2004Helmholtz.h"

#include "vurex/utility/Error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Phase {

namespace {

using Factor = std::array<double, 4>;

// The product of two functions of one variable (Leibniz).
Factor product(const Factor& f, const Factor& g) {
  return {f[0] * g[0], f[1] * g[0] + f[0] * g[1], f[2] * g[0] + 2.0 * f[1] * g[1] + f[0] * g[2],
          f[3] * g[0] + 3.0 * (f[2] * g[1] + f[1] * g[2]) + f[0] * g[3]};
}

// exp(h) of a function h of one variable (Faa di Bruno).
Factor exponential(const Factor& h) {
  const double e = std::exp(h[0]);
  return {e, h[1] * e, (h[2] + h[1] * h[1]) * e,
          (h[3] + 3.0 * h[1] * h[2] + h[1] * h[1] * h[1]) * e};
}

// Two doubles side by side.
using Lanes = double __attribute__((vector_size(16)));

Lanes lanes(const double* p) {
  Lanes r;
  std::memcpy(&r, p, sizeof r);
  return r;
}

// True when two departure functions have the same terms.
bool sameTerms(const Gerg2004Departure& a, const Gerg2004Departure& b) {
  return a.KPol == b.KPol && a.KExp == b.KExp &&
         std::equal(a.polTerms.get(), a.polTerms.get() + 3 * a.KPol, b.polTerms.get()) &&
         std::equal(a.expTerms.get(), a.expTerms.get() + 7 * a.KExp, b.expTerms.get());
}

// A whole, non-negative exponent of delta, as an int.
int wholeExponent(double e) {
  const int k = static_cast<int>(e);
  if (k != e || k < 0 || k > 64)
    throw ErrorRunTime("Phase::Gerg2004Helmholtz::Gerg2004Helmholtz",
                       "an exponent of delta is not a small whole number");
  return k;
}

} // namespace

namespace gerg2004_detail {

void fractionsNestedTooDeep() {
  throw ErrorRunTime("Phase::Gerg2004Helmholtz::composeFractions",
                     "the fractions carry derivatives beyond the second order");
}

} // namespace gerg2004_detail

Gerg2004Helmholtz::Gerg2004Helmholtz(const std::vector<int>& fluids)
    : count_(static_cast<int>(fluids.size())) {
  takeFluids(fluids);
  addTermSums();
  indexFactors();
  splitTauExponents();
}

// The reducing functions' coefficients of every fluid and pair.
void Gerg2004Helmholtz::takeFluids(const std::vector<int>& fluids) {
  for (int k = 0; k < count_; ++k) {
    const int f = fluids[static_cast<std::size_t>(k)];
    fluids_[static_cast<std::size_t>(k)] = f;
    Tc_[static_cast<std::size_t>(k)] = Gerg2004Data::pure_[f].Tc;
    vc_[static_cast<std::size_t>(k)] = 1.0 / Gerg2004Data::pure_[f].rhoc;
  }
  for (int k = 0; k < count_; ++k)
    for (int l = k + 1; l < count_; ++l) {
      const int index = Gerg2004Data::pairIndex(fluid(k), fluid(l));
      const Gerg2004Departure& d = Gerg2004Data::departure_[index];
      pairs_.push_back({k, l, index, d.KPol + d.KExp != 0 ? 0 : -1});
      TcPair_.push_back(Gerg2004Data::tcPair_[index]);
      vcPair_.push_back(Gerg2004Data::vcPair_[index] / 8.0);
    }
}

// The fluids' term sums, then one per distinct departure function of the
// pairs.
void Gerg2004Helmholtz::addTermSums() {
  for (int k = 0; k < count_; ++k)
    addPureTerms(fluid(k));
  // Pairs with the same departure function share its term sums.
  for (std::size_t p = 0; p < pairs_.size(); ++p) {
    Pair& pair = pairs_[p];
    if (pair.sum < 0) continue;
    const Gerg2004Departure& d = Gerg2004Data::departure_[pair.index];
    pair.sum = -1;
    for (std::size_t earlier = 0; earlier < p && pair.sum < 0; ++earlier)
      if (pairs_[earlier].sum >= 0 && sameTerms(Gerg2004Data::departure_[pairs_[earlier].index], d))
        pair.sum = pairs_[earlier].sum;
    if (pair.sum < 0) {
      pair.sum = static_cast<int>(termEnd_.size());
      addDepartureTerms(d);
    }
  }
  for (const Pair& pair : pairs_)
    if (pair.sum >= 0)
      departing_.push_back({static_cast<std::size_t>(pair.k), static_cast<std::size_t>(pair.l),
                            static_cast<std::size_t>(pair.sum),
                            Gerg2004Data::departure_[pair.index].F});
  if (termEnd_.size() > static_cast<std::size_t>(maxTermSums))
    throw ErrorRunTime("Phase::Gerg2004Helmholtz::Gerg2004Helmholtz",
                       "more departure functions than the data set holds");
  termSums_.resize(termEnd_.size());
}

void Gerg2004Helmholtz::indexFactors() {
  tauFactors_.resize(tauExponents_.size());
  // A bell's factor follows the keys' factors.
  const int keys = static_cast<int>(deltaFactorKeys_.size());
  for (Term& term : terms_)
    if (term.delta < 0) term.delta = keys - term.delta - 1;
  deltaFactors_.resize(deltaFactorKeys_.size() + bells_.size());
  // Bells that differ in the power of delta alone share their exponential.
  for (std::size_t b = 0; b < bells_.size(); ++b) {
    std::size_t shape = 0;
    while (!bells_[shape].sameShape(bells_[b]))
      ++shape;
    bellShapes_.push_back(static_cast<int>(shape));
  }
  bellExponentials_.resize(bells_.size());
  for (const Bell& bell : bells_)
    maxDeltaExponent_ = std::max(maxDeltaExponent_, bell.d);
  for (const std::array<int, 2>& key : deltaFactorKeys_)
    maxDeltaExponent_ = std::max({maxDeltaExponent_, key[0], key[1]});
  deltaPowers_.resize(static_cast<std::size_t>(maxDeltaExponent_) + 1);
  decays_.resize(deltaPowers_.size());
  for (const std::array<int, 2>& key : deltaFactorKeys_)
    if (key[1] != 0 &&
        std::find(decayExponents_.begin(), decayExponents_.end(), key[1]) == decayExponents_.end())
      decayExponents_.push_back(key[1]);
}

void Gerg2004Helmholtz::splitTauExponents() {
  // tau^t = tau^w tau^f with w the whole part of t: one exponential per
  // distinct fractional part f.
  for (const double t : tauExponents_) {
    const double whole = t >= 0.0 && t < 64.0 ? std::floor(t) : 0.0;
    const double fraction = t - whole;
    const auto known = std::find(tauFractions_.begin(), tauFractions_.end(), fraction);
    tauSplit_.push_back({static_cast<int>(whole), static_cast<int>(known - tauFractions_.begin())});
    if (known == tauFractions_.end()) tauFractions_.push_back(fraction);
    maxTauWhole_ = std::max(maxTauWhole_, static_cast<int>(whole));
  }
  tauWholePowers_.resize(static_cast<std::size_t>(maxTauWhole_) + 1);
  tauFractionPowers_.resize(tauFractions_.size());
}

int Gerg2004Helmholtz::tauExponent(double t) {
  for (std::size_t i = 0; i < tauExponents_.size(); ++i)
    if (tauExponents_[i] == t) return static_cast<int>(i);
  tauExponents_.push_back(t);
  return static_cast<int>(tauExponents_.size()) - 1;
}

int Gerg2004Helmholtz::deltaFactor(double d, double c) {
  const std::array<int, 2> key{wholeExponent(d), wholeExponent(c)};
  for (std::size_t i = 0; i < deltaFactorKeys_.size(); ++i)
    if (deltaFactorKeys_[i] == key) return static_cast<int>(i);
  deltaFactorKeys_.push_back(key);
  return static_cast<int>(deltaFactorKeys_.size()) - 1;
}

void Gerg2004Helmholtz::addPolynomialTerms(const double* rows, int count) {
  for (int k = 0; k < count; ++k) {
    const double* r = rows + 3 * k;
    terms_.push_back({r[0], deltaFactor(r[1], 0.0), tauExponent(r[2])});
  }
}

void Gerg2004Helmholtz::addPureTerms(int f) {
  const Gerg2004PureFluid& p = Gerg2004Data::pure_[f];
  addPolynomialTerms(p.polTerms.get(), p.KPol);
  for (int k = 0; k < p.KExp; ++k) {
    const double* r = p.expTerms.get() + 4 * k;
    terms_.push_back({r[0], deltaFactor(r[1], r[3]), tauExponent(r[2])});
  }
  termEnd_.push_back(terms_.size());
}

void Gerg2004Helmholtz::addDepartureTerms(const Gerg2004Departure& d) {
  addPolynomialTerms(d.polTerms.get(), d.KPol);
  for (int k = 0; k < d.KExp; ++k) {
    const double* r = d.expTerms.get() + 7 * k;
    // Numbered from -1 down until the keys are all known; terms with the
    // same bell share its factor.
    const Bell bell{wholeExponent(r[1]), r[3], r[4], r[5], r[6]};
    const std::size_t index =
        static_cast<std::size_t>(std::find(bells_.begin(), bells_.end(), bell) - bells_.begin());
    if (index == bells_.size()) bells_.push_back(bell);
    terms_.push_back({r[0], -static_cast<int>(index) - 1, tauExponent(r[2])});
  }
  termEnd_.push_back(terms_.size());
}

void Gerg2004Helmholtz::termSumsAt(double delta, double tau, int order) const {
  if (delta == delta_ && tau == tau_ && order <= termOrder_) return;
  delta_ = delta;
  tau_ = tau;
  termOrder_ = order;
  // Compared as bits: -0.0 and 0.0 give different powers.
  if (std::memcmp(&tau, &tauOfFactors_, sizeof tau) != 0) tauFactorsAt(tau);
  deltaFactorsAt(delta);
  if (order >= 3)
    sumTerms<3>();
  else
    sumTerms<2>();
}

void Gerg2004Helmholtz::tauFactorsAt(double tau) const {
  // tau^t and its derivatives t tau^(t-1) ..., tau > 0; the fractional
  // powers as exp(f ln tau), one logarithm for every exponent.
  const double inverse = 1.0 / tau;
  const double logTau = std::log(tau);
  for (std::size_t f = 0; f < tauFractions_.size(); ++f)
    tauFractionPowers_[f] = tauFractions_[f] == 0.0 ? 1.0 : std::exp(tauFractions_[f] * logTau);
  double whole = 1.0;
  for (double& power : tauWholePowers_) {
    power = whole;
    whole *= tau;
  }
  for (std::size_t i = 0; i < tauExponents_.size(); ++i) {
    const double t = tauExponents_[i];
    const std::array<int, 2>& split = tauSplit_[i];
    const double power = tauWholePowers_[static_cast<std::size_t>(split[0])] *
                         tauFractionPowers_[static_cast<std::size_t>(split[1])];
    const double first = t * power * inverse;
    const double second = (t - 1.0) * first * inverse;
    tauFactors_[i] = {power, first, second, (t - 2.0) * second * inverse};
  }
  tauOfFactors_ = tau;
}

void Gerg2004Helmholtz::deltaFactorsAt(double delta) const {
  // delta^e by whole powers: exact at delta = 0 as well.
  double power = 1.0, below = 0.0, below2 = 0.0, below3 = 0.0;
  for (std::size_t e = 0; e < deltaPowers_.size(); ++e) {
    const double k = static_cast<double>(e);
    deltaPowers_[e] = {power, k * below, k * (k - 1.0) * below2,
                       k * (k - 1.0) * (k - 2.0) * below3};
    below3 = below2;
    below2 = below;
    below = power;
    power *= delta;
  }
  // exp(-delta^c), once per c.
  for (const int c : decayExponents_) {
    const Factor& u = deltaPowers_[static_cast<std::size_t>(c)];
    decays_[static_cast<std::size_t>(c)] = exponential({-u[0], -u[1], -u[2], -u[3]});
  }
  for (std::size_t i = 0; i < deltaFactorKeys_.size(); ++i) {
    const Factor& p = deltaPowers_[static_cast<std::size_t>(deltaFactorKeys_[i][0])];
    const int c = deltaFactorKeys_[i][1];
    deltaFactors_[i] = c == 0 ? p : product(p, decays_[static_cast<std::size_t>(c)]);
  }
  for (std::size_t b = 0; b < bells_.size(); ++b) {
    const Bell& bell = bells_[b];
    const std::size_t shape = static_cast<std::size_t>(bellShapes_[b]);
    if (shape == b) {
      const double shift = delta - bell.epsilon;
      bellExponentials_[b] =
          exponential({-bell.eta * (shift * shift) - bell.beta * (delta - bell.gamma),
                       -2.0 * bell.eta * shift - bell.beta, -2.0 * bell.eta, 0.0});
    }
    deltaFactors_[deltaFactorKeys_.size() + b] =
        product(deltaPowers_[static_cast<std::size_t>(bell.d)], bellExponentials_[shape]);
  }
}

// The partials of every term sum to the given order from the factors of
// delta and tau: n g(delta) h(tau), Leibniz in each variable apart. The
// partials go in pairs of lanes, (s_i0, s_i1) and (s_i2, s_i3); each lane
// does the same operations in the same order as a sum of its own.
template <int order>
void Gerg2004Helmholtz::sumTerms() const {
  std::size_t begin = 0;
  for (std::size_t m = 0; m < termSums_.size(); ++m) {
    Lanes s00{}, s02{}, s10{}, s12{}, s20{}, s30{};
    for (std::size_t k = begin; k < termEnd_[m]; ++k) {
      const Term& term = terms_[k];
      const Factor& g = deltaFactors_[static_cast<std::size_t>(term.delta)];
      const Factor& h = tauFactors_[static_cast<std::size_t>(term.tau)];
      const Lanes h01 = lanes(&h[0]), h23 = lanes(&h[2]);
      const Lanes n01 = term.n * lanes(&g[0]);
      const Lanes n0{n01[0], n01[0]}, n1{n01[1], n01[1]};
      s00 += n0 * h01;
      s02 += n0 * h23;
      s10 += n1 * h01;
      const Lanes n23 = term.n * lanes(&g[2]);
      const Lanes n2{n23[0], n23[0]};
      s20 += n2 * h01;
      if constexpr (order >= 3) {
        const Lanes n3{n23[1], n23[1]};
        s12 += n1 * h23;
        s30 += n3 * h01;
      }
    }
    Partials& sum = termSums_[m];
    sum = Partials();
    sum.at[0][0] = s00[0];
    sum.at[0][1] = s00[1];
    sum.at[0][2] = s02[0];
    sum.at[1][0] = s10[0];
    sum.at[1][1] = s10[1];
    sum.at[2][0] = s20[0];
    if constexpr (order >= 3) {
      sum.at[0][3] = s02[1];
      sum.at[1][2] = s12[0];
      sum.at[2][1] = s20[1];
      sum.at[3][0] = s30[0];
    }
    begin = termEnd_[m];
  }
}

namespace {} // namespace

void Gerg2004Helmholtz::fractionPartials(const std::array<double, NC>& z,
                                         std::array<Partials, NC>& byFraction, int rows) const {
  for (int k = 0; k < count_; ++k)
    byFraction[static_cast<std::size_t>(k)] = termSums_[static_cast<std::size_t>(k)];
  // d(z_k z_l F_kl)/dz_k = z_l F_kl.
  for (const Departing& q : departing_) {
    const Partials& f = termSums_[q.sum];
    byFraction[q.k].add(q.F * z[q.l], f, rows);
    byFraction[q.l].add(q.F * z[q.k], f, rows);
  }
}

// With the fractions z as independent variables, d alphar/dz_k at fixed rho
// and T is the explicit part plus alphar_delta rho dv_r/dz_k plus
// alphar_tau (dT_r/dz_k) / T, that is delta alphar_delta (dv_r/dz_k) / v_r
// and tau alphar_tau (dT_r/dz_k) / T_r: functions of delta and tau alone at
// fixed z. An amount moves every fraction, z_i = n_i / n, so d/dn_k =
// (d/dz_k - sum_i z_i d/dz_i) / n.
const std::array<Gerg2004Helmholtz::Partials, Gerg2004Helmholtz::NC>&
Gerg2004Helmholtz::amountPartials(double rho, double T, const double* n, int order,
                                  Hessian* hessian, const Columns* columns) const {
  const std::size_t count = static_cast<std::size_t>(count_);
  if (hessian != nullptr) order = 2;
  // The value alone needs alphar's first partials and the others' values;
  // the second order alphar's third partials and the others' second.
  const int rows = order == 0 ? 1 : 3;
  AmountPartials& a = amountPartials_;
  const bool kept = a.filled && a.order >= order && a.rho == rho && a.T == T &&
                    std::equal(n, n + count, a.amounts.begin());
  if (!kept) {
    a.filled = true;
    a.order = order;
    a.rho = rho;
    a.T = T;
    std::copy(n, n + count, a.amounts.begin());
    a.total = 0.0;
    for (std::size_t k = 0; k < count; ++k)
      a.total += n[k];
    for (std::size_t k = 0; k < count; ++k)
      a.z[k] = n[k] / a.total;
  }
  reducingAt(a.z);
  const Quadratic& v = reducingVolume_;
  const Quadratic& t = reducingTemperature_;
  // tau as the energy's numbers form it, T_r times 1 / T, so that the term
  // sums of the energy at this state are found again.
  const double delta = rho * v.value, tau = t.value * (1.0 / T);
  termSumsAt(delta, tau, order + 1);
  if (!kept) formAmountPartials(delta, tau, rows);
  if (hessian != nullptr)
    amountHessian(rho, T, a.total, a.z, a.sum, a.explicitPartials, a.byFraction, columns, *hessian);
  return a.byAmount;
}

// From the term sums at (delta, tau) and the reducing functions at the
// kept fractions, to `rows` orders in delta.
void Gerg2004Helmholtz::formAmountPartials(double delta, double tau, int rows) const {
  const std::size_t count = static_cast<std::size_t>(count_);
  AmountPartials& a = amountPartials_;
  const Quadratic& v = reducingVolume_;
  const Quadratic& t = reducingTemperature_;
  std::array<double, maxTermSums> weights;
  mixtureWeights(a.z.data(), weights.data());
  fractionPartials(a.z, a.explicitPartials, rows);
  // alphar, delta alphar_delta and tau alphar_tau.
  a.sum = Partials();
  for (std::size_t m = 0; m < termSums_.size(); ++m)
    a.sum.add(weights[m], termSums_[m], rows + 1);
  const Partials& sum = a.sum;
  Partials byDelta, byTau;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; i + j < 3; ++j) {
      byDelta.at[i][j] = delta * sum.at[i + 1][j] + i * sum.at[i][j];
      byTau.at[i][j] = tau * sum.at[i][j + 1] + j * sum.at[i][j];
    }
  Partials mean;
  for (std::size_t k = 0; k < count; ++k) {
    Partials& f = a.byAmount[k];
    f = a.explicitPartials[k];
    f.add(v.gradient[k] / v.value, byDelta, rows);
    f.add(t.gradient[k] / t.value, byTau, rows);
    mean.add(a.z[k], f, rows);
    a.byFraction[k] = f.at[0][0];
  }
  // Only the partials to second order are kept: byDelta and byTau have no
  // third.
  const double inverse = 1.0 / a.total;
  for (std::size_t k = 0; k < count; ++k) {
    Partials& f = a.byAmount[k];
    f.add(-1.0, mean, rows);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        f.at[i][j] = i + j < 3 ? f.at[i][j] * inverse : 0.0;
  }
}

void Gerg2004Helmholtz::fractionSlopes(double rho, double T, const std::array<double, NC>& z,
                                       const Partials& sum,
                                       const std::array<Partials, NC>& explicitPartials,
                                       FractionSlopes& slopes) const {
  const std::size_t count = static_cast<std::size_t>(count_);
  const Quadratic& v = reducingVolume_;
  const Quadratic& t = reducingTemperature_;
  auto& [deltaBy, tauBy, p, q, deltaMean, tauMean, pMean, qMean, byVolume, byTemperature, h] =
      slopes;
  for (std::size_t k = 0; k < count; ++k) {
    deltaBy[k] = rho * v.gradient[k];
    tauBy[k] = t.gradient[k] / T;
    p[k] = explicitPartials[k].at[1][0] + 0.5 * sum.at[2][0] * deltaBy[k] + sum.at[1][1] * tauBy[k];
    q[k] = explicitPartials[k].at[0][1] + 0.5 * sum.at[0][2] * tauBy[k];
    deltaMean += deltaBy[k] * z[k];
    tauMean += tauBy[k] * z[k];
    pMean += p[k] * z[k];
    qMean += q[k] * z[k];
  }
  byVolume = sum.at[1][0] * rho;
  byTemperature = sum.at[0][1] / T;
  // h_k = sum_l g_kl z_l term by term, in one pass over k: the reducing
  // functions' Hessians times z are kept with them.
  for (std::size_t k = 0; k < count; ++k)
    h[k] = p[k] * deltaMean + deltaBy[k] * pMean + q[k] * tauMean + tauBy[k] * qMean +
           byVolume * v.hessianTimesZ[k] + byTemperature * t.hessianTimesZ[k];
  for (const Departing& d : departing_) {
    const double second = d.F * termSums_[d.sum].at[0][0];
    h[d.k] += second * z[d.l];
    h[d.l] += second * z[d.k];
  }
}

void Gerg2004Helmholtz::amountHessian(double rho, double T, double total,
                                      const std::array<double, NC>& z, const Partials& sum,
                                      const std::array<Partials, NC>& explicitPartials,
                                      const std::array<double, NC>& byFraction,
                                      const Columns* columns, Hessian& hessian) const {
  const std::size_t count = static_cast<std::size_t>(count_);
  const Quadratic& v = reducingVolume_;
  const Quadratic& t = reducingTemperature_;
  // The second derivatives by two fractions g_kl: the weights' own (z_k z_l
  // F_kl alone has one), the explicit partials by delta and tau of one
  // fraction along delta and tau of the other, alphar's second partials
  // along both, and the reducing functions' Hessians. With delta_k and tau_k
  // the derivatives of delta and tau by fraction k, alphar's partials
  // a_mn = d^(m+n) alphar / d delta^m d tau^n and e_k the explicit partials,
  //   g_kl = weights'_kl + p_k delta_l + p_l delta_k + q_k tau_l + q_l tau_k
  //          + a_10 rho v_r,kl + a_01 T_r,kl / T,
  //   p_k = e_k,10 + a_20 delta_k / 2 + a_11 tau_k,  q_k = e_k,01 + a_02 tau_k / 2.
  FractionSlopes slopes;
  fractionSlopes(rho, T, z, sum, explicitPartials, slopes);
  const auto& [deltaBy, tauBy, p, q, deltaMean, tauMean, pMean, qMean, byVolume, byTemperature, h] =
      slopes;
  // Onto the amounts, z_i = n_i / n: with g_k = d alphar/dz_k and the bars
  // the means over z,
  // n^2 d2 alphar/dn_k dn_l = g_kl - (h_k + g_k) - (h_l + g_l) + hbar + 2 gbar.
  std::array<double, NC> shift{};
  double mean = 0.0;
  for (std::size_t k = 0; k < count; ++k) {
    shift[k] = h[k] + byFraction[k];
    mean += z[k] * (h[k] + 2.0 * byFraction[k]);
  }
  const double scale = 1.0 / (total * total);
  // Each entry from its pair in one order, (k, l) with k <= l: the Hessian
  // stays symmetric to the bit. Two fractions at 0 are the exception: there
  // the reducing functions' Hessians are not symmetric (reducingSum), and
  // the entry (k, l) takes theirs at (k, l).
  const auto entry = [&](std::size_t k, std::size_t l, std::size_t hk, std::size_t hl) {
    const double g = p[k] * deltaBy[l] + p[l] * deltaBy[k] + q[k] * tauBy[l] + q[l] * tauBy[k] +
                     byVolume * v.hessian[hk][hl] + byTemperature * t.hessian[hk][hl];
    return (g - shift[k] - shift[l] + mean) * scale;
  };
  for (std::size_t l = 0; l < count; ++l) {
    if (columns != nullptr && !(*columns)[l]) {
      for (std::size_t k = 0; k < count; ++k)
        hessian[k][l] = 0.0;
      continue;
    }
    for (std::size_t k = 0; k <= l; ++k)
      hessian[k][l] = entry(k, l, k, l);
    for (std::size_t k = l + 1; k < count; ++k)
      hessian[k][l] = z[k] == 0.0 && z[l] == 0.0 ? entry(l, k, k, l) : entry(l, k, l, k);
  }
  for (const Departing& d : departing_) {
    const double second = d.F * termSums_[d.sum].at[0][0] * scale;
    if (columns == nullptr || (*columns)[d.l]) hessian[d.k][d.l] += second;
    if (columns == nullptr || (*columns)[d.k]) hessian[d.l][d.k] += second;
  }
}

void Gerg2004Helmholtz::reducingAt(const std::array<double, NC>& z) const {
  if (reducingFilled_ && z == z_) return;
  reducingFilled_ = true;
  z_ = z;
  reducingSum(reducingTemperature_, z, 2, Tc_.data(), TcPair_.data());
  reducingSum(reducingVolume_, z, 0, vc_.data(), vcPair_.data());
}

// sum_k pure_k fluidTerm(z_k) + sum_{k<l} 2 beta gamma pair_kl pairTerm(z_k, z_l, beta),
// beta and gamma in columns `column` and `column + 1` of the pair's reducing
// row, with the gradient and Hessian of each term from second-order duals in
// its own fractions. A pair whose fractions are both 0 adds no value and no
// gradient; its Hessian there is not symmetric (the term is homogeneous of
// degree 2 with a pole at the origin's side): the derivative by z_l of the
// gradient by z_k, taken along z_l with z_k held at 0, is 1, and that by z_k
// of the gradient by z_l, with z_l held at 0, is 1 / beta^2.
void Gerg2004Helmholtz::reducingSum(Quadratic& sum, const std::array<double, NC>& z, int column,
                                    const double* pure, const double* pair) const {
  sum = Quadratic();
  for (int k = 0; k < count_; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    const Vurex::Dual2<1> t = pure[k] * fluidTerm(Vurex::variable2<1>(z[i], 0));
    sum.value += t.value().value();
    sum.gradient[i] += t.value()[0];
    sum.hessian[i][i] += t[0][0];
  }
  for (std::size_t p = 0; p < pairs_.size(); ++p) {
    const Pair& q = pairs_[p];
    const std::size_t k = static_cast<std::size_t>(q.k), l = static_cast<std::size_t>(q.l);
    const double beta = Gerg2004Data::reducing_[q.index][column];
    const double c = 2.0 * beta * Gerg2004Data::reducing_[q.index][column + 1] * pair[p];
    if (z[k] == 0.0 && z[l] == 0.0) {
      sum.hessian[k][l] += c;
      sum.hessian[l][k] += c / (beta * beta);
      continue;
    }
    const Vurex::Dual2<2> t =
        c * pairTerm(Vurex::variable2<2>(z[k], 0), Vurex::variable2<2>(z[l], 1), beta);
    sum.value += t.value().value();
    sum.gradient[k] += t.value()[0];
    sum.gradient[l] += t.value()[1];
    sum.hessian[k][k] += t[0][0];
    sum.hessian[k][l] += t[0][1];
    sum.hessian[l][k] += t[1][0];
    sum.hessian[l][l] += t[1][1];
  }
  const std::size_t count = static_cast<std::size_t>(count_);
  for (std::size_t k = 0; k < count; ++k)
    for (std::size_t l = 0; l < count; ++l)
      sum.hessianTimesZ[k] += sum.hessian[k][l] * z[l];
}

} // namespace Phase
