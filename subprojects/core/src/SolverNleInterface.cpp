/*
 * Holds what the nonlinear solvers share: the iterate x_, the residuals F_, the Jacobian, the
 * settings and the evaluation counters. resize() must set the size before anything is evaluated,
 * since the objective reads and writes these arrays directly. The searches for the largest
 * residual come in two kinds, one that reports NaN and one that skips it.
 */
#include "vurex/core/SolverNleInterface.h"

#include "vurex/core/ObjectiveNleInterface.h"

#include <cmath>

SolverNleInterface::SolverNleInterface(ObjectiveNleInterface* objective) : objective_(objective) {}

void SolverNleInterface::resize(int n) {
  // An unchanged size keeps x_ and F_ as they are; a new size resets both to zero.
  if (n == n_) return;
  F_.clear();
  x_.clear();
  n_ = n;
  J_.clear();
  if (n > 0) {
    F_.assign(n, 0.0);
    x_.assign(n, 0.0);
  }
  VUREX_TRACE(traceVerbosity(), 1, "SolverNleInterface::resize", "Set size = " << n);
}

JacobianMatrix& SolverNleInterface::jacobian_() {
  // The matrix gets its size on first use, so work with residuals alone never allocates it.
  if (n_ > 0 && J_.size() != n_) J_.resize(n_);
  return J_;
}

double SolverNleInterface::calculateF() {
  (*objective_)(x_.data(), F_.data(), nullptr);
  // Counted after the call, so an evaluation that throws is not counted.
  ++residualEvaluations_;
  return ssq(F_.data());
}

SolverNleInterface::Settings SolverNleInterface::settings() const {
  // The order must match the fields of Settings, and apply() must cover the same ones.
  return {maxIterations_, stallWindow_, stepFactor_, residualTolerance(),
          merit_,         held_,        halvings_,   jacobianAtStart_};
}

void SolverNleInterface::apply(const Settings& settings) {
  maxIterations_ = settings.maxIterations;
  stallWindow_ = settings.stallWindow;
  stepFactor_ = settings.stepFactor;
  // SolverNleRecipes::setTolerances takes zero as "keep the present value", so only the residual
  // tolerance changes here.
  setTolerances(0.0, 0.0, settings.residualTolerance, 0.0);
  merit_ = settings.merit;
  held_ = settings.held;
  halvings_ = settings.halvings;
  jacobianAtStart_ = settings.jacobianAtStart;
}

// kept_ and the counters are copied before apply() overwrites the settings.
SolverNleInterface::SettingsScope::SettingsScope(SolverNleInterface& solver,
                                                 const Settings& settings)
    : solver_(solver), kept_(solver.settings()), iterations_(solver.iterations_),
      residualEvaluations_(solver.residualEvaluations_),
      jacobianEvaluations_(solver.jacobianEvaluations_) {
  solver_.apply(settings);
}

// Settings and counters return to their earlier values, but x_ and F_ keep what was computed
// within the scope.
SolverNleInterface::SettingsScope::~SettingsScope() {
  solver_.apply(kept_);
  solver_.iterations_ = iterations_;
  solver_.residualEvaluations_ = residualEvaluations_;
  solver_.jacobianEvaluations_ = jacobianEvaluations_;
}

bool SolverNleInterface::failed() const {
  // With the half sum of squares of SolverNleRecipes, a single residual of 0.04 gives 0.0008 and
  // passes, while 0.05 gives 0.00125 and fails.
  const double s = ssq(F_.data());
  return !(s <= 0.001); // also true for NaN
}

namespace {

// The first largest of F[i] / scale(i) in magnitude, the first that is not
// a number before all.
template <class Scale>
ResidualMaximum largestOrNaN(const double* F, int n, const Scale& scale) {
  ResidualMaximum largest;
  for (int i = 0; i < n; ++i) {
    const double scaled = F[i] / scale(i);
    if (std::isnan(scaled)) return {i, scaled};
    // The strict comparison keeps the first of equal magnitudes, and the sign is kept: 1, -5, 5
    // gives index 1 and value -5.
    if (std::fabs(scaled) > std::fabs(largest.value)) largest = {i, scaled};
  }
  return largest;
}

} // namespace

ResidualMaximum largestMagnitudeOrNaN(const double* F, int n) {
  return largestOrNaN(F, n, [](int) { return 1.0; });
}

ResidualMaximum largestScaledMagnitudeOrNaN(const double* F, const double* scales, int n) {
  // A zero residual over a zero scale is NaN and is therefore returned at once.
  return largestOrNaN(F, n, [scales](int i) { return scales[i]; });
}

ResidualMaximum SolverNleInterface::largestResidualOrNaN() const {
  return largestMagnitudeOrNaN(F_.data(), n_);
}

ResidualMaximum SolverNleInterface::largestResidual() const {
  // Stays at its default when all residuals are zero or NaN, or there are none.
  ResidualMaximum largest;
  double magnitude = 0.0;
  for (int i = 0; i < n_; ++i) {
    if (std::fabs(F_[i]) > magnitude) { // NaN never compares greater
      magnitude = std::fabs(F_[i]);
      largest = {i, F_[i]};
    }
  }
  return largest;
}

ResidualMaximum SolverNleInterface::verifyAt_(const char* self, JacobianMatrix* J, bool modelAtX) {
  objective_->scalex(x_.data());
  (*objective_)(x_.data(), F_.data(), J);
  // The same choice as in SolverNleRecipes::finish, but a call that also fills J takes the plain
  // unscalex.
  if (modelAtX && J == nullptr)
    objective_->unscaleEvaluated(x_.data());
  else
    objective_->unscalex(x_.data());
  for (int i = 0; i < n_; ++i)
    VUREX_TRACE(verbosity_, 3, self, "F_[" << i << "] = " << F_[i]);
  const ResidualMaximum largest = largestResidual();
  VUREX_TRACE(verbosity_, 3, self, largest.index << "-th residual is max = " << largest.value);
  return largest;
}
