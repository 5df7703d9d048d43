// What the biogas plants and the two-step upgrading cases share: the
// engine's air, the compressor, the modules and the area split.

#include "cases/BiogasCase.h"

using Vurex::Value;

// Model and VertexBase are virtual bases, so these two initializers take effect only in the most
// derived class: a concrete case such as Benchmark has to pass them the arguments itself.
BiogasCase::BiogasCase(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
    : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
      CaseFlowSheet(defaults, id, store, parent, root) {}

BiogasCase::~BiogasCase() = default;

// The four mole fractions add up to 1. Mx is one of the two flow options that Benchmark's air
// equation accepts; another would make it throw.
void BiogasCase::specifyEngineAir(const char* caller) {
  // The air flow is only the first estimate of what a user equation may
  // adjust.
  specifyStream(caller, {.stream = "AirToICE",
                         .P = 1.0,
                         .T = 293.15,
                         .flow = 10000.0,
                         .fractions = {{"O2", 0.203680243016427},
                                       {"N2", 0.766031694925592},
                                       {"H2O", 0.0299970902822426},
                                       {"CO2", 0.000290971775737753}},
                         .Punit = "atm",
                         .flowoption = "Mx",
                         .flowQuantity = "mdot",
                         .flowUnit = "kg/h"});
  setInput("ICE.eta", 0.35, "");
}

void BiogasCase::setCompressor(double pressure) {
  setInput("COMPR.P", pressure, "bar");
  setInput("COMPR.T", 313.15, "K");
  setInput("COMPR.theta", 0.8, "");
  setInput("COMPR.etaM", 0.9, "");
  setInput("COMPR.etaE", 1.0, "");
}

// Permeances are indexed by component, so the case must list CO2 first and methane second.
void BiogasCase::setModule(const std::string& module, double methane, double area) {
  setInput(module + ".permeance", 0, 100.0, "GPU");
  setInput(module + ".permeance", 1, methane, "GPU");
  setInput(module + ".A", area, "m2");
}

void BiogasCase::specifyRecycleEstimate(const char* caller, double flow) {
  specifyStream(caller, {.stream = "PERMB",
                         .P = 1.0,
                         .T = 298.15,
                         .flow = flow,
                         .fractions = {{"CO2", 0.9}, {"CH4", 0.1}},
                         .flowUnit = "kmol/h",
                         .recalculateTotal = true});
}

// The areas add up to `area` for a valid ratio: 300 m2 at a ratio of 2 gives GMA 100 m2 and GMB
// 200 m2; a ratio of -1 divides by zero. The equation texts are fixed and match only callers whose
// quantities are called A, areaRatio and alfa.
void BiogasCase::addAreaSplitAndSelectivity(AssignmentPosition& position, const Value& area,
                                            const Value& ratio, const Value& selectivity) {
  const Value& one = dimensionlessOne();
  addDerivation(position, Q("GMA.A"), area / (one + ratio), "Area of module A",
                "A / (One + areaRatio)");
  addDerivation(position, Q("GMB.A"), ratio * area / (one + ratio), "Area of module B",
                "areaRatio * A / (One + areaRatio)");
  // With a CO2 permeance of 100 GPU, a selectivity of 50 gives 2 GPU for methane, in place of the
  // value from setModule.
  addDerivation(position, Q("GMA.permeance", 1), Q("GMA.permeance", 0) / selectivity,
                "Methane selectivity for module A", "Q(\"GMA.permeance\", 0) / alfa");
  addDerivation(position, Q("GMB.permeance", 1), Q("GMB.permeance", 0) / selectivity,
                "Methane selectivity for module B", "Q(\"GMB.permeance\", 0) / alfa");
}

// Benchmark passes a static table, so its first call fills it and later calls reuse it.
Value BiogasCase::fuelPowerBy(HeatingValues& table, const std::string& tag) {
  fillWithMethane(table);
  return fuelPowerOf(*this, tag, table);
}
