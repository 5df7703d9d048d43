#include "vurex/phases/RouteReuse.h"

#include "vurex/components/ListComponents.h"
#include "vurex/utility/KeptByKey.h"

#include <optional>
#include <vector>

using Vurex::Value;
using Vurex::Utility::PhaseType;

namespace Phase {

// The value is built afresh each time: a value takes no other units by
// assignment.
struct RouteReuse::Slot {
  Vurex::Utility::KeptByKey<Key, std::optional<Value>> kept;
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

RouteReuse::Row::Row(Property property, PhaseType type, const Value& T, const Value& P) {
  Store& s = store;
  if (s.depth == 0 || getNumdir() != 0) return;
  const int t = static_cast<int>(type) - static_cast<int>(PhaseType::vapor);
  if (t < 0 || t >= static_cast<int>(typeCount)) return;
  // The component list grew inside the scope: no place for it.
  if (s.slots.size() != slotCount()) return;
  count_ = static_cast<std::size_t>(NCOMPONENTS);
  const std::size_t route = static_cast<std::size_t>(property) * typeCount;
  slots_ = &s.slots[(route + static_cast<std::size_t>(t)) * count_];
  key_ = {components.revision(), s.scope, T.value(), P.value(), T.units(), P.units()};
}

RouteReuse::Slot* RouteReuse::Row::slotOf(std::size_t i) const {
  return slots_ != nullptr && i < count_ ? slots_ + i : nullptr;
}

const Value* RouteReuse::Row::read(Slot& slot) const {
  const std::optional<Value>* q = slot.kept.find(key_);
  return q == nullptr ? nullptr : &**q;
}

void RouteReuse::Row::write(Slot& slot, const Value& q) const {
  // Called where read found none.
  slot.kept.keep(key_, [&](std::optional<Value>& kept) { kept.emplace(q); });
}

} // namespace Phase
