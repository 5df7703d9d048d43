#include "vurex/core/SolverNleRecipes.h"

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

namespace {

// Largest |v_i|, NaN as soon as one entry is NaN.
double maxAbsPropagating(const std::vector<double>& v, int n) {
  return std::fabs(largestMagnitudeOrNaN(v.data(), n).value);
}

// Shortens the step p to the length stpmax when it is longer.
void limitStepLength(std::vector<double>& p, int n, double stpmax) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += p[i] * p[i];
  const double norm = std::sqrt(sum);
  if (norm > stpmax) {
    for (int i = 0; i < n; ++i)
      p[i] *= stpmax / norm;
  }
}

double dotProduct(const std::vector<double>& a, const std::vector<double>& b, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += a[i] * b[i];
  return sum;
}

// Largest |step_i| relative to max(|x_i|, 1).
double largestRelativeChange(const std::vector<double>& step, const std::vector<double>& x, int n) {
  double test = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = std::fabs(step[i]) / std::max(std::fabs(x[i]), 1.0);
    if (t > test) test = t;
  }
  return test;
}

// x = xold + alam p.
void placeTrialPoint(std::vector<double>& x, const std::vector<double>& xold,
                     const std::vector<double>& p, double alam, int n, int v) {
  for (int i = 0; i < n; ++i) {
    x[i] = xold[i] + alam * p[i];
    VUREX_TRACE(v, 3, "SolverNleRecipes::lnsrch_",
                "x = " << x[i] << " xold = " << xold[i] << " lambda = " << alam << " p = " << p[i]);
  }
}

// The next step fraction of the backtracking: the minimum of the quadratic
// (first backtrack, alam2 == 0) or cubic model of f along the step, at most
// half of alam.
double backtrackedLambda(double alam, double alam2, double f, double f2, double fold,
                         double slope) {
  double tmplam;
  if (alam2 == 0.0) {
    // First trial with a finite f (the full step unless rejected): the
    // quadratic through f at xold, the slope there and this trial.
    tmplam = -slope * alam * alam / (2.0 * (f - fold - alam * slope));
  } else {
    const double rhs1 = f - fold - alam * slope;
    const double rhs2 = f2 - fold - alam2 * slope;
    const double a = (rhs1 / (alam * alam) - rhs2 / (alam2 * alam2)) / (alam - alam2);
    const double b =
        (-alam2 * rhs1 / (alam * alam) + alam * rhs2 / (alam2 * alam2)) / (alam - alam2);
    if (a == 0.0) {
      tmplam = -slope / (2.0 * b);
    } else {
      const double disc = b * b - 3.0 * a * slope;
      if (disc < 0.0)
        tmplam = 0.5 * alam;
      else if (b <= 0.0)
        tmplam = (-b + std::sqrt(disc)) / (3.0 * a);
      else
        tmplam = -slope / (b + std::sqrt(disc));
    }
    if (tmplam > 0.5 * alam) tmplam = 0.5 * alam;
  }
  return tmplam;
}

// The code that ends a solve at its start point, whose largest residual is
// `test`: 3 where a residual is infinite or NaN, 0 (converged, no Jacobian
// needed) below a hundredth of the residual tolerance; none otherwise.
std::optional<int> startPointCode(double test, double TOLF, const std::vector<double>& F, int n,
                                  int v) {
  constexpr const char* self = "SolverNleRecipes::solve";
  if (std::isinf(test) || std::isnan(test)) {
    VUREX_TRACE(v, 1, self, "(test == infinity()) || isnan(test)");
    return 3;
  }
  VUREX_TRACE(v, 1, self,
              "test = " << test << " TOLF = " << TOLF << " 0.01*TOLF = " << 0.01 * TOLF);
  if (test < 0.01 * TOLF) {
    VUREX_TRACE(v, 1, self, "test < 0.01*TOLF");
    VUREX_TRACE(v, 1, self, "F[0] = " << (n > 0 ? F[0] : 0.0));
    VUREX_TRACE(v, 1, self, "newton converged: test < 0.01*TOLF");
    return 0;
  }
  return std::nullopt;
}

double euclideanNorm(const std::vector<double>& x, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += x[i] * x[i];
  return std::sqrt(sum);
}

// Largest |g_i| max(|x_i|, 1) / max(f, n / 2): how far f at x is from a
// stationary point. NaN as soon as one entry is NaN (a NaN f included), so
// a NaN merit keeps the line search's own code.
double relativeGradient(const std::vector<double>& g, const std::vector<double>& x, double f,
                        int n) {
  const double den = 0.5 * n > f ? 0.5 * n : f;
  double test = 0.0;
  for (int i = 0; i < n && !std::isnan(test); ++i) {
    const double t = std::fabs(g[i]) * std::max(std::fabs(x[i]), 1.0) / den;
    if (std::isnan(t) || t > test) test = t;
  }
  return test;
}

// Largest |x_i - xold_i| relative to max(|x_i|, 1).
double largestRelativeMove(const std::vector<double>& x, const std::vector<double>& xold, int n) {
  double test = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = std::fabs(x[i] - xold[i]) / std::max(std::fabs(x[i]), 1.0);
    if (t > test) test = t;
  }
  return test;
}

void traceTrial(int v, double f, double fold, double ALF, double alam, double slope) {
  VUREX_TRACE(v, 2, "SolverNleRecipes::lnsrch_",
              "f = " << f << " fold+ALF*alam*slope = " << fold + ALF * alam * slope << " fold = "
                     << fold << " ALF = " << ALF << " alam = " << alam << " slope = " << slope);
  VUREX_TRACE(v, 2, "SolverNleRecipes::lnsrch_",
              "f = " << f << " fold = " << fold << " fold2 = " << fold);
}

void traceConvergenceOnDeltax(int v, double TOLX, double alamin, double alam, double test) {
  VUREX_TRACE(v, 1, "SolverNleRecipes::lnsrch_",
              "Convergence on deltax. For zero finding, the calling program should verify "
              "the convergence.");
  VUREX_TRACE(v, 1, "SolverNleRecipes::lnsrch_",
              "TOLX = " << TOLX << " alamin = " << alamin << " alam = " << alam
                        << " test = " << test);
}

} // namespace

SolverNleRecipes::SolverNleRecipes(ObjectiveNleInterface* objective)
    : SolverNleInterface(objective) {}

void SolverNleRecipes::resize(int n) {
  SolverNleInterface::resize(n);
  VUREX_TRACE(traceVerbosity(), 1, "SolverNleRecipes::resize", "Set size = " << n);
}

void SolverNleRecipes::setTolerances(double ALF, double TOLX, double TOLF, double TOLMIN) {
  if (ALF != 0.0) ALF_ = ALF;
  if (TOLX != 0.0) TOLX_ = TOLX;
  if (TOLF != 0.0) TOLF_ = TOLF;
  if (TOLMIN != 0.0) TOLMIN_ = TOLMIN;
}

std::string SolverNleRecipes::stopReason(int code) const {
  if (code > 0) return message(code);
  switch (code) {
  case 0:
    return "the Newton steps became negligible";
  case -1:
    return "the line search stalled where the gradient of the residuals' squares vanishes";
  case -4:
    return "the residuals did not change along the Newton step (plateau)";
  case -5:
    return "the line-search step fell below its smallest length";
  default:
    return "unknown stop code " + std::to_string(code);
  }
}

double SolverNleRecipes::ssq(const double* F) const {
  double sum = 0.0;
  for (int i = 0; i < n_; ++i)
    sum += F[i] * F[i];
  return 0.5 * sum;
}

std::string SolverNleRecipes::message(int code) const {
  switch (code) {
  case 0:
    return "converged fine";
  case -1:
    return "converged to a local minimum; try a different initial guess";
  case iterationLimit:
    return "exceeded maximum iterations limit";
  case 3:
    return "error when evaluating the residuals";
  case stalled:
    return "the residuals stopped falling";
  case 6:
    return "singular matrix, type 1";
  case 7:
    return "singular matrix, type 2";
  case 8:
    return "NaN encountered";
  case noDirection:
    return "the Newton step is zero or not a number: no direction to search";
  case -4:
    return "objective function insensitive (plateau)";
  case -5:
    return "convergence on deltax; dubious convergence";
  default:
    return "unknown error code " + std::to_string(code);
  }
}

int SolverNleRecipes::finish(int code) {
  if (modelAtX_)
    objective_->unscaleEvaluated(x_.data());
  else
    objective_->unscalex(x_.data());
  return code;
}

void SolverNleRecipes::sizeStepArrays_() {
  const std::size_t size = static_cast<std::size_t>(std::max(n_, 0));
  if (g_.size() == size) return;
  g_.assign(size, 0.0);
  p_.assign(size, 0.0);
  xold_.assign(size, 0.0);
  lastStep_.assign(size, 0.0);
  stepBefore_.assign(size, 0.0);
}

void SolverNleRecipes::recordStep_() {
  lastStep_.swap(stepBefore_);
  for (int i = 0; i < n_; ++i)
    lastStep_[i] = x_[i] - xold_[i];
  recordedSteps_ = std::min(recordedSteps_ + 1, 2);
}

int SolverNleRecipes::solve() {
  constexpr const char* self = "SolverNleRecipes::solve";
  const int v = traceVerbosity();
  checkHeldUnknown_();
  sizeStepArrays_();
  modelAtX_ = false;
  iterations_ = 0;
  recordedSteps_ = 0;
  leastMerit_ = std::numeric_limits<double>::infinity();
  resetCounters();

  objective_->scalex(x_.data());
  bool startHasJacobian = jacobianAtStart_ && maxIterations_ > 0;
  if (startHasJacobian)
    calculateFJ();
  else
    calculateF();
  const double test = maxAbsPropagating(F_, n_);
  if (const std::optional<int> code = startPointCode(test, TOLF_, F_, n_, v)) return finish(*code);

  stpmax_ = stepFactor_ * std::max(euclideanNorm(x_, n_), static_cast<double>(n_));
  VUREX_TRACE(v, 1, self, "Newton iterations beginning with stpmax = " << stpmax_);
  VUREX_TRACE(v, 1, self, "Newton iteration  SSQ  x");
  StallWatch stall{test, 0};

  for (;;) {
    if (iterations_ >= maxIterations_) {
      VUREX_TRACE(v, 1, self, "newton reached MAXITS");
      return finish(iterationLimit);
    }
    double f = 0.0;
    int check = newtonStep_(f, startHasJacobian);
    startHasJacobian = false;
    if (check != 0) return finish(check);

    // The model already holds x (calculateFJ): only the rounding of the
    // scaling round trip is applied to the iterate.
    objective_->roundTripScaling(x_.data());
    progressLine_(f);

    check = merit_ == Merit::largestResidual ? halvingSearch_(largestMagnitude_(), f)
                                             : lnsrch_(f, f, stpmax_);
    VUREX_TRACE(v, 1, self,
                "lnsrch_ returned x = " << (n_ > 0 ? x_[0] : 0.0) << " check = " << check);
    if (check == noDirection) VUREX_TRACE(v, 1, self, "Unknown direction");
    recordStep_();

    if (const std::optional<int> code = stepVerdict_(check, f)) return finish(*code);
    ++iterations_;
    if (stalled_(stall, maxAbsPropagating(F_, n_))) {
      VUREX_TRACE(v, 1, self,
                  "the largest residual has not halved for " << stallWindow_ << " iterations");
      return finish(stalled);
    }
  }
}

std::optional<int> SolverNleRecipes::stepVerdict_(int check, double f) const {
  constexpr const char* self = "SolverNleRecipes::solve";
  const int v = traceVerbosity();
  // A NaN residual never counts as converged: the test propagates it.
  const double test = maxAbsPropagating(F_, n_);
  VUREX_TRACE(v, 1, self, "test = " << test << " TOLF = " << TOLF_);
  if (test < TOLF_) {
    VUREX_TRACE(v, 1, self, "newton converged: test < TOLF");
    return 0;
  }
  if (check != 0) {
    const int result = relativeGradient(g_, x_, f, n_) < TOLMIN_ ? -1 : check;
    VUREX_TRACE(v, 1, self, "lnsrch step check != 0; test < TOLMIN ? " << result);
    return result;
  }
  if (largestRelativeMove(x_, xold_, n_) < TOLX_) {
    VUREX_TRACE(v, 1, self, "newton converged: test < TOLX");
    return 0;
  }
  return std::nullopt;
}

int SolverNleRecipes::newtonStep_(double& f, bool evaluated) {
  f = evaluated ? ssq(F_.data()) : calculateFJ();
  modelAtX_ = false;
  leastMerit_ = std::min(leastMerit_, f);
  // Gradient of f before the factorisation overwrites a dense J.
  JacobianMatrix& J = jacobian_();
  J.transposeTimes(F_.data(), g_.data());
  for (int i = 0; i < n_; ++i) {
    xold_[i] = x_[i];
    p_[i] = -F_[i];
  }
  holdUnknown_();
  const int check = J.solve(p_.data());
  VUREX_TRACE(traceVerbosity(), 1, "SolverNleRecipes::solve",
              "backslash returned check = " << check);
  return check;
}

bool SolverNleRecipes::stalled_(StallWatch& watch, double largest) const {
  if (stallWindow_ <= 0) return false;
  if (largest <= 0.5 * watch.reference) {
    watch = {largest, 0};
    return false;
  }
  return ++watch.iterations >= stallWindow_;
}

void SolverNleRecipes::progressLine_(double f) const {
  if (globalVerbosity + verbosity_ < 3) return;
  std::ostringstream line;
  line << iterations_ << "  " << f;
  // A scaled objective also names the largest residual and, when its index
  // is that of a model's quantity, where it sits.
  if (const auto* scaled = dynamic_cast<const ObjectiveNleAd*>(objective_)) {
    const ResidualMaximum largest = largestResidual();
    line << " max residual: " << std::fabs(largest.value);
    if (largest.index < n_) {
      if (const Quantity* q = scaled->unknownQuantity(static_cast<unsigned>(largest.index)))
        line << " in " << q->fullTag();
    }
  }
  VUREX_TRACE(verbosity_, 3, "SolverNleRecipes::solve", line.str());
}

int SolverNleRecipes::lnsrch_(double fold, double& f, double stpmax) {
  constexpr const char* self = "SolverNleRecipes::lnsrch_";
  const int v = traceVerbosity();

  limitStepLength(p_, n_, stpmax);
  const double slope = dotProduct(g_, p_, n_);
  if (slope >= 0.0) VUREX_TRACE(v, 1, self, "Caution positive or zero slope = " << slope);
  if (n_ < 1) return noDirection;

  // A step of NaN elements counts as none: the comparisons skip them.
  const double test = largestRelativeChange(p_, xold_, n_);
  if (test == 0.0) return noDirection;

  const double alamin = TOLX_ / test;
  double alam = 1.0;
  double alam2 = 0.0;
  double f2 = 0.0;
  for (;;) {
    placeTrialPoint(x_, xold_, p_, alam, n_, v);
    f = monotone_ ? trialMerit_() : calculateF();
    traceTrial(v, f, fold, ALF_, alam, slope);

    if (monotone_ && std::isinf(f)) {
      // A rejected trial point: a tenth of the step, down to its minimum,
      // where the iteration ends at xold with the residuals there.
      if (alam < alamin) return backToStart_(f);
      alam *= smallestBacktrack;
      VUREX_TRACE(v, 2, self, "Lambda = " << alam);
      continue;
    }
    if (!std::isnan(fold) && std::fabs(f - fold) < (std::fabs(f + fold) + TOLF_) * TOLF_) {
      VUREX_TRACE(v, 1, self, "No change, we are on a plateau, trust descent Direction");
      return -4;
    }
    const bool lowerEnough =
        f <= fold + std::max(ALF_ * alam * slope, 0.0) && !(f > growthLimit_ * leastMerit_);
    // With takeShortSteps, a step that lowers f enough is taken even if it
    // is shorter than the smallest step (see the header).
    if (lowerEnough && takeShortSteps_) return 0;
    // A trial that meets the residual tolerance ends the solve there,
    // however short its step.
    if (maxAbsPropagating(F_, n_) < TOLF_) return 0;
    if (alam < alamin) {
      traceConvergenceOnDeltax(v, TOLX_, alamin, alam, test);
      return backToStart_(f);
    }
    if (lowerEnough) return 0;

    const double tmplam = backtrackedLambda(alam, alam2, f, f2, fold, slope);
    alam2 = alam;
    f2 = f;
    // Monotone: every trial is compared with f at xold (and the models of f
    // along p pass through it); otherwise with this trial.
    if (!monotone_) fold = f;
    // A NaN tmplam must give a NaN alam.
    alam = std::isnan(tmplam) ? tmplam : std::max(tmplam, smallestBacktrack * alam);
    VUREX_TRACE(v, 2, self, "Lambda = " << alam);
    if (std::isnan(alam)) return 8;
  }
}

int SolverNleRecipes::backToStart_(double& f) {
  std::copy(xold_.begin(), xold_.end(), x_.begin());
  f = calculateF();
  return -5;
}

void SolverNleRecipes::checkHeldUnknown_() const {
  if (held_.unknown < 0) return;
  if (held_.unknown >= n_ || held_.row < 0 || held_.row >= n_)
    throw ErrorRunTime("SolverNleRecipes::solve",
                       ("the held unknown " + std::to_string(held_.unknown) + " or row " +
                        std::to_string(held_.row) + " is outside the system of " +
                        std::to_string(n_) + " unknowns")
                           .c_str());
}

void SolverNleRecipes::holdUnknown_() {
  if (held_.unknown < 0) return;
  for (int column = 0; column < n_; ++column)
    jacobian_().setElement(held_.row, column, column == held_.unknown ? 1.0 : 0.0);
  p_[held_.row] = 0.0;
}

double SolverNleRecipes::largestMagnitude_() const {
  return largestResidualOrNaN().magnitudeOrInfinity();
}

int SolverNleRecipes::halvingSearch_(double fold, double& f) {
  double alam = 1.0;
  for (int k = 0; k <= halvings_; ++k, alam *= 0.5) {
    for (int i = 0; i < n_; ++i)
      x_[i] = xold_[i] + alam * p_[i];
    f = trialMerit_();
    VUREX_TRACE(traceVerbosity(), 2, "SolverNleRecipes::halvingSearch_",
                "largest residual = " << f << " at lambda = " << alam << " from " << fold);
    if (f < fold) {
      modelAtX_ = true;
      return 0;
    }
  }
  std::copy(xold_.begin(), xold_.end(), x_.begin());
  calculateF();
  modelAtX_ = true;
  f = largestMagnitude_();
  return -5;
}

double SolverNleRecipes::trialMerit_() {
  try {
    const double f = calculateF();
    return merit_ == Merit::largestResidual ? largestMagnitude_() : f;
  } catch (const Error& e) {
    // Residuals that cannot be evaluated at a trial point (a property
    // outside its range) make that trial too long a step.
    VUREX_TRACE(traceVerbosity(), 1, "SolverNleRecipes::lnsrch_",
                "Trial point rejected: " << e.message());
    return std::numeric_limits<double>::infinity();
  }
}

SolverNleRecipesAutomatic::SolverNleRecipesAutomatic(int n, ObjectiveNleInterface* objective)
    : SolverNleInterface(objective), SolverNleRecipes(objective), Automatic(objective) {
  resize(n);
}

SolverNleRecipesNumeric::SolverNleRecipesNumeric(int n, ObjectiveNleInterface* objective)
    : SolverNleInterface(objective), SolverNleRecipes(objective), Numeric(objective) {
  resize(n);
}

void SolverNleRecipesNumeric::resize(int n) {
  SolverNleRecipes::resize(n);
  Numeric::resize(n);
}
