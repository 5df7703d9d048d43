#pragma once
// Shared pieces of the reaction tests: species beyond the kernel's five,
// component lists, the phases a reaction acts on, and derivatives taken
// automatically and by finite differences.

#include "vurex/components/ComponentDippr.h"
#include "vurex/components/Formula.h"
#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/phases/PhaseSimple.h"
#include "vurex/phases/PhaseTotal.h"
#include "vurex/test/KernelComponents.h"
#include "vurex/test/PropaneComponent.h"
#include "vurex/test/UnitValues.h"
#include "vurex/utility/SmartEnum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace reactiontest {

using Vurex::Value;
using Mode = Vurex::Utility::MassBalanceMode;

// Gas-phase standard data of a test species: enthalpy and Gibbs energy of
// formation at 298.15 K and 101325 Pa [J/kmol], a constant ideal-gas heat
// capacity [J/(kmol*K)], and whether it stays solid.
struct SpeciesData {
  const char* formula;
  double dh0;
  double dg0;
  double cp;
  bool solid = false;
};

// The species the reactions name beyond the kernel's five. Rounded textbook
// values: only their signs and sizes matter to the tests.
inline const std::vector<SpeciesData>& speciesTable() {
  // clang-format off
  static const std::vector<SpeciesData> table = {
      {.formula = "CO",     .dh0 = -110.53e6, .dg0 = -137.16e6, .cp = 29.1e3},
      {.formula = "H2",     .dh0 = 0.0,       .dg0 = 0.0,       .cp = 28.8e3},
      {.formula = "NH3",    .dh0 = -45.9e6,   .dg0 = -16.4e6,   .cp = 35.1e3},
      {.formula = "NO2",    .dh0 = 33.2e6,    .dg0 = 51.3e6,    .cp = 37.2e3},
      {.formula = "CH4O",   .dh0 = -201.0e6,  .dg0 = -162.3e6,  .cp = 44.1e3},
      {.formula = "C6H6O",  .dh0 = -96.4e6,   .dg0 = -32.9e6,   .cp = 103.6e3},
      {.formula = "C2H6",   .dh0 = -84.0e6,   .dg0 = -32.0e6,   .cp = 52.5e3},
      {.formula = "C3H8",   .dh0 = -104.7e6,  .dg0 = -24.3e6,   .cp = 73.6e3},
      {.formula = "C2H4",   .dh0 = 52.4e6,    .dg0 = 68.4e6,    .cp = 42.9e3},
      {.formula = "C4H10",  .dh0 = -125.6e6,  .dg0 = -17.0e6,   .cp = 98.5e3},
      {.formula = "C5H12",  .dh0 = -146.8e6,  .dg0 = -8.4e6,    .cp = 120.0e3},
      {.formula = "C6H14",  .dh0 = -167.1e6,  .dg0 = -0.1e6,    .cp = 143.1e3},
      {.formula = "C10H8",  .dh0 = 150.6e6,   .dg0 = 224.1e6,   .cp = 131.9e3},
      {.formula = "C",      .dh0 = 0.0,       .dg0 = 0.0,       .cp = 8.5e3, .solid = true},
  };
  // clang-format on
  return table;
}

// A species named by its formula, with the molecular weight of the formula,
// an ideal-gas heat route of constant heat capacity from its formation data
// and, for the other routes, carbon dioxide's correlations (never used here).
class Species : public ComponentDippr {
 public:
  explicit Species(const SpeciesData& d)
      : RouteHeatVaporDippr(nullptr, cpig(d.cp)), RouteVolumeLiquidDippr(nullptr, dnl()),
        ComponentDippr(d.formula, Value(molecularWeight(parseFormula(d.formula)), "kg/kmol"),
                       Value(7.383e6, "Pa"), Value(304.21, "K"), Value(468.189361702128, "kg/m3"),
                       Value(0.0), Value(0.0350189, "m3/kmol"), Value(d.dh0, "J/kmol"),
                       Value(d.dg0, "J/kmol"), Value(2.173e7, "J/kg"), Value(0.274),
                       Value(0.223621), {140.54, -4735, 0, 0, -21.268, 0.040909, 1, 216.58, 304.21},
                       cpig(d.cp), dnl(), Parameters(0.4406, -0.0012175, 0, 0, 0, 216.58, 300),
                       Parameters(3.69, -0.3838, 964, 1.86e6, 0, 194.67, 1500),
                       Parameters(18.775, -402.92, -4.6854, -6.9171e-26, 10, 216.58, 303.15),
                       Parameters(2.148e-6, 0.46, 290, 0, 0, 194.67, 1500),
                       Parameters(0.08071, 1.2662, 0, 0, 0, 216.58, 304.21), Parameters(0.0, 0.0)),
        solid_(d.solid) {}

  bool isSolid() const override { return solid_; }

 private:
  static Parameters cpig(double cp) { return Parameters(cp, 0, 0, 0, 0, 50, 5000); }
  static Parameters dnl() { return Parameters(2.768, 0.26212, 304.21, 0.2908, 0, 216.58, 304.21); }
  bool solid_;
};

// Fills the component list with the named components in this order: the
// kernel's five by their names, "propane" with its handbook correlations,
// every other from the species table.
inline void fillComponents(const std::vector<std::string>& names) {
  components.clear();
  for (const std::string& name : names) {
    if (name == "CO2") {
      components.add(new purecomps::CO2("CO2", true));
    } else if (name == "CH4") {
      components.add(new purecomps::methane("CH4"));
    } else if (name == "H2O") {
      components.add(new purecomps::water("H2O"));
    } else if (name == "N2") {
      components.add(new purecomps::N2("N2", true));
    } else if (name == "O2") {
      components.add(new purecomps::O2("O2", true));
    } else if (name == "propane") {
      components.add(new testcomponents::Propane());
    } else {
      for (const SpeciesData& d : speciesTable()) {
        if (name == d.formula) components.add(new Species(d));
      }
    }
  }
  ASSERT_EQ(NCOMPONENTS, static_cast<int>(names.size())) << "unknown species in the list";
}

// Every species: the kernel's five first (in the kernel's order), then the
// table's.
inline std::vector<std::string> allSpecies() {
  std::vector<std::string> names = {"CO2", "CH4", "H2O", "N2", "O2"};
  for (const SpeciesData& d : speciesTable())
    names.emplace_back(d.formula);
  return names;
}

// The component list of a test, emptied afterwards.
class WithComponents : public ::testing::Test {
 protected:
  void TearDown() override { components.clear(); }
};

// ---- phases --------------------------------------------------------------------------

// A free-standing molar phase (flows in kmol/s) with the given component
// flows; totals and fractions follow.
inline std::unique_ptr<PhaseTotal> molarPhase(const std::vector<double>& kmolPerSecond) {
  auto phase =
      std::make_unique<PhaseTotal>(Defaults("out", "outlet phase"), 0, nullptr, nullptr, nullptr);
  for (std::size_t i = 0; i < kmolPerSecond.size(); ++i)
    phase->ndotcomps[i] = Value(kmolPerSecond[i], "kmol/s");
  phase->calculateX(Mode::N);
  return phase;
}

// A free-standing mass-only phase (flows in kg/s) with the component flows
// of the molar flows given, times the molecular weights.
inline std::unique_ptr<PhaseSimple> massPhase(const std::vector<double>& kmolPerSecond) {
  auto phase =
      std::make_unique<PhaseSimple>(Defaults("out", "outlet phase"), 0, nullptr, nullptr, nullptr);
  for (std::size_t i = 0; i < kmolPerSecond.size(); ++i) {
    const double mw = components[static_cast<int>(i)]->mw().value();
    phase->mdotcomps[i] = Value(kmolPerSecond[i] * mw, "kg/s");
  }
  phase->calculateX(Mode::M);
  return phase;
}

// The component flows of a phase, in its own unit, by index.
inline std::vector<double> flows(Phase::Mass& phase) {
  std::vector<double> result;
  for (int i = 0; i < NCOMPONENTS; ++i)
    result.push_back(phase.flow(i).value());
  return result;
}

// ---- creation by name ------------------------------------------------------------------

// Creates the registered type `type` as a new object tagged "R1".
template <class T>
std::unique_ptr<T> create(const std::string& type, Defaults defaults = Defaults("R1", "reaction")) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, std::move(defaults), 0, nullptr, nullptr, nullptr);
  T* typed = dynamic_cast<T*>(node.get());
  EXPECT_NE(typed, nullptr) << type;
  if (typed == nullptr) return nullptr;
  node.release();
  return std::unique_ptr<T>(typed);
}

// ---- the combustion of methane at equilibrium ---------------------------------------------

// The standard Gibbs energy of CH4 + 2 O2 -> CO2 + 2 H2O with gaseous water
// [J/kmol], from the Gibbs energies of formation (CODATA/NIST-JANAF, kJ/mol:
// CO2 -394.4, H2O gas -228.6, CH4 -50.5): its constant exp(-dG / (R T)),
// some 1e69 at 600 K.
constexpr double combustionGibbsEnergy = -394.4e6 - 2 * 228.6e6 + 50.5e6;

// Molar flows [kmol/s] of the gases a methane burner is fed.
struct CombustionFeed {
  double co2, ch4, h2o, o2, n2;
};

// The combustion's equilibrium residual, ln K - ln Kist, of an all-gas
// outlet at the rate `conv` [kmol/s] and the target ln K: the outlet's flows
// counted here from the feed and the reaction's formula (its coefficients
// sum to 0: no pressure term).
inline double combustionGapAt(const CombustionFeed& in, double conv, double lnK) {
  const double co2 = in.co2 + conv, ch4 = in.ch4 - conv;
  const double h2o = in.h2o + 2 * conv, o2 = in.o2 - 2 * conv;
  const double total = co2 + ch4 + h2o + o2 + in.n2;
  const double lnKist = std::log(co2 / total) + 2 * std::log(h2o / total) - std::log(ch4 / total) -
                        2 * std::log(o2 / total);
  return lnK - lnKist;
}

// ---- derivatives ---------------------------------------------------------------------

// The derivative of f with respect to `x` carried automatically (x seeded as
// the one direction) and by a fourth-order central difference of step h on
// x's value.
struct DerivativePair {
  double automatic;
  double numeric;
};

inline DerivativePair derivatives(Value& x, double h, const std::function<Value()>& f) {
  pushActiveState(1);
  x.scalar().seed(0);
  const double automatic = f().scalar().derivative(0);
  x.scalar().unseed(0);
  const double x0 = x.value();
  auto at = [&](double v) {
    x.scalar().setValue(v);
    return f().value();
  };
  const double numeric =
      (-at(x0 + 2 * h) + 8 * at(x0 + h) - 8 * at(x0 - h) + at(x0 - 2 * h)) / (12 * h);
  x.scalar().setValue(x0);
  popActiveState();
  return {automatic, numeric};
}

} // namespace reactiontest
