// Fugacities, the tangent-plane test and successive substitution at a fixed
// temperature and pressure.

#include "PhaseEquilibrium.h"

#include "SplitDenominator.h"
#include "StreamConstants.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/BoundedQuasiNewton.h"
#include "vurex/core/BracketHalving.h"
#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/SolverNleRecipes.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/utility/KeptByKey.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/utility/SpareStorage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

using Vurex::Value;
using Vurex::Utility::PhaseType;

namespace Vurex::Streams {

int onlyFluidComponent(const std::vector<Quantity>& z) {
  int only = -1;
  for (std::size_t k = 0; k < z.size(); ++k) {
    if (!(z[k].value() > 0.0)) continue;
    if (only >= 0 || components[static_cast<int>(k)]->isSolid()) return -1;
    only = static_cast<int>(k);
  }
  return only;
}

// ---- fugacities -------------------------------------------------------------------------------

FugacityProbe::FugacityProbe(const Value& P, const Value& T) : P_(P), T_(T) {
  P_.scalar().clearDerivatives();
  T_.scalar().clearDerivatives();
}

void FugacityProbe::load_(const std::vector<double>& x) {
  // Models without the plain form alone read the amounts as values.
  x_.resize(componentCount(), adimensionalZero);
  for (std::size_t i = 0; i < x_.size(); ++i)
    x_[i] = Value(x[i]);
}

bool FugacityProbe::prepare_(const SidedModel& side, const std::vector<double>& x) {
  if (side.model->preparePlain(T_, x)) return false;
  load_(x);
  side.model->prepare(T_, Vector(x_));
  return true;
}

void FugacityProbe::read_(const SidedModel& side, const std::vector<double>& x, bool loaded,
                          std::vector<double>& lnphi) {
  lnphi.resize(componentCount());
  // The same numbers on plain doubles where the model has that form: the
  // stability test asks for thousands of them.
  if (side.model->plainFugacities(P_.value(), T_.value(), 1.0, lnphi.data())) return;
  if (!loaded) load_(x);
  const Value one(1.0);
  const Vector amounts(x_);
  // An equation of state's fugacities read the pressure of its density.
  if (side.eos != nullptr) side.model->calculate_P_(one, T_, amounts, one);
  side.model->preparefugacity(P_, T_, amounts, one);
  for (std::size_t i = 0; i < x_.size(); ++i)
    lnphi[i] = side.model->fugacity_(static_cast<int>(i)).value();
}

bool FugacityProbe::lnPhi(const SidedModel& side, const std::vector<double>& x,
                          std::vector<double>& lnphi, bool ownSideOnly) {
  const bool loaded = prepare_(side, x);
  if (Phase::EosInterface* eos = side.eos) {
    const double root = Phase::stableDensityRootPrepared(*eos, side.phaseType, P_, T_, ownSideOnly);
    if (std::isnan(root)) return false;
    eos->beta() = Value(root);
  }
  read_(side, x, loaded, lnphi);
  for (double v : lnphi)
    if (!std::isfinite(v)) return false;
  return true;
}

bool FugacityProbe::lnPhiDerivatives(const SidedModel& side, const std::vector<Value>& x,
                                     std::vector<Value>& lnphi, bool ownSideOnly) {
  std::vector<double> plain(x.size());
  for (std::size_t i = 0; i < x.size(); ++i)
    plain[i] = x[i].value();
  load_(plain);
  side.model->prepare(T_, Vector(x_));
  Phase::EosInterface* eos = side.eos;
  double root = 0.0;
  if (eos != nullptr) {
    root = Phase::stableDensityRootPrepared(*eos, side.phaseType, P_, T_, ownSideOnly);
    if (std::isnan(root)) return false;
  }
  std::vector<Value> xd(x);
  const Vector xv(xd);
  const Value one(1.0);
  side.model->prepare(T_, xv);
  const int own = numdir - 1;
  // Along the root at constant P: d beta = -(dP/dx) / (dP/dbeta) dx.
  std::vector<double> betaAlong(static_cast<std::size_t>(own), 0.0);
  if (eos != nullptr) {
    Value beta(root);
    beta.scalar().setDerivative(own, 1.0);
    eos->beta() = beta;
    side.model->calculate_P_(one, T_, xv, one);
    // The equation's own pressure at beta: the model's corrected pressure
    // can be a continuation, and not every model keeps the uncorrected one.
    const Value pressure = eos->eos(T_, beta, one);
    const auto& P = pressure.scalar();
    for (int k = 0; k < own; ++k)
      betaAlong[static_cast<std::size_t>(k)] = -P.derivative(k) / P.derivative(own);
  }
  side.model->preparefugacity(P_, T_, xv, one);
  lnphi.clear();
  bool finite = true;
  for (std::size_t i = 0; i < x.size(); ++i) {
    lnphi.push_back(side.model->fugacity_(static_cast<int>(i)));
    auto& d = lnphi[i].scalar();
    const double byBeta = eos != nullptr ? d.derivative(own) : 0.0;
    for (int k = 0; k < own; ++k) {
      d.setDerivative(k, d.derivative(k) + byBeta * betaAlong[static_cast<std::size_t>(k)]);
      finite = finite && std::isfinite(d.derivative(k));
    }
    d.setDerivative(own, 0.0);
    finite = finite && std::isfinite(lnphi[i].value());
  }
  if (eos != nullptr) eos->beta() = Value(root);
  return finite;
}

void FugacityProbe::place(const SidedModel& side, const std::vector<double>& x, double density) {
  prepare_(side, x);
  if (side.eos != nullptr) side.eos->beta() = Value(density);
}

void FugacityProbe::lnPhiAsIs(const SidedModel& side, const std::vector<double>& x,
                              std::vector<double>& lnphi) {
  read_(side, x, prepare_(side, x), lnphi);
}

// ---- the tangent plane ------------------------------------------------------------------------

namespace {

constexpr double stabilityThreshold = FlashTolerances::stabilityThreshold;
constexpr double trialStepTolerance = FlashTolerances::trialStepTolerance;
constexpr int trialSteps = FlashTolerances::trialSteps;
constexpr int trialAccelerateEvery = FlashTolerances::substitutionAccelerateEvery;
constexpr double trivialTrial = FlashTolerances::trivialTrial;

// 1 / (1 - lambda) of the dominant eigenvalue lambda of a fixed-point
// iteration from its last two steps over the entries i that counts(i)
// admits, 1 where lambda is not in (0, 0.99).
template <class Counts>
double dominantEigenvalueFactor(const std::vector<double>& previous,
                                const std::vector<double>& step, Counts counts) {
  double num = 0.0;
  double den = 0.0;
  for (std::size_t i = 0; i < step.size(); ++i) {
    if (!counts(i)) continue;
    num += step[i] * step[i];
    den += previous[i] * step[i];
  }
  if (den == 0.0) return 1.0;
  const double lambda = num / den;
  return lambda > 0.0 && lambda < 0.99 ? 1.0 / (1.0 - lambda) : 1.0;
}

// W / sum W into w, whose storage is reused: each quotient written in
// place, the trial's steps being too short for a copy's call to pay.
void normaliseInto(const std::vector<double>& W, std::vector<double>& w) {
  double sum = 0.0;
  for (double v : W)
    sum += v;
  w.resize(W.size());
  for (std::size_t i = 0; i < W.size(); ++i)
    w[i] = W[i] / sum;
}

// A trial at W0 before its first step.
void startTrial(const std::vector<double>& W0, TangentPlane::Trial& trial) {
  trial.tm = 1.0;
  trial.W.assign(W0.begin(), W0.end());
  trial.reached = false;
  trial.lowestTm = 1.0;
  trial.closed = false;
  trial.closingDensity = std::numeric_limits<double>::quiet_NaN();
}

// A trial that stands at the reference: the trivial stationary point.
void closeAtReference(TangentPlane::Trial& trial) {
  trial.tm = 0.0;
  trial.lowestTm = 0.0;
  trial.reached = true;
  trial.closed = true;
}

// What one substitution step at trial W (w its normalised form) measures:
// its tangent-plane distance, the largest step in ln W and the squared
// distance of w from the feed. The step goes into `step`.
struct StepMeasures {
  double tm = 1.0;
  double change = 0.0;
  double fromFeed = 0.0;
};

// The squared distance of the normalised trial w from the feed z over the
// feed's components.
double squaredFromFeed(const std::vector<double>& z, const std::vector<double>& w) {
  double sum = 0.0;
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0.0) sum += (w[i] - z[i]) * (w[i] - z[i]);
  return sum;
}

StepMeasures measureStep(const std::vector<double>& z, const std::vector<double>& d,
                         const std::vector<double>& W, const std::vector<double>& w,
                         const std::vector<double>& lnphi, std::vector<double>& step) {
  StepMeasures measures;
  for (std::size_t i = 0; i < z.size(); ++i) {
    step[i] = 0.0;
    if (!(z[i] > 0.0)) continue;
    const double lnW = std::log(W[i]);
    measures.tm += W[i] * (lnW + lnphi[i] - d[i] - 1.0);
    step[i] = d[i] - lnphi[i] - lnW;
    measures.change = std::max(measures.change, std::fabs(step[i]));
  }
  measures.fromFeed = squaredFromFeed(z, w);
  return measures;
}

// The next trial: the plain substitution exp(d - ln phi) into `plain`, and W
// that one or, where `factor` extrapolates, W moved `factor` steps in ln W.
void nextTrial(const std::vector<double>& z, const std::vector<double>& d,
               const std::vector<double>& lnphi, const std::vector<double>& step, double factor,
               std::vector<double>& plain, std::vector<double>& W) {
  plain.resize(W.size());
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!(z[i] > 0.0)) {
      plain[i] = W[i];
      continue;
    }
    plain[i] = std::exp(d[i] - lnphi[i]);
    W[i] = factor == 1.0 ? plain[i] : W[i] * std::exp(factor * step[i]);
  }
}

// The tangent-plane distance of trial W at its ln phi:
// 1 + sum W (ln W + ln phi - d - 1).
double planeDistance(const std::vector<double>& z, const std::vector<double>& d,
                     const std::vector<double>& W, const std::vector<double>& lnphi) {
  double tm = 1.0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!(z[i] > 0.0)) continue;
    tm += W[i] * (std::log(W[i]) + lnphi[i] - d[i] - 1.0);
  }
  return tm;
}

} // namespace

TangentPlane::TangentPlane(FugacityProbe& probe, const std::vector<double>& z,
                           const std::vector<double>& lnphiZ) {
  reset(probe, z, lnphiZ);
}

void TangentPlane::reset(FugacityProbe& probe, const std::vector<double>& z,
                         const std::vector<double>& lnphiZ, const SidedModel* referenceSide) {
  probe_ = &probe;
  referenceModel_ = referenceSide != nullptr ? referenceSide->model : nullptr;
  referenceType_ = referenceSide != nullptr ? referenceSide->phaseType : 0;
  sharedModel_ = nullptr;
  sharedType_ = 0;
  z_.assign(z.begin(), z.end());
  d_.assign(z_.size(), 0.0);
  for (std::size_t i = 0; i < z_.size(); ++i)
    d_[i] = z_[i] > 0.0 ? std::log(z_[i]) + lnphiZ[i] : 0.0;
}

TangentPlane::Trial TangentPlane::run(const SidedModel& side, const std::vector<double>& W0,
                                      bool stopBelow, bool ownSideOnly) {
  Trial trial;
  run(side, W0, stopBelow, ownSideOnly, trial);
  return trial;
}

bool TangentPlane::endedAtFeed(const Trial& trial) {
  if (!(trial.reached && trial.closed)) return false;
  normaliseInto(trial.W, w_);
  return squaredFromFeed(z_, w_) < trivialTrial;
}

bool TangentPlane::ofItsSidesKind(const SidedModel& side, const Trial& trial) {
  normaliseInto(trial.W, w_);
  return probe_->lnPhi(side, w_, lnphi_, true);
}

void TangentPlane::shareTrivialSolution(const SidedModel& side) {
  sharedModel_ = side.model;
  sharedType_ = side.phaseType;
}

void TangentPlane::forget() {
  probe_ = nullptr;
  referenceModel_ = nullptr;
  referenceType_ = 0;
  sharedModel_ = nullptr;
  sharedType_ = 0;
  for (std::vector<double>* v : {&z_, &d_, &w_, &lnphi_, &step_, &previous_, &plain_})
    v->clear();
}

void TangentPlane::run(const SidedModel& side, const std::vector<double>& W0, bool stopBelow,
                       bool ownSideOnly, Trial& trial) {
  FugacityProbe& probe = *probe_;
  startTrial(W0, trial);
  const bool onReference = onReference_(side, ownSideOnly);
  if (onReference && trial.W == z_) {
    // The reference phase itself, its own stationary point: tm = 0.
    closeAtReference(trial);
    return;
  }
  const std::size_t n = z_.size();
  std::vector<double>& lnphi = lnphi_;
  step_.assign(n, 0.0);
  previous_.assign(n, 0.0);
  bool extrapolated = false;
  for (int iteration = 0; iteration < trialSteps; ++iteration) {
    for (std::size_t i = 0; i < n; ++i)
      if (!(z_[i] > 0.0)) trial.W[i] = 0.0;
    normaliseInto(trial.W, w_);
    if (!probe.lnPhi(side, w_, lnphi, ownSideOnly)) {
      if (extrapolated) {
        // Past the trial's root: the plain step instead.
        trial.W.swap(plain_);
        extrapolated = false;
        continue;
      }
      trial.reached = false;
      return;
    }
    trial.reached = true;
    previous_.swap(step_);
    const auto [tm, change, fromFeed] = measureStep(z_, d_, trial.W, w_, lnphi, step_);
    trial.tm = tm;
    trial.lowestTm = std::min(trial.lowestTm, tm);
    if (stopBelow && tm < stabilityThreshold) return;
    if (onReference && fromFeed < trivialTrial) {
      // On its way to the trivial solution, the reference itself (tm = 0).
      for (std::size_t i = 0; i < n; ++i)
        if (z_[i] > 0.0) trial.W[i] *= std::exp(step_[i]);
      return;
    }
    double factor = 1.0;
    if (change >= trialStepTolerance &&
        iteration % trialAccelerateEvery == trialAccelerateEvery - 1)
      factor = dominantEigenvalueFactor(previous_, step_, [](std::size_t) { return true; });
    nextTrial(z_, d_, lnphi, step_, factor, plain_, trial.W);
    extrapolated = factor != 1.0;
    if (change < trialStepTolerance) break;
  }
  // tm of the last W, the stationary point when converged: 1 - sum W.
  normaliseInto(trial.W, w_);
  if (probe.lnPhi(side, w_, lnphi, ownSideOnly)) {
    const double tm = planeDistance(z_, d_, trial.W, lnphi);
    trial.tm = tm;
    trial.lowestTm = std::min(trial.lowestTm, tm);
    trial.closed = true;
    if (side.eos != nullptr) trial.closingDensity = side.eos->beta().value();
  }
}

// ---- what a test established --------------------------------------------------------------

void StabilityRecord::open(double T, double P, const std::vector<double>& z, int reference,
                           double beta) {
  T_ = T;
  P_ = P;
  z_ = z;
  reference_ = reference;
  beta_ = beta;
  known_.clear();
}

namespace {

constexpr double sameStateTolerance = FlashTolerances::sameStateTolerance;
constexpr double stableMargin = FlashTolerances::stableMargin;

} // namespace

bool sameWithinRounding(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::fabs(a - b) <= sameStateTolerance * std::max(std::fabs(a), std::fabs(b));
}

void StabilityRecord::keep(std::size_t start, const TangentPlane::Trial& trial, bool ownSideOnly) {
  // Grown a place at a time, as the trials are kept in order: a resize by
  // one would take the general insertion's path for every trial.
  while (known_.size() <= start)
    known_.push_back(0);
  const bool sameRun = !ownSideOnly || (trial.reached && trial.closed);
  known_[start] = sameRun && trial.lowestTm >= stabilityThreshold + stableMargin ? 1 : 0;
}

bool StabilityRecord::holds(double T, double P, const std::vector<double>& z, int reference,
                            double beta) const {
  return reference == reference_ && sameWithinRounding(T, T_) && sameWithinRounding(P, P_) &&
         sameWithinRounding(beta, beta_) && z == z_;
}

// ---- K-values and the split -------------------------------------------------------------------

std::vector<double> wilsonKValues(double P, double T) {
  std::vector<double> K;
  wilsonKValues(P, T, K);
  return K;
}

namespace {

// What Wilson's K-values read of a component: its critical pressure [Pa]
// and temperature [K] and its acentric factor.
struct WilsonConstants {
  double Pc = 0.0, Tc = 0.0, omega = 0.0;
};

// Those of every listed component, read once per list: every test of a
// flash starts from Wilson's K-values, and reading the constants through the
// components costs more than the formula.
const std::vector<WilsonConstants>& wilsonConstants() {
  thread_local Vurex::Utility::KeptByKey<std::uint64_t, std::vector<WilsonConstants>> kept;
  return kept.findOrFill(components.revision(), [](std::vector<WilsonConstants>& constants) {
    constants.resize(componentCount());
    for (std::size_t k = 0; k < constants.size(); ++k) {
      const ComponentGeneric& c = *components[static_cast<int>(k)];
      constants[k] = {c.Pc().value(), c.Tc().value(), c.omega().value()};
    }
  });
}

} // namespace

void wilsonKValues(double P, double T, std::vector<double>& K) {
  const std::vector<WilsonConstants>& constants = wilsonConstants();
  K.assign(constants.size(), 1.0);
  for (std::size_t k = 0; k < K.size(); ++k) {
    const WilsonConstants& c = constants[k];
    K[k] = c.Pc / P * std::exp(5.373 * (1.0 + c.omega) * (1.0 - c.Tc / T));
  }
}

namespace {

// The share of the feed left in a trial phase beside its nearly pure
// component, for two liquids.
constexpr double trialRemainder = 0.1;

} // namespace

void trialStarts(const std::vector<double>& z, double P, double T, bool liquidLiquid, int reference,
                 std::vector<TrialStart>& starts) {
  std::size_t count = 0;
  const auto next = [&](int side) -> std::vector<double>& {
    if (starts.size() <= count) starts.emplace_back();
    TrialStart& start = starts[count++];
    start.side = side;
    start.W.resize(z.size());
    return start.W;
  };
  if (liquidLiquid) {
    const int other = 1 - reference;
    for (std::size_t j = 0; j < z.size(); ++j) {
      if (!(z[j] > 0.0)) continue;
      std::vector<double>& W = next(other);
      for (std::size_t i = 0; i < z.size(); ++i)
        W[i] = trialRemainder * z[i] + (i == j ? 1.0 - trialRemainder : 0.0);
    }
    starts.resize(count);
    return;
  }
  // Each start in place before any is filled: adding one moves the others.
  for (int side : {0, 1, 0, 1})
    next(side);
  starts.resize(count);
  std::vector<double>& vapour = starts[0].W;
  std::vector<double>& liquid = starts[1].W;
  Vurex::Streams::wilsonKValues(P, T, vapour);
  for (std::size_t i = 0; i < z.size(); ++i) {
    liquid[i] = z[i] / vapour[i];
    vapour[i] = z[i] * vapour[i];
  }
  starts[2].W.assign(z.begin(), z.end());
  starts[3].W.assign(z.begin(), z.end());
}

std::size_t firstUnstableTrial(TangentPlane& plane, const SidedModel (&sides)[2],
                               const std::vector<TrialStart>& starts, std::size_t first,
                               int present, bool liquidLiquid,
                               const std::function<bool(std::size_t)>& known,
                               TangentPlane::Trial& trial) {
  for (std::size_t index = first; index < starts.size(); ++index) {
    if (known(index)) continue;
    const TrialStart& start = starts[index];
    const bool otherModel = !liquidLiquid && start.side != present;
    plane.run(sides[start.side], start.W, true, otherModel, trial);
    if (otherModel && !trial.reached) plane.run(sides[start.side], start.W, true, false, trial);
    if (trial.tm < FlashTolerances::stabilityThreshold) return index;
  }
  return starts.size();
}

double rachfordRice(const std::vector<double>& z, const std::vector<double>& K) {
  double kMax = 0.0;
  double kMin = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!(z[i] > 0.0)) continue;
    kMax = std::max(kMax, K[i]);
    kMin = std::min(kMin, K[i]);
  }
  if (!(kMin < 1.0)) return 1.0;
  if (!(kMax > 1.0)) return 0.0;
  // Between the poles the sum falls monotonically.
  const double lo = 1.0 / (1.0 - kMax);
  const double hi = 1.0 / (1.0 - kMin);
  // The negative sum, which rises through the bracket.
  const auto residual = [&](double a, double& slope) {
    double sum = 0.0;
    slope = 0.0;
    for (std::size_t i = 0; i < z.size(); ++i) {
      if (!(z[i] > 0.0)) continue;
      const double t = (K[i] - 1.0) / splitDenominator(a, K[i]);
      sum -= z[i] * t;
      slope += z[i] * t * t;
    }
    return sum;
  };
  constexpr double width = FlashTolerances::rachfordRiceWidth;
  constexpr int steps = FlashTolerances::rachfordRiceSteps;
  return Vurex::Core::newtonInBracket(lo, hi, std::clamp(0.5, lo, hi), residual, width, steps);
}

namespace {

constexpr double trivialSplit = FlashTolerances::trivialSplit;

void splitAt(FugacityProbe& probe, const SidedModel& phase0, const SidedModel& phase1,
             const std::vector<double>& z, const std::vector<double>& lnK, bool ownSideOnly,
             SplitPoint& point) {
  const std::size_t n = z.size();
  point.evaluated = false;
  point.largest = std::numeric_limits<double>::infinity();
  std::vector<double>& K = point.K;
  K.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    K[i] = std::exp(lnK[i]);
  point.alfa = rachfordRice(z, K);
  point.x.assign(n, 0.0);
  point.y.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    point.x[i] = z[i] > 0.0 ? z[i] / splitDenominator(point.alfa, K[i]) : 0.0;
    point.y[i] = K[i] * point.x[i];
  }
  normaliseInto(point.y, point.normalised);
  if (!probe.lnPhi(phase0, point.normalised, point.lnphi0, ownSideOnly)) return;
  normaliseInto(point.x, point.normalised);
  if (!probe.lnPhi(phase1, point.normalised, point.lnphi1, ownSideOnly)) return;
  point.r.assign(n, 0.0);
  point.largest = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    point.r[i] = lnK[i] - (point.lnphi1[i] - point.lnphi0[i]);
    if (z[i] > 0.0) point.largest = std::max(point.largest, std::fabs(point.r[i]));
  }
  point.evaluated = true;
}

// The split of `point` into result, its K-values from the fugacities there.
void answerAt(const SplitPoint& point, bool converged, int steps, SubstitutionResult& result) {
  result.converged = converged;
  result.change = point.largest;
  result.alfa = point.alfa;
  result.K.resize(point.x.size());
  for (std::size_t i = 0; i < result.K.size(); ++i)
    result.K[i] = std::exp(point.lnphi1[i] - point.lnphi0[i]);
  normaliseInto(point.x, result.x);
  normaliseInto(point.y, result.y);
  result.steps = steps;
}

SubstitutionResult answerAt(const SplitPoint& point, bool converged, int steps) {
  SubstitutionResult result;
  answerAt(point, converged, steps, result);
  return result;
}

// Newton's method on ln K from a substitution's closest iterate, where the
// substitution's rate (the dominant eigenvalue of its iteration) nears 1:
// the core solver over the split's equations, a rejected step halved. The
// Jacobian only steers the steps: the answer is judged on the residual
// itself, to the substitution's tolerance, and the trivial split is none.
SubstitutionResult newtonOnLnK(FugacityProbe& probe, const SidedModel& phase0,
                               const SidedModel& phase1, const std::vector<double>& z,
                               const SubstitutionResult& start, double tolerance,
                               bool ownSideOnly) {
  constexpr int newtonSteps = FlashTolerances::splitNewtonSteps;
  constexpr int stepHalvings = FlashTolerances::splitStepHalvings;
  const std::size_t n = z.size();
  if (start.K.size() != n) return start;
  std::vector<double> lnK(n);
  for (std::size_t i = 0; i < n; ++i)
    lnK[i] = std::log(start.K[i]);
  LnKSplit split(probe, phase0, phase1, z, lnK, ownSideOnly);
  if (split.size() == 0) return start;
  SolverNleRecipesAutomatic newton(split.size(), &split);
  // No step is too short: only the residual ends the steps.
  newton.setTolerances(0.0, std::numeric_limits<double>::min(), 0.0, 0.0);
  const SolverNleInterface::SettingsScope steps(
      newton, {.maxIterations = newtonSteps,
               .stallWindow = 0,
               .stepFactor = std::numeric_limits<double>::infinity(),
               .residualTolerance = tolerance,
               .merit = SolverNleInterface::Merit::largestResidual,
               .held = {},
               .halvings = stepHalvings});
  split.unknowns(newton.x());
  newton.solve();
  lnK = split.lnK(newton.x());
  double trivial = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    if (z[i] > 0.0) trivial += lnK[i] * lnK[i];
  if (trivial < trivialSplit) return start;
  SplitPoint point;
  splitAt(probe, phase0, phase1, z, lnK, ownSideOnly, point);
  if (!(point.finite() && point.largest < tolerance)) return start;
  return answerAt(point, true, start.steps + newton.iterations());
}

} // namespace

// ---- the split's equations in ln K ------------------------------------------------------------

LnKSplit::LnKSplit(FugacityProbe& probe, const SidedModel& phase0, const SidedModel& phase1,
                   std::vector<double> z, std::vector<double> lnK, bool ownSideOnly)
    : ObjectiveNleInterface("ln K split"), probe_(probe), phase0_(phase0), phase1_(phase1),
      z_(std::move(z)), lnK_(std::move(lnK)), ownSideOnly_(ownSideOnly) {
  for (std::size_t i = 0; i < z_.size(); ++i)
    if (z_[i] > 0.0) present_.push_back(i);
}

void LnKSplit::unknowns(double* lnK) const {
  for (std::size_t j = 0; j < present_.size(); ++j)
    lnK[j] = lnK_[present_[j]];
}

std::vector<double> LnKSplit::lnK(const double* unknowns) const {
  std::vector<double> all = lnK_;
  for (std::size_t j = 0; j < present_.size(); ++j)
    all[present_[j]] = unknowns[j];
  return all;
}

void LnKSplit::residuals_(const std::vector<double>& lnK, double* f) {
  SplitPoint& point = point_;
  splitAt(probe_, phase0_, phase1_, z_, lnK, ownSideOnly_, point);
  for (std::size_t j = 0; j < present_.size(); ++j)
    f[j] = point.evaluated ? point.r[present_[j]] : std::numeric_limits<double>::quiet_NaN();
}

void LnKSplit::operator()(double* x, double* f, JacobianMatrix* J) {
  const std::vector<double> at = lnK(x);
  residuals_(at, f);
  if (J == nullptr || jacobian_(at, *J)) return;
  for (int row = 0; row < size(); ++row)
    for (int column = 0; column < size(); ++column)
      J->setElement(row, column, std::numeric_limits<double>::quiet_NaN());
}

namespace {

// v / sum v on values with derivatives.
std::vector<Value> normalised(const std::vector<Value>& v) {
  Value sum(0.0);
  for (const Value& e : v)
    sum += e;
  std::vector<Value> w;
  w.reserve(v.size());
  for (const Value& e : v)
    w.push_back(e / sum);
  return w;
}

} // namespace

bool LnKSplit::jacobian_(const std::vector<double>& lnK, JacobianMatrix& J) {
  const std::size_t n = z_.size();
  const int m = size();
  // The present ln K, then the density of the phase evaluated.
  const ActiveStateScope directions(m + 1);
  std::vector<double> K(n);
  for (std::size_t i = 0; i < n; ++i)
    K[i] = std::exp(lnK[i]);
  const double alfa = rachfordRice(z_, K);
  // d alfa / d ln K_j from the Rachford-Rice sum g(alfa, K) = 0:
  // dg/d ln K_j = z_j K_j / t_j^2, dg/d alfa = -sum z_i (K_i - 1)^2 / t_i^2,
  // t_i = 1 + alfa (K_i - 1); none where alfa sits on a bound (every K on
  // one side of 1).
  bool kBelowOne = false;
  bool kAboveOne = false;
  double falling = 0.0;
  for (std::size_t i : present_) {
    kBelowOne = kBelowOne || K[i] < 1.0;
    kAboveOne = kAboveOne || K[i] > 1.0;
    const double t = splitDenominator(alfa, K[i]);
    falling += z_[i] * (K[i] - 1.0) * (K[i] - 1.0) / (t * t);
  }
  Value alfaD(alfa);
  std::vector<Value> KD(n, Value(0.0));
  for (std::size_t i = 0; i < n; ++i)
    KD[i] = Value(K[i]);
  for (int j = 0; j < m; ++j) {
    const std::size_t i = present_[static_cast<std::size_t>(j)];
    KD[i].scalar().setDerivative(j, K[i]);
    const double t = splitDenominator(alfa, K[i]);
    if (kBelowOne && kAboveOne) alfaD.scalar().setDerivative(j, z_[i] * K[i] / (t * t) / falling);
  }
  std::vector<Value> x(n, Value(0.0)), y(n, Value(0.0));
  for (std::size_t i : present_) {
    x[i] = Value(z_[i]) / splitDenominator(alfaD, KD[i]);
    y[i] = KD[i] * x[i];
  }
  std::vector<Value> lnphi0, lnphi1;
  if (!probe_.lnPhiDerivatives(phase0_, normalised(y), lnphi0, ownSideOnly_)) return false;
  if (!probe_.lnPhiDerivatives(phase1_, normalised(x), lnphi1, ownSideOnly_)) return false;
  for (int row = 0; row < m; ++row) {
    const std::size_t i = present_[static_cast<std::size_t>(row)];
    for (int column = 0; column < m; ++column)
      J.setElement(row, column,
                   (row == column ? 1.0 : 0.0) - (lnphi1[i].scalar().derivative(column) -
                                                  lnphi0[i].scalar().derivative(column)));
  }
  return true;
}

// ---- successive substitution ------------------------------------------------------------------

namespace {

// The last step of ln K halved, and ln K where it now leads.
void halveLastStep(const std::vector<double>& lastLnK, std::vector<double>& lastStep,
                   std::vector<double>& lnK) {
  for (std::size_t i = 0; i < lnK.size(); ++i) {
    lastStep[i] *= 0.5;
    lnK[i] = lastLnK[i] + lastStep[i];
  }
}

// The substitution's step in ln K at `point` into `delta`; returns the
// squared distance of the next ln K from zero over the fed components (0 at
// the trivial solution).
double stepAndTrivialDistance(const SplitPoint& point, const std::vector<double>& z,
                              std::vector<double>& delta) {
  double trivial = 0.0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    delta[i] = -point.r[i];
    const double next = point.lnphi1[i] - point.lnphi0[i];
    if (z[i] > 0.0) trivial += next * next;
  }
  return trivial;
}

// ln K moved `factor` steps; where it stood and the step taken are kept.
void takeStep(double factor, const std::vector<double>& delta, std::vector<double>& lnK,
              std::vector<double>& lastLnK, std::vector<double>& lastStep) {
  lastLnK.assign(lnK.begin(), lnK.end());
  for (std::size_t i = 0; i < lnK.size(); ++i) {
    lastStep[i] = factor * delta[i];
    lnK[i] += lastStep[i];
  }
}

} // namespace

namespace {

// The substitution's storage at its start from the K-values K of n
// components: ln K, no step taken, no iterate best yet.
void startSubstitution(const std::vector<double>& K, std::size_t n, SubstitutionScratch& scratch) {
  scratch.best.clear();
  scratch.lnK.resize(n);
  scratch.delta.assign(n, 0.0);
  scratch.previous.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i)
    scratch.lnK[i] = std::log(K[i]);
  scratch.lastLnK.assign(n, 0.0);
  scratch.lastStep.assign(n, 0.0);
}

} // namespace

void successiveSubstitution(FugacityProbe& probe, const SidedModel& phase0,
                            const SidedModel& phase1, const std::vector<double>& z,
                            const std::vector<double>& K, bool ownSideOnly,
                            SubstitutionScratch& scratch, SubstitutionResult& result) {
  constexpr int steps = FlashTolerances::substitutionSteps;
  constexpr double tolerance = FlashTolerances::substitutionTolerance;
  constexpr int accelerateEvery = FlashTolerances::substitutionAccelerateEvery;
  constexpr int stepHalvings = FlashTolerances::splitStepHalvings;
  result.clear();
  startSubstitution(K, z.size(), scratch);
  // The iterate of the smallest step, where the iteration does not settle.
  SubstitutionResult& best = scratch.best;
  std::vector<double>& lnK = scratch.lnK;
  std::vector<double>& delta = scratch.delta;
  std::vector<double>& previous = scratch.previous;
  // The last step, taken back by halves where it left a phase without a
  // density root (an accelerated step most often overshoots so); where no
  // half of it has one, Newton's method below goes on from the closest
  // iterate.
  std::vector<double>& lastLnK = scratch.lastLnK;
  std::vector<double>& lastStep = scratch.lastStep;
  int halvings = 0;
  SplitPoint& point = scratch.point;
  // The acceleration looks at the fed components only.
  const auto fed = [&z](std::size_t i) { return z[i] > 0.0; };
  for (int step = 0; step < steps; ++step) {
    splitAt(probe, phase0, phase1, z, lnK, ownSideOnly, point);
    if (!point.evaluated) {
      if (step == 0) return;
      if (halvings == stepHalvings) break;
      ++halvings;
      halveLastStep(lastLnK, lastStep, lnK);
      continue;
    }
    halvings = 0;
    const double change = point.largest;
    previous.swap(delta);
    const double trivial = stepAndTrivialDistance(point, z, delta);
    result.steps = step + 1;
    if (change < best.change) answerAt(point, false, result.steps, best);
    if (change < tolerance) {
      answerAt(point, true, result.steps, result);
      return;
    }
    // Both phases alike: the trivial solution, no split.
    if (trivial < trivialSplit) return;
    const double factor = step % accelerateEvery == accelerateEvery - 1
                              ? dominantEigenvalueFactor(previous, delta, fed)
                              : 1.0;
    takeStep(factor, delta, lnK, lastLnK, lastStep);
  }
  best.steps = result.steps;
  result = newtonOnLnK(probe, phase0, phase1, z, best, tolerance, ownSideOnly);
}

// ---- the split of least Gibbs energy ------------------------------------------------------------

namespace {

// The two phases of a split in the amounts of the trial's phase `a` (the
// other's z - a) over the present components: G / RT and its gradient,
// ln(a_i / A) + ln phi_t,i - ln(b_i / B) - ln phi_o,i.
class TwoPhaseGibbs {
 public:
  TwoPhaseGibbs(FugacityProbe& probe, const SidedModel& trial, const SidedModel& other,
                const std::vector<double>& z, std::vector<std::size_t> present)
      : probe_(probe), trial_(trial), other_(other), z_(z), present_(std::move(present)) {}

  // False where a phase has no density root at its composition.
  bool evaluate(const std::vector<double>& a, double& G, std::vector<double>& gradient) {
    const std::size_t n = z_.size();
    const std::size_t m = present_.size();
    composition_.assign(n, 0.0);
    otherComposition_.assign(n, 0.0);
    double A = 0.0, B = 0.0;
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t i = present_[k];
      A += a[k];
      B += z_[i] - a[k];
    }
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t i = present_[k];
      composition_[i] = a[k] / A;
      otherComposition_[i] = (z_[i] - a[k]) / B;
    }
    if (!probe_.lnPhi(trial_, composition_, lnphiTrial_)) return false;
    if (!probe_.lnPhi(other_, otherComposition_, lnphiOther_)) return false;
    G = 0.0;
    gradient.resize(m);
    for (std::size_t k = 0; k < m; ++k) {
      const std::size_t i = present_[k];
      const double b = z_[i] - a[k];
      const double muTrial = std::log(composition_[i]) + lnphiTrial_[i];
      const double muOther = std::log(otherComposition_[i]) + lnphiOther_[i];
      G += a[k] * muTrial + b * muOther;
      gradient[k] = muTrial - muOther;
    }
    return std::isfinite(G);
  }

  const std::vector<double>& trialComposition() const { return composition_; }
  const std::vector<double>& otherComposition() const { return otherComposition_; }

 private:
  FugacityProbe& probe_;
  SidedModel trial_, other_;
  const std::vector<double>& z_;
  std::vector<std::size_t> present_;
  std::vector<double> composition_, otherComposition_, lnphiTrial_, lnphiOther_;
};

// The Gibbs energy over RT of the feed z in the model of `side`, into G:
// the split must fall below it. False where the model has no root there.
bool feedGibbs(FugacityProbe& probe, const SidedModel& side, const std::vector<double>& z,
               const std::vector<std::size_t>& present, double& G) {
  std::vector<double> lnphi;
  if (!probe.lnPhi(side, z, lnphi)) return false;
  double sum = 0.0;
  for (std::size_t i : present)
    sum += z[i];
  G = 0.0;
  for (std::size_t i : present)
    G += z[i] * (std::log(z[i] / sum) + lnphi[i]);
  return true;
}

// The start of the minimisation in a: the trial's direction W, scaled down
// by halves until the energy falls below the feed's (a trial below the
// tangent plane lowers it for small amounts), with G and its gradient
// there; false where none does.
bool gibbsStart(TwoPhaseGibbs& gibbs, const std::vector<double>& z,
                const std::vector<std::size_t>& present, const std::vector<double>& W, double feedG,
                std::vector<double>& a, double& G, std::vector<double>& gradient) {
  constexpr double scaleFloor = FlashTolerances::gibbsStartScaleFloor;
  constexpr double smallestAmount = FlashTolerances::gibbsSmallestAmount;
  constexpr double amountMargin = FlashTolerances::gibbsAmountMargin;
  const std::size_t m = present.size();
  std::vector<double> w(m);
  double wSum = 0.0;
  for (std::size_t k = 0; k < m; ++k) {
    w[k] = std::max(W[present[k]], 0.0);
    wSum += w[k];
  }
  if (!(wSum > 0.0)) return false;
  double scale = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < m; ++k) {
    w[k] /= wSum;
    if (w[k] > 0.0) scale = std::min(scale, z[present[k]] / w[k]);
  }
  a.resize(m);
  G = std::numeric_limits<double>::infinity();
  for (double s = 0.5 * scale; s > scaleFloor * scale; s *= 0.5) {
    for (std::size_t k = 0; k < m; ++k)
      a[k] = std::clamp(s * w[k], smallestAmount, z[present[k]] * (1.0 - amountMargin));
    if (gibbs.evaluate(a, G, gradient) && G < feedG) return true;
  }
  return false;
}

// The split of the amounts a of the trial's phase into result; the phases'
// models left at its densities. False where a phase has no root there.
bool gibbsSplitInto(TwoPhaseGibbs& gibbs, const std::vector<double>& z,
                    const std::vector<std::size_t>& present, const std::vector<double>& a,
                    int trialSide, double tolerance, SubstitutionResult& result) {
  double G = 0.0;
  std::vector<double> gradient;
  if (!gibbs.evaluate(a, G, gradient)) return false;
  double A = 0.0;
  for (double amount : a)
    A += amount;
  double total = 0.0;
  for (std::size_t i : present)
    total += z[i];
  const std::vector<double>& trialX = gibbs.trialComposition();
  const std::vector<double>& otherX = gibbs.otherComposition();
  result.y = trialSide == 0 ? trialX : otherX;
  result.x = trialSide == 0 ? otherX : trialX;
  result.alfa = trialSide == 0 ? A / total : 1.0 - A / total;
  result.K.assign(z.size(), 1.0);
  for (std::size_t i : present)
    result.K[i] = result.y[i] / result.x[i];
  result.change = Vurex::Core::BoundedQuasiNewton::largestMagnitude(gradient);
  result.converged = result.change < tolerance;
  return true;
}

} // namespace

void gibbsMinimisedSplit(FugacityProbe& probe, const SidedModel& phase0, const SidedModel& phase1,
                         const std::vector<double>& z, const std::vector<double>& W, int trialSide,
                         double tolerance, SubstitutionResult& result) {
  using Vurex::Core::BoundedQuasiNewton;
  result.clear();
  std::vector<std::size_t> present;
  for (std::size_t i = 0; i < z.size(); ++i)
    if (z[i] > 0.0) present.push_back(i);
  const std::size_t m = present.size();
  if (m == 0 || W.size() != z.size()) return;
  const SidedModel& trial = trialSide == 0 ? phase0 : phase1;
  const SidedModel& other = trialSide == 0 ? phase1 : phase0;
  TwoPhaseGibbs gibbs(probe, trial, other, z, present);
  double feedG = 0.0;
  if (!feedGibbs(probe, other, z, present, feedG)) return;
  std::vector<double> a, gradient;
  double G = 0.0;
  if (!gibbsStart(gibbs, z, present, W, feedG, a, G, gradient)) return;
  // Each amount between 0 and the feed's.
  std::vector<double> upper(m);
  for (std::size_t k = 0; k < m; ++k)
    upper[k] = z[present[k]];
  BoundedQuasiNewton minimiser(std::vector<double>(m, 0.0), upper,
                               {.gradientTolerance = tolerance,
                                .maxSteps = FlashTolerances::gibbsMinimisationSteps,
                                .sufficientDecrease = FlashTolerances::gibbsSufficientDecrease});
  // The inverse Hessian starts as that of an ideal mixture: the diagonal
  // of 1 / (1 / a_i + 1 / b_i), b the other phase's amounts.
  const auto idealCurvature = [&](const std::vector<double>& x, std::vector<double>& diagonal) {
    for (std::size_t k = 0; k < m; ++k) {
      const double b = upper[k] - x[k];
      diagonal[k] = 1.0 / (1.0 / x[k] + 1.0 / b);
    }
  };
  const auto energy = [&](const std::vector<double>& x, double& value, std::vector<double>& g) {
    return gibbs.evaluate(x, value, g);
  };
  const BoundedQuasiNewton::Result end = minimiser.minimise(energy, idealCurvature, a, G, gradient);
  if (gibbsSplitInto(gibbs, z, present, a, trialSide, tolerance, result)) result.steps = end.steps;
}

// ---- storage handed from stream to stream -----------------------------------------------------

namespace {

// ---- a used scratch emptied, its storage kept --------------------------------------------
// Each leaves its object as a fresh one holds it; vectors keep their capacity.

template <class T>
void emptied(std::vector<T>& v) {
  v.clear();
}
void emptied(SubstitutionResult& result) {
  result.clear();
}
void emptied(TangentPlane& plane) {
  plane.forget();
}

// `object` default again, but for the storage of its vector `members`,
// emptied.
template <class T, class... M>
void freshKeeping(T& object, M T::*... members) {
  std::tuple<M...> kept{std::move(object.*members)...};
  object = T{};
  std::apply([&](M&... storage) { ((storage.clear(), object.*members = std::move(storage)), ...); },
             kept);
}

void emptied(SplitPoint& point) {
  freshKeeping(point, &SplitPoint::x, &SplitPoint::y, &SplitPoint::lnphi0, &SplitPoint::lnphi1,
               &SplitPoint::r, &SplitPoint::K, &SplitPoint::normalised);
}
void emptied(TangentPlane::Trial& trial) {
  freshKeeping(trial, &TangentPlane::Trial::W);
}
void emptied(TrialStart& start) {
  freshKeeping(start, &TrialStart::W);
}

void emptied(SubstitutionScratch& s);
void emptied(FlashScratch::Seed& s);

template <class... M>
void emptiedEach(M&... members) {
  (emptied(members), ...);
}

// The aggregates below hold storage only: each member is emptied in place.
void emptied(SubstitutionScratch& s) {
  emptiedEach(s.lnK, s.delta, s.previous, s.lastLnK, s.lastStep, s.point, s.best);
}
void emptied(FlashScratch::Seed& s) {
  emptiedEach(s.z, s.lnphi0, s.lnphi1, s.K, s.composition0, s.composition1, s.lnphi, s.plane,
              s.trial, s.lowest, s.incipient, s.unstableOn[0], s.unstableOn[1], s.substitution,
              s.split, s.otherSide, s.fromBoth, s.minimised);
}
void emptied(FlashScratch& s) {
  // The trial starts keep their places, each empty: the next test sizes them.
  for (TrialStart& start : s.starts)
    emptied(start);
  emptiedEach(s.z, s.x, s.y, s.values, s.seed);
}

// The storage of the streams of this thread that ended: a stream takes it
// emptied, so that nothing of the stream it served (its feed, trials,
// K-values, split) reaches the next.
using SpareScratch = Vurex::Utility::SpareStorage<FlashScratch>;

} // namespace

std::unique_ptr<FlashScratch> takeFlashScratch() {
  return SpareScratch::take([](FlashScratch& scratch) { emptied(scratch); });
}

void keepFlashScratch(std::unique_ptr<FlashScratch> scratch) {
  SpareScratch::keep(std::move(scratch));
}

} // namespace Vurex::Streams
