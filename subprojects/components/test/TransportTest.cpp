/*
 * Checks conductivities, viscosities, surface tension and two diffusion coefficients. A table of
 * routes, each with its call and unit, is combined with a table of temperature bounds per
 * component, so one loop can test that value and slope stay continuous where a correlation hands
 * over to its continuation. Further tests pin the form of single continuations: a power law, a
 * straight line, an exponential and a constant. The diffusion coefficients are compared with their
 * formulas written out and with the ratios these imply.
 */
#include "Support.h"

#include "vurex/components/Diffusivity.h"

#include <cmath>

namespace {

using Transport = KernelComponents;

struct Route {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything. Calls that
  // also need a pressure fix it themselves, as muv does with 1e5 Pa.
  Value (*f)(const ComponentGeneric&, double);
  const char* unit;
};

// clang-format off
const Route routes[] = {
    {"kl",    [](const ComponentGeneric& c, double t) { return c.kl(kelvin(t)); },                 "W/(m*K)"},
    {"kv",    [](const ComponentGeneric& c, double t) { return c.kv(kelvin(t)); },                 "W/(m*K)"},
    {"mul",   [](const ComponentGeneric& c, double t) { return c.mul(kelvin(t)); },                "Pa*s"},
    {"muv",   [](const ComponentGeneric& c, double t) { return c.muv(kelvin(t), pascal(1e5)); }, "Pa*s"},
    {"sigma", [](const ComponentGeneric& c, double t) { return c.sigma(kelvin(t)); },              "N/m"},
};
// clang-format on

// The bounds of each component's transport sets (Tmin, Tmax), in the order of `routes`.
const struct {
  const char* name;
  // Indexed by route, then by side: 0 for Tmin and 1 for Tmax. The test below treats route 4 as
  // surface tension, so reordering the routes means changing these columns and that number too.
  double bounds[5][2];
} ranges[] = {
    // clang-format off
    //        kl                 kv                  mul                muv                 sigma
    {"CO2", {{216.58, 300},    {194.67, 1500},    {216.58, 303.15}, {194.67, 1500},    {216.58, 304.21}}},
    {"CH4", {{90.69,  180},    {90.69,  1000},    {90.69,  188},    {90.69,  1000},    {90.69,  190.56}}},
    {"H2O", {{273.16, 633.15}, {273.16, 1073.15}, {273.16, 646.15}, {273.16, 1073.15}, {273.16, 647.13}}},
    {"N2",  {{63.15,  124},    {63.15,  2000},    {63.15,  124},    {63.15,  1970},    {63.15,  126.2}}},
    {"O2",  {{60,     150},    {80,     2000},    {54.36,  150},    {54.35,  1500},    {54.35,  154.58}}},
    // clang-format on
};

TEST_F(Transport, ContinuousValueAndSlopeAtTheBounds) {
  for (const auto& r : ranges) {
    const ComponentGeneric& c = component(r.name);
    for (int k = 0; k < 5; ++k) {
      const Route& route = routes[k];
      // checkuom also verifies the unit at each evaluation.
      const auto f = [&](double t) { return route.f(c, t).checkuom(route.unit); };
      for (int side = 0; side < 2; ++side) {
        const double b = r.bounds[k][side];
        if (k == 4 && side == 1) continue; // surface tension is held above Tmax
        // The step scales with the bound, 0.03 K at 300 K. Each one-sided difference then stays
        // within a single branch, and the curvature over the step is covered by the 0.2 %
        // tolerance on the slopes.
        const double h = 1e-4 * b;
        const double left = (f(b) - f(b - h)) / h;
        const double right = (f(b + h) - f(b)) / h;
        EXPECT_NEAR(f(b - 1e-9), f(b + 1e-9), 1e-7 * std::abs(f(b)))
            << r.name << " " << route.name << " at " << b;
        EXPECT_NEAR(left, right, 2e-3 * std::abs(left) + 1e-12)
            << r.name << " " << route.name << " at " << b;
      }
      // Positive far outside the ranges (surface tension: up to Tmax).
      for (double t : {0.5 * r.bounds[k][0], 1.5 * r.bounds[k][1]}) {
        if (k == 4 && t > r.bounds[k][1]) continue;
        // For the liquid conductivity of CO2 this means 108.29 K and 450 K.
        EXPECT_GT(f(t), 0.0) << r.name << " " << route.name << " at " << t;
      }
    }
  }
}

TEST_F(Transport, CarbonDioxideLiquidConductivity) {
  const ComponentGeneric& co2 = component("CO2");
  const auto kl = [&](double t) { return co2.kl(kelvin(t)).value(); };
  EXPECT_NEAR(kl(250), 0.4406 - 0.0012175 * 250, 1e-15);
  // Above 300 K the slope is negative: power law, positive.
  const double f0 = 0.4406 - 0.0012175 * 300;
  const double f1 = -0.0012175;
  // The exponent 300 f1 / f0, about -4.85, makes the slope at 300 K equal to f1, so the curves
  // join smoothly. At 400 K this gives about 0.019, where the straight line would already be
  // negative, at -0.046.
  EXPECT_NEAR(kl(400), f0 * std::pow(400.0 / 300, 300 * f1 / f0), 1e-15);
  EXPECT_GT(kl(3000), 0.0);
  // Below 216.58 K it rises linearly.
  EXPECT_NEAR(kl(150), 0.4406 - 0.0012175 * 150, 1e-12);
}

TEST_F(Transport, PositiveSlopeContinuesExponentiallyBelowTmin) {
  // kv of N2 rises with T: below 63.15 K it decays but never reaches zero.
  const ComponentGeneric& n2 = component("N2");
  const double at = n2.kv(kelvin(63.15)).value();
  const double h = 1e-4;
  // The slope is estimated by a forward difference just inside the range, which is why the check
  // below allows 1e-3 of the value at the bound.
  const double slope = (n2.kv(kelvin(63.15 + h)).value() - at) / h;
  for (double t : {50.0, 20.0, 1.0}) {
    // Dividing by the value at the bound gives the exponential the same slope there as the
    // correlation.
    EXPECT_NEAR(n2.kv(kelvin(t)).value(), at * std::exp(slope * (t - 63.15) / at), 1e-3 * at);
    EXPECT_GT(n2.kv(kelvin(t)).value(), 0.0);
  }
}

TEST_F(Transport, SurfaceTensionAboveTmax) {
  for (const char* name : {"CO2", "H2O", "N2", "O2"}) { // Tmax is the critical temperature
    EXPECT_EQ(component(name).sigma(kelvin(800)).value(), 0.0) << name;
  }
  const ComponentGeneric& ch4 = component("CH4"); // Tmax 190.56 below Tc 190.564
  // Held constant at its Tmax value, hence the exact comparison.
  EXPECT_EQ(ch4.sigma(kelvin(300)).value(), ch4.sigma(kelvin(190.56)).value());
  EXPECT_GT(ch4.sigma(kelvin(300)).value(), 0.0);
  EXPECT_NEAR(component("H2O").sigma(kelvin(298.15)).value(), 0.072, 0.001);
}

TEST_F(Transport, ErrorsNameTheRoute) {
  try {
    component("H2O").kl(pascal(300));
    // Reached just when the pressure is accepted as a temperature.
    FAIL();
  } catch (ErrorUnit& e) {
    EXPECT_NE(e.message().find("Called from function: RouteTransportDippr::kl\n"),
              std::string::npos);
  }
}

TEST_F(Transport, DiffusionCoefficients) {
  const ComponentGeneric& n2 = component("N2");
  // Molar mass and diffusion volume of the second gas; those of N2, 28.01344 and 17.9, come from
  // the component.
  const Value mw(31.99886, "kg/kmol");
  const Value vol(16.6);
  const auto fuller = [&](double t, double p) {
    return diffusivityFuller(n2, kelvin(t), pascal(p), mw, vol).checkuom("m2/s");
  };
  const double expected = 0.01013 * std::pow(300.0, 1.75) * std::sqrt(1 / 28.01344 + 1 / 31.99886) /
                          (1e5 * std::pow(std::cbrt(17.9) + std::cbrt(16.6), 2));
  EXPECT_NEAR(fuller(300, 1e5), expected, 1e-12 * expected);
  EXPECT_NEAR(fuller(300, 1e5), 2.1e-5, 0.1e-5); // N2 in O2, textbook order of magnitude
  EXPECT_NEAR(fuller(600, 1e5) / fuller(300, 1e5), std::pow(2.0, 1.75), 1e-12);
  // Four times the pressure gives a quarter of the coefficient.
  EXPECT_NEAR(fuller(300, 4e5) / fuller(300, 1e5), 0.25, 1e-12);

  const ComponentGeneric& co2 = component("CO2");
  const auto wilkeChang = [&](double t) {
    return diffusivityWilkeChang(co2, kelvin(t)).checkuom("m2/s");
  };
  const double muWater =
      std::exp(-11.1593773 + 1304.88521 / 298.15 - 276603.71 / (298.15 * 298.15) +
               76139086.2 / (298.15 * 298.15 * 298.15));
  // The viscosity of water at 298.15 K is checked on its own first, so that an error in it is not
  // mistaken for one in the diffusion coefficient.
  EXPECT_NEAR(muWater, 8.924e-4, 0.001e-4);
  EXPECT_NEAR(wilkeChang(298.15),
              1.1728e-16 * 298.15 * std::sqrt(46.83978) / (muWater * std::pow(0.0350189, 0.6)),
              1e-22);
  // The ratio is just 330/300, so the viscosity in the formula stays the same at both temperatures
  // instead of following T.
  EXPECT_NEAR(wilkeChang(330) / wilkeChang(300), 1.1, 1e-12);
}

} // namespace
