#pragma once
// The least value of a smooth function of several unknowns inside the open
// box lower < x < upper (the Gibbs energy of a split over the amounts of one
// phase, each between 0 and the feed's): quasi-Newton steps on an inverse
// Hessian updated by BFGS from the gradients met, each first cut short to
// go at most a share of the way to a side of the box, then halved until
// the function falls as much as Armijo's condition asks. The inverse
// Hessian starts as a diagonal the caller gives (its curvature at the
// start), and starts so again where a step is no descent. Beside
// GoldenSection, which does the same for one unknown without derivatives.

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

namespace Vurex::Core {

class BoundedQuasiNewton {
 public:
  // --- settings ------------------------------------------------------------------------------
  struct Settings {
    // The minimisation ends where the largest magnitude of the gradient
    // falls below this, or after maxSteps steps.
    double gradientTolerance;
    int maxSteps;
    // Armijo's constant: a step of length t along d is taken where the
    // function falls by at least this times t times the slope along d.
    double sufficientDecrease = defaultSufficientDecrease;
    // A step goes at most this share of the way to the side of the box it
    // heads for, so that the iterate stays inside.
    double shareToSide = defaultShareToSide;
    // The halvings of a step before the search gives up.
    int halvings = defaultHalvings;
    // Close to the minimum the function moves by less than its rounding:
    // within this share of its magnitude, a step that shrinks the gradient
    // counts as a decrease.
    double rounding = defaultRounding;
  };
  static constexpr double defaultSufficientDecrease = 1e-4;
  static constexpr double defaultShareToSide = 0.9;
  static constexpr int defaultHalvings = 60;
  static constexpr double defaultRounding = 64.0 * std::numeric_limits<double>::epsilon();

  // --- the problem ---------------------------------------------------------------------------
  // The function at x into value and gradient; false where it has none there.
  using Function = std::function<bool(const std::vector<double>& x, double& value,
                                      std::vector<double>& gradient)>;
  // The diagonal of the inverse Hessian to start from at x.
  using Curvature =
      std::function<void(const std::vector<double>& x, std::vector<double>& diagonal)>;

  struct Result {
    int steps = 0;          // the steps taken
    bool converged = false; // the gradient below its tolerance
  };

  BoundedQuasiNewton(std::vector<double> lower, std::vector<double> upper, Settings settings);

  // --- minimisation --------------------------------------------------------------------------
  // From x (strictly inside the box) with the function's value and gradient
  // there: x, value and gradient end at the last point taken.
  Result minimise(const Function& function, const Curvature& curvature, std::vector<double>& x,
                  double& value, std::vector<double>& gradient);

  // The largest magnitude of the elements of v.
  static double largestMagnitude(const std::vector<double>& v);

 private:
  // The inverse Hessian reset to the diagonal of `curvature` at x.
  void startCurvature_(const Curvature& curvature, const std::vector<double>& x);
  // d = -H g into d_; the slope d.g. Where that is no descent, the
  // inverse Hessian starts again and d is its step.
  double direction_(const Curvature& curvature, const std::vector<double>& x,
                    const std::vector<double>& gradient);
  // The longest step along d_ (at most 1) that keeps x inside the
  // box by the share to its sides.
  double stepInsideBox_(const std::vector<double>& x) const;
  // The halvings of the step from t along d_ until the function
  // falls enough: the point in trialX_, trialValue_ and trialGradient_, and
  // true; false where none did.
  bool lineSearch_(const Function& function, const std::vector<double>& x, double value,
                   const std::vector<double>& gradient, double t, double slope);
  // The BFGS update of the inverse Hessian by the step s and the change of
  // the gradient y, s.y = sy > 0.
  void update_(double sy);

  std::vector<double> lower_, upper_;
  Settings settings_;
  std::size_t n_;
  std::vector<double> inverseHessian_; // n x n, by rows
  std::vector<double> diagonal_, d_, s_, y_, Hy_;
  std::vector<double> trialX_, trialGradient_;
  double trialValue_ = 0.0;
};

} // namespace Vurex::Core
