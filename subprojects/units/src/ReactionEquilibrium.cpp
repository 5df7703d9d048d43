// The equilibrium reaction: target and actual equilibrium constants and the
// residual that the owning unit adds for the reaction's rate.

#include "vurex/units/ReactionEquilibrium.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

#include <cmath>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

ReactionEquilibrium::ReactionEquilibrium(Defaults defaults, int id, Persistency* store,
                                         Node* parent, Node* root)
    : ReactionYield(defaults, id, store, parent, root) {}

ReactionEquilibrium::~ReactionEquilibrium() = default;

void ReactionEquilibrium::calculateEquilibrium(const Vector& x) {
  constexpr const char* self = "ReactionEquilibrium::calculateEquilibrium";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    Teq = Tact + deltaT;
    calculateKSollwert();
    calculateKIstWert(x);
  });
}

void ReactionEquilibrium::calculateKSollwert() {
  constexpr const char* self = "ReactionEquilibrium::calculateKSollwert";
  withCallerTrail(self, [&] {
    K = adimensionalOne;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const Value& nu = coeff[static_cast<std::size_t>(i)];
      if (nu.value() == 0.0) continue;
      const ComponentGeneric& component = *components[i];
      const Value g = component.isSolid() ? component.gs(Teq, referencePressure)
                                          : component.gv(Teq, referencePressure);
      K *= exp((-nu) * g / gasConstant / Teq);
    }
    VUREX_TRACE(verbosity_, 4, self, "K = " << K << " at Teq = " << Teq);
  });
}

void ReactionEquilibrium::calculateKIstWert(const Vector& x) {
  constexpr const char* self = "ReactionEquilibrium::calculateKIstWert";
  withCallerTrail(self, [&] {
    Kist = adimensionalOne;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const Value& nu = coeff[at];
      if (nu.value() == 0.0 || components[i]->isSolid()) continue;
      // An absent gas would make Kist zero or infinite.
      const Value p = smoothPositive(x[at] * P);
      Kist *= pow(p / referencePressure, nu.value());
    }
    VUREX_TRACE(verbosity_, 4, self, "Kist = " << Kist);
  });
}

void ReactionEquilibrium::calculateResidual(Value& y) const {
  constexpr const char* self = "ReactionEquilibrium::calculateResidual";
  withCallerTrail(self, [&] {
    Value kappa = K;
    clipValue(kappa, Value(epsilon), Value(largest));
    const Value equilibrium = log(kappa) - log(Kist);
    const bool clipped = std::abs(conv.value()) > std::abs(actconv.value()) * (1.0 + tenEpsilon);
    clipped_ = clipped;
    if (!clipped) {
      y = equilibrium;
      recordRateSlope_(y);
      return;
    }
    // Bounding stopped the rate: put conv just inside the bounded rate, at c.
    const double c = (1.0 - Vurex::Units::UnitSolverTolerances::insideBound) * actconv.value();
    static const Value u(1.0, "kmol/s");
    const Value rate = conv / u;
    const bool forwardAtSolidReactant = heterogeneousClip_ == -1 && Kist < kappa;
    const bool backwardAtSolidProduct = heterogeneousClip_ == 1 && kappa < Kist;
    if (forwardAtSolidReactant || backwardAtSolidProduct) {
      // The reaction would go on but the solid is used up: the equilibrium
      // term stays as a plain number and shifts the root a little.
      y = equilibrium.value() + std::sqrt(weight) * (c - rate);
    } else {
      y = weight * (rate - c) + Value(equilibrium.scalar().derivativePart(), adimensionalUnits);
    }
    recordRateSlope_(y);
    VUREX_TRACE(verbosity_, 4, self, "clipped rate, residual = " << y);
  });
}

void ReactionEquilibrium::recordRateSlope_(const Value& y) const {
  const auto& rate = conv.scalar();
  if (!rate.isActive()) return;
  // The rate is the independent variable of its own direction: y's
  // derivative there over the rate's seed (1 unless a solve scaled it),
  // whichever solve seeded it. A rate seeded along several directions is
  // no unknown of its own: no slope is taken.
  int seeded = -1;
  for (int d = 0; d < getNumdir(); ++d)
    if (rate.derivative(d) != 0.0) {
      if (seeded >= 0) return;
      seeded = d;
    }
  if (seeded < 0) return;
  const double slope = y.scalar().derivative(seeded) / rate.derivative(seeded);
  rateSlope_ = {std::fabs(slope), rate.value(), clipped_};
}

double ReactionEquilibrium::rateSlope() const {
  // The slope was taken at another rate, on this branch of the residual
  // or the other: it holds where the rate has moved the residual since by
  // no more than rateSlopeReach, along which a logarithm's slope changes by
  // about that share.
  const RateSlope& taken = rateSlope_;
  if (taken.clipped != clipped_) return 0.0;
  const double moved = taken.slope * std::fabs(conv.value() - taken.rate);
  return moved <= Vurex::Units::UnitSolverTolerances::rateSlopeReach ? taken.slope : 0.0;
}
