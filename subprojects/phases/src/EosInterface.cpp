#include "vurex/phases/EosInterface.h"

#include "PhysicalUnits.h"
#include "ResidualProperties.h"

#include "vurex/phases/DensityRoot.h"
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

// Where a phase's reduced density lies against betac, as the correction
// reads it (strict comparisons: beta == betac counts as the right side).
struct PressureSide {
  bool subcritical;
  bool liquid;
  bool liquidBelowCritical;
  bool vaporAboveCritical;
};

PressureSide pressureSide(int phaseType, bool subcritical, double beta, double betaCritical) {
  using Vurex::Utility::PhaseType;
  const bool liquid = phaseType == PhaseType::liquid;
  return {subcritical, liquid, liquid && beta < betaCritical,
          phaseType == PhaseType::vapor && beta > betaCritical};
}

// Whether the correction leaves the model's pressure as it is.
bool uncorrected(const PressureSide& side) {
  return !side.subcritical && !side.liquidBelowCritical;
}

// A slope below one fiftieth of R T / b counts as too flat; rho1 is the
// molar density at beta = 1, 1 / b.
template <class Number, class Gas>
Number flatSlope(const Gas& R, const Number& T, const Number& rho1) {
  return R * T * rho1 / 50.0;
}

// P without its derivatives, as a number of its own type.
Value withoutDerivatives(const Value& P) {
  Value P0(P);
  P0.scalar().clearDerivatives();
  return P0;
}
template <class Number>
Number withoutDerivatives(const Number& P) {
  return Number(P.value());
}

// P reshaped past the slope's sign change or across betac: a steep
// continuation toward the phase's bound where the slope is negative (only
// the slope term carries derivatives, so the step it induces depends on the
// slope alone), else the liquid's fall from Pcm at betac to 0 at its bound
// or the vapour's rise from Pcm without bound toward its own. P is the
// pressure at betac where beta lies on the wrong side of it.
template <class Number>
Number reshapedPressure(const PressureSide& side, const Number& P, const Number& slope,
                        const Number& beta, const Number& betaCritical, double betaLiquidMin,
                        double betaVaporMax) {
  if (slope.value() < 0.0) {
    const double bound = side.liquid ? betaLiquidMin : betaVaporMax;
    return withoutDerivatives(P) + slope / (beta - bound) / 10.0;
  }
  if (side.liquidBelowCritical) {
    const Number t = (beta - betaLiquidMin) / (betaCritical - betaLiquidMin);
    return P * (t * t * t);
  }
  if (side.vaporAboveCritical) return P * ((betaCritical - betaVaporMax) / (beta - betaVaporMax));
  return P;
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
  const Value& betaCritical = betac(sumx);
  const PressureSide side =
      pressureSide(phaseType, T < Tcm(sumx), beta_.value(), betaCritical.value());
  VUREX_TRACE(verbosity_, 4, self,
              "Temp = " << T << " Tcm = " << Tcm(sumx) << " betac = " << betaCritical);
  const bool wrongSide = side.vaporAboveCritical || side.liquidBelowCritical;
  // The pressure at betac costs a second evaluation of the model: taken
  // here only where it replaces the pressure, otherwise when asked.
  pcmPending_ = !side.liquidBelowCritical && !(side.subcritical && side.vaporAboveCritical);
  if (pcmPending_) {
    pcmT_ = T;
    pcmSumx_ = sumx;
  } else {
    Pcm_ = eos(T, betaCritical, sumx);
    VUREX_TRACE(verbosity_, 4, self, "Pcm = " << Pcm_);
  }
  if (uncorrected(side)) return;

  const Value flat = flatSlope(gasConstant, T, rho_(1.0, sumx));
  if (wrongSide) {
    P = Pcm_;
    VUREX_TRACE(verbosity_, 4, self, "pressure @ betac = " << P);
    dpdbeta_ = dpdbeta(T, betaCritical, sumx) - flat;
  } else {
    dpdbeta_ = dpdbeta(T, beta_, sumx) - flat;
  }
  VUREX_TRACE(verbosity_, 4, self, "dpdbeta = " << dpdbeta_);
  pressureCorrected_ = wrongSide || dpdbeta_.value() < 0.0;
  P = reshapedPressure(side, P, dpdbeta_, beta_, betaCritical, betaLiquidMin_, betaVaporMax_);
  VUREX_TRACE(verbosity_, 4, self, "corrected pressure = " << P);
}

// correctPressure on dual numbers over the partials' directions and sumx.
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
  const Number betaCritical = lift(critical.betac);
  const double bc = betaCritical.value();
  const PressureSide side = pressureSide(phaseType, T < critical.Tcm, beta, bc);
  if (uncorrected(side)) {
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
  const Number flat = flatSlope(gasConstant.value(), Number::variable(T, 0), rho1);
  StatePartials slope;
  Number dpdbeta;
  if (side.vaporAboveCritical || side.liquidBelowCritical) {
    StatePartials atCritical;
    if (!pressurePartials(T, bc, atCritical) || !slopePartials(T, bc, slope)) return false;
    pressure = throughCritical(atCritical);
    dpdbeta = throughCritical(slope) - flat;
  } else {
    if (!slopePartials(T, beta, slope)) return false;
    dpdbeta = lift(slope) - flat;
  }
  result(reshapedPressure(side, pressure, dpdbeta, Number::variable(beta, 1), betaCritical,
                          betaLiquidMin_, betaVaporMax_));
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
  const double miss = std::fabs(eos(T, beta_, sumx).value() - P.value());
  // Where the density's last roundings move the pressure by more than the
  // root tolerance, the miss counts against that movement: a miss within
  // it reads as within rootTolerance.
  return relativeRootMiss(miss, P.value(), beta_.value(),
                          [&] { return dpdbeta(T, beta_, sumx).value(); });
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
