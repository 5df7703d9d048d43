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
#include <cstdint>

namespace Phase {

class RouteReuse {
 public:
  enum class Property { enthalpy, entropy, heatCapacity };
  // Where one route's value is kept (opaque).
  struct Slot;

  // What a route's value depends on beyond what its slot stands for (the
  // property, phase type and component): the component list, the outermost
  // scope it was worked out in (each starts with none kept), T and P with
  // their units.
  struct Key {
    std::uint64_t revision = 0;
    unsigned long scope = 0;
    double T = 0.0, P = 0.0;
    InternedUnits unitsOfT, unitsOfP;
    bool operator==(const Key&) const = default;
  };

  // The values of one route, of `property` in a phase of type `type` at
  // (T, P), for each component: looked up once for a sum over the
  // components. Values are kept and read only while a scope is open and no
  // derivatives are in force.
  class Row {
   public:
    Row(Property property, Vurex::Utility::PhaseType type, const Vurex::Value& T,
        const Vurex::Value& P);

    // Component i's value into `target`: the one kept, or route()'s, then
    // kept.
    template <class Route>
    void assign(Vurex::Value& target, std::size_t i, Route&& route) const {
      Slot* slot = slotOf(i);
      if (slot == nullptr) {
        target = route();
        return;
      }
      if (const Vurex::Value* q = read(*slot)) {
        target = *q;
        return;
      }
      const Vurex::Value q = route();
      write(*slot, q);
      target = q;
    }

   private:
    // Null where nothing can be kept: no scope open, derivatives in force,
    // a phase type without routes, or a component the scope has no place for.
    Slot* slotOf(std::size_t i) const;
    const Vurex::Value* read(Slot& slot) const;
    void write(Slot& slot, const Vurex::Value& q) const;

    Slot* slots_ = nullptr; // component 0's; null where nothing is kept
    std::size_t count_ = 0;
    Key key_;
  };

  RouteReuse();
  ~RouteReuse();
  RouteReuse(const RouteReuse&) = delete;
  RouteReuse& operator=(const RouteReuse&) = delete;
};

} // namespace Phase
