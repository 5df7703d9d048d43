// Quasi-Newton minimisation inside a box: BFGS on the inverse Hessian, a
// step cut short before the box's sides, Armijo's halvings.

#include "vurex/core/BoundedQuasiNewton.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vurex::Core {

// The length of `lower` sets the number of unknowns, so `upper` and every point passed later need
// as many elements. The work vectors get their size once here and are reused by each iteration.
BoundedQuasiNewton::BoundedQuasiNewton(std::vector<double> lower, std::vector<double> upper,
                                       Settings settings)
    : lower_(std::move(lower)), upper_(std::move(upper)), settings_(settings), n_(lower_.size()),
      inverseHessian_(n_ * n_, 0.0), diagonal_(n_), d_(n_), s_(n_), y_(n_), Hy_(n_), trialX_(n_),
      trialGradient_(n_) {}

double BoundedQuasiNewton::largestMagnitude(const std::vector<double>& v) {
  double largest = 0.0;
  for (double x : v)
    largest = std::max(largest, std::fabs(x));
  return largest;
}

// The caller passes `value` and `gradient` already evaluated at `x`, because the function is first
// called at a trial point. On return all three belong to the last accepted point.
BoundedQuasiNewton::Result BoundedQuasiNewton::minimise(const Function& function,
                                                        const Curvature& curvature,
                                                        std::vector<double>& x, double& value,
                                                        std::vector<double>& gradient) {
  startCurvature_(curvature, x);
  Result result;
  int& step = result.steps;
  for (; step < settings_.maxSteps && !(largestMagnitude(gradient) < settings_.gradientTolerance);
       ++step) {
    const double slope = direction_(curvature, x, gradient);
    // When no trial is accepted the loop ends with `x` untouched, and that attempt is not counted
    // in `steps`.
    if (!lineSearch_(function, x, value, gradient, stepInsideBox_(x), slope)) break;
    double sy = 0.0;
    for (std::size_t k = 0; k < n_; ++k) {
      s_[k] = trialX_[k] - x[k];
      y_[k] = trialGradient_[k] - gradient[k];
      sy += s_[k] * y_[k];
    }
    // `s_` and `y_` must be formed before these swaps, which leave the old point in the trial
    // buffers to be overwritten.
    x.swap(trialX_);
    gradient.swap(trialGradient_);
    value = trialValue_;
    // A step along which the slope fell is no curvature to learn from.
    if (!(sy > 0.0)) continue;
    update_(sy);
  }
  result.converged = largestMagnitude(gradient) < settings_.gradientTolerance;
  return result;
}

// The caller's numbers go on the diagonal as they are, so they are inverse curvatures: a second
// derivative of 4 is given as 0.25.
void BoundedQuasiNewton::startCurvature_(const Curvature& curvature, const std::vector<double>& x) {
  std::fill(inverseHessian_.begin(), inverseHessian_.end(), 0.0);
  curvature(x, diagonal_);
  for (std::size_t k = 0; k < n_; ++k)
    inverseHessian_[k * n_ + k] = diagonal_[k];
}

double BoundedQuasiNewton::direction_(const Curvature& curvature, const std::vector<double>& x,
                                      const std::vector<double>& gradient) {
  const std::vector<double>& H = inverseHessian_;
  double slope = 0.0;
  for (std::size_t r = 0; r < n_; ++r) {
    d_[r] = 0.0;
    for (std::size_t c = 0; c < n_; ++c)
      d_[r] -= H[r * n_ + c] * gradient[c];
    slope += d_[r] * gradient[r];
  }
  // A NaN slope fails this test too and leads to the restart.
  if (slope < 0.0) return slope;
  // Not a descent direction: start again from the caller's curvature.
  startCurvature_(curvature, x);
  slope = 0.0;
  for (std::size_t r = 0; r < n_; ++r) {
    // After the restart only the diagonal is nonzero, so the full matrix product is not needed.
    d_[r] = -H[r * n_ + r] * gradient[r];
    slope += d_[r] * gradient[r];
  }
  return slope;
}

// Full step 1, shortened so that no unknown covers more than `shareToSide` of its distance to the
// side it moves towards. With a share of 0.9, x = 1, lower side 0 and d = -2, t is 0.9 * 1 / 2 =
// 0.45 and x moves to 0.1.
double BoundedQuasiNewton::stepInsideBox_(const std::vector<double>& x) const {
  const double share = settings_.shareToSide;
  double t = 1.0;
  for (std::size_t k = 0; k < n_; ++k) {
    const double toLower = x[k] - lower_[k];
    const double toUpper = upper_[k] - x[k];
    if (d_[k] < 0.0) t = std::min(t, share * toLower / -d_[k]);
    if (d_[k] > 0.0) t = std::min(t, share * toUpper / d_[k]);
  }
  return t;
}

bool BoundedQuasiNewton::lineSearch_(const Function& function, const std::vector<double>& x,
                                     double value, const std::vector<double>& gradient, double t,
                                     double slope) {
  for (int h = 0; h < settings_.halvings; ++h, t *= 0.5) {
    for (std::size_t k = 0; k < n_; ++k)
      trialX_[k] = x[k] + t * d_[k];
    // A point the function cannot evaluate is treated like a step too long: `continue` still
    // halves t.
    if (!function(trialX_, trialValue_, trialGradient_)) continue;
    // Close to the minimum the change in value drowns in rounding, so a smaller gradient decides
    // instead.
    const bool withinRounding =
        std::fabs(trialValue_ - value) <= settings_.rounding * std::fabs(value) &&
        largestMagnitude(trialGradient_) < largestMagnitude(gradient);
    if (trialValue_ <= value + settings_.sufficientDecrease * t * slope || withinRounding)
      return true;
  }
  return false;
}

// Needs sy > 0, which keeps the inverse Hessian positive definite. `Hy_` is completed before H is
// overwritten. With one unknown, H = 1, s = 1 and y = 2 give 1 + 6 / 4 - 4 / 2 = 0.5, which is s /
// y.
void BoundedQuasiNewton::update_(double sy) {
  std::vector<double>& H = inverseHessian_;
  double yHy = 0.0;
  for (std::size_t r = 0; r < n_; ++r) {
    Hy_[r] = 0.0;
    for (std::size_t c = 0; c < n_; ++c)
      Hy_[r] += H[r * n_ + c] * y_[c];
    yHy += y_[r] * Hy_[r];
  }
  for (std::size_t r = 0; r < n_; ++r)
    for (std::size_t c = 0; c < n_; ++c)
      H[r * n_ + c] +=
          (sy + yHy) * s_[r] * s_[c] / (sy * sy) - (Hy_[r] * s_[c] + s_[r] * Hy_[c]) / sy;
}

} // namespace Vurex::Core
