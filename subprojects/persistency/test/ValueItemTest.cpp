/*
 * Exercises the value items on their own, without a store or a parent node: type names, index
 * checks, storage order, printing, arithmetic and assignment with units. Failures are compared
 * through the message text that errorOf returns, so wording and function names are part of what is
 * tested. Most items get a null parent, which is enough as long as nothing asks for their node.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <utility>

#include "TestSupport.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeVector.h"

using Vurex::Value;

namespace {

const std::string vectorIndexError(const std::string& function) {
  return runTimeError(function, "index is outside range: index larger than vector size");
}

// Captures what an item's print writes, so that it can be compared as text.
template <class Item>
std::string printed(const Item& item) {
  std::ostringstream out;
  item.print(out);
  return out.str();
}

// The integer instance with its generic (quoting) print.
class PlainIntegers : public TypeVector<int> {
 public:
  // Starts empty and then fills the inherited storage directly.
  PlainIntegers() : TypeVector<int>("v", "", nullptr, 0, 0) { value_ = {1, 2, 3}; }
  const std::string& type() const override {
    static const std::string name = "PlainIntegers";
    return name;
  }
};

TEST(ValueItems, TypeNames) {
  const Quantity q("q", "", 1.0, "K", nullptr);
  const String s("s", "", "", nullptr);
  const Integer i("i", "", 0, nullptr);
  const StringVector sv("sv", "", 0, "", nullptr);
  const IntegerVector iv("iv", "", 0, 0, nullptr);
  const QuantityVector qv("qv", "", 0, Value(), nullptr);
  const QuantityMatrix qm("qm", "", 0, 0, Value(), nullptr);
  // Base pointers make type() go through virtual dispatch. The two arrays are matched by position,
  // so a new item needs its name at the same index and a larger loop bound.
  const Item* items[] = {&q, &s, &i, &sv, &iv, &qv, &qm};
  const char* names[] = {"Quantity",      "String",         "Integer",       "StringVector",
                         "IntegerVector", "QuantityVector", "QuantityMatrix"};
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(items[k]->type(), names[k]);
  }
}

TEST(ValueItems, VectorElementAccessIsIndexChecked) {
  IntegerVector v("v", "", 3, 7, nullptr);
  v.at(2) = 9;
  EXPECT_EQ(v[2], 9);
  EXPECT_EQ(errorOf([&] { v.at(3); }), vectorIndexError("TypeVector::at"));
  EXPECT_EQ(errorOf([&] { v[3]; }), vectorIndexError("TypeVector::operator[]"));
  StringVector empty("e", "", 0, "", nullptr);
  EXPECT_EQ(errorOf([&] { empty.at(0); }), vectorIndexError("TypeVector::at"));
  // A negative size fails with a standard library exception, not the project's Error, so errorOf
  // cannot be used here.
  EXPECT_THROW(IntegerVector("n", "", -1, 0, nullptr), std::length_error);
  v.resize(5);
  // Growing pads with 0, not with the 7 given at construction; the existing elements stay.
  EXPECT_EQ(printed(v), "[7, 7, 9, 0, 0]");
  v.resize(1);
  EXPECT_EQ(printed(v), "[7]");
}

TEST(ValueItems, MatrixIsStoredByColumns) {
  QuantityMatrix m("m", "", 3, 2, Value(0.0), nullptr);
  // With 3 rows, flat index 5 is column 1, row 2, because 1 * 3 + 2 = 5.
  m.value()[5] = Value(42.0);
  EXPECT_EQ(m(2, 1).value(), 42.0);
  // Rows need a check of their own: row 3 of column 0 would give flat index 3, a valid element
  // that belongs to column 1.
  EXPECT_EQ(errorOf([&] { m(3, 0); }),
            runTimeError("QuantityMatrix::operator()",
                         "row index is outside range: index larger than number of rows"));
  // Column 2 gives flat index 2 * 3 + 0 = 6, past the six elements, so the error comes from the
  // vector's check.
  EXPECT_EQ(errorOf([&] { m(0, 2); }), vectorIndexError("TypeVector::at"));
}

TEST(ValueItems, Printing) {
  IntegerVector integers("v", "", 0, 0, nullptr);
  integers.value() = {1, 2, 3};
  StringVector texts("t", "", 2, "", nullptr);
  texts.value() = {"a", "b"};
  StringVector oneEmpty("o", "", 1, "", nullptr);
  IntegerVector none("n", "", 0, 0, nullptr);
  struct Case {
    std::string actual, expected;
  };
  // The generic print quotes even integers, while IntegerVector prints them bare. One empty string
  // prints as a pair of quotes, which tells it from an empty vector.
  const Case cases[] = {
      {printed(integers), "[1, 2, 3]"},
      {printed(PlainIntegers()), "[\"1\", \"2\", \"3\"]"},
      {printed(texts), "[\"a\", \"b\"]"},
      {printed(oneEmpty), "[\"\"]"},
      {printed(none), "[]"},
      {printed(String("s", "", "as is \"x\"", nullptr)), "as is \"x\""},
      {printed(Integer("i", "", -12, nullptr)), "-12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(ValueItems, IntegerArithmetic) {
  Integer i("i", "", 5, nullptr);
  i += 3;
  i -= 10;
  EXPECT_EQ(i.value(), -2);
}

TEST(ValueItems, QuantityAssignmentChecksUnitsAndKeepsNameAndFlags) {
  Quantity temperature("T", "temperature", 300.0, "K", nullptr);
  const Quantity pressure("P", "pressure", 2.0, "bar", nullptr);
  EXPECT_NE(
      errorOf([&] { temperature = pressure; }).find("destination already has incompatible units"),
      std::string::npos);
  // The refused assignment must leave the old number in place.
  EXPECT_EQ(temperature.value(), 300.0);

  Quantity open("X", "no units yet", Value(), nullptr);
  open.setInput();
  open = pressure;
  // 2 bar is held as 200000 Pa. An item without units takes over those of the source, but keeps
  // its own tag and input flag.
  EXPECT_EQ(open.value(), 200000.0);
  EXPECT_EQ(open.unitString(), pressure.unitString());
  EXPECT_EQ(open.tag(), "X");
  EXPECT_TRUE(open.input());

  // The item is found from its value part; a copy of the value is no item's.
  EXPECT_EQ(Quantity::of(static_cast<const Value&>(open)), &open);
  // Copying to a plain Value drops the item around it, so the lookup gives null, as it does for
  // the result of a calculation.
  const Value copy(open);
  EXPECT_EQ(Quantity::of(copy), nullptr);
  EXPECT_EQ(Quantity::of(Value(open) * 2.0), nullptr);
  Quantity moved(std::move(open));
  // After a move the lookup must lead to the new object, not to the address of the old one.
  EXPECT_EQ(Quantity::of(static_cast<const Value&>(moved)), &moved);

  QuantityVector empty("qv", "", 0, Value(), nullptr);
  // With no elements there is nothing to take a unit from, so the text is empty.
  EXPECT_EQ(empty.unit(), "");
  QuantityVector filled("qv", "", 2, pressure, nullptr);
  EXPECT_EQ(filled.unit(), pressure.unitString());
}

} // namespace
