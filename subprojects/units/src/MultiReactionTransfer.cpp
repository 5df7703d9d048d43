// The phase-transfer reaction: the transfer between the two reacting phases
// and its common bounding factor.

#include "vurex/units/MultiReactionTransfer.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/Mass.h"
#include "vurex/units/UnitSolverTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

using Vurex::Value;
using Vurex::Utility::MassBalanceMode;
using Vurex::Utility::withCallerTrail;

namespace {

// The creation settings, once the component list is known not to be empty:
// checked before the base builds its result phases, which would fail first.
Defaults withComponents(Defaults defaults) {
  if (NCOMPONENTS == 0)
    throw ErrorRunTime("MultiReactionTransfer::MultiReactionTransfer", "no components defined");
  return defaults;
}
} // namespace

MultiReactionTransfer::MultiReactionTransfer(Defaults defaults, int id, Persistency* store,
                                             Node* parent, Node* root)
    : MultiReaction<2>(withComponents(std::move(defaults)), id, store, parent, root) {
  constexpr const char* self = "MultiReactionTransfer::MultiReactionTransfer";
  withCallerTrail(self, [&] {
    // Each component has its own share, 0.5 until set otherwise, and is marked as an input because
    // calculate only reads it.
    addComponentVector(theta, "theta", "Fractional conversion or stage cut", Value(0.5));
    for (Quantity& share : theta)
      share.setInput();
  });
}

MultiReactionTransfer::~MultiReactionTransfer() = default;

// Splits the combined flow of each component so that the fraction theta ends on side 1. It needs
// no key component or coefficients, hence only phasesReady is asked. One side may be empty, as
// long as the other has a positive total flow.
void MultiReactionTransfer::calculate(int) {
  constexpr const char* self = "MultiReactionTransfer::calculate";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << tag());
  withCallerTrail(self, [&] {
    resetErrors();
    if (!phasesReady()) return;
    Phase::Mass& side0 = *outp[0];
    Phase::Mass& side1 = *outp[1];
    if (!(side0.totalFlow().value() > 0.0) && !(side1.totalFlow().value() > 0.0)) {
      addError("Zero inlet streams, bypassing block");
      return;
    }
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const Value& t = theta[at];
      // With 10 on side 0, 4 on side 1 and t = 0.75, the gain is 7.5 - 1 = 6.5. Side 1 then holds
      // 10.5, which is 0.75 of the 14 in total.
      const Value gain = side0.flow(i) * t + side1.flow(i) * (t - 1.0);
      phases[1]->ndotcomps[at] = gain;
      phases[0]->ndotcomps[at] = -gain;
    }
    // Must come before calculateX, because it rescales the flows from which the phase results are
    // worked out.
    bound();
    for (const auto& result : phases)
      result->calculateX(MassBalanceMode::N);
    incrementCalculations();
  });
}

void MultiReactionTransfer::bound() {
  constexpr const char* self = "MultiReactionTransfer::bound";
  withCallerTrail(self, [&] {
    factor = adimensionalOne;
    limitingComponent_ = -1;
    limitingSide_ = -1;
    for (std::size_t k = 0; k < 2; ++k) {
      for (int i = 0; i < NCOMPONENTS; ++i) {
        const Value& delta = phases[k]->ndotcomps[static_cast<std::size_t>(i)];
        const Value& n = outp[k]->flow(i);
        // Gains and removals within the tolerance can't limit the transfer, which also keeps a
        // zero delta out of the division below.
        if (!(delta.value() < -Vurex::Units::UnitSolverTolerances::tenEpsilon)) continue;
        // Tests the removal as already reduced, so the factor only tightens and the last component
        // to tighten it is the one recorded as limiting.
        if (!(delta * factor < -n)) continue;
        addWarning("Conversion too high for component " + components[i]->name() +
                   " in MultiReactionTransfer");
        factor = -n / delta;
        limitingComponent_ = i;
        limitingSide_ = static_cast<int>(k);
      }
    }
    // Both phases and all components share the factor, so what leaves one side still equals what
    // the other receives.
    for (const auto& result : phases) {
      for (Quantity& flow : result->ndotcomps)
        flow *= factor;
    }
    VUREX_TRACE(verbosity_, 4, self, "factor = " << factor);
  });
}
