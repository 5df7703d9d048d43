#pragma once
// The check of a flash's Jacobian against finite differences, shared by the
// stream tests.

#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace flashtest {

// The Jacobian the flash packs at a point off its solution against central
// differences (fourth order) of the residuals in the solver's variables.
// `factors` move the unknowns off the solution (those beyond stay); `atPoint`
// checks the state there; `tolerance` is relative to the larger of 1 and the
// numeric derivative.
inline void expectJacobianMatchesFiniteDifferences(ObjectiveNleAd& objective,
                                                   const std::vector<double>& factors,
                                                   const std::function<void()>& atPoint,
                                                   double tolerance = 1e-5) {
  const unsigned n = objective.size();
  std::vector<double> x(n);
  objective.init(x.data());
  for (unsigned i = 0; i < n && i < factors.size(); ++i)
    x[i] *= factors[i];
  objective.scalex(x.data());
  std::vector<double> f(n);
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  objective(x.data(), f.data(), &J);
  atPoint();
  for (unsigned column = 0; column < n; ++column) {
    const double h = 1e-6 * std::max(1.0, std::fabs(x[column]));
    const auto at = [&](double offset) {
      std::vector<double> xp = x;
      xp[column] += offset;
      std::vector<double> fp(n);
      objective(xp.data(), fp.data(), nullptr);
      return fp;
    };
    const std::vector<double> f2p = at(2 * h), f1p = at(h), f1m = at(-h), f2m = at(-2 * h);
    for (unsigned row = 0; row < n; ++row) {
      const double numeric = (-f2p[row] + 8 * f1p[row] - 8 * f1m[row] + f2m[row]) / (12 * h);
      const double automatic = J.at(static_cast<int>(row), static_cast<int>(column));
      EXPECT_NEAR(automatic, numeric, tolerance * std::max(1.0, std::fabs(numeric)))
          << "row " << row << " column " << objective.unknownName(column);
    }
  }
}

} // namespace flashtest
