// Wilson's estimate of a pure component's saturation temperature, the
// start of the search on its phase models: below its critical pressure the
// temperature at which Wilson's K value,
//   K = (Pc / P) exp(5.373 (1 + omega) (1 - Tc / T)),
// written here from the correlation, is 1; at and above it the critical
// temperature.

#include "../src/ModelSaturation.h"

#include "vurex/components/PureComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

double wilsonK(const ComponentGeneric& c, double T, double P) {
  const double Tc = c.Tc().value();
  return c.Pc().value() / P * std::exp(5.373 * (1.0 + c.omega().value()) * (1.0 - Tc / T));
}

TEST(WilsonSaturation, WilsonsKValueIsOneBelowTheCriticalPressure) {
  const purecomps::water water("water");
  const purecomps::CO2 co2("carbon dioxide", false);
  const struct {
    const ComponentGeneric* component;
    double P; // Pa
  } rows[] = {{&water, 0.02e5}, {&water, 1e5}, {&water, 100e5}, {&water, 220.55e5},
              {&water, 300e5},  {&co2, 20e5},  {&co2, 73.83e5}, {&co2, 100e5}};
  for (const auto& row : rows) {
    const ComponentGeneric& c = *row.component;
    SCOPED_TRACE(c.name() + " at " + std::to_string(row.P) + " Pa");
    const double T = Vurex::Streams::wilsonSaturationTemperature(c, row.P);
    if (row.P >= c.Pc().value()) {
      EXPECT_EQ(T, c.Tc().value());
    } else {
      EXPECT_LT(T, c.Tc().value());
      EXPECT_NEAR(wilsonK(c, T, row.P), 1.0, 1e-12);
    }
  }
}

} // namespace
