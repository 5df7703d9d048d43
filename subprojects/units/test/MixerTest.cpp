// The mixer: gathering, outlet pressure and start temperature, the flash of
// the outlet, and the cases without streams.

#include "UnitTestSupport.h"

#include "vurex/units/Mixer.h"

#include <gtest/gtest.h>

namespace {

using namespace unittest;

struct MixerCase {
  TestFlowsheet fs;
  Mixer& mixer = fs.unit<Mixer>(Defaults("M1", "test mixer"));
  Stream& a = fs.stream("StreamVapor", "A");
  Stream& b = fs.stream("StreamVapor", "B");
  Stream& out = fs.stream("StreamVapor", "OUT");

  MixerCase() {
    feed(a, dryGas(), 1.0, 300.0, 2e5);
    feed(b, dryGas(), 3.0, 340.0, 1.5e5);
    TestFlowsheet::attach(mixer, a, "in");
    TestFlowsheet::attach(mixer, b, "in");
    TestFlowsheet::attach(mixer, out, "out");
  }
};

TEST_F(UnitTest, MixerGathersTheInletsAndFlashesTheOutletAtConstantEnthalpy) {
  MixerCase c;
  const double enthalpyIn = mdotOf(c.a) * hOf(c.a) + mdotOf(c.b) * hOf(c.b);
  c.mixer.go(1, 0);
  EXPECT_NEAR(quantity(c.mixer, "Tavg"), 330.0, 1e-9);
  EXPECT_NEAR(c.out.pressure.value(), 1.5e5, 1e-9);
  EXPECT_NEAR(mdotOf(c.out), 4.0, 1e-12);
  EXPECT_EQ(c.out.flashoption.value(), "PH");
  EXPECT_NEAR(mdotOf(c.out) * hOf(c.out), enthalpyIn, 1e-7 * std::abs(enthalpyIn));
  // Ideal gases of one composition: close to the mass-weighted mean.
  EXPECT_NEAR(c.out.temperature.value(), 330.0, 1.0);
  EXPECT_EQ(c.mixer.NITER.value(), c.out.niterFlash.value());
  EXPECT_EQ(c.mixer.calculations(), 1);
  EXPECT_TRUE(errorsOf(c.mixer).empty());
  EXPECT_EQ(c.mixer.objective(), c.out.objective());
  c.mixer.checkBalance();
  EXPECT_TRUE(errorsOf(c.mixer).empty());
  EXPECT_TRUE(warningsOf(c.mixer).empty());
}

// An inlet without flow, at a lower pressure and another temperature than
// the others, sets neither: a flow of zero, or beside them one a solve left
// within the stream's own zero-flow bound of it (as an empty permeate's), of
// either sign.
TEST_F(UnitTest, MixerIgnoresInletsWithoutFlow) {
  for (const double flow : {0.0, -1.7e-35, 2.2e-34, -1e-14}) {
    SCOPED_TRACE(flow);
    MixerCase c;
    Stream& idle = c.fs.stream("StreamVapor", "IDLE");
    feed(idle, dryGas(), flow, 500.0, 1e5);
    TestFlowsheet::attach(c.mixer, idle, "in");
    c.mixer.go(1, 0);
    EXPECT_NEAR(quantity(c.mixer, "Tavg"), 330.0, 1e-9);
    EXPECT_NEAR(c.out.pressure.value(), 1.5e5, 1e-9);
  }
}

TEST_F(UnitTest, MixerKeepsNiterInTheSimultaneousMode) {
  MixerCase c;
  c.mixer.NITER = 17;
  c.mixer.go(2, 0);
  EXPECT_EQ(c.mixer.NITER.value(), 17);
  EXPECT_EQ(c.out.flashoption.value(), "PH");
  EXPECT_EQ(c.mixer.calculations(), 1);
}

TEST_F(UnitTest, MixerFlashesStreamsWithoutEnthalpiesAtPTFromItsStart) {
  // At PT the outlet keeps the temperature the mixer started it from: the
  // mean for a fresh outlet, its own after an earlier calculation.
  struct Case {
    const char* name;
    double outletT;
    double expectedT;
  };
  const Case cases[] = {{"fresh outlet", 298.15, 330.0}, {"earlier result", 310.0, 310.0}};
  for (const Case& row : cases) {
    TestFlowsheet fs;
    auto& mixer = fs.unit<Mixer>(Defaults("M1", "test mixer"));
    Stream& a = fs.stream("StreamSimpleVapor", "A");
    Stream& b = fs.stream("StreamSimpleVapor", "B");
    Stream& out = fs.stream("StreamSimpleVapor", "OUT");
    feed(a, dryGas(), 1.0, 300.0, 2e5);
    feed(b, dryGas(), 3.0, 340.0, 1.5e5);
    TestFlowsheet::attach(mixer, a, "in1");
    TestFlowsheet::attach(mixer, b, "in2");
    TestFlowsheet::attach(mixer, out, "out1");
    out.temperature = kelvin(row.outletT);
    mixer.go(1, 0);
    EXPECT_EQ(out.flashoption.value(), "PT") << row.name;
    EXPECT_NEAR(quantity(mixer, "Tavg"), 330.0, 1e-9) << row.name;
    EXPECT_NEAR(out.temperature.value(), row.expectedT, 1e-9) << row.name;
    EXPECT_NEAR(out.pressure.value(), 1.5e5, 1e-9) << row.name;
    EXPECT_NEAR(mdotOf(out), 4.0, 1e-12) << row.name;
  }
}

TEST_F(UnitTest, MixerWithoutInletFlowGivesAnEmptyOutletAtStandardConditions) {
  TestFlowsheet fs;
  auto& mixer = fs.unit<Mixer>(Defaults("M1", "test mixer"));
  Stream& out = fs.stream("StreamVapor", "OUT");
  TestFlowsheet::attach(mixer, out, "out1");
  mixer.go(1, 0);
  EXPECT_TRUE(errorsOf(mixer).empty());
  EXPECT_NEAR(quantity(mixer, "Tavg"), 298.15, 1e-12);
  EXPECT_NEAR(out.pressure.value(), 101325.0, 1e-9);
  EXPECT_EQ(mdotOf(out), 0.0);
  EXPECT_EQ(mixer.calculations(), 1);
}

TEST_F(UnitTest, MixerWithoutOutletRecordsAndChangesNothing) {
  TestFlowsheet fs;
  auto& mixer = fs.unit<Mixer>(Defaults("M1", "test mixer"));
  Stream& a = fs.stream("StreamVapor", "A");
  feed(a, dryGas(), 1.0, 400.0, 2e5);
  TestFlowsheet::attach(mixer, a, "in1");
  mixer.NITER = 5;
  mixer.go(1, 0);
  EXPECT_EQ(errorsOf(mixer), std::vector<std::string>{"no outlet connected, nothing to do"});
  EXPECT_EQ(mixer.NITER.value(), 5);
  EXPECT_NEAR(quantity(mixer, "Tavg"), 298.15, 1e-12);
  EXPECT_EQ(mixer.calculations(), 0);
  EXPECT_EQ(mixer.objective(), nullptr);
  // The errors of one go are not carried into the next.
  mixer.go(1, 0);
  EXPECT_EQ(errorsOf(mixer).size(), 1U);
}

TEST_F(UnitTest, MixerBalancesATwoPhaseFeed) {
  TestFlowsheet fs;
  auto& mixer = fs.unit<Mixer>(Defaults("M1", "test mixer"));
  Stream& a = fs.stream("StreamIdealLiquidVapor", "A");
  Stream& b = fs.stream("StreamIdealLiquidVapor", "B");
  Stream& out = fs.stream("StreamIdealLiquidVapor", "OUT");
  feed(a, wetGas(), 1.0, 330.0, 5e5);
  feed(b, dryGas(), 2.0, 360.0, 6e5);
  TestFlowsheet::attach(mixer, a, "in");
  TestFlowsheet::attach(mixer, b, "in");
  TestFlowsheet::attach(mixer, out, "out");
  mixer.go(1, 0);
  EXPECT_TRUE(errorsOf(out).empty());
  mixer.checkBalance();
  EXPECT_TRUE(errorsOf(mixer).empty());
  EXPECT_TRUE(warningsOf(mixer).empty());
}

} // namespace
