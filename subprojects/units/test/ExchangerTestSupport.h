#pragma once
// The cases of the exchanger tests: a unit of the test flowsheet with its
// couples of ideal vapour streams, and a check of a unit's Jacobian against
// finite differences of its residuals.

#include "UnitTestSupport.h"

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/test/JacobianCheck.h"
#include "vurex/units/MultiReactionRegistration.h"
#include "vurex/units/ReactionRegistration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace exchangertest {

using namespace unittest;

// The reaction types the exchangers embed, by their registered names.
inline void registerReactions() {
  static const ReactionRegistration::Guard reactions;
  static const MultiReactionRegistration::Guard multiReactions;
}

// One couple: an inlet feed of `z` at T [K] and P [Pa], mdot [kg/s]; its
// streams of `type` when given, else of the case's type.
struct Feed {
  std::vector<double> z;
  double mdot;
  double T;
  double P;
  std::string type = {};
};

// A unit U in a test flowsheet with one inlet and one outlet stream of
// `type` per feed, attached at in<i+1> and out<i+1>.
template <class U>
struct ExchangerCase {
  TestFlowsheet fs;
  U& unit;
  std::vector<Stream*> ins;
  std::vector<Stream*> outs;

  ExchangerCase(const Defaults& defaults, const std::vector<Feed>& feeds,
                const std::string& type = "StreamVapor")
      : unit(fs.unit<U>(defaults)) {
    for (std::size_t i = 0; i < feeds.size(); ++i) {
      const std::string k = std::to_string(i + 1);
      const Feed& f = feeds[i];
      const std::string& t = f.type.empty() ? type : f.type;
      ins.push_back(&fs.stream(t, "IN" + k));
      outs.push_back(&fs.stream(t, "OUT" + k));
      feed(*ins.back(), f.z, f.mdot, f.T, f.P);
      TestFlowsheet::attach(unit, *ins.back(), "in" + k);
      TestFlowsheet::attach(unit, *outs.back(), "out" + k);
    }
  }
  // Enthalpy flow [W] of a stream's total phase.
  static double enthalpyFlow(const Stream& s) { return mdotOf(s) * hOf(s); }
};

// The unit's Jacobian at its present unknowns moved off by the factors,
// against fourth-order central differences of its residuals; returns the
// residuals' squared norm at that point.
inline double expectJacobianMatchesDifferences(ObjectiveNleAd& objective,
                                               const std::vector<double>& factors) {
  return jacobiancheck::squaredNorm(jacobiancheck::expectJacobianMatchesDifferencesAt(
      objective, jacobiancheck::scaledStartMovedBy(objective, factors),
      {.relativeStep = 1e-5, .stepFloor = 1.0, .tolerance = 1e-6}));
}

} // namespace exchangertest
