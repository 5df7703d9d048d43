#pragma once
// Shared helpers of the equation-of-state tests: dimensioned arguments,
// component lists filled for a test and cleared after it, composition views
// and derivatives by finite differences.

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/core/Vector.h"
#include "vurex/test/KernelComponents.h"
#include "vurex/utility/SmartEnum.h"

#include <gtest/gtest.h>

#include "vurex/test/UnitValues.h"
#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

namespace eostest {

using Vurex::Value;

// A component with the given critical constants and acentric factor; its
// correlations are those of carbon dioxide (only the constants matter here).
inline ComponentGeneric* makeComponent(const char* name, double Tc, double Pc, double omega) {
  return new ComponentDippr(name, Value(44.0, "kg/kmol"), Value(Pc, "Pa"), Value(Tc, "K"),
                            Value(468.0, "kg/m3"), Value(0.0), Value(0.035, "m3/kmol"),
                            Value(-3.9e8, "J/kmol"), Value(-3.9e8, "J/kmol"),
                            Value(2.173e7, "J/kg"), Value(0.274), Value(omega),
                            {140.54, -4735, 0, 0, -21.268, 0.040909, 1, 216.58, 304.21},
                            Parameters(29370, 34540, 1428, 26400, 588, 50, 5000),
                            Parameters(2.768, 0.26212, 304.21, 0.2908, 0, 216.58, 304.21),
                            Parameters(0.4406, -0.0012175, 0, 0, 0, 216.58, 300),
                            Parameters(3.69, -0.3838, 964, 1.86e6, 0, 194.67, 1500),
                            Parameters(18.775, -402.92, -4.6854, -6.9171e-26, 10, 216.58, 303.15),
                            Parameters(2.148e-6, 0.46, 290, 0, 0, 194.67, 1500),
                            Parameters(0.08071, 1.2662, 0, 0, 0, 216.58, 304.21), Parameters());
}

// Clears the global component list before and after each test.
class ComponentsFixture : public ::testing::Test {
 protected:
  void SetUp() override { components.clear(); }
  void TearDown() override { components.clear(); }
};

// An owned composition with a view over it.
struct Composition {
  explicit Composition(std::initializer_list<double> fractions) {
    for (double f : fractions)
      values.emplace_back(f);
  }
  explicit Composition(const std::vector<double>& fractions) {
    for (double f : fractions)
      values.emplace_back(f);
  }
  Composition(const Composition& o) : values(o.values) {}
  Vector view() { return Vector(values); }
  Value sum() const {
    Value s(0.0);
    for (const Value& v : values)
      s += v;
    return s;
  }
  std::vector<Value> values;
};

// Fourth-order central differences.
inline double firstDerivative(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 8 * f(x + h) - 8 * f(x - h) + f(x - 2 * h)) / (12 * h);
}
inline double secondDerivative(const std::function<double(double)>& f, double x, double h) {
  return (-f(x + 2 * h) + 16 * f(x + h) - 30 * f(x) + 16 * f(x - h) - f(x - 2 * h)) / (12 * h * h);
}

inline double relativeError(double a, double b, double floor = 1e-12) {
  return std::abs(a - b) / std::max({std::abs(a), std::abs(b), floor});
}

} // namespace eostest
