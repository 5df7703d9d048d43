/*
 * Turns an ideal liquid into a real one: activity coefficients scale the ideal K-values, and
 * excess properties are added to the ideal enthalpy, entropy and heat capacity. prepare() fills
 * the coefficients and excess values for one T and x; the other methods read them, so it has to
 * run first, and again after a change of either.
 */
#include "vurex/phases/ActivityModel.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

#include <cstddef>

namespace Phase::Activity {

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

void Model::prepare(const Value& T, const Vector& x) {
  const char* self = names_.prepare;
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  withCallerTrail(self, [&] {
    // Temperature first: calculateExcess() builds on the temperature-dependent terms that
    // setTemperature() leaves behind.
    setTemperature(T);
    calculateExcess(x);
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void Model::preparefugacity(const Value& P, const Value& T, const Vector&, const Value&) {
  const char* self = names_.preparefugacity;
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  // Activity coefficients describe a liquid only.
  if (phaseType_ != PhaseType::liquid)
    throw ErrorRunTime(self, "phaseType() == Vurex::Utility::PhaseType::liquid");
  withCallerTrail(self, [&] {
    // The ideal liquid's floored K-value, so that ln phi stays finite where
    // the vapour or Henry pressure underflows.
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const auto c = static_cast<std::size_t>(i);
      // ln phi = ln(K gamma): K = 0.5 with gamma = 2 gives ln 1 = 0. The composition enters only
      // through gamma.
      lnphi_[c] = log(flooredKValue(c, T, P) * gamma(i));
    }
  });
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

const Value& Model::calculate_H_(const Value& P, const Value& T, const Vector& x) {
  const char* self = names_.calculate_H_;
  VUREX_TRACE(verbosity_, 3, self, "Entered with HE = " << HE_);
  return withCallerTrail(self, [&]() -> const Value& {
    Ideal::calculate_H_(P, T, x);
    // The ideal call has to rewrite hmol_ each time, or HE_ would pile up over repeated calls.
    hmol_ += HE_;
    return hmol_;
  });
}

const Value& Model::calculate_S_(const Value& P, const Value& T, const Vector& x) {
  const char* self = names_.calculate_S_;
  VUREX_TRACE(verbosity_, 3, self, "Entered with SE = " << SE_);
  return withCallerTrail(self, [&]() -> const Value& {
    Ideal::calculate_S_(P, T, x);
    VUREX_TRACE(verbosity_, 3, self, "smol_ ideal = " << smol_);
    smol_ += SE_;
    VUREX_TRACE(verbosity_, 3, self, "smol_ real = " << smol_);
    return smol_;
  });
}

const Value& Model::calculate_Cp_(const Value& P, const Value& T, const Vector& x) {
  Ideal::calculate_Cp_(P, T, x);
  cpmol_ += CPE_;
  return cpmol_;
}

} // namespace Phase::Activity
