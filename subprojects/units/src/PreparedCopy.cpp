// The unknowns a routed outlet keeps from its source's flash.

#include "PreparedCopy.h"

#include "vurex/core/ObjectiveNleAd.h"
#include "vurex/phases/Generic.h"

namespace Vurex::Units {

namespace {

// Whether a phase of `stream` has a density of its own among its flash's
// unknowns. A stream without one has no unknown that its phases do not
// tell: its prepared state is its answer already.
bool hasDensityUnknowns(const Stream& stream) {
  for (Phase::Mass* phase : stream.phases()) {
    auto* generic = dynamic_cast<Phase::Generic*>(phase);
    if (generic == nullptr) continue;
    if (generic->model().equationOfState() != nullptr || generic->model().waterModel() != nullptr)
      return true;
  }
  return false;
}

// The vapour fraction: the route sets it, through the outlet's phases.
bool isPhaseFraction(const std::string& name) {
  return name == "alfa";
}

} // namespace

void carryFlashUnknowns(Stream& outlet, const Stream& source) {
  if (&outlet == &source || !hasDensityUnknowns(outlet)) return;
  const auto* from = dynamic_cast<const ObjectiveNleAuto*>(&source);
  ObjectiveNleAd* to = outlet.objective();
  if (from == nullptr || to == nullptr || from->size() != to->size()) return;
  const unsigned n = to->size();
  for (unsigned i = 0; i < n; ++i)
    if (from->unknownName(i) != to->unknownName(i)) return;
  for (unsigned i = 0; i < n; ++i)
    if (!isPhaseFraction(to->unknownName(i))) *to->unknown(i) = *from->unknown(i);
  outlet.prepare_residuals();
}

} // namespace Vurex::Units
