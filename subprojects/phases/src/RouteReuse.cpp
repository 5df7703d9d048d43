#include "vurex/phases/RouteReuse.h"

#include "vurex/components/ListComponents.h"

#include <optional>
#include <vector>

using Vurex::Value;
using Vurex::Utility::PhaseType;

namespace Phase {

// The value is built afresh each time: a value takes no other units by
// assignment. A slot filled in an earlier scope is read as empty.
struct RouteReuse::Slot {
  double T = 0.0, P = 0.0;
  InternedUnits unitsOfT, unitsOfP;
  unsigned long scope = 0;
  std::optional<Value> q;
};

namespace {

// The values of this thread's open scopes: one slot per property, phase
// type with routes and component.
struct Store {
  int depth = 0;
  unsigned long scope = 0; // the number of the outermost scope
  std::vector<RouteReuse::Slot> slots;
};

thread_local Store store;

constexpr std::size_t propertyCount = 3, typeCount = 3;

std::size_t slotCount() {
  return propertyCount * typeCount * static_cast<std::size_t>(NCOMPONENTS);
}

} // namespace

RouteReuse::RouteReuse() {
  if (store.depth++ > 0) return;
  ++store.scope;
  store.slots.resize(slotCount());
}

RouteReuse::~RouteReuse() {
  --store.depth;
}

RouteReuse::Slot* RouteReuse::slotOf(Property property, PhaseType type, std::size_t i) {
  Store& s = store;
  if (s.depth == 0 || getNumdir() != 0) return nullptr;
  const int t = static_cast<int>(type) - static_cast<int>(PhaseType::vapor);
  if (t < 0 || t >= static_cast<int>(typeCount)) return nullptr;
  const std::size_t n = static_cast<std::size_t>(NCOMPONENTS);
  // The component list grew inside the scope: nothing is kept for it.
  if (i >= n || s.slots.size() != slotCount()) return nullptr;
  const std::size_t route = static_cast<std::size_t>(property) * typeCount;
  return &s.slots[(route + static_cast<std::size_t>(t)) * n + i];
}

const Value* RouteReuse::read(const Slot& slot, const Value& T, const Value& P) {
  if (slot.scope != store.scope || !slot.q || !(slot.T == T.value()) || !(slot.P == P.value()) ||
      slot.unitsOfT != T.units() || slot.unitsOfP != P.units())
    return nullptr;
  return &*slot.q;
}

void RouteReuse::write(Slot& slot, const Value& T, const Value& P, const Value& q) {
  slot.T = T.value();
  slot.P = P.value();
  slot.unitsOfT = T.units();
  slot.unitsOfP = P.units();
  slot.scope = store.scope;
  slot.q.emplace(q);
}

} // namespace Phase
