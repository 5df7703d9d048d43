// The mass and energy balance check of a vertex.

#include "vurex/core/VertexBase.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <cstddef>

namespace {

using Vurex::Value;

const UnitArray kilogramPerSecond(0, 0, 0, 0, 0, 1, 0, -1, 0);
const UnitArray watt(0, 0, 0, 2, 0, 1, 0, -3, 0);

// Added to the throughput so that a vertex without flow still has a mass
// tolerance: 0.1 kg/h [kg/s].
constexpr double massFloor = 0.1 / 3600.0;
// The mass error limit is the throughput divided by this, the warning limit
// a hundredth of the error limit.
constexpr double massErrorDivisor = 1000.0;
constexpr double massWarningDivisor = 100000.0;
// Absolute energy limits [W].
constexpr double energyErrorLimit = 1000.0;
constexpr double energyWarningLimit = 10.0;

} // namespace

using Vurex::Utility::withCallerTrail;

void VertexBase::resetBalances() {
  cmdot_.clear();
  mdotin_.clear();
  mdotout_.clear();
  // The component list may have grown since the vector was built.
  const std::size_t n = std::min(mdotcomps_.size(), static_cast<std::size_t>(NCOMPONENTS));
  for (std::size_t i = 0; i < n; ++i)
    mdotcomps_[i].clear();
  cduty_.clear();
}

Value VertexBase::massBalance() {
  VUREX_TRACE(verbosity_, 3, "VertexBase::massBalance", "Entered for " << fullTag());
  return Value(0.0, kilogramPerSecond);
}

Value VertexBase::energyBalance() {
  VUREX_TRACE(verbosity_, 3, "VertexBase::energyBalance", "Entered for " << fullTag());
  return Value(0.0, watt);
}

void VertexBase::checkBalance() {
  constexpr const char* self = "VertexBase::checkBalance";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    calculateBalance();
    VUREX_TRACE(verbosity_, 4, self, "cmdot = " << static_cast<const Value&>(cmdot_));
    VUREX_TRACE(verbosity_, 4, self, "mdotin = " << static_cast<const Value&>(mdotin_));
    VUREX_TRACE(verbosity_, 4, self, "mdotout = " << static_cast<const Value&>(mdotout_));
    const Value mass = massBalance();
    VUREX_TRACE(verbosity_, 4, self, "massBalance = " << mass);

    const Value throughput = fabs(mdotin_ + mdotout_) + Value(massFloor, kilogramPerSecond);
    const Value massDeviation = fabs(cmdot_ - mass);
    // Written as "not within the limit" so that a NaN deviation is an unbalance.
    if (!(massDeviation <= throughput / massErrorDivisor)) {
      addError("mass flow unbalance");
    } else if (massDeviation > throughput / massWarningDivisor) {
      addWarning("mass flow unbalance");
    }

    VUREX_TRACE(verbosity_, 4, self, "cduty = " << static_cast<const Value&>(cduty_));
    const Value energy = energyBalance();
    VUREX_TRACE(verbosity_, 4, self, "energyBalance = " << energy);

    const Value energyDeviation = fabs(cduty_ - energy);
    if (!(energyDeviation <= Value(energyErrorLimit, watt))) {
      addError("energy flow unbalance");
    } else if (energyDeviation > Value(energyWarningLimit, watt)) {
      addWarning("energy flow unbalance");
    }
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}
