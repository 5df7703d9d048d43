// The engine unit: its embedded methane combustion, its fixed flash
// conditions, its powers from the drum's duty, and a real burn of biogas
// with air.

#include "cases/ICE.h"

#include "CaseTestSupport.h"
#include "FlashDrumTestSupport.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/units/Reaction.h"
#include "vurex/units/ReactionOxidationHydrocarbon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace unittest;

int at(const char* name) {
  return components.lookup(name);
}

// What a reaction does: "combustion of <formula>" for the hydrocarbon
// combustions (such as the alias "ReactionOxidationCH4"), else its type.
std::string kindOf(const Reaction& r) {
  if (const auto* h = dynamic_cast<const ReactionOxidationHydrocarbon*>(&r))
    return "combustion of " + ReactionOxidationHydrocarbon::formula(h->x.value(), h->y.value());
  return r.type();
}

// The kernel's state: its components and the reaction types that the
// engine embeds.
using IceTest = casetest::CaseTest;

TEST_F(IceTest, EmbedsTheMethaneCombustionUnlessTheCallerNamesReactions) {
  struct Case {
    const char* name;
    int nReactions;                    // -1: not given
    std::vector<const char*> types;    // embeddedTypeReactions[i] given
    std::vector<const char*> expected; // kinds of the reactions made
  };
  // clang-format off
  const Case cases[] = {
      {.name = "nothing given", .nReactions = -1, .types = {},
       .expected = {"combustion of CH4"}},
      {.name = "two given",     .nReactions = 2,  .types = {"ReactionYield", "ReactionOxidationCH4"},
       .expected = {"ReactionYield", "combustion of CH4"}},
      {.name = "first given",   .nReactions = -1, .types = {"ReactionYield"},
       .expected = {"ReactionYield"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Defaults settings("ICE", "engine");
    if (c.nReactions >= 0) settings.setInteger("nReactions", c.nReactions);
    for (std::size_t i = 0; i < c.types.size(); ++i)
      settings.setString("embeddedTypeReactions[" + std::to_string(i) + "]", c.types[i]);
    TestFlowsheet fs;
    ICE& engine = fs.unit<ICE>(settings);
    EXPECT_EQ(engine.nReactions.value(), static_cast<int>(c.expected.size()));
    ASSERT_EQ(engine.reactions.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(engine.reactions[i]->tag(), "reactions[" + std::to_string(i) + "]");
      EXPECT_EQ(kindOf(*engine.reactions[i]), c.expected[i]);
    }
  }
  // Two reactions asked for and only the first one named.
  Defaults two("ICE", "engine");
  two.setInteger("nReactions", 2);
  TestFlowsheet fs;
  EXPECT_NE(messageOf([&] { fs.unit<ICE>(two); }).find("type unspecified for reactions[1]"),
            std::string::npos);
}

TEST_F(IceTest, SetupFixesTheFlashAndTheConversionWhateverItWasBefore) {
  DrumCase<ICE> c({{1.0, 300.0, 2e5}}, dryGas(), "StreamIdealLiquidVapor", drumSettings({}, "ICE"));
  c.unit.option = std::string("PH");
  c.set("P", 3.0, "bar");
  c.set("T", 500.0, "K");
  c.unit.at("reactions", 0).Q("z") = Value(0.25);
  c.set("eta", 0.4);
  c.unit.setup();
  EXPECT_EQ(c.unit.option.value(), "PT");
  EXPECT_DOUBLE_EQ(c.q("P"), 101325.0);
  EXPECT_DOUBLE_EQ(c.q("T"), 353.15);
  EXPECT_TRUE(c.unit.P.input());
  EXPECT_TRUE(c.unit.T.input());
  const Value& z = c.unit.at("reactions", 0).Q("z");
  EXPECT_DOUBLE_EQ(z.value(), 1.0);
  EXPECT_TRUE(z.input());
  EXPECT_DOUBLE_EQ(c.q("eta"), 0.4) << "setup leaves the yield alone";
  EXPECT_EQ(c.unit.type(), "ICE");
  EXPECT_EQ(c.unit.category(), 3);
}

TEST_F(IceTest, WithoutInletTakesItsPowersFromTheDutyItHas) {
  struct Case {
    const char* name;
    double duty; // kW, < 0: a new unit's
    double eta;
    double Wt; // kW
    double We; // kW
  };
  // clang-format off
  const Case cases[] = {
      {.name = "yield 0.35", .duty = 1000.0, .eta = 0.35, .Wt = 1000.0, .We = 350.0},
      {.name = "yield 0",    .duty = 1000.0, .eta = 0.0,  .Wt = 1000.0, .We = 0.0},
      {.name = "new unit",   .duty = -1.0,   .eta = 0.35, .Wt = 0.0,    .We = 0.0},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    DrumCase<ICE> c({}, dryGas(), "StreamIdealLiquidVapor", drumSettings({}, "ICE"));
    if (k.duty >= 0.0) c.set("duty", k.duty, "kW");
    c.set("eta", k.eta);
    const int before = c.unit.calculations();
    c.unit.evaluate(1, 0);
    EXPECT_TRUE(c.hasError("no inlet connected, nothing to do"));
    EXPECT_NEAR(c.q("Wt"), k.Wt * 1e3, 1e-9);
    EXPECT_NEAR(c.q("We"), k.We * 1e3, 1e-9);
    EXPECT_EQ(c.unit.calculations(), before + 1);
  }
}

// 0.1 kg/s of biogas at 313.15 K and 1 atm and more than twice the air it
// needs, at 293.15 K, into a drum of class D with the settings given.
template <class D>
struct Burner {
  TestFlowsheet fs;
  D& unit;
  Stream& fuel;
  Stream& air;
  Stream& flue;

  explicit Burner(const Defaults& settings)
      : unit(fs.unit<D>(settings)), fuel(fs.stream("StreamVapor", "FUEL")),
        air(fs.stream("StreamVapor", "AIR")), flue(fs.stream("StreamIdealLiquidVapor", "FLUE")) {
    feed(fuel, {0.4, 0.55, 0.05, 0.0, 0.0}, 0.1, 313.15, 101325.0);
    feed(air, {0.000290971775737753, 0.0, 0.0299970902822426, 0.766031694925592, 0.203680243016427},
         1.3, 293.15, 101325.0);
    TestFlowsheet::attach(unit, fuel, "in");
    TestFlowsheet::attach(unit, air, "in");
    TestFlowsheet::attach(unit, flue, "out");
  }
  // The calculations that one go counts.
  int countedByGo() {
    const int before = unit.calculations();
    unit.evaluate(1, 0);
    return unit.calculations() - before;
  }
};

TEST_F(IceTest, BurnsAllTheMethaneAndReportsThePowerThatLeavesTheFlueGas) {
  Burner<ICE> b(Defaults("ICE", "engine"));
  b.unit.setup();
  // The same drum without the engine's powers counts one calculation less
  // and has the engine's heat input as its duty.
  Burner<FlashDrum> drum(drumSettings({"ReactionOxidationCH4"}));
  drum.unit.setup();
  drum.unit.reactions[0]->Q("z") = Value(1.0);
  drum.unit.T = kelvin(353.15);
  EXPECT_EQ(b.countedByGo(), drum.countedByGo() + 1);

  ICE& engine = b.unit;
  EXPECT_TRUE(engine.errors().empty()) << ::testing::PrintToString(engine.errors());
  const Phase::Mass& out = *b.flue.totalPhase();
  EXPECT_NEAR(out.mdot.value(), mdotOf(b.fuel) + mdotOf(b.air), 1e-12);
  EXPECT_NEAR(out.flow(at("CH4")).value(), 0.0, 1e-15);
  const double burnt = b.fuel.totalPhase()->flow(at("CH4")).value();
  for (const auto& [name, change] :
       std::vector<std::pair<const char*, double>>{{"CO2", 1.0}, {"H2O", 2.0}, {"O2", -2.0}}) {
    const double in =
        b.fuel.totalPhase()->flow(at(name)).value() + b.air.totalPhase()->flow(at(name)).value();
    EXPECT_NEAR(out.flow(at(name)).value(), in + change * burnt, 1e-12) << name;
  }
  EXPECT_NEAR(b.flue.temperature.value(), 353.15, 1e-9);
  EXPECT_NEAR(b.flue.pressure.value(), 101325.0, 1e-6);
  // Methane's lower heating value is about 802 MJ/kmol: the engine's heat
  // input lies below it, since the flue gas leaves warmer than its feeds.
  const double lhv = burnt * 802310e3;
  EXPECT_GT(engine.Wt.value(), 0.8 * lhv);
  EXPECT_LT(engine.Wt.value(), lhv);
  EXPECT_DOUBLE_EQ(engine.Wt.value(), engine.duty.value());
  EXPECT_DOUBLE_EQ(engine.We.value(), 0.35 * engine.Wt.value());
  EXPECT_NEAR(engine.Wt.value(), drum.unit.duty.value(), 1e-9 * engine.Wt.value());
}

// The engine's set-points and conversion are its set-up's only where nobody
// set them after it: a calculation keeps what the engine holds, and ends as
// a plain drum with the same reaction at the same state.
TEST_F(IceTest, CalculatesAtTheSetPointsAndConversionItHolds) {
  struct Case {
    const char* name;
    double T, P, z;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "as set up",              .T = 353.15, .P = 101325.0, .z = 1.0},
      {.name = "400 K, 2 bar, half",     .T = 400.0,  .P = 2e5,      .z = 0.5},
      {.name = "320 K, 1.5 bar, a tenth", .T = 320.0,  .P = 1.5e5,    .z = 0.1},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Burner<ICE> b(Defaults("ICE", "engine"));
    b.unit.setup();
    b.unit.T = kelvin(k.T);
    b.unit.P = Value(k.P, "Pa");
    b.unit.reactions[0]->Q("z") = Value(k.z);
    b.unit.evaluate(1, 0);
    Burner<FlashDrum> drum(drumSettings({"ReactionOxidationCH4"}));
    drum.unit.setup();
    drum.unit.T = kelvin(k.T);
    drum.unit.P = Value(k.P, "Pa");
    drum.unit.reactions[0]->Q("z") = Value(k.z);
    drum.unit.evaluate(1, 0);

    ICE& engine = b.unit;
    ASSERT_TRUE(engine.errors().empty()) << ::testing::PrintToString(engine.errors());
    EXPECT_EQ(engine.T.value(), k.T);
    EXPECT_EQ(engine.P.value(), k.P);
    EXPECT_EQ(engine.reactions[0]->Q("z").value(), k.z);
    EXPECT_NEAR(b.flue.temperature.value(), k.T, 1e-9 * k.T);
    EXPECT_NEAR(b.flue.pressure.value(), k.P, 1e-9 * k.P);
    const double fed = b.fuel.totalPhase()->flow(at("CH4")).value();
    EXPECT_NEAR(b.flue.totalPhase()->flow(at("CH4")).value(), (1.0 - k.z) * fed, 1e-12);
    EXPECT_NEAR(engine.Wt.value(), drum.unit.duty.value(), 1e-9 * engine.Wt.value());
  }
}

// An engine cannot take up electric power. The flue gas leaves at the
// drum's T: with all the methane burnt at 353.15 K the burn gives up heat;
// with none burnt the feeds (293-313 K) must be heated to 353.15 K; and the
// adiabatic flame temperature of this lean mixture lies near 1300 K (1.6 MW
// of methane's 802 MJ/kmol on 1.4 kg/s of flue gas at about 1.15 kJ/(kg K)),
// far below 2500 K. Where heat must be
// taken up Wt < 0 and so We < 0: an error naming the power.
TEST_F(IceTest, NegativeElectricPowerIsAnErrorOfTheEngine) {
  struct Case {
    const char* name;
    double T, z;
    bool error;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "all burnt, 353.15 K",  .T = 353.15, .z = 1.0, .error = false},
      {.name = "none burnt, 353.15 K", .T = 353.15, .z = 0.0, .error = true},
      {.name = "all burnt, 2500 K",    .T = 2500.0, .z = 1.0, .error = true},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Burner<ICE> b(Defaults("ICE", "engine"));
    b.unit.setup();
    b.unit.T = kelvin(k.T);
    b.unit.reactions[0]->Q("z") = Value(k.z);
    b.unit.go(1, 0);
    const std::vector<std::string>& errors = b.unit.errors();
    const bool named = std::any_of(errors.begin(), errors.end(), [](const std::string& e) {
      return e.find("net electric power We = ") != std::string::npos &&
             e.find("is negative") != std::string::npos;
    });
    EXPECT_EQ(named, k.error) << ::testing::PrintToString(errors);
    if (!k.error) {
      EXPECT_GT(b.unit.We.value(), 0.0);
      EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    }
  }
}

} // namespace
