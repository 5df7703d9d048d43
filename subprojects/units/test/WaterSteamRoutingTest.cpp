// The routers on water-steam streams, and throttling valves (flash drums at
// a lower pressure and no duty) that start from a fresh outlet.

#include "FlashDrumTestSupport.h"
#include "UnitTestSupport.h"

#include "vurex/phases/MassMolarProperties.h"
#include "vurex/units/Degasser.h"
#include "vurex/units/Divider.h"
#include "vurex/units/FlashDrum.h"
#include "vurex/units/Multiplier.h"
#include "vurex/units/Selector.h"
#include "vurex/units/Separator.h"
#include "vurex/units/Splitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace watersteamroutingtest {
namespace {

using namespace unittest;

const std::vector<double> water{0, 0, 1, 0, 0};
const std::vector<double> co2{1, 0, 0, 0, 0};

// Saturation temperatures of water (IAPWS-IF97 tables): 1 bar 372.76 K,
// 2 bar 393.36 K, 10 bar 453.03 K.
constexpr double Tsat2bar = 393.36;

const Phase::MassMolarProperties& totalOf(const Stream& stream) {
  return *stream.totalProperties();
}

double enthalpyFlow(const Stream& stream) {
  return mdotOf(stream) * hOf(stream);
}

// 2 kg/s of wet steam at 2 bar, 30 % vapour by moles.
void wetSteam(Stream& stream) {
  feed(stream, water, 2.0, 400.0, 2e5);
  stream.Q("Vphase.fraction") = Value(0.3);
  stream.setFlash(FlashMode::PA);
  stream.calculate(0);
}

struct Routed {
  std::vector<std::string> errors;
  Stream* in = nullptr;
  std::vector<Stream*> outs;
  double outletsPerInlet = 1.0; // outlet mass flow over inlet's
};

// A router on a wet-steam inlet with outlets of `types`, calculated by go.
template <class U>
Routed route(TestFlowsheet& fs, const Defaults& settings, const std::vector<const char*>& types,
             const std::vector<const char*>& ports, const std::function<void(U&)>& set = {}) {
  Routed r;
  U& unit = fs.unit<U>(settings);
  r.in = &fs.stream("StreamIapwsLiquidVapor", "IN");
  wetSteam(*r.in);
  TestFlowsheet::attach(unit, *r.in, "in1");
  for (std::size_t j = 0; j < types.size(); ++j) {
    r.outs.push_back(&fs.stream(types[j], "OUT" + std::to_string(j + 1)));
    TestFlowsheet::attach(unit, *r.outs.back(), ports[j]);
  }
  if (set) set(unit);
  unit.go(1, 0);
  r.errors = unit.errors();
  return r;
}

Defaults withOutlets(const char* tag, int n) {
  Defaults d(tag, "test router");
  d.setInteger("nOutlets", n);
  return d;
}

// Every router sends water-steam on as it is: no error, the mass and the
// enthalpy of the inlet (times the copies a multiplier makes) in its
// outlets, and each outlet at the inlet's saturation temperature.
TEST_F(UnitTest, RoutersSendWaterSteamOn) {
  constexpr const char* wet = "StreamIapwsLiquidVapor";
  struct Row {
    const char* name;
    std::function<Routed(TestFlowsheet&)> run;
  };
  // clang-format off
  const Row rows[] = {
      {"divider", [](TestFlowsheet& fs) {
         return route<Divider>(fs, withOutlets("DIV", 2), {wet, wet}, {"out", "out"},
                               [](Divider& u) { u.outSplit[0] = Value(0.2); }); }},
      {"splitter", [](TestFlowsheet& fs) {
         return route<Splitter>(fs, Defaults("SP", "test splitter"),
                                {"StreamIapwsVapor", "StreamIapwsLiquid"}, {"out", "out"}); }},
      {"degasser", [](TestFlowsheet& fs) {
         return route<Degasser>(fs, Defaults("DG", "test degasser"),
                                {"StreamIapwsVapor", wet}, {"vapor", "condensate"}); }},
      {"multiplier", [](TestFlowsheet& fs) {
         Routed r = route<Multiplier>(fs, Defaults("X1", "test multiplier"), {wet, wet},
                                      {"out", "out"});
         r.outletsPerInlet = 2.0;
         return r; }},
      {"selector", [](TestFlowsheet& fs) {
         return route<Selector>(fs, Defaults("SEL", "test selector"), {wet}, {"out1"},
                                [](Selector& u) { u.selectedInlet = 0; }); }},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestFlowsheet fs;
    const Routed r = row.run(fs);
    ASSERT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
    ASSERT_NEAR(r.in->temperature.value(), Tsat2bar, 0.01);
    double mass = 0.0;
    double enthalpy = 0.0;
    for (const Stream* out : r.outs) {
      mass += mdotOf(*out);
      enthalpy += enthalpyFlow(*out);
      if (mdotOf(*out) > 0.0) {
        EXPECT_NEAR(out->temperature.value(), Tsat2bar, 0.01) << out->tag();
      }
    }
    EXPECT_NEAR(mass, r.outletsPerInlet * mdotOf(*r.in), 1e-12);
    EXPECT_NEAR(enthalpy, r.outletsPerInlet * enthalpyFlow(*r.in),
                1e-9 * std::fabs(enthalpyFlow(*r.in)));
  }
}

// The separator sends its components' splits to outlets it flashes at its
// own T and P: here superheated steam at 400 K and 1 bar.
TEST_F(UnitTest, SeparatorFlashesWaterSteamOutlets) {
  TestFlowsheet fs;
  const Routed r = route<Separator>(fs, withOutlets("SEP", 2),
                                    {"StreamIapwsLiquidVapor", "StreamIapwsLiquidVapor"},
                                    {"out", "out"}, [](Separator& u) {
                                      for (Quantity& split : u.outSplit[0])
                                        split = Value(0.25);
                                      u.T = Value(400.0, "K");
                                      u.P = Value(1e5, "Pa");
                                    });
  ASSERT_TRUE(r.errors.empty()) << ::testing::PrintToString(r.errors);
  EXPECT_NEAR(mdotOf(*r.outs[0]), 0.25 * mdotOf(*r.in), 1e-12);
  EXPECT_NEAR(mdotOf(*r.outs[0]) + mdotOf(*r.outs[1]), mdotOf(*r.in), 1e-12);
  for (const Stream* out : r.outs) {
    EXPECT_EQ(out->temperature.value(), 400.0);
    EXPECT_EQ(out->pressure.value(), 1e5);
  }
}

// A valve: a flash drum at the outlet pressure and no duty, its outlet new.
// It keeps the enthalpy (to its flash's tolerance); a pure fluid let down into its two-phase
// region ends at its saturation temperature (water: the tables above;
// carbon dioxide at 10 bar: 233.0 K by the published tables, Peng-Robinson
// within 0.5 K); steam from 100 bar and 600 K (16 K above saturation)
// stays vapour at 10 bar.
TEST_F(UnitTest, AValveConvergesFromAFreshOutlet) {
  struct Row {
    const char* type;
    const std::vector<double>* z;
    double T, Pin, Pout; // K, Pa
    double Tsat;         // K, 0: the outlet is one phase
    double tolerance;    // K
  };
  // clang-format off
  const Row rows[] = {
      {"StreamIapwsLiquidVapor",        &water, 300.0, 10e5,  1e5,  0.0,     0.0},
      {"StreamIapwsLiquidVapor",        &water, 450.0, 20e5,  2e5,  Tsat2bar, 0.01},
      {"StreamIapwsLiquidVapor",        &water, 500.0, 10e5,  1e5,  0.0,     0.0},
      {"StreamIapwsLiquidVapor",        &water, 600.0, 100e5, 10e5, 0.0,     0.0},
      {"StreamIapwsLiquid",             &water, 300.0, 10e5,  1e5,  0.0,     0.0},
      {"StreamIapwsVapor",              &water, 500.0, 10e5,  1e5,  0.0,     0.0},
      {"StreamPengRobinsonLiquidVapor", &co2,   300.0, 10e5,  5e5,  0.0,     0.0},
      {"StreamPengRobinsonLiquidVapor", &co2,   260.0, 30e5,  10e5, 233.0,   0.5},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.type) + " from " + std::to_string(r.T) + " K, " +
                 std::to_string(r.Pin) + " Pa to " + std::to_string(r.Pout) + " Pa");
    DrumCase<FlashDrum> c({{2.0, r.T, r.Pin}}, *r.z, r.type, drumSettings({}, "VALVE"));
    c.unit.option = std::string("PH");
    c.set("P", r.Pout, "Pa");
    c.set("duty", 0.0, "W");
    c.unit.go(1, 0);
    ASSERT_TRUE(c.unit.errors().empty()) << ::testing::PrintToString(c.unit.errors());
    EXPECT_EQ(c.out.pressure.value(), r.Pout);
    const double hIn = totalOf(*c.ins[0]).h.value();
    EXPECT_NEAR(totalOf(c.out).h.value(), hIn, FlashTolerances::residualTolerance * std::fabs(hIn));
    if (r.Tsat > 0.0) {
      EXPECT_NEAR(c.out.temperature.value(), r.Tsat, r.tolerance);
    }
    // Throttling lowers a gas's temperature and cannot raise its pressure.
    if (r.T >= 500.0) {
      EXPECT_LT(c.out.temperature.value(), r.T);
    }
  }
}

} // namespace
} // namespace watersteamroutingtest
