// The calculation of the packed column: the bypass of inconsistent feeds,
// the rating and design of the packing height, the hydraulic design, the
// products and their balances.

#include "UnitMessages.h"
#include "UnitTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/HtuNtu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace unittest;

const std::vector<double>& pureWater() {
  static const std::vector<double> z{0.0, 0.0, 1.0, 0.0, 0.0};
  return z;
}

[[maybe_unused]] double flowOf(Phase::Mass& phase, int i) {
  return phase.flow(i).value();
}

[[maybe_unused]] Phase::Mass& phase(Stream& stream, const char* tag) {
  return dynamic_cast<Phase::Mass&>(stream.child(tag));
}

// A column between a dry gas and water at 300 K and 1 bar.
struct Absorber {
  TestFlowsheet fs;
  HtuNtu& unit = fs.unit<HtuNtu>(Defaults("C1", "test column"));
  Stream& gas = fs.stream("StreamIdealLiquidVapor", "GAS");
  Stream& water = fs.stream("StreamIdealLiquidVapor", "WATER");
  Stream& top = fs.stream("StreamIdealLiquidVapor", "TOP");
  Stream& bottom = fs.stream("StreamIdealLiquidVapor", "BOTTOM");

  explicit Absorber(double gasMass = 0.5, double waterMass = 5.0, double P = 1e5) {
    feed(gas, dryGas(), gasMass, 300.0, P);
    feed(water, pureWater(), waterMass, 300.0, P);
    TestFlowsheet::attach(unit, gas, "in1");
    TestFlowsheet::attach(unit, water, "in2");
    TestFlowsheet::attach(unit, top, "out1");
    TestFlowsheet::attach(unit, bottom, "out2");
  }
};

// Both split vectors add up to 1 for every component.
void expectSplitsClosed(HtuNtu& unit) {
  for (int i = 0; i < NCOMPONENTS; ++i)
    EXPECT_NEAR(unit.outSplit[0][static_cast<std::size_t>(i)].value() +
                    unit.outSplit[1][static_cast<std::size_t>(i)].value(),
                1.0, 1e-14)
        << i;
}

TEST_F(UnitTest, HtuNtuWithoutBothPortsOnlyTakesThePacking) {
  TestFlowsheet fs;
  HtuNtu& unit = fs.unit<HtuNtu>(Defaults("C1", "test column"));
  Stream& gas = fs.stream("StreamIdealLiquidVapor", "GAS");
  Stream& top = fs.stream("StreamIdealLiquidVapor", "TOP");
  feed(gas, dryGas(), 0.5, 300.0, 1e5);
  const double before = mdotOf(top);
  TestFlowsheet::attach(unit, gas, "in1");
  TestFlowsheet::attach(unit, top, "out1");
  unit.packing = std::string("Metallic PallRing 50");
  unit.go(1, 0);
  EXPECT_EQ(unit.ap.value(), 112.6);
  EXPECT_EQ(unit.CG.value(), 0.41);
  EXPECT_EQ(unit.dh.value(), 0.0);
  EXPECT_EQ(unit.calculations(), 0);
  EXPECT_TRUE(errorsOf(unit).empty());
  EXPECT_TRUE(warningsOf(unit).empty());
  EXPECT_EQ(mdotOf(top), before);
}

TEST_F(UnitTest, HtuNtuBypassesInconsistentFeedsByPhase) {
  Absorber c(0.5, 5.0);
  // A gas feed that reports less than half vapour.
  c.gas.phases().front()->fraction = Value(0.4);
  const double gasLiquid = c.gas.findPhase(PhaseIndex::liquid1)->mdot.value();
  c.unit.go(1, 0);
  EXPECT_EQ(warningsOf(c.unit),
            std::vector<std::string>{"Be careful, vapin->alfa or liqin->alfa inconsistent"});
  EXPECT_EQ(c.unit.calculations(), 0);
  EXPECT_NEAR(c.unit.dh.value(), 4.0 * 0.68 / 260.0, 1e-15);
  for (const char* tag : {"V", "L", "T", "uV", "uVS", "deltaP", "duty"})
    EXPECT_EQ(c.unit.Q(tag).value(), 0.0) << tag;
  EXPECT_EQ(c.unit.KVL[3].value(), 0.0);
  EXPECT_EQ(c.unit.outSplit[0][3].value(), 0.5);
  // Nothing is lost: the liquid feed's liquid leaves with the liquid
  // product, the vapour with the gas product.
  EXPECT_NEAR(mdotOf(c.bottom), mdotOf(c.water) + gasLiquid, 1e-12);
  EXPECT_NEAR(mdotOf(c.top), c.gas.findPhase(PhaseIndex::vapor)->mdot.value(), 1e-10);
  EXPECT_NEAR(mdotOf(c.top) + mdotOf(c.bottom), mdotOf(c.gas) + mdotOf(c.water), 1e-12);
  EXPECT_EQ(c.bottom.findPhase(PhaseIndex::liquid1)->fraction.value(), 1.0);
  EXPECT_EQ(c.top.findPhase(PhaseIndex::vapor)->fraction.value(), 1.0);
}

TEST_F(UnitTest, HtuNtuTakesALiquidFeedOfHalfVapour) {
  Absorber c;
  c.water.phases().front()->fraction = Value(0.5);
  c.unit.go(1, 0);
  EXPECT_TRUE(warningsOf(c.unit).empty());
  EXPECT_EQ(c.unit.calculations(), 1);
}

TEST_F(UnitTest, HtuNtuWithoutFlowThroughThePackingSplitsByPhase) {
  Absorber c(0.5, 0.0);
  c.unit.go(1, 0);
  EXPECT_EQ(warningsOf(c.unit),
            std::vector<std::string>{"no gas or liquid flow through the packing"});
  EXPECT_TRUE(errorsOf(c.unit).empty());
  EXPECT_EQ(c.unit.calculations(), 0);
  EXPECT_NEAR(mdotOf(c.top), c.gas.findPhase(PhaseIndex::vapor)->mdot.value(), 1e-10);
  EXPECT_NEAR(mdotOf(c.bottom), c.gas.findPhase(PhaseIndex::liquid1)->mdot.value(), 1e-12);
}

TEST_F(UnitTest, HtuNtuRatingWithoutPackingLeavesTheLiquidAsFed) {
  Absorber c;
  c.unit.H = Value(0.0, "m");
  c.unit.go(1, 0);
  EXPECT_TRUE(errorsOf(c.unit).empty());
  Phase::Mass& gasLiquid = *c.gas.findPhase(PhaseIndex::liquid1);
  Phase::Mass& waterLiquid = *c.water.findPhase(PhaseIndex::liquid1);
  for (int i = 3; i < NCOMPONENTS; ++i)
    EXPECT_NEAR(flowOf(*c.bottom.totalPhase(), i), flowOf(gasLiquid, i) + flowOf(waterLiquid, i),
                1e-15)
        << i;
  expectSplitsClosed(c.unit);
}

TEST_F(UnitTest, HtuNtuWithNothingToTransferDesignsNoPacking) {
  Absorber c;
  c.unit.startID = NCOMPONENTS;
  c.unit.masstransfer_calc = std::string("Design");
  c.unit.go(1, 0);
  EXPECT_EQ(c.unit.H.value(), 0.0);
  for (const Quantity& h : c.unit.Hcomps)
    EXPECT_EQ(h.value(), 0.0);
  for (const Quantity& k : c.unit.KVL)
    EXPECT_EQ(k.value(), 0.0);
  EXPECT_EQ(c.unit.calculations(), 1);
  expectSplitsClosed(c.unit);
}

// The height that the design of one transferred component needs for the
// given required splits (gas, liquid).
struct Design {
  double toGas;
  double toLiquid;
};

TEST_F(UnitTest, HtuNtuDesignNormalisesTheRequiredSplits) {
  // The split of CO2 that 10 m of packing achieve.
  Absorber rated;
  rated.unit.startID = 0;
  rated.unit.go(1, 0);
  const double achieved = rated.unit.outSplit[0][0].value();
  ASSERT_GT(achieved, 0.0);
  ASSERT_LT(achieved, 1.0);
  const auto designed = [&](Design splits) {
    Absorber c;
    c.unit.startID = 0;
    c.unit.masstransfer_calc = std::string("Design");
    for (std::size_t i = 0; i < 5; ++i) {
      c.unit.outSplit[0][i] = Value(splits.toGas);
      c.unit.outSplit[1][i] = Value(splits.toLiquid);
    }
    c.unit.go(1, 0);
    expectSplitsClosed(c.unit);
    double largest = 0.0;
    for (const Quantity& h : c.unit.Hcomps)
      largest = std::max(largest, h.value());
    EXPECT_EQ(c.unit.H.value(), largest);
    return std::make_pair(c.unit.Hcomps[0].value(), errorsOf(c.unit));
  };
  // clang-format off
  const struct { const char* name; Design given; Design used; } rows[] = {
      {.name = "sum above one",      .given = {.toGas = 2.0,  .toLiquid = 2.0 * (1.0 - achieved) / achieved}, .used = {.toGas = achieved, .toLiquid = 1.0 - achieved}},
      {.name = "negative gas split", .given = {.toGas = -0.1, .toLiquid = 0.3},                                .used = {.toGas = 0.0,      .toLiquid = 1.0}},
  };
  // clang-format on
  for (const auto& row : rows) {
    const auto given = designed(row.given);
    const auto used = designed(row.used);
    EXPECT_NEAR(given.first, used.first, 1e-9 * std::fabs(used.first)) << row.name;
    EXPECT_EQ(given.second, used.second) << row.name;
  }
}

TEST_F(UnitTest, HtuNtuHydraulicDesignAndProducts) {
  Absorber c(0.5, 5.0, 5e5);
  c.unit.hydraulics_calc = std::string("Design");
  c.unit.fractfloodV = Value(0.7);
  c.unit.go(1, 0);
  EXPECT_TRUE(errorsOf(c.unit).empty());
  HtuNtu& u = c.unit;
  // The operating state is the working stream's, at its own 101325 Pa.
  EXPECT_EQ(u.P.value(), 101325.0);
  for (int i = 3; i < NCOMPONENTS; ++i)
    EXPECT_EQ(u.KVL[static_cast<std::size_t>(i)].value(), components[i]->kvli(u.T, u.P).value());
  // The diameter of the first flooding point at 70 % of its gas velocity.
  const double vdot =
      dynamic_cast<Phase::MassMolarProperties&>(*c.gas.findPhase(PhaseIndex::vapor)).vdot.value();
  const double Ac = u.Ac.value();
  EXPECT_NEAR(u.D.value(), std::sqrt(4.0 * Ac / 3.141592653589793), 1e-12);
  EXPECT_NEAR(u.uV.value(), vdot / Ac, 1e-12);
  EXPECT_NEAR(u.fractfloodV.value(), u.uV.value() / u.uVFl.value(), 1e-15);
  EXPECT_NEAR(u.fractfloodV.value(), 0.7, 0.05);
  // Products at the liquid feed's state, the liquid below the pressure drop.
  EXPECT_EQ(c.top.temperature.value(), c.water.temperature.value());
  EXPECT_EQ(c.top.pressure.value(), c.water.pressure.value());
  EXPECT_GT(u.deltaP.value(), 0.0);
  EXPECT_NEAR(c.bottom.pressure.value(), c.water.pressure.value() + u.deltaP.value(), 1e-9);
  // The energy balance is closed by the liquid product's flash.
  // The PH flash of a subcooled liquid meets its enthalpy to about 1e-4
  // of it.
  const double liquidEnthalpyFlow = std::fabs(mdotOf(c.bottom) * hOf(c.bottom));
  EXPECT_NEAR(u.duty.value(), 0.0, 1e-4 * liquidEnthalpyFlow);
  u.checkBalance();
  for (const std::string& e : errorsOf(u))
    EXPECT_EQ(e.find("mass flow unbalance"), std::string::npos) << e;
  expectSplitsClosed(u);
  EXPECT_EQ(u.calculations(), 1);
}

} // namespace
