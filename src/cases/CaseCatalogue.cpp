// The table of the kernel's case types: each type with its aliases, in the
// order of the type listing. Every case type is a flowsheet
// registered with at most one string option, the type of its membrane
// module; the listing adds the options declared for its parts, those its
// parts read when a case is made (a test of the catalogue holds the two
// together).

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

#include "vurex/persistency/TypeTable.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The icon of a case drawn as a plain flowsheet ("flowsheet").
constexpr const char* flowsheetIcon = "";

// An alias of a case presetting its string option `option` to `value`, with
// the options it takes from its parts.
AliasRow preset(const std::string& alias, const std::string& option, const std::string& value,
                const std::string& description, std::vector<PartOption> parts = {},
                const std::string& icon = flowsheetIcon, double width = 100.0,
                double height = 100.0) {
  return {.name = alias,
          .description = description,
          .presets = presetString(option, value),
          .icon = icon,
          .width = width,
          .height = height,
          .partOptions = std::move(parts)};
}

// The options that the cases take from their parts, as each part defines
// them, with the values the cases give them: a module's stage count and
// stage model or driving forces, the knock-out drums' internal stream (of
// the compressors' intercoolers and the condensers), a tee's outlet count.
PartOption stages(const std::string& module) {
  return {module, "stages", 10};
}
PartOption stageModel(const std::string& value) {
  return {"MembraneMulti12", "typeV", value};
}
PartOption drivingForce(const std::string& module, const std::string& value) {
  return {module, "drivingForce", value};
}
PartOption sweepStageDrivingForce(const std::string& module, const std::string& value) {
  return {module, "sweepStageDrivingForce", value};
}
// The drums calculate the cases' gases on the ideal liquid-vapour stream
// only (DrumStream).
const PartOption drumStream{"FlashDegasser", "embeddedTypeStream", "StreamIdealLiquidVapor",
                            "DrumStream"};
// The cases join their tee with two outlets.
const PartOption teeOutlets{"Divider", "nOutlets", 2, 2, 2};

// A one-inlet multi-stage module of `stageType` stages, with the drums.
std::vector<PartOption> cascade1(const std::string& stageType) {
  return {stages("MembraneMulti12"), stageModel(stageType), drumStream};
}
// A linear-average multi-stage module with its driving forces.
std::vector<PartOption> linearCascade(const std::string& module, const std::string& force,
                                      const std::string& sweepForce) {
  return {stages(module), drivingForce(module, force), sweepStageDrivingForce(module, sweepForce)};
}
// The capture module with the drums, and where `tee` says so the tee (its
// outlet count listed after the stage count).
std::vector<PartOption> linearCapture(const std::string& force, const std::string& sweepForce,
                                      bool tee) {
  std::vector<PartOption> parts =
      linearCascade("MembraneMulti22LinearCounterflow", force, sweepForce);
  if (tee) parts.insert(parts.begin() + 1, teeOutlets);
  parts.push_back(drumStream);
  return parts;
}

StringOption typeT(const std::string& value, const std::string& enumerator) {
  return StringOption("typeT", "the type of the model to test", value, enumerator);
}

// clang-format off
std::vector<TypeRow> caseTable() {
  return {
      rowFor<Test>({.description = "Testing flowsheet for membrane models with one inlet and two outlets", .category = "flowsheet", .icon = flowsheetIcon, .width = 100.0, .height = 100.0, .stringOptions = {typeT("Membrane12Rtsc", "MembraneType1")}, .instantiable = true,
       .aliases = {preset("Test<Membrane12Rtsc>", "typeT", "Membrane12Rtsc", "Testbed for one inlet and two outlets, free flow, concentrated parameters RTSC membrane model"),
                   preset("Test<Membrane12Cstr>", "typeT", "Membrane12Cstr", "Testbed for one inlet and two outlets, free flow, concentrated parameters CSTR membrane model"),
                   preset("Test<MembraneMulti12<Membrane12Rtsc>>", "typeT", "MembraneMulti12<Membrane12Rtsc>", "Testbed for one inlet and two outlets, free flow, multi-stage RTSC membrane model", {stages("MembraneMulti12"), stageModel("Membrane12Rtsc")}),
                   preset("Test<MembraneMulti12<Membrane12Cstr>>", "typeT", "MembraneMulti12<Membrane12Cstr>", "Testbed for one inlet and two outlets, free flow, multi-stage CSTR membrane model", {stages("MembraneMulti12"), stageModel("Membrane12Cstr")})}}),
      rowFor<Test2>({.description = "Testing flowsheet for membrane models with two inlets and two outlets", .category = "flowsheet", .icon = flowsheetIcon, .width = 100.0, .height = 100.0, .stringOptions = {typeT("Membrane22Rtsc", "MembraneType2")}, .instantiable = true,
       .aliases = {preset("Test2<Membrane22Rtsc>", "typeT", "Membrane22Rtsc", "Testbed for two-feeds, two-products, RTSC, concentrated parameters membrane model"),
                   preset("Test2<Membrane22Linear>", "typeT", "Membrane22Linear", "Testbed for two-feeds, two-products, linear average, concentrated parameters membrane model", {drivingForce("Membrane22Linear", "mean")}),
                   preset("Test2<MembraneMulti22RtscCoflow>", "typeT", "MembraneMulti22RtscCoflow", "Testbed for two-feeds, two-products, RTSC, co-current, multi-stage membrane model", {stages("MembraneMulti22RtscCoflow")}),
                   preset("Test2<MembraneMulti22RtscCounterflow>", "typeT", "MembraneMulti22RtscCounterflow", "Testbed for two-feeds, two-products, RTSC, counter-current, multi-stage membrane model", {stages("MembraneMulti22RtscCounterflow")}),
                   preset("Test2<MembraneMulti22LinearCoflow>", "typeT", "MembraneMulti22LinearCoflow", "Testbed for two-feeds, two-products, linear average, co-current, multi-stage membrane model", linearCascade("MembraneMulti22LinearCoflow", "mean", "mean")),
                   preset("Test2<MembraneMulti22LinearCounterflow>", "typeT", "MembraneMulti22LinearCounterflow", "Testbed for two-feeds, two-products, linear average, counter-current, multi-stage membrane model", linearCascade("MembraneMulti22LinearCounterflow", "mean", "mean"))}}),
      // ---- capture cases: rows 3 to 6 with their aliases, in this order ----
      // Ferlan2010Fig7a, Ferlan2010Fig7aCounterflow, Ferlan2010Fig7aLinearCounterflow
      // (capture cases A); Ferlan2010Fig7b, Ferlan2010Fig7bLinearCounterflow,
      // Ferlan2010Fig11 (capture cases B).
      rowFor<Ferlan2010Fig7a>({.description = "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010, with free-flow, multi-stage membrane model but without permeate sweep", .category = "flowsheet", .icon = "Ferlan2010Fig7a", .width = 123.33, .height = 65.0, .instantiable = true, .partOptions = cascade1("Membrane12Cstr")}),
      rowFor<Ferlan2010Fig7aCounterflow>({.description = "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010, counter-current, configurable", .category = "flowsheet", .icon = "Ferlan2010Fig7a", .width = 123.33, .height = 65.0, .stringOptions = {StringOption("typeX", CaseFlowSheet::optionDescription, "MembraneMulti22LinearCounterflow", "MembraneTypeCounterFlow")}, .instantiable = true, .partOptions = linearCapture("bounded", "outlet", false),
       .aliases = {preset("Ferlan2010Fig7aLinearCounterflow", "typeX", "MembraneMulti22LinearCounterflow", "Post-combustion CO2 capture for power plants Figure 7a of Ferlan2010 with linear average, counter-current, multi-stage membrane model", linearCapture("bounded", "outlet", false), "Ferlan2010Fig7a", 123.33, 65.0)}}),
      rowFor<Ferlan2010Fig7b>({.description = "Post-combustion CO2 capture for power plants Figure 7b of Ferlan2010, counter-current, configurable", .category = "flowsheet", .icon = "Ferlan2010Fig7b", .width = 143.33, .height = 65.0, .stringOptions = {StringOption("typeX", CaseFlowSheet::optionDescription, "MembraneMulti22LinearCounterflow", "MembraneTypeCounterFlow")}, .instantiable = true, .partOptions = linearCapture("mean", "mean", true),
       .aliases = {preset("Ferlan2010Fig7bLinearCounterflow", "typeX", "MembraneMulti22LinearCounterflow", "Post-combustion CO2 capture for power plants Figure 7b of Ferlan2010 with linear average, counter-flow/sweep multi-stage membrane model", linearCapture("mean", "mean", true), "Ferlan2010Fig7b", 143.33, 65.0)}}),
      rowFor<Ferlan2010Fig11>({.description = "Post-combustion CO2 capture for power plants Figure 11 Ferlan2010 (three-step vacuum membrane process)", .category = "flowsheet", .icon = "Ferlan2010Fig11", .width = 243.23, .height = 141.65, .instantiable = true, .partOptions = cascade1("Membrane12Cstr")}),
      // ---- end of capture cases ----
      // ---- biogas cases: rows 7 to 11 with their aliases, in this order ----
      // Quorin2010Fig6b, Tavesk2010Fig2, Tavesk2010Fig2FreeFlowRtsc,
      // Tavesk2010Fig2FreeFlowCstr (biogas cases A); ICE, Benchmark, Upgrading
      // (biogas cases B). The engine is listed as a flowsheet that users do
      // not create; the plants create it as a unit.
      rowFor<Quorin2010Fig6b>({.description = "Biogas upgrading Figure 6b of Quorin2010 (two-step configuration without recycle)", .category = "flowsheet", .icon = "Quorin2010Fig6b", .width = 143.33, .height = 100.0, .instantiable = true, .partOptions = cascade1("Membrane12Cstr")}),
      rowFor<Tavesk2010Fig2>({.description = "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), configurable", .category = "flowsheet", .icon = "Tavesk2010Fig2", .width = 243.39, .height = 105.55, .stringOptions = {StringOption("typeX", CaseFlowSheet::optionDescription, "MembraneMulti12<Membrane12Rtsc>", "MembraneType1")}, .instantiable = true, .partOptions = cascade1("Membrane12Rtsc"),
       .aliases = {preset("Tavesk2010Fig2FreeFlowRtsc", "typeX", "MembraneMulti12<Membrane12Rtsc>", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), with free flow, multi-stage, RTSC membrane model", cascade1("Membrane12Rtsc"), "Tavesk2010Fig2", 243.39, 105.55),
                   preset("Tavesk2010Fig2FreeFlowCstr", "typeX", "MembraneMulti12<Membrane12Cstr>", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), with free flow, multi-stage, CSTR membrane model", cascade1("Membrane12Cstr"), "Tavesk2010Fig2", 243.39, 105.55)}}),
      rowFor<ICE>({.description = "Internal Combustion Engine", .category = "flowsheet", .icon = "ICE", .width = 100.0, .height = 100.0, .instantiable = false}),
      rowFor<Benchmark>({.description = "Reference biogas plant with Internal Combustion Engine", .category = "flowsheet", .icon = flowsheetIcon, .width = 100.0, .height = 100.0, .instantiable = true}),
      rowFor<Upgrading>({.description = "Biogas plant with two-step upgrading", .category = "flowsheet", .icon = flowsheetIcon, .width = 100.0, .height = 100.0, .instantiable = true, .partOptions = {teeOutlets, stages("MembraneMulti12"), stageModel("Membrane12Cstr"), drumStream}}),
      // ---- end of biogas cases ----
  };
}
// clang-format on

} // namespace

void registerCaseCatalogue() {
  registerTypeTable(caseTable());
}
