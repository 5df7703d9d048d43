#pragma once
// The registration of the unit types in the node factory: the unit
// operations (category "unit") and the rating models that heat-transfer
// units embed (category "option"), none instantiable, with the icons and
// icon sizes of the flowsheet pictures, and the aliases that preset an
// option of a parameterised unit ("Separator<3>" is a "Separator" with three
// outlets, "FlashDegasser<StreamNrtl1LiquidVapor>" a "FlashDegasser" over
// that stream type), each right after its base. Flowsheets, composite units
// and the store create units by these names; a unit made under an alias is
// an object of the base class and reports the base's name.
//
// The two multi-phase reactions ("MultiReaction<2>", "MultiReactionTransfer")
// close the unit types: a Guard runs their registration right after this
// body, and their own counter keeps them from being registered twice.
//
// The body runs once per process under a counted guard: every construction
// of a Guard raises the counter and the one that finds it at 0 registers;
// every destruction lowers it and removes nothing. Two translation units
// hold a guard: the kernel's start-up unit, where it takes its place in the
// start-up order (after the flowsheet types, before the stream types), and
// the registration's own unit. Both define it after the node factory's
// storage guard, so the registry exists when the body runs.

#include "vurex/units/CountedRegistration.h"
#include "vurex/units/MultiReactionRegistration.h"

namespace UnitRegistration {

// The registration's body under its counted guards: types.count() is the
// number of guards alive (0 before start-up).
extern CountedRegistration types;

class Guard {
 public:
  Guard() = default;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  // Members are built in this order: the unit types, then the multi-phase
  // reactions after them.
  CountedGuard<types> units_;
  MultiReactionRegistration::Guard multiReactions_;
};

} // namespace UnitRegistration
