#include "vurex/phases/Pcsaft.h"

#include "PhaseGenericImpl.h"

#include "vurex/components/ListComponents.h"
#include "vurex/phases/PcsaftParameters.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"

#include <cmath>
#include <numbers>
#include <string>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

namespace {

// The tables start empty and nothing in the kernel fills them: a component in
// use without parameters would give a NaN density deep inside a flash.
void requireParameters(const char* self, const Vector& x) {
  for (int i = 0; i < NCOMPONENTS; ++i) {
    if (!(x[i].value() > 0.0)) continue;
    if (i < PcsaftParameters::ncomp && PcsaftParameters::m[i] > 0.0 &&
        PcsaftParameters::sigma[i] > 0.0 && PcsaftParameters::epsk[i] >= 0.0)
      continue;
    const std::string text = "component " + components[i]->name() +
                             " has no PC-SAFT parameters (segment number, segment diameter "
                             "and dispersion energy must be set before use)";
    throw ErrorRunTime(self, text.c_str());
  }
}

} // namespace

Pcsaft::Pcsaft() {
  constexpr const char* self = "Phase::Pcsaft::Pcsaft";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    // The packing fraction of close-packed spheres.
    betaVaporMax_ = std::numbers::pi / (3.0 * std::sqrt(2.0));
    betaLiquidMin_ = 0.0;
    resize(NCOMPONENTS);
  });
}

Pcsaft::~Pcsaft() = default;

void Pcsaft::prepare(const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::Pcsaft::prepare";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    requireParameters(self, x);
    precompute(T, x);
  });
}

const Value& Pcsaft::calculate_P_(const Value&, const Value& T, const Vector& x,
                                  const Value& sumx) {
  constexpr const char* self = "Phase::Pcsaft::calculate_P_";
  return withCallerTrail(self, [&]() -> const Value& {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    calculatePressureEos_(T, x, sumx, phaseType_, pmol_);
    return pmol_;
  });
}

const Value& Pcsaft::calculate_rho_(const Value& P, const Value& T, const Vector& x) {
  constexpr const char* self = "Phase::Pcsaft::calculate_rho_";
  return withCallerTrail(self, [&]() -> const Value& {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    // The density and the residual properties are those of the last
    // pressure: a state read before any pressure at its present packing
    // fraction (a stream without flow skips its equations), or at another
    // temperature or composition than the last one's (a flash prepares a
    // phase at amounts that need not sum to 1), gets its own first.
    if (!(eta_.value() == beta_.value()) || !precomputedAt(T, x))
      calculatePressureEos_(T, x, x.sum(), phaseType_, pmol_);
    rhomol_ = molarDensity();
    calculateResiduals(P, T, x.sum());
    VUREX_TRACE(verbosity_, 4, self, "rho = " << rhomol_);
    return rhomol_;
  });
}

void Pcsaft::preparefugacity(const Value& P, const Value& T, const Vector& x, const Value& sumx) {
  constexpr const char* self = "Phase::Pcsaft::preparefugacity";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    preparefugacity_eos(P, T, x, sumx, phaseType_, lnphi_);
  });
}

void Pcsaft::estimate(const Value& P, const Value& T, const Vector& x, int) {
  constexpr const char* self = "Phase::Pcsaft::estimate";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    requireParameters(self, x);
    precompute(T, x);
    setbeta(Ideal::calculate_rho_(P, T, x));
  });
}

// The residual parts lead from the ideal gas at (T, P, x) to the root,
// liquid or vapour alike, so they go onto the ideal-gas values.

const Value& Pcsaft::calculate_H_(const Value& P, const Value& T, const Vector& x) {
  enthalpyAs(PhaseType::vapor, P, T, x);
  hmol_ += hResidual_;
  return hmol_;
}

const Value& Pcsaft::calculate_S_(const Value& P, const Value& T, const Vector& x) {
  entropyAs(PhaseType::vapor, P, T, x);
  smol_ += sResidual_;
  return smol_;
}

bool Pcsaft::caloricPartials(EosInterface::Caloric which, double P, double T, double beta,
                             double sumx, const std::vector<double>& x,
                             EosInterface::ResultPartials& q) {
  if (!EosPcsaft::caloricPartials(which, P, T, beta, sumx, x, q)) return false;
  addIdealGasPartials(which, T, P, x, q);
  return true;
}

const Value& Pcsaft::calculate_Cp_(const Value& P, const Value& T, const Vector& x) {
  heatCapacityAs(PhaseType::vapor, P, T, x);
  cpmol_ += cpResidual_;
  return cpmol_;
}

} // namespace Phase

template class PhaseGeneric<Phase::Pcsaft>;
