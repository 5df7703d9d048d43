// The catalogue of the kernel's case types: each type, then its aliases,
// in the order of the type listing. Every case type is a flowsheet
// registered with at most one string option, the type of its membrane
// module; the listing adds the options its parts read.

#include "vurex/persistency/NodeFactory.h"

#include "cases/CaseCatalogue.h"

#include "cases/Test.h"
#include "cases/Test2.h"
// ---- capture cases: includes (capture cases A, then B) ----
#include "cases/Ferlan2010Fig11.h"
#include "cases/Ferlan2010Fig7a.h"
#include "cases/Ferlan2010Fig7aCounterflow.h"
#include "cases/Ferlan2010Fig7b.h"
// ---- biogas cases: includes (biogas cases A, then B) ----
#include "cases/Benchmark.h"
#include "cases/ICE.h"
#include "cases/Quorin2010Fig6b.h"
#include "cases/Tavesk2010Fig2.h"
#include "cases/Upgrading.h"

#include "vurex/persistency/Defaults.h"

#include <string>
#include <vector>

namespace {

// The icon of a case drawn as a plain flowsheet ("flowsheet").
constexpr const char* flowsheetIcon = "";

// A case type: a "flowsheet", no integer or quantity options.
template <class T>
void registerCase(const std::string& name, const std::string& description, bool instantiable,
                  const std::vector<StringOption>& option, const std::string& icon, double width,
                  double height) {
  NodeFactory::registerType<T>(name, description, "flowsheet", instantiable, {}, option, {}, icon,
                               width, height);
}

// An alias of `base` presetting its string option `option` to `value`.
void registerPreset(const std::string& base, const std::string& alias, const std::string& option,
                    const std::string& value, const std::string& description,
                    const std::string& icon, double width, double height) {
  Defaults presets("", "");
  presets.setString(option, value);
  NodeFactory::registerAlias(base, alias, description, presets, icon, width, height);
}

StringOption typeT(const std::string& value, const std::string& enumerator) {
  return StringOption("typeT", "the type of the model to test", value, enumerator);
}

} // namespace

void registerCaseCatalogue() {
  // clang-format off
  registerCase<Test>("Test", "Testing flowsheet for membrane models with one inlet and two outlets", true, {typeT("Membrane12Rtsc", "MembraneType1")}, flowsheetIcon, 100.0, 100.0);
  registerPreset("Test", "Test<Membrane12Rtsc>", "typeT", "Membrane12Rtsc", "Testbed for one inlet and two outlets, free flow, concentrated parameters RTSC membrane model", flowsheetIcon, 100.0, 100.0);
  registerPreset("Test", "Test<Membrane12Cstr>", "typeT", "Membrane12Cstr", "Testbed for one inlet and two outlets, free flow, concentrated parameters CSTR membrane model", flowsheetIcon, 100.0, 100.0);
  registerPreset("Test", "Test<MembraneMulti12<Membrane12Rtsc>>", "typeT", "MembraneMulti12<Membrane12Rtsc>", "Testbed for one inlet and two outlets, free flow, multi-stage RTSC membrane model", flowsheetIcon, 100.0, 100.0);
  registerPreset("Test", "Test<MembraneMulti12<Membrane12Cstr>>", "typeT", "MembraneMulti12<Membrane12Cstr>", "Testbed for one inlet and two outlets, free flow, multi-stage CSTR membrane model", flowsheetIcon, 100.0, 100.0);

  registerCase<Test2>("Test2", "Testing flowsheet for membrane models with two inlets and two outlets", true, {typeT("Membrane22Rtsc", "MembraneType2")}, flowsheetIcon, 100.0, 100.0);
  registerPreset("Test2", "Test2<Membrane22Rtsc>", "typeT", "Membrane22Rtsc", "Testbed for two-feeds, two-products, RTSC, concentrated parameters membrane model", flowsheetIcon, 100.0, 100.0);
  registerPreset("Test2", "Test2<Membrane22Linear>", "typeT", "Membrane22Linear", "Testbed for two-feeds, two-products, linear average, concentrated parameters membrane model", flowsheetIcon, 100.0, 100.0);
  registerPreset("Test2", "Test2<MembraneMulti22RtscCoflow>", "typeT", "MembraneMulti22RtscCoflow", "Testbed for two-feeds, two-products, RTSC, co-current, multi-stage membrane model", flowsheetIcon, 100.0, 100.0);
  registerPreset("Test2", "Test2<MembraneMulti22RtscCounterflow>", "typeT", "MembraneMulti22RtscCounterflow", "Testbed for two-feeds, two-products, RTSC, counter-current, multi-stage membrane model", flowsheetIcon, 100.0, 100.0);
  registerPreset("Test2", "Test2<MembraneMulti22LinearCoflow>", "typeT", "MembraneMulti22LinearCoflow", "Testbed for two-feeds, two-products, linear average, co-current, multi-stage membrane model", flowsheetIcon, 100.0, 100.0);
  registerPreset("Test2", "Test2<MembraneMulti22LinearCounterflow>", "typeT", "MembraneMulti22LinearCounterflow", "Testbed for two-feeds, two-products, linear average, counter-current, multi-stage membrane model", flowsheetIcon, 100.0, 100.0);
  // clang-format on

  // ---- capture cases: rows 3 to 6 with their aliases, in this order ----
  // Ferlan2010Fig7a, Ferlan2010Fig7aCounterflow, Ferlan2010Fig7aLinearCounterflow
  // (capture cases A); Ferlan2010Fig7b, Ferlan2010Fig7bLinearCounterflow,
  // Ferlan2010Fig11 (capture cases B).
  // clang-format off
  registerCase<Ferlan2010Fig7a>("Ferlan2010Fig7a", "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010, with free-flow, multi-stage membrane model but without permeate sweep", true, {}, "Ferlan2010Fig7a", 123.33, 65.0);
  registerCase<Ferlan2010Fig7aCounterflow>("Ferlan2010Fig7aCounterflow", "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010, counter-current, configurable", true, {StringOption("typeX", CaseFlowSheet::optionDescription, "MembraneMulti22LinearCounterflow", "MembraneTypeCounterFlow")}, "Ferlan2010Fig7a", 123.33, 65.0);
  registerPreset("Ferlan2010Fig7aCounterflow", "Ferlan2010Fig7aLinearCounterflow", "typeX", "MembraneMulti22LinearCounterflow", "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010 with linear average, counter-current, multi-stage membrane model", "Ferlan2010Fig7a", 123.33, 65.0);
  registerCase<Ferlan2010Fig7b>("Ferlan2010Fig7b", "Post-combustion CO2 capture for power plants Figure 7b of Ferlan2010, counter-current, configurable", true, {StringOption("typeX", CaseFlowSheet::optionDescription, "MembraneMulti22LinearCounterflow", "MembraneTypeCounterFlow")}, "Ferlan2010Fig7b", 143.33, 65.0);
  registerPreset("Ferlan2010Fig7b", "Ferlan2010Fig7bLinearCounterflow", "typeX", "MembraneMulti22LinearCounterflow", "Post-combustion CO2 capture for power plants Figure 7b of Ferlan2010 with linear average, counter-flow/sweep multi-stage membrane model", "Ferlan2010Fig7b", 143.33, 65.0);
  registerCase<Ferlan2010Fig11>("Ferlan2010Fig11", "Post-combustion CO2 capture for power plants Figure 11 Ferlan2010 (three-step vacuum membrane process)", true, {}, "Ferlan2010Fig11", 243.23, 141.65);
  // clang-format on
  // ---- end of capture cases ----

  // ---- biogas cases: rows 7 to 11 with their aliases, in this order ----
  // Quorin2010Fig6b, Tavesk2010Fig2, Tavesk2010Fig2FreeFlowRtsc,
  // Tavesk2010Fig2FreeFlowCstr (biogas cases A); ICE, Benchmark, Upgrading
  // (biogas cases B).
  // clang-format off
  registerCase<Quorin2010Fig6b>("Quorin2010Fig6b", "Biogas upgrading Figure 6b of Quorin2010 (two-step configuration without recycle)", true, {}, "Quorin2010Fig6b", 143.33, 100.0);
  registerCase<Tavesk2010Fig2>("Tavesk2010Fig2", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), configurable", true, {StringOption("typeX", CaseFlowSheet::optionDescription, "MembraneMulti12<Membrane12Rtsc>", "MembraneType1")}, "Tavesk2010Fig2", 243.39, 105.55);
  registerPreset("Tavesk2010Fig2", "Tavesk2010Fig2FreeFlowRtsc", "typeX", "MembraneMulti12<Membrane12Rtsc>", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), with free flow, multi-stage, RTSC membrane model", "Tavesk2010Fig2", 243.39, 105.55);
  registerPreset("Tavesk2010Fig2", "Tavesk2010Fig2FreeFlowCstr", "typeX", "MembraneMulti12<Membrane12Cstr>", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), with free flow, multi-stage, CSTR membrane model", "Tavesk2010Fig2", 243.39, 105.55);
  // The engine is listed as a flowsheet that users do not create; the
  // plants create it as a unit.
  registerCase<ICE>("ICE", "Internal Combustion Engine", false, {}, "ICE", 100.0, 100.0);
  registerCase<Benchmark>("Benchmark", "Reference biogas plant with Internal Combustion Engine", true, {}, flowsheetIcon, 100.0, 100.0);
  registerCase<Upgrading>("Upgrading", "Biogas plant with two-step upgrading", true, {}, flowsheetIcon, 100.0, 100.0);
  // clang-format on
  // ---- end of biogas cases ----
}
