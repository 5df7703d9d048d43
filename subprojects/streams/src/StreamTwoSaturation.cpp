// The PH and PS answer of a vapour-liquid stream that holds one component:
// inside its two-phase band the component boils at one temperature, where
// H and S jump by the heat of vaporisation and the vapour fraction carries
// the set-point. The split's residual has a double root at K = 1 there, so
// the Newton solve cannot reach it; the answer is built directly.

#include "vurex/streams/StreamTwo.h"

#include "ModelSaturation.h"
#include "PhaseEquilibrium.h"
#include "StreamConstants.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/IllinoisSecant.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Streams::FugacityProbe;
using Vurex::Streams::OneComponentSaturation;
using Vurex::Streams::onlyFluidComponent;
using Vurex::Streams::SidedModel;
using Vurex::Streams::wilsonSaturationTemperature;
using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseType;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

constexpr double firstStep = FlashTolerances::boilingFirstStep;
constexpr double largestStep = FlashTolerances::boilingLargestStep;
constexpr int searchSteps = FlashTolerances::boilingSteps;
constexpr double boilingWidth = FlashTolerances::boilingWidth;

// The root of ln K(T), which grows with T, from `start` [K] inside the
// flash's temperature range; NaN where no change of sign is found. Where
// ln K has no value (no root of a phase on its side) the step shortens.
template <class LnK>
double boilingPoint(const LnK& lnK, double start) {
  const Vurex::Core::SearchRange range = Vurex::Streams::temperatureRange();
  double a = range.clip(start);
  double ga = lnK(a);
  if (!std::isfinite(ga)) return notANumber;
  double b = a;
  double gb = ga;
  if (!Vurex::Core::bracketOutward(a, ga, b, gb, lnK, range,
                                   {.first = firstStep,
                                    .largest = largestStep,
                                    .maxSteps = searchSteps,
                                    .smallest = FlashTolerances::boilingSmallestStep}))
    return notANumber;
  if (gb == 0.0) return b;
  const Vurex::Core::SecantEnd end = Vurex::Core::illinoisSecant(
      a, ga, b, gb, lnK, {.relativeWidth = boilingWidth, .residual = 0.0, .maxSteps = searchSteps});
  return end.finite ? end.x : notANumber;
}

// True where both phase models are equations of state.
bool bothEquationsOfState(const SidedModel (&sides)[2]) {
  return sides[0].eos != nullptr && sides[1].eos != nullptr;
}

// The phase a pure component z is in at T [K], the side of its model, on
// its root, with ln phi of both models into lnphi: below its saturation
// temperature Tsat the liquid, above it the vapour; without one, at or
// above the critical pressure, the one root, liquid where it lies above the
// critical reduced density, vapour otherwise (nameSinglePhase_). The
// absent phase is the component on the other model's root, its own side's
// where it has one. -1 where a root is missing, or at Tsat itself, where
// the split is the set-point's (PH, PS), not PT's.
int pureComponentPhase(FugacityProbe& probe, const SidedModel (&sides)[2],
                       const std::vector<double>& z, double T, const std::optional<double>& Tsat,
                       std::vector<double> (&lnphi)[2]) {
  int present = -1;
  if (Tsat) {
    if (T == *Tsat) return -1;
    present = T < *Tsat ? 1 : 0;
    if (!probe.lnPhi(sides[present], z, lnphi[present], true)) return -1;
  } else {
    if (!probe.lnPhi(sides[1], z, lnphi[1])) return -1;
    Phase::EosInterface& eos = *sides[1].eos;
    present = eos.beta().value() > eos.betac(Value(1.0)).value() ? 1 : 0;
    if (present == 0 && !probe.lnPhi(sides[0], z, lnphi[0])) return -1;
  }
  const int absent = 1 - present;
  if (!probe.lnPhi(sides[absent], z, lnphi[absent], true) &&
      !probe.lnPhi(sides[absent], z, lnphi[absent]))
    return -1;
  return present;
}

// Each model's reduced density put inside the bounds of the flash's
// density unknown of its phase.
void intoFlashBounds(const SidedModel (&sides)[2]) {
  for (const SidedModel& side : sides) {
    Phase::EosInterface& eos = *side.eos;
    double beta = eos.beta().value();
    beta = side.phaseType == PhaseType::vapor
               ? std::min(beta, FlashTolerances::insideVaporBound * eos.betaVaporMax())
               : std::max(beta, eos.betaLiquidMin() + FlashTolerances::insideLiquidBound);
    eos.beta() = Value(beta);
  }
}

// The saturation temperature [K] of component `only` at P [Pa] on two
// equations of state, up to the critical point, where the roots' range of
// existence narrows to nothing and a search on ln K alone loses them; NaN
// at or above it. Both roots are then the models' own (seedOneComponent_).
double saturationOnModels(const SidedModel (&sides)[2], int only, double P) {
  OneComponentSaturation saturation(sides, static_cast<std::size_t>(only));
  const std::optional<double> Tsat =
      saturation.temperature(P, wilsonSaturationTemperature(*components[only], P));
  if (!Tsat) return notANumber;
  for (const SidedModel& side : sides)
    side.eos->takeOwnPressure(true);
  return *Tsat;
}

} // namespace

template <class F>
bool StreamTwo<F>::seedOneComponent_() {
  if constexpr (!StreamTwo::hasKValueUnknowns || StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    if (this->flashMode_ != FlashMode::PT) return false;
    const int only = onlyFluidComponent(this->Tphase->fracs());
    if (only < 0) return false;
    const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                                 {&this->phase1_->model(), this->phase1_->phaseType()}};
    if (!bothEquationsOfState(sides)) return false;
    const auto i = static_cast<std::size_t>(only);
    const double P = this->Pset_.value();
    const double T = this->Tset_.value();
    OneComponentSaturation saturation(sides, i);
    const std::optional<double> Tsat =
        saturation.temperature(P, wilsonSaturationTemperature(*components[only], P));
    std::vector<double> z(componentCount(), 0.0);
    z[i] = 1.0;
    FugacityProbe probe(this->Pset_, this->Tset_);
    std::vector<double> lnphi[2];
    const int present = pureComponentPhase(probe, sides, z, T, Tsat, lnphi);
    if (present < 0) return false;
    const int absent = 1 - present;
    this->T_ = this->Tset_;
    this->P_ = this->Pset_;
    absentPhase_ = -1;
    intoFlashBounds(sides);
    // The component's K-value is 1; the absent components' from the
    // fugacities of both phases, as their equal-fugacity residuals want it.
    for (std::size_t k = 0; k < componentCount(); ++k)
      this->kVL_[k] = Value(k == i ? 1.0 : std::exp(lnphi[1][k] - lnphi[0][k]));
    this->alfa_ = Value(present == 0 ? 1.0 : 0.0);
    holdAbsent_(absent);
    // Near the critical point the root's slope is below the one under which
    // the flash's pressure turns to its continuation: the root found here
    // is the model's own, and the phase type only names it.
    sides[present].eos->takeOwnPressure(true);
    return true;
  }
}

template <class F>
bool StreamTwo<F>::splitAtBoilingPoint_() {
  if constexpr (!StreamTwo::hasCorrelationKValues || StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const int mode = this->flashMode_;
    if (mode != FlashMode::PH && mode != FlashMode::PS) return false;
    const int only = onlyFluidComponent(this->Tphase->fracs());
    if (only < 0) return false;
    const auto i = static_cast<std::size_t>(only);
    const Value P = this->Pset_;
    // The correlation's boiling point; with K-value unknowns Wilson's, which
    // starts the search on the phase models' fugacities.
    const auto startLnK = [&](double t) {
      if constexpr (StreamTwo::hasKValueUnknowns) {
        return std::log(Vurex::Streams::wilsonKValues(P.value(), t)[i]);
      } else {
        return std::log(components[only]->kvli(Value(t, this->Tset_.units()), P).value());
      }
    };
    std::vector<double> z(componentCount(), 0.0);
    z[i] = 1.0;
    const SidedModel sides[2] = {{&this->phase0_->model(), this->phase0_->phaseType()},
                                 {&this->phase1_->model(), this->phase1_->phaseType()}};
    std::vector<double> lnphi0, lnphi1;
    // ln phi of both phase models at T, each density on its own side's root.
    const auto fugacities = [&](double t) {
      FugacityProbe probe(P, Value(t, this->Tset_.units()));
      return probe.lnPhi(sides[0], z, lnphi0, true) && probe.lnPhi(sides[1], z, lnphi1, true);
    };
    double T = notANumber;
    if constexpr (StreamTwo::hasKValueUnknowns) {
      if (bothEquationsOfState(sides)) {
        T = saturationOnModels(sides, only, P.value());
      } else {
        const auto modelLnK = [&](double t) {
          return fugacities(t) ? lnphi1[i] - lnphi0[i] : notANumber;
        };
        T = boilingPoint(startLnK, this->temperature.value());
        if (std::isfinite(T)) T = boilingPoint(modelLnK, T);
      }
      if (!std::isfinite(T) || !fugacities(T)) return false;
    } else {
      T = boilingPoint(startLnK, this->temperature.value());
    }
    if (!std::isfinite(T)) return false;
    this->T_ = Value(T, this->Tset_.units());
    this->P_ = P;
    absentPhase_ = -1;
    if constexpr (StreamTwo::hasKValueUnknowns) {
      // The models stand on their roots at T; the component's K-value is 1,
      // the absent components' from the fugacities of both phases there.
      for (std::size_t k = 0; k < componentCount(); ++k)
        this->kVL_[k] = Value(k == i ? 1.0 : std::exp(lnphi1[k] - lnphi0[k]));
    }
    return leverAtBoilingPoint_();
  }
}

template <class F>
bool StreamTwo<F>::leverAtBoilingPoint_() {
  // At T the set-point's residual is linear in the vapour fraction (both
  // phases are the pure component): the lever rule between all liquid and
  // all vapour gives the fraction, inside [0, 1] only within the band.
  // The whole system is evaluated: the models' residual properties, which
  // H and S read, come with the equation-of-state residuals.
  const auto residualAt = [&](double alfa) {
    this->alfa_ = Value(alfa);
    FlashVerdict::residualMaximum(*this);
    return this->solver().F()[0];
  };
  const double allLiquid = residualAt(0.0);
  const double allVapour = residualAt(1.0);
  const double alfa = allLiquid / (allLiquid - allVapour);
  // A set-point at a saturated phase within the vanished fraction still
  // boils: the fraction goes to the bound.
  if (!(alfa >= -FlashTolerances::vanishedFraction &&
        alfa <= 1.0 + FlashTolerances::vanishedFraction))
    return false;
  residualAt(std::clamp(alfa, 0.0, 1.0));
  return true;
}

// The class instances are declared extern in the header: each member
// defined here is instantiated here.
template bool StreamTwo<FlashVl>::splitAtBoilingPoint_();
template bool StreamTwo<FlashVlT>::splitAtBoilingPoint_();
template bool StreamTwo<FlashVlTx>::splitAtBoilingPoint_();
template bool StreamTwo<FlashLlTx>::splitAtBoilingPoint_();
template bool StreamTwo<FlashVl>::leverAtBoilingPoint_();
template bool StreamTwo<FlashVlT>::leverAtBoilingPoint_();
template bool StreamTwo<FlashVlTx>::leverAtBoilingPoint_();
template bool StreamTwo<FlashLlTx>::leverAtBoilingPoint_();
template bool StreamTwo<FlashVl>::seedOneComponent_();
template bool StreamTwo<FlashVlT>::seedOneComponent_();
template bool StreamTwo<FlashVlTx>::seedOneComponent_();
template bool StreamTwo<FlashLlTx>::seedOneComponent_();
