// The single-phase stream: construction over its one phase, the stream's
// half of its flash, its rescue and its phase-state warning; the rest is
// StreamOneFluid's.

#include "vurex/streams/StreamOne.h"

#include "PropertyModelPhase.h"

#include "vurex/components/ComponentGeneric.h"
#include "vurex/components/ListComponents.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/Iapws95States.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

using Vurex::Utility::FlashMode;
using Vurex::Utility::PhaseType;

namespace {

constexpr const char* constructorName = "StreamOne::StreamOne";

} // namespace

StreamOne::StreamOne(Defaults defaults, int id, Persistency* store, Node* parent, Node* root,
                     bool /*mostDerived*/)
    : Model(defaults, id, store, parent, root),
      StreamOneFluid(defaults, id, store, parent, root, 1, constructorName) {
  const char* self = constructorName;
  Tphase = addPhase(embeddedTypePhase.value(), "Tphase", "Total phase", 0, store);
  // A phase without a property model would leave the flash nothing to
  // compute with.
  fluid_ = propertyModelPhase(Tphase, self);
  x_ = &fluid_->x;
  finishConstruction_(id, self);
}

StreamOne::~StreamOne() = default;

void StreamOne::prepare_residuals() {
  prepare_Flash_residuals();
  prepareFluid_();
}

bool StreamOne::rescueFlash_(int& code) {
  if (Phase::Iapws* water = fluid_->model().waterModel()) return rescueWater_(*water, code);
  Phase::EosInterface* eos = fluid_->model().equationOfState();
  if (eos == nullptr || eos->takesOwnPressure()) return false;
  if (flashMode_ == FlashMode::RH || flashMode_ == FlashMode::RT) return false;
  if (!std::isfinite(T_.value())) return false;
  const double root = Phase::stableDensityRootOfAmounts(*eos, fluid_->phaseType(), Pset_, T_,
                                                        Vector(fluid_->x), true);
  if (std::isnan(root)) return false;
  eos->takeOwnPressure(true);
  setDensityBounds_(0, &eos->beta(), 0.0, 1.0);
  eos->beta() = Vurex::Value(root);
  P_ = Pset_;
  code = solveFlash(false, false);
  return true;
}

bool StreamOne::rescueWater_(Phase::Iapws& water, int& code) {
  using Branch = Phase::Iapws95States::Branch;
  if (flashMode_ == FlashMode::RH || flashMode_ == FlashMode::RT) return false;
  if (!std::isfinite(T_.value())) return false;
  const Branch branch = fluid_->phaseType() == PhaseType::vapor ? Branch::vapour : Branch::liquid;
  const std::optional<double> root =
      Phase::Iapws95States::densityRoot(branch, T_.value(), Pset_.value());
  if (!root || water.delta().value() == *root) return false;
  water.delta() = Vurex::Value(*root);
  P_ = Pset_;
  code = solveFlash(false, false);
  return true;
}

std::optional<double> StreamOne::modelSaturationPressure_(double T) {
  using Phase::Iapws95States;
  if (fluid_->model().waterModel() == nullptr) return std::nullopt;
  if (!(T < Iapws95States::criticalTemperature)) return std::nullopt;
  if (const auto saturation = Iapws95States::saturationAtT(T)) return saturation->p;
  return Iapws95States::auxiliaryPressure(T);
}

std::string StreamOne::phaseStateWarning_() {
  const PhaseType type = fluid_->phaseType();
  const bool liquid = type == PhaseType::liquid;
  if (!liquid && type != PhaseType::vapor) return {};
  const double T = temperature.value();
  const double P = pressure.value();
  if (!(T > 0.0) || !(P > 0.0)) return {};
  std::ostringstream text;
  text.precision(6);
  text << tag() << ": " << (liquid ? "liquid" : "vapor") << " at " << T << " K and " << P << " Pa ";
  // Liquid: sum of x K (above 1 above the bubble point); vapour: sum of
  // y / K (above 1 below the dew point); for water by its own model, K is
  // its saturation pressure over P.
  double sum = 0.0;
  if (const std::optional<double> saturation = modelSaturationPressure_(T)) {
    sum = liquid ? *saturation / P : P / *saturation;
  } else {
    const Vurex::Value Tv(T, "K");
    const Vurex::Value Pv(P, "Pa");
    std::string belowRange;
    double rangeMin = 0.0;
    const auto n = static_cast<int>(fluid_->x.size());
    for (int i = 0; i < n && i < NCOMPONENTS; ++i) {
      const double x = fluid_->x[static_cast<std::size_t>(i)].value();
      if (!(x > 0.0)) continue;
      const ComponentGeneric& c = *components[i];
      if (c.isSolid()) continue;
      double Tmin = 0.0;
      double Tmax = 0.0;
      if (liquid && c.saturationRange(Tmin, Tmax) && T < Tmin && belowRange.empty()) {
        belowRange = c.name();
        rangeMin = Tmin;
      }
      if (!c.hasHenry() && T >= c.Tc().value()) continue;
      const double K = c.kvli(Tv, Pv).value();
      if (!(K > 0.0) || !std::isfinite(K)) continue;
      sum += liquid ? x * K : x / K;
    }
    if (!belowRange.empty()) {
      text << "is below the range of its correlations (" << belowRange << " from " << rangeMin
           << " K)";
      return text.str();
    }
  }
  if (!(sum > 1.0 + phaseStateMargin)) return {};
  if (liquid) {
    text << "is above its bubble point (bubble pressure " << P * sum << " Pa)";
  } else {
    text << "is below its dew point (dew pressure " << P / sum << " Pa)";
  }
  return text.str();
}
