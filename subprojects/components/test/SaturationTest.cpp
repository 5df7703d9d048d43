/*
 * Checks the vapour pressure and the heat of vaporisation inside, below and above the range of the
 * Antoine set. The expected values come partly from reference numbers and partly from relations
 * between the routes: equal value and slope at the bounds, the exponential continuation above
 * Tmax, and Clapeyron's equation, which ties the heat of vaporisation to the pressure, its slope
 * and the liquid density. The last test builds its own component without pressure data instead of
 * using the kernel's list.
 */
#include "Support.h"

#include <cmath>

namespace {

using Saturation = KernelComponents;

TEST_F(Saturation, WaterVapourPressure) {
  const ComponentGeneric& water = component("H2O");
  EXPECT_NEAR(water.psat(kelvin(373.15)).checkuom("Pa"), 101260, 1.0);
  EXPECT_NEAR(water.psat(kelvin(298.15)).value(), 3170.4, 0.05);
}

// Bounds of each Antoine set: the branches meet with equal value and slope.
TEST_F(Saturation, ContinuousAtTheBoundsOfEveryRoute) {
  const struct {
    const char* name;
    double Tmin, Tmax;
  } cases[] = {
      // clang-format off
      {"CO2", 216.58, 304.21},
      {"CH4", 90.69,  190.56},
      {"H2O", 273.16, 647.13},
      {"N2",  63.15,  126.2},
      {"O2",  54.36,  154.58},
      // clang-format on
  };
  for (const auto& c : cases) {
    const ComponentGeneric& k = component(c.name);
    for (double bound : {c.Tmin, c.Tmax}) {
      // The nearest double below the bound puts the two calls on either side of the switch, so a
      // jump cannot hide behind a step width.
      const double below = std::nextafter(bound, 0.0);
      double d1Below, d1At, d2;
      const double pBelow = k.psat(kelvin(below), &d1Below, &d2).value();
      const double pAt = k.psat(kelvin(bound), &d1At, &d2).value();
      EXPECT_NEAR(pBelow, pAt, 1e-12 * pAt) << c.name << " " << bound;
      EXPECT_NEAR(d1Below, d1At, 1e-9 * d1At) << c.name << " " << bound;
    }
  }
}

TEST_F(Saturation, AtTmaxTheContinuationIsTaken) {
  // Just above Tmax the slope is the constant-heat form psat B / T^2.
  const ComponentGeneric& water = component("H2O");
  double d1 = 0, d2 = 0;
  const double p = water.psat(kelvin(700.0), &d1, &d2).value();
  double d1Max = 0;
  const double pMax = water.psat(kelvin(647.13), &d1Max, &d2).value();
  // B follows from d(ln p)/dT = B / T^2 at Tmax. Integrating that with constant B from Tmax to 700
  // K gives the exponential expected below.
  const double B = d1Max / pMax * 647.13 * 647.13;
  EXPECT_NEAR(p, pMax * std::exp(B * (1 / 647.13 - 1 / 700.0)), 1e-9 * p);
  EXPECT_NEAR(d1, p * B / (700.0 * 700.0), 1e-9 * d1);
}

TEST_F(Saturation, LowTemperatureContinuation) {
  const ComponentGeneric& co2 = component("CO2");
  double previous = co2.psat(kelvin(216.0)).value();
  // Starting just below Tmin = 216.58 K, the pressure must keep falling with temperature yet stay
  // positive down to 11 K.
  for (double T : {200.0, 150.0, 100.0, 50.0, 20.0, 11.0}) {
    const double p = co2.psat(kelvin(T)).value();
    EXPECT_GT(p, 0.0) << T;
    EXPECT_LT(p, previous) << T;
    previous = p;
  }
  EXPECT_LT(co2.psat(kelvin(9.0)).value(), 1e-100);
  // Where the vapour pressure vanishes the heat of vaporisation is its 0 K
  // value, 2.173e7 J/kmol, without slope, and joins the Clapeyron value.
  double derT = 1;
  EXPECT_EQ(co2.dhvl(kelvin(9.0), &derT).checkuom("J/kmol"), 2.173e7);
  EXPECT_EQ(derT, 0.0);
  const double justAbove = co2.dhvl(kelvin(10.5)).value();
  EXPECT_NEAR(justAbove, 2.173e7, 0.02 * 2.173e7);
}

TEST_F(Saturation, HeatOfVaporisationIsClapeyrons) {
  const double R = 8314.4;
  for (const char* name : {"CO2", "CH4", "H2O", "N2", "O2"}) {
    const ComponentGeneric& k = component(name);
    for (double T : {100.0, 250.0, 373.15, 500.0}) {
      double p1 = 0, p2 = 0;
      const Value Tv = kelvin(T);
      const Value ps = k.psat(Tv, &p1, &p2);
      const double rhol = k.rhol(Tv, ps).value();
      // Clapeyron: T dp/dT (vv - vl), with the ideal-gas volume RT/p for the vapour and 1/rhol for
      // the liquid. The temperatures also reach the continuations, such as 100 K for water and 500
      // K for CO2.
      const double expected = T * p1 * (R * T / ps.value() - 1 / rhol);
      EXPECT_NEAR(k.dhvl(Tv).checkuom("J/kmol"), expected, 1e-9 * std::abs(expected))
          << name << " " << T;
    }
  }
  EXPECT_NEAR(component("H2O").dhvl(kelvin(373.15)).value(), 4.126e7, 0.001e7);
}

TEST(SaturationRoute, NoVapourPressureData) {
  // A zero first coefficient marks the set as having no data, even though the other coefficients
  // are filled in.
  const ComponentDippr none =
      makeDippr({.antoine = {0, -4735, 0, 0, -21.268, 0.04, 1, 216.58, 304.21}});
  // Below, inside and above the set's range of 216.58 to 304.21 K.
  for (double T : {100.0, 250.0, 400.0}) {
    // Starting from 1 shows that psat writes the zeros itself.
    double d1 = 1, d2 = 1;
    EXPECT_EQ(none.psat(kelvin(T), &d1, &d2).checkuom("Pa"), 0.0);
    EXPECT_EQ(d1, 0.0);
    EXPECT_EQ(d2, 0.0);
    EXPECT_EQ(none.dhvl(kelvin(T)).value(), 2.173e7);
  }
}

} // namespace
