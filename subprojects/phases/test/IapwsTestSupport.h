#pragma once
// Shared pieces of the IAPWS-95 tests: a water-only component list, a
// model at a given state and helpers for derivative directions and published digits.

#include "PhasesSupport.h"

#include "vurex/phases/Iapws.h"

#include <cmath>

namespace phasetest::iapws {

constexpr double Tc = 647.096;   // K
constexpr double rhoc = 322.0;   // kg/m3
constexpr double M = 18.015268;  // kg/kmol
constexpr double R = 0.46151805; // kJ/(kg K)

// Water under the name the model looks for.
class IapwsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    components.clear();
    components.add(new purecomps::water("H2O"));
  }
  void TearDown() override { components.clear(); }
};

// A model of the given phase type at rho [kg/m3], its pressure computed at T.
inline std::unique_ptr<Phase::Iapws> modelAt(double T, double rho,
                                             PhaseType type = PhaseType::liquid) {
  auto model = std::make_unique<Phase::Iapws>();
  model->setPhaseType(type);
  std::vector<Value> x(static_cast<std::size_t>(NCOMPONENTS), Value(1.0));
  model->initializeNonPersistents(Vector(x), Value(rho, "kg/m3"), Value(M, "kg/kmol"));
  model->calculate_P_(adimensionalOne, kelvin(T), Vector(x), adimensionalOne);
  return model;
}

// The unit of the last of nine significant digits of x.
inline double lastDigit(double x) {
  return std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 8.0);
}

} // namespace phasetest::iapws
