#pragma once
// Shared helpers of the component tests: dimensioned arguments, the kernel's
// five components, and derivatives taken both automatically and by finite
// differences.

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/test/KernelComponents.h"

#include <gtest/gtest.h>

#include <functional>

using Vurex::Value;

inline Value kelvin(double t) {
  return Value(t, "K");
}
inline Value pascal(double p) {
  return Value(p, "Pa");
}

// The list as the kernel fills it: CO2, CH4, H2O, N2, O2, Henry data on.
class KernelComponents : public ::testing::Test {
 protected:
  void SetUp() override { fillKernelComponents(); }
  void TearDown() override { components.clear(); }

  static ComponentGeneric& component(const char* name) { return *components.lookupComponent(name); }
};

// Fourth-order central difference of f at x with step h.
inline double centralDifference(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
}

// f evaluated at a temperature seeded as the one direction of a derivative
// context; returns (value, derivative carried with respect to T).
inline std::pair<double, double> automatic(const std::function<Value(const Value&)>& f, double t) {
  pushActiveState(1);
  Value T = kelvin(t);
  T.scalar().seed(0);
  const Value r = f(T);
  const std::pair<double, double> result{r.value(), r.scalar().derivative(0)};
  T.scalar().unseed(0);
  popActiveState();
  return result;
}

// Relative difference, with an absolute floor for derivatives near zero.
inline double relativeError(double a, double b, double floor = 1e-12) {
  return std::abs(a - b) / std::max({std::abs(a), std::abs(b), floor});
}
