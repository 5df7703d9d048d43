#pragma once
// Shared helpers of the component tests: dimensioned arguments, the kernel's
// five components, and derivatives taken both automatically and by finite
// differences.

#include "vurex/components/ComponentDippr.h"
#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/test/KernelComponents.h"

#include <gtest/gtest.h>

#include "vurex/test/UnitValues.h"
#include <functional>

using Vurex::Value;

// The constants and sets of a DIPPR-type component built from scratch (those
// of carbon dioxide unless a test changes one), to feed it bad data.
struct DipprData {
  Value Tc = Value(304.21, "K");
  Value dhvl0 = Value(2.173e7, "J/kg");
  AntoineSet antoine = {140.54, -4735, 0, 0, -21.268, 0.040909, 1, 216.58, 304.21};
  Parameters henry = Parameters();
};

inline ComponentDippr makeDippr(const DipprData& d) {
  return ComponentDippr(
      "X", Value(44.0, "kg/kmol"), Value(7.383e6, "Pa"), d.Tc, Value(468.0, "kg/m3"), Value(0.0),
      Value(0.035, "m3/kmol"), Value(-3.9e8, "J/kmol"), Value(-3.9e8, "J/kmol"), d.dhvl0,
      Value(0.274), Value(0.22), d.antoine, Parameters(29370, 34540, 1428, 26400, 588, 50, 5000),
      Parameters(2.768, 0.26212, 304.21, 0.2908, 0, 216.58, 304.21),
      Parameters(0.4406, -0.0012175, 0, 0, 0, 216.58, 300),
      Parameters(3.69, -0.3838, 964, 1.86e6, 0, 194.67, 1500),
      Parameters(18.775, -402.92, -4.6854, -6.9171e-26, 10, 216.58, 303.15),
      Parameters(2.148e-6, 0.46, 290, 0, 0, 194.67, 1500),
      Parameters(0.08071, 1.2662, 0, 0, 0, 216.58, 304.21), d.henry);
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
