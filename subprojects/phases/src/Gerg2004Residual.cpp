#include "vurex/phases/Gerg2004Residual.h"

#include <cmath>

namespace Phase {

namespace {

using Gradient = Gerg2004Residual::Gradient;
constexpr int NC = Gerg2004Residual::NC;
constexpr int size = Gerg2004Residual::size;

// ---- values with their gradient by (rho, T, a_f) ---------------------------------------

Gradient variable(double value, int index) {
  Gradient g;
  g.value = value;
  g.d[static_cast<std::size_t>(index)] = 1.0;
  return g;
}

Gradient operator+(Gradient a, const Gradient& b) {
  a.value += b.value;
  for (int k = 0; k < size; ++k)
    a.d[k] += b.d[k];
  return a;
}
Gradient operator-(Gradient a, const Gradient& b) {
  a.value -= b.value;
  for (int k = 0; k < size; ++k)
    a.d[k] -= b.d[k];
  return a;
}
Gradient operator*(const Gradient& a, const Gradient& b) {
  Gradient r;
  r.value = a.value * b.value;
  for (int k = 0; k < size; ++k)
    r.d[k] = a.d[k] * b.value + a.value * b.d[k];
  return r;
}
Gradient operator/(const Gradient& a, const Gradient& b) {
  Gradient r;
  r.value = a.value / b.value;
  for (int k = 0; k < size; ++k)
    r.d[k] = (a.d[k] - r.value * b.d[k]) / b.value;
  return r;
}
Gradient operator*(double c, Gradient a) {
  a.value *= c;
  for (int k = 0; k < size; ++k)
    a.d[k] *= c;
  return a;
}
Gradient operator+(double c, Gradient a) {
  a.value += c;
  return a;
}
Gradient operator-(Gradient a, double c) {
  a.value -= c;
  return a;
}
Gradient log(const Gradient& a) {
  Gradient r;
  r.value = std::log(a.value);
  for (int k = 0; k < size; ++k)
    r.d[k] = a.d[k] / a.value;
  return r;
}

// ---- functions of one variable with three derivatives -------------------------------------

// f, f', f'', f''' at one point.
struct Jet1 {
  double f[4];
};

Jet1 variable(double x) {
  return {{x, 1.0, 0.0, 0.0}};
}
Jet1 operator-(const Jet1& a) {
  return {{-a.f[0], -a.f[1], -a.f[2], -a.f[3]}};
}
Jet1 operator-(Jet1 a, double c) {
  a.f[0] -= c;
  return a;
}
Jet1 operator-(const Jet1& a, const Jet1& b) {
  return {{a.f[0] - b.f[0], a.f[1] - b.f[1], a.f[2] - b.f[2], a.f[3] - b.f[3]}};
}
Jet1 operator*(double c, const Jet1& a) {
  return {{c * a.f[0], c * a.f[1], c * a.f[2], c * a.f[3]}};
}
// Leibniz's rule.
Jet1 operator*(const Jet1& a, const Jet1& b) {
  return {{a.f[0] * b.f[0], a.f[1] * b.f[0] + a.f[0] * b.f[1],
           a.f[2] * b.f[0] + 2.0 * a.f[1] * b.f[1] + a.f[0] * b.f[2],
           a.f[3] * b.f[0] + 3.0 * (a.f[2] * b.f[1] + a.f[1] * b.f[2]) + a.f[0] * b.f[3]}};
}
// Faa di Bruno's formula for exp.
Jet1 exp(const Jet1& a) {
  const double e = std::exp(a.f[0]);
  const double g1 = a.f[1], g2 = a.f[2], g3 = a.f[3];
  return {{e, e * g1, e * (g2 + g1 * g1), e * (g3 + 3.0 * g1 * g2 + g1 * g1 * g1)}};
}
// x^p as a function of x > 0, p constant.
Jet1 power(double x, double p) {
  const double v = std::pow(x, p);
  const double d1 = p * v / x;
  const double d2 = (p - 1.0) * d1 / x;
  return {{v, d1, d2, (p - 2.0) * d2 / x}};
}

// ---- functions of (delta, tau) with their partials to third order -----------------------

// Entry of d^(i+j) / d delta^i d tau^j.
constexpr int at[4][4] = {{0, 2, 5, 9}, {1, 4, 8, -1}, {3, 7, -1, -1}, {6, -1, -1, -1}};

struct Jet2D {
  double c[10] = {};

  void addProduct(double n, const Jet1& ofDelta, const Jet1& ofTau) {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; i + j < 4; ++j)
        c[at[i][j]] += n * ofDelta.f[i] * ofTau.f[j];
  }
  void addScaled(double s, const Jet2D& o) {
    for (int k = 0; k < 10; ++k)
      c[k] += s * o.c[k];
  }
};

enum Partial {
  a0 = 0,
  aD = 1,
  aT = 2,
  aDD = 3,
  aDT = 4,
  aTT = 5,
  aDDD = 6,
  aDDT = 7,
  aDTT = 8,
  aTTT = 9
};

// n delta^d tau^t over (n, d, t) rows.
void addPolynomialTerms(Jet2D& sum, const double* rows, int count, double delta, double tau) {
  for (int k = 0; k < count; ++k) {
    const double* r = rows + 3 * k;
    sum.addProduct(r[0], power(delta, r[1]), power(tau, r[2]));
  }
}

// n delta^d tau^t exp(-delta^c) over (n, d, t, c) rows.
void addExponentialTerms(Jet2D& sum, const double* rows, int count, double delta, double tau) {
  for (int k = 0; k < count; ++k) {
    const double* r = rows + 4 * k;
    sum.addProduct(r[0], power(delta, r[1]) * exp(-power(delta, r[3])), power(tau, r[2]));
  }
}

// n delta^d tau^t exp(-eta (delta - epsilon)^2 - beta (delta - gamma)) over
// (n, d, t, eta, epsilon, beta, gamma) rows.
void addDepartureTerms(Jet2D& sum, const double* rows, int count, double delta, double tau) {
  const Jet1 x = variable(delta);
  for (int k = 0; k < count; ++k) {
    const double* r = rows + 7 * k;
    const Jet1 shift = x - r[4];
    const Jet1 exponent = -(r[3] * (shift * shift)) - r[5] * (x - r[6]);
    sum.addProduct(r[0], power(delta, r[1]) * exp(exponent), power(tau, r[2]));
  }
}

Jet2D pureResidual(int f, double delta, double tau) {
  const Gerg2004PureFluid& p = Gerg2004Data::pure_[f];
  Jet2D sum;
  addPolynomialTerms(sum, p.polTerms.get(), p.KPol, delta, tau);
  addExponentialTerms(sum, p.expTerms.get(), p.KExp, delta, tau);
  return sum;
}

Jet2D departureResidual(const Gerg2004Departure& d, double delta, double tau) {
  Jet2D sum;
  addPolynomialTerms(sum, d.polTerms.get(), d.KPol, delta, tau);
  addDepartureTerms(sum, d.expTerms.get(), d.KExp, delta, tau);
  return sum;
}

// ---- reducing functions with gradient and Hessian in z ------------------------------------

struct Reducing {
  double value = 0.0;
  double g[NC] = {};
  double H[NC][NC] = {};
};

// sum_f z_f^2 c_f + sum_{f<g} 2 beta gamma c_fg z_f z_g (z_f + z_g) / (beta^2 z_f + z_g)
// over the fluids in `used`, beta and gamma in columns `column` and
// `column + 1` of the pair's reducing row.
template <class Pure, class Pair>
Reducing reducing(const double* z, const int* used, int count, int column, Pure pure, Pair pair) {
  Reducing r;
  for (int k = 0; k < count; ++k) {
    const int f = used[k];
    const double c = pure(f);
    r.value += z[f] * z[f] * c;
    r.g[f] += 2.0 * z[f] * c;
    r.H[f][f] += 2.0 * c;
  }
  for (int k = 0; k < count; ++k)
    for (int l = k + 1; l < count; ++l) {
      const int i = used[k], j = used[l];
      const double a = z[i], b = z[j];
      if (a == 0.0 && b == 0.0) continue;
      const int p = Gerg2004Data::pairIndex(i, j);
      const double beta = Gerg2004Data::reducing_[p][column];
      const double c = 2.0 * beta * Gerg2004Data::reducing_[p][column + 1] * pair(p);
      // u / w with u = a b (a + b) and w = beta^2 a + b linear in a and b.
      const double wa = beta * beta;
      const double w = wa * a + b;
      const double u = a * b * (a + b);
      const double f = u / w;
      const double fa = (2.0 * a * b + b * b - f * wa) / w;
      const double fb = (a * a + 2.0 * a * b - f) / w;
      const double faa = (2.0 * b - 2.0 * fa * wa) / w;
      const double fab = (2.0 * a + 2.0 * b - fa - fb * wa) / w;
      const double fbb = (2.0 * a - 2.0 * fb) / w;
      r.value += c * f;
      r.g[i] += c * fa;
      r.g[j] += c * fb;
      r.H[i][i] += c * faa;
      r.H[i][j] += c * fab;
      r.H[j][i] += c * fab;
      r.H[j][j] += c * fbb;
    }
  return r;
}

} // namespace

void Gerg2004Residual::evaluate(double rho, double T, const std::array<double, NC>& amounts,
                                const std::array<bool, NC>& inUse, Results& results) {
  int used[NC];
  int count = 0;
  double total = 0.0;
  for (int f = 0; f < NC; ++f)
    if (inUse[f]) {
      used[count++] = f;
      total += amounts[f];
    }

  // z_f = a_f / sum a and its gradient (delta_fg - z_f) / sum a.
  double z[NC] = {};
  std::array<Gradient, NC> zG;
  for (int k = 0; k < count; ++k)
    z[used[k]] = amounts[used[k]] / total;
  for (int k = 0; k < count; ++k) {
    const int f = used[k];
    zG[f].value = z[f];
    for (int l = 0; l < count; ++l) {
      const int g = used[l];
      zG[f].d[2 + g] = ((f == g ? 1.0 : 0.0) - z[f]) / total;
    }
  }
  // A linear form sum_f c_f dz_f onto the gradient of `into`.
  const auto addComposition = [&](Gradient& into, auto coefficient) {
    for (int k = 0; k < count; ++k) {
      const int f = used[k];
      const double c = coefficient(f);
      if (c == 0.0) continue;
      for (int e = 2; e < size; ++e)
        into.d[e] += c * zG[f].d[e];
    }
  };

  const Reducing Tr = reducing(
      z, used, count, 2, [](int f) { return Gerg2004Data::pure_[f].Tc; },
      [](int p) { return Gerg2004Data::tcPair_[p]; });
  const Reducing vr = reducing(
      z, used, count, 0, [](int f) { return 1.0 / Gerg2004Data::pure_[f].rhoc; },
      [](int p) { return Gerg2004Data::vcPair_[p] / 8.0; });
  Gradient TrG, vrG;
  TrG.value = Tr.value;
  vrG.value = vr.value;
  addComposition(TrG, [&](int f) { return Tr.g[f]; });
  addComposition(vrG, [&](int f) { return vr.g[f]; });
  std::array<Gradient, NC> dTr, dvr; // dT_r/dz_f, dv_r/dz_f
  for (int k = 0; k < count; ++k) {
    const int f = used[k];
    dTr[f].value = Tr.g[f];
    dvr[f].value = vr.g[f];
    addComposition(dTr[f], [&](int g) { return Tr.H[f][g]; });
    addComposition(dvr[f], [&](int g) { return vr.H[f][g]; });
  }

  const Gradient rhoG = variable(rho, 0), TG = variable(T, 1);
  const Gradient deltaG = rhoG * vrG, tauG = TrG / TG;
  const double delta = deltaG.value, tau = tauG.value;

  // alphar and d alphar/dz_f as jets in (delta, tau); d2 alphar/dz_f dz_g.
  Jet2D A;
  std::array<Jet2D, NC> Af;
  double Afg[NC][NC] = {};
  for (int k = 0; k < count; ++k) {
    const int f = used[k];
    const Jet2D J = pureResidual(f, delta, tau);
    A.addScaled(z[f], J);
    Af[f].addScaled(1.0, J);
  }
  for (int k = 0; k < count; ++k)
    for (int l = k + 1; l < count; ++l) {
      const int i = used[k], j = used[l];
      const Gerg2004Departure& d = Gerg2004Data::departure_[Gerg2004Data::pairIndex(i, j)];
      if (d.KPol + d.KExp == 0) continue;
      const Jet2D J = departureResidual(d, delta, tau);
      A.addScaled(z[i] * z[j] * d.F, J);
      Af[i].addScaled(z[j] * d.F, J);
      Af[j].addScaled(z[i] * d.F, J);
      Afg[i][j] = Afg[j][i] = d.F * J.c[a0];
    }

  // A partial of alphar with its gradient: the next partials by delta and
  // tau along their gradients, the z-partials along the fractions'.
  const auto lift = [&](int partial, int byDelta, int byTau) {
    Gradient r;
    r.value = A.c[partial];
    for (int e = 0; e < size; ++e)
      r.d[e] = A.c[byDelta] * deltaG.d[e] + A.c[byTau] * tauG.d[e];
    addComposition(r, [&](int f) { return Af[f].c[partial]; });
    return r;
  };
  const Gradient alpha = lift(a0, aD, aT);
  const Gradient alphaD = lift(aD, aDD, aDT);
  const Gradient alphaT = lift(aT, aDT, aTT);
  const Gradient alphaDD = lift(aDD, aDDD, aDDT);
  const Gradient alphaDT = lift(aDT, aDDT, aDTT);
  const Gradient alphaTT = lift(aTT, aDTT, aTTT);

  constexpr double R = gasConstant;
  const Gradient dA = deltaG * alphaD; // delta alphar_delta
  const Gradient tA = tauG * alphaT;   // tau alphar_tau
  results.pressure = R * (rhoG * TG * (1.0 + dA));
  results.dPdrho = R * (TG * (1.0 + 2.0 * dA + deltaG * deltaG * alphaDD));
  results.dPdT = R * (rhoG * (1.0 + dA - deltaG * tauG * alphaDT));
  results.sVolume = R * (tA - alpha);
  results.hVolume = R * (TG * tA);
  results.cpResidual = (-R) * (tauG * tauG * alphaTT) +
                       TG * results.dPdT * results.dPdT / (rhoG * rhoG * results.dPdrho) - R;

  // The chemical potentials of the fluids in use.
  std::array<Gradient, NC> alphaZ; // d alphar / dz_f
  Gradient sumT, sumV, sumA;
  for (int k = 0; k < count; ++k) {
    const int f = used[k];
    Gradient& r = alphaZ[f];
    r.value = Af[f].c[a0];
    for (int e = 0; e < size; ++e)
      r.d[e] = Af[f].c[aD] * deltaG.d[e] + Af[f].c[aT] * tauG.d[e];
    addComposition(r, [&](int g) { return Afg[f][g]; });
    sumT = sumT + zG[f] * dTr[f];
    sumV = sumV + zG[f] * dvr[f];
    sumA = sumA + zG[f] * r;
  }
  const Gradient lnZ = log(1.0 + dA);
  for (int k = 0; k < count; ++k) {
    const int f = used[k];
    const Gradient partial =
        dA * (1.0 + (dvr[f] - sumV) / vrG) + tA * (dTr[f] - sumT) / TrG + alphaZ[f] - sumA;
    results.lnphi[f] = alpha + partial - lnZ;
  }
}

} // namespace Phase
