#pragma once
// The cases of the exchanger tests: a unit of the test flowsheet with its
// couples of ideal vapour streams, and a check of a unit's Jacobian against
// finite differences of its residuals.

#include "UnitTestSupport.h"

#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/ObjectiveNleAd.h"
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

// One couple: an inlet feed of `z` at T [K] and P [Pa], mdot [kg/s].
struct Feed {
  std::vector<double> z;
  double mdot;
  double T;
  double P;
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
      ins.push_back(&fs.stream(type, "IN" + k));
      outs.push_back(&fs.stream(type, "OUT" + k));
      const Feed& f = feeds[i];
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
  const unsigned n = objective.size();
  std::vector<double> x(n);
  objective.init(x.data());
  for (unsigned i = 0; i < n; ++i)
    x[i] *= factors[i % factors.size()];
  objective.scalex(x.data());
  std::vector<double> f(n);
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  objective(x.data(), f.data(), &J);
  double norm = 0.0;
  for (double r : f)
    norm += r * r;
  for (unsigned column = 0; column < n; ++column) {
    const double h = 1e-5 * std::max(1.0, std::fabs(x[column]));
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
      EXPECT_NEAR(automatic, numeric, 1e-6 * std::max(1.0, std::fabs(numeric)))
          << "row " << row << " column " << objective.unknownName(column);
    }
  }
  return norm;
}

} // namespace exchangertest
