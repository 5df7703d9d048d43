// The registration of the membrane models, in the order of the type listing.

// First, so that this unit's node factory storage guard precedes its
// registration guard below.
#include "vurex/persistency/NodeFactory.h"

#include "membranes/MembraneRegistration.h"

#include "membranes/Membrane12Cstr.h"
#include "membranes/Membrane12Rtsc.h"
#include "membranes/Membrane22Linear.h"
#include "membranes/Membrane22Rtsc.h"
#include "membranes/MembraneMulti12.h"
#include "membranes/MembraneMulti22LinearCoflow.h"
#include "membranes/MembraneMulti22LinearCounterflow.h"
#include "membranes/MembraneMulti22RtscCoflow.h"
#include "membranes/MembraneMulti22RtscCounterflow.h"
#include "vurex/persistency/Defaults.h"
#include "vurex/utility/LibraryRegistry.h"

#include <climits>
#include <string>
#include <vector>

namespace MembraneRegistration {

namespace {

// The icons of the flowsheet pictures: one-side modules and two-side ones.
constexpr const char* oneSideIcon = "Membrane12";
constexpr double oneSideWidth = 80.0;
constexpr double oneSideHeight = 80.0;
constexpr const char* twoSideIcon = "Membrane22";
constexpr double twoSideWidth = 80.0;
constexpr double twoSideHeight = 40.0;

// Not instantiable, no quantity options.
template <class T>
void registerMembrane(const std::string& name, const std::string& description,
                      const std::string& category, const std::string& icon, double width,
                      double height, const std::vector<IntegerOption>& integerOptions = {},
                      const std::vector<StringOption>& stringOptions = {}) {
  NodeFactory::registerType<T>(name, description, category, false, integerOptions, stringOptions,
                               {}, icon, width, height);
}

// The number of stages of every multi-stage membrane flowsheet.
IntegerOption stagesOption() {
  return IntegerOption("stages", "total number of stages", 10, 2, INT_MAX - 1);
}

// The driving force of a linear-average stage, and of the stage of a
// cascade that the sweep enters alone.
StringOption drivingForceOption() {
  return StringOption("drivingForce", "mole fractions of the driving force: mean or outlet", "mean",
                      "DrivingForce");
}
StringOption sweepStageDrivingForceOption() {
  return StringOption("sweepStageDrivingForce",
                      "mole fractions of the driving force of the stage the sweep enters", "mean",
                      "DrivingForce");
}

// "MembraneMulti12<type>": a MembraneMulti12 with the stage type preset.
void registerMulti12Alias(const std::string& stageType, const std::string& description) {
  Defaults presets("", "");
  presets.setString("typeV", stageType);
  NodeFactory::registerAlias("MembraneMulti12", "MembraneMulti12<" + stageType + ">", description,
                             presets, oneSideIcon, oneSideWidth, oneSideHeight);
}

void registerTypes() {
  // clang-format off
  registerMembrane<Membrane12Rtsc>("Membrane12Rtsc", "Free flow, concentrated parameters RTSC membrane model", "unit", oneSideIcon, oneSideWidth, oneSideHeight);
  registerMembrane<Membrane12Cstr>("Membrane12Cstr", "Free flow, concentrated parameters CSTR membrane model", "unit", oneSideIcon, oneSideWidth, oneSideHeight);
  registerMembrane<MembraneMulti12>("MembraneMulti12", "Free flow, multi-stage membrane model", "flowsheet", oneSideIcon, oneSideWidth, oneSideHeight,
                                    {stagesOption()}, {StringOption("typeV", "the type of the membrane model", "Membrane12Rtsc", "MembraneType1")});
  // clang-format on
  // The aliases need their base registered first.
  registerMulti12Alias("Membrane12Rtsc", "Free flow, multi-stage RTSC membrane model");
  registerMulti12Alias("Membrane12Cstr", "Free flow, multi-stage CSTR membrane model");

  // clang-format off
  registerMembrane<Membrane22Rtsc>("Membrane22Rtsc", "Two-feeds, two-products, RTSC, concentrated parameters membrane model", "unit", twoSideIcon, twoSideWidth, twoSideHeight);
  registerMembrane<Membrane22Linear>("Membrane22Linear", "Two-feeds, two-products, linear average, concentrated parameters membrane model", "unit", twoSideIcon, twoSideWidth, twoSideHeight, {}, {drivingForceOption()});
  registerMembrane<MembraneMulti22RtscCoflow>("MembraneMulti22RtscCoflow", "Two-feeds, two-products, RTSC, co-current, multi-stage membrane model", "flowsheet", twoSideIcon, twoSideWidth, twoSideHeight, {stagesOption()});
  registerMembrane<MembraneMulti22RtscCounterflow>("MembraneMulti22RtscCounterflow", "Two-feeds, two-products, RTSC, counter-current, multi-stage membrane model", "flowsheet", twoSideIcon, twoSideWidth, twoSideHeight, {stagesOption()});
  registerMembrane<MembraneMulti22LinearCoflow>("MembraneMulti22LinearCoflow", "Two-feeds, two-products, linear average, co-current, multi-stage membrane model", "flowsheet", twoSideIcon, twoSideWidth, twoSideHeight, {stagesOption()}, {drivingForceOption(), sweepStageDrivingForceOption()});
  registerMembrane<MembraneMulti22LinearCounterflow>("MembraneMulti22LinearCounterflow", "Two-feeds, two-products, linear average, counter-current, multi-stage membrane model", "flowsheet", twoSideIcon, twoSideWidth, twoSideHeight, {stagesOption()}, {drivingForceOption(), sweepStageDrivingForceOption()});
  // clang-format on

  LibraryRegistry::add("Rivelt 00.01.0118 [2016/01/07 16:59:01]",
                       "Membrane model library. Copyright (C) 2016 the Rivelt developers.", 10);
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
