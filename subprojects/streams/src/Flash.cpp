// The single-phase flash: residuals, set-points, estimates, unknowns and the
// solution, and the split of inert solids.

#include "vurex/streams/Flash.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/Engineering.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>

using Vurex::Value;
using Vurex::Utility::FlashMode;
using Vurex::Utility::withCallerTrail;

namespace {

// Built once: construction from a unit text looks the unit up, which the
// residual evaluations must not repeat.
const Value& enthalpyOffset() {
  static const Value offset(1.0, "J/kmol");
  return offset;
}
const Value& noEnthalpyOffset() {
  static const Value offset(0.0, "J/kmol");
  return offset;
}
const Value& entropyOffset() {
  static const Value offset(1.0, "J/(kmol*K)");
  return offset;
}
const Value& noEntropyOffset() {
  static const Value offset(0.0, "J/(kmol*K)");
  return offset;
}

// Set-points smaller than this in magnitude get the offset (J/kmol and
// J/(kmol*K) alike).
constexpr double offsetThreshold = 0.1;

const char* modeName(int mode) {
  return FlashMode::entry(mode).first.c_str();
}

// Scaler ranges of the unknowns.
constexpr double lowestPressure = 1.0;       // Pa
constexpr double highestPressure = 101325.0; // Pa
constexpr double lowestScaled = 1.0;
constexpr double highestScaled = 10.0;

// Solver settings of every flash.
constexpr double stepFactor = 0.5;
constexpr double ALF = FlashTolerances::sufficientDecrease;
constexpr double TOLX = FlashTolerances::relativeStep;
constexpr double TOLF = FlashTolerances::residualTolerance;
constexpr double keepTOLMIN = 0.0;
constexpr int iterationLimit = FlashTolerances::iterations;

} // namespace

Flash::Flash()
    : ObjectiveNleAd("single phase Flash objective function"), hOffset_(noEnthalpyOffset()),
      sOffset_(noEntropyOffset()), xSum_(0.0), solver_(this), one_(1.0) {}

Flash::~Flash() = default;

// ---- objective --------------------------------------------------------------------------------

unsigned Flash::calculateResiduals(std::vector<Value>& residuals, unsigned offset) {
  static constexpr const char* self = "Flash::calculateResiduals";
  VUREX_TRACE(traceVerbosity(), 3, self, "Entered with flashMode_ = " << modeName(flashMode_));
  return withCallerTrail(self, [&]() -> unsigned {
    prepare_residuals();
    if (zero_residuals_) {
      // Each residual is 0 with the slope of its own unknown: the solver
      // stops at once and an embedding system stays regular.
      zero_residuals(residuals, offset);
      return 2;
    }
    const int first = static_cast<int>(offset);
    const int eos = calculateResidualsEos(residuals, first + 2);
    residuals[offset] = calculateResidualsFlashMode();
    residuals[offset + 1] = calculateResidualsPressure();
    calculateResidualsEquilibrium(residuals, first + 2 + eos);
    VUREX_TRACE(traceVerbosity(), 4, self,
                "f[0] = " << residuals[offset] << " f[1] = " << residuals[offset + 1]);
    return static_cast<unsigned>(eos + 2);
  });
}

Value Flash::calculateResidualsFlashMode() {
  static constexpr const char* self = "Flash::calculateResidualsFlashMode";
  switch (flashMode_) {
  case FlashMode::PT:
  case FlashMode::RT:
    return temperatureResidualScale * (Tset_ - T_) / referenceTemperature;
  case FlashMode::PH:
  case FlashMode::RH: {
    hOffset_ = std::fabs(Hset_.value()) < offsetThreshold ? enthalpyOffset() : noEnthalpyOffset();
    const Value& H = calculateTotalH();
    return (H + hOffset_) / (Hset_ + hOffset_) - 1.0;
  }
  case FlashMode::PS:
    return entropyResidual_();
  default:
    throw ErrorSmartEnum(self, "Flash mode", modeName(flashMode_));
  }
}

Value Flash::entropyResidual_() {
  sOffset_ = std::fabs(Sset_.value()) < offsetThreshold ? entropyOffset() : noEntropyOffset();
  const Value& S = calculateTotalS();
  return (S + sOffset_) / (Sset_ + sOffset_) - 1.0;
}

Value Flash::calculateResidualsPressure() {
  static constexpr const char* self = "Flash::calculateResidualsPressure";
  return withCallerTrail(self, [&]() -> Value {
    switch (flashMode_) {
    case FlashMode::RH:
    case FlashMode::RT: {
      const Value& Prho = calculateTotalP(rhoset_);
      return P_ / referencePressure - Prho / referencePressure;
    }
    case FlashMode::SA:
      // The pressure is free: the entropy takes its place.
      return entropyResidual_();
    default:
      return P_ / referencePressure - Pset_ / referencePressure;
    }
  });
}

void Flash::clip_() {
  clipValue(P_, minimumPressure, maximumPressure);
  clipValue(T_, minimumTemperature, maximumTemperature);
}

// ---- set-points and estimates ---------------------------------------------------------------

void Flash::estimateEquilibrium(const Value&, const Value&) {}

void Flash::setFlash_(int mode, const Value& first, const Value& second, bool strict) {
  static constexpr const char* self = "Flash::setFlash_";
  VUREX_TRACE(traceVerbosity(), 3, self, "Entered with mode = " << modeName(mode));
  withCallerTrail(self, [&] {
    flashMode_ = mode;
    switch (mode) {
    case FlashMode::PT:
      Pset_ = first;
      Tset_ = second;
      break;
    case FlashMode::PH:
      Pset_ = first;
      Hset_ = second;
      break;
    case FlashMode::RH:
      rhoset_ = first;
      Hset_ = second;
      break;
    case FlashMode::RT:
      rhoset_ = first;
      Tset_ = second;
      break;
    case FlashMode::PS:
      Pset_ = first;
      Sset_ = second;
      break;
    default:
      if (strict) throw ErrorSmartEnum(self, "Flash mode", modeName(mode));
      break;
    }
  });
}

void Flash::estimate(const Value& P, const Value& T) {
  static constexpr const char* self = "Flash::estimate";
  VUREX_TRACE(traceVerbosity(), 3, self, "Entered with P = " << P << " T = " << T);
  withCallerTrail(self, [&] {
    solver_.resetIterations();
    switch (flashMode_) {
    case FlashMode::PT:
      P_ = Pset_;
      T_ = Tset_;
      break;
    case FlashMode::PA:
    case FlashMode::PH:
    case FlashMode::PS:
      P_ = Pset_;
      T_ = T;
      break;
    case FlashMode::RH:
    case FlashMode::SA:
      P_ = P;
      T_ = T;
      break;
    case FlashMode::RT:
      P_ = P;
      T_ = Tset_;
      break;
    default:
      throw ErrorSmartEnum(self, "Flash mode", modeName(flashMode_));
    }
    // The phases start from the estimates, not from the set-points.
    estimateEos(P, T);
    estimateEquilibrium(P, T);
  });
}

// ---- unknowns and solution --------------------------------------------------------------------

void Flash::addUnknowns(Unknowns unknowns, Bounds lower, Bounds upper) {
  static constexpr const char* self = "Flash::addUnknowns";
  VUREX_TRACE(traceVerbosity(), 3, self, "Entered with " << unknowns.size() << " unknowns");
  addUnknown(&T_,
             Scaler(Scaler::Mode::log, minimumTemperature.value(), maximumTemperature.value(),
                    lowestScaled, highestScaled),
             "T");
  addUnknown(
      &P_, Scaler(Scaler::Mode::log, lowestPressure, highestPressure, lowestScaled, highestScaled),
      "P");
  for (std::size_t k = 0; k < unknowns.size(); ++k) {
    addUnknown(
        &unknowns[k].get(),
        Scaler(Scaler::Mode::rational, lower[k].get(), upper[k].get(), lowestScaled, highestScaled),
        "beta[" + std::to_string(k) + "]");
  }
  solver_.resize(static_cast<int>(unknowns.size()) + 2);
  solver_.setStepFactor(stepFactor);
  solver_.setTolerances(ALF, TOLX, TOLF, keepTOLMIN);
  solver_.setMaxIterations(iterationLimit);
  unknowns.clear();
  lower.clear();
  upper.clear();
}

void Flash::setDensityBounds_(unsigned k, Value* unknown, double lower, double upper) {
  const Scaler scaler(Scaler::Mode::rational, lower, upper, lowestScaled, highestScaled);
  // The names of a split's two densities built once: every seed places both.
  static const std::string twoPhases[] = {"beta[0]", "beta[1]"};
  if (k < 2)
    setScaler(k + 2, unknown, scaler, twoPhases[k]);
  else
    setScaler(k + 2, unknown, scaler, "beta[" + std::to_string(k) + "]");
}

int Flash::solveFlash(bool simultaneous, bool skip) {
  static constexpr const char* self = "Flash::solveFlash";
  VUREX_TRACE(traceVerbosity(), 3, self,
              "Entered with simultaneous = " << simultaneous << " skip = " << skip);
  return withCallerTrail(self, [&] {
    zero_residuals_ = skip;
    if (simultaneous) return 0;
    init(solver_.x());
    solver_.setVerbosity(0);
    const int code = solver_.solve();
    clip_();
    VUREX_TRACE(traceVerbosity(), 4, self,
                "Done with code " << code << " after " << solver_.iterations() << " iterations");
    return code;
  });
}

std::string Flash::solverMessage(int code) {
  return solver_.message(code);
}

double Flash::setPointMiss() {
  const auto miss = [](double value, double set, double formation, double floor) {
    return std::fabs(value - set) / std::max(std::fabs(set - formation), floor);
  };
  const double R = gasConstant.value();
  switch (flashMode_) {
  case FlashMode::PH:
  case FlashMode::RH:
    return miss(calculateTotalH().value(), Hset_.value(), formationEnthalpy().value(),
                R * T_.value());
  case FlashMode::PS:
  case FlashMode::SA:
    return miss(calculateTotalS().value(), Sset_.value(), formationEntropy().value(), R);
  default:
    return 0.0;
  }
}

bool Flash::converged() {
  return !solver_.failed();
}

// ---- the single phase -------------------------------------------------------------------------

Value& Flash::Fraction(PhaseIndex, bool) {
  // Handed out by reference: restored in case a caller wrote to it.
  one_ = adimensionalOne;
  return one_;
}

Vector Flash::X(PhaseIndex) {
  return Vector(*x_);
}

Value& Flash::eosRoot(PhaseIndex) {
  return xSum_;
}

// ---- inert solids -----------------------------------------------------------------------------

void Flash::calculateInertSolids(std::vector<Quantity>& totalx, std::vector<Quantity>& solidx,
                                 Vector fluidx, Value& inertFraction, Value& fluidFraction) {
  static constexpr const char* self = "Flash::calculateInertSolids";
  VUREX_TRACE(traceVerbosity(), 3, self, "Entered");
  withCallerTrail(self, [&] {
    inertFraction = adimensionalZero;
    fluidFraction = adimensionalZero;
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const auto k = static_cast<std::size_t>(i);
      const Value& z = totalx[k];
      if (!(z.value() > 0.0)) {
        fluidx[k] = adimensionalZero;
        solidx[k] = adimensionalZero;
      } else if (components[i]->isSolid()) {
        fluidx[k] = adimensionalZero;
        solidx[k] = z;
        inertFraction += z;
      } else {
        fluidx[k] = z;
        solidx[k] = adimensionalZero;
        fluidFraction += z;
      }
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(NCOMPONENTS); ++k) {
      if (!(totalx[k].value() > 0.0)) continue;
      if (fluidFraction.value() > 0.0) fluidx[k] = fluidx[k] / fluidFraction;
      if (inertFraction.value() > 0.0) solidx[k] = solidx[k] / inertFraction;
    }
  });
}
