#pragma once
// The check of an objective's packed Jacobian against fourth-order central
// differences of its residuals, shared by the stream and unit tests.

#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace jacobiancheck {

// How the differences are taken and compared: the step of unknown x is
// relativeStep * max(stepFloor, |x|); a derivative passes within tolerance
// times the larger of 1 and the numeric derivative.
struct DifferenceCheck {
  double relativeStep = 1e-6;
  double stepFloor = 1.0;
  double tolerance = 1e-6;
};

// The objective's start (init) with unknown i multiplied by
// factors[i % factors.size()], in the solver's scaled variables.
inline std::vector<double> scaledStartMovedBy(ObjectiveNleAd& objective,
                                              const std::vector<double>& factors) {
  std::vector<double> x(objective.size());
  objective.init(x.data());
  for (std::size_t i = 0; i < x.size() && !factors.empty(); ++i)
    x[i] *= factors[i % factors.size()];
  objective.scalex(x.data());
  return x;
}

// The difference quotients of every residual (row) by every unknown
// (column) at the scaled point x, where the residuals are fAtX: fourth-order
// central differences, and second-order one-sided ones of each side from the
// same four evaluations. The objective's state is left at the last
// evaluation off x.
struct DifferenceQuotients {
  std::vector<std::vector<double>> central;
  std::vector<std::vector<double>> forward;
  std::vector<std::vector<double>> backward;
};

inline DifferenceQuotients differenceQuotientsAt(ObjectiveNleAd& objective,
                                                 const std::vector<double>& x,
                                                 const std::vector<double>& fAtX,
                                                 const DifferenceCheck& check = {}) {
  const unsigned n = objective.size();
  DifferenceQuotients q{std::vector<std::vector<double>>(n, std::vector<double>(n)),
                        std::vector<std::vector<double>>(n, std::vector<double>(n)),
                        std::vector<std::vector<double>>(n, std::vector<double>(n))};
  std::vector<double> xp(n);
  std::vector<double> f2p(n), f1p(n), f1m(n), f2m(n);
  for (unsigned column = 0; column < n; ++column) {
    const double h = check.relativeStep * std::max(check.stepFloor, std::fabs(x[column]));
    const auto evaluate = [&](double offset, std::vector<double>& fp) {
      xp = x;
      xp[column] += offset;
      objective(xp.data(), fp.data(), nullptr);
    };
    evaluate(2 * h, f2p);
    evaluate(h, f1p);
    evaluate(-h, f1m);
    evaluate(-2 * h, f2m);
    for (unsigned row = 0; row < n; ++row) {
      q.central[row][column] = (-f2p[row] + 8 * f1p[row] - 8 * f1m[row] + f2m[row]) / (12 * h);
      q.forward[row][column] = (-3 * fAtX[row] + 4 * f1p[row] - f2p[row]) / (2 * h);
      q.backward[row][column] = (3 * fAtX[row] - 4 * f1m[row] + f2m[row]) / (2 * h);
    }
  }
  return q;
}

// Evaluates the objective with its Jacobian at the scaled point x, runs
// atPoint with the residuals there (the objective's state is still at x),
// then compares every column of the Jacobian with the differences. Returns
// the residuals at x.
inline std::vector<double> expectJacobianMatchesDifferencesAt(
    ObjectiveNleAd& objective, std::vector<double> x, const DifferenceCheck& check = {},
    const std::function<void(const std::vector<double>&)>& atPoint = nullptr) {
  const unsigned n = objective.size();
  std::vector<double> f(n);
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  objective(x.data(), f.data(), &J);
  if (atPoint) atPoint(f);
  const DifferenceQuotients q = differenceQuotientsAt(objective, x, f, check);
  for (unsigned column = 0; column < n; ++column) {
    for (unsigned row = 0; row < n; ++row) {
      const double numeric = q.central[row][column];
      const double automatic = J.at(static_cast<int>(row), static_cast<int>(column));
      EXPECT_NEAR(automatic, numeric, check.tolerance * std::max(1.0, std::fabs(numeric)))
          << "row " << row << " column " << objective.unknownName(column);
    }
  }
  return f;
}

// The sum of the squared residuals.
inline double squaredNorm(const std::vector<double>& f) {
  double norm = 0.0;
  for (double r : f)
    norm += r * r;
  return norm;
}

} // namespace jacobiancheck
