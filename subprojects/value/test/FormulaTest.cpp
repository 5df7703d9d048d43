#include "vurex/value/Formula.h"

#include <gtest/gtest.h>

#include <string>

// A namespace of this file's own: the test programs build as unity builds.
namespace formulatest {

namespace {

using Vurex::Value;

const auto per = [](const auto& a, const auto& b) { return a / b; };
const auto plus = [](const auto& a, const auto& b) { return a + b; };

struct Row {
  double a;
  const char* aUnit;
  double b;
  const char* bUnit;
  bool sumRefused; // whether Value refuses a + b
};

// More sets of input units than a formula keeps, so that some are met again
// after they were dropped: the results must be those of Value each time,
// whatever the formula met before.
const Row rows[] = {
    {3.0, "m", 2.0, "s", true},
    {5.0, "kg", 4.0, "m3", true},
    {7.0, "J/kmol", 1.5, "kg/kmol", true},
    {2.0, "m", 8.0, "m", false},
    {1.0, "", 3.0, "", false},
    {6.0, "Pa", 2.0, "K", true},
    {9.0, "kmol/s", 3.0, "kmol", true},
    {4.0, "W", 2.0, "K", true},
    {8.0, "J/(kmol*K)", 2.0, "kg/kmol", true},
    {2.5, "m3", 0.5, "kmol", true},
    {3.0, "s", 2.0, "m", true},
    {1.0, "K", 4.0, "K", false},
};

TEST(EvaluateInto, GivesValuesNumbersAndUnitsForEverySetOfInputUnits) {
  ASSERT_EQ(getNumdir(), 0);
  for (int pass = 0; pass < 3; ++pass) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.aUnit) + " and " + row.bUnit + ", pass " + std::to_string(pass));
      const Value a(row.a, row.aUnit), b(row.b, row.bUnit);
      const Value quotient = a / b;
      Value q;
      Vurex::evaluateInto(q, per, a, b);
      EXPECT_EQ(q.value(), quotient.value());
      EXPECT_EQ(q.units(), quotient.units());
      Value sum;
      if (row.sumRefused) {
        EXPECT_THROW(Vurex::evaluateInto(sum, plus, a, b), ErrorUnit);
      } else {
        Vurex::evaluateInto(sum, plus, a, b);
        EXPECT_EQ(sum.value(), row.a + row.b);
        EXPECT_EQ(sum.units(), a.units());
      }
    }
  }
}

} // namespace

} // namespace formulatest
