// The PH and PS answer of a vapour-liquid stream that holds one component:
// inside its two-phase band the component boils at one temperature, where
// H and S jump by the heat of vaporisation and the vapour fraction carries
// the set-point. The split's residual has a double root at K = 1 there, so
// the Newton solve cannot reach it; the answer is built directly.

#include "vurex/streams/StreamTwo.h"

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
#include <vector>

using Vurex::Value;
using Vurex::Streams::componentCount;
using Vurex::Streams::FugacityProbe;
using Vurex::Streams::SidedModel;
using Vurex::Utility::FlashMode;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The search for the boiling point: the first and largest steps [K] from the
// start, the steps' limit and the relative width that ends it, far below
// the flash's tolerance.
constexpr double firstStep = 1.0;
constexpr double largestStep = 64.0;
constexpr int searchSteps = 100;
constexpr double boilingWidth = 1e-15;

// The one fluid component of the feed, or -1 where there are none or several
// (or a solid).
int onlyComponent(const std::vector<Quantity>& z) {
  int only = -1;
  for (std::size_t k = 0; k < z.size(); ++k) {
    if (!(z[k].value() > 0.0)) continue;
    if (only >= 0 || components[static_cast<int>(k)]->isSolid()) return -1;
    only = static_cast<int>(k);
  }
  return only;
}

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
                                    .smallest = firstStep * 1e-6}))
    return notANumber;
  if (gb == 0.0) return b;
  const Vurex::Core::SecantEnd end = Vurex::Core::illinoisSecant(
      a, ga, b, gb, lnK, {.relativeWidth = boilingWidth, .residual = 0.0, .maxSteps = searchSteps});
  return end.finite ? end.x : notANumber;
}

} // namespace

template <class F>
bool StreamTwo<F>::splitAtBoilingPoint_() {
  if constexpr (!StreamTwo::hasCorrelationKValues || StreamTwo::isLiquidLiquid) {
    return false;
  } else {
    const int mode = this->flashMode_;
    if (mode != FlashMode::PH && mode != FlashMode::PS) return false;
    const int only = onlyComponent(this->Tphase->fracs());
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
    double T = boilingPoint(startLnK, this->temperature.value());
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
    if constexpr (StreamTwo::hasKValueUnknowns) {
      const auto modelLnK = [&](double t) {
        return fugacities(t) ? lnphi1[i] - lnphi0[i] : notANumber;
      };
      if (std::isfinite(T)) T = boilingPoint(modelLnK, T);
      if (!std::isfinite(T) || !fugacities(T)) return false;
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
}

// The class instances are declared extern in the header: each member
// defined here is instantiated here.
template bool StreamTwo<FlashVl>::splitAtBoilingPoint_();
template bool StreamTwo<FlashVlT>::splitAtBoilingPoint_();
template bool StreamTwo<FlashVlTx>::splitAtBoilingPoint_();
template bool StreamTwo<FlashLlTx>::splitAtBoilingPoint_();
