// A flash drum whose outlet follows an equation of state (cubic, PC-SAFT,
// GERG-2004): its first simultaneous pass writes the outlet's flash
// residuals, reduced densities included, before anything has estimated the
// outlet.

#include "FlashDrumTestSupport.h"

#include "vurex/phases/PcsaftParameters.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/units/FlashDrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace unittest;
using Phase::PcsaftParameters;

// PC-SAFT parameters of the kernel's components (CO2, CH4, H2O, N2, O2),
// water without its association terms.
class FlashDrumEosOutletTest : public UnitTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first and torn down last, so the parameters exist only within its
    // lifetime.
    UnitTest::SetUp();
    struct Parameters {
      double m, sigma, epsk;
    };
    // The rows are in the order of the kernel's components, since the position in this table is
    // the index the parameters are stored under.
    const Parameters kernel[] = {{2.0729, 2.7852, 169.21},
                                 {1.0, 3.7039, 150.03},
                                 {1.0656, 3.0007, 366.51},
                                 {1.2053, 3.3130, 90.96},
                                 {1.1217, 3.2098, 114.96}};
    int i = 0;
    for (const Parameters& p : kernel) {
      PcsaftParameters::m[i] = p.m;
      PcsaftParameters::sigma[i] = p.sigma;
      PcsaftParameters::epsk[i] = p.epsk;
      ++i;
    }
    PcsaftParameters::resize(i);
  }
  void TearDown() override {
    // The parameters are static and would outlive the test, so they are cleared for whatever runs
    // next in this program. The loop reads NC and therefore has to come before the resize to 0.
    for (int i = 0; i < PcsaftParameters::NC; ++i)
      PcsaftParameters::m[i] = PcsaftParameters::sigma[i] = PcsaftParameters::epsk[i] = 0.0;
    PcsaftParameters::resize(0);
    UnitTest::TearDown();
  }
};

const std::vector<double>& leanGas() {
  // Static, because the rows of the test keep references to the vector. The gas is dry, with 0 for
  // water, and serves the vapour and solid-vapour outlets.
  static const std::vector<double> z{0.05, 0.85, 0.0, 0.08, 0.02};
  return z;
}

const std::vector<double>& water() {
  // Pure water, which is liquid at the 300 K and 1e5 Pa of the rows that use it.
  static const std::vector<double> z{0.0, 0.0, 1.0, 0.0, 0.0};
  return z;
}

TEST_F(FlashDrumEosOutletTest, FirstSimultaneousPassWritesFiniteResidualsBeforeAnyEstimate) {
  struct Row {
    const char* type;
    const std::vector<double>& z;
    double T; // K, of the feed and the drum
    double P; // Pa
  };
  // clang-format off
  const Row rows[] = {
      {.type = "StreamPengRobinsonVapor",                 .z = leanGas(), .T = 320.0, .P = 1e5},
      {.type = "StreamPengRobinsonLiquid",                .z = water(),   .T = 300.0, .P = 1e5},
      {.type = "StreamPengRobinsonLiquidVapor",           .z = wetGas(),  .T = 330.0, .P = 5e5},
      {.type = "StreamKwongRedlichSoaveVapor",            .z = leanGas(), .T = 320.0, .P = 1e5},
      {.type = "StreamKwongRedlichSoaveLiquid",           .z = water(),   .T = 300.0, .P = 1e5},
      {.type = "StreamKwongRedlichSoaveLiquidVapor",      .z = wetGas(),  .T = 330.0, .P = 5e5},
      {.type = "StreamKwongRedlichSoaveSolidVapor",       .z = leanGas(), .T = 320.0, .P = 1e5},
      {.type = "StreamKwongRedlichSoaveLiquidSolidVapor", .z = wetGas(),  .T = 330.0, .P = 5e5},
      {.type = "StreamPcsaftVapor",                       .z = leanGas(), .T = 320.0, .P = 1e5},
      {.type = "StreamPcsaftLiquid",                      .z = water(),   .T = 300.0, .P = 1e5},
      {.type = "StreamPcsaftLiquidVapor",                 .z = wetGas(),  .T = 330.0, .P = 5e5},
      {.type = "StreamGerg2004Vapor",                     .z = leanGas(), .T = 320.0, .P = 1e5},
      {.type = "StreamGerg2004Liquid",                    .z = water(),   .T = 300.0, .P = 1e5},
      {.type = "StreamGerg2004LiquidVapor",               .z = wetGas(),  .T = 330.0, .P = 5e5},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    // A new drum and outlet for each row, so that no density estimated for one type can help the
    // next.
    DrumCase<> c({{2.0, row.T, row.P}}, row.z, row.type);
    c.set("T", row.T, "K");
    c.set("P", row.P, "Pa");

    // Mode 2 without a pass in mode 1 before it: this is the situation under test, and a
    // calculation beforehand would give the outlet its estimate. A throw shows up as its message
    // in place of the fixed text.
    EXPECT_EQ(messageOf([&] { c.unit.evaluate(2, 0); }), "(nothing thrown)");
    EXPECT_GT(c.unit.residualCount(), 2u); // T, P and at least one density
    std::vector<Value> residuals(c.unit.residualCount());
    // The outlet's own residuals are written directly, into a vector as long as the unit's count.
    EXPECT_EQ(messageOf([&] { c.out.objective()->calculateResiduals(residuals, 0); }),
              "(nothing thrown)");
    for (std::size_t i = 0; i < residuals.size(); ++i) {
      SCOPED_TRACE(i);
      // A density left without a starting value would show here as an infinite or undefined
      // residual. Each residual must also be dimensionless, with all its unit exponents 0.
      EXPECT_TRUE(std::isfinite(residuals[i].value()));
      EXPECT_TRUE(residuals[i].units().isAll(0));
    }
  }
}

} // namespace
