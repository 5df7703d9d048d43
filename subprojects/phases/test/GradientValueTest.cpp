// The gradient value: every operation's entries against central differences
// of its value, the edge cases of the absolute value and the power at 0, the
// check of the direction count against the entry count, and the entries
// beyond the count left alone.

#include "vurex/phases/GradientValue.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

// Every test sets the direction count it needs and gets the process-wide
// one back afterwards.
class GradientValueTest : public ::testing::Test {
 protected:
  // DERIV_ndir is process-wide, so a count left behind by one test would change how many entries
  // the operations of the next test compute.
  void SetUp() override { saved_ = DERIV_ndir; }
  // GoogleTest runs TearDown after a failed assertion too, so the count is put back even when a
  // test stops early.
  void TearDown() override { DERIV_ndir = saved_; }

 private:
  int saved_ = 0;
};

// u(s) = u0 + sum_k a_k s_k: a value whose entries are the slopes a_k, so
// that an operation's entries can be compared with differences along s_k.
DERIV linear(double u0, double scale, const double* s) {
  // The value starts at u0 and grows by slope times s[k], while the entry takes the slope itself.
  // The function is linear in s, so the entries are the same at every s, and with s all zero the
  // value is exactly u0.
  DERIV u(u0);
  for (int k = 0; k < DERIV::size; ++k) {
    // With scale 1 the slopes run 0.3, -0.35, 0.4, -0.45 and so on. Magnitude and sign differ
    // between neighbours, so an operation that mixes up entries or drops a sign cannot match the
    // differences by chance.
    const double slope = scale * (0.3 + 0.05 * k) * (k % 2 == 0 ? 1.0 : -1.0);
    u.value() += slope * s[k];
    u[k] = slope;
  }
  return u;
}

using Operation = std::function<DERIV(const DERIV& u, const DERIV& v)>;

// The operands have slopes of different scale, 1.0 for u and 0.5 for v, so both terms of a product
// or quotient rule show. For the product at entry 0 that is 1.3 * 0.15 + (-0.7) * 0.3 = -0.015.
TEST_F(GradientValueTest, EntriesAreCentralDifferencesOfTheValue) {
  // The count has to cover every entry, because the loop below compares all DERIV::size of them.
  DERIV_ndir = 20;
  // clang-format off
  const struct {
    const char* name;
    // Base points stay inside the domain of their operation: the logarithm gets a positive
    // argument, negative bases have whole exponents, and the absolute value sits at 0.9 or -0.9,
    // far from its kink compared with the step h.
    double u0;
    double v0;
    // One signature serves all rows; operations on a single value ignore v. The in-place rows take
    // u by value, since they modify it and the operand comes in as a constant reference.
    Operation op;
  } cases[] = {
      {.name = "sum",                .u0 = 1.3,  .v0 = 0.7,  .op = [](const DERIV& u, const DERIV& v) { return u + v; }},
      {.name = "difference",         .u0 = 1.3,  .v0 = 0.7,  .op = [](const DERIV& u, const DERIV& v) { return u - v; }},
      {.name = "product",            .u0 = 1.3,  .v0 = -0.7, .op = [](const DERIV& u, const DERIV& v) { return u * v; }},
      {.name = "quotient",           .u0 = 1.3,  .v0 = -0.7, .op = [](const DERIV& u, const DERIV& v) { return u / v; }},
      {.name = "in-place sum",       .u0 = 1.3,  .v0 = 0.7,  .op = [](DERIV u, const DERIV& v) { return u += v; }},
      {.name = "in-place difference",.u0 = 1.3,  .v0 = 0.7,  .op = [](DERIV u, const DERIV& v) { return u -= v; }},
      {.name = "in-place product",   .u0 = 1.3,  .v0 = 0.7,  .op = [](DERIV u, const DERIV& v) { return u *= v; }},
      {.name = "in-place quotient",  .u0 = 1.3,  .v0 = 0.7,  .op = [](DERIV u, const DERIV& v) { return u /= v; }},
      {.name = "value + constant",   .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return u + 2.5; }},
      {.name = "constant + value",   .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return 2.5 + u; }},
      {.name = "value - constant",   .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return u - 2.5; }},
      {.name = "constant - value",   .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return 2.5 - u; }},
      {.name = "value * constant",   .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return u * 2.5; }},
      {.name = "constant * value",   .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return 2.5 * u; }},
      {.name = "value / constant",   .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return u / 2.5; }},
      {.name = "constant / value",   .u0 = -1.3, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return 2.5 / u; }},
      {.name = "negation",           .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return -u; }},
      {.name = "ln",                 .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return log(u); }},
      {.name = "exp",                .u0 = -0.4, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return exp(u); }},
      {.name = "sinh",               .u0 = -0.4, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return sinh(u); }},
      {.name = "cosh",               .u0 = -0.4, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return cosh(u); }},
      {.name = "abs above 0",        .u0 = 0.9,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return fabs(u); }},
      {.name = "abs below 0",        .u0 = -0.9, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return fabs(u); }},
      {.name = "power 2.5",          .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return pow(u, 2.5); }},
      {.name = "power -1.75",        .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return pow(u, -1.75); }},
      {.name = "power 1 above 0",    .u0 = 1.3,  .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return pow(u, 1.0); }},
      {.name = "power 3 below 0",    .u0 = -0.8, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return pow(u, 3.0); }},
      {.name = "power 2 below 0",    .u0 = -0.8, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return pow(u, 2.0); }},
      {.name = "power -2 below 0",   .u0 = -1.2, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return pow(u, -2.0); }},
      {.name = "ln |sinh|",          .u0 = -0.4, .v0 = 0.0,  .op = [](const DERIV& u, const DERIV&) { return log(fabs(sinh(u))); }},
  };
  // clang-format on
  const double h = 1e-5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The displacements start at 0 and are captured by reference below, so writing s[k] is enough
    // to move the next evaluation.
    double s[DERIV::size] = {};
    // Both operands are rebuilt at the current s, so a step along s_k moves u and v together and
    // the difference contains the contributions of both.
    const auto evaluate = [&] { return c.op(linear(c.u0, 1.0, s), linear(c.v0, 0.5, s)); };
    // The entries are taken here, while s is still all zero, because that is the midpoint of the
    // differences below.
    const DERIV r = evaluate();
    for (int k = 0; k < DERIV::size; ++k) {
      s[k] = h;
      const double up = evaluate().value().value();
      s[k] = -h;
      const double down = evaluate().value().value();
      // Without this reset the following directions would be differenced around a point shifted by
      // h = 1e-5, an error that can exceed the tolerance of 1e-8.
      s[k] = 0.0;
      // The error of a central difference falls with h squared, here about 1e-10 times a third
      // derivative, and rounding adds roughly 1e-16 / 1e-5 = 1e-11. Both leave room below the
      // tolerance.
      const double difference = (up - down) / (2 * h);
      // The tolerance is relative for slopes above 1 in magnitude and stays at 1e-8 for smaller
      // ones, where a relative bound would shrink into the rounding.
      EXPECT_NEAR(r[k].value(), difference, 1e-8 * std::max(1.0, std::abs(difference)))
          << "entry " << k;
    }
  }
}

// |u| at 0 has sign 0; a power of a base of exactly 0 is pow(0, e) with every
// entry 0, whatever the exponent.
TEST_F(GradientValueTest, AbsoluteValueAndPowerAtZero) {
  DERIV_ndir = 20;
  const double s[DERIV::size] = {};
  // The value is exactly 0 but the entries are the nonzero slopes 0.3, -0.35 and so on. A result
  // entry of 0 therefore comes from the operation and not from empty input.
  const DERIV zero = linear(0.0, 1.0, s);
  // clang-format off
  const struct {
    const char* name;
    // Exponent 1 shows the rule best: the ordinary derivative 1 * u_k would give 0.3 at entry 0,
    // while 0 is expected. For exponent -1 the value is infinite and the entries are still 0.
    DERIV result;
    double value;
  } cases[] = {
      {.name = "abs",        .result = fabs(zero),      .value = 0.0},
      {.name = "power 0",    .result = pow(zero, 0.0),  .value = 1.0},
      {.name = "power 1",    .result = pow(zero, 1.0),  .value = 0.0},
      {.name = "power 2.5",  .result = pow(zero, 2.5),  .value = 0.0},
      {.name = "power -1",   .result = pow(zero, -1.0), .value = std::numeric_limits<double>::infinity()},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Exact comparison also serves the infinite row, where a tolerance check would have to form
    // infinity minus infinity.
    EXPECT_EQ(c.result.value().value(), c.value);
    for (int k = 0; k < DERIV::size; ++k)
      EXPECT_EQ(c.result[k].value(), 0.0) << "entry " << k;
  }
}

// One direction count serves values of 20 and of 2 entries: an operation on
// values with fewer entries than the count raises instead of reaching past
// them.
TEST_F(GradientValueTest, DirectionsBeyondTheEntriesRaise) {
  using Pure = GradientValue<2>;
  DERIV_ndir = 20;
  // Both values are built with the count already at 20 and outside the try block below, so
  // construction itself must not raise.
  const Pure u(1.5);
  const Pure v(0.5);
  // clang-format off
  const struct {
    const char* name;
    // The function the message has to name, which need not be the one written in the row: u + v is
    // expected to report operator+=.
    const char* function;
    // The call is deferred, so that it runs inside the try block and not while the table is built.
    std::function<void()> op;
  } cases[] = {
      {.name = "sum",      .function = "GradientValue::operator+=", .op = [&] { (void)(u + v); }},
      {.name = "quotient", .function = "GradientValue::operator/",  .op = [&] { (void)(2.0 / u); }},
      {.name = "negation", .function = "GradientValue::operator-",  .op = [&] { (void)(-u); }},
      {.name = "ln",       .function = "log(GradientValue)",        .op = [&] { (void)log(u); }},
      {.name = "cosh",     .function = "cosh(GradientValue)",       .op = [&] { (void)cosh(u); }},
      {.name = "abs",      .function = "fabs(GradientValue)",       .op = [&] { (void)fabs(u); }},
      {.name = "power",    .function = "pow(GradientValue)",        .op = [&] { (void)pow(u, 2.0); }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.op();
      // This failure is non-fatal, so the remaining operations are still checked.
      ADD_FAILURE() << "no error";
    } catch (const ErrorRunTime& e) {
      EXPECT_NE(e.message().find(c.function), std::string::npos) << e.message();
      // The message must carry the offending count as well as its name; the 20 here follows the
      // assignment at the top of the test.
      EXPECT_NE(e.message().find("DERIV_ndir (20)"), std::string::npos) << e.message();
    }
  }
  // A count equal to the number of entries is the largest allowed one: the same values that raised
  // before now multiply. Both are constants, so entry 0 is 1.5 * 0 + 0.5 * 0 = 0.
  DERIV_ndir = 2;
  EXPECT_EQ((u * v)[0].value(), 0.0);
}

// With two directions in force, entries 2..19 take no part: a not-a-number
// there reaches no computed entry, and an in-place operation leaves them as
// they were.
TEST_F(GradientValueTest, EntriesBeyondTheCountAreNeitherReadNorWritten) {
  DERIV_ndir = 2;
  // Not-a-number spreads through sums and products, so a single stray read that feeds entry 0 or 1
  // makes the finiteness check fail.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  DERIV u(1.5);
  u[0] = 1.0;
  u[1] = 2.0;
  for (int k = 2; k < DERIV::size; ++k)
    u[k] = nan;
  DERIV target(0.5);
  target[0] = 3.0;
  for (int k = 2; k < DERIV::size; ++k)
    target[k] = 7.0;

  // Entry 0 becomes 3.0 * 1.5 + 0.5 * 1.0 = 5.0. An update running over all entries would turn the
  // 7.0 markers into not-a-number.
  target *= u;
  // The chain passes through several temporaries. Whatever they hold beyond the count must not be
  // added to target.
  target += log(u) * pow(u, 2.0) / cosh(u);
  for (int k = 0; k < 2; ++k)
    EXPECT_TRUE(std::isfinite(target[k].value())) << "entry " << k;
  // The markers are compared exactly, since an entry that is not written keeps its bits.
  for (int k = 2; k < DERIV::size; ++k)
    EXPECT_EQ(target[k].value(), 7.0) << "entry " << k;
}

// A negative argument selects the full 20 directions, whereas 0 is taken literally and switches
// them all off, so 0 cannot be used to ask for the default.
TEST_F(GradientValueTest, SetDerivDirections) {
  const struct {
    int argument;
    int directions;
  } cases[] = {{-1, 20}, {2, 2}, {20, 20}, {0, 0}};
  for (const auto& c : cases) {
    setDerivDirections(c.argument);
    EXPECT_EQ(DERIV_ndir, c.directions) << c.argument;
  }
}

} // namespace
