/*
 * Tests the two containers of correlation coefficients. Parameters is checked for its scaling, its
 * non-zero test, its polynomial in ln x and the values it refuses. ParameterBkk is checked through
 * thermodynamic identities that link its functions, through its table of values at the range
 * bounds, and through its range checks. Failed range and value checks end the process, hence the
 * death tests, while a bad logarithm argument throws.
 */
#include "vurex/components/Parameters.h"
#include "vurex/components/ParameterBkk.h"

#include "Support.h"

#include <cmath>

namespace {

TEST(Parameters, HenryFormStoresTheFirstValueOverHundred) {
  const Parameters co2(0.036, 2200);
  EXPECT_DOUBLE_EQ(co2[0], 0.00036);
  EXPECT_EQ(co2[1], 2200);
  EXPECT_EQ(co2.size(), 2);

  // One non-zero value is enough to make a set non-zero, and force makes even an all-zero set
  // count as such.
  const struct {
    Parameters set;
    bool force;
    bool nonZero;
  } cases[] = {
      // clang-format off
      {Parameters(0.0, 0.0),   false, false},
      {Parameters(),           false, false},
      {Parameters(0.0, 0.0),   true,  true},
      {Parameters(0.036, 0.0), false, true},
      {Parameters(0.0, 1300),  false, true},
      // clang-format on
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.set.isNonZero(c.force), c.nonZero);
}

TEST(Parameters, PolynomialLn) {
  const Parameters twoThree = Parameters::polynomial({2, 3});
  // At x = e the logarithm is 1, so the result is 2 + 3 * 1 = 5.
  EXPECT_DOUBLE_EQ(twoThree.polynomialLn(std::exp(1.0)), 5.0);
  EXPECT_DOUBLE_EQ(twoThree.polynomialLn(Value(std::exp(1.0))).value(), 5.0);
  const Parameters six(1.5, 2, 3, 4, 5, 6);
  // ln 1 = 0 leaves just the constant term, so the comparison can be exact.
  EXPECT_EQ(six.polynomialLn(1.0), 1.5);
  EXPECT_EQ(Parameters::polynomial({7}).polynomialLn(123.0), 7.0);
  // sum c_i L^i at L = ln 10
  const double L = std::log(10.0);
  // The same sum in nested form, with the coefficients 1.5 and 2 to 6.
  const double expected = 1.5 + L * (2 + L * (3 + L * (4 + L * (5 + L * 6))));
  EXPECT_NEAR(six.polynomialLn(10.0), expected, 1e-12 * expected);

  // The value overload carries derivatives: d/dx sum c_i (ln x)^i.
  const auto [v, d] = automatic(
      [&](const Value& T) { return six.polynomialLn(Value(T.scalar(), adimensionalUnits)); }, 10.0);
  EXPECT_NEAR(v, expected, 1e-12 * expected);
  // Derivative with respect to L: the factors are 1*2, 2*3, 3*4, 4*5 and 5*6. Dividing by x = 10
  // below applies the chain rule, as dL/dx = 1/x.
  const double dL = 2 + L * (6 + L * (12 + L * (20 + L * 30)));
  EXPECT_NEAR(d, dL / 10.0, 1e-12 * dL);

  // Outside the logarithm's domain both overloads end with an error.
  for (double x : {0.0, -12.5, std::nan("")}) {
    SCOPED_TRACE(x);
    EXPECT_THROW(six.polynomialLn(x), ErrorRunTime);
    EXPECT_THROW(six.polynomialLn(Value(x)), ErrorRunTime);
  }
}

TEST(ParametersDeathTest, CorrelationFormChecksItsValues) {
  // The expected text is a regular expression, so the brackets of the index are escaped.
  EXPECT_DEATH(Parameters(1, 2, 3, 4, 5, 0, 100), "v_\\[5\\] != 0.0");
  EXPECT_DEATH(Parameters(1, 2, 3, 4, 5, 10, 0), "v_\\[6\\] != 0.0");
  // The limit is exclusive: 1e34 itself is refused.
  EXPECT_DEATH(Parameters(1e34, 2, 3, 4, 5, 10, 100), "elem < 1E34");
}

TEST(ParameterBkk, FunctionsAreConsistent) {
  const ParameterBkk bkk(200, 2000, -1e5, 50, -30, 1e-3, -2e-7, 3e-11, 4e5, -2e6);
  for (double x : {250.0, 600.0, 1500.0}) {
    const GenericActive<double> X(x);
    const double G = bkk.evaluate(ParameterBkk::gibbs, X).value();
    const double H = bkk.evaluate(ParameterBkk::enthalpy, X).value();
    const double S = bkk.evaluate(ParameterBkk::entropy, X).value();
    const double Cp = bkk.evaluate(ParameterBkk::heatCapacity, X).value();
    // G = H - T S must hold at each temperature.
    EXPECT_NEAR(H - x * S, G, 1e-9 * std::abs(G)) << x;
    const auto h = [&](double y) { return bkk.evaluate(1, GenericActive<double>(y)).value(); };
    const auto g = [&](double y) { return bkk.evaluate(3, GenericActive<double>(y)).value(); };
    // Cp is the slope of H, and below S is minus the slope of G.
    EXPECT_NEAR(centralDifference(h, x, 1e-2), Cp, 1e-6 * std::abs(Cp)) << x;
    EXPECT_NEAR(-centralDifference(g, x, 1e-2), S, 1e-6 * std::abs(S)) << x;
    EXPECT_EQ(bkk.evaluate(4, X).value(), 0.0);
  }
  // In both checks the table position is twice the function number, plus one for the upper bound:
  // 2*1 + 0 = 2 and 2*3 + 1 = 7.
  EXPECT_EQ(bkk.boundValues()[2], bkk.evaluate(1, GenericActive<double>(200)).value());
  EXPECT_EQ(bkk.boundValues()[7], bkk.evaluate(3, GenericActive<double>(2000)).value());

  // The scalar's derivatives flow through.
  pushActiveState(1);
  GenericActive<double> x(600.0);
  // The seed must be set inside the pushed state and before evaluating. The derivative of the
  // enthalpy then has to equal the heat capacity, function 0.
  x.seed(0);
  const double carried = bkk.evaluate(ParameterBkk::enthalpy, x).derivative(0);
  x.unseed(0);
  popActiveState();
  EXPECT_NEAR(carried, bkk.evaluate(0, GenericActive<double>(600.0)).value(),
              1e-9 * std::abs(carried));
}

TEST(ParameterBkk, EqualBoundsKeepAZeroTable) {
  const ParameterBkk flat(300, 300, 1, 2, 3, 4, 5, 6, 7, 8);
  for (double v : flat.boundValues())
    EXPECT_EQ(v, 0.0);
  for (double v : parameterBkkDefault.boundValues())
    EXPECT_EQ(v, 0.0);
  // 5000 is still accepted as upper bound; the test below shows 5000.5 refused.
  EXPECT_EQ(ParameterBkk(1, 5000, 0, 0, 0, 0, 0, 0, 0, 0).xmax(), 5000.0);
}

TEST(ParameterBkkDeathTest, RangeIsChecked) {
  EXPECT_DEATH(ParameterBkk(0, 5000.5, 0, 0, 0, 0, 0, 0, 0, 0), "xmax <= 5000.0");
  EXPECT_DEATH(ParameterBkk(10, 5, 0, 0, 0, 0, 0, 0, 0, 0), "xmin <= xmax");
  EXPECT_DEATH(ParameterBkk(-1, 5, 0, 0, 0, 0, 0, 0, 0, 0), "xmin >= 0.0");
  const ParameterBkk bkk(200, 300, 1, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_DEATH(bkk.evaluate(1, GenericActive<double>(301)), "xmax_");
  EXPECT_DEATH(bkk.evaluate(1, GenericActive<double>(199)), "xmin_");
}

} // namespace
