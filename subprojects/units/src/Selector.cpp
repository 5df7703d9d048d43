// The selector: a copy of the selected inlet and the imbalance of the others.

#include "vurex/units/Selector.h"

#include "PreparedCopy.h"

#include "vurex/persistency/Cast.h"
#include "vurex/streams/Stream.h"
#include "vurex/units/EntropyGeneration.h"
#include "vurex/units/Invariant.h"
#include "vurex/utility/CallerTrail.h"
#include "vurex/utility/Diagnostic.h"

using Vurex::Value;
using Vurex::Units::prepareCopy;
using Vurex::Units::requireInvariant;
using Vurex::Utility::withCallerTrail;

// Passes one of several inlets on to the single outlet, chosen by the index selectedInlet.
// evaluate copies the stream; the mass and energy balances then report what the remaining inlets
// carry, since the selected inlet and its copy cancel out. The second law check looks at the
// selected pair alone.
Selector::Selector(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      Connectivity(defaults, id, store, parent, root) {
  maxNIn = -1;
  maxNOut = 1;
  inletRequired(0);
}

Selector::~Selector() = default;

void Selector::calculate(int level) {
  run(1, static_cast<unsigned>(level));
}

void Selector::evaluate(int, unsigned) {
  constexpr const char* self = "Selector::go";
  VUREX_TRACE(verbosity_, 3, self, "Entered for " << fullTag());
  withCallerTrail(self, [&] {
    if (!outletConnected(0)) {
      addError("no outlet connected, nothing to do");
      return;
    }
    const int selected = selectedInlet.value();
    // Both bounds are tested before the index is cast to unsigned, where a negative value would
    // turn into a very large one.
    requireInvariant(selected < nIn.value(), self, "selectedInlet.value() < nIn.value()",
                     "Selector");
    requireInvariant(selected >= 0, self, "selectedInlet.value() >= 0", "Selector");
    const auto* source = my_cast<Stream*>(inlet(static_cast<unsigned>(selected)), self);
    prepareCopy(*my_cast<Stream*>(outlet(0), self), *source, nullptr);
    incrementCalculations();
    VUREX_TRACE(verbosity_, 4, self, "Done");
  });
}

namespace {

// Sum over the connected inlets but the selected one of `flow`.
template <class Flow>
Value unselected(const Connectivity& unit, int selected, const char* caller, Value sum, Flow flow) {
  const std::vector<EdgeBase*>& inlets = unit.inlets();
  for (std::size_t i = 0; i < inlets.size(); ++i) {
    // The position in the list is the inlet's number, gaps included, so an unconnected inlet is
    // skipped without shifting the others.
    if (inlets[i] == nullptr || static_cast<int>(i) == selected) continue;
    sum += flow(*my_cast<Stream*>(inlets[i], caller));
  }
  return sum;
}
} // namespace

Value Selector::massBalance() {
  constexpr const char* self = "Selector::massBalance";
  VUREX_TRACE(verbosity_, 1, self, "Entered for " << fullTag());
  return withCallerTrail(self, [&] {
    if (!inletConnected(0)) return VertexBase::massBalance();
    // With inlets of 2, 3 and 5 kg/s and inlet 1 selected the result is 7 kg/s, the flow that goes
    // nowhere.
    return unselected(*this, selectedInlet.value(), self, Value(0.0, "kg/s"),
                      [](Stream& s) { return Value(s.Q("Tphase.mdot")); });
  });
}

Value Selector::energyBalance() {
  constexpr const char* self = "Selector::energyBalance";
  VUREX_TRACE(verbosity_, 1, self, "Entered for " << fullTag());
  return withCallerTrail(self, [&] {
    if (!inletConnected(0)) return VertexBase::energyBalance();
    // The sum starts from a zero in W so that it has units even when no other inlet is connected.
    return unselected(*this, selectedInlet.value(), self, Value(0.0, "W"),
                      [](Stream& s) { return s.Q("Tphase.mdot") * s.Q("Tphase.h"); });
  });
}

void Selector::checkSecondLaw() {
  // Unlike evaluate, this returns quietly when the outlet or the selected inlet is absent: there
  // is no pair to compare.
  const int selected = selectedInlet.value();
  if (!outletConnected(0) || selected < 0 || !inletConnected(static_cast<unsigned>(selected)))
    return;
  constexpr const char* self = "Selector::go";
  Vurex::Units::EntropyAccount account;
  // The other inlets stay out of the account, as their entropy never reaches the outlet.
  account.inlet(*my_cast<Stream*>(inlet(static_cast<unsigned>(selected)), self));
  account.outlet(*my_cast<Stream*>(outlet(0), self));
  account.report(*this, verbosity_, self, "");
}
