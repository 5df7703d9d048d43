// The plain two-phase PT split of the stream's own flash on fixed-size dual
// numbers: the Rachford-Rice split as FlashVl writes it, each phase's
// pressure (corrected as the model corrects it) and ln phi from its model's
// partials chained onto the unknowns.

#include "DenseSplitResiduals.h"
#include "SplitDenominator.h"

#include <cstddef>

namespace Vurex::Streams {

namespace {

using Number = DenseSplitResiduals::Number;
using StatePartials = Phase::EosInterface::StatePartials;

constexpr int byT = 0, byP = 1, byBeta0 = 2, byAlfa = 4, byK = 5;

// d * in added to r's gradient.
void addSlope(Number& r, double d, const Number& in) {
  if (d == 0.0) return;
  for (int k = 0; k < DenseSplitResiduals::maxUnknowns; ++k)
    r[k] += d * in[k];
}

// A model's result p over (T, beta, x_i) as a function of the unknowns, T
// and beta being unknowns themselves and each amount x_i a function of alfa
// and K_i alone (the split's).
Number chained(const StatePartials& p, int byBeta, const std::vector<Number>& x) {
  Number r(p.value());
  r[byT] = p[0];
  r[byBeta] = p[1];
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = p[2 + static_cast<int>(i)];
    const int k = byK + static_cast<int>(i);
    r[byAlfa] += d * x[i][byAlfa];
    r[k] += d * x[i][k];
  }
  return r;
}

// The bound on alfa that component k's candidate sets: y_k <= 1 from above
// where K_k < 1, x_k <= 1 from below otherwise.
Number boundOf(double zk, double Kk, int direction) {
  const Number K = Number::variable(Kk, direction);
  const double zi = zk < 1.0 ? zk : 1.0;
  return Kk < 1.0 ? (zi - 1.0) / (K - 1.0) : (K * zi - 1.0) / (K - 1.0);
}

// The tangent of the sum of (y_i - x_i) at the bound, taken at alfa.
Number tangentAt(const Number& bound, const std::vector<double>& z, const std::vector<double>& Kv,
                 const Number& alfa) {
  Number atBound, slope;
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!(z[i] > 0.0)) continue;
    const Number K = Number::variable(Kv[i], byK + static_cast<int>(i));
    const Number den = splitDenominator(bound, K);
    const Number term = (K - 1.0) * z[i] / den;
    atBound += term;
    slope -= (K - 1.0) * term / den;
  }
  return atBound + slope * (alfa - bound);
}

// FlashVl's corrections of the Rachford-Rice row rr: outside the range the
// tangent of the sum at the nearer bound, which moves with the K-value of
// the component that set it; the root at alfa = 1 (0) for all vapour
// (liquid), from zk = sum z_i / K_i (kz = sum K_i z_i); slope 1 with every
// K-value 1, the flat split's scale; outside the range the penalty.
void correctSplitRow(Number& rr, const DenseSplitResiduals::State& s, const Number& alfa,
                     const Number& zk, const Number& kz) {
  const std::vector<double>& z = *s.z;
  const std::vector<double>& Kv = *s.K;
  const FlashVl::SplitCorrections& c = s.corrections;
  Number bound(c.bound);
  if (c.outside != 0) {
    if (c.boundComponent < z.size())
      bound = boundOf(z[c.boundComponent], Kv[c.boundComponent],
                      byK + static_cast<int>(c.boundComponent));
    rr = tangentAt(bound, z, Kv, alfa);
  }
  if (c.allVapour) {
    rr -= alfa * (1.0 - zk);
  } else if (c.allLiquid) {
    rr -= (1.0 - alfa) * (kz - 1.0);
  }
  if (c.allOne) rr[byAlfa] += 1.0;
  if (c.scale != 1.0) rr = rr * c.scale;
  if (c.outside != 0) {
    // It lowers the residual above the range and raises it below.
    const Number d = bound - alfa;
    const Number penalty = (1.0 + fabs(rr)) * d * d;
    rr = c.outside > 0 ? rr - penalty : rr + penalty;
  }
}

} // namespace

bool DenseSplitResiduals::evaluate(const State& s) {
  std::vector<Number>& r = rows_;
  const std::vector<double>& z = *s.z;
  const std::vector<double>& Kv = *s.K;
  const std::size_t n = z.size();
  if (byK + static_cast<int>(n) > maxUnknowns) return false;
  r.assign(byK + n, Number());
  const Number P = Number::variable(s.P, byP);
  const Number alfa = Number::variable(s.alfa, byAlfa);
  Number sums[2];
  Number zk, kz;
  split_(s, alfa, sums, zk, kz);
  correctSplitRow(r[4], s, alfa, zk, kz);
  // ln K_k first, then ln phi0_k added and ln phi1_k taken off.
  for (std::size_t i = 0; i < n; ++i)
    r[byK + i] = log(Number::variable(Kv[i], byK + static_cast<int>(i)));
  // The stream's enthalpy or entropy from the phases present, as
  // Stream::calculateTotalH and calculateTotalS.
  const bool setPointRow = s.setPoint != State::SetPoint::temperature;
  Number total;
  const Number fractions[2] = {alfa, 1.0 - alfa};
  for (int phase = 0; phase < 2; ++phase)
    if (!phaseRows_(s, phase, P, fractions[phase], sums[phase], setPointRow, total)) return false;
  if (setPointRow) r[0] = (total + s.offset) / (s.set + s.offset) - 1.0;
  return true;
}

void DenseSplitResiduals::split_(const State& s, const Number& alfa, Number (&sums)[2], Number& zk,
                                 Number& kz) {
  const std::vector<double>& z = *s.z;
  const std::vector<double>& Kv = *s.K;
  const std::size_t n = z.size();
  // The split x_i = z_i / (1 + alfa (K_i - 1)), y_i = K_i x_i, in FlashVl's
  // two forms of the denominator.
  x_.assign(n, Number());
  y_.assign(n, Number());
  Number& rr = rows_[4];
  for (std::size_t i = 0; i < n; ++i) {
    if (!(z[i] > 0.0)) continue;
    const Number K = Number::variable(Kv[i], byK + static_cast<int>(i));
    const Number den = splitDenominator(alfa, K);
    // The value divided as the flash divides it (a dual number multiplies
    // by the inverse): the models see the flash's compositions.
    x_[i] = z[i] / den;
    x_[i].value() = z[i] / den.value();
    y_[i] = K * x_[i];
    kz += K * z[i];
    zk += z[i] / K;
    sums[0] += y_[i];
    sums[1] += x_[i];
    rr += y_[i] - x_[i];
  }
}

bool DenseSplitResiduals::phaseRows_(const State& s, int phase, const Number& P,
                                     const Number& fraction, const Number& sum, bool setPointRow,
                                     Number& total) {
  std::vector<Number>& r = rows_;
  const std::size_t n = s.z->size();
  const std::vector<Number>& composition = phase == 0 ? y_ : x_;
  Phase::EosInterface& model = *s.model[phase];
  if (!model.correctedPressurePartials(s.T, s.beta[phase], sum.value(), s.phaseType[phase],
                                       pressure_))
    return false;
  const int byBeta = byBeta0 + phase;
  Number pressure = chained(pressure_.value, byBeta, composition);
  addSlope(pressure, pressure_.bySum, sum);
  r[static_cast<std::size_t>(2 + phase)] = pressure / s.Pset - 1.0;
  if (setPointRow && fraction.value() > 0.0) {
    amounts_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
      amounts_[i] = composition[i].value();
    using Caloric = Phase::EosInterface::Caloric;
    const Caloric which =
        s.setPoint == State::SetPoint::enthalpy ? Caloric::enthalpy : Caloric::entropy;
    if (!model.caloricPartials(which, s.P, s.T, s.beta[phase], sum.value(), amounts_, property_))
      return false;
    Number q = chained(property_.value, byBeta, composition);
    addSlope(q, property_.byPressure, P);
    addSlope(q, property_.bySum, sum);
    total += fraction * q;
  }
  Phase::EosInterface::FugacityPartials& f = fugacity_[phase];
  if (!model.fugacityPartials(s.P, s.T, s.beta[phase], sum.value(), s.phaseType[phase], f))
    return false;
  const double sign = phase == 0 ? 1.0 : -1.0;
  for (std::size_t i = 0; i < n; ++i) {
    Number lnphi = chained(f.lnphi[i], byBeta, composition);
    addSlope(lnphi, f.byPressure, P);
    addSlope(lnphi, f.bySum, sum);
    r[byK + i] += sign * lnphi;
  }
  return true;
}

} // namespace Vurex::Streams
