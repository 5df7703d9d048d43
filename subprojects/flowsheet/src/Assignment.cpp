/*
 * Moves a variable towards its newly computed value RHS and measures the gap between them. The
 * step saves the value it replaces in oldLHS, which both error measures compare with RHS.
 */
#include "vurex/flowsheet/Assignment.h"

#include <algorithm>
#include <cmath>

#include "vurex/core/Engineering.h"
#include "vurex/utility/CallerTrail.h"

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

Assignment::Assignment(Value& lhs, const Value& rhs, std::string tag_)
    : tag(std::move(tag_)), LHSP(lhs), RHS(rhs) {
  VUREX_TRACE(verbosity_, 3, "Assignment::Assignment",
              "Entered with tag = " << tag << " RHS = " << RHS);
}

double Assignment::delta() const {
  const double difference = std::fabs(RHS.value() - oldLHS.value());
  // The added 1 makes small values count little: 0.001 against 0.003 gives about 0.002 here, but
  // 0.667 in relativeDelta.
  const double d = difference / (std::fabs(0.5 * (RHS.value() + oldLHS.value())) + 1.0);
  VUREX_TRACE(verbosity_, 4, "Assignment::delta",
              "[" << tag << "] oldLHS = " << oldLHS << " RHS = " << RHS
                  << " diff = " << difference);
  return d;
}

double Assignment::relativeDelta() const {
  const double difference = std::fabs(RHS.value() - oldLHS.value());
  // Two zeros would otherwise divide 0 by 0; any other difference leaves a divisor above 0.
  if (difference == 0.0) return 0.0;
  return difference / std::max(std::fabs(RHS.value()), std::fabs(oldLHS.value()));
}

void Assignment::directstep(double damping, double maxRelativeStepChange) {
  constexpr const char* self = "Assignment::directstep";
  withCallerTrail(self, [&] {
    const Value L = LHSP;
    // With damping 0.25, going from 10 towards 20 steps by 7.5.
    Value step = (RHS - L) * (1.0 - damping);
    if (maxRelativeStepChange != 1.0) limitStep(step, L * maxRelativeStepChange);
    const Value next = L + step;
    VUREX_TRACE(verbosity_, 4, self,
                "setting " << tag << " = " << next << " was = " << L << " and before that "
                           << oldLHS);
    oldLHS = L;
    LHSP = next;
  });
}
