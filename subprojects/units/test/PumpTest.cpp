// The pump: the flash drum's pressure step with the power chain.

#include "FlashDrumTestSupport.h"

#include "vurex/units/Pump.h"

#include <gtest/gtest.h>

#include <sstream>

#include <cmath>

namespace {

using namespace unittest;

// Runs pumps on liquid water and holds the pressure step, density, compression ratio and powers
// against values worked out by hand. DrumCase joins feeds, unit and outlet; a test sets the option
// and the given quantity, calls calculate(0) and then reads results by tag. The later tests look
// at what must stay untouched when there is no inlet or a factor is refused.
constexpr double bar = 1e5;
const std::vector<double> water{0.0, 0.0, 1.0, 0.0, 0.0};

TEST_F(UnitTest, PumpPowersFromThisCalculationsFeed) {
  struct Case {
    const char* name;
    const char* option;
    const char* given; // "P" or "deltaP"
    double value;      // [Pa]
  };
  // Both rows ask for the same step: deltaP counts inlet less outlet, so 1 bar raised to 5 bar is
  // -4 bar and one set of checks serves both.
  const Case cases[] = {
      {.name = "PT", .option = "PT", .given = "P", .value = 5 * bar},
      {.name = "DT", .option = "DT", .given = "deltaP", .value = -4 * bar},
  };
  for (const Case& k : cases) {
    DrumCase<Pump> c({{3.0, 300.0, 1 * bar}}, water, "StreamLiquid", drumSettings({}, "PUMP"));
    c.unit.option = std::string(k.option);
    c.unit.T = kelvin(300.0);
    c.set(k.given, k.value, "Pa");
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << k.name << ": " << c.unit.errors().front();
    EXPECT_NEAR(c.out.pressure.value(), 5 * bar, 1e-6) << k.name;
    EXPECT_NEAR(c.q("deltaP"), -4 * bar, 1e-6) << k.name;
    EXPECT_NEAR(c.q("cr"), 5.0, 1e-12) << k.name;
    // The feed's density.
    const double rho = c.ins[0]->totalPhase()->Q("rho").value();
    EXPECT_NEAR(c.q("rho"), rho, 1e-12 * rho) << k.name;
    // Already the first calculation uses its own feed of 3 kg/s.
    const double Wf = -4 * bar * 3.0 / rho;
    // Wf is deltaP times the volume flow, so power put into the liquid is negative. A density of
    // 1000 kg/m3 would give -4e5 * 3 / 1000 = -1200 W.
    EXPECT_LT(c.q("Wf"), 0.0) << k.name;
    EXPECT_NEAR(c.q("Wf"), Wf, 1e-9 * std::fabs(Wf)) << k.name;
    // Each efficiency divides, as the drive takes in more than it delivers: 0.9 once for Wm, 0.9 *
    // 0.9 = 0.81 for We.
    EXPECT_NEAR(c.q("Wm"), Wf / 0.9, 1e-9 * std::fabs(Wf)) << k.name;
    EXPECT_NEAR(c.q("We"), Wf / 0.81, 1e-9 * std::fabs(Wf)) << k.name;
    // The three-phase relation: electrical power over sqrt(3) times voltage times cos phi. The
    // current keeps the sign of the power.
    EXPECT_NEAR(c.q("i"), Wf / 0.81 / (std::sqrt(3.0) * 380.0 * 0.9), 1e-9 * std::fabs(Wf))
        << k.name;
    // One call leaves the counter at 3, not 1.
    EXPECT_EQ(c.unit.I("nCalculations"), 3) << k.name;
    // The enthalpy flow in - out: the heat removed less the work done.
    EXPECT_NEAR(c.unit.energyBalance().value(), c.q("duty") + c.q("Wf"), 0.0) << k.name;
    EXPECT_TRUE(c.unit.We.output()) << k.name;
    EXPECT_FALSE(c.unit.We.input()) << k.name;
  }
}

TEST_F(UnitTest, PumpCompressionRatioFromTheLowestInlet) {
  DrumCase<Pump> c({{1.0, 300.0, 2 * bar}, {1.0, 300.0, 1 * bar}}, water, "StreamLiquid",
                   drumSettings({}, "PUMP"));
  c.set("P", 5 * bar, "Pa");
  c.unit.calculate(0);
  // 5 bar over the lower inlet of 1 bar; the 2 bar inlet would give 2.5.
  EXPECT_NEAR(c.q("cr"), 5.0, 1e-12);
}

TEST_F(UnitTest, PumpWithoutInlet) {
  // Nothing to pump: an error, and the powers keep their values, with out1
  // connected or not.
  TestFlowsheet fs;
  Pump& bare = fs.unit<Pump>(drumSettings({}, "BARE"));
  bare.Wf = Value(7.0, "W");
  bare.calculate(0);
  EXPECT_EQ(bare.errors(), std::vector<std::string>{"no inlet connected, nothing to do"});
  EXPECT_EQ(bare.Wf.value(), 7.0);

  Pump& pump = fs.unit<Pump>(drumSettings({}, "PUMP"));
  Stream& out = fs.stream("StreamLiquid", "OUT");
  // The outlet holds a full state and deltaP is set, yet rho and cr must stay at 0 and 1.
  feed(out, water, 2.0, 300.0, 3 * bar);
  TestFlowsheet::attach(pump, out, "out");
  pump.deltaP = Value(-1 * bar, "Pa");
  pump.Wf = Value(7.0, "W");
  pump.calculate(0);
  EXPECT_EQ(pump.errors(), std::vector<std::string>{"no inlet connected, nothing to do"});
  EXPECT_EQ(pump.Wf.value(), 7.0);
  EXPECT_EQ(pump.rho.value(), 0.0);
  EXPECT_EQ(pump.cr.value(), 1.0);
}

// An efficiency or a power factor outside (0, 1] is refused with an error
// naming it.
TEST_F(UnitTest, PumpRefusesEfficienciesOutsideZeroToOne) {
  struct Row {
    const char* tag;
    double value;
    const char* what;
  };
  // Covers a value above the range, the excluded bound 0 itself and a negative one.
  const Row rows[] = {{"etaM", 1.5, "Mechanical efficiency"},
                      {"etaE", 0.0, "Electrical efficiency"},
                      {"etaM", -0.2, "Mechanical efficiency"},
                      {"cosphi", 0.0, "cosine of phi"}};
  for (const auto& [tag, value, what] : rows) {
    SCOPED_TRACE(tag);
    DrumCase<Pump> c({{3.0, 300.0, 1 * bar}}, water, "StreamLiquid", drumSettings({}, "PUMP"));
    c.unit.option = std::string("PT");
    c.unit.T = kelvin(300.0);
    c.set("P", 5 * bar, "Pa");
    c.set(tag, value);
    // Taken before the calculation to show that a refusal leaves the outlet unwritten.
    const double before = c.out.pressure.value();
    c.unit.calculate(0);
    // The value is printed through a stream, so 0.0 appears in the message as "0".
    std::ostringstream error;
    error << tag << " = " << value << ": " << what << " must be above 0 and at most 1";
    EXPECT_EQ(c.unit.errors(), std::vector<std::string>{error.str()});
    EXPECT_EQ(c.out.pressure.value(), before);
    EXPECT_EQ(c.unit.I("nCalculations"), 0);
  }
}

} // namespace
