#include "Support.h"

#include "vurex/components/RouteHeatSolidDummy.h"
#include "vurex/components/RouteHeatVaporDippr.h"
#include "vurex/test/ErrorMessage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

using Heat = KernelComponents;

TEST_F(Heat, VapourHeatCapacities) {
  const struct {
    const char* name;
    double T, cpv;
  } cases[] = {
      {"CO2", 298.15, 37243.3},
      {"H2O", 298.15, 33366},
      {"H2O", 1000, 41534},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(component(c.name).cpv(kelvin(c.T), pascal(1e5)).checkuom("J/(kmol*K)"), c.cpv,
                c.name[0] == 'C' ? 0.05 : 1.0)
        << c.name << " " << c.T;
  }
}

TEST_F(Heat, ReferenceStateIsTheFormationState) {
  for (const char* name : {"CO2", "CH4", "H2O", "N2", "O2"}) {
    const ComponentGeneric& k = component(name);
    EXPECT_EQ(k.hv(kelvin(298.15), pascal(5e6)).checkuom("J/kmol"), k.dh0().value()) << name;
    EXPECT_NEAR(k.gv(kelvin(298.15), pascal(101325)).checkuom("J/kmol"), k.dg0().value(), 1e-6)
        << name;
  }
}

TEST_F(Heat, EnthalpyAndEntropyIntegrateTheHeatCapacity) {
  for (const char* name : {"CO2", "CH4", "H2O", "N2", "O2"}) {
    const ComponentGeneric& k = component(name);
    for (double T : {150.0, 298.15, 600.0, 1400.0}) {
      const Value P = pascal(2e5);
      const double cp = k.cpv(kelvin(T), P).value();
      const auto h = [&](double t) { return k.hv(kelvin(t), P).value(); };
      const auto s = [&](double t) { return k.sv(kelvin(t), P).value(); };
      EXPECT_NEAR(centralDifference(h, T, 1e-2), cp, 1e-6 * cp) << name << " " << T;
      EXPECT_NEAR(centralDifference(s, T, 1e-2), cp / T, 1e-6 * cp / T) << name << " " << T;
    }
    // Ideal-gas entropy falls by R ln 10 for a tenfold pressure.
    const double s1 = k.sv(kelvin(400), pascal(1e5)).checkuom("J/(kmol*K)");
    const double s10 = k.sv(kelvin(400), pascal(1e6)).value();
    EXPECT_NEAR(s1 - s10, 8314.4 * std::log(10.0), 1e-6) << name;
  }
}

TEST_F(Heat, LiquidIsVapourMinusVaporisation) {
  for (const char* name : {"CO2", "CH4", "H2O", "N2", "O2"}) {
    const ComponentGeneric& k = component(name);
    for (double T : {15.0, 100.0, 280.0, 400.0}) {
      const Value Tv = kelvin(T);
      const double hv = k.hv(Tv, k.psat(Tv)).value();
      const double dhvl = k.dhvl(Tv).value();
      EXPECT_NEAR(k.hl(Tv, pascal(3e6)).checkuom("J/kmol"), hv - dhvl, 1e-6 * std::abs(hv))
          << name << " " << T;
      // The entropy is the vapour's at its saturation pressure (floored where
      // that vanishes), whatever the liquid's pressure.
      const double ps = std::max(k.psat(Tv).value(), RouteSaturation::minimumPressure);
      const double sl = k.sl(Tv, pascal(3e6)).checkuom("J/(kmol*K)");
      EXPECT_NEAR(sl, k.sv(Tv, pascal(ps)).value() - dhvl / T, 1e-9 * std::abs(dhvl))
          << name << " " << T;
      EXPECT_EQ(sl, k.sl(Tv, pascal(1e5)).value()) << name << " " << T;
      // cpl: the ideal-gas cp minus the slope of the heat of vaporisation,
      // whatever the pressure.
      double slope = 0;
      k.dhvl(Tv, &slope);
      const double cpl = k.cpl(Tv, pascal(1e5)).checkuom("J/(kmol*K)");
      EXPECT_EQ(cpl, k.cpl(Tv, pascal(5e7)).value()) << name << " " << T;
      EXPECT_NEAR(cpl, k.cpv(Tv, pascal(101325)).value() - slope, 1e-9 * std::abs(cpl));
    }
  }
}

TEST(HeatRoute, ConstantHeatCapacityWhenBIsZero) {
  const purecomps::N2 owner("N2", false);
  const RouteHeatVaporDippr flat(&owner, Parameters(30000, 0, 1000, 5000, 700, 50, 1500));
  for (double T : {100.0, 298.15, 1000.0}) {
    EXPECT_EQ(flat.cpv(kelvin(T), pascal(1e5)).value(), 30000.0);
    EXPECT_NEAR(flat.hv(kelvin(T), pascal(1e5)).value(), 30000.0 * (T - 298.15), 1e-6);
    EXPECT_NEAR(flat.sv(kelvin(T), pascal(101325)).value(), 30000.0 * std::log(T / 298.15), 1e-9);
  }
}

TEST(SolidDummy, HeatProperties) {
  const RouteHeatSolidDummy solid;
  for (double T : {1.0, 300.0, 900.0}) {
    EXPECT_DOUBLE_EQ(solid.cps(kelvin(T), pascal(1e5)).checkuom("J/(kmol*K)"), 75362.4);
    EXPECT_NEAR(solid.hs(kelvin(T), pascal(1e5)).checkuom("J/kmol"), 75362.4 * T, 1e-7 * T);
    EXPECT_NEAR(solid.ss(kelvin(T), pascal(1e5)).value(), 75362.4 * std::log(T), 1e-9);
    EXPECT_NEAR(solid.gs(kelvin(T), pascal(1e5)).value(), 75362.4 * T * (1 - std::log(T)),
                1e-6 * T);
  }
  EXPECT_EQ(solid.ss(kelvin(1), pascal(1e5)).value(), 0.0);
}

// A Newton trial point may put a temperature at 0 K or below; the routes
// that take its logarithm or divide by it refuse it with an error naming
// the route, never with a stop of the program. H2O has the ln-polynomial
// vapour route, N2 the DIPPR one.
TEST_F(Heat, RoutesRefuseTemperaturesNotAboveZero) {
  struct Row {
    const char* name;
    const char* function;
    Value (*property)(const ComponentGeneric&, const Value& T);
  };
  using K = const ComponentGeneric&;
  // clang-format off
  const Row rows[] = {
      {.name = "H2O", .function = "RouteHeatVaporVolp::hv",  .property = [](K k, const Value& T) { return k.hv(T, pascal(1e5)); }},
      {.name = "H2O", .function = "RouteHeatVaporVolp::sv",  .property = [](K k, const Value& T) { return k.sv(T, pascal(1e5)); }},
      {.name = "H2O", .function = "RouteHeatVaporVolp::cpv", .property = [](K k, const Value& T) { return k.cpv(T, pascal(1e5)); }},
      {.name = "N2",  .function = "RouteHeatVaporDippr::sv", .property = [](K k, const Value& T) { return k.sv(T, pascal(1e5)); }},
      {.name = "N2",  .function = "dippr::psat",             .property = [](K k, const Value& T) { return k.psat(T); }},
      {.name = "H2O", .function = "pdippr::psat",            .property = [](K k, const Value& T) { return k.psat(T); }},
      {.name = "N2",  .function = "RouteTransportDippr::mul", .property = [](K k, const Value& T) { return k.mul(T); }},
  };
  // clang-format on
  for (const Row& row : rows) {
    const ComponentGeneric& k = component(row.name);
    for (double T : {0.0, -12.5, std::nan("")}) {
      SCOPED_TRACE(std::string(row.function) + " at " + std::to_string(T));
      const std::string message = messageOf([&] { row.property(k, kelvin(T)); });
      EXPECT_EQ(message.rfind(std::string("Error was thrown by function: ") + row.function, 0), 0u)
          << message;
      EXPECT_NE(message.find("temperature not above 0 K"), std::string::npos) << message;
    }
    // Just above 0 K the route still evaluates.
    EXPECT_TRUE(std::isfinite(row.property(k, kelvin(1.0)).value()));
  }
}

// The ideal-gas entropy takes the logarithm of the pressure: an outlet
// pressure at or below 0 Pa (an impossible input, or a drop beyond the
// inlet pressure) is an error naming the route, never a stop.
TEST_F(Heat, EntropyRoutesRefusePressuresNotAboveZero) {
  const std::pair<const char*, const char*> routes[] = {{"H2O", "RouteHeatVaporVolp::sv"},
                                                        {"N2", "RouteHeatVaporDippr::sv"}};
  for (const auto& [name, function] : routes) {
    const ComponentGeneric& k = component(name);
    for (double P : {0.0, -2e4, std::nan("")}) {
      SCOPED_TRACE(std::string(function) + " at " + std::to_string(P));
      const std::string message = messageOf([&] { k.sv(kelvin(300.0), pascal(P)); });
      EXPECT_EQ(message.rfind(std::string("Error was thrown by function: ") + function, 0), 0u)
          << message;
      EXPECT_NE(message.find("pressure not above 0 Pa"), std::string::npos) << message;
    }
    EXPECT_TRUE(std::isfinite(k.sv(kelvin(300.0), pascal(1.0)).value()));
  }
}

} // namespace
