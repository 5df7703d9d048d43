/*
 * Exercises Vector as a view over a std::vector of Value or of Quantity: its sum, its derivatives,
 * its unit errors and writes made through it. The tests build the storage first and keep it alive
 * beside the view, then compare what the view returns with the viewed elements themselves.
 */
#include "vurex/core/Vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vurex::Value;

// Item i gets the tag x[i] and no parent, so the items stand alone without a model. For two values
// the tags are x[0] and x[1].
std::vector<Quantity> quantities(const std::vector<double>& values, const char* unit) {
  std::vector<Quantity> q;
  q.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    q.emplace_back("x[" + std::to_string(i) + "]", "fraction", values[i], unit, nullptr);
  return q;
}

TEST(Vector, SumOfEmptySequenceIsTheDimensionlessZero) {
  std::vector<Value> values;
  std::vector<Quantity> none;
  for (const Vector& view : {Vector(values), Vector(none)}) {
    const Value total = view.sum();
    EXPECT_EQ(total.value(), 0.0);
    EXPECT_EQ(total.unitString(), "");
    EXPECT_EQ(view.size(), 0u);
  }
}

TEST(Vector, SumOfFractionsCarriesTheDerivatives) {
  // Two derivatives stay active until popActiveState. Derivative 0 of the sum is 1.0 - 0.5 = 0.5,
  // and derivative 1 is the 2.0 of the last term alone.
  pushActiveState(2);
  std::vector<Value> values = {Value(0.2), Value(0.3), Value(0.5)};
  values[0].scalar().setDerivative(0, 1.0);
  values[1].scalar().setDerivative(0, -0.5);
  values[2].scalar().setDerivative(1, 2.0);
  const Value total = Vector(values).sum();
  EXPECT_DOUBLE_EQ(total.value(), 1.0);
  EXPECT_DOUBLE_EQ(total.scalar().derivative(0), 0.5);
  EXPECT_DOUBLE_EQ(total.scalar().derivative(1), 2.0);
  popActiveState();

  std::vector<Quantity> q = quantities({0.2, 0.3, 0.5}, "");
  EXPECT_DOUBLE_EQ(Vector(q).sum().value(), 1.0);
}

TEST(Vector, SumOfValuesWithUnitsRaisesErrorUnit) {
  std::vector<Value> flows = {Value(1.0, "kmol/s"), Value(2.0, "kmol/s")};
  // Here only the second term has a unit, so a dimensionless start does not excuse it. Like units
  // fail as well, as with the two flows in kmol/s.
  std::vector<Value> mixed = {Value(0.5), Value(1.0, "K")};
  std::vector<Quantity> temperatures = quantities({300, 400}, "K");
  for (const Vector& view : {Vector(flows), Vector(mixed), Vector(temperatures)}) {
    try {
      view.sum();
      ADD_FAILURE() << "no error";
    } catch (const ErrorUnit& e) {
      EXPECT_NE(e.message().find("incompatible units"), std::string::npos) << e.message();
    }
  }
}

TEST(Vector, WritesThroughTheViewReachTheViewedElements) {
  std::vector<Value> values = {Value(1.0, "K"), Value(2.0, "K")};
  Vector plain(values);
  plain[1] = Value(5.0, "K");
  EXPECT_EQ(values[1].value(), 5.0);
  // Equal addresses show that the view holds no copy of the elements.
  EXPECT_EQ(&plain[0], &values[0]);

  std::vector<Quantity> q = quantities({0.25, 0.75}, "");
  Vector items(q);
  items[0] = Value(0.4);
  items[1].scalar() = 0.6;
  EXPECT_EQ(q[0].value(), 0.4);
  EXPECT_EQ(q[1].value(), 0.6);
  EXPECT_EQ(q[0].tag(), "x[0]"); // the item itself is kept
  const Vector& readOnly = items;
  EXPECT_EQ(readOnly[1].value(), 0.6);
  EXPECT_THROW(items[0] = Value(1.0, "K"), ErrorUnit); // the unit check of the value
}

} // namespace
