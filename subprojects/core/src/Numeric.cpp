/*
 * Builds a Jacobian by forward differences, for objectives evaluated without derivatives. One call
 * evaluates the objective at the base point and once more for each variable, n + 1 times in all,
 * and fills the matrix column by column. Base residuals stay in F_, perturbed ones in Fperturbed_,
 * so resize must run before calculateFJ.
 */
#include "vurex/core/Numeric.h"

#include "vurex/core/ObjectiveNleInterface.h"

#include <algorithm>
#include <cmath>

namespace {

// The forward-difference step: x_i -> (x_i + absoluteStep) (1 + relativeStep);
// where that step vanishes against the variable's size, the same fraction of
// the size itself.
constexpr double absoluteStep = 1e-4;
constexpr double relativeStep = 1e-4;
constexpr double vanishingStep = 1e-12;

} // namespace

void Numeric::resize(int n) {
  SolverNleInterface::resize(n);
  // A negative size gives an empty buffer.
  Fperturbed_.assign(std::max(n, 0), 0.0);
  VUREX_TRACE(traceVerbosity(), 1, "Numeric::resize", "Set size = " << n);
}

double Numeric::calculateFJ() {
  constexpr const char* self = "Numeric::calculateFJ";
  VUREX_TRACE(traceVerbosity(), 2, self, "calculating reference base case, n_ = " << n_);
  (*objective_)(x_.data(), F_.data(), nullptr);
  JacobianMatrix& J = jacobian_();
  for (int i = 0; i < n_; ++i) {
    const double old = x_[i];
    double perturbed = (old + absoluteStep) * (1.0 + relativeStep);
    // Near x_i = -1.0001 the step above vanishes: fall back to a relative one.
    const double floor = std::max(1.0, std::fabs(old));
    // Written as a negated comparison so that a NaN step also takes this branch. At -1.0001 the
    // fallback moves the variable by about 1.0002e-4.
    if (!(std::fabs(perturbed - old) >= vanishingStep * floor))
      perturbed = old + absoluteStep * (1.0 + relativeStep) * floor;
    // Taken from the rounded values, so the divisor is the step really made.
    const double h = perturbed - old;
    x_[i] = perturbed;
    VUREX_TRACE(traceVerbosity(), 2, self,
                "Perturbing " << i << "-th variable from " << old << " to " << perturbed);
    (*objective_)(x_.data(), Fperturbed_.data(), nullptr);
    for (int j = 0; j < n_; ++j) {
      const double d = J.setElement(j, i, (Fperturbed_[j] - F_[j]) / h);
      VUREX_TRACE(traceVerbosity(), 3, self,
                  "Derivative d y[" << j << "] / d x[" << i << "] = " << d);
    }
    // Puts back the saved value, as subtracting the step could leave a rounding error for the next
    // columns.
    x_[i] = old;
  }
  ++jacobianEvaluations_;
  return ssq(F_.data());
}

ResidualMaximum Numeric::verifySolution() {
  constexpr const char* self = "Numeric::verifySolution";
  VUREX_TRACE(verbosity_, 2, self, "Entered");
  return verifyAt_(self, nullptr);
}
