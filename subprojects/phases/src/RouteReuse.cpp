#include "vurex/phases/RouteReuse.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/KeptByKey.h"

#include <cstdint>
#include <optional>
#include <vector>

using Vurex::Value;
using Vurex::Utility::PhaseType;

namespace Phase {

namespace {

// What a route's value depends on beyond what its slot stands for (the
// property, phase type and component): the component list, the outermost
// scope it was worked out in (each starts with none kept), T and P with
// their units.
struct SlotKey {
  std::uint64_t revision = 0;
  unsigned long scope = 0;
  double T = 0.0, P = 0.0;
  InternedUnits unitsOfT, unitsOfP;
  bool operator==(const SlotKey&) const = default;
};

} // namespace

// The value is built afresh each time: a value takes no other units by
// assignment.
struct RouteReuse::Slot {
  Vurex::Utility::KeptByKey<SlotKey, std::optional<Value>> kept;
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
  // The component list grew inside the scope: no place for it.
  if (i >= n || s.slots.size() != slotCount()) return nullptr;
  const std::size_t route = static_cast<std::size_t>(property) * typeCount;
  return &s.slots[(route + static_cast<std::size_t>(t)) * n + i];
}

namespace {

SlotKey keyOf(const Value& T, const Value& P) {
  return {components.revision(), store.scope, T.value(), P.value(), T.units(), P.units()};
}

} // namespace

const Value* RouteReuse::read(Slot& slot, const Value& T, const Value& P) {
  const std::optional<Value>* q = slot.kept.find(keyOf(T, P));
  return q == nullptr ? nullptr : &**q;
}

void RouteReuse::write(Slot& slot, const Value& T, const Value& P, const Value& q) {
  // Called where read found none.
  slot.kept.keep(keyOf(T, P), [&](std::optional<Value>& kept) { kept.emplace(q); });
}

} // namespace Phase
