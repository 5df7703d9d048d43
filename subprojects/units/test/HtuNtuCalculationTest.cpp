// The calculation of the packed column: the bypass of inconsistent feeds,
// the rating and design of the packing height, the hydraulic design, the
// products and their balances.

#include "UnitMessages.h"
#include "UnitTestSupport.h"

#include "vurex/components/ComponentPdippr.h"
#include "vurex/components/Formula.h"
#include "vurex/components/PureComponents.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/units/HtuNtu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace htuntucalculationtest {

namespace {

using namespace unittest;

const std::vector<double>& pureWater() {
  static const std::vector<double> z{0.0, 0.0, 1.0, 0.0, 0.0};
  return z;
}

double flowOf(Phase::Mass& phase, int i) {
  return phase.flow(i).value();
}

Phase::Mass& phase(Stream& stream, const char* tag) {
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

// A rated column needs a packing height and a diameter above 0: at H = -2 m
// it would run as if nothing were wrong. Designed, they are results.
TEST_F(UnitTest, HtuNtuRefusesARatedHeightOrDiameterNotAboveZero) {
  struct Row {
    const char* name;
    const char* tag;
    double value; // [m]
    const char* mode;
    std::string error; // none: calculated
  };
  // clang-format off
  const Row rows[] = {
      {.name = "negative height", .tag = "H", .value = -2.0, .mode = "Rating", .error = "H = -2: Packing height must be above 0"},
      {.name = "no height",       .tag = "H", .value = 0.0,  .mode = "Rating", .error = "H = 0: Packing height must be above 0"},
      {.name = "no diameter",     .tag = "D", .value = 0.0,  .mode = "Rating", .error = "D = 0: Column internal diameter must be above 0"},
      {.name = "height designed", .tag = "H", .value = -2.0, .mode = "Design", .error = ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Absorber c;
    c.unit.masstransfer_calc = std::string(row.mode);
    c.unit.hydraulics_calc = std::string(row.mode);
    c.unit.Q(row.tag) = Value(row.value, "m");
    const double before = c.bottom.temperature.value();
    c.unit.go(1, 0);
    const std::vector<std::string> errors = errorsOf(c.unit);
    if (row.error.empty()) {
      EXPECT_EQ(std::count(errors.begin(), errors.end(), "H = -2: Packing height must be above 0"),
                0);
      continue;
    }
    EXPECT_EQ(errors, std::vector<std::string>{row.error});
    EXPECT_EQ(c.bottom.temperature.value(), before);
    EXPECT_EQ(c.unit.calculations(), 0);
  }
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
  // The split of CO2 that 1 m of packing achieves.
  Absorber rated;
  rated.unit.startID = 0;
  rated.unit.H = Value(1.0, "m");
  rated.unit.evaluate(1, 0);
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
    c.unit.evaluate(1, 0);
    expectSplitsClosed(c.unit);
    double largest = 0.0;
    for (const Quantity& h : c.unit.Hcomps)
      largest = std::max(largest, h.value());
    EXPECT_EQ(c.unit.H.value(), largest);
    return std::make_pair(c.unit.Hcomps[0].value(), errorsOf(c.unit));
  };
  // clang-format off
  // All of the carbon dioxide into the water is beyond any height.
  const struct { const char* name; Design given; Design used; bool reachable; } rows[] = {
      {.name = "sum above one",      .given = {.toGas = 2.0,  .toLiquid = 2.0 * (1.0 - achieved) / achieved}, .used = {.toGas = achieved, .toLiquid = 1.0 - achieved}, .reachable = true},
      {.name = "negative gas split", .given = {.toGas = -0.1, .toLiquid = 0.3},                                .used = {.toGas = 0.0,      .toLiquid = 1.0},            .reachable = false},
      {.name = "both above",         .given = {.toGas = 1.99, .toLiquid = 0.01},                               .used = {.toGas = 0.995,    .toLiquid = 0.005},          .reachable = true},
  };
  // clang-format on
  const std::string unreachable =
      "required split not reachable in the height design of component CO2; Hcomps kept";
  for (const auto& row : rows) {
    const auto given = designed(row.given);
    const auto used = designed(row.used);
    const bool refused = std::count(used.second.begin(), used.second.end(), unreachable) == 1;
    EXPECT_EQ(refused, !row.reachable) << row.name;
    if (row.reachable) {
      EXPECT_GT(used.first, 0.0) << row.name; // CO2 needs packing
    }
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
  // The operating state is at the feeds' pressure.
  EXPECT_EQ(u.P.value(), 5e5);
  for (int i = 3; i < NCOMPONENTS; ++i)
    EXPECT_EQ(u.KVL[static_cast<std::size_t>(i)].value(), components[i]->kvli(u.T, u.P).value());
  // The diameter of the first flooding point at 70 % of its gas velocity.
  const double vdot =
      dynamic_cast<Phase::MassMolarProperties&>(*c.gas.findPhase(PhaseIndex::vapor)).vdot.value();
  const double Ac = u.Ac.value();
  EXPECT_NEAR(u.uV.value(), vdot / Ac, 1e-12);
  EXPECT_NEAR(u.fractfloodV.value(), u.uV.value() / u.uVFl.value(), 1e-15);
  EXPECT_NEAR(u.fractfloodV.value(), 0.7, 0.05);
  // The first flooding point, again from the design's starting values at
  // the run's operating state.
  u.uVFl = Value(0.01, "m/s");
  u.hLFl = 2.0 / 3.0 * u.epsilon;
  u.calculateFlood_();
  const double designAc = vdot / (0.7 * u.uVFl.value());
  EXPECT_NEAR(u.D.value(), std::sqrt(4.0 * designAc / 3.141592653589793), 1e-12);
  EXPECT_NEAR(Ac, designAc, 1e-12 * designAc);
  // The gas product at the liquid feed's state, both at the column's
  // pressure.
  EXPECT_EQ(c.top.temperature.value(), c.water.temperature.value());
  EXPECT_EQ(c.top.pressure.value(), c.water.pressure.value());
  EXPECT_GT(u.deltaP.value(), 0.0);
  EXPECT_EQ(c.bottom.pressure.value(), c.water.pressure.value());
  // The energy balance is closed by the liquid product's flash; the
  // stream's PH flash closes its enthalpy only to about 1e-4 of it.
  const double liquidEnthalpyFlow = std::fabs(mdotOf(c.bottom) * hOf(c.bottom));
  EXPECT_NEAR(u.duty.value(), 0.0, 1e-4 * liquidEnthalpyFlow);
  u.checkBalance();
  for (const std::string& e : errorsOf(u))
    EXPECT_EQ(e.find("mass flow unbalance"), std::string::npos) << e;
  expectSplitsClosed(u);
  EXPECT_EQ(u.calculations(), 1);
}

// ---- rating limits, carrier gas and liquid viscosity ---------------------------------------

Phase::MassMolar& molarPhase(Stream& stream, const char* tag) {
  return dynamic_cast<Phase::MassMolar&>(stream.child(tag));
}

// What the rating of the packing by transfer units works with for one
// transferred component, read from the unit after a run: the gas feed's
// vapour and the liquid feed's liquid enter the packing.
struct Rating {
  double PP;  // V / L
  double A;   // KOG Ac ae / V [1/m]
  double H;   // packing height [m]
  double K;   // volatility
  double yin; // in the gas entering the packing
  double xin; // in the liquid entering the packing

  // The liquid outlet mole fraction of the countercurrent packing.
  double xB() const {
    const double KPP = K * PP;
    const double expon = std::exp((KPP - 1.0) * A * H);
    return PP * yin + (yin * PP * (KPP - 1.0) * expon + xin * (1.0 - KPP)) / (1.0 - KPP * expon);
  }
  // Its limit where the operating and the equilibrium lines are parallel.
  double xBParallel() const { return PP * yin + (xin - PP * yin) / (1.0 + A * H); }
};

Rating ratingOf(HtuNtu& unit, int i, double diffusionVolume, Stream& gas, Stream& liquid) {
  Phase::MassMolar& VV = molarPhase(gas, "Vphase");
  Phase::MassMolar& LL = molarPhase(liquid, "Lphase");
  const auto k = static_cast<std::size_t>(i);
  const Value KOG =
      unit.calculateKog_(i, VV.AMW, LL.AMW, Value(diffusionVolume), Value(unit.KVL[k].value()));
  return {.PP = (unit.V / unit.L).value(),
          .A = (KOG * unit.Ac * unit.ae / unit.V).value(),
          .H = unit.H.value(),
          .K = unit.KVL[k].value(),
          .yin = VV.x[k].value(),
          .xin = LL.x[k].value()};
}

// The liquid product's flows [kmol/s] of the transferred components from
// their liquid outlet fractions xB (from "startID" on): the packing's
// balance at constant flows leaves L xB in the liquid, and the gas feed's
// liquid joins it.
std::vector<double> ratedLiquidFlows(HtuNtu& unit, Stream& gas, const std::vector<double>& xB) {
  const int first = unit.startID.value();
  std::vector<double> flows;
  for (std::size_t k = 0; k < xB.size(); ++k)
    flows.push_back(flowOf(phase(gas, "Lphase"), first + static_cast<int>(k)) +
                    unit.L.value() * xB[k]);
  return flows;
}

std::vector<double> liquidProductFlows(HtuNtu& unit, Stream& bottom) {
  std::vector<double> flows;
  for (int i = unit.startID.value(); i < NCOMPONENTS; ++i)
    flows.push_back(flowOf(*bottom.totalPhase(), i));
  return flows;
}

constexpr int oxygen = 4;

// KVL[4] V / L of the last run.
double oxygenLines(HtuNtu& unit) {
  return unit.KVL[oxygen].value() * unit.V.value() / unit.L.value();
}

// Sets the water flow of a trickle of dry gas over water so that the
// operating line of oxygen, the only transferred component, is parallel to
// its equilibrium line: KVL[4] V / L = 1. The volatility follows the
// column's temperature, which follows the water flow, so the flow is
// corrected a few times.
void makeOxygenLinesParallel(Absorber& c) {
  c.unit.startID = oxygen;
  double waterMass = mdotOf(c.water);
  c.unit.go(1, 0);
  for (int k = 0; k < 8 && std::fabs(oxygenLines(c.unit) - 1.0) > 1e-13; ++k) {
    waterMass *= oxygenLines(c.unit);
    feed(c.water, pureWater(), waterMass, 300.0, 1e5);
    c.unit.go(1, 0);
  }
}

TEST_F(UnitTest, HtuNtuRatesParallelLinesByTheirLimit) {
  Absorber c(1e-4, 3.0);
  makeOxygenLinesParallel(c);
  ASSERT_NEAR(oxygenLines(c.unit), 1.0, 1e-12);
  EXPECT_TRUE(errorsOf(c.unit).empty());
  const Rating rating = ratingOf(c.unit, oxygen, 20.1, c.gas, c.water);
  const double xB = rating.xBParallel();
  ASSERT_GT(xB, 0.0);
  ASSERT_LT(xB, rating.PP * rating.yin); // the packing is not yet at equilibrium
  const std::vector<double> expected = ratedLiquidFlows(c.unit, c.gas, {xB});
  const std::vector<double> got = liquidProductFlows(c.unit, c.bottom);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0], expected[0], 1e-9 * expected[0]);
  expectSplitsClosed(c.unit);
}

// The height design inverts the rating: the splits to the gas that a rated
// height gives (from the liquid outlet fractions of the rating formula,
// xout = (1 - split) (V yin + L xin) / L) designed back give that height
// for every transferred component. The heights keep every component well
// away from equilibrium (|K V / L - 1| A H below about 10): closer to it
// the split no longer tells the height in double precision.
TEST_F(UnitTest, HtuNtuHeightDesignReturnsTheRatedHeight) {
  // clang-format off
  const struct { const char* name; double gas; double water; int startID; double H; bool parallel; } rows[] = {
      {.name = "all components, 0.5 m", .gas = 0.5,  .water = 5.0, .startID = 0, .H = 0.5, .parallel = false},
      {.name = "gases, 2 m",            .gas = 0.5,  .water = 5.0, .startID = 3, .H = 2.0, .parallel = false},
      {.name = "parallel lines of O2",  .gas = 1e-4, .water = 3.0, .startID = oxygen, .H = 0.3, .parallel = true},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Absorber c(row.gas, row.water);
    c.unit.H = Value(row.H, "m");
    c.unit.startID = row.startID;
    if (row.parallel) makeOxygenLinesParallel(c);
    c.unit.go(1, 0);
    ASSERT_TRUE(errorsOf(c.unit).empty());
    std::vector<double> toGas;
    for (int i = row.startID; i < NCOMPONENTS; ++i) {
      const Rating r = ratingOf(c.unit, i, 20.1, c.gas, c.water);
      const double xB = row.parallel ? r.xBParallel() : r.xB();
      toGas.push_back(1.0 - xB / (r.PP * r.yin + r.xin));
    }
    c.unit.masstransfer_calc = std::string("Design");
    c.unit.H = Value(0.0, "m");
    for (int i = row.startID; i < NCOMPONENTS; ++i)
      c.unit.outSplit[0][static_cast<std::size_t>(i)] =
          Value(toGas[static_cast<std::size_t>(i - row.startID)]);
    c.unit.go(1, 0);
    EXPECT_TRUE(errorsOf(c.unit).empty());
    for (int i = row.startID; i < NCOMPONENTS; ++i)
      EXPECT_NEAR(c.unit.Hcomps[static_cast<std::size_t>(i)].value(), row.H, 1e-7 * row.H)
          << components[i]->name();
    EXPECT_NEAR(c.unit.H.value(), row.H, 1e-7 * row.H);
  }
}

TEST_F(UnitTest, HtuNtuHeightDesignKeepsTheHeightOfSplitsItCannotReach) {
  constexpr double kept = 7.0; // m
  // clang-format off
  const struct { const char* name; double gas; double water; double toGas; std::vector<std::string> errors; } rows[] = {
      // A fifth of the nitrogen and oxygen of much gas into little water,
      // far beyond their solubility: N / M of both is negative.
      {.name = "split not reachable", .gas = 0.5, .water = 0.2, .toGas = 0.8, .errors = {
          "required split not reachable in the height design of component N2; Hcomps kept",
          "required split not reachable in the height design of component O2; Hcomps kept"}},
  };
  // clang-format on
  for (const auto& row : rows) {
    auto c = std::make_unique<Absorber>(row.gas, row.water);
    for (std::size_t i = 0; i < 5; ++i) {
      c->unit.Hcomps[i] = Value(kept, "m");
      c->unit.outSplit[0][i] = Value(row.toGas);
    }
    c->unit.masstransfer_calc = std::string("Design");
    const int before = c->unit.calculations();
    c->unit.evaluate(1, 0);
    // Much gas over little water also takes up more heat of evaporation
    // than the water gives: a further error of its own.
    const std::vector<std::string> errors = errorsOf(c->unit);
    ASSERT_GE(errors.size(), row.errors.size()) << row.name;
    EXPECT_EQ(std::vector<std::string>(errors.begin(),
                                       errors.begin() + static_cast<long>(row.errors.size())),
              row.errors)
        << row.name;
    for (int i = c->unit.startID.value(); i < NCOMPONENTS; ++i)
      EXPECT_EQ(c->unit.Hcomps[static_cast<std::size_t>(i)].value(), kept) << row.name << i;
    // No component entered the packing height.
    EXPECT_EQ(c->unit.H.value(), 0.0) << row.name;
    EXPECT_TRUE(std::isfinite(c->unit.duty.value())) << row.name;
    EXPECT_EQ(c->unit.calculations(), before + 1) << row.name;
    expectSplitsClosed(c->unit);
  }
}

// The column works at the lower of its two feed pressures: its ideal
// K-values are those at that pressure (K P depends on the temperature only,
// here compared with K at the column's temperature and 1 Pa), and the rated
// liquid follows the rating formula at those K. The column's temperature
// itself moves by a fraction of a kelvin with the pressure, as less water
// evaporates into the gas and more gas dissolves.
TEST_F(UnitTest, HtuNtuWorksAtTheLowerFeedPressure) {
  // clang-format off
  const struct { const char* name; double gasP; double waterP; double P; } rows[] = {
      {.name = "1 bar",                    .gasP = 1e5,  .waterP = 1e5,  .P = 1e5},
      {.name = "10 bar",                   .gasP = 1e6,  .waterP = 1e6,  .P = 1e6},
      {.name = "30 bar",                   .gasP = 3e6,  .waterP = 3e6,  .P = 3e6},
      {.name = "gas at 30, water at 10",   .gasP = 3e6,  .waterP = 1e6,  .P = 1e6},
      {.name = "gas at 10, water at 30",   .gasP = 1e6,  .waterP = 3e6,  .P = 1e6},
  };
  // clang-format on
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Absorber c;
    feed(c.gas, dryGas(), 0.5, 300.0, row.gasP);
    feed(c.water, pureWater(), 5.0, 300.0, row.waterP);
    c.unit.startID = 0;
    c.unit.go(1, 0);
    ASSERT_TRUE(errorsOf(c.unit).empty());
    EXPECT_EQ(c.unit.P.value(), row.P);
    for (int i = 0; i < NCOMPONENTS; ++i) {
      const double KP = c.unit.KVL[static_cast<std::size_t>(i)].value() * row.P;
      const double atOnePascal = components[i]->kvli(c.unit.T, pascal(1.0)).value();
      EXPECT_NEAR(KP, atOnePascal, 1e-9 * atOnePascal) << components[i]->name();
    }
    std::vector<double> xB;
    for (int i = 0; i < NCOMPONENTS; ++i)
      xB.push_back(ratingOf(c.unit, i, 20.1, c.gas, c.water).xB());
    const std::vector<double> expected = ratedLiquidFlows(c.unit, c.gas, xB);
    const std::vector<double> got = liquidProductFlows(c.unit, c.bottom);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t k = 0; k < got.size(); ++k)
      EXPECT_NEAR(got[k], expected[k], 1e-10 * expected[k]) << k;
  }
}

// The working stream is the column's own, outside the flowsheet: a failure
// of its flash is the column's. A liquid feed that claims a pressure below
// what a flash takes (1e-5 Pa) leaves the working stream's flash at the
// lower feed pressure without a solution.
TEST_F(UnitTest, HtuNtuRecordsAFailedWorkingStreamFlash) {
  Absorber c;
  c.water.pressure = pascal(1e-7);
  c.unit.go(1, 0);
  const std::vector<std::string> errors = errorsOf(c.unit);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front().rfind("working stream: ", 0), 0u) << errors.front();
}

TEST_F(UnitTest, HtuNtuCarrierDiffusionVolumeFollowsTheWaterInTheGas) {
  // clang-format off
  const struct { const char* name; double water; double carrier; double other; } rows[] = {
      {.name = "dry carrier at 0.3",  .water = 0.3,  .carrier = 20.1, .other = 12.7},
      {.name = "moist carrier above", .water = 0.31, .carrier = 12.7, .other = 20.1},
  };
  // clang-format on
  for (const auto& row : rows) {
    Absorber c;
    feed(c.gas, {0.1, 0.69 - row.water, row.water, 0.15, 0.06}, 0.5, 360.0, 1e5);
    feed(c.water, pureWater(), 10.0, 360.0, 1e5);
    // The fraction the check compares, exactly.
    molarPhase(c.gas, "Vphase").x[2] = Value(row.water);
    // Water is transferred, through a packing short enough that its gas
    // film decides how much of it the gas takes up.
    c.unit.startID = 2;
    c.unit.H = Value(0.05, "m");
    c.unit.D = Value(1.5, "m"); // below flooding
    c.unit.go(1, 0);
    ASSERT_TRUE(errorsOf(c.unit).empty()) << row.name;
    const auto flows = [&](double carrier) {
      std::vector<double> xB;
      for (int i = 2; i < NCOMPONENTS; ++i)
        xB.push_back(ratingOf(c.unit, i, carrier, c.gas, c.water).xB());
      return ratedLiquidFlows(c.unit, c.gas, xB);
    };
    const std::vector<double> expected = flows(row.carrier);
    const std::vector<double> other = flows(row.other);
    const std::vector<double> got = liquidProductFlows(c.unit, c.bottom);
    ASSERT_EQ(got.size(), expected.size()) << row.name;
    double apart = 0.0; // how far the other carrier's flows lie, relatively
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k], expected[k], 1e-10 * expected[k]) << row.name << k;
      apart = std::max(apart, std::fabs(other[k] - expected[k]) / expected[k]);
    }
    EXPECT_GT(apart, 1e-4) << row.name;
  }
}

// Water whose liquid viscosity is `viscosity` [Pa*s] at every temperature;
// otherwise the kernel's water.
ComponentPdippr* waterOfViscosity(double viscosity) {
  return new ComponentPdippr(
      "H2O", Value(molecularWeight(parseFormula("H2O")), "kg/kmol"), Value(2.2055e7, "Pa"),
      Value(647.13, "K"), Value(322.001937520331, "kg/m3"), Value(0.0), Value(0.0188308, "m3/kmol"),
      Value(-2.41814e8, "J/kmol"), Value(-2.2859e8, "J/kmol"), Value(5.2053e7, "J/kg"),
      Value(0.229), Value(0.344861), {73.649, -7258.2, 0, 0, -7.3037, 4.1653e-6, 2, 273.16, 647.13},
      Parameters(-2558.7254408, 1954.64102748, -573.43988184, 81.5422031, -5.6045238, 0.14904476),
      Parameters(-0.432, 0.0057255, -8.078e-6, 1.861e-9, 0, 273.16, 633.15),
      Parameters(0.0021606, 0.76839, 3940.5, -445340, 0, 273.16, 1073.15),
      Parameters(std::log(viscosity), 0, 0, 0, 0, 273.16, 646.15),
      Parameters(6.1839e-7, 0.67779, 847.23, -73930, 0, 273.16, 1073.15),
      Parameters(0.18548, 2.717, -3.554, 2.047, 0, 273.16, 647.13), Parameters(0.0, 0.0));
}

TEST_F(UnitTest, HtuNtuCapsTheLiquidViscosity) {
  // clang-format off
  const struct { const char* name; double water; double used; double tolerance; } rows[] = {
      // The gases dissolved in the water lower the liquid's viscosity by a
      // few percent; the cap is exact.
      {.name = "above the cap", .water = 20000.0, .used = 10000.0, .tolerance = 0.0},
      {.name = "below the cap", .water = 5000.0,  .used = 5000.0,  .tolerance = 0.1 * 5000.0},
  };
  // clang-format on
  for (const auto& row : rows) {
    components.clear();
    components.add(new purecomps::CO2("CO2", true));
    components.add(new purecomps::methane("CH4"));
    components.add(waterOfViscosity(row.water));
    components.add(new purecomps::N2("N2", true));
    components.add(new purecomps::O2("O2", true));
    Absorber c;
    c.unit.evaluate(1, 0);
    EXPECT_NEAR(c.unit.mul.value(), row.used, row.tolerance) << row.name;
    EXPECT_EQ(c.unit.calculations(), 1) << row.name;
  }
}

// ---- fallback, empty products, representations and mode texts --------------------------------

TEST_F(UnitTest, HtuNtuFallbackSendsTheLiquidFeedsVapourToTheGasProduct) {
  Absorber c;
  // A wet gas as the liquid feed: mostly vapour over a water-rich liquid.
  feed(c.water, wetGas(), 1.0, 330.0, 3e5);
  ASSERT_GT(c.water.phases().front()->fraction.value(), 0.5);
  ASSERT_GT(phase(c.water, "Lphase").totalFlow().value(), 0.0);
  c.unit.go(1, 0);
  EXPECT_EQ(warningsOf(c.unit),
            std::vector<std::string>{"Be careful, vapin->alfa or liqin->alfa inconsistent"});
  EXPECT_EQ(c.unit.calculations(), 0);
  for (int i = 0; i < NCOMPONENTS; ++i) {
    const double vapour = flowOf(phase(c.gas, "Vphase"), i) + flowOf(phase(c.water, "Vphase"), i);
    const double liquid = flowOf(phase(c.gas, "Lphase"), i) + flowOf(phase(c.water, "Lphase"), i);
    // The gas product is the balance of both feeds' totals; the liquid
    // feed's phases add up to its total only to its flash's tolerance.
    EXPECT_NEAR(flowOf(*c.top.totalPhase(), i), vapour, 1e-6 * (vapour + liquid)) << i;
    EXPECT_NEAR(flowOf(*c.bottom.totalPhase(), i), liquid, 1e-12 * (vapour + liquid)) << i;
  }
}

TEST_F(UnitTest, HtuNtuEmptyLiquidProductStaysAtTheLiquidFeedsState) {
  // A drop of water that the dry gas takes up completely at the feeds'
  // state, and nothing transferred: the liquid product has no flow.
  Absorber c(1.0, 0.001);
  feed(c.gas, dryGas(), 1.0, 350.0, 1e5);
  feed(c.water, pureWater(), 0.001, 350.0, 1e5);
  c.unit.startID = NCOMPONENTS;
  c.unit.go(1, 0);
  EXPECT_TRUE(errorsOf(c.unit).empty());
  EXPECT_EQ(c.unit.calculations(), 1);
  EXPECT_EQ(mdotOf(c.bottom), 0.0);
  EXPECT_EQ(c.bottom.temperature.value(), 350.0);
  EXPECT_EQ(c.bottom.pressure.value(), 1e5);
  EXPECT_TRUE(std::isfinite(hOf(c.bottom)));
  EXPECT_TRUE(std::isfinite(c.unit.duty.value()));
  EXPECT_NEAR(mdotOf(c.top), mdotOf(c.gas) + mdotOf(c.water), 1e-12);
  // Every component is fed and leaves with the gas.
  for (const Quantity& split : c.unit.outSplit[0])
    EXPECT_NEAR(split.value(), 1.0, 1e-12) << split.tag();
  expectSplitsClosed(c.unit);
}

TEST_F(UnitTest, HtuNtuRefusesProductsOfAnotherRepresentation) {
  Absorber c;
  // A mass-balance-only stream describes its phases by mass fractions.
  Stream& simple = c.fs.stream("StreamSimpleLiquidSolidVapor", "SIMPLE");
  c.unit.detach("out2");
  TestFlowsheet::attach(c.unit, simple, "out2");
  const double top = mdotOf(c.top);
  const double bottom = mdotOf(simple);
  EXPECT_EQ(
      messageOf([&] { c.unit.evaluate(1, 0); }),
      invariant("HtuNtu::go", "Tphase representation == dummy Lphase representation", "HtuNtu") +
          calledFrom("HtuNtu::go"));
  EXPECT_EQ(mdotOf(c.top), top);
  EXPECT_EQ(mdotOf(simple), bottom);
  EXPECT_EQ(c.unit.V.value(), 0.0);
  EXPECT_EQ(c.unit.calculations(), 0);
}

TEST_F(UnitTest, HtuNtuDesignsOnlyForTheExactModeText) {
  // clang-format off
  const struct { const char* name; const char* hydraulics; const char* masstransfer; } rows[] = {
      {.name = "hydraulics lower case",     .hydraulics = "design",  .masstransfer = "Rating"},
      {.name = "hydraulics trailing blank", .hydraulics = "Design ", .masstransfer = "Rating"},
      {.name = "height lower case",         .hydraulics = "Rating",  .masstransfer = "design"},
      {.name = "height trailing blank",     .hydraulics = "Rating",  .masstransfer = "Design "},
  };
  // clang-format on
  for (const auto& row : rows) {
    Absorber c;
    c.unit.fractfloodV = Value(0.7);
    c.unit.hydraulics_calc = std::string(row.hydraulics);
    c.unit.masstransfer_calc = std::string(row.masstransfer);
    c.unit.go(1, 0);
    EXPECT_EQ(c.unit.calculations(), 1) << row.name;
    EXPECT_EQ(c.unit.D.value(), 1.0) << row.name;
    EXPECT_EQ(c.unit.H.value(), 10.0) << row.name;
    for (const Quantity& h : c.unit.Hcomps)
      EXPECT_EQ(h.value(), 0.0) << row.name;
  }
}

// ---- the rating's splits designed back, pressures and flooding ----------------------------

double sOf(const Stream& stream) {
  return stream.totalProperties()->s.value();
}

// Enthalpy and entropy flows [W, W/K] of the feeds minus those of the
// products, from the streams' own states.
struct Balances {
  double energy;
  double entropyGeneration;
};

Balances balancesOf(Absorber& c) {
  const auto H = [](Stream& s) { return mdotOf(s) * hOf(s); };
  const auto S = [](Stream& s) { return mdotOf(s) * sOf(s); };
  return {.energy = H(c.gas) + H(c.water) - H(c.top) - H(c.bottom),
          .entropyGeneration = S(c.top) + S(c.bottom) - S(c.gas) - S(c.water)};
}

// The largest |K V / L - 1| A H of the transferred components: how many
// e-folds the packing has taken them towards equilibrium. Beyond about 18
// their liquid lies within 1e-8 of equilibrium, and the split, known to
// 1e-16, no longer tells the height to 1e-6.
double eFolds(Absorber& c) {
  double largest = 0.0;
  for (int i = c.unit.startID.value(); i < NCOMPONENTS; ++i) {
    const Rating r = ratingOf(c.unit, i, 20.1, c.gas, c.water);
    largest = std::max(largest, std::fabs(r.K * r.PP - 1.0) * r.A * r.H);
  }
  return largest;
}

// Rated at H, the splits the run reports designed back give H, or, a
// packing many e-folds towards equilibrium, the design refuses: its split
// no longer tells the height. Both
// products leave at the lower feed pressure, the balances close from the
// streams' states, and a column above its flooding point says so.
TEST_F(UnitTest, HtuNtuDesignFromTheRatedSplitsGivesTheRatedHeight) {
  struct Row {
    double gas;    // kg/s
    double water;  // kg/s
    double H;      // m
    double gasP;   // Pa
    double waterP; // Pa
    double D;      // m
  };
  std::vector<Row> rows;
  for (double gas : {0.1, 0.5, 2.0})
    for (double water : {1.0, 5.0, 10.0})
      for (double H : {0.5, 2.0, 5.0, 10.0})
        rows.push_back({gas, water, H, 1e5, 1e5, 1.0});
  // clang-format off
  const Row special[] = {
      {.gas = 0.5, .water = 5.0,  .H = 2.0, .gasP = 1e5, .waterP = 3e5, .D = 1.0},
      {.gas = 0.5, .water = 5.0,  .H = 2.0, .gasP = 3e5, .waterP = 1e5, .D = 1.0},
      {.gas = 2.0, .water = 10.0, .H = 2.0, .gasP = 1e5, .waterP = 3e5, .D = 1.0},
      // Far above flooding.
      {.gas = 2.0, .water = 5.0,  .H = 2.0, .gasP = 1e5, .waterP = 1e5, .D = 0.3},
  };
  // clang-format on
  rows.insert(rows.end(), std::begin(special), std::end(special));
  int checked = 0;
  int refused = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.gas << " kg/s gas at " << row.gasP << " Pa, "
                                      << row.water << " kg/s water at " << row.waterP << " Pa, H "
                                      << row.H << " m, D " << row.D << " m");
    Absorber c(row.gas, row.water);
    feed(c.gas, dryGas(), row.gas, 300.0, row.gasP);
    feed(c.water, pureWater(), row.water, 300.0, row.waterP);
    c.unit.packing = std::string("Plastic PallRing 50");
    c.unit.D = Value(row.D, "m");
    c.unit.H = Value(row.H, "m");
    // The answer as it stands, with its checks, numbers kept whatever they
    // find.
    c.unit.evaluate(1, 0);
    if (c.unit.errors().empty()) c.unit.checkAnswer();
    const std::vector<std::string> errors = errorsOf(c.unit);
    const double P = std::min(row.gasP, row.waterP);
    EXPECT_EQ(c.top.pressure.value(), P);
    EXPECT_EQ(c.bottom.pressure.value(), P);
    const Balances b = balancesOf(c);
    EXPECT_NEAR(b.energy, 0.0, 1e-9 * std::fabs(mdotOf(c.water) * hOf(c.water)));
    // The verdicts from the flooding point's own velocity (uV / uVFl) and
    // from the entropy flows of the streams, not from the run's figures.
    std::vector<std::string> expected;
    if (c.unit.uV.value() > c.unit.uVFl.value())
      expected.push_back("the gas load is above the flooding point: fractfloodV = ");
    if (b.entropyGeneration < 0.0) expected.push_back("the products generate negative entropy: ");
    ASSERT_EQ(errors.size(), expected.size());
    for (std::size_t k = 0; k < errors.size(); ++k)
      EXPECT_EQ(errors[k].rfind(expected[k], 0), 0u) << errors[k];

    const double folds = eFolds(c);
    c.unit.masstransfer_calc = std::string("Design");
    c.unit.H = Value(0.0, "m");
    c.unit.evaluate(1, 0);
    if (c.unit.errors().empty()) c.unit.checkAnswer();
    // Either the height comes back, or the design says that a split lies
    // within its rounding of equilibrium: never another height unsaid.
    const std::vector<std::string> designed = errorsOf(c.unit);
    const bool undetermined = std::any_of(designed.begin(), designed.end(), [](const auto& e) {
      return e.rfind("required split within its rounding of equilibrium", 0) == 0;
    });
    if (undetermined) {
      ++refused;
      EXPECT_GT(folds, 18.0);
      continue;
    }
    ++checked;
    EXPECT_NEAR(c.unit.H.value(), row.H, 1e-6 * row.H) << folds << " e-folds";
    EXPECT_EQ(designed, errors);
  }
  EXPECT_GT(checked, 0);
  EXPECT_GT(refused, 0);
}

// A design with the default options takes 70 % of the flooding gas
// velocity; a fraction of 0 or below designs no diameter.
TEST_F(UnitTest, HtuNtuHydraulicDesignFraction) {
  // clang-format off
  const struct { const char* name; std::optional<double> fraction; double D; std::vector<std::string> errors; } rows[] = {
      {.name = "default", .fraction = std::nullopt, .D = 0.0, .errors = {}},
      {.name = "zero",    .fraction = 0.0,  .D = 1.0, .errors = {
          "the design fraction of the flooding gas velocity fractfloodV must be above 0, is 0; "
          "diameter kept"}},
      {.name = "below zero", .fraction = -0.5, .D = 1.0, .errors = {
          "the design fraction of the flooding gas velocity fractfloodV must be above 0, is -0.5; "
          "diameter kept"}},
  };
  // clang-format on
  for (const auto& row : rows) {
    Absorber c;
    c.unit.hydraulics_calc = std::string("Design");
    if (row.fraction) c.unit.fractfloodV = Value(*row.fraction);
    c.unit.go(1, 0);
    EXPECT_EQ(errorsOf(c.unit), row.errors) << row.name;
    if (row.errors.empty()) {
      // uV = 0.7 uVFl at the first flooding point; the second, found from
      // other starting values, lies close to it.
      EXPECT_NEAR(c.unit.fractfloodV.value(), 0.7, 0.05) << row.name;
      EXPECT_NE(c.unit.D.value(), 1.0) << row.name;
    } else {
      EXPECT_EQ(c.unit.D.value(), row.D) << row.name;
    }
  }
}

} // namespace

} // namespace htuntucalculationtest
