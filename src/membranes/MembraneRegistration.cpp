// The table of the membrane models, in the order of the type listing.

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
#include "vurex/persistency/TypeTable.h"
#include "vurex/utility/LibraryRegistry.h"

#include <climits>
#include <string>
#include <utility>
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

// The number of stages of every multi-stage membrane flowsheet.
IntegerOption stagesOption() {
  return IntegerOption("stages", "total number of stages", 10, 2, maxStageCount);
}

// The driving force of a linear-average stage, and of the stage of a
// cascade that the sweep enters alone.
StringOption drivingForceOption() {
  return StringOption("drivingForce",
                      "mole fractions of the driving force: mean, outlet or bounded", "mean",
                      "DrivingForce");
}
StringOption sweepStageDrivingForceOption() {
  return StringOption("sweepStageDrivingForce",
                      "mole fractions of the driving force of the stage the sweep enters", "mean",
                      "DrivingForce");
}

// A one-side module or flowsheet, with the one-side icon.
template <class T>
TypeRow oneSide(const char* description, const char* category) {
  return rowFor<T>({.description = description,
                    .category = category,
                    .icon = oneSideIcon,
                    .width = oneSideWidth,
                    .height = oneSideHeight});
}

// A two-side module or cascade, with the two-side icon and its options.
template <class T>
TypeRow twoSide(const char* description, const char* category,
                std::vector<IntegerOption> integerOptions = {},
                std::vector<StringOption> stringOptions = {}) {
  return rowFor<T>({.description = description,
                    .category = category,
                    .icon = twoSideIcon,
                    .width = twoSideWidth,
                    .height = twoSideHeight,
                    .integerOptions = std::move(integerOptions),
                    .stringOptions = std::move(stringOptions)});
}

// "MembraneMulti12<type>": a MembraneMulti12 with the stage type preset.
AliasRow multi12Alias(const std::string& stageType, const char* description) {
  return {.name = "MembraneMulti12<" + stageType + ">",
          .description = description,
          .presets = presetString("typeV", stageType),
          .icon = oneSideIcon,
          .width = oneSideWidth,
          .height = oneSideHeight};
}

// clang-format off
std::vector<TypeRow> membraneTable() {
  return {
      oneSide<Membrane12Rtsc>("Free flow, concentrated parameters RTSC membrane model", "unit"),
      oneSide<Membrane12Cstr>("Free flow, concentrated parameters CSTR membrane model", "unit"),
      rowFor<MembraneMulti12>({.description = "Free flow, multi-stage membrane model", .category = "flowsheet",
       .icon = oneSideIcon, .width = oneSideWidth, .height = oneSideHeight,
       .integerOptions = {stagesOption()},
       .stringOptions = {StringOption("typeV", "the type of the membrane model", "Membrane12Rtsc", "MembraneType1")},
       .aliases = {multi12Alias("Membrane12Rtsc", "Free flow, multi-stage RTSC membrane model"),
                   multi12Alias("Membrane12Cstr", "Free flow, multi-stage CSTR membrane model")}}),
      twoSide<Membrane22Rtsc>("Two-feeds, two-products, RTSC, concentrated parameters membrane model", "unit"),
      twoSide<Membrane22Linear>("Two-feeds, two-products, linear average, concentrated parameters membrane model", "unit", {}, {drivingForceOption()}),
      twoSide<MembraneMulti22RtscCoflow>("Two-feeds, two-products, RTSC, co-current, multi-stage membrane model", "flowsheet", {stagesOption()}),
      twoSide<MembraneMulti22RtscCounterflow>("Two-feeds, two-products, RTSC, counter-current, multi-stage membrane model", "flowsheet", {stagesOption()}),
      twoSide<MembraneMulti22LinearCoflow>("Two-feeds, two-products, linear average, co-current, multi-stage membrane model", "flowsheet", {stagesOption()}, {drivingForceOption(), sweepStageDrivingForceOption()}),
      twoSide<MembraneMulti22LinearCounterflow>("Two-feeds, two-products, linear average, counter-current, multi-stage membrane model", "flowsheet", {stagesOption()}, {drivingForceOption(), sweepStageDrivingForceOption()}),
  };
}
// clang-format on

void registerTypes() {
  registerTypeTable(membraneTable());
  LibraryRegistry::add("Rivelt 00.01.0118 [2016/01/07 16:59:01]",
                       "Membrane model library. Copyright (C) 2016 the Rivelt developers.", 10);
}

} // namespace

constinit CountedRegistration types(registerTypes);

namespace {
// Defined after the node factory's storage guard of this unit (included first).
const Guard guard;
} // namespace

} // namespace MembraneRegistration
