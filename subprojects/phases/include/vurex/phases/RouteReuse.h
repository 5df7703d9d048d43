#pragma once
// Phase::RouteReuse: while one is alive on this thread, the ideal model
// evaluates each component's enthalpy, entropy and heat-capacity route once
// per temperature and pressure, and every later phase at the same T and P
// takes the same value: the phases of one stream all sit at the stream's T
// and P, and an equation-of-state phase asks for the ideal gas's values
// whatever its root. Only plain values are kept (no derivative directions in
// force), each keyed on the component list's revision, the outermost scope
// (each starts with none), T and P with their units.

#include "vurex/utility/SmartEnum.h"
#include "vurex/value/Value.h"

#include <cstddef>

namespace Phase {

class RouteReuse {
 public:
  enum class Property { enthalpy, entropy, heatCapacity };
  // Where one route's value is kept (opaque).
  struct Slot;

  RouteReuse();
  ~RouteReuse();
  RouteReuse(const RouteReuse&) = delete;
  RouteReuse& operator=(const RouteReuse&) = delete;

  // Component i's value of the route of `property` in a phase of type
  // `type` at (T, P) into `target`: the one kept there, or route()'s, then
  // kept. Values are kept and read only while a scope is open and no
  // derivatives are in force.
  template <class Route>
  static void assign(Vurex::Value& target, Property property, Vurex::Utility::PhaseType type,
                     std::size_t i, const Vurex::Value& T, const Vurex::Value& P, Route&& route) {
    Slot* slot = slotOf(property, type, i);
    if (slot == nullptr) {
      target = route();
      return;
    }
    if (const Vurex::Value* q = read(*slot, T, P)) {
      target = *q;
      return;
    }
    const Vurex::Value q = route();
    write(*slot, T, P, q);
    target = q;
  }

 private:
  // Null where nothing can be kept: no scope open, derivatives in force, or a
  // phase type without routes.
  static Slot* slotOf(Property property, Vurex::Utility::PhaseType type, std::size_t i);
  static const Vurex::Value* read(Slot& slot, const Vurex::Value& T, const Vurex::Value& P);
  static void write(Slot& slot, const Vurex::Value& T, const Vurex::Value& P,
                    const Vurex::Value& q);
};

} // namespace Phase
