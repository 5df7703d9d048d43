/*
 * Checks four molar density models against reference values, closed-form expressions and their own
 * behaviour at range limits. Each test builds its model directly, without a flowsheet, and shares
 * no state with the others. Besides values, the tests cover continuity where a correlation changes
 * form and, for the models that return derivatives, that these agree with the density or pressure
 * given.
 */
#include "Support.h"

#include "vurex/components/RouteVolumeLiquidDippr.h"
#include "vurex/components/RouteVolumeLiquidWater.h"
#include "vurex/components/RouteVolumeSolidDummy.h"
#include "vurex/components/RouteVolumeVaporIdeal.h"

#include <cmath>

namespace {

TEST(WaterDensity, TabledStates) {
  const RouteVolumeLiquidWater water(nullptr);
  const struct {
    double T, P, rho;
  } cases[] = {
      {298.15, 101325, 55.368},
      {373.15, 101325, 53.176},
      {298.15, 2e8, 60.741},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(water.rhol(kelvin(c.T), pascal(c.P)).checkuom("kmol/m3"), c.rho, 5e-4)
        << c.T << " " << c.P;
  }
}

TEST(WaterDensity, ContinuousWhereTheFormChanges) {
  const RouteVolumeLiquidWater water(nullptr);
  const auto rho = [&](double T, double P) { return water.rhol(kelvin(T), pascal(P)).value(); };
  // The largest double below 1e8, so the two calls take different pressure forms at practically
  // the same pressure.
  const double below = std::nextafter(1e8, 0.0);
  for (double T : {250.0, 300.0, 500.0, 700.0, 1100.0}) {
    // Both pressure forms give the low-pressure density at 1e8 Pa.
    EXPECT_NEAR(rho(T, below), rho(T, 1e8), 1e-9) << T;
  }
  for (double P : {1e5, 1e7, 3e7, 2e8}) {
    for (double T : {273.16, 330.0, 450.0, 647.0, 1015.0}) {
      // The doubles on either side of T straddle a possible temperature limit, so a jump between
      // forms would exceed 1e-9.
      EXPECT_NEAR(rho(std::nextafter(T, 0.0), P), rho(std::nextafter(T, 2000.0), P), 1e-9)
          << T << " " << P;
    }
    // Below 273.16 K the base density is held; only the linear part of the
    // compressibility term still moves.
    const double moved = P < 1e8 ? 0.0065181245 * 60 * (1 - P / 1e8) : 0.0;
    // At 1e5 Pa the expected change is 0.0065181245 * 60 * 0.999 = 0.3907; at 2e8 Pa it is 0.
    EXPECT_NEAR(rho(200, P) - rho(260, P), moved, 1e-9) << P;
  }
  // Above 647 K below 2.21e7 Pa the compressibility term is held at 647 K.
  const double atHeld = rho(700, 1e6) - rho(700, 1e5);
  // Subtracting two pressures at one temperature cancels the base density, leaving only the
  // compressibility term to compare.
  EXPECT_NEAR(atHeld, rho(800, 1e6) - rho(800, 1e5), 1e-12);
  EXPECT_NEAR(atHeld, rho(647, 1e6) - rho(647, 1e5), 1e-12);
}

TEST(DipprLiquidDensity, HeldOutsideItsRange) {
  const RouteVolumeLiquidDippr co2(nullptr,
                                   Parameters(2.768, 0.26212, 304.21, 0.2908, 0, 216.58, 304.21));
  const auto rho = [&](double T, double* d) { return co2.rhol(kelvin(T), pascal(1e5), d).value(); };
  double d = 1;
  EXPECT_NEAR(rho(250, &d), 23.76, 0.005);
  EXPECT_LT(d, 0.0);
  const double atMin = 2.768 / std::pow(0.26212, 1 + std::pow(1 - 216.58 / 304.21, 0.2908));
  // At 304.21 K the inner power is 0, so the exponent falls to 1: about 10.56.
  const double atMax = 2.768 / 0.26212;
  const struct {
    double T, rho;
  } cases[] = {
      // clang-format off
      {216.58, atMin},
      {150,    atMin},
      {304.21, atMax},
      {400,    atMax},
      // clang-format on
  };
  for (const auto& c : cases) {
    // Starting from 1 proves that the call itself writes the zero derivative.
    d = 1;
    EXPECT_DOUBLE_EQ(rho(c.T, &d), c.rho) << c.T;
    EXPECT_EQ(d, 0.0) << c.T;
  }
  // With a third parameter of 0 the first is the density itself, not 12.5 / 0.3.
  const RouteVolumeLiquidDippr constant(nullptr, Parameters(12.5, 0.3, 0, 0.3, 0, 100, 200));
  for (double T : {50.0, 150.0, 250.0}) {
    d = 1;
    EXPECT_EQ(constant.rhol(kelvin(T), pascal(1e5), &d).value(), 12.5);
    EXPECT_EQ(d, 0.0);
  }
}

TEST(IdealVapour, DensityAndPressure) {
  const purecomps::N2 n2("N2", false);
  double dT = 0, dP = 0;
  // Pressure equal to R T makes the density exactly 1, so the derivatives reduce to -1/T and 1/P.
  const Value rho = n2.rhov(kelvin(300), pascal(8314.4 * 300), &dT, &dP);
  EXPECT_DOUBLE_EQ(rho.checkuom("kmol/m3"), 1.0);
  EXPECT_DOUBLE_EQ(dT, -1.0 / 300);
  EXPECT_DOUBLE_EQ(dP, 1.0 / (8314.4 * 300));

  double dpdrho = 0, dpdt = 0;
  EXPECT_DOUBLE_EQ(n2.pv(2.0, 300, &dpdrho, &dpdt), 2 * 8314.4 * 300);
  EXPECT_DOUBLE_EQ(dpdrho, 8314.4 * 300);
  EXPECT_DOUBLE_EQ(dpdt, 2 * 8314.4);
  // The molar volume is floored at 1e-6 m3/kmol.
  EXPECT_DOUBLE_EQ(n2.pv(2e6, 300, &dpdrho, &dpdt), 8314.4 * 300 * 1e6);
  // A density of 2e6 means a volume of 5e-7, below the floor, so pressure stops responding to
  // density.
  EXPECT_EQ(dpdrho, 0.0);
}

TEST(SolidDummy, FixedDensity) {
  const RouteVolumeSolidDummy solid;
  EXPECT_NEAR(solid.rhos().checkuom("kmol/m3"), 55.5556, 1e-4);
  EXPECT_EQ(solid.rhos(kelvin(300), pascal(1e5)).value(), solid.rhos().value());
}

} // namespace
