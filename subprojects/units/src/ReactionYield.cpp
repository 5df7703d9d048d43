// The fixed-conversion reaction: pre-calculation with its bypass checks,
// bounding, post-calculation and the starting rate of equilibrium reactions.

#include "vurex/units/ReactionYield.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/Mass.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <numbers>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

// Carries out a reaction at a given rate or a given conversion of the key component. precalc
// copies the inlet flows and sets the wanted rate, bound cuts actconv back to what the inlet flows
// can supply, and postcalc writes the new flows and fractions into the phase. conv is the rate
// asked for and actconv the rate applied; z is the matching conversion of the key component. A
// bypass leaves both rates cleared and the phase's flows untouched.
ReactionYield::ReactionYield(Defaults defaults, int id, Persistency* store, Node* parent,
                             Node* root)
    : Reaction(std::move(defaults), id, store, parent, root) {}

ReactionYield::~ReactionYield() = default;

void ReactionYield::calculate(int) {
  precalc();
  bound();
  postcalc();
}

void ReactionYield::setStoichiometry(
    const std::string& key, std::initializer_list<std::pair<const char*, double>> coefficients) {
  keycomp = components.lookup(key);
  for (const auto& [name, value] : coefficients)
    setCoefficient(name, value);
}

void ReactionYield::bypass(const char* text) {
  addError(text);
  // With both rates cleared bound finds nothing consumed, and bypassed_ tells postcalc to leave
  // the phase alone.
  conv.clear();
  actconv.clear();
  bypassed_ = true;
}

void ReactionYield::precalc() {
  constexpr const char* self = "ReactionYield::precalc";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    resetErrors();
    bypassed_ = false;
    const int k = keycomp.value();
    if (out_ == nullptr) return bypass("Nothing connected, nothing to do");
    if (!(out_->totalFlow().value() > 0.0)) return bypass("Zero inlet streams, bypassing block");
    if (k < 0) return bypass("keycomp uninitialized, bypassing block");
    if (k >= NCOMPONENTS) return bypass("incorrect keycomp, bypassing block");
    // The inlet flows and the active coefficients must be fresh before the key's coefficient is
    // read below.
    init();
    const auto key = static_cast<std::size_t>(k);
    if (option.value() == "conv") {
      actconv = conv;
    } else if (option.value() == "z") {
      const Value& nuKey = (*activeCoeff_)[key];
      // The rate would divide by it: infinite or NaN flows downstream.
      if (nuKey.value() == 0.0) return bypass("zero coefficient of key component, bypassing block");
      if (ni_[key].value() == 0.0)
        addWarning("Zero flow of key component " + components[k]->name());
      // The key's flow times z is what reacts: 2 kmol/s at z = 0.5 with a coefficient of -1 gives
      // a rate of 1 kmol/s.
      conv = -ni_[key] * z / nuKey;
      actconv = conv;
    } else {
      throw ErrorBrowsing(self, tag().c_str(), option.description().c_str(),
                          option.value().c_str());
    }
    heterogeneousClip_ = 0;
  });
}

void ReactionYield::bound() {
  constexpr const char* self = "ReactionYield::bound";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const auto at = static_cast<std::size_t>(i);
      // The sign of the rate decides, not that of the coefficient, so products used up by a
      // backward reaction are tested as well.
      if (!(componentRate(i).value() < -tenEpsilon)) continue;
      const Value& nu = (*activeCoeff_)[at];
      // With an inlet flow of 1, a coefficient of -2 and a rate of 0.8, 1.6 would be consumed, so
      // the rate is cut to just below 0.5. Later components are tested against the rate already
      // cut.
      if (!(ni_[at] < -nu * actconv)) continue;
      const ComponentGeneric& component = *components[i];
      if (!convUnknown_) {
        addWarning("Conversion too high for component " + component.name() + " in Reaction type " +
                   type());
      }
      // The limit's value with conv's derivatives added, so that a rate
      // that is an unknown of the owning unit keeps its Jacobian column.
      actconv = (-ni_[at] / nu) * (1.0 - tenEpsilon) +
                Value(conv.scalar().derivativePart(), ni_[at].units());
      if (component.isSolid()) {
        // A solid that runs out with a negative coefficient was consumed forwards, otherwise
        // backwards; calculateResidual of the equilibrium reaction depends on this difference.
        if (nu.value() < 0.0) {
          markHeterogeneousReactant();
          VUREX_TRACE(verbosity_, 4, self,
                      component.name() << " is a heterogeneous reactant of " << type());
        } else {
          markHeterogeneousProduct();
          VUREX_TRACE(verbosity_, 4, self,
                      component.name() << " is a heterogeneous product of " << type());
        }
      }
    }
  });
}

void ReactionYield::conversionFromRate(const Value& rate, const Value& keyFlow) {
  // Without any key component a conversion has no meaning, and the division would fail.
  if (keyFlow.value() == 0.0) {
    z = adimensionalZero;
  } else {
    z = (-rate) * (*activeCoeff_)[static_cast<std::size_t>(keycomp.value())] / keyFlow;
  }
}

void ReactionYield::postcalc() {
  constexpr const char* self = "ReactionYield::postcalc";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    if (option.value() == "conv") {
      if (bypassed_) {
        z = adimensionalZero;
      } else {
        // The key's flow in the phase is still the inlet flow here; the loop below overwrites it.
        conversionFromRate(actconv, out_->flow(keycomp.value()));
      }
    } else {
      conv = actconv;
    }
    if (!bypassed_) {
      Value& total = out_->totalFlow();
      total.clear();
      for (int i = 0; i < NCOMPONENTS; ++i) {
        Value& flow = out_->flow(i);
        flow = ni_[static_cast<std::size_t>(i)] + componentRate(i);
        total += flow;
      }
      // The fractions need the finished total, hence a second loop.
      for (int i = 0; i < NCOMPONENTS; ++i)
        out_->frac(i) = out_->flow(i) / total;
    }
    incrementCalculations();
  });
}

void ReactionYield::estimate(const Value& K) {
  constexpr const char* self = "ReactionYield::estimate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    init();
    const UnitArray& flowUnits = ni_.front().units();
    Value maxconv(0.0, flowUnits);
    for (const Value& n : ni_) {
      if (maxconv < n) maxconv = n;
    }
    Value minconv = -maxconv;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const Value& nu = (*activeCoeff_)[at];
      if (nu.value() > 0.0) {
        // A product limits the backward rate: it can lose no more than its inlet flow.
        const Value s = -ni_[at] / nu;
        if (minconv < s) minconv = s;
      } else if (nu.value() < 0.0) {
        // A reactant limits the forward rate: a flow of 2 with a coefficient of -1 allows a rate
        // of 2 at most.
        const Value s = -ni_[at] / nu;
        if (s < maxconv) maxconv = s;
      }
    }
    VUREX_TRACE(verbosity_, 4, self, "minconv = " << minconv << " maxconv = " << maxconv);
    // Maps K to a share between 0 and 1: K = 1 gives 0.5 and K = 10 gives 0.75. Between limits of
    // 0 and 2 the latter starts the rate at 1.5.
    const Value x = atan(log10(K)) / std::numbers::pi + 0.5;
    conv = minconv + x * (maxconv - minconv);
    conversionFromRate(conv, ni_[static_cast<std::size_t>(keycomp.value())]);
  });
}
