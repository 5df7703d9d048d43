// The single-phase stream: construction over its one phase, the stream's
// half of its flash, its rescue and its phase-state warning; the rest is
// StreamOneFluid's.

#include "vurex/streams/StreamOne.h"

#include "ModelSaturation.h"
#include "PhaseEquilibrium.h"
#include "PropertyModelPhase.h"

#include "vurex/components/ComponentGeneric.h"
#include "vurex/components/ListComponents.h"
#include "vurex/phases/DensityRoot.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/Iapws95States.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/SmartEnum.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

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

void StreamOne::estimateEos(const Vurex::Value& P, const Vurex::Value& T) {
  Stream::estimateEos(P, T);
  if (fluid_->phaseType() != PhaseType::vapor) return;
  Phase::EosInterface* eos = fluid_->model().equationOfState();
  if (eos == nullptr || !std::isfinite(T.value()) || !(P.value() > 0.0)) return;
  const double bound = eos->betaVaporMax();
  // Above the pseudo-critical temperature a vapour's own side is the whole
  // range: a root beyond the bound is still the vapour's.
  const double root = T.value() < eos->pseudoCriticalTemperature()
                          ? std::numeric_limits<double>::quiet_NaN()
                          : Phase::stableDensityRootOfAmounts(*eos, PhaseType::vapor, P, T,
                                                              Vector(fluid_->x), true);
  if (root >= FlashTolerances::insideVaporBound * bound) {
    eos->takeOwnPressure(true);
    setDensityBounds_(0, &eos->beta(), 0.0, eos->betaLiquidMax());
    eos->beta() = Vurex::Value(root);
  } else if (eos->takesOwnPressure()) {
    eos->takeOwnPressure(false);
    setDensityBounds_(0, &eos->beta(), 0.0, bound);
  }
}

bool StreamOne::rescueFlash_(int& code) {
  if (Phase::Iapws* water = fluid_->model().waterModel()) return rescueWater_(*water, code);
  Phase::EosInterface* eos = fluid_->model().equationOfState();
  if (eos == nullptr || eos->takesOwnPressure()) return false;
  if (densityGiven()) return false;
  if (!std::isfinite(T_.value())) return false;
  const double root = Phase::stableDensityRootOfAmounts(*eos, fluid_->phaseType(), Pset_, T_,
                                                        Vector(fluid_->x), true);
  if (std::isnan(root)) return false;
  eos->takeOwnPressure(true);
  setDensityBounds_(0, &eos->beta(), 0.0, eos->betaLiquidMax());
  eos->beta() = Vurex::Value(root);
  P_ = Pset_;
  code = solveFlash(false, false);
  return true;
}

bool StreamOne::rescueWater_(Phase::Iapws& water, int& code) {
  using Branch = Phase::Iapws95States::Branch;
  if (densityGiven()) return false;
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

namespace {

using Vurex::Streams::SidedModel;

// The model's reduced density and prepared state put back to the stream's
// answer when the judgement of its state ends, however it ends.
class AnswerKept {
 public:
  AnswerKept(Phase::EosInterface& eos, std::function<void()> prepare)
      : eos_(eos), beta_(eos.beta()), prepare_(std::move(prepare)) {}
  ~AnswerKept() {
    eos_.beta() = beta_;
    prepare_();
  }
  AnswerKept(const AnswerKept&) = delete;
  AnswerKept& operator=(const AnswerKept&) = delete;

 private:
  Phase::EosInterface& eos_;
  Vurex::Value beta_;
  std::function<void()> prepare_;
};

// A mixture of fractions z at T [K] and P [Pa] in the phase of side
// `present` of one model (0 vapour, 1 liquid), judged by that model: beyond
// its phase boundary where the model has no root of the phase's kind there
// (below its pseudo-critical temperature: a liquid above it is a dense
// fluid) or the tangent-plane test finds a trial phase below the feed's
// plane; the bubble or dew pressure then from a saturation solve, started
// at P, where it converges. A liquid's trial phase that is a liquid as well
// is a second liquid forming, not a vapour: it has no bubble point to give.
StreamOne::ModelJudgement judgeMixture(const SidedModel (&sides)[2], int present,
                                       const std::vector<double>& z, double T, double P) {
  using namespace Vurex::Streams;
  StreamOne::ModelJudgement judgement;
  const bool liquid = present == 1;
  FugacityProbe probe(Vurex::Value(P, "Pa"), Vurex::Value(T, "K"));
  std::vector<double> lnphiZ;
  if (!probe.lnPhi(sides[present], z, lnphiZ, true)) {
    if (liquid && !(T < sides[present].eos->pseudoCriticalTemperature())) return judgement;
    judgement.beyond = true;
    judgement.cause =
        liquid ? "its model has no liquid root here" : "its model has no vapour root here";
  } else {
    TangentPlane plane(probe, z, lnphiZ);
    std::vector<TrialStart> starts;
    trialStarts(z, P, T, false, present, starts);
    TangentPlane::Trial trial;
    const std::size_t index = firstUnstableTrial(
        plane, sides, starts, 0, present, false, [](std::size_t) { return false; }, trial);
    if (index == starts.size()) return judgement;
    judgement.beyond = true;
    judgement.cause = "unstable by its model's stability test";
    // A trial runs on its side's own kind of root where it has one there.
    const int side = starts[index].side;
    const bool liquidTrial = (side == 1) == plane.ofItsSidesKind(sides[side], trial);
    judgement.secondLiquid = liquid && liquidTrial;
    if (judgement.secondLiquid) {
      judgement.cause = "by its model's stability test";
      return judgement;
    }
  }
  judgement.boundary = mixtureSaturationPressure(sides, z, T, liquid, P);
  return judgement;
}

// A pure fluid below its model's pseudo-critical temperature whose
// saturation search found no line in the program's pressure range (water's
// vapour pressure far below its triple point lies under the lowest
// pressure), by its two roots at its own state: the one of the lower
// fugacity is the stable one (OneComponentSaturation::at), as the
// stability test of a mixture finds it. Where the state has not both
// roots, distinct, nothing shows it beyond.
StreamOne::ModelJudgement judgeByRoots(Vurex::Streams::OneComponentSaturation& saturation, double T,
                                       double P, bool liquid) {
  StreamOne::ModelJudgement judgement;
  const Vurex::Streams::OneComponentSaturation::Side side = saturation.at(T, P);
  if (!side.genuine) return judgement;
  // The side's sign is that of Psat(T) - P.
  judgement.beyond = liquid ? side.sign > 0 : side.sign < 0;
  judgement.cause = "unstable by its model's stability test";
  return judgement;
}

} // namespace

std::optional<StreamOne::ModelJudgement> StreamOne::judgeByModel_(double T, double P, bool liquid) {
  const double margin = 1.0 + modelPhaseStateMargin;
  const auto bySaturation = [&](std::optional<double> saturation) {
    ModelJudgement judgement;
    if (!saturation) return judgement;
    judgement.boundary = saturation;
    judgement.beyond = liquid ? *saturation > P * margin : P > *saturation * margin;
    return judgement;
  };
  if (fluid_->model().waterModel() != nullptr) {
    using Phase::Iapws95States;
    if (!(T < Iapws95States::criticalTemperature)) return bySaturation(std::nullopt);
    if (const auto saturation = Iapws95States::saturationAtT(T)) return bySaturation(saturation->p);
    return bySaturation(Iapws95States::auxiliaryPressure(T));
  }
  Phase::EosInterface* eos = fluid_->model().equationOfState();
  if (eos == nullptr) return std::nullopt;
  const AnswerKept kept(*eos, [this] { prepareFluid_(); });
  const SidedModel sides[2] = {{&fluid_->model(), PhaseType::vapor},
                               {&fluid_->model(), PhaseType::liquid}};
  // A pure fluid by its saturation pressure, none above its critical
  // temperature; a mixture by its stability.
  const int only = Vurex::Streams::onlyFluidComponent(fluid_->x);
  if (only >= 0) {
    Vurex::Streams::OneComponentSaturation saturation(sides, static_cast<std::size_t>(only));
    if (const std::optional<double> found = saturation.pressure(T)) return bySaturation(found);
    if (!(T < eos->pseudoCriticalTemperature())) return bySaturation(std::nullopt);
    return judgeByRoots(saturation, T, P, liquid);
  }
  std::vector<double> z;
  double sum = 0.0;
  for (const Quantity& x : fluid_->x) {
    z.push_back(std::max(x.value(), 0.0));
    sum += z.back();
  }
  if (!(sum > 0.0)) return ModelJudgement{};
  for (double& v : z)
    v /= sum;
  return judgeMixture(sides, liquid ? 1 : 0, z, T, P);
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
  const char* point = liquid ? "is above its bubble point" : "is below its dew point";
  const char* boundary = liquid ? "bubble pressure " : "dew pressure ";
  // A model that tells its own phase boundary judges the state by it.
  if (const std::optional<ModelJudgement> judgement = judgeByModel_(T, P, liquid)) {
    if (!judgement->beyond) return {};
    if (judgement->secondLiquid) {
      text << "is unstable: a second liquid phase forms (" << judgement->cause << ")";
      return text.str();
    }
    text << point << " (";
    if (judgement->boundary) {
      text << boundary << *judgement->boundary << " Pa)";
    } else {
      text << judgement->cause << ")";
    }
    return text.str();
  }
  // Otherwise by the ideal K-values: liquid: sum of x K (above 1 above the
  // bubble point); vapour: sum of y / K (above 1 below the dew point). A
  // liquid below the range of a component's vapour pressure has only
  // extrapolated K-values: its range's warning (checkModelRange) says so.
  double sum = 0.0;
  const Vurex::Value Tv(T, "K");
  const Vurex::Value Pv(P, "Pa");
  const auto n = static_cast<int>(fluid_->x.size());
  for (int i = 0; i < n && i < NCOMPONENTS; ++i) {
    const double x = fluid_->x[static_cast<std::size_t>(i)].value();
    if (!(x > 0.0)) continue;
    const ComponentGeneric& c = *components[i];
    if (c.isSolid()) continue;
    double Tmin = 0.0;
    double Tmax = 0.0;
    if (liquid && c.saturationRange(Tmin, Tmax) && T < Tmin) return {};
    if (!c.hasHenry() && T >= c.Tc().value()) continue;
    const double K = c.kvli(Tv, Pv).value();
    if (!(K > 0.0) || !std::isfinite(K)) continue;
    sum += liquid ? x * K : x / K;
  }
  if (!(sum > 1.0 + phaseStateMargin)) return {};
  text << point << " (" << boundary << (liquid ? P * sum : P / sum) << " Pa)";
  return text.str();
}
