#pragma once
// The kernel's case types and their aliases as the catalogue registers them,
// in the order of the factory's descriptors (they follow the membrane
// models and close the listing): name, description, instantiable, icon and
// icon size, and the one string option of a type that has one.

#include <cstddef>
#include <iterator>

namespace casecatalogue {

struct Option {
  const char* name = nullptr; // nullptr: the entry has no string option
  const char* description = nullptr;
  const char* value = nullptr; // the advertised default
  const char* enumerator = nullptr;
};

struct Entry {
  const char* name;
  const char* description;
  bool instantiable;
  const char* icon; // the factory's icon name (the listing appends ".svg")
  double width;
  double height;
  Option option;
};

// The entry right before the catalogue: the last membrane model.
inline constexpr const char* lastMembraneModel = "MembraneMulti22LinearCounterflow";

inline constexpr const char* modelToTest = "the type of the model to test";
inline constexpr const char* multiStageModel = "the type of the multi-stage membrane model";

// clang-format off
inline const Entry entries[] = {
    {"Test", "Testing flowsheet for membrane models with one inlet and two outlets", true, "flowsheet", 100, 100, {"typeT", modelToTest, "Membrane12Rtsc", "MembraneType1"}},
    {"Test<Membrane12Rtsc>", "Testbed for one inlet and two outlets, free flow, concentrated parameters RTSC membrane model", true, "flowsheet", 100, 100, {}},
    {"Test<Membrane12Cstr>", "Testbed for one inlet and two outlets, free flow, concentrated parameters CSTR membrane model", true, "flowsheet", 100, 100, {}},
    {"Test<MembraneMulti12<Membrane12Rtsc>>", "Testbed for one inlet and two outlets, free flow, multi-stage RTSC membrane model", true, "flowsheet", 100, 100, {}},
    {"Test<MembraneMulti12<Membrane12Cstr>>", "Testbed for one inlet and two outlets, free flow, multi-stage CSTR membrane model", true, "flowsheet", 100, 100, {}},
    {"Test2", "Testing flowsheet for membrane models with two inlets and two outlets", true, "flowsheet", 100, 100, {"typeT", modelToTest, "Membrane22Rtsc", "MembraneType2"}},
    {"Test2<Membrane22Rtsc>", "Testbed for two-feeds, two-products, RTSC, concentrated parameters membrane model", true, "flowsheet", 100, 100, {}},
    {"Test2<Membrane22Linear>", "Testbed for two-feeds, two-products, linear average, concentrated parameters membrane model", true, "flowsheet", 100, 100, {}},
    {"Test2<MembraneMulti22RtscCoflow>", "Testbed for two-feeds, two-products, RTSC, co-current, multi-stage membrane model", true, "flowsheet", 100, 100, {}},
    {"Test2<MembraneMulti22RtscCounterflow>", "Testbed for two-feeds, two-products, RTSC, counter-current, multi-stage membrane model", true, "flowsheet", 100, 100, {}},
    {"Test2<MembraneMulti22LinearCoflow>", "Testbed for two-feeds, two-products, linear average, co-current, multi-stage membrane model", true, "flowsheet", 100, 100, {}},
    {"Test2<MembraneMulti22LinearCounterflow>", "Testbed for two-feeds, two-products, linear average, counter-current, multi-stage membrane model", true, "flowsheet", 100, 100, {}},
    {"Ferlan2010Fig7a", "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010, with free-flow, multi-stage membrane model but without permeate sweep", true, "Ferlan2010Fig7a", 123.33, 65, {}},
    {"Ferlan2010Fig7aCounterflow", "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010, counter-current, configurable", true, "Ferlan2010Fig7a", 123.33, 65, {"typeX", multiStageModel, "MembraneMulti22LinearCounterflow", "MembraneTypeCounterFlow"}},
    {"Ferlan2010Fig7aLinearCounterflow", "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010 with linear average, counter-current, multi-stage membrane model", true, "Ferlan2010Fig7a", 123.33, 65, {}},
    {"Ferlan2010Fig7b", "Post-combustion CO2 capture for power plants Figure 7b of Ferlan2010, counter-current, configurable", true, "Ferlan2010Fig7b", 143.33, 65, {"typeX", multiStageModel, "MembraneMulti22LinearCounterflow", "MembraneTypeCounterFlow"}},
    {"Ferlan2010Fig7bLinearCounterflow", "Post-combustion CO2 capture for power plants Figure 7b of Ferlan2010 with linear average, counter-flow/sweep multi-stage membrane model", true, "Ferlan2010Fig7b", 143.33, 65, {}},
    {"Ferlan2010Fig11", "Post-combustion CO2 capture for power plants Figure 11 Ferlan2010 (three-step vacuum membrane process)", true, "Ferlan2010Fig11", 243.23, 141.65, {}},
    {"Quorin2010Fig6b", "Biogas upgrading Figure 6b of Quorin2010 (two-step configuration without recycle)", true, "Quorin2010Fig6b", 143.33, 100, {}},
    {"Tavesk2010Fig2", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), configurable", true, "Tavesk2010Fig2", 243.39, 105.55, {"typeX", multiStageModel, "MembraneMulti12<Membrane12Rtsc>", "MembraneType1"}},
    {"Tavesk2010Fig2FreeFlowRtsc", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), with free flow, multi-stage, RTSC membrane model", true, "Tavesk2010Fig2", 243.39, 105.55, {}},
    {"Tavesk2010Fig2FreeFlowCstr", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), with free flow, multi-stage, CSTR membrane model", true, "Tavesk2010Fig2", 243.39, 105.55, {}},
    {"ICE", "Internal Combustion Engine", false, "ICE", 100, 100, {}},
    {"Benchmark", "Reference biogas plant with Internal Combustion Engine", true, "flowsheet", 100, 100, {}},
    {"Upgrading", "Biogas plant with two-step upgrading", true, "flowsheet", 100, 100, {}},
};
// clang-format on

inline constexpr std::size_t count = std::size(entries);

} // namespace casecatalogue
