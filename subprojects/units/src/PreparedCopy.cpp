// The unknowns a routed outlet keeps from its source's flash.

#include "PreparedCopy.h"

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/phases/EosInterface.h"
#include "vurex/phases/Generic.h"
#include "vurex/phases/Iapws.h"

#include <typeinfo>
#include <vector>

namespace Vurex::Units {

namespace {

// The reduced density of `phase`'s model, which its stream's flash holds
// among its unknowns, or null for a model without a density of its own.
Vurex::Value* densityUnknown(Phase::Mass& phase) {
  auto* generic = dynamic_cast<Phase::Generic*>(&phase);
  if (generic == nullptr) return nullptr;
  if (Phase::EosInterface* eos = generic->model().equationOfState()) return &eos->beta();
  if (Phase::Iapws* water = generic->model().waterModel()) return &water->delta();
  return nullptr;
}

// The phase of `source` that has the index of `phase` and a model of the
// same kind, or null.
Phase::Mass* samePhase(const Stream& source, const Phase::Mass& phase) {
  const auto* generic = dynamic_cast<const Phase::Generic*>(&phase);
  for (Phase::Mass* candidate : source.phases()) {
    if (candidate->phaseIndex() != phase.phaseIndex()) continue;
    const auto* other = dynamic_cast<const Phase::Generic*>(candidate);
    if (other != nullptr && typeid(other->model()) == typeid(generic->model())) return candidate;
  }
  return nullptr;
}

// The index of the unknown of `objective` named `name`, or its size.
unsigned unknownNamed(const ObjectiveNleAuto& objective, const std::string& name) {
  unsigned i = 0;
  while (i < objective.size() && objective.unknownName(i) != name)
    ++i;
  return i;
}

} // namespace

void carryFlashUnknowns(Stream& outlet, const Stream& source) {
  if (&outlet == &source) return;
  // Each density of the outlet's phases from the source's phase of its
  // index and model; an outlet phase the source lacks leaves the outlet's
  // estimate as it is.
  std::vector<std::pair<Vurex::Value*, const Vurex::Value*>> carried;
  for (Phase::Mass* phase : outlet.phases()) {
    Vurex::Value* density = densityUnknown(*phase);
    if (density == nullptr) continue;
    Phase::Mass* from = samePhase(source, *phase);
    const Vurex::Value* sourceDensity = from == nullptr ? nullptr : densityUnknown(*from);
    if (sourceDensity == nullptr) return;
    carried.emplace_back(density, sourceDensity);
  }
  // A stream whose phases have no density of their own has no unknown that
  // its phases do not tell: its prepared state is its answer already.
  if (carried.empty()) return;
  const auto* sourceFlash = dynamic_cast<const ObjectiveNleAuto*>(&source);
  ObjectiveNleAd* flash = outlet.objective();
  if (sourceFlash == nullptr || flash == nullptr) return;
  // Temperature, pressure and the K-values that tie the phases, by name;
  // the phase fractions are the route's.
  for (unsigned i = 0; i < flash->size(); ++i) {
    const std::string& name = flash->unknownName(i);
    if (name.rfind("beta[", 0) == 0 || name == "alfa") continue;
    const unsigned k = unknownNamed(*sourceFlash, name);
    if (k == sourceFlash->size()) return;
    carried.emplace_back(flash->unknown(i), sourceFlash->unknown(k));
  }
  for (const auto& [to, from] : carried)
    *to = *from;
  outlet.carryVanishedPhase(source);
  outlet.prepare_residuals();
}

} // namespace Vurex::Units
