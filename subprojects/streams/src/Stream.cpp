// The stream object: value items, phase layout and lookup.

#include "vurex/streams/Stream.h"

#include "Invariant.h"
#include "PhaseEquilibrium.h"

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/core/TreeSnapshot.h"
#include "vurex/persistency/Cast.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/Iapws.h"
#include "vurex/phases/MassMolarProperties.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/NestedScratch.h"

#include <memory>
#include <vector>

using Vurex::Streams::requireInvariant;
using Vurex::Utility::PhaseIndex;
using Vurex::Utility::PhaseType;

namespace {

// Fixed bounds of the reduced densities, held by reference by the flash (an
// equation of state's top is the model's own, betaLiquidMax), and the
// cubic's top, from which a fresh liquid starts halfway up.
constexpr double lowestReducedDensity = 0.0;
constexpr double highestReducedDensity = 1.0;
// Upper bound of the water model's reduced density, rho / rhoc.
constexpr double highestWaterReducedDensity = 4.0;
// Start of an equation-of-state vapour's reduced density that nothing has
// estimated yet: about a light gas's at ambient conditions.
constexpr double startVaporReducedDensity = 1e-3;

const std::string& indexName(int index) {
  return PhaseIndex::entry(index).first;
}

// The bounds of a phase's density unknown, held by reference by the flash:
// a vapour's from `lowest` to `vaporTop`, a liquid's from `liquidBottom` to
// `highest`, any other phase's over the whole range.
void addDensityBounds(int phaseType, const double& lowest, const double& vaporTop,
                      const double& liquidBottom, const double& highest, FlashBase::Bounds& lower,
                      FlashBase::Bounds& upper) {
  switch (phaseType) {
  case PhaseType::vapor:
    lower.emplace_back(lowest);
    upper.emplace_back(vaporTop);
    break;
  case PhaseType::liquid:
    lower.emplace_back(liquidBottom);
    upper.emplace_back(highest);
    break;
  default:
    lower.emplace_back(lowest);
    upper.emplace_back(highest);
    break;
  }
}

// Like the water delta, an equation of state's reduced density has no units
// until an estimate or a restore sets it, and the flash's state has no
// composition yet to estimate it from: a fresh one starts inside the
// phase's bounds, a vapour as a thin gas, a liquid halfway up.
void startReducedDensity(Phase::EosInterface& eos, int phaseType) {
  if (!eos.beta().units().isInvalid()) return;
  eos.beta() = Vurex::Value(phaseType == PhaseType::liquid
                                ? 0.5 * (eos.betaLiquidMin() + highestReducedDensity)
                                : startVaporReducedDensity);
}
} // namespace

Stream::Stream(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), EdgeBase(defaults, id, store, parent, root) {
  static constexpr const char* self = "Stream::Stream";
  VUREX_TRACE(verbosity_, 3, self, "Entered");
  registerItems();
  Object::readOptions(store);
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

Stream::~Stream() = default;

void Stream::registerItems() {}

// ---- construction steps of the concrete classes -------------------------------------------

Phase::Mass* Stream::addPhase(const std::string& type, const std::string& tag,
                              const std::string& description, int index, Persistency* store) {
  static constexpr const char* self = "Stream::addPhase";
  VUREX_TRACE(verbosity_, 3, self, "Entered adding phase " << type);
  if (store == nullptr) addChild(type, Defaults(tag, description));
  auto* phase = my_cast<Phase::Mass*>(&at(tag), self);
  requireInvariant(representation() == phase->representation(), self,
                   "representation() == Xphase->representation()");
  const bool inside = index >= 0 && static_cast<std::size_t>(index) < phases_.size();
  const auto enter = [&](PhaseIndex base, int& counter) {
    PhaseIndex key = base;
    key += counter;
    phasesmap[key] = index;
    phases_[static_cast<std::size_t>(index)] = phase;
    phase->setPhaseIndex(base, counter);
    ++counter;
  };
  switch (phase->phaseType()) {
  case PhaseType::vapor:
    VUREX_TRACE(verbosity_, 4, self, "Vapor phase");
    requireInvariant(vphases_ < 1, self, "vphases_ < 1");
    requireInvariant(inside, self, "index < phases().size()");
    enter(PhaseIndex::vapor, vphases_);
    break;
  case PhaseType::liquid:
    VUREX_TRACE(verbosity_, 4, self, "Liquid phase");
    requireInvariant(lphases_ < 3, self, "lphases_ < 3");
    requireInvariant(inside, self, "index < phases().size()");
    enter(PhaseIndex::liquid1, lphases_);
    break;
  case PhaseType::solid:
    VUREX_TRACE(verbosity_, 4, self, "solid phase");
    requireInvariant(sphases_ < 9, self, "sphases_ < 9");
    requireInvariant(inside, self, "index < phases().size()");
    enter(PhaseIndex::solid1, sphases_);
    break;
  default:
    VUREX_TRACE(verbosity_, 4, self, "Unrecognized phase");
    break;
  }
  return phase;
}

void Stream::postconstruct_(int id) {
  static constexpr const char* self = "Stream::postconstruct_";
  const std::size_t n = phases_.size();
  VUREX_TRACE(verbosity_, 3, self, "Entered with " << n << " phases");
  Unknowns unknowns;
  Bounds lower;
  Bounds upper;
  for (Phase::Mass* phase : phases_) {
    if (phase == nullptr) continue;
    VUREX_TRACE(verbosity_, 4, self, "Looking at phase " << phase->tag());
    if (id < 0) {
      VUREX_TRACE(verbosity_, 4, self, "fraction = " << phase->fraction);
      phase->fraction = adimensionalOne / static_cast<double>(n);
    }
    Phase::Generic* generic = phase->asGeneric();
    if (generic == nullptr) continue;
    const int type = phase->phaseType();
    if (Phase::Iapws* water = generic->model().waterModel()) {
      // The model's reduced density starts without units; a unit may
      // evaluate the flash's residuals (a simultaneous pass) before any
      // estimate, and a solver only rewrites the value. Start it at the
      // flash's own state, within the bounds below.
      water->estimate(P_, T_, type);
      // A vapour root below the critical density, a liquid one above.
      unknowns.emplace_back(water->delta());
      addDensityBounds(type, lowestReducedDensity, Phase::Iapws::deltac(), Phase::Iapws::deltac(),
                       highestWaterReducedDensity, lower, upper);
      continue;
    }
    Phase::EosInterface* eos = generic->model().equationOfState();
    if (eos == nullptr) continue;
    startReducedDensity(*eos, type);
    unknowns.emplace_back(eos->beta());
    addDensityBounds(type, lowestReducedDensity, eos->betaVaporMax(), eos->betaLiquidMin(),
                     eos->betaLiquidMax(), lower, upper);
  }
  addUnknowns(std::move(unknowns), std::move(lower), std::move(upper));
  // The stream and its phases have registered their items: a table's spare
  // room would stay for the stream's life.
  shrinkTables();
}

// ---- Model ----------------------------------------------------------------------------------

bool Stream::holdsOneFluidComponent() const {
  return Vurex::Streams::onlyFluidComponent(Tphase->fracs()) >= 0;
}

int Stream::category() const {
  return 2;
}

namespace {

// The equation of state of a phase's model, or null.
Phase::EosInterface* equationOfStateOf(Phase::Mass& phase) {
  Phase::Generic* generic = phase.asGeneric();
  return generic == nullptr ? nullptr : generic->model().equationOfState();
}

} // namespace

void Stream::takeCalculationStart(std::vector<double>& numbers) {
  // Whether the next flash starts afresh.
  numbers.push_back(calculations());
  const ObjectiveNleAd* flash = objective();
  if (flash == nullptr) return;
  // Each unknown with its range: a rescue moves a density's bound beyond
  // its kind's for the state it met.
  for (unsigned i = 0; i < flash->size(); ++i) {
    const Vurex::Value* unknown = flash->unknown(i);
    numbers.push_back(unknown == nullptr ? 0.0 : unknown->value());
    numbers.push_back(flash->scaler(i).xmin());
    numbers.push_back(flash->scaler(i).xmax());
  }
  for (Phase::Mass* phase : phases_)
    if (const Phase::EosInterface* eos = equationOfStateOf(*phase))
      numbers.push_back(eos->takesOwnPressure() ? 1.0 : 0.0);
}

void Stream::restoreCalculationStart(const double* numbers, std::size_t count) {
  if (count == 0) return;
  const int calculated = static_cast<int>(*numbers++);
  if (calculations() != calculated) setPristine();
  while (calculations() < calculated)
    incrementCalculations();
  ObjectiveNleAd* flash = objective();
  if (flash == nullptr) return;
  std::vector<Phase::EosInterface*> models;
  for (Phase::Mass* phase : phases_)
    if (Phase::EosInterface* eos = equationOfStateOf(*phase)) models.push_back(eos);
  // Numbers of another layout are none of this flash's.
  if (count != 1 + 3 * std::size_t{flash->size()} + models.size()) return;
  for (unsigned i = 0; i < flash->size(); ++i, numbers += 3) {
    Vurex::Value* unknown = flash->unknown(i);
    if (unknown == nullptr) continue;
    unknown->scalar() = numbers[0];
    const Scaler& range = flash->scaler(i);
    if (range.xmin() == numbers[1] && range.xmax() == numbers[2]) continue;
    const Scaler held(range.mode(), numbers[1], numbers[2], range.ymin(), range.ymax());
    flash->setScaler(i, unknown, held, flash->unknownName(i));
  }
  for (Phase::EosInterface* eos : models)
    eos->takeOwnPressure(*numbers++ != 0.0);
}

std::string Stream::unsoundStart() const {
  const double flow = Tphase != nullptr ? Tphase->mdot.value() : 0.0;
  return flow < 0.0
             ? startVerdict(Tphase->tag() + "." + Tphase->mdot.tag(), flow, "a negative flow")
             : std::string();
}

namespace {

// The snapshots of the streams being calculated on their own in this thread,
// one per depth of nesting, kept from call to call so that taking the
// numbers again reuses their storage.
class CalculateSnapshots {
 public:
  explicit CalculateSnapshots(Model& stream)
      : snapshot_([&stream] { return std::make_unique<Vurex::Core::TreeSnapshot>(stream); }) {
    if (!snapshot_.madeNow()) snapshot_->retake(stream);
  }

  void restore() const { snapshot_->restore(); }

 private:
  Vurex::Utility::NestedScratch<Vurex::Core::TreeSnapshot> snapshot_;
};

} // namespace

void Stream::calculate(int level) {
  // A stream calculated on its own, as a unit's calculate: a state it
  // cannot be flashed at is its error, and it keeps its numbers from before.
  // The units that flash their streams call go, whose throw is their error.
  const CalculateSnapshots before(*this);
  try {
    go(1, level);
  } catch (const Error& e) {
    before.restore();
    addError(e.cause());
  } catch (const std::exception& e) {
    before.restore();
    addError(fullTag() + ": " + e.what());
  }
}

void Stream::setup() {}

void Stream::initializeNonPersistents() {
  static constexpr const char* self = "Stream::initializeNonPersistents";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  P_ = pressure;
  T_ = temperature;
  for (Phase::Mass* phase : phases_)
    phase->initializeNonPersistents();
  VUREX_TRACE(verbosity_, 4, self, "Done");
}

void Stream::precompute_isIdeal() {}

void Stream::estimateFlash() {}

void Stream::prepare_residuals() {}

Stream& Stream::assign(const Stream& other) {
  Object::operator=(other);
  return *this;
}

Stream& Stream::operator=(const Stream& other) {
  return assign(other);
}

// ---- StreamInterface ------------------------------------------------------------------------

const std::vector<Phase::Mass*>& Stream::phases() const {
  return phases_;
}

Vurex::Value Stream::phaseFraction(Phase::Mass* phase) {
  return Fraction(phase->phaseIndex(), false);
}

// ---- lookup ---------------------------------------------------------------------------------

Phase::MassMolarProperties* Stream::totalProperties() const {
  return Tphase == nullptr ? nullptr : Tphase->asProperties();
}

Phase::MassMolarProperties& Stream::totalProperties(const char* caller) const {
  return *my_cast<Phase::MassMolarProperties*>(Tphase, caller);
}

Phase::Mass* Stream::findPhase(PhaseIndex index) {
  static constexpr const char* self = "Stream::findPhase";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " of type " << type() << " with " << phases_.size()
                             << " phases, looking for " << indexName(index));
  VUREX_TRACE(verbosity_, 5, self, "Print out phasesmap");
  for (const auto& [key, position] : phasesmap)
    VUREX_TRACE(verbosity_, 5, self, "phasesmap[" << indexName(key) << "] = " << position);
  VUREX_TRACE(verbosity_, 5, self, "Print out phases");
  for (std::size_t i = 0; i < phases_.size(); ++i)
    VUREX_TRACE(verbosity_, 5, self, "phases[" << i << "] = " << phases_[i]->fullTag());
  const auto found = phasesmap.find(index);
  if (found == phasesmap.end()) {
    VUREX_TRACE(verbosity_, 4, self, "not found");
    return nullptr;
  }
  VUREX_TRACE(verbosity_, 4, self, "found: " << found->second);
  return phases_[static_cast<std::size_t>(found->second)];
}

int Stream::findPhaseIndex(PhaseIndex index) {
  static constexpr const char* self = "Stream::findPhaseIndex";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " of type " << type() << " with " << phases_.size()
                             << " phases, looking for " << indexName(index));
  for (const auto& [key, position] : phasesmap)
    VUREX_TRACE(verbosity_, 5, self, "phasesmap[" << indexName(key) << "] = " << position);
  const auto found = phasesmap.find(index);
  if (found == phasesmap.end()) {
    VUREX_TRACE(verbosity_, 4, self, "not found");
    return -1;
  }
  VUREX_TRACE(verbosity_, 4, self, "found: " << found->second);
  return found->second;
}

int Stream::nphases() const {
  return static_cast<int>(phases_.size());
}

Stream::PhaseIndex Stream::phaseIndex(int i) const {
  return phases_[static_cast<std::size_t>(i)]->phaseIndex();
}

Stream::PhaseType Stream::phaseType(int i) const {
  return phases_[static_cast<std::size_t>(i)]->phaseType();
}

void Stream::setphase(PhaseIndex index) {
  static constexpr const char* self = "Stream::setphase";
  VUREX_TRACE(verbosity_, 3, self,
              "Entered for " << fullTag() << " looking for " << indexName(index));
  // Look the phase up first, so that an index no phase carries changes nothing.
  Phase::Mass* target = nullptr;
  for (Phase::Mass* phase : phases_) {
    if (phase->phaseIndex() == index) {
      target = phase;
      break;
    }
  }
  if (target == nullptr)
    throw ErrorBrowsing(self, tag().c_str(), type().c_str(), "PhaseIndex",
                        indexName(index).c_str());
  std::vector<Quantity>& total = Tphase->fracs();
  for (Phase::Mass* phase : phases_) {
    VUREX_TRACE(verbosity_, 4, self,
                "indexintegers_ it this one: " << indexName(phase->phaseIndex()));
    std::vector<Quantity>& composition = phase->fracs();
    if (phase == target) {
      VUREX_TRACE(verbosity_, 4, self, "Yes, set it");
      phase->fraction = adimensionalOne;
      if (phase != Tphase) {
        for (std::size_t i = 0; i < composition.size(); ++i)
          composition[i] = total[i];
      }
    } else {
      VUREX_TRACE(verbosity_, 4, self, "No, set to zero");
      phase->fraction = adimensionalZero;
      for (Quantity& entry : composition)
        entry = adimensionalZero;
    }
  }
}
