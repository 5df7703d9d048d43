#pragma once
// The cases of the second-law and phase-state tests: the kernel's five
// components and propane, a fixture that installs them, and readers of the
// warnings a unit or stream records.

#include "UnitTestSupport.h"

#include "vurex/components/ComponentDippr.h"
#include "vurex/components/Formula.h"
#include "vurex/test/KernelComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace secondlawtest {

using namespace unittest;

// Propane with the DIPPR correlations of Perry's Chemical Engineers'
// Handbook (8th ed., tables 2-8, 2-32, 2-69, 2-155 and 2-156): vapour
// pressure (eq. 101, 85.47 to 369.83 K), ideal-gas heat capacity (eq. 107),
// liquid density (eq. 105); critical constants and acentric factor of the
// same tables. Transport, from the handbook's tables 2-312 to 2-315: liquid
// thermal conductivity (eq. 100, 85.47 to 350 K), vapour thermal
// conductivity (eq. 102, 231.11 to 1000 K), liquid viscosity (eq. 101,
// 85.47 to 360 K), vapour viscosity (eq. 102, 85.47 to 1000 K); surface
// tension by the DIPPR eq. 106 (85.47 to 369.83 K).
class Propane : public ComponentDippr {
 public:
  Propane()
      : RouteHeatVaporDippr(nullptr, cpig()), RouteVolumeLiquidDippr(nullptr, dnl()),
        ComponentDippr("C3H8", Value(44.0956, "kg/kmol"), Value(4.248e6, "Pa"), Value(369.83, "K"),
                       Value(220.478, "kg/m3"), Value(0.0), Value(0.0757, "m3/kmol"),
                       Value(-104.68e6, "J/kmol"), Value(-24.29e6, "J/kmol"),
                       Value(2.9209e7, "J/kg"), Value(0.276), Value(0.1523),
                       {59.078, -3492.6, 0, 0, -6.0669, 1.0919e-5, 2, 85.47, 369.83}, cpig(), dnl(),
                       Parameters(0.26755, -6.6457e-4, 2.774e-7, 0, 0, 85.47, 350),
                       Parameters(-1.12, 0.10972, -9834.6, -7.5358e6, 0, 231.11, 1000),
                       Parameters(-17.156, 646.25, 1.1101, -7.3439e-11, 4, 85.47, 360),
                       Parameters(4.9054e-8, 0.90125, 0, 0, 0, 85.47, 1000),
                       Parameters(0.05092, 1.2197, 0, 0, 0, 85.47, 369.83), Parameters(0.0, 0.0)) {}

 private:
  static Parameters cpig() {
    return Parameters(0.5192e5, 1.9245e5, 1626.5, 1.168e5, 723.6, 200, 1500);
  }
  static Parameters dnl() { return Parameters(1.3757, 0.27453, 369.83, 0.29359, 0, 85.47, 369.83); }
};

// Mole fractions over CO2, CH4, H2O, N2, O2, C3H8.
inline const std::vector<double> water{0, 0, 1, 0, 0, 0};
inline const std::vector<double> propane{0, 0, 0, 0, 0, 1};
inline const std::vector<double> air{0, 0, 0, 0.79, 0.21, 0};

class SecondLawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fillKernelComponents();
    components.add(new Propane());
    registerTypes();
  }
  void TearDown() override {
    components.clear();
    globalVerbosity = 2;
  }
};

// The messages of `list` that contain `text`.
inline std::vector<std::string> containing(const std::vector<std::string>& list,
                                           const std::string& text) {
  std::vector<std::string> found;
  std::copy_if(list.begin(), list.end(), std::back_inserter(found),
               [&](const std::string& m) { return m.find(text) != std::string::npos; });
  return found;
}

inline std::string joined(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& m : list)
    text += "[" + m + "] ";
  return text;
}

// The outcome of one unit's calculation.
struct Outcome {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
  std::string unit; // its full tag
};

inline Outcome outcomeOf(const Model& unit) {
  return {unit.errors(), unit.warnings(), unit.fullTag()};
}

// One side of a heat-transfer case: its feed, flashed at T [K] and P [Pa].
struct HeatTransferSide {
  const std::vector<double>* z;
  const char* type;
  double mdot; // kg/s
  double feedT;
  double T;
  double P;
};

// The heat-transfer unit "UNIT" on `utility` rating the flash drum on
// `process` (SecondLawHeatTransferCase.cpp: its fixture's names clash with
// the exchangers').
Outcome heatTransfer(const HeatTransferSide& process, const HeatTransferSide& utility);

// Entropy flow [W/K] of a stream's total phase.
inline double streamEntropyFlow(const Stream& s) {
  const auto& p = dynamic_cast<const Phase::MassMolarProperties&>(*s.totalPhase());
  return p.mdot.value() * p.s.value();
}

} // namespace secondlawtest
