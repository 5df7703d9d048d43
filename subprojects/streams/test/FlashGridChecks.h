#pragma once
// Checks of a flash answer computed beside the flash, from the phase models
// evaluated directly: the answer read off a stream, ln phi at a density,
// the slope and roots of a pressure equation, and the lowest tangent-plane
// distance of trial phases searched by successive substitution.

#include "StreamTwoTestSupport.h"

#include "vurex/phases/EosInterface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace flashtest {

// ---- the answer ---------------------------------------------------------------------------------

struct Answer {
  double T = 0.0, P = 0.0, alfa = 0.0; // alfa: fraction of phase 0
  std::vector<double> z, y, x;         // total, phase 0, phase 1
  Phase::Generic* phase0 = nullptr;
  Phase::Generic* phase1 = nullptr;
};

inline Answer answerOf(Stream& stream) {
  Answer a;
  a.T = stream.temperature.value();
  a.P = stream.pressure.value();
  a.phase0 = dynamic_cast<Phase::Generic*>(stream.phases()[0]);
  a.phase1 = dynamic_cast<Phase::Generic*>(stream.phases()[1]);
  a.alfa = a.phase0->fraction.value();
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const auto k = static_cast<std::size_t>(i);
    a.z.push_back(stream.totalPhase()->fracs()[k].value());
    a.y.push_back(a.phase0->x[k].value());
    a.x.push_back(a.phase1->x[k].value());
  }
  return a;
}

inline Phase::EosInterface* eosOf(Phase::Generic* phase) {
  return phase->model().equationOfState();
}

inline std::vector<Value> values(const std::vector<double>& v) {
  return {v.begin(), v.end()};
}

inline double sumOf(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v)
    s += x;
  return s;
}

inline std::vector<double> normalised(std::vector<double> v) {
  const double s = sumOf(v);
  for (double& x : v)
    x /= s;
  return v;
}

// ln phi of a phase model at composition x (summing to 1) at reduced
// density beta (equations of state) or as it is.
inline std::vector<double> lnPhiAt(Phase::Generic* phase, double T, double P,
                                   const std::vector<double>& x, double beta) {
  Phase::Generic::Interface& model = phase->model();
  std::vector<Value> xv = values(x);
  const Value t = kelvin(T);
  const Value p = pascal(P);
  const Value one(1.0);
  model.prepare(t, Vector(xv));
  if (Phase::EosInterface* eos = eosOf(phase)) {
    eos->beta() = Value(beta);
    model.calculate_P_(one, t, Vector(xv), one);
  }
  model.preparefugacity(p, t, Vector(xv), one);
  std::vector<double> lnphi;
  for (int i = 0; i < NCOMPONENTS; ++i)
    lnphi.push_back(model.fugacity_(i).value());
  return lnphi;
}

// dP/dbeta of an equation of state at beta, by central differences.
inline double pressureSlope(Phase::EosInterface& eos, double T, const std::vector<double>& x,
                            double beta) {
  std::vector<Value> xv = values(x);
  const Value t = kelvin(T);
  eos.precompute(t, Vector(xv));
  const double h = 1e-6 * beta;
  const double up = eos.eos(t, Value(beta + h), Value(1.0)).value();
  const double down = eos.eos(t, Value(beta - h), Value(1.0)).value();
  return (up - down) / (2.0 * h);
}

// Molar density [kmol/m3] of an equation of state at its present beta.
inline double molarDensity(Phase::EosInterface& eos, double T, const std::vector<double>& x) {
  std::vector<Value> xv = values(x);
  eos.precompute(kelvin(T), Vector(xv));
  return eos.rho_(eos.beta(), Value(1.0)).value();
}

// The vapour's and the liquid's roots of P(beta) = P by a scan to the
// model's densest fluid and bisection: the least dense root where the
// pressure rises all the way to it from the ideal gas, the densest where
// it rises all the way from it to the densest fluid. A root between them,
// or one of those reached over a turn of the pressure, is none of a fluid.
inline std::vector<double> fluidRoots(Phase::EosInterface& eos, double T, double P,
                                      const std::vector<double>& x) {
  std::vector<Value> xv = values(x);
  const Value t = kelvin(T);
  eos.precompute(t, Vector(xv));
  const auto f = [&](double b) { return eos.eos(t, Value(b), Value(1.0)).value() - P; };
  const auto bisect = [&](double lo, double hi) {
    for (int i = 0; i < 80; ++i) {
      const double mid = 0.5 * (lo + hi);
      (f(mid) < 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  };
  constexpr int points = 400;
  const double top = eos.densestFluid();
  std::vector<double> b{1e-9}, v{f(1e-9)};
  for (int k = 1; k <= points; ++k) {
    const double s = static_cast<double>(k) / points;
    b.push_back(top * (1.0 - (1.0 - s) * (1.0 - s)) * s);
    v.push_back(f(b.back()));
  }
  std::vector<double> roots;
  // The vapour's: the first crossing, the pressure rising before it.
  for (std::size_t k = 1; k < b.size() && v[k] >= v[k - 1]; ++k)
    if (v[k - 1] < 0.0 && v[k] >= 0.0) {
      roots.push_back(bisect(b[k - 1], b[k]));
      break;
    }
  // The liquid's: the last crossing, the pressure rising after it.
  for (std::size_t k = b.size() - 1; k >= 1 && v[k] >= v[k - 1]; --k)
    if (v[k - 1] < 0.0 && v[k] >= 0.0) {
      const double root = bisect(b[k - 1], b[k]);
      if (roots.empty() || root > roots.front()) roots.push_back(root);
      break;
    }
  return roots;
}

// ln phi of composition w at its vapour's or its liquid's root (fluidRoots),
// whichever has the lower Gibbs energy (no root for a model without a
// density). A multiparameter equation (GERG-2004) has stable roots between
// them inside its two-phase region, which no fluid has and whose
// fugacities are absurd (phi beyond 1e+-43): a trial on one of those would
// lie far below any tangent plane. With
// `fluidOnly`, a root where some |ln phi| exceeds 100 counts as none.
inline std::vector<double> lnPhiLeastGibbs(Phase::Generic* phase, double T, double P,
                                           const std::vector<double>& w, bool fluidOnly = false) {
  Phase::EosInterface* eos = eosOf(phase);
  if (eos == nullptr) return lnPhiAt(phase, T, P, w, 0.0);
  std::vector<double> best;
  double bestG = std::numeric_limits<double>::infinity();
  for (double root : fluidRoots(*eos, T, P, w)) {
    std::vector<double> lnphi = lnPhiAt(phase, T, P, w, root);
    if (fluidOnly &&
        std::any_of(lnphi.begin(), lnphi.end(), [](double v) { return !(std::fabs(v) <= 100.0); }))
      continue;
    double g = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i)
      if (w[i] > 0.0) g += w[i] * lnphi[i];
    if (g < bestG) {
      bestG = g;
      best = lnphi;
    }
  }
  return best;
}

// The lowest tangent-plane distance of trial phases against the phase
// `present` of composition z at its own density, searched by successive
// substitution from Wilson's trials and from each component nearly pure
// (with `onlyPure`, only that component); `fluidOnly` as lnPhiLeastGibbs.
inline double lowestTangentPlaneDistance(const Answer& a, Phase::Generic* present, double beta,
                                         Phase::Generic* trialModel, int onlyPure = -1,
                                         bool fluidOnly = false) {
  const std::vector<double> z = normalised(a.z);
  const std::vector<double> lnphiZ = lnPhiAt(present, a.T, a.P, z, beta);
  std::vector<double> d(z.size(), 0.0);
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0.0) d[i] = std::log(z[i]) + lnphiZ[i];
  std::vector<std::vector<double>> starts;
  std::vector<double> vapour(z.size()), liquid(z.size());
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const ComponentGeneric& c = *components[i];
    const double K = c.Pc().value() / a.P *
                     std::exp(5.373 * (1.0 + c.omega().value()) * (1.0 - c.Tc().value() / a.T));
    vapour[k] = z[k] * K;
    liquid[k] = z[k] / K;
  }
  starts.push_back(vapour);
  starts.push_back(liquid);
  for (std::size_t j = 0; j < z.size(); ++j) {
    if (!(z[j] > 0.0) || (onlyPure >= 0 && j != static_cast<std::size_t>(onlyPure))) continue;
    std::vector<double> W(z.size());
    for (std::size_t i = 0; i < z.size(); ++i)
      W[i] = 0.1 * z[i] + (i == j ? 0.9 : 0.0);
    starts.push_back(W);
  }
  double lowest = std::numeric_limits<double>::infinity();
  for (std::vector<double> W : starts) {
    for (int step = 0; step < 60; ++step) {
      for (std::size_t i = 0; i < z.size(); ++i)
        if (!(z[i] > 0.0)) W[i] = 0.0;
      const std::vector<double> lnphi =
          lnPhiLeastGibbs(trialModel, a.T, a.P, normalised(W), fluidOnly);
      if (lnphi.empty()) break;
      double tm = 1.0;
      double change = 0.0;
      for (std::size_t i = 0; i < z.size(); ++i) {
        if (!(z[i] > 0.0)) continue;
        tm += W[i] * (std::log(W[i]) + lnphi[i] - d[i] - 1.0);
        const double next = std::exp(d[i] - lnphi[i]);
        change = std::max(change, std::fabs(std::log(next / W[i])));
        W[i] = next;
      }
      lowest = std::min(lowest, tm);
      if (change < 1e-9) break;
    }
  }
  return lowest;
}

} // namespace flashtest
