// The second law in the units: each unit traces the entropy it generates
// and warns when it is negative, naming what it can tell of the cause; a
// compressor on a feed without vapour warns that a pump is meant; the pump's
// work enters its fluid's enthalpy.

#include "ExchangerTestSupport.h"
#include "FlashDrumTestSupport.h"
#include "SecondLawTestSupport.h"

#include "vurex/units/Compressor.h"
#include "vurex/units/Exchanger.h"
#include "vurex/units/Pump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace secondlawtest {
namespace {

constexpr double bar = 1e5;

// The outcome of one unit's calculation.
struct Outcome {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

Outcome outcomeOf(const Model& unit) {
  return {unit.errors(), unit.warnings()};
}

Outcome exchanger(const exchangertest::Feed& hot, const exchangertest::Feed& cold, double A) {
  exchangertest::ExchangerCase<Exchanger> c(Defaults("HX", "test exchanger"), {hot, cold});
  c.unit.option = std::string("UA");
  c.unit.A = Value(A, "m2");
  c.unit.calculate(0);
  return outcomeOf(c.unit);
}

// A drum or pump D with option `option` on one feed, the outlet at P.
template <class D>
Outcome drum(const std::vector<double>& z, const char* type, double mdot, double T, double Pin,
             double Pout, const char* option = "PH") {
  DrumCase<D> c({{mdot, T, Pin}}, z, type, drumSettings({}, "UNIT"));
  c.unit.option = std::string(option);
  c.set("P", Pout, "Pa");
  c.set("duty", 0.0, "W");
  c.unit.calculate(0);
  return outcomeOf(c.unit);
}

Outcome compressor(const std::vector<double>& z, const char* type, double mdot, double T,
                   double Pin, double Pout) {
  DrumCase<Compressor> c({{mdot, T, Pin}}, z, type, drumSettings({}, "UNIT"));
  c.set("P", Pout, "Pa");
  c.unit.calculate(0);
  return outcomeOf(c.unit);
}

TEST_F(SecondLawTest, UnitsWarnOfNegativeEntropyGenerationWithItsCause) {
  using exchangertest::Feed;
  struct Row {
    const char* name;
    std::function<Outcome()> run;
    // The text every second-law warning contains; "" for none expected.
    const char* expected;
  };
  // clang-format off
  const Row rows[] = {
      // The ideal liquid's enthalpy and entropy of propane disagree by more
      // than the exchanger generates.
      {"ideal-liquid water against ideal-liquid propane",
       [] { return exchanger({water, 0.6, 320.0, 3 * bar, "StreamLiquid"},
                             {propane, 1.0, 280.0, 20 * bar, "StreamLiquid"}, 1000.0); },
       "model's enthalpy and entropy disagree"},
      {"drum raising air from 1 to 5 bar at its enthalpy",
       [] { return drum<FlashDrum>(air, "StreamVapor", 1.0, 300.0, 1 * bar, 5 * bar); },
       "a gas's pressure raised without work"},
      {"pump raising air from 1 to 5 bar",
       [] { return drum<Pump>(air, "StreamVapor", 1.0, 300.0, 1 * bar, 5 * bar); },
       "a gas's pressure raised without work"},
      // The same exchanger on models whose enthalpy and entropy agree, an
      // exchanger of gases, a pump on water, compressions and expansions
      // of gas: none.
      {"IAPWS-95 water against Peng-Robinson propane",
       [] { return exchanger({water, 0.6, 320.0, 3 * bar, "StreamIapwsLiquid"},
                             {propane, 1.0, 280.0, 20 * bar, "StreamPengRobinsonLiquid"}, 1000.0); },
       ""},
      {"gases counter-current",
       [] { return exchanger({{0.1, 0.7, 0.0, 0.15, 0.05, 0.0}, 1.0, 400.0, 5 * bar},
                             {air, 1.5, 300.0, 3 * bar}, 10.0); },
       ""},
      {"pump on IAPWS-95 water from 1 to 50 bar",
       [] { return drum<Pump>(water, "StreamIapwsLiquid", 2.0, 300.0, 1 * bar, 50 * bar); },
       ""},
      {"pump on IAPWS-95 water from 1 to 50 bar at PT",
       [] { return drum<Pump>(water, "StreamIapwsLiquid", 2.0, 300.0, 1 * bar, 50 * bar, "PT"); },
       ""},
      {"drum letting air down from 5 to 1 bar",
       [] { return drum<FlashDrum>(air, "StreamVapor", 1.0, 300.0, 5 * bar, 1 * bar); },
       ""},
      {"compressor on air from 1 to 5 bar",
       [] { return compressor(air, "StreamVapor", 1.0, 300.0, 1 * bar, 5 * bar); },
       ""},
      {"compressor on Peng-Robinson air from 1 to 5 bar",
       [] { return compressor(air, "StreamPengRobinsonVapor", 1.0, 300.0, 1 * bar, 5 * bar); },
       ""},
      {"expander on air from 5 to 1 bar",
       [] { return compressor(air, "StreamVapor", 1.0, 400.0, 5 * bar, 1 * bar); },
       ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome o = row.run();
    EXPECT_TRUE(o.errors.empty()) << joined(o.errors);
    const auto found = containing(o.warnings, "negative entropy generation");
    if (*row.expected == '\0') {
      EXPECT_TRUE(found.empty()) << joined(found);
    } else {
      ASSERT_EQ(found.size(), 1u) << joined(o.warnings);
      EXPECT_NE(found.front().find(row.expected), std::string::npos) << found.front();
      EXPECT_NE(found.front().find("UNIT"), std::string::npos) << found.front();
    }
  }
}

// The exchanger's warning names the unit and the amount, the sum of the
// streams' entropy flows out less in.
TEST_F(SecondLawTest, TheWarningGivesTheGeneration) {
  exchangertest::ExchangerCase<Exchanger> c(
      Defaults("HX", "test exchanger"),
      {{water, 0.6, 320.0, 3 * bar, "StreamLiquid"}, {propane, 1.0, 280.0, 20 * bar, "StreamLiquid"}});
  c.unit.A = Value(1000.0, "m2");
  c.unit.calculate(0);
  double generation = 0.0;
  for (int i = 0; i < 2; ++i)
    generation += entropyFlow(*c.outs[i]) - entropyFlow(*c.ins[i]);
  ASSERT_LT(generation, 0.0);
  const auto found = containing(c.unit.warnings(), "negative entropy generation");
  ASSERT_EQ(found.size(), 1u) << joined(c.unit.warnings());
  const std::string& w = found.front();
  EXPECT_EQ(w.rfind("HX: negative entropy generation ", 0), 0u) << w;
  const double reported = std::stod(w.substr(std::string("HX: negative entropy generation ").size()));
  EXPECT_NEAR(reported, generation, 1e-3 * std::fabs(generation)) << w;
  EXPECT_NE(w.find("on OUT2"), std::string::npos) << w;
}

// A compressor raising the pressure of a feed without vapour warns that
// this is a pump's job; with vapour, or letting the pressure down, it does
// not.
TEST_F(SecondLawTest, ACompressorOnALiquidSaysAPumpIsMeant) {
  struct Row {
    const char* type;
    const std::vector<double>* z;
    double T;
    double Pin;
    double Pout;
    bool warns;
  };
  // clang-format off
  const Row rows[] = {
      {"StreamLiquid",            &water, 300.0, 1.2 * bar, 50 * bar, true},
      {"StreamIdealLiquidVapor",  &water, 300.0, 1.2 * bar, 50 * bar, true},
      {"StreamIapwsLiquidVapor",  &water, 300.0, 1.2 * bar, 50 * bar, true},
      {"StreamIapwsLiquidVapor",  &water, 400.0, 1.2 * bar, 2 * bar,  false},
      {"StreamVapor",             &air,   300.0, 1.2 * bar, 50 * bar, false},
      {"StreamLiquid",            &water, 300.0, 50 * bar,  1.2 * bar, false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.Pout));
    const Outcome o = compressor(*row.z, row.type, 2.0, row.T, row.Pin, row.Pout);
    EXPECT_TRUE(o.errors.empty()) << joined(o.errors);
    EXPECT_EQ(containing(o.warnings, "pump's job").size(), row.warns ? 1u : 0u)
        << joined(o.warnings);
  }
}

// The pump's work enters the enthalpy of its fluid: water pumped from 1 to
// 50 bar at its enthalpy (PH, no heat removed) leaves with the feed's
// enthalpy flow plus -Wf, a little warmer (IAPWS-95: (dT/dP)_s > 0 for water
// above 277 K), and -Wf is at least the isentropic work.
TEST_F(SecondLawTest, ThePumpsWorkEntersItsFluid) {
  for (const char* option : {"PH", "PT"}) {
    SCOPED_TRACE(option);
    DrumCase<Pump> c({{2.0, 300.0, 1 * bar}}, water, "StreamIapwsLiquid", drumSettings({}, "PUMP"));
    c.unit.option = std::string(option);
    c.unit.T = kelvin(300.0);
    c.set("P", 50 * bar, "Pa");
    c.set("duty", 0.0, "W");
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << joined(c.unit.errors());
    const double Hin = mdotOf(*c.ins[0]) * hOf(*c.ins[0]);
    const double Hout = mdotOf(c.out) * hOf(c.out);
    const double Wf = c.q("Wf");
    EXPECT_LT(Wf, -9.0e3);
    // The enthalpy balance: in + work - heat removed = out.
    EXPECT_NEAR(Hin - Wf - c.q("duty"), Hout, 1e-9 * std::fabs(Hout) + 1e-6);
    EXPECT_NEAR(c.unit.energyBalance().value(), Hin - Hout, 1e-9 * std::fabs(Hout) + 1e-6);
    if (std::string(option) == "PH") {
      EXPECT_GT(c.out.temperature.value(), 300.0);
      // The isentropic work: the same feed flashed at 50 bar at its entropy.
      Stream& probe = c.fs.stream("StreamIapwsLiquid", "ISENTROPIC");
      feed(probe, water, 2.0, 300.0, 50 * bar);
      auto& props = dynamic_cast<Phase::MassMolarProperties&>(*probe.totalPhase());
      const auto& in = dynamic_cast<const Phase::MassMolarProperties&>(*c.ins[0]->totalPhase());
      props.S = in.S;
      probe.setFlash(FlashMode::PS);
      probe.calculate(0);
      const double Ws = mdotOf(probe) * hOf(probe) - Hin;
      EXPECT_GE(-Wf, Ws);
      EXPECT_NEAR(-Wf, Ws, 1e-3 * Ws);
    }
  }
}

} // namespace
} // namespace secondlawtest
