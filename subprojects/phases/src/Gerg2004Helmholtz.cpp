#include "vurex/phases/Gerg2004Helmholtz.h"

#include "vurex/utility/Error.h"

#include <cstring>

namespace Phase {

namespace {

using gerg2004_detail::Univariate;

Univariate variable3(double x) {
  Vurex::Dual<Vurex::Dual<double, 1>, 1> inner(Vurex::Dual<double, 1>::variable(x, 0));
  inner[0] = Vurex::Dual<double, 1>(1.0);
  Univariate u(inner);
  u[0] = Vurex::Dual<Vurex::Dual<double, 1>, 1>(1.0);
  return u;
}

// f, f', f'', f''' of a univariate number.
std::array<double, 4> derivatives(const Univariate& u) {
  return {u.value().value().value(), u.value().value()[0], u.value()[0][0], u[0][0][0]};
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
      pairs_.push_back({k, l, index, d.KPol + d.KExp != 0});
      TcPair_.push_back(Gerg2004Data::tcPair_[index]);
      vcPair_.push_back(Gerg2004Data::vcPair_[index] / 8.0);
    }
  departureSums_.resize(pairs_.size());
  for (int k = 0; k < count_; ++k)
    sums_.push_back(&pureSums_[static_cast<std::size_t>(k)]);
  for (std::size_t p = 0; p < pairs_.size(); ++p)
    if (pairs_[p].departure) sums_.push_back(&departureSums_[p]);
  if (sums_.size() > static_cast<std::size_t>(maxTermSums))
    throw ErrorRunTime("Phase::Gerg2004Helmholtz::Gerg2004Helmholtz",
                       "more departure functions than the data set holds");
}

void Gerg2004Helmholtz::termSumsAt(double delta, double tau) const {
  if (delta == delta_ && tau == tau_) return;
  delta_ = delta;
  tau_ = tau;
  deltaPowers_.reset(variable3(delta));
  // Compared as bits: -0.0 and 0.0 give different powers.
  if (std::memcmp(&tau, &tauOfPowers_, sizeof tau) != 0) {
    tauPowers_.reset(variable3(tau));
    tauOfPowers_ = tau;
  }
  const gerg2004_detail::Powers<Univariate>& d = deltaPowers_;
  const gerg2004_detail::Powers<Univariate>& t = tauPowers_;
  // n g(delta) h(tau) into the partials: Leibniz in each variable apart.
  const auto into = [](Partials& sum) {
    sum = Partials();
    return [&sum](double n, const Univariate& g, const Univariate& h) {
      const std::array<double, 4> gd = derivatives(g), hd = derivatives(h);
      for (int i = 0; i < 4; ++i)
        for (int j = 0; i + j < 4; ++j)
          sum.at[i][j] += n * gd[static_cast<std::size_t>(i)] * hd[static_cast<std::size_t>(j)];
    };
  };
  for (int k = 0; k < count_; ++k)
    gerg2004_detail::pureTerms(fluid(k), d, t, into(pureSums_[static_cast<std::size_t>(k)]));
  for (std::size_t p = 0; p < pairs_.size(); ++p)
    if (pairs_[p].departure)
      gerg2004_detail::departureTerms(Gerg2004Data::departure_[pairs_[p].index], d, t,
                                      into(departureSums_[p]));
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
// its own fractions. A pair whose fractions are both 0 is left out.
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
    if (z[k] == 0.0 && z[l] == 0.0) continue;
    const double beta = Gerg2004Data::reducing_[q.index][column];
    const double c = 2.0 * beta * Gerg2004Data::reducing_[q.index][column + 1] * pair[p];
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
}

} // namespace Phase
