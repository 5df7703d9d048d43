#pragma once
// The check of a flash's Jacobian against finite differences, shared by the
// stream tests.

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/test/JacobianCheck.h"

#include <algorithm>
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
  std::vector<double> all(objective.size(), 1.0);
  std::copy_n(factors.begin(), std::min(factors.size(), all.size()), all.begin());
  jacobiancheck::expectJacobianMatchesDifferencesAt(
      objective, jacobiancheck::scaledStartMovedBy(objective, all),
      {.relativeStep = 1e-6, .stepFloor = 1.0, .tolerance = tolerance},
      [&](const std::vector<double>&) { atPoint(); });
}

} // namespace flashtest
