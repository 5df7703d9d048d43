// A flash drum whose outlet is a single-phase water stream: its first
// simultaneous pass writes the outlet's flash residuals before anything has
// estimated the outlet, and a sequential calculation then solves it on its
// phase's density root.

#include "FlashDrumTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/FlashDrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace unittest;

const std::vector<double>& pureWater() {
  static const std::vector<double> z{0.0, 0.0, 1.0, 0.0, 0.0};
  return z;
}

TEST_F(UnitTest, FlashDrumWithAWaterOutletWritesItsResidualsBeforeAnyEstimate) {
  struct Row {
    const char* type;
    double feedT; // K, at 1 bar
    double T;     // K, the drum's temperature at 1 bar
    double rho;   // kg/m3, the outlet's density
    double tolerance;
  };
  // Liquid at 320 K: the steam tables' 1.0107e-3 m3/kg. Steam at 480 K, far
  // above the 372.76 K at which 1 bar boils: the ideal gas, P M / (R T),
  // which its second virial coefficient lowers by under 1 %.
  // clang-format off
  const Row rows[] = {
      {.type = "StreamIapwsLiquid", .feedT = 300.0, .T = 320.0, .rho = 1.0 / 1.0107e-3,             .tolerance = 1e-3},
      {.type = "StreamIapwsVapor",  .feedT = 450.0, .T = 480.0, .rho = 1e5 * 18.01528 / (8314.462618 * 480.0), .tolerance = 1e-2},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    DrumCase<> c({{2.0, row.feedT, 1e5}}, pureWater(), row.type);
    c.set("T", row.T, "K");
    c.set("P", 1e5, "Pa");

    EXPECT_EQ(messageOf([&] { c.unit.evaluate(2, 0); }), "(nothing thrown)");
    EXPECT_EQ(c.unit.residualCount(), 3u); // T, P and the water's pressure
    std::vector<Value> residuals(3);
    c.out.objective()->calculateResiduals(residuals, 0);
    for (const Value& r : residuals) {
      EXPECT_TRUE(std::isfinite(r.value()));
      EXPECT_TRUE(r.units().isAll(0));
    }

    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << c.unit.errors().front();
    EXPECT_NEAR(c.out.temperature.value(), row.T, 1e-6);
    EXPECT_NEAR(c.out.pressure.value(), 1e5, 1e-6);
    EXPECT_NEAR(mdotOf(c.out), 2.0, 1e-9);
    const auto& out = *c.out.totalProperties();
    EXPECT_NEAR(out.rho.value(), row.rho, row.tolerance * row.rho);
  }
}

} // namespace
