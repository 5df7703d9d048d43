// The registration of the membrane models, in the order of the type listing.

// First, so that this unit's node factory storage guard precedes its
// registration guard below.
#include "vurex/persistency/NodeFactory.h"

#include "membranes/MembraneRegistration.h"

#include "membranes/Membrane22Rtsc.h"
#include "membranes/MembraneMulti22RtscCoflow.h"
#include "membranes/MembraneMulti22RtscCounterflow.h"

#include <climits>
#include <string>
#include <vector>

namespace MembraneRegistration {

namespace {

// The number of stages of every cascade.
IntegerOption stagesOption() {
  return IntegerOption("stages", "total number of stages", 10, 1, INT_MAX);
}

// A two-side module or cascade: not instantiable, no string or quantity
// options, the two-side icon.
template <class T>
void registerTwoSide(const std::string& name, const std::string& description,
                     const std::string& category,
                     const std::vector<IntegerOption>& integerOptions = {}) {
  NodeFactory::registerType<T>(name, description, category, false, integerOptions, {}, {},
                               "Membrane22", 80.0, 40.0);
}

void registerTypes() {
  // The one-side modules and their cascade with its two aliases (rows 1 to
  // 5) take their places here.

  // ---- two-side RTSC module and cascades ---------------------------------------------
  // clang-format off
  registerTwoSide<Membrane22Rtsc>("Membrane22Rtsc", "Two-feeds, two-products, RTSC, concentrated parameters membrane model", "unit");
  // clang-format on
  // The two-side linear-average module takes its place here.
  // clang-format off
  registerTwoSide<MembraneMulti22RtscCoflow>("MembraneMulti22RtscCoflow", "Two-feeds, two-products, RTSC, co-current, multi-stage membrane model", "flowsheet", {stagesOption()});
  registerTwoSide<MembraneMulti22RtscCounterflow>("MembraneMulti22RtscCounterflow", "Two-feeds, two-products, RTSC, counter-current, multi-stage membrane model", "flowsheet", {stagesOption()});
  // clang-format on
  // ---- end of the two-side RTSC module and cascades ---------------------------------

  // The linear-average cascades and the credits entry take their places
  // here.
}

constinit CountedRegistration registration(registerTypes);

} // namespace

void registerMembraneTypes() {
  registration.enter();
}

void unregisterMembraneTypes() {
  registration.leave();
}

int registrations() {
  return registration.count();
}

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace MembraneRegistration
