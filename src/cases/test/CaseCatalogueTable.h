#pragma once
// The kernel's case types and their aliases as the catalogue registers them,
// in the order of the factory's descriptors (they follow the membrane
// models and close the listing): name, instantiable, and the one string
// option of a type that has one.

#include <cstddef>
#include <iterator>

namespace casecatalogue {

struct Option {
  const char* name = nullptr; // nullptr: the entry has no string option
  const char* description = nullptr;
  const char* value = nullptr; // the advertised default
  const char* enumerator = nullptr;
};

// A row's option and whether it is a case; its descriptor and icon are in
// the family's data file.
struct Entry {
  const char* name;
  bool instantiable;
  Option option;
};

// The entry right before the catalogue: the last membrane model.
inline constexpr const char* lastMembraneModel = "MembraneMulti22LinearCounterflow";

inline constexpr const char* modelToTest = "the type of the model to test";
inline constexpr const char* multiStageModel = "the type of the multi-stage membrane model";

// clang-format off
inline const Entry entries[] = {
    {"Test", true, {"typeT", modelToTest, "Membrane12Rtsc", "MembraneType1"}},
    {"Test<Membrane12Rtsc>", true, {}},
    {"Test<Membrane12Cstr>", true, {}},
    {"Test<MembraneMulti12<Membrane12Rtsc>>", true, {}},
    {"Test<MembraneMulti12<Membrane12Cstr>>", true, {}},
    {"Test2", true, {"typeT", modelToTest, "Membrane22Rtsc", "MembraneType2"}},
    {"Test2<Membrane22Rtsc>", true, {}},
    {"Test2<Membrane22Linear>", true, {}},
    {"Test2<MembraneMulti22RtscCoflow>", true, {}},
    {"Test2<MembraneMulti22RtscCounterflow>", true, {}},
    {"Test2<MembraneMulti22LinearCoflow>", true, {}},
    {"Test2<MembraneMulti22LinearCounterflow>", true, {}},
    {"Ferlan2010Fig7a", true, {}},
    {"Ferlan2010Fig7aCounterflow", true, {"typeX", multiStageModel, "MembraneMulti22LinearCounterflow", "MembraneTypeCounterFlow"}},
    {"Ferlan2010Fig7aLinearCounterflow", true, {}},
    {"Ferlan2010Fig7b", true, {"typeX", multiStageModel, "MembraneMulti22LinearCounterflow", "MembraneTypeCounterFlow"}},
    {"Ferlan2010Fig7bLinearCounterflow", true, {}},
    {"Ferlan2010Fig11", true, {}},
    {"Quorin2010Fig6b", true, {}},
    {"Tavesk2010Fig2", true, {"typeX", multiStageModel, "MembraneMulti12<Membrane12Rtsc>", "MembraneType1"}},
    {"Tavesk2010Fig2FreeFlowRtsc", true, {}},
    {"Tavesk2010Fig2FreeFlowCstr", true, {}},
    {"ICE", false, {}},
    {"Benchmark", true, {}},
    {"Upgrading", true, {}},
};
// clang-format on

inline constexpr std::size_t count = std::size(entries);

} // namespace casecatalogue
