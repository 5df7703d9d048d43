#include "Support.h"

#include "vurex/components/RouteVolumeLiquidWater.h"

namespace {

// Runs f with the given global verbosity and returns what it printed.
template <class F>
std::string printed(int global, F f) {
  const int saved = globalVerbosity;
  globalVerbosity = global;
  testing::internal::CaptureStdout();
  f();
  globalVerbosity = saved;
  return testing::internal::GetCapturedStdout();
}

TEST(Trace, RoutesAreTenLevelsQuieterThanComponents) {
  purecomps::CO2 co2("CO2", true);
  const struct {
    int global, own;
    bool route, component;
  } cases[] = {
      {2, 0, false, false}, {7, 0, false, true}, {11, 0, false, true},
      {12, 0, true, true},  {2, 10, true, true}, {-5, 10, false, false},
  };
  for (const auto& c : cases) {
    co2.setVerbosity(c.own);
    const std::string route = printed(c.global, [&] { co2.rhol(kelvin(250), pascal(1e5)); });
    const std::string component = printed(c.global, [&] { co2.kvli(kelvin(250), pascal(1e5)); });
    EXPECT_EQ(route.find("RouteVolumeLiquidDippr::rhol ** Entered T = 250 K TT = 250 [216.58, "
                         "304.21]\n") != std::string::npos,
              c.route)
        << c.global << " " << c.own << ": " << route;
    EXPECT_EQ(component.find("ComponentDippr::kvli *** Entered\n") != std::string::npos,
              c.component)
        << c.global << " " << c.own << ": " << component;
  }
}

TEST(Trace, WaterDensityHasItsOwnVerbosity) {
  purecomps::water water("H2O");
  water.setVerbosity(-100); // the component's, not the owned density route's
  EXPECT_EQ(printed(3, [&] { water.rhol(kelvin(298.15), pascal(101325)); }),
            "RouteVolumeLiquidWater::rhol *** Entered with T = 298.15 K P = 101325 m^-1 kg s^-2\n");
  EXPECT_EQ(printed(2, [&] { water.rhol(kelvin(298.15), pascal(101325)); }), "");
}

} // namespace
