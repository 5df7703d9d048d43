/*
 * Exercises the unit layer from the bottom up: nine-place exponent sets, dimensions with their
 * conversions, the engine's table of unit texts, and interned units. The tests share the
 * process-wide unitEngine and only read from it; the test that registers new entries builds its
 * own engine, so the counts and look-ups elsewhere do not depend on test order. Exponents are
 * mostly compared through their canonical text, and errors through the complete message that
 * messageOf returns. The interning tests check record addresses as well as contents, also from a
 * second thread.
 */
#include "vurex/value/Units.h"

#include "vurex/test/ErrorMessage.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Wraps the output parameter of toString, so that the text can stand directly inside an
// expectation.
std::string canonical(const UnitArray& units) {
  std::string text;
  UnitArray::toString(units, text);
  return text;
}

// Follows the line naming the throwing function in the messages below; the specific complaint is
// appended to it.
const std::string head = "Error type: Unit of measurement error - ";

struct Conversion {
  double x;
  const char* unit;
  double si;
  const char* exponents; // canonical text of the unit's exponents
};

TEST(UnitEngine, ConvertsToAndFromSI) {
  // A row reads x times factor plus offset: 1 barg is 1 * 100000 + 101325 = 201325, and 32 °F
  // lands on 273.15 K. Several spellings of one unit must give identical exponents.
  const Conversion cases[] = {
      {25, "°C", 298.15, "K"},
      {32, "°F", 273.15, "K"},
      {1, "barg", 201325, "m^-1 kg s^-2"},
      {1, "bar", 100000, "m^-1 kg s^-2"},
      {1, "kmol/h", 0.0002777777777777778, "kmol s^-1"},
      {2.5, "", 2.5, ""},
      {1, "J/(kmol*K)", 1, "kmol^-1 m^2 kg K^-1 s^-2"},
      {1, "J/kmol/K", 1, "kmol^-1 m^2 kg K^-1 s^-2"},
      {1, "kmol^-1 m^2 kg K^-1 s^-2", 1, "kmol^-1 m^2 kg K^-1 s^-2"},
      {1, "GPU", 3.3464279057284493e-13, "kmol m^-1 kg^-1 s"},
      {1, "€/kWh", 2.7777777777777776e-07, "m^-2 kg^-1 s^2 €"},
      {2, "$", 2 * 0.7311544929443592, "€"},
      {1, "mm3", 9.999999999999999e-10, "m^3"},
      {1, "kmol^-2 m^5 kg s^-2", 1, "kmol^-2 m^5 kg s^-2"}, // shared by two dimensions
  };
  for (const Conversion& c : cases) {
    // Starting from the marker proves that toSI writes the exponents even for the empty unit: a
    // set left untouched would print as "[invalid unit]" instead of "".
    UnitArray units(invalidUnits);
    EXPECT_EQ(unitEngine.toSI(c.x, c.unit, units), c.si) << c.unit;
    EXPECT_EQ(canonical(units), c.exponents) << c.unit;
    // The way back may differ in the last bits, so it is compared within a few units of rounding,
    // while the SI value above must match exactly.
    EXPECT_DOUBLE_EQ(unitEngine.fromSI(c.si, c.unit), c.x) << c.unit;
  }
  EXPECT_EQ(unitEngine.fromSI(298.15, "°C"), 25.0);
}

TEST(UnitEngine, HoldsTheWholeTable) {
  // These totals change with every entry added to the built-in table. RegistrationErrors counts on
  // from the same numbers and has to be adjusted together with them.
  EXPECT_EQ(unitEngine.numberOfDimensions(), 76u);
  EXPECT_EQ(unitEngine.numberOfUnits(), 278u);
}

TEST(UnitEngine, CanonicalTexts) {
  const struct {
    const char* unit;
    const char* text;
  } cases[] = {
      {"J/(kmol*K)", "kmol^-1 m^2 kg K^-1 s^-2"},
      {"€/J", "m^-2 kg^-1 s^2 €"},
      {"Pa", "m^-1 kg s^-2"},
      {"m2", "m^2"},
      {"kmol/s", "kmol s^-1"},
      {"rad", "rad"},
      {"", ""},
  };
  for (const auto& c : cases) {
    UnitArray units(0);
    // The converted number is of no interest here; the call is made for the exponents it stores in
    // units.
    unitEngine.toSI(1, c.unit, units);
    EXPECT_EQ(canonical(units), c.text) << c.unit;
    std::ostringstream out;
    out << units;
    EXPECT_EQ(out.str(), c.text);
  }
  // The marker in exponent 0 decides, whatever the others hold.
  UnitArray marked(0, 0, 0, 1, 0, 0, 0, 0, 0);
  marked[0] = invalidUnits;
  EXPECT_EQ(canonical(marked), "[invalid unit]");
  // Place 8 is the euro. Its symbol is spelled out as UTF-8 bytes, so the check does not depend on
  // the encoding of this source.
  EXPECT_EQ(std::string(baseUnitSymbols[8]), "\xE2\x82\xAC");
}

TEST(UnitEngine, UnregisteredTextsAreUnsupported) {
  // Texts are matched exactly: a space at either end, another letter case or an unregistered
  // combination such as "m^2 kg" is refused, although its symbols are known.
  for (const char* unit : {" Pa", "Pa ", "pa", "kmol/S", "m^2 kg", "[invalid unit] "}) {
    EXPECT_EQ(messageOf([&] {
                UnitArray units(0);
                unitEngine.toSI(1, unit, units);
              }),
              "Error was thrown by function: UnitEngine::toSI\n" + head + "unsupported unit [" +
                  unit + "]\n");
  }
}

TEST(UnitEngine, InvalidUnitText) {
  UnitArray units(0);
  // The marker's own text is accepted towards SI: the number passes through unchanged and all nine
  // exponents become the marker. The opposite direction refuses the same text.
  EXPECT_EQ(unitEngine.toSI(5, "[invalid unit]", units), 5);
  EXPECT_TRUE(units.isAll(invalidUnits));
  EXPECT_EQ(messageOf([] { unitEngine.fromSI(1, "[invalid unit]"); }),
            "Error was thrown by function: UnitEngine::fromSI\n" + head +
                "unsupported unit [[invalid unit]]\n"
                "Called from function: UnitEngine::fromSI\n");
}

TEST(UnitEngine, RegistrationErrors) {
  UnitEngine engine; // a private table, so the process-wide one stays fixed
  EXPECT_EQ(messageOf([&] { engine.addDimension("pressure", "Pa", UnitArray(0)); }),
            "Error was thrown by function: UnitEngine::addDimension\n" + head +
                "duplicate dimension <pressure>\n");
  // Blanks around a dimension's name are dropped before the look-up, so this meets the existing
  // entry and the message shows the trimmed name.
  EXPECT_EQ(messageOf([&] { engine.addDimension("  pressure ", "Pa", UnitArray(0)); }),
            "Error was thrown by function: UnitEngine::addDimension\n" + head +
                "duplicate dimension <pressure>\n");
  // A repeated text within one dimension is refused by the dimension itself, hence the different
  // function name in the message.
  EXPECT_EQ(messageOf([&] { engine.addUnit("pressure", "bar", 1, 0); }),
            "Error was thrown by function: Dimension::addUnit\n" + head + "Duplicate unit <bar>\n");
  // An unknown dimension name is reported with the wording used for units.
  EXPECT_EQ(messageOf([&] { engine.addUnit("no such", "x", 1, 0); }),
            "Error was thrown by function: UnitEngine::addUnit\n" + head +
                "unsupported unit [no such]\n");
  // The same text under a second dimension is accepted and resolves to the first.
  engine.addUnit(" energy ", "bar", 7, 0);
  UnitArray units(0);
  // Had the later registration won, the factor would be 7 and the exponents those of energy.
  EXPECT_EQ(engine.toSI(1, "bar", units), 100000);
  EXPECT_EQ(canonical(units), "m^-1 kg s^-2");
  EXPECT_EQ(engine.factorToSI("bar"), 100000);
  EXPECT_EQ(engine.fromSI(200000, "bar"), 2);
  // The count is of distinct texts, so a second "bar" leaves it at 278.
  EXPECT_EQ(engine.numberOfUnits(), 278u);
  // A new dimension registers its SI text and, when different, its canonical text.
  engine.addDimension("speed squared", "m2/s2x", UnitArray(0, 0, 0, 2, 0, 0, 0, -2, 0));
  EXPECT_EQ(engine.numberOfUnits(), 279u); // its canonical text was already there
  EXPECT_EQ(engine.numberOfDimensions(), 77u);
}

// A dimension used without an engine knows just the units added to it, here two; even its SI unit
// K is added explicitly.
TEST(Dimension, ConvertsOnlyItsOwnUnits) {
  Dimension d("temperature", "K", UnitArray(0, 0, 0, 0, 0, 0, 1, 0, 0));
  d.addUnit("K", 1, 0);
  d.addUnit("°C", 1, 273.15);
  EXPECT_EQ(d.toSI(25, "°C"), 298.15);
  EXPECT_EQ(d.fromSI(298.15, "°C"), 25);
  EXPECT_EQ(messageOf([&] { d.findUnit("°F"); }),
            "Error was thrown by function: Dimension::findUnit\n" + head +
                "unsupported unit [°F]\n");
  const Dimension copy(d); // a copy starts without conversions
  EXPECT_EQ(copy.name(), "temperature");
  // The first 50 characters are exactly the line naming the function, newline included: 30 for the
  // opening words, 19 for the name and 1 for the newline.
  EXPECT_EQ(messageOf([&] { copy.findUnit("K"); }).substr(0, 50),
            "Error was thrown by function: Dimension::findUnit\n");
}

TEST(UnitArray, ExponentArithmetic) {
  const UnitArray length(0, 0, 0, 1, 0, 0, 0, 0, 0);
  const UnitArray time(0, 0, 0, 0, 0, 0, 0, 1, 0);
  const UnitArray none(invalidUnits);
  struct Case {
    const char* name;
    UnitArray result;
    const char* text;
  };
  // Each row works on a temporary copy, because the operators change their left side and the
  // operands are used again. Integer division truncates towards zero, so halving -3 and 3 gives -1
  // and 1.
  const Case cases[] = {
      {"sum", UnitArray(length) += time, "m s"},
      {"difference", UnitArray(length) -= time, "m s^-1"},
      {"marker on the left", UnitArray(none) += length, "[invalid unit]"},
      {"marker on the right", UnitArray(length) -= none, "[invalid unit]"},
      {"marker on both", UnitArray(none) += none, "[invalid unit]"},
      {"root truncates", UnitArray(0, 0, 0, -3, 0, 0, 0, 3, 0) /= 2, "m^-1 s"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(canonical(c.result), c.text) << c.name;
  // The marker is kept in all nine places, so no exponent overflows.
  EXPECT_TRUE((UnitArray(none) += none).isAll(invalidUnits));
  EXPECT_TRUE(length == UnitArray(0, 0, 0, 1, 0, 0, 0, 0, 0));
  EXPECT_TRUE(length != time);
  // Place 3 is the exponent of the metre.
  EXPECT_EQ(length[3], 1);
}

// Interned units: equal sets are equal numbers, and products and quotients
// (from the table the first time, from the per-thread cache after) give the
// exponents that UnitArray's own arithmetic gives.
TEST(InternedUnits, CombineAsTheirExponentsDo) {
  // Every ordered pair is tried, including each set with itself. The zero set and the marker are
  // the special cases; the last set fills all nine places with different exponents.
  const UnitArray sets[] = {
      UnitArray(0),
      UnitArray(invalidUnits),
      UnitArray(0, 0, 0, 1, 0, 0, 0, 0, 0),    // m
      UnitArray(0, 0, 0, 0, 0, 0, 0, 1, 0),    // s
      UnitArray(0, 0, 0, -1, 0, 1, 0, -2, 0),  // Pa
      UnitArray(-1, 0, 0, 2, 0, 1, -1, -2, 0), // J/(kmol K)
      UnitArray(0, 0, 0, -1, 0, 0, 0, 0, 0),   // 1/m: m times it is adimensional
      UnitArray(3, -2, 1, 7, -4, 2, 5, -9, 1),
  };
  for (const UnitArray& a : sets) {
    for (const UnitArray& b : sets) {
      EXPECT_EQ(InternedUnits(a) == InternedUnits(b), a == b) << a << " | " << b;
      UnitArray sum(a), difference(a);
      sum += b;
      difference -= b;
      for (int pass = 0; pass < 2; ++pass) {
        InternedUnits product(a), quotient(a);
        product += InternedUnits(b);
        quotient -= InternedUnits(b);
        EXPECT_TRUE(product.array() == sum) << a << " * " << b << " pass " << pass;
        EXPECT_TRUE(quotient.array() == difference) << a << " / " << b << " pass " << pass;
        // The result must be the very number that interning the sum yields, or equal units reached
        // by different routes would compare as different.
        EXPECT_TRUE(product == InternedUnits(sum)) << a << " * " << b;
        EXPECT_EQ(product.isAdimensional(), sum.isAll(0)) << a << " * " << b;
        EXPECT_EQ(quotient.isInvalid(), difference.isInvalid()) << a << " / " << b;
      }
    }
  }
  // A record stays where it is while others are added.
  const UnitArray& pascal = InternedUnits(sets[4]).array();
  // Adds 190 sets, metre exponents 10 to 199. Storage that moved its records while growing would
  // leave the reference above dangling.
  for (int e = 10; e < 200; ++e)
    (void)InternedUnits(UnitArray(0, 0, 0, e, 0, 0, 0, 0, 0));
  EXPECT_TRUE(pascal == sets[4]);
  // Comparing addresses shows that the look-up finds the first record again and not an equal copy.
  EXPECT_EQ(&pascal, &InternedUnits(sets[4]).array());
}

// Far more units than a thread keeps at hand, met again in another order
// and on another thread: each names one record, its own exponents.
TEST(InternedUnits, SameRecordOnEveryLookUpAndThread) {
  std::vector<UnitArray> sets;
  // Gives 300 distinct sets, the exponents -150 to 150 without 0.
  for (int e = -150; e <= 150; ++e)
    if (e != 0) sets.emplace_back(0, 0, 0, e, 0, 1, 0, -2, 0);
  std::vector<const UnitArray*> first;
  for (const UnitArray& u : sets)
    first.push_back(&InternedUnits(u).array());
  // Walks the sets backwards and gathers the outcome in one bool, so the other thread reports a
  // result and makes no expectations itself.
  const auto sameRecords = [&] {
    bool same = true;
    for (std::size_t k = sets.size(); k-- > 0;) {
      const UnitArray& record = InternedUnits(sets[k]).array();
      same = same && &record == first[k] && record == sets[k];
    }
    return same;
  };
  EXPECT_TRUE(sameRecords());
  bool sameOnOtherThread = false;
  // The join comes before the flag is read, so a plain bool is enough.
  std::thread([&] { sameOnOtherThread = sameRecords(); }).join();
  EXPECT_TRUE(sameOnOtherThread);
}

TEST(UnitArray, IndexOutsideTheNineDimensionsAsserts) {
  // In this style the death test starts the program afresh for the child instead of continuing in
  // a bare fork, which matters once other threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  UnitArray units(0);
  // Valid places are 0 to 8, so 9 and -1 are the nearest indexes outside. Each expected text is
  // matched against what the dying child prints to standard error.
  EXPECT_DEATH(units[9] = 1, "i < ndimensions");
  EXPECT_DEATH(units[-1] = 1, "i >= 0");
}

} // namespace
