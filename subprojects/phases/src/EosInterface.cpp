#include "vurex/phases/EosInterface.h"

#include "PhysicalUnits.h"
#include "ResidualProperties.h"

#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"
#include "vurex/value/Formula.h"

#include <array>
#include <cmath>

using Vurex::Value;
using Vurex::Utility::withCallerTrail;

namespace Phase {

namespace {

const std::string& phaseTypeName(int phaseType) {
  return Vurex::Utility::PhaseType::entry(phaseType).first;
}

} // namespace

EosInterface::EosInterface() : Pcalc_(referencePressure) {}

EosInterface::~EosInterface() = default;

bool EosInterface::plainPressure(double, double, double&, double&) {
  return false;
}

bool EosInterface::plainPressureRoots(double, double, PressureRoots&) {
  return false;
}

bool EosInterface::pressurePartials(double, double, StatePartials&) {
  return false;
}

bool EosInterface::energyPartials(double, double, EnergyPartials&) {
  return false;
}

bool EosInterface::amountPartials(double, double, std::vector<StatePartials>&) {
  return false;
}

bool EosInterface::fugacityPartials(double, double, double, double, int, FugacityPartials&) {
  return false;
}

bool EosInterface::caloricPartials(Caloric, double, double, double, double,
                                   const std::vector<double>&, ResultPartials&) {
  return false;
}

bool EosInterface::slopePartials(double, double, StatePartials&) {
  return false;
}

bool EosInterface::criticalPartials(double, CriticalPartials&) {
  return false;
}

double EosInterface::pseudoCriticalTemperature() {
  return Tcm(Value(1.0)).value();
}

double EosInterface::densestFluid() const {
  return 0.999;
}

bool EosInterface::plainPressureRisesAbovePseudoCritical() const {
  return false;
}

void EosInterface::calculatePressureEos_(const Value& T, const Vector& x, const Value& sumx,
                                         int phaseType, Value& P) {
  constexpr const char* self = "Phase::EosInterface::calculatePressureEos_";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered for phase " << phaseTypeName(phaseType));
    precompute(T, x);
    Pcalc_ = eos(T, beta_, sumx);
    P = Pcalc_;
    pressureCorrected_ = false;
    VUREX_TRACE(verbosity_, 4, self, "P = " << P);
    if (ownPressure_) return;
    correctPressure(T, sumx, phaseType, P);
    VUREX_TRACE(verbosity_, 4, self, "P = " << P);
  });
}

void EosInterface::correctPressure(const Value& T, const Value& sumx, int phaseType, Value& P) {
  // Traces under the name of its only caller.
  constexpr const char* self = "Phase::EosInterface::calculatePressureEos_";
  using Vurex::Utility::PhaseType;
  const Value& betaCritical = betac(sumx);
  const bool subcritical = T < Tcm(sumx);
  VUREX_TRACE(verbosity_, 4, self,
              "Temp = " << T << " Tcm = " << Tcm(sumx) << " betac = " << betaCritical);

  const bool vapor = phaseType == PhaseType::vapor;
  const bool liquid = phaseType == PhaseType::liquid;
  // Strict comparisons: beta_ == betac counts as the right side.
  const bool liquidBelowCritical = liquid && beta_ < betaCritical;
  const bool vaporAboveCritical = vapor && beta_ > betaCritical;
  // The pressure at betac costs a second evaluation of the model: taken
  // here only where it replaces the pressure, otherwise when asked.
  pcmPending_ = !liquidBelowCritical && !(subcritical && vaporAboveCritical);
  if (pcmPending_) {
    pcmT_ = T;
    pcmSumx_ = sumx;
  } else {
    Pcm_ = eos(T, betaCritical, sumx);
    VUREX_TRACE(verbosity_, 4, self, "Pcm = " << Pcm_);
  }
  if (!subcritical && !liquidBelowCritical) return;

  // A slope below one fiftieth of R T / b counts as too flat.
  const Value flatSlope = gasConstant * T * rho_(1.0, sumx) / 50.0;
  if (vaporAboveCritical || liquidBelowCritical) {
    P = Pcm_;
    VUREX_TRACE(verbosity_, 4, self, "pressure @ betac = " << P);
    dpdbeta_ = dpdbeta(T, betaCritical, sumx) - flatSlope;
  } else {
    dpdbeta_ = dpdbeta(T, beta_, sumx) - flatSlope;
  }
  VUREX_TRACE(verbosity_, 4, self, "dpdbeta = " << dpdbeta_);
  pressureCorrected_ = vaporAboveCritical || liquidBelowCritical || dpdbeta_.value() < 0.0;

  reshapePressure(liquid, liquidBelowCritical, vaporAboveCritical, betaCritical, P);
}

// P past the slope's sign change or across betac, as correctPressure
// decided: a steep continuation where the slope is negative, else the
// liquid's fall below betac or the vapour's rise above it.
void EosInterface::reshapePressure(bool liquid, bool liquidBelowCritical, bool vaporAboveCritical,
                                   const Value& betaCritical, Value& P) {
  // Traces under the name of correctPressure's only caller.
  constexpr const char* self = "Phase::EosInterface::calculatePressureEos_";
  if (dpdbeta_.value() < 0.0) {
    // Steep continuation toward the bound; only the slope term carries
    // derivatives, so the step it induces depends on the slope alone.
    Value P0(P);
    P0.scalar().clearDerivatives();
    if (liquid) {
      P = P0 + dpdbeta_ / (beta_ - betaLiquidMin_) / 10.0;
      VUREX_TRACE(verbosity_, 4, self, "corrected pressure 1 = " << P);
    } else {
      P = P0 + dpdbeta_ / (beta_ - betaVaporMax_) / 10.0;
      VUREX_TRACE(verbosity_, 4, self, "corrected pressure 2 = " << P);
    }
  } else if (liquidBelowCritical) {
    // Falls from Pcm at betac to 0 at the liquid bound.
    const Value t = (beta_ - betaLiquidMin_) / (betaCritical - betaLiquidMin_);
    P = P * (t * t * t);
    VUREX_TRACE(verbosity_, 4, self, "corrected pressure 3 = " << P);
  } else if (vaporAboveCritical) {
    // Rises from Pcm at betac without bound toward the vapour bound.
    P = P * ((betaCritical - betaVaporMax_) / (beta_ - betaVaporMax_));
    VUREX_TRACE(verbosity_, 4, self, "corrected pressure 4 = " << P);
  }
}

// correctPressure on dual numbers over the partials' directions and sumx,
// branch for branch.
bool EosInterface::correctedPressurePartials(double T, double beta, double sumx, int phaseType,
                                             ResultPartials& P) {
  constexpr int bySum = 2 + partialComponents;
  using Number = Vurex::Dual<double, bySum + 1>;
  const auto lift = [](const StatePartials& p) { return Vurex::widened<Number>(p); };
  const auto result = [&](const Number& r) { P = narrowed(r, -1, bySum); };
  StatePartials atBeta;
  if (!pressurePartials(T, beta, atBeta)) return false;
  Number pressure = lift(atBeta);
  if (ownPressure_) {
    result(pressure);
    return true;
  }
  CriticalPartials critical;
  if (!criticalPartials(sumx, critical)) return false;
  using Vurex::Utility::PhaseType;
  const Number betaCritical = lift(critical.betac);
  const double bc = betaCritical.value();
  const bool subcritical = T < critical.Tcm;
  const bool liquid = phaseType == PhaseType::liquid;
  const bool liquidBelowCritical = liquid && beta < bc;
  const bool vaporAboveCritical = phaseType == PhaseType::vapor && beta > bc;
  if (!subcritical && !liquidBelowCritical) {
    result(pressure);
    return true;
  }
  // At betac the model's partials by beta run through betac's own.
  const auto throughCritical = [&](const StatePartials& p) {
    Number r = lift(p);
    r[1] = 0.0;
    for (int k = 0; k < StatePartials::directions; ++k)
      r[k] += p[1] * betaCritical[k];
    return r;
  };
  const Number rho1 = Number::variable(sumx, bySum) / lift(critical.coVolume);
  const Number flatSlope = gasConstant.value() * Number::variable(T, 0) * rho1 / 50.0;
  StatePartials slope;
  Number dpdbeta;
  if (vaporAboveCritical || liquidBelowCritical) {
    StatePartials atCritical;
    if (!pressurePartials(T, bc, atCritical) || !slopePartials(T, bc, slope)) return false;
    pressure = throughCritical(atCritical);
    dpdbeta = throughCritical(slope) - flatSlope;
  } else {
    if (!slopePartials(T, beta, slope)) return false;
    dpdbeta = lift(slope) - flatSlope;
  }
  const Number b = Number::variable(beta, 1);
  if (dpdbeta.value() < 0.0) {
    const double bound = liquid ? betaLiquidMin_ : betaVaporMax_;
    pressure = Number(pressure.value()) + dpdbeta / (b - bound) / 10.0;
  } else if (liquidBelowCritical) {
    const Number t = (b - betaLiquidMin_) / (betaCritical - betaLiquidMin_);
    pressure = pressure * (t * t * t);
  } else if (vaporAboveCritical) {
    pressure = pressure * ((betaCritical - betaVaporMax_) / (b - betaVaporMax_));
  }
  result(pressure);
  return true;
}

const Value& EosInterface::Pcm() {
  if (pcmPending_) {
    pcmPending_ = false;
    Pcm_ = eos(pcmT_, betac(pcmSumx_), pcmSumx_);
  }
  return Pcm_;
}

bool EosInterface::mechanicallyStable(const Value& T, const Vector& x, const Value& sumx) {
  precompute(T, x);
  eos(T, beta_, sumx);
  return dpdbeta(T, beta_, sumx).value() > 0.0;
}

double EosInterface::pressureDeviation(const Value& P, const Value& T, const Vector& x,
                                       const Value& sumx) {
  precompute(T, x);
  return std::fabs(eos(T, beta_, sumx).value() - P.value()) / P.value();
}

void EosInterface::calculateResiduals(const Value& P, const Value& T, const Value& sumx) {
  constexpr const char* self = "Phase::EosInterface::calculateResiduals";
  withCallerTrail(self, [&] {
    VUREX_TRACE(verbosity_, 3, self, "Entered");
    const Value& R = gasConstant;
    const Value a = helmholtz(sumx, T, beta_);
    const Value aT = helmholtzT(sumx, T, beta_);
    const Value aTT = helmholtzT2(sumx, T, beta_);
    const Value dPdT = dpdT(T, beta_, sumx);
    const Value dPdV = dpdv(T, beta_, sumx);
    const Value rho = rho_(beta_, sumx);
    const Value V = 1.0 / rho_(beta_, 1.0);
    Value Z;
    const auto residuals = [](const auto& R, const auto& P, const auto& T, const auto& sumx,
                              const auto& a, const auto& aT, const auto& aTT, const auto& dPdT,
                              const auto& dPdV, const auto& rho, const auto& V) {
      const auto [Z, s, h] = residualEnergies(R, P, T, sumx, a, aT, rho, V);
      return std::array{Z, s, h, residualHeatCapacity(R, T, sumx, aT, aTT, dPdT, dPdV)};
    };
    Vurex::evaluateInto(std::array{&Z, &sResidual_, &hResidual_, &cpResidual_}, residuals, R, P, T,
                        sumx, a, aT, aTT, dPdT, dPdV, rho, V);
    VUREX_TRACE(verbosity_, 4, self,
                "beta = " << beta_ << " Z = " << Z << " sResidual_ = " << sResidual_);
  });
}

} // namespace Phase
