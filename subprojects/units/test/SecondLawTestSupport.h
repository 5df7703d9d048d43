#pragma once
// The cases of the second-law and phase-state tests: the kernel's five
// components and propane, a fixture that installs them, and readers of the
// warnings a unit or stream records.

#include "UnitTestSupport.h"

#include "vurex/components/ComponentDippr.h"
#include "vurex/components/Formula.h"
#include "vurex/test/KernelComponents.h"
#include "vurex/test/PropaneComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace secondlawtest {

using namespace unittest;

using testcomponents::Propane;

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
  const auto& p = *s.totalProperties();
  return p.mdot.value() * p.s.value();
}

} // namespace secondlawtest
