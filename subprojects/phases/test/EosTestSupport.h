#pragma once
// Shared helpers of the equation-of-state tests: dimensioned arguments,
// component lists filled for a test and cleared after it, composition views
// and derivatives by finite differences.

#include "vurex/components/ListComponents.h"
#include "vurex/components/PureComponents.h"
#include "vurex/core/Vector.h"
#include "vurex/test/CriticalComponents.h"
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

// A component with the given critical constants and acentric factor (only
// the constants matter here).
inline ComponentGeneric* makeComponent(const char* name, double Tc, double Pc, double omega) {
  return makeCriticalComponent(name, Tc, Pc, omega);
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
