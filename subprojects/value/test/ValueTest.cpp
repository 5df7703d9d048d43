/*
 * Checks values that carry units: construction from unit texts, conversion back, arithmetic,
 * comparison, assignment, the input and output flags, and the predefined constants. Numbers are
 * held in SI, so expectations are SI numbers with canonical unit texts. Most tests run a table of
 * named cases through one loop, and failures are checked against the whole error message. A value
 * built without arguments has the marker "[invalid unit]" and can still take on units, whereas one
 * built from a plain number is adimensional; many cases turn on that difference. Tests with
 * derivatives push an active state first and unseed before popping it.
 */
#include "vurex/value/Value.h"

#include "vurex/test/ErrorMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace valuetest {

namespace {

using Vurex::Value;

const std::string thrownBy = "Error was thrown by function: ";
// Prefix of member functions in the messages. Free functions such as exp appear without it, which
// tells the two kinds of operator apart below.
const std::string gv = "GenericValue<class GenericActive<double> >::";
const std::string head = "Error type: Unit of measurement error - ";

// Builds the message for two clashing units. For exp of a temperature, a is "K" and b is empty, so
// the last line ends in "incompatible units <K> <>".
std::string incompatible(const std::string& function, const std::string& a, const std::string& b,
                         const std::string& message = "incompatible units") {
  return thrownBy + function + "\n" + head + message + " <" + a + "> <" + b + ">\n";
}

// The common operand of 2 m; expected numbers such as 12 for 3.0 * m * 2.0 rest on this 2.
const Value length() {
  return Value(2, "m");
}

TEST(GenericValue, ConstructsFromUnitTexts) {
  // The rows with an empty text and with no text agree, both adimensional. Value() differs: it is
  // 0 with the marker, not an adimensional zero.
  const struct {
    Value v;
    double si;
    const char* units;
  } cases[] = {
      {Value(1, "bar"), 100000, "m^-1 kg s^-2"},
      {Value(25, "°C"), 298.15, "K"},
      {Value(1, "kmol/h"), 0.0002777777777777778, "kmol s^-1"},
      {Value(3.5, ""), 3.5, ""},
      {Value(3.5), 3.5, ""},
      {Value(4, "[invalid unit]"), 4, "[invalid unit]"},
      {Value(), 0, "[invalid unit]"},
      {Value(GenericActive<double>(2), "km"), 2000, "m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.value(), c.si) << c.units;
    EXPECT_EQ(c.v.unitString(), c.units);
    EXPECT_FALSE(c.v.input());
    EXPECT_FALSE(c.v.output());
  }
  EXPECT_EQ(messageOf([] { Value(1, "kmol/S"); }),
            thrownBy + "UnitEngine::toSI\n" + head + "unsupported unit [kmol/S]\n");
}

// A conversion SI = x factor + offset applies to the derivatives as well:
// they scale with the factor; the offset adds nothing.
TEST(GenericValue, ScalarUnitConstructorScalesDerivatives) {
  // For °F the factor is 5/9, so 212 gives 373.15 while a derivative of 1 becomes
  // 0.5555555555555556; the offset shows up only in the value.
  const struct {
    const char* unit;
    double x;
    double si;
    double derivative; // of the SI value, the seed's derivative being 1
  } cases[] = {
      {"bar", 2, 200000, 100000},
      {"°C", 25, 298.15, 1},
      {"°F", 212, 373.15, 0.5555555555555556},
      {"kmol/h", 3.6, 0.001, 0.0002777777777777778},
      {"", 3, 3, 1},
      {"[invalid unit]", 3, 3, 1},
  };
  for (int directions : {2, 7}) { // dense and sparse
    // The state sets how many directions exist, so it is pushed before anything is seeded.
    // Direction 1 is seeded below, which needs at least two of them.
    pushActiveState(directions);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.unit) + " with " + std::to_string(directions) + " directions");
      GenericActive<double> a(c.x);
      a.seed(1);
      const Value v(a, c.unit);
      EXPECT_DOUBLE_EQ(v.value(), c.si);
      EXPECT_DOUBLE_EQ(v.scalar().derivative(1), c.derivative);
      // The direction that was not seeded must stay at zero, so the scaling may not spill over.
      EXPECT_EQ(v.scalar().derivative(0), 0.0);
      // The derivative is that of the conversion: a finite difference of it.
      const double h = 1e-6 * c.x;
      // A central difference: the offset cancels in the subtraction, leaving the factor. For bar
      // at x = 2 the slope is 100000.
      const double slope =
          (Value(c.x + h, c.unit).value() - Value(c.x - h, c.unit).value()) / (2 * h);
      // The tolerance is relative because subtracting two nearly equal SI values loses digits; at
      // 25 °C they differ by only 5e-5 around 298.15.
      EXPECT_NEAR(v.scalar().derivative(1), slope, 1e-6 * std::fabs(slope));
      // Undone inside the loop, so the next case starts unseeded and no seed is left when the
      // state is popped.
      a.unseed(1);
    }
    popActiveState();
  }
}

TEST(GenericValue, ConvertsBackToUnits) {
  const Value p(1, "bar");
  EXPECT_DOUBLE_EQ(p.toDouble("kPa"), 100);
  // checkuom only verifies that the unit fits and returns the SI number: 100000 for 1 bar, not 1.
  EXPECT_EQ(p.checkuom("bar"), 100000);
  EXPECT_EQ(Value(25, "°C").toDouble("°C"), 25);
  // The expected number includes the rounding of the conversion, since EXPECT_EQ allows no
  // tolerance.
  EXPECT_EQ(Value(25, "°C").toDouble("°F"), 76.99999999999999);
  EXPECT_EQ(Value(1, "kmol/h").toDouble("kmol/s"), 0.0002777777777777778);

  const std::string calledFrom = "Called from function: " + gv + "toDouble\n";
  EXPECT_EQ(messageOf([&] { p.toDouble("K"); }),
            incompatible(gv + "toDouble", "m^-1 kg s^-2", "K") + calledFrom);
  // The unit text is looked up before units are compared, so an unknown text is reported by
  // UnitEngine::toSI and not as incompatible.
  EXPECT_EQ(messageOf([&] { p.toDouble("pa"); }),
            thrownBy + "UnitEngine::toSI\n" + head + "unsupported unit [pa]\n" + calledFrom);
  // A value without units cannot be converted, not even to "[invalid unit]".
  EXPECT_EQ(messageOf([] { Value().toDouble("[invalid unit]"); }),
            thrownBy + "UnitEngine::fromSI\n" + head + "unsupported unit [[invalid unit]]\n" +
                "Called from function: UnitEngine::fromSI\n" + calledFrom);
  EXPECT_EQ(messageOf([&] { p.checkuom("K"); }),
            incompatible(gv + "checkuom", "m^-1 kg s^-2", "K"));
}

TEST(GenericValue, PrintsTwelveSignificantDigits) {
  std::ostringstream out;
  out << Value(1, "kmol/h");
  EXPECT_EQ(out.str(), "0.000277777777778 kmol s^-1");
  // The twelve digits apply to the value alone; the stream's own precision must still be the
  // default 6 afterwards.
  EXPECT_EQ(out.precision(), 6);
  std::ostringstream adimensional;
  adimensional << adimensionalOne;
  // The blank between number and units is printed even when the unit text is empty.
  EXPECT_EQ(adimensional.str(), "1 ");
}

TEST(GenericValue, UnitAlgebra) {
  const Value m = length();
  const Value s(3, "s");
  // Units are combined along with the numbers: 2 m less 50 cm is 2 - 0.5 = 1.5 m. An operand
  // without units passes its marker on to the product or quotient, and dividing by its zero gives
  // infinity, which EXPECT_DOUBLE_EQ accepts as equal to itself.
  const struct {
    const char* name;
    Value v;
    double value;
    const char* units;
  } cases[] = {
      {"length*length/length", m * m / m, 2, "m"},
      {"1/time", 1.0 / s, 1.0 / 3, "s^-1"},
      {"number times value", 3.0 * m * 2.0, 12, "m"},
      {"value over number", m / 4.0, 0.5, "m"},
      {"sum", m + m, 4, "m"},
      {"difference", m - Value(50, "cm"), 1.5, "m"},
      {"negation", -m, -2, "m"},
      {"adimensional plus number", adimensionalOne + 1.0, 2, ""},
      {"number minus adimensional", 1.0 - Value(0.25), 0.75, ""},
      {"sqrt of an area", sqrt(Value(9, "m2")), 3, "m"},
      {"curt of a volume", curt(Value(8, "m3")), 2, "m"},
      {"fabs keeps units", fabs(-m), 2, "m"},
      {"exp", exp(adimensionalZero), 1, ""},
      {"pow of values", pow(Value(2.0), Value(3.0)), 8, ""},
      {"product with no units yet", Value() * m, 0, "[invalid unit]"},
      {"number over no units yet", 1.0 / Value(), 1.0 / 0.0, "[invalid unit]"},
      {"quotient by no units yet", m / Value(), 1.0 / 0.0, "[invalid unit]"},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.v.value(), c.value) << c.name;
    EXPECT_EQ(c.v.unitString(), c.units) << c.name;
  }
  // In place: 6 m^2 over 2 m is 3 m, and times 3 s is 9 m s.
  Value v(6, "m2");
  v /= m;
  v *= s;
  EXPECT_EQ(v.unitString(), "m s");
  EXPECT_DOUBLE_EQ(v.value(), 9);
}

TEST(GenericValue, FlagsFollowTheFirstOperand) {
  Value v(2, "m");
  v.setInput();
  v.setOutput();
  const Value w(3, "s");
  // v is the first operand, so both of its flags reach the product, although w has none.
  const Value product = v * w;
  EXPECT_TRUE(product.input());
  EXPECT_TRUE(product.output());
  // Here the first operand is a plain number, which has no flags to hand on.
  const Value inverse = 1.0 / v;
  EXPECT_FALSE(inverse.input());
  EXPECT_FALSE(inverse.output());
  // The product inside carries the flag, but sqrt returns a value without it.
  EXPECT_FALSE(sqrt(v * v).input());
  Value target(1, "m");
  target = v; // assignment never changes the destination's flags
  EXPECT_FALSE(target.input());
  // The two flags are independent: clearing one leaves the other set.
  v.clearInput();
  EXPECT_FALSE(v.input());
  EXPECT_TRUE(v.output());
}

TEST(GenericValue, UnitErrorsNameTheOperation) {
  const Value m = length();
  const Value t(300, "K");
  const Value p(1, "bar");
  const Value one(1.0);
  // The failing expression is wrapped in a function so that it throws inside messageOf and not
  // while the table is built.
  const struct {
    const char* name;
    std::function<void()> f;
    std::string message;
  } cases[] = {
      {"number plus length", [&] { m + 1.0; }, incompatible(gv + "operator +", "m", "")},
      {"length plus number", [&] { 1.0 + m; }, incompatible("operator +", "m", "")},
      {"length minus number", [&] { m - 1.0; }, incompatible(gv + "operator -", "m", "")},
      {"number minus length", [&] { 1.0 - m; }, incompatible("operator -", "m", "")},
      {"sum", [&] { m + t; }, incompatible(gv + "operator +", "m", "K")},
      {"difference", [&] { t - m; }, incompatible(gv + "operator -", "K", "m")},
      {"in-place sum",
       [&] {
         Value v(m);
         v += t;
       },
       incompatible(gv + "operator +=", "m", "K")},
      {"in-place difference",
       [&] {
         Value v(m);
         v -= t;
       },
       incompatible(gv + "operator -=", "m", "K")},
      {"in-place number",
       [&] {
         Value v(m);
         v += 1.0;
       },
       incompatible(gv + "operator +=", "m", "")},
      {"less", [&] { (void)(p < t); }, incompatible(gv + "operator <", "m^-1 kg s^-2", "K")},
      {"less or equal", [&] { (void)(p <= t); },
       incompatible(gv + "operator <=", "m^-1 kg s^-2", "K")},
      {"greater", [&] { (void)(p > t); }, incompatible(gv + "operator >", "m^-1 kg s^-2", "K")},
      {"equal", [&] { (void)(p == t); }, incompatible(gv + "operator ==", "m^-1 kg s^-2", "K")},
      {"not equal", [&] { (void)(p != t); }, incompatible(gv + "operator !=", "m^-1 kg s^-2", "K")},
      {"exp of a temperature", [&] { exp(t); }, incompatible("exp", "K", "")},
      {"log of a length", [&] { log(m); }, incompatible("log", "m", "")},
      {"pow of a length", [&] { pow(m, 2.0); }, incompatible("pow", "m", "")},
      {"pow to a length", [&] { pow(one, m); }, incompatible("pow", "m", "")},
      {"sqrt of a length", [&] { sqrt(m); },
       thrownBy + "sqrt\n" + head + "dimension exponents must be even <m>\n"},
      {"sqrt of money", [&] { sqrt(Value(1, "€")); },
       thrownBy + "sqrt\n" + head + "dimension exponents must be even <€>\n"},
      {"sqrt without units", [&] { sqrt(Value()); },
       thrownBy + "sqrt\n" + head + "dimension exponents must be even <[invalid unit]>\n"},
      {"curt of an area", [&] { curt(Value(1, "m2")); },
       thrownBy + "curt\n" + head + "dimension exponents must be multiple of three <m^2>\n"},
  };
  // Roots need exponents that divide evenly: m and € have exponent 1, which is odd, and m^2 is no
  // multiple of three. The marker is refused with the same message.
  for (const auto& c : cases)
    EXPECT_EQ(messageOf(c.f), c.message) << c.name;
}

TEST(GenericValue, ComparisonsUseSIValuesOnly) {
  pushActiveState(1);
  Value a(1, "bar");
  // Gives a a derivative that b lacks; the comparisons below must not notice it.
  a.scalar().seed(0);
  const Value b(100, "kPa");
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_TRUE(a <= b);
  EXPECT_FALSE(a < b);
  EXPECT_TRUE(Value(2, "bar") > b);
  a.scalar().unseed(0);
  popActiveState();
}

TEST(GenericValue, AssignmentRules) {
  Value free;
  // Possible because a default value still holds the marker. Once units are taken they stay, as
  // the next block shows.
  free = length(); // takes the units of what is assigned
  EXPECT_EQ(free.unitString(), "m");
  EXPECT_EQ(free.value(), 2);

  Value number;
  number = 3.5; // becomes adimensional
  EXPECT_EQ(number.unitString(), "");
  EXPECT_EQ(messageOf([&] { number = length(); }),
            incompatible(gv + "operator =", "", "m", "destination already has incompatible units"));
  EXPECT_EQ(number.value(), 3.5); // unchanged after the failure

  Value pressure(1, "bar");
  // A bare number is not taken to be in SI units: assigning 1.0 to a pressure fails, for a plain
  // double as for an active scalar.
  EXPECT_EQ(messageOf([&] { pressure = 1.0; }),
            thrownBy + gv + "operator =\n" + head +
                "destination already has units <m^-1 kg s^-2>\n");
  EXPECT_EQ(messageOf([&] { pressure = GenericActive<double>(1.0); }),
            thrownBy + gv + "operator =\n" + head +
                "destination already has units <m^-1 kg s^-2>\n");
  // Equal units are accepted, and the number is replaced: 2 bar is 200000.
  pressure = Value(2, "bar");
  EXPECT_EQ(pressure.value(), 200000);

  Value adimensional(2.0);
  adimensional = 1.0;
  EXPECT_EQ(adimensional.value(), 1.0);

  Value another;
  another = Value(); // even the marker of another value without units
  EXPECT_EQ(another.unitString(), "[invalid unit]");
}

TEST(GenericValue, SetMarksInputEvenWhenItFails) {
  Value t(300, "K");
  // set reports the failure under operator =. The input flag is set although the assignment is
  // refused, and the old 300 K remains.
  EXPECT_EQ(messageOf([&] { t.set(5, "bar"); }),
            incompatible(gv + "operator =", "K", "m^-1 kg s^-2",
                         "destination already has incompatible units"));
  EXPECT_TRUE(t.input());
  EXPECT_EQ(t.value(), 300);

  Value p(1, "bar");
  p.set(2, "atm");
  EXPECT_TRUE(p.input());
  // 2 atm is 2 * 101325 = 202650, replacing the 100000 from the constructor.
  EXPECT_EQ(p.value(), 202650);
  Value q;
  // Setting from another value also hands its units to one that has none yet.
  q.set(p);
  EXPECT_TRUE(q.input());
  EXPECT_EQ(q.value(), 202650);
}

TEST(GenericValue, ClearAndNan) {
  Value p(1, "bar");
  p.setInput();
  // clear resets the number only; the units and the input flag survive it.
  p.clear();
  EXPECT_EQ(p.value(), 0);
  EXPECT_EQ(p.unitString(), "m^-1 kg s^-2");
  EXPECT_TRUE(p.input());
  EXPECT_TRUE(log(Value(-1.0)).isNan());
  EXPECT_FALSE(p.isNan());
}

TEST(GenericValue, Constants) {
  const struct {
    const char* name;
    // Refers to the constants themselves, so the loop inspects them and not copies.
    const Value& v;
    double si;
    const char* unit;
  } cases[] = {
      {"referencePressure", referencePressure, 101325, "Pa"},
      {"maximumPressure", maximumPressure, 1e10, "Pa"},
      {"minimumPressure", minimumPressure, 1e-5, "Pa"},
      {"gasConstant", gasConstant, 8314.4, "J/(kmol*K)"},
      {"referenceTemperature", referenceTemperature, 298.15, "K"},
      {"maximumTemperature", maximumTemperature, 1500, "K"},
      {"minimumTemperature", minimumTemperature, 50, "K"},
      {"adimensionalZero", adimensionalZero, 0, ""},
      {"adimensionalOne", adimensionalOne, 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.value(), c.si) << c.name;
    // Throws if the units do not fit, so this line checks the dimension of the constant along with
    // its number.
    EXPECT_EQ(c.v.checkuom(c.unit), c.si) << c.name;
  }
}

} // namespace

} // namespace valuetest
