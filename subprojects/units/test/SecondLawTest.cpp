// The second law in the units: each unit traces the entropy it generates
// and warns when it is negative, naming what it can tell of the cause; a
// compressor on a feed without vapour warns that a pump is meant; the pump's
// work enters its fluid's enthalpy.

#include "ExchangerTestSupport.h"
#include "FlashDrumTestSupport.h"
#include "SecondLawTestSupport.h"

#include "vurex/units/Compressor.h"
#include "vurex/units/Divider.h"
#include "vurex/units/Exchanger.h"
#include "vurex/units/FlashSplitter.h"
#include "vurex/units/MultiExchanger.h"
#include "vurex/units/Pipe.h"
#include "vurex/units/Pump.h"
#include "vurex/units/Separator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace secondlawtest {
namespace {

constexpr double bar = 1e5;

Outcome exchanger(const exchangertest::Feed& hot, const exchangertest::Feed& cold, double A) {
  exchangertest::ExchangerCase<Exchanger> c(Defaults("UNIT", "test exchanger"), {hot, cold});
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

// A wall exchanger at 350 K between a gas at 400 K and air at 300 K, each
// couple passing U A MTD + `offset` [W] to the wall (the first couple the
// opposite offset); `U` [W/(m2 K)] on both.
Outcome wall(double U, double offset) {
  exchangertest::ExchangerCase<MultiExchanger> c(
      Defaults("UNIT", "test exchanger"),
      {{{0.1, 0.7, 0.0, 0.15, 0.05, 0.0}, 1.0, 400.0, 5 * bar}, {air, 1.5, 300.0, 3 * bar}});
  c.unit.option = std::string("Ts");
  c.unit.TsSet = kelvin(350.0);
  for (std::size_t i = 0; i < 2; ++i)
    c.unit.U[i] = Value(U, "W/(m2*K)");
  c.unit.Qoffset[0] = Value(-offset, "W");
  c.unit.Qoffset[1] = Value(offset, "W");
  c.unit.calculate(0);
  return outcomeOf(c.unit);
}

// A vertical pipe of length L [m] (descending for drop < 0) carrying air
// at 5 bar and 300 K.
Outcome pipe(double mdot, double L, double h) {
  DrumCase<Pipe> c({{mdot, 300.0, 5 * bar}}, air, "StreamVapor", Defaults("UNIT", "test pipe"));
  c.set("L", L, "m");
  c.set("h", h, "m");
  c.unit.calculate(0);
  return outcomeOf(c.unit);
}

// A separator at the feed's 300 K and 1 bar sending air's nitrogen to out1
// and its oxygen to out2 (`demix`), or half of each to either; the outlets
// at P [Pa].
Outcome separator(bool demix, double P = 1 * bar) {
  TestFlowsheet fs;
  Defaults settings("UNIT", "test separator");
  settings.setInteger("nOutlets", 2);
  auto& unit = fs.unit<Separator>(settings);
  Stream& in = fs.stream("StreamVapor", "IN");
  feed(in, air, 1.0, 300.0, 1 * bar);
  TestFlowsheet::attach(unit, in, "in");
  for (const char* tag : {"OUT1", "OUT2"})
    TestFlowsheet::attach(unit, fs.stream("StreamVapor", tag), "out");
  for (std::size_t j = 0; j < unit.outSplit[0].size(); ++j)
    unit.outSplit[0][j] = Value(demix ? (j == 3 ? 1.0 : 0.0) : 0.5);
  unit.T = kelvin(300.0);
  unit.P = Value(P, "Pa");
  unit.calculate(0);
  return outcomeOf(unit);
}

// A divider sending 0.2, 0.3 and the rest of water at 300 K to its outlets.
Outcome divider() {
  TestFlowsheet fs;
  Defaults settings("UNIT", "test divider");
  settings.setInteger("nOutlets", 3);
  auto& unit = fs.unit<Divider>(settings);
  Stream& in = fs.stream("StreamLiquid", "IN");
  feed(in, water, 2.0, 300.0, 3 * bar);
  TestFlowsheet::attach(unit, in, "in");
  for (const char* tag : {"OUT1", "OUT2", "OUT3"})
    TestFlowsheet::attach(unit, fs.stream("StreamLiquid", tag), "out");
  unit.outSplit[0] = Value(0.2);
  unit.outSplit[1] = Value(0.3);
  unit.calculate(0);
  return outcomeOf(unit);
}

// The generic flash splitter on its default internal stream, liquid and
// solid, fed a wet gas at 330 K and 3 bar and flashed at its default
// 298.15 K and 1 atm: the gas is forced into the liquid.
Outcome flashSplitter() {
  TestFlowsheet fs;
  Defaults settings("UNIT", "test flash splitter");
  settings.setString("embeddedTypeStream", "StreamIdealLiquidSolid");
  auto& unit = fs.unit<FlashSplitter>(settings);
  Stream& in = fs.stream("StreamIdealLiquidVapor", "IN");
  feed(in, {0.1, 0.4, 0.4, 0.08, 0.02, 0.0}, 1.0, 330.0, 3 * bar);
  TestFlowsheet::attach(unit, in, "in");
  for (const char* tag : {"OUT1", "OUT2"})
    TestFlowsheet::attach(unit, fs.stream("StreamIdealLiquidSolid", tag), "out");
  unit.calculate(0);
  return outcomeOf(unit);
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
       "the liquid model's enthalpy and entropy disagree"},
      {"drum raising air from 1 to 5 bar at its enthalpy",
       [] { return drum<FlashDrum>(air, "StreamVapor", 1.0, 300.0, 1 * bar, 5 * bar); },
       "a gas's pressure raised without work"},
      // Air going 1000 m down: the weight of the column raises its pressure
      // by some 57 kPa over the friction's 1 kPa. A reversible descent keeps
      // s (dh = v dP = -g dz), so with the 9.8 kJ/kg of height the outlet's
      // enthalpy leaves out counted, only the friction's generation is left.
      {"pipe taking air 1000 m down",
       [] { return pipe(0.005, 1000.0, -1000.0); },
       ""},
      // Unmixing 1 kg/s of air at its temperature and pressure changes its
      // entropy by 0.03466 kmol/s R (0.79 ln 0.79 + 0.21 ln 0.21) = -148.1 W/K:
      // splits the user gives against the driving forces, named by the
      // mixing entropy they remove.
      {"separator unmixing air into nitrogen and oxygen",
       [] { return separator(true); },
       "(splits that unmix the feed: -148.1 W/K of mixing entropy)"},
      // Its outlets at the default 101325 Pa: -R ln(1.01325) per kmol,
      // -3.79 W/K.
      {"separator raising air from 1 bar to 101325 Pa",
       [] { return separator(false, 101325.0); },
       "a gas's pressure raised without work"},
      {"flash splitter forcing a wet gas into its liquid-solid stream",
       [] { return flashSplitter(); },
       "the feed holds vapour that the flashed stream STREAM has no phase for"},
      {"separator halving air", [] { return separator(false); }, ""},
      {"divider", [] { return divider(); }, ""},
      // Offsets that take 30 kW from the cold air (some 20 K colder) to the
      // hot gas (some 14 K hotter), through no area: about
      // 30 kW (1 / 407 K - 1 / 290 K) = -30 W/K.
      {"wall exchanger driving heat from cold to hot",
       [] { return wall(0.0, 30e3); },
       "cause unknown"},
      {"wall exchanger at 350 K", [] { return wall(100.0, 0.0); }, ""},
      // Water cooled from 302 to 282 K heating propane from 280 to 300 K
      // at 20 bar, 2 K apart at both ends: the exchange generates some
      // 50 kW (1 / 290 K - 1 / 292 K) = 1.2 W/K, less than the ideal
      // liquid's propane loses (T dS/dH - 1 near -2e-2 there).
      {"heat transfer to ideal-liquid propane",
       [] { return heatTransfer({&propane, "StreamLiquid", 1.0, 280.0, 300.0, 20 * bar},
                                {&water, "StreamLiquid", 1.0, 302.0, 282.0, 3 * bar}); },
       "liquid model's enthalpy and entropy disagree"},
      {"heat transfer from IAPWS-95 water to Peng-Robinson propane",
       [] { return heatTransfer({&propane, "StreamPengRobinsonLiquid", 1.0, 280.0, 300.0, 20 * bar},
                                {&water, "StreamIapwsLiquid", 1.0, 302.0, 282.0, 3 * bar}); },
       ""},
      {"pipe taking air 1000 m up", [] { return pipe(0.005, 1000.0, 1000.0); }, ""},
      {"pipe taking air 10 m along", [] { return pipe(0.005, 10.0, 0.0); }, ""},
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
      // The pump's work at the feed's volume is more than a reversible
      // compression of the gas needs (it warns that a compressor is meant).
      {"pump raising air from 1 to 5 bar",
       [] { return drum<Pump>(air, "StreamVapor", 1.0, 300.0, 1 * bar, 5 * bar); },
       ""},
      {"pump letting air down from 50 to 1 bar",
       [] { return drum<Pump>(air, "StreamVapor", 1.0, 300.0, 50 * bar, 1 * bar); },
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
      EXPECT_EQ(found.front().rfind(o.unit + ": negative entropy generation -", 0), 0u)
          << found.front();
    }
  }
}

// The exchanger's warning names the unit and the amount, the sum of the
// streams' entropy flows out less in.
TEST_F(SecondLawTest, TheWarningGivesTheGeneration) {
  exchangertest::ExchangerCase<Exchanger> c(Defaults("HX", "test exchanger"),
                                            {{water, 0.6, 320.0, 3 * bar, "StreamLiquid"},
                                             {propane, 1.0, 280.0, 20 * bar, "StreamLiquid"}});
  c.unit.A = Value(1000.0, "m2");
  c.unit.calculate(0);
  double generation = 0.0;
  for (int i = 0; i < 2; ++i)
    generation += streamEntropyFlow(*c.outs[i]) - streamEntropyFlow(*c.ins[i]);
  ASSERT_LT(generation, 0.0);
  const auto found = containing(c.unit.warnings(), "negative entropy generation");
  ASSERT_EQ(found.size(), 1u) << joined(c.unit.warnings());
  const std::string& w = found.front();
  const std::string head = "FS:HX: negative entropy generation ";
  ASSERT_EQ(w.rfind(head, 0), 0u) << w;
  const double reported = std::stod(w.substr(head.size()));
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

// A pump raising the pressure of a feed with vapour warns that this is a
// compressor's job; on a liquid, or letting a gas down, it does not.
TEST_F(SecondLawTest, APumpOnAGasSaysACompressorIsMeant) {
  struct Row {
    const char* type;
    const std::vector<double>* z;
    double Pin;
    double Pout;
    bool warns;
  };
  const Row rows[] = {{"StreamVapor", &air, 1 * bar, 5 * bar, true},
                      {"StreamVapor", &air, 50 * bar, 1 * bar, false},
                      {"StreamIapwsLiquid", &water, 1 * bar, 50 * bar, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.Pout));
    const Outcome o = drum<Pump>(*row.z, row.type, 1.0, 300.0, row.Pin, row.Pout);
    EXPECT_TRUE(o.errors.empty()) << joined(o.errors);
    EXPECT_EQ(containing(o.warnings, "compressor's job").size(), row.warns ? 1u : 0u)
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
      auto& props = *probe.totalProperties();
      const auto& in = *c.ins[0]->totalProperties();
      props.S = in.S;
      probe.setFlash(FlashMode::PS);
      probe.calculate(0);
      const double Ws = mdotOf(probe) * hOf(probe) - Hin;
      // At the feed's volume: above the reversible work by about half the
      // relative compression of the water, 0.11 % over 49 bar.
      EXPECT_GE(-Wf, Ws);
      EXPECT_NEAR(-Wf, Ws, 2e-3 * Ws);
    }
  }
}

} // namespace
} // namespace secondlawtest

namespace secondlawtest {
namespace {

// The entropy flow [W/K] of `probe` flashed at PH with the enthalpy flow H
// [W] at P [Pa].
double entropyFlowAt(Stream& probe, double H, double P) {
  auto& props = *probe.totalProperties();
  props.H = Value(H / props.ndot.value(), "J/kmol");
  probe.pressure = Value(P, "Pa");
  probe.setFlash(FlashMode::PH);
  probe.calculate(0);
  return props.mdot.value() * props.s.value();
}

// Ideal-liquid water (1 kg/s, 320 K) cooling against ideal propane (1 kg/s,
// 240 K) that boils at 5 bar (its bubble point near 274 K), counter-current,
// over nine decades of area. The ideal liquid's enthalpy and entropy
// disagree (T dS/dH - 1 about -2e-2 for liquid propane, -2e-3 for water), so
// where the sides come close the exchange generates less than the models
// take away. Rebuilt here by PH flashes of both sides at 2000 duties along
// the hot side: where a stretch's generation lies clearly below zero (1e-7
// of its entropy flow) a zone is warned about, naming the disagreement;
// where every stretch lies clearly above, none is.
TEST_F(SecondLawTest, ExchangerZonesBelowZeroAreWarnedAbout) {
  const double areas[] = {1e-3, 1.0, 100.0, 1e4, 1e6};
  for (double A : areas) {
    SCOPED_TRACE(std::to_string(A) + " m2");
    exchangertest::ExchangerCase<Exchanger> c(
        Defaults("HX", "test exchanger"),
        {{water, 1.0, 320.0, 3 * bar, "StreamLiquid"},
         {propane, 1.0, 240.0, 5 * bar, "StreamIdealLiquidVapor"}});
    c.unit.option = std::string("UA");
    c.unit.A = Value(A, "m2");
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << joined(c.unit.errors());
    const double Q = c.unit.dutyhot.value();
    const double eta = c.unit.eta.value();
    const double hotIn = mdotOf(*c.ins[0]) * hOf(*c.ins[0]);
    const double coldIn = mdotOf(*c.ins[1]) * hOf(*c.ins[1]);
    Stream& hot = c.fs.stream("StreamLiquid", "HOTPROBE");
    Stream& cold = c.fs.stream("StreamIdealLiquidVapor", "COLDPROBE");
    feed(hot, water, 1.0, 320.0, 3 * bar);
    feed(cold, propane, 1.0, 240.0, 5 * bar);
    constexpr int n = 2000;
    std::vector<double> hotS(n + 1), coldS(n + 1);
    for (int k = 0; k <= n; ++k) {
      const double x = Q * k / n;
      hotS[k] = entropyFlowAt(hot, hotIn - x, c.outs[0]->pressure.value());
      coldS[k] = entropyFlowAt(cold, coldIn + eta * (Q - x), c.outs[1]->pressure.value());
      ASSERT_TRUE(hot.errors().empty() && cold.errors().empty());
    }
    double lowest = std::numeric_limits<double>::infinity();
    for (int k = 0; k < n; ++k) {
      const double generation = (hotS[k + 1] - hotS[k]) + (coldS[k] - coldS[k + 1]);
      const double flow = std::fabs(hotS[k]) + std::fabs(hotS[k + 1]) + std::fabs(coldS[k]) +
                          std::fabs(coldS[k + 1]);
      lowest = std::min(lowest, generation / flow);
    }
    const auto zones = containing(c.unit.warnings(), "zones, the lowest");
    if (lowest < -1e-7) {
      ASSERT_EQ(zones.size(), 1u) << "lowest " << lowest << ": " << joined(c.unit.warnings());
      EXPECT_NE(zones.front().find("model's enthalpy and entropy disagree"), std::string::npos)
          << zones.front();
    } else if (lowest > 1e-7) {
      EXPECT_TRUE(zones.empty()) << "lowest " << lowest << ": " << joined(zones);
    }
  }
}

} // namespace
} // namespace secondlawtest

namespace secondlawtest {
namespace {

// IAPWS-95 water, 2 kg/s at 300 K and 50 bar, through 40 mm pipes. The
// pipe's outlet keeps the inlet's enthalpy, while the fluid really gives up
// g h per kg to its height h. Rebuilt here by a PH flash of the outlet at
// the enthalpy the height leaves it, the real process generates entropy
// (friction alone) on every row; the outlet as flashed loses entropy going
// down (the column's weight raises its pressure at its enthalpy), which the
// pipe's account must not take for a fault.
TEST_F(SecondLawTest, APipesAccountCountsThePotentialEnergyItsOutletLeavesOut) {
  struct Row {
    const char* name;
    double L, h; // m
    bool outletAloneLoses;
  };
  // clang-format off
  const Row rows[] = {
      {"falling 50 m", 50.0, -50.0, true},
      {"rising 20 m",  20.0,  20.0, false},
      {"level 50 m",   50.0,   0.0, false},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DrumCase<Pipe> c({{2.0, 300.0, 50 * bar}}, water, "StreamIapwsLiquid",
                     Defaults("UNIT", "test pipe"));
    c.set("L", row.L, "m");
    c.set("h", row.h, "m");
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << joined(c.unit.errors());
    EXPECT_TRUE(containing(c.unit.warnings(), "negative entropy generation").empty())
        << joined(c.unit.warnings());
    const auto& in = *c.ins[0]->totalProperties();
    const auto& out = *c.out.totalProperties();
    EXPECT_NEAR(out.h.value(), in.h.value(), 1e-9 * std::fabs(in.h.value()));
    Stream& real = c.fs.stream("StreamIapwsLiquid", "REAL");
    feed(real, water, 2.0, c.out.temperature.value(), c.out.pressure.value());
    auto& props = *real.totalProperties();
    const double molarMass = in.H.value() / in.h.value();
    props.H = Value(in.H.value() - Pipe::gravity * row.h * molarMass, "J/kmol");
    real.setFlash(FlashMode::PH);
    real.calculate(0);
    ASSERT_TRUE(real.errors().empty()) << joined(real.errors());
    const double mdot = mdotOf(*c.ins[0]);
    EXPECT_GT(mdot * (props.s.value() - in.s.value()), 0.0);
    EXPECT_EQ(mdot * (out.s.value() - in.s.value()) < 0.0, row.outletAloneLoses);
  }
}

} // namespace
} // namespace secondlawtest

namespace secondlawtest {
namespace {

// A single-phase stream whose state is not its phase's records a warning
// naming the stream, the phase and the limit: on its own flash and as a
// unit's outlet. Expected limits: the vapour pressures of the components'
// correlations (water 600 K: 123.6 bar, 300 K: 3.54 kPa; propane 320 K:
// 16.0 bar) and the water correlation's lower bound, 273.16 K.
TEST_F(SecondLawTest, SingleStreamsWarnOfAStateThatIsNotTheirPhases) {
  struct Row {
    const char* type;
    const std::vector<double>* z;
    double T;
    double P;
    const char* expected; // "" none
  };
  // clang-format off
  const Row rows[] = {
      {"StreamLiquid",             &water,   600.0, 1 * bar,  "S: liquid at 600 K and 100000 Pa is above its bubble point (bubble pressure 1.236"},
      {"StreamVapor",              &water,   300.0, 2 * bar,  "S: vapor at 300 K and 200000 Pa is below its dew point (dew pressure 353"},
      {"StreamPengRobinsonLiquid", &propane, 320.0, 8 * bar,  "S: liquid at 320 K and 800000 Pa is above its bubble point (bubble pressure 1.60"},
      {"StreamLiquid",             &water,   254.0, 1 * bar,  "S: liquid at 254 K and 100000 Pa is outside the range of validity of H2O's vapour pressure (from 273.16 K)"},
      {"StreamIapwsLiquid",        &water,   400.0, 1 * bar,  "S: liquid at 400 K and 100000 Pa is above its bubble point"},
      {"StreamLiquid",             &water,   300.0, 1 * bar,  ""},
      {"StreamPengRobinsonLiquid", &propane, 300.0, 20 * bar, ""},
      {"StreamVapor",              &water,   400.0, 1 * bar,  ""},
      {"StreamVapor",              &air,     300.0, 50 * bar, ""},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + std::to_string(row.T));
    TestFlowsheet fs;
    Stream& s = fs.stream(row.type, "S");
    feed(s, *row.z, 1.0, row.T, row.P);
    ASSERT_TRUE(s.errors().empty()) << joined(s.errors());
    const auto found = containing(s.warnings(), "S: ");
    if (*row.expected == '\0') {
      EXPECT_TRUE(found.empty()) << joined(found);
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << joined(s.warnings());
    EXPECT_EQ(found.front().rfind(row.expected, 0), 0u) << found.front();
  }
}

// A stream calculated on its own at a state it cannot have (a temperature
// not above 0 K, or not a number) records an error, as a unit's calculate
// does, and keeps the numbers of its answer from before: nothing is thrown.
TEST_F(SecondLawTest, AStreamCalculatedAtAnImpossibleStateRecordsAnError) {
  for (const char* type : {"StreamLiquid", "StreamVapor", "StreamIdealLiquidVapor"})
    for (double T : {0.0, -10.0, std::nan("")}) {
      SCOPED_TRACE(std::string(type) + " at " + std::to_string(T) + " K");
      TestFlowsheet fs;
      Stream& s = fs.stream(type, "S");
      feed(s, water, 1.0, 300.0, 1 * bar);
      const double hFed = hOf(s);
      // Calculated on its own before: what is put back is the state of the
      // last calculate, not of the first.
      s.calculate(0);
      s.temperature = kelvin(350.0);
      s.calculate(0);
      ASSERT_TRUE(s.errors().empty()) << joined(s.errors());
      const double ndot = s.Q("Tphase.ndot").value();
      const double h = hOf(s);
      ASSERT_NE(h, hFed);
      s.temperature = kelvin(T);
      ASSERT_NO_THROW(s.calculate(0));
      ASSERT_EQ(s.errors().size(), 1u) << joined(s.errors());
      EXPECT_NE(s.errors().front().find("temperature not above 0 K"), std::string::npos)
          << s.errors().front();
      EXPECT_EQ(s.Q("Tphase.ndot").value(), ndot);
      EXPECT_EQ(hOf(s), h);
    }
}

// A drum that heats liquid water to 600 K leaves the warning on its outlet;
// cooled again to 300 K the outlet drops it.
TEST_F(SecondLawTest, AnOutletDropsTheWarningOnceItsStateIsItsPhasesAgain) {
  DrumCase<FlashDrum> c({{1.0, 300.0, 1 * bar}}, water, "StreamLiquid", drumSettings({}, "UNIT"));
  c.unit.option = std::string("PT");
  c.set("P", 1 * bar, "Pa");
  c.set("T", 600.0, "K");
  c.unit.calculate(0);
  EXPECT_EQ(containing(c.out.warnings(), "is above its bubble point").size(), 1u)
      << joined(c.out.warnings());
  c.set("T", 300.0, "K");
  c.unit.calculate(0);
  EXPECT_TRUE(containing(c.out.warnings(), "bubble point").empty()) << joined(c.out.warnings());
}

// Water against liquid propane at 20 bar (Peng-Robinson, liquid-vapour
// stream), counter-current: the propane's heat capacity rises toward its
// bubble point (331 K at 20 bar), so its curve bends without a phase change
// and, where the end temperatures set the duty, the curves cross near the
// cold end (-0.048 K at 10000 m2). The answer holds the curves apart: the
// sides' temperatures rebuilt here by PH flashes of copies of the inlets at
// 41 places along the duty never cross.
TEST_F(SecondLawTest, ExchangerCurvesRebuiltByFlashesDoNotCross) {
  struct Row {
    const char* hotType;
    double mdot; // water [kg/s]
    double T;    // water inlet [K]
    double A;    // m2
  };
  // clang-format off
  const Row rows[] = {
      {"StreamLiquid",      0.6, 320.0, 10000.0},
      {"StreamLiquid",      0.6, 328.0, 1000.0},
      {"StreamLiquid",      0.6, 328.0, 10000.0},
      {"StreamIapwsLiquid", 0.6, 320.0, 1000.0},
      {"StreamLiquid",      1.0, 320.0, 1000.0},
  };
  // clang-format on
  constexpr const char* coldType = "StreamPengRobinsonLiquidVapor";
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.hotType) + " " + std::to_string(row.T) + " K " +
                 std::to_string(row.A) + " m2");
    exchangertest::ExchangerCase<Exchanger> c(Defaults("HX", "test exchanger"),
                                              {{water, row.mdot, row.T, 3 * bar, row.hotType},
                                               {propane, 1.0, 280.0, 20 * bar, coldType}});
    c.unit.A = Value(row.A, "m2");
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << joined(c.unit.errors());
    const double Q = c.unit.dutyhot.value();
    ASSERT_GT(Q, 0.0);
    double least = std::numeric_limits<double>::infinity();
    for (int k = 0; k <= 40; ++k) {
      const double f = k / 40.0;
      Stream& hot = c.fs.stream(row.hotType, "HP" + std::to_string(k));
      Stream& cold = c.fs.stream(coldType, "CP" + std::to_string(k));
      feed(hot, water, row.mdot, row.T, 3 * bar);
      feed(cold, propane, 1.0, 280.0, 20 * bar);
      auto& h = *hot.totalProperties();
      auto& k2 = *cold.totalProperties();
      // Counter-current: where the hot side has given f Q the cold side has
      // taken (1 - f) Q.
      h.H = (h.mdot * h.h - Value(f * Q, "W")) / h.ndot;
      k2.H = (k2.mdot * k2.h + Value((1.0 - f) * Q, "W")) / k2.ndot;
      hot.setFlash(FlashMode::PH);
      cold.setFlash(FlashMode::PH);
      hot.calculate(0);
      cold.calculate(0);
      ASSERT_TRUE(hot.errors().empty() && cold.errors().empty());
      least = std::min(least, hot.temperature.value() - cold.temperature.value());
    }
    EXPECT_GE(least, -1e-6);
  }
}

} // namespace
} // namespace secondlawtest

namespace secondlawtest {
namespace {

// An IAPWS-95 liquid side, on the liquid and on the water-steam stream,
// closes its energy balance: the outlet's enthalpy flow is the inlet's less
// the hot-side duty to 1e-9 of the side's enthalpy flows, also where the
// duty lies close to its pinch (its flash alone leaves up to 1e-6 there),
// at the temperature the outlet reports.
TEST_F(SecondLawTest, AnIapwsLiquidSideClosesItsEnergyBalance) {
  struct Row {
    const char* coldType;
    double mdot; // water [kg/s]
    double T;    // water inlet [K]
    double A;    // m2
    const char* hotType = "StreamIapwsLiquid";
  };
  // clang-format off
  const Row rows[] = {
      {"StreamLiquid",                  0.6, 320.0, 1000.0},
      {"StreamLiquid",                  2.0, 320.0, 1000.0},
      {"StreamPengRobinsonLiquidVapor", 0.6, 320.0, 1000.0},
      {"StreamPengRobinsonLiquidVapor", 2.0, 328.0, 10000.0},
      {"StreamLiquid",                  2.0, 300.0, 10.0},
      {"StreamLiquid",                  0.6, 320.0, 1000.0,  "StreamIapwsLiquidVapor"},
      {"StreamLiquid",                  2.0, 320.0, 1000.0,  "StreamIapwsLiquidVapor"},
      {"StreamPengRobinsonLiquidVapor", 2.0, 328.0, 10000.0, "StreamIapwsLiquidVapor"},
      {"StreamLiquid",                  2.0, 300.0, 10.0,    "StreamIapwsLiquidVapor"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.hotType) + " " + row.coldType + " " + std::to_string(row.mdot) +
                 " kg/s " + std::to_string(row.A) + " m2");
    exchangertest::ExchangerCase<Exchanger> c(Defaults("HX", "test exchanger"),
                                              {{water, row.mdot, row.T, 3 * bar, row.hotType},
                                               {propane, 1.0, 280.0, 20 * bar, row.coldType}});
    c.unit.A = Value(row.A, "m2");
    c.unit.calculate(0);
    ASSERT_TRUE(c.unit.errors().empty()) << joined(c.unit.errors());
    const double in = mdotOf(*c.ins[0]) * hOf(*c.ins[0]);
    const double out = mdotOf(*c.outs[0]) * hOf(*c.outs[0]);
    const double Q = c.unit.dutyhot.value();
    EXPECT_NEAR(in - Q, out, 1e-9 * (std::fabs(in) + std::fabs(Q)));
    // The outlet reports its own temperature: water flashed anew at its T
    // and P has its enthalpy (1e-9 of the side's flows is some 4e-6 K).
    Stream& probe = c.fs.stream("StreamIapwsLiquid", "PROBE");
    feed(probe, water, row.mdot, c.outs[0]->temperature.value(), c.outs[0]->pressure.value());
    EXPECT_NEAR(mdotOf(probe) * hOf(probe), out, 1e-9 * (std::fabs(in) + std::fabs(Q)));
  }
}

} // namespace
} // namespace secondlawtest

namespace secondlawtest {
namespace {

// The fixture's propane carries propane's own transport correlations:
// against the NIST Chemistry WebBook's fluid properties of propane
// (saturated liquid at its normal boiling point, 231.04 K; the gas at
// 300 K and 1 bar), within the few per cent a correlation keeps.
TEST(SecondLawFixture, PropaneHasItsOwnTransportProperties) {
  const Propane propane;
  struct Row {
    const char* property;
    std::function<Value(const Value&)> of;
    double T;        // K
    double expected; // SI
  };
  // clang-format off
  const Row rows[] = {
      {"liquid viscosity",            [&](const Value& T) { return propane.mul(T); },   231.04, 1.98e-4},
      {"liquid thermal conductivity", [&](const Value& T) { return propane.kl(T); },    231.04, 0.129},
      {"surface tension",             [&](const Value& T) { return propane.sigma(T); }, 231.04, 1.54e-2},
      {"vapour viscosity",            [&](const Value& T) { return propane.muv(T); },   300.0,  8.3e-6},
      {"vapour thermal conductivity", [&](const Value& T) { return propane.kv(T); },    300.0,  1.84e-2},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.property);
    EXPECT_NEAR(row.of(kelvin(row.T)).value(), row.expected, 0.05 * row.expected);
  }
}

} // namespace
} // namespace secondlawtest
