/*
 * Holds the state shared by the activity models and turns the scaled excess Gibbs energy and its
 * temperature derivatives into excess enthalpy, entropy and heat capacity.
 */
#include "vurex/phases/ActivityInterface.h"

#include "PhysicalUnits.h"

#include "vurex/components/ListComponents.h"

namespace Phase::Activity {

using Vurex::Value;

Interface::Interface()
    : gamma_(static_cast<std::size_t>(NCOMPONENTS), Scalar(0.0)),
      HE_(0.0, Phase::units::molarEnthalpy), CPE_(0.0, Phase::units::molarEntropy),
      SE_(0.0, Phase::units::molarEntropy) {}

Interface::~Interface() = default;

void Interface::setTemperature(const Value& T) {
  T_ = T.scalar();
  Tvalue_ = T;
}

// gE_ is G/(RT), so H/(RT) = -T dgE/dT; sE_ and cpE_ carry an extra 1/T, which the products with
// T_ undo.
void Interface::setExcessFromGibbs() {
  hE_ = -(T_ * dgEdT_);
  sE_ = (hE_ - gE_) / T_;
  cpE_ = -2.0 * dgEdT_ - T_ * d2gEdT2_;
  HE_ = gasConstant * Tvalue_ * hE_;
  SE_ = gasConstant * T_ * sE_;
  CPE_ = gasConstant * T_ * cpE_;
}

} // namespace Phase::Activity
