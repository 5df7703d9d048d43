// A unit gives one answer whichever route solves it: its own go, the
// sequential pass of a small host flowsheet, the host's calculation (the
// sequential pass, then the simultaneous solve from its answer) and the
// host's simultaneous solve alone, from outlets never calculated. Every
// route gives the same outlets (T, P, mass flow, h and s of each) within
// 1e-6 relative and the same errors and warnings of the unit, its parts and
// its outlets; where one route fails, every route fails.
//
// The rows: every hosted unit type on its host's stream kind and feed (the
// bounds table's hosts), and a valve, a pipe, a compressor, a pump, a
// mixer and a separator on the stream kinds of every fluid model with
// streams (ideal, the cubics, PC-SAFT, GERG-2004, IAPWS-95, NRTL, UNIFAC)
// at ordinary inlet states: pure components, components at zero fraction,
// liquid CO2, hot water and methane at 30 MPa. The answers themselves are checked against
// independent calculations by the ordinary duties' and the route
// agreement's tables; here the routes are checked against each other.
//
// Rows that do not agree yet are listed with their cause; they are run and
// tallied, not compared. Every row's state is ordinary: a row on which
// every route fails is a fault, not an agreement.

#include "InputBoundsUnitTypeTable.h"

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/streams/FlashTolerances.h"
#include "vurex/streams/FlashVerdict.h"
#include "vurex/streams/Stream.h"
#include "vurex/test/CubicSaturationReference.h"
#include "vurex/utility/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace everyrouteunittypetest {
namespace {

using namespace inputboundsunittype;

constexpr Route routes[] = {Route::go, Route::sequential, Route::flowsheet, Route::fresh};

// Outlet numbers of two routes.
constexpr double agreement = 1e-6;

// What a route leaves: the state, and the phases holding nothing at all.
struct Outlet {
  double T, P, mdot, h, s;
  std::vector<std::string> absent;
  // Each phase's fraction, in the stream's order of phases.
  std::vector<double> fractions = {};
};

Outlet outletOf(const Stream& out) {
  const auto* total = out.totalProperties();
  Outlet o{out.temperature.value(), out.pressure.value(), out.Q("Tphase.mdot").value(),
           total->h.value(),        total->s.value(),     {}};
  for (const Phase::Mass* phase : out.phases()) {
    if (phase->fraction.value() == 0.0) o.absent.push_back(phase->tag());
    o.fractions.push_back(phase->fraction.value());
  }
  return o;
}

// Whether every phase absent from `reference` is absent from `o` too: a
// phase go leaves at nothing is no round-off of nothing on another route.
bool absentAlike(const Outlet& o, const Outlet& reference) {
  return std::all_of(reference.absent.begin(), reference.absent.end(), [&](const std::string& tag) {
    return std::find(o.absent.begin(), o.absent.end(), tag) != o.absent.end();
  });
}

struct Answer {
  std::vector<Outlet> outlets;
  // "error|warning <path>: <text>" of the unit, its parts and its outlets.
  std::vector<std::string> messages;
  bool failed = false;
  std::string why; // the host's errors, or what was thrown
  std::vector<std::string> hostErrors;
};

// Solves `host` by `route` and reads its answer: the outlets, the messages
// of the unit, its parts and its outlets, and whether it failed.
Answer solveHosted(Host& host, int outlets, Route route) {
  Answer a;
  try {
    solveBy(host, route);
  } catch (const Error& e) {
    a.failed = true;
    a.why = "thrown: " + e.message();
  }
  collectMessages(*host.unit, "U", a.messages);
  for (int k = 1; k <= outlets; ++k) {
    const std::string tag = "OUT" + std::to_string(k);
    const auto& out = dynamic_cast<const Stream&>(host.fs->at(tag));
    collectMessages(out, tag, a.messages);
    a.outlets.push_back(outletOf(out));
  }
  std::sort(a.messages.begin(), a.messages.end());
  a.hostErrors = host.fs->errors();
  for (const std::string& e : host.fs->errors())
    a.why += e + "; ";
  a.failed = a.failed || !host.fs->errors().empty() ||
             std::any_of(a.messages.begin(), a.messages.end(),
                         [](const std::string& m) { return m.rfind("error ", 0) == 0; });
  return a;
}

Answer solve(const std::string& type, const Fixture& fixture, Route route) {
  Answer a;
  std::optional<Host> made;
  try {
    made.emplace(NodeFactory::typeDescriptor(type), fixture);
  } catch (const Error& e) {
    ADD_FAILURE() << "cannot host " << type << " on " << fixture.streamType << ": " << e.message();
    a.failed = true;
    return a;
  }
  return solveHosted(*made, fixture.outlets, route);
}

bool near(double a, double b, double floor = 0.0) {
  return std::fabs(a - b) <= agreement * std::max({std::fabs(a), std::fabs(b), floor});
}

// Whether answer `a` holds the outlets of answer `b`. A flow is judged
// against the unit's throughput; an outlet without flow holds no state of
// the unit's answer (its h and s are those of whatever composition it was
// left with), so only its T and P are compared. A phase absent from b's
// outlet is absent from a's.
bool sameOutlets(const Answer& a, const Answer& b) {
  if (a.outlets.size() != b.outlets.size()) return false;
  double throughput = 0.0;
  for (const Outlet& o : b.outlets)
    throughput += std::fabs(o.mdot);
  for (std::size_t k = 0; k < a.outlets.size(); ++k) {
    const Outlet& x = a.outlets[k];
    const Outlet& y = b.outlets[k];
    if (!near(x.T, y.T) || !near(x.P, y.P) || !near(x.mdot, y.mdot, throughput)) return false;
    const bool flowing = std::max(std::fabs(x.mdot), std::fabs(y.mdot)) > agreement * throughput;
    if (flowing && (!near(x.h, y.h) || !near(x.s, y.s) || !absentAlike(x, y))) return false;
  }
  return true;
}

std::string describe(const Answer& a) {
  std::string text;
  for (const Outlet& o : a.outlets) {
    char line[160];
    std::snprintf(line, sizeof line, "[T %.10g P %.10g mdot %.10g h %.10g s %.10g", o.T, o.P,
                  o.mdot, o.h, o.s);
    text += line + std::string(" fractions ") + ::testing::PrintToString(o.fractions) + " absent " +
            ::testing::PrintToString(o.absent) + "] ";
  }
  return text + ::testing::PrintToString(a.messages) + " " + a.why;
}

struct Row {
  std::string name;
  std::string type;
  Fixture fixture;
};

// Per route against go: both agree, both fail, one of the two fails.
struct RouteTally {
  int agree = 0, bothFail = 0, oneFails = 0;
};
// Runs, rows where every route agrees, where every route fails, where some
// routes fail, and rows where the routes answer differently; and each
// route's count.
struct Tally {
  int runs = 0, agree = 0, allFail = 0, someRoutes = 0, differ = 0;
  RouteTally byRoute[std::size(routes)];
};

// The rows whose routes do not agree yet, by name, and why.
const std::map<std::string, std::string>& departures() {
  static const std::map<std::string, std::string> listed = [] {
    struct Group {
      std::vector<std::string> types;
      std::vector<std::string> kinds;
      const char* cause;
    };
    const std::string pcsaft = "StreamPcsaftLiquidVapor";
    const Group groups[] = {
        {{"HtuNtu"},
         {pcsaft},
         "its water feed is a vapour on PC-SAFT at 300 K and 1 bar: go sends it all to the gas "
         "outlet, while the simultaneous routes miss that outlet's flash rows (9.7e3)"},
    };
    std::map<std::string, std::string> rows;
    for (const Group& group : groups)
      for (const std::string& type : group.types)
        for (const std::string& kind : group.kinds)
          rows[type + " on " + kind + " (the host's feed)"] = group.cause;
    return rows;
  }();
  return listed;
}

void check(const Row& row, std::map<std::string, Tally>& tallies) {
  SCOPED_TRACE(row.name);
  Answer answers[std::size(routes)];
  for (Route route : routes)
    answers[static_cast<int>(route)] = solve(row.type, row.fixture, route);
  int failed = 0;
  bool agree = true;
  for (const Answer& a : answers) {
    failed += a.failed ? 1 : 0;
    agree = agree && a.messages == answers[0].messages &&
            (a.failed || answers[0].failed || sameOutlets(a, answers[0]));
  }
  Tally& tally = tallies[row.fixture.streamType];
  ++tally.runs;
  for (std::size_t r = 0; r < std::size(routes); ++r) {
    const Answer& a = answers[r];
    RouteTally& route = tally.byRoute[r];
    if (a.failed != answers[0].failed)
      ++route.oneFails;
    else if (a.failed)
      ++route.bothFail;
    else if (a.messages == answers[0].messages && sameOutlets(a, answers[0]))
      ++route.agree;
  }
  const bool allFail = failed == static_cast<int>(std::size(routes));
  if (allFail)
    ++tally.allFail;
  else if (failed > 0)
    ++tally.someRoutes;
  else if (agree)
    ++tally.agree;
  else
    ++tally.differ;
  const auto listed = departures().find(row.name);
  if (listed != departures().end()) {
    // Still a departure; once the routes agree, the row leaves the list.
    EXPECT_FALSE(failed == 0 && agree) << "agrees now: " << listed->second;
    return;
  }
  // Every route failing alike is no agreement on an ordinary state.
  EXPECT_FALSE(allFail) << "every route fails: " << describe(answers[0]);
  // A stored state is a state: a flowing outlet's phase fractions add up to one.
  for (std::size_t r = 0; r < std::size(routes); ++r) {
    if (answers[r].failed) continue;
    for (const Outlet& o : answers[r].outlets) {
      if (o.mdot == 0.0) continue;
      double sum = 0.0;
      for (double fraction : o.fractions)
        sum += fraction;
      EXPECT_NEAR(sum, 1.0, FlashTolerances::fractionSlack)
          << routeName(routes[r]) << ": " << describe(answers[r]);
    }
  }
  for (std::size_t r = 1; r < std::size(routes); ++r) {
    SCOPED_TRACE(routeName(routes[r]));
    const Answer& a = answers[r];
    EXPECT_EQ(a.failed, answers[0].failed) << describe(a) << " against go " << describe(answers[0]);
    if (allFail) continue;
    EXPECT_EQ(a.messages, answers[0].messages) << a.why;
    if (!a.failed && !answers[0].failed) {
      EXPECT_TRUE(sameOutlets(a, answers[0]))
          << describe(a) << " against go " << describe(answers[0]);
    }
  }
}

// A unit burning the methane of a methane-rich gas fed at 600 K and 5 bar
// (CH4 + 2 O2 -> CO2 + 2 H2O, at equilibrium at the outlet's temperature
// plus `approach` [K]), `oxygen` its mole fraction of oxygen, nitrogen
// making up the rest: a drum held at the feed's state, or an exchanger with
// the reaction on its hot side, cooled by nitrogen at 300 K.
Fixture combustion(const std::string& type, double approach, double oxygen = 0.05) {
  const Feed methaneRich{{0.1, 0.7, 0.0, 0.2 - oxygen, oxygen}, 600.0, 5e5, 2.0};
  const Feed nitrogen{{0.0, 0.0, 0.0, 1.0, 0.0}, 300.0, 3e5, 1.5};
  const bool drum = type == "FlashDrum";
  Fixture f = fixtures().at(type);
  f.streamType = "StreamVapor";
  f.feeds = drum ? std::vector<Feed>{methaneRich} : std::vector<Feed>{methaneRich, nitrogen};
  f.settings = [](Defaults& d) {
    d.replaceInteger("nReactions", 1);
    d.setString("embeddedTypeReactions[0]", "ReactionOxidationEquilibriumCH4");
  };
  f.prepare = [drum, approach](VertexBase& unit) {
    if (drum) {
      unit.S("option") = std::string("PT");
      unit.Q("T").set(600.0, "K");
      unit.Q("P").set(5e5, "Pa");
    } else {
      unit.I("reactionSides", 0) = 0;
    }
    unit.Q("reactions[0].deltaT").set(approach, "K");
  };
  return f;
}

// The hosts' own rows: every hosted unit type.
std::vector<Row> hostedTypes() {
  std::vector<Row> rows;
  for (const auto& [type, fixture] : fixtures())
    rows.push_back({type + " on " + fixture.streamType, type, fixture});
  return rows;
}

// The host's fixture of a composite with its feeds and outlets of `kind`,
// its internal streams of their own kinds.
Fixture outletsOfKind(const std::string& type, const std::string& kind) {
  Fixture f = fixtures().at(type);
  f.streamType = kind;
  f.outletTypes.clear();
  return f;
}

// A valve, a pipe, a compressor and a pump on the kinds of every model.
std::vector<Row> streamKinds() {
  const std::vector<double> co2{1, 0, 0, 0, 0};
  const std::vector<double> methane{0, 1, 0, 0, 0};
  const std::vector<double> co2Methane{0.5, 0.5, 0, 0, 0};
  const std::vector<double> wetMethane{0, 0.97, 0.03, 0, 0};
  const std::vector<double> wetCo2{0.998, 0, 0.002, 0, 0};
  const auto valve = [](const std::string& kind, const std::vector<double>& z, double T, double P,
                        double Pout) {
    return Row{
        "valve on " + kind + " from " + std::to_string(T) + " K, " + std::to_string(P) + " to " +
            std::to_string(Pout) + " Pa",
        "FlashDrum",
        Fixture{.streamType = kind, .z = z, .T = T, .P = P, .prepare = [Pout](VertexBase& unit) {
                  unit.S("option") = std::string("PH");
                  unit.Q("P").set(Pout, "Pa");
                  unit.Q("duty").set(0.0, "W");
                }}};
  };
  // A drum held at its feed's temperature and pressure.
  const auto drumPT = [](const std::string& kind, const std::vector<double>& z, double T,
                         double P) {
    return Row{
        "drum PT on " + kind + " at " + std::to_string(T) + " K, " + std::to_string(P) + " Pa",
        "FlashDrum",
        Fixture{.streamType = kind, .z = z, .T = T, .P = P, .prepare = [T, P](VertexBase& unit) {
                  unit.S("option") = std::string("PT");
                  unit.Q("T").set(T, "K");
                  unit.Q("P").set(P, "Pa");
                }}};
  };
  // A tenth of a kilogram a second, so that the default pipe's pressure drop
  // stays ordinary.
  const auto pipe = [](const std::string& kind, const std::vector<double>& z, double T, double P) {
    return Row{
        "pipe on " + kind + " from " + std::to_string(T) + " K, " + std::to_string(P) + " Pa",
        "Pipe", Fixture{.streamType = kind, .z = z, .T = T, .P = P, .feeds = {{z, T, P, 0.1}}}};
  };
  const auto raise = [](const char* type, const std::string& kind, const std::vector<double>& z,
                        double T, double P, double Pout) {
    return Row{
        std::string(type) + " on " + kind + " from " + std::to_string(T) + " K, " +
            std::to_string(P) + " to " + std::to_string(Pout) + " Pa",
        type,
        Fixture{.streamType = kind, .z = z, .T = T, .P = P, .prepare = [Pout](VertexBase& unit) {
                  unit.Q("P").set(Pout, "Pa");
                }}};
  };
  // Two feeds of their own at one pressure.
  const auto mixer = [](const std::string& kind, const std::vector<double>& z1, double T1,
                        const std::vector<double>& z2, double T2, double P) {
    return Row{"Mixer on " + kind + " of feeds at " + std::to_string(T1) + " and " +
                   std::to_string(T2) + " K, " + std::to_string(P) + " Pa",
               "Mixer",
               Fixture{.inlets = 2,
                       .outlets = 1,
                       .streamType = kind,
                       .z = z1,
                       .T = T1,
                       .P = P,
                       .feeds = {{z1, T1, P, 1.0}, {z2, T2, P, 0.5}}}};
  };
  // Each component split between both outlets, held 10 K below the feed
  // at 0.9 of its pressure.
  const auto separator = [](const std::string& kind, const std::vector<double>& z, double T,
                            double P) {
    return Row{"Separator<2> on " + kind + " from " + std::to_string(T) + " K, " +
                   std::to_string(P) + " Pa",
               "Separator<2>",
               Fixture{.inlets = 1,
                       .outlets = 2,
                       .streamType = kind,
                       .z = z,
                       .T = T,
                       .P = P,
                       .prepare = [T, P](VertexBase& unit) {
                         unit.Q("T").set(T - 10.0, "K");
                         unit.Q("P").set(0.9 * P, "Pa");
                         unit.Q("outSplit[0][0]").set(0.3, "");
                         unit.Q("outSplit[0][1]").set(0.6, "");
                       }}};
  };
  // A compression stage on the wet gas: its cooler condenses water, which
  // leaves by a liquid stream.
  Fixture wetStage = fixtures().at("CompressionStage");
  wetStage.z = unittest::wetGas();
  wetStage.outletTypes = {"StreamVapor", "StreamLiquid"};
  // The exchanger's host with its condensate on the steam's own kind, so
  // that the path between the ends is followed by flashes.
  const auto heatTransfer = [](const std::string& kind) {
    Fixture f = fixtures().at("HeatTransfer");
    f.streamType = kind;
    f.outletTypes.clear();
    return Row{"HeatTransfer condensing steam on " + kind, "HeatTransfer", f};
  };
  Fixture reboiler = fixtures().at("ReboilerCrossFlow");
  reboiler.settings = [](Defaults& d) { d.replaceInteger("zones", 3); };
  // A unit that solves its outlets' flashes by its own Newton method on a
  // two-phase kind, its host's gas far from any liquid.
  const auto ownSolve = [](const char* type, const std::string& kind) {
    Fixture f = fixtures().at(type);
    f.streamType = kind;
    f.outletTypes.clear();
    return Row{std::string(type) + " on " + kind, type, f};
  };
  const auto composite = [](const std::string& type, const std::string& kind) {
    return Row{type + " on " + kind + " outlets", type, outletsOfKind(type, kind)};
  };
  return {
      // Ideal streams.
      valve("StreamVapor", unittest::dryGas(), 300.0, 10e5, 1e5),
      valve("StreamIdealLiquidVapor", unittest::wetGas(), 330.0, 3e5, 1e5),
      raise("Compressor", "StreamVapor", unittest::dryGas(), 300.0, 1e5, 5e5),
      raise("Pump", "StreamLiquid", water, 300.0, 1e5, 10e5),
      // The cubics: liquid CO2 pumped, a mixture throttled.
      raise("Pump", "StreamPengRobinsonLiquid", co2, 250.0, 20e5, 100e5),
      raise("Pump", "StreamKwongRedlichSoaveLiquid", co2, 280.0, 60e5, 150e5),
      valve("StreamPengRobinsonVapor", co2Methane, 300.0, 50e5, 10e5),
      raise("Compressor", "StreamKwongRedlichSoaveVapor", methane, 300.0, 10e5, 50e5),
      // PC-SAFT.
      valve("StreamPcsaftVapor", co2Methane, 300.0, 50e5, 10e5),
      pipe("StreamPcsaftVapor", methane, 300.0, 10e5),
      raise("Pump", "StreamPcsaftLiquid", co2, 250.0, 20e5, 100e5),
      // Liquid water let down below its vapour pressure, a metastable liquid.
      valve("StreamPcsaftLiquid", water, 300.0, 10e5, 1e5),
      // GERG-2004: methane at 30 MPa, the other components at zero fraction.
      valve("StreamGerg2004Vapor", methane, 300.0, 300e5, 100e5),
      pipe("StreamGerg2004Vapor", methane, 300.0, 300e5),
      raise("Compressor", "StreamGerg2004Vapor", methane, 300.0, 10e5, 50e5),
      // A drum that raises a gas's pressure without work names that cause
      // on every route, whichever phase the lone fluid is named.
      raise("FlashDrum", "StreamGerg2004LiquidVapor", methane, 300.0, 100e5, 340e5),
      raise("FlashDrum", "StreamPengRobinsonLiquidVapor", methane, 300.0, 100e5, 340e5),
      Row{"drum on StreamGerg2004LiquidVapor holding methane from 10 MPa at 300 K and 34 MPa",
          "FlashDrum",
          Fixture{.streamType = "StreamGerg2004LiquidVapor",
                  .z = methane,
                  .T = 300.0,
                  .P = 100e5,
                  .prepare =
                      [](VertexBase& unit) {
                        unit.S("option") = std::string("PT");
                        unit.Q("T").set(300.0, "K");
                        unit.Q("P").set(340e5, "Pa");
                      }}},
      // CO2 and methane at 250 K, 8 MPa, near their mixture's critical line:
      // one dense phase on Peng-Robinson, two on GERG-2004.
      drumPT("StreamPengRobinsonLiquidVapor", co2Methane, 250.0, 80e5),
      drumPT("StreamGerg2004LiquidVapor", co2Methane, 250.0, 80e5),
      // Methane with 3 % water far beyond its dew point, whose liquid water
      // is denser than the co-volume of the cubic that reduces GERG-2004's
      // density: it splits, and the vapour kind holds it warned of.
      drumPT("StreamGerg2004LiquidVapor", wetMethane, 300.0, 30e5),
      drumPT("StreamGerg2004Vapor", wetMethane, 300.0, 30e5),
      // CO2 with 0.2 % water at 250 K above CO2's vapour pressure: two
      // liquids, the vapour's model holding the liquid CO2 on its liquid
      // root; held there, and let down to it from 60 bar.
      drumPT("StreamGerg2004LiquidVapor", wetCo2, 250.0, 20e5),
      valve("StreamGerg2004LiquidVapor", wetCo2, 250.0, 60e5, 20e5),
      // CO2 far above its critical point, one dense phase on Peng-Robinson:
      // held there, and let down to 30 MPa.
      drumPT("StreamPengRobinsonLiquidVapor", co2, 500.0, 340e5),
      // Liquid CO2 let down to 20 bar, where it boils: a lone component
      // at its saturation, the other components at zero fraction.
      valve("StreamPengRobinsonLiquidVapor", co2, 290.0, 60e5, 20e5),
      valve("StreamGerg2004LiquidVapor", co2, 290.0, 60e5, 20e5),
      valve("StreamPengRobinsonLiquidVapor", co2, 500.0, 340e5, 300e5),
      // IAPWS-95: hot water throttled, water pumped, steam in a pipe.
      valve("StreamIapwsLiquidVapor", water, 450.0, 10e5, 1e5),
      raise("Pump", "StreamIapwsLiquid", water, 300.0, 1e5, 10e5),
      pipe("StreamIapwsVapor", water, 500.0, 5e5),
      // The activity models on the hosts' ideal parameter sets.
      valve("StreamNrtl1LiquidVapor", unittest::wetGas(), 330.0, 3e5, 1e5),
      valve("StreamNrtl2LiquidVapor", unittest::wetGas(), 330.0, 3e5, 1e5),
      valve("StreamUnifacLiquidVapor", unittest::wetGas(), 330.0, 3e5, 1e5),
      // Kinds with no row above: the PC-SAFT and GERG-2004 kinds not yet
      // met, and the one-phase liquids of the activity models.
      valve("StreamPcsaftLiquidVapor", co2Methane, 300.0, 50e5, 10e5),
      raise("Pump", "StreamPcsaftLiquidVapor", co2, 250.0, 20e5, 100e5),
      raise("Pump", "StreamGerg2004Liquid", co2, 250.0, 20e5, 100e5),
      raise("Pump", "StreamNrtl1Liquid", water, 300.0, 1e5, 10e5),
      raise("Pump", "StreamNrtl2Liquid", water, 300.0, 1e5, 10e5),
      raise("Pump", "StreamUnifacLiquid", water, 300.0, 1e5, 10e5),
      // Mixers and separators on the equation-of-state kinds.
      mixer("StreamPengRobinsonLiquidVapor", co2, 300.0, methane, 320.0, 20e5),
      mixer("StreamGerg2004Vapor", methane, 300.0, co2Methane, 350.0, 50e5),
      mixer("StreamPcsaftVapor", co2Methane, 300.0, methane, 350.0, 10e5),
      // The wet gas on PC-SAFT's two-phase kind, a vapour there (see
      // AGasOnTheTwoPhaseKindIsTheVapourKindsState): each stream holds its
      // liquid absent, a liquid that at the amounts of its held K-values has
      // no root of its kind.
      mixer("StreamPcsaftLiquidVapor", unittest::wetGas(), 330.0, unittest::wetGas(), 300.0, 3e5),
      separator("StreamPcsaftLiquidVapor", unittest::wetGas(), 330.0, 3e5),
      drumPT("StreamPcsaftLiquidVapor", unittest::wetGas(), 298.15, 101325.0),
      mixer("StreamIapwsLiquidVapor", water, 450.0, water, 300.0, 10e5),
      separator("StreamPengRobinsonVapor", co2Methane, 300.0, 20e5),
      separator("StreamKwongRedlichSoaveLiquidVapor", co2Methane, 250.0, 50e5),
      separator("StreamGerg2004Vapor", co2Methane, 300.0, 50e5),
      separator("StreamIapwsLiquidVapor", water, 400.0, 2e5),
      // A reboiler of three zones, whose shares close over tens of passes.
      Row{"ReboilerCrossFlow of three zones on " + reboiler.streamType, "ReboilerCrossFlow",
          reboiler},
      Row{"CompressionStage on the wet gas, its condensate a liquid", "CompressionStage", wetStage},
      heatTransfer("StreamIdealLiquidVapor"),
      heatTransfer("StreamPengRobinsonLiquidVapor"),
      heatTransfer("StreamIapwsLiquidVapor"),
      // Composites whose internal streams are vapours, on two-phase outlets.
      composite("MembraneMulti12", "StreamIdealLiquidVapor"),
      composite("MembraneMulti12", "StreamNrtl1LiquidVapor"),
      composite("MembraneMulti12", "StreamUnifacLiquidVapor"),
      composite("CompressionStage", "StreamIdealLiquidVapor"),
      composite("CompressionStage", "StreamNrtl1LiquidVapor"),
      composite("CompressionStage", "StreamUnifacLiquidVapor"),
      // Equilibrium reactions that leave a few parts per million of a
      // reactant (an approach of 3000 K keeps their constant below its
      // clipping).
      Row{"FlashDrum burning methane", "FlashDrum", combustion("FlashDrum", 3000.0)},
      Row{"Exchanger burning methane on its hot side", "Exchanger",
          combustion("Exchanger", 3000.0)},
      Row{"MultiExchanger burning methane on its first couple", "MultiExchanger",
          combustion("MultiExchanger", 3000.0)},
      // The area its duty asks for against the set one, of ten million
      // square metres: its round-off, some 1e-8 m2, is met on the scale of
      // its terms on every route.
      Row{"Exchanger of 1e7 m2 at 1e-4 W/(m2*K)", "Exchanger",
          [] {
            Fixture f = fixtures().at("Exchanger");
            f.prepare = [](VertexBase& unit) {
              unit.Q("U").set(1e-4, "W/(m2*K)");
              unit.Q("A").set(1e7, "m2");
            };
            return f;
          }()},
      // The dry gas in a multi-stream exchanger at 400 and 370 K, 3 bar, and
      // through a membrane at 300 K, 10 and 1 bar: one vapour, on the
      // two-phase kinds as on the vapour kinds.
      ownSolve("MultiExchanger", "StreamGerg2004LiquidVapor"),
      ownSolve("Membrane22Rtsc", "StreamGerg2004LiquidVapor"),
      ownSolve("Membrane22Linear", "StreamGerg2004LiquidVapor"),
      ownSolve("MultiExchanger", "StreamPcsaftLiquidVapor"),
      ownSolve("Membrane22Rtsc", "StreamPcsaftLiquidVapor"),
      ownSolve("Membrane22Linear", "StreamPcsaftLiquidVapor"),
  };
}

// The hosted unit types whose host feeds them a gas on a kind of the
// ideal model, each on the one- and two-phase kinds of every other fluid
// model that holds that gas, with the host's own feed. Left out: the
// composites whose parts keep streams of their own kind (an outlet of
// another kind cannot hold their parts' states, and says so), and a
// one-phase kind where the type routes phases to outlets of their own
// (Degasser, Splitter).
std::vector<Row> hostedTypesOnEveryKind() {
  const char* kinds[] = {"StreamPengRobinsonVapor",
                         "StreamPengRobinsonLiquidVapor",
                         "StreamKwongRedlichSoaveVapor",
                         "StreamKwongRedlichSoaveLiquidVapor",
                         "StreamPcsaftVapor",
                         "StreamPcsaftLiquidVapor",
                         "StreamGerg2004Vapor",
                         "StreamGerg2004LiquidVapor",
                         "StreamNrtl1LiquidVapor",
                         "StreamUnifacLiquidVapor"};
  const std::string composites[] = {"MultiCompressorIntercooled1",
                                    "MultiCompressorIntercooled2",
                                    "MultiCompressorIntercooled3",
                                    "MembraneMulti12",
                                    "MembraneMulti12<Membrane12Rtsc>",
                                    "MembraneMulti12<Membrane12Cstr>",
                                    "MembraneMulti22RtscCoflow",
                                    "MembraneMulti22RtscCounterflow",
                                    "MembraneMulti22LinearCoflow",
                                    "MembraneMulti22LinearCounterflow",
                                    "CompressionStage",
                                    "LiquidRingVacuumPump",
                                    "MultiStage",
                                    "ColumnSection",
                                    "Column"};
  const std::string phaseRouters[] = {"Degasser", "Splitter", "HtuNtu"};
  // Their outlets take the phases of their own ideal flash: on a kind of
  // another model every route refuses them alike
  // (AFlashDegasserNamesOutletsOfAnotherKindOnEveryRoute).
  const std::string ownFlashRouters[] = {"FlashDegasser", "FlashDegasser<StreamIdealLiquidVapor>"};
  const auto among = [](const auto& list, const std::string& type) {
    return std::find(std::begin(list), std::end(list), type) != std::end(list);
  };
  std::vector<Row> rows;
  for (const auto& [type, fixture] : fixtures()) {
    const bool idealGas =
        fixture.streamType == "StreamVapor" || fixture.streamType == "StreamIdealLiquidVapor";
    if (!idealGas || !fixture.components.empty() || among(composites, type) ||
        among(ownFlashRouters, type))
      continue;
    for (const std::string kind : kinds) {
      const bool onePhase = kind.find("LiquidVapor") == std::string::npos;
      if (onePhase && among(phaseRouters, type)) continue;
      Fixture f = fixture;
      f.streamType = kind;
      f.outletTypes.clear();
      rows.push_back({type + " on " + kind + " (the host's feed)", type, f});
    }
  }
  return rows;
}

class EveryRouteUnitTypeTest : public PcsaftHostTest {};

TEST_F(EveryRouteUnitTypeTest, EveryRouteGivesEveryHostedUnitTypeTheSameAnswer) {
  globalVerbosity = 0;
  std::map<std::string, Tally> tallies;
  for (const Row& row : hostedTypes())
    check(row, tallies);
  for (const Row& row : streamKinds())
    check(row, tallies);
  for (const auto& [kind, t] : tallies) {
    std::printf("%-40s runs %2d agree %2d all fail %2d some routes %2d differ %2d\n", kind.c_str(),
                t.runs, t.agree, t.allFail, t.someRoutes, t.differ);
    for (std::size_t r = 0; r < std::size(routes); ++r)
      std::printf("  %-38s agree %2d both fail %2d one fails %2d\n", routeName(routes[r]),
                  t.byRoute[r].agree, t.byRoute[r].bothFail, t.byRoute[r].oneFails);
  }
}

// Every hosted unit type fed a gas, on the kinds of every other model.
TEST_F(EveryRouteUnitTypeTest, EveryRouteGivesAHostedUnitTypeTheSameAnswerOnEveryKind) {
  globalVerbosity = 0;
  std::map<std::string, Tally> tallies;
  for (const Row& row : hostedTypesOnEveryKind())
    check(row, tallies);
  for (const auto& [kind, t] : tallies)
    std::printf("%-40s runs %2d agree %2d all fail %2d some routes %2d differ %2d\n", kind.c_str(),
                t.runs, t.agree, t.allFail, t.someRoutes, t.differ);
}

// A flash degasser whose outlets are two-phase streams of another model
// than its ideal liquid-vapour flash: the phases that flash routes to them
// are no state of the outlets' own phases at its temperature and pressure
// (the default set-points, 298.15 K and 1 atm). Every route ends with the
// unit's error naming each outlet, in the same words.
TEST_F(EveryRouteUnitTypeTest, AFlashDegasserNamesOutletsOfAnotherKindOnEveryRoute) {
  globalVerbosity = 0;
  for (const char* type : {"FlashDegasser", "FlashDegasser<StreamIdealLiquidVapor>"}) {
    for (const char* kind : {"StreamPengRobinsonLiquidVapor", "StreamKwongRedlichSoaveLiquidVapor",
                             "StreamGerg2004LiquidVapor"}) {
      SCOPED_TRACE(std::string(type) + " on " + kind);
      Fixture f = fixtures().at(type);
      f.streamType = kind;
      f.outletTypes.clear();
      const Answer go = solve(type, f, Route::go);
      ASSERT_EQ(go.messages.size(), 2u) << describe(go);
      for (std::size_t k = 0; k < go.messages.size(); ++k) {
        const std::string& m = go.messages[k];
        const std::string named = "error U: outlet OUT" + std::to_string(k + 1) +
                                  " cannot hold the state of U at 298.15 K and 101325 Pa: its own "
                                  "phases miss it by ";
        EXPECT_EQ(m.rfind(named, 0), 0u) << m;
        EXPECT_NE(m.find("(a stream of another kind)"), std::string::npos) << m;
      }
      for (Route route : routes) {
        SCOPED_TRACE(routeName(route));
        const Answer a = solve(type, f, route);
        EXPECT_TRUE(a.failed);
        EXPECT_EQ(a.messages, go.messages) << a.why;
      }
    }
  }
}

// A composite whose internal streams are vapours gives two-phase outlets
// the state of those vapours, on every route: each outlet's T, P, flow and
// h those of the same composite with vapour outlets (the copied stream's
// own answer), its vapour holding the whole flow and its liquid none.
TEST_F(EveryRouteUnitTypeTest, TwoPhaseOutletsOfACompositeHoldItsVapoursWhole) {
  globalVerbosity = 0;
  for (const char* type : {"MembraneMulti12", "CompressionStage"}) {
    const Answer vapour = solve(type, fixtures().at(type), Route::go);
    ASSERT_FALSE(vapour.failed) << describe(vapour);
    for (const char* kind :
         {"StreamIdealLiquidVapor", "StreamNrtl1LiquidVapor", "StreamUnifacLiquidVapor"}) {
      for (Route route : routes) {
        SCOPED_TRACE(std::string(type) + " on " + kind + ", " + routeName(route));
        const Answer a = solve(type, outletsOfKind(type, kind), route);
        if (a.failed) {
          ADD_FAILURE() << describe(a);
          continue;
        }
        EXPECT_TRUE(sameOutlets(a, vapour)) << describe(a) << " against " << describe(vapour);
        for (std::size_t k = 0; k < a.outlets.size(); ++k) {
          if (vapour.outlets[k].mdot == 0.0) continue;
          EXPECT_EQ(a.outlets[k].fractions, (std::vector<double>{1.0, 0.0})) << "OUT" << k + 1;
        }
      }
    }
  }
}

// A two-side membrane whose wall is held at TsSet, moved after an answer
// to 1.5 K (its wall coefficient is small: the outlets cool by a few
// tenths of a kelvin): every route from that answer gives the answer of
// a fresh host at 1.5 K, with the same messages.
TEST_F(EveryRouteUnitTypeTest, AWallMovedAfterAnAnswerEndsAsAFreshHostOnEveryRoute) {
  globalVerbosity = 0;
  for (const char* type : {"Membrane22Linear", "Membrane22Rtsc"}) {
    SCOPED_TRACE(type);
    Fixture cold = fixtures().at(type);
    cold.prepare = [](VertexBase& unit) { unit.Q("TsSet").scalar() = 1.5; };
    const Answer fresh = solve(type, cold, Route::flowsheet);
    ASSERT_FALSE(fresh.failed) << describe(fresh);
    for (Route route : routes) {
      SCOPED_TRACE(routeName(route));
      const Fixture& fixture = fixtures().at(type);
      Host host(NodeFactory::typeDescriptor(type), fixture);
      host.fs->calculate(0);
      ASSERT_TRUE(host.fs->errors().empty());
      host.unit->Q("TsSet").scalar() = 1.5;
      host.fs->resetErrors();
      solveBy(host, route);
      Answer moved;
      collectMessages(*host.unit, "U", moved.messages);
      moved.failed = !host.fs->errors().empty();
      for (int k = 1; k <= fixture.outlets; ++k) {
        const auto& out = dynamic_cast<const Stream&>(host.fs->at("OUT" + std::to_string(k)));
        collectMessages(out, "OUT" + std::to_string(k), moved.messages);
        moved.outlets.push_back(outletOf(out));
      }
      std::sort(moved.messages.begin(), moved.messages.end());
      EXPECT_FALSE(moved.failed) << ::testing::PrintToString(host.fs->errors());
      EXPECT_EQ(moved.messages, fresh.messages);
      EXPECT_TRUE(sameOutlets(moved, fresh)) << describe(moved) << " against " << describe(fresh);
    }
  }
}

// A drum held at its feed's state, solved, then moved across the feed's
// saturation and solved again from that answer by every route (its go, the
// sequential pass, the host's calculation and the simultaneous solve
// alone): each ends as a fresh host at the new state ends through go and
// through its simultaneous solve from fresh outlets, with the same outlets,
// phase fractions and messages. Where the temperature stays, the feed moves
// to the new pressure with the drum, or stays where it was: then the drum
// raises the gas's pressure without work, a negative entropy generation
// each route warns of alike. Each answer is checked on its own: the
// outlet's flash verdict (two phases that coexist at equal fugacities, a
// lone phase stable), and a pure component all liquid above its vapour
// pressure, in the state the one-phase liquid kind gives it (T, P, h, s),
// the vapour pressure from
//   - CO2: the ancillary equation of Span and Wagner (1996, eq. 3.13),
//     1.7850 MPa at 250 K and 6.7131 MPa at 300 K (short python3 script;
//     the published tables give the same), and below its triple point
//     (216.592 K, 0.51795 MPa) a liquid's vapour pressure lower still;
//   - methane: the ancillary equation of Setzmann and Wagner (1991,
//     eq. 3.4), 1.0399 MPa at 150 K;
//   - CO2 on Peng-Robinson: the reference written from the published
//     equations (vurex/test/CubicSaturationReference.h).
// The CO2/methane mixtures are left to their verdicts.
// A valve (the drum adiabatic) let down from the other side of its feed's
// saturation is checked the same way, with the feed held where it was:
// liquid CO2 from 290 K and 60 bar, first to 50 bar, then to 20 bar where
// it boils, and CO2/methane 50/50 on Peng-Robinson and on GERG-2004 from
// 250 K and 80 bar, first to 70 bar, then to 10 bar, where most of it
// boils; and pure CO2 on GERG-2004, Peng-Robinson and Soave-Redlich-Kwong
// five-component kinds, first to 0.9 times its feed's pressure, where it
// stays liquid, then to where it boils far below its feed's temperature
// (the solve from that answer once failed, naming beta, P or alfa of the
// outlet, or no liquid density root); each answer isenthalpic,
// h out = h in. The same drum as a cooler at its feed's pressure, its duty
// moved: CO2 on GERG-2004 from vapour to liquid, to two phases and from two
// phases to vapour, methane on Peng-Robinson from vapour to liquid and on
// GERG-2004 from vapour to two phases (solved again from the start, it once
// came to an all-liquid answer off its saturation); and valves taken
// back up from where they boiled: CO2 on GERG-2004 to a liquid, methane on
// Peng-Robinson and Soave-Redlich-Kwong above its critical pressure (the
// solves from those answers once failed, or split the methane in two
// phases of one composition); and as a heater of water from 350 K at 2 bar,
// first still a liquid, then on IAPWS-95 to where it boils and on the
// Peng-Robinson liquid kind to a liquid beyond its bubble point, warned of
// (the solves from the liquid's answer once failed); each answer
// h out = h in - duty / mass flow.
TEST_F(EveryRouteUnitTypeTest, AStateMovedAcrossSaturationEndsAsAFreshHostOnEveryRoute) {
  globalVerbosity = 0;
  const std::vector<double> co2{1, 0, 0, 0, 0};
  const std::vector<double> methane{0, 1, 0, 0, 0};
  const cubicreference::CubicSaturation pengRobinson(
      cubicreference::Cubic::pengRobinson,
      {{components[0]->Tc().value(), components[0]->Pc().value(), components[0]->omega().value()}});
  const std::optional<double> prCo2At253 = pengRobinson.purePressure(0, 253.0);
  ASSERT_TRUE(prCo2At253.has_value());
  struct Crossing {
    const char* kind;
    std::vector<double> z;
    double T1, P1;                         // the first answer's, the feed's temperature throughout
    double T2, P2;                         // the drum's after the move
    const char* liquid = nullptr;          // the one-phase kind of a pure component
    std::optional<double> saturation = {}; // Pa, its vapour pressure at T2
    bool feedMoves = true;                 // to P2 with the drum
    // A valve's rows: the drum adiabatic at P1, then at P2 (T2 unused), on
    // a feed at `feedAt`.
    bool valve = false;
    double feedAt = 0.0; // Pa, where not P1
    // A cooler's rows (a valve's otherwise): W taken out, first and after
    // the move.
    double duty1 = 0.0, duty2 = 0.0;
  };
  const char* gerg = "StreamGerg2004LiquidVapor";
  const char* pr = "StreamPengRobinsonLiquidVapor";
  const char* rks = "StreamKwongRedlichSoaveLiquidVapor";
  const char* gergLiquid = "StreamGerg2004Liquid";
  const char* prLiquid = "StreamPengRobinsonLiquid";
  const char* iapws = "StreamIapwsLiquidVapor";
  // clang-format off
  const Crossing rows[] = {
      {gerg, co2, 300.0, 20e5, 250.0, 20e5, gergLiquid, 1.7850e6},
      {gerg, co2, 300.0, 20e5, 200.0, 20e5, gergLiquid, 0.51795e6},
      {gerg, co2, 300.0, 20e5, 300.0, 80e5, gergLiquid, 6.7131e6},
      {gerg, co2, 300.0, 20e5, 300.0, 80e5, gergLiquid, 6.7131e6, false},
      {gerg, methane, 300.0, 20e5, 150.0, 20e5, gergLiquid, 1.0399e6},
      {pr, co2, 300.0, 20e5, 253.0, 20e5, prLiquid, *prCo2At253},
      {gerg, {0.5, 0.5, 0, 0, 0}, 350.0, 20e5, 220.0, 20e5},
      {gerg, {0.1, 0.9, 0, 0, 0}, 350.0, 20e5, 180.0, 20e5},
      {gerg, {0.95, 0.05, 0, 0, 0}, 350.0, 20e5, 250.0, 20e5},
      {pr, co2, 290.0, 50e5, 290.0, 20e5, nullptr, {}, false, true, 60e5},
      {gerg, co2, 290.0, 50e5, 290.0, 20e5, nullptr, {}, false, true, 60e5},
      {pr, {0.5, 0.5, 0, 0, 0}, 250.0, 70e5, 250.0, 10e5, nullptr, {}, false, true, 80e5},
      {gerg, {0.5, 0.5, 0, 0, 0}, 250.0, 70e5, 250.0, 10e5, nullptr, {}, false, true, 80e5},
      {gerg, co2, 290.0, 54e5, 290.0, 10e5, nullptr, {}, false, true, 60e5},
      {gerg, co2, 300.0, 90e5, 300.0, 5e5, nullptr, {}, false, true, 100e5},
      {pr, co2, 300.0, 72e5, 300.0, 5e5, nullptr, {}, false, true, 80e5},
      {rks, co2, 295.0, 63e5, 295.0, 5e5, nullptr, {}, false, true, 70e5},
      {rks, co2, 300.0, 90e5, 300.0, 10e5, nullptr, {}, false, true, 100e5},
      {gerg, co2, 300.0, 20e5, 300.0, 20e5, nullptr, {}, false, true, 0.0, 10e3, 400e3},
      {gerg, co2, 320.0, 50e5, 320.0, 50e5, nullptr, {}, false, true, 0.0, 100e3, 10e3},
      {pr, methane, 250.0, 40e5, 250.0, 40e5, nullptr, {}, false, true, 0.0, 10e3, 400e3},
      {gerg, co2, 310.0, 30e5, 310.0, 90e5, nullptr, {}, false, true, 100e5},
      {pr, methane, 200.0, 30e5, 200.0, 54e5, nullptr, {}, false, true, 60e5},
      {rks, methane, 210.0, 30e5, 210.0, 72e5, nullptr, {}, false, true, 80e5},
      {gerg, co2, 320.0, 50e5, 320.0, 50e5, nullptr, {}, false, true, 0.0, 10e3, 100e3},
      {gerg, methane, 200.0, 20e5, 200.0, 20e5, nullptr, {}, false, true, 0.0, 10e3, 200e3},
      {iapws, water, 350.0, 2e5, 350.0, 2e5, nullptr, {}, false, true, 0.0, -50e3, -1000e3},
      {prLiquid, water, 350.0, 2e5, 350.0, 2e5, nullptr, {}, false, true, 0.0, -50e3, -1000e3},
  };
  // clang-format on
  // The drum at T and P on a feed at `feedP`.
  const auto drum = [](const Crossing& row, double T, double P, double feedP, double duty) {
    return Fixture{.streamType = row.kind,
                   .z = row.z,
                   .T = row.T1,
                   .P = feedP,
                   .prepare = [T, P, duty, valve = row.valve](VertexBase& unit) {
                     unit.S("option") = std::string(valve ? "PH" : "PT");
                     if (valve)
                       unit.Q("duty").set(duty, "W");
                     else
                       unit.Q("T").set(T, "K");
                     unit.Q("P").set(P, "Pa");
                   }};
  };
  const auto sameFractions = [](const Answer& a, const Answer& b) {
    const std::vector<double>& x = a.outlets.at(0).fractions;
    const std::vector<double>& y = b.outlets.at(0).fractions;
    if (x.size() != y.size()) return false;
    for (std::size_t k = 0; k < x.size(); ++k)
      if (!near(x[k], y[k], 1.0)) return false;
    return true;
  };
  for (const Crossing& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " " + ::testing::PrintToString(row.z) + " from " +
                 std::to_string(row.T1) + " K, " + std::to_string(row.P1) + " Pa to " +
                 std::to_string(row.T2) + " K, " + std::to_string(row.P2) + " Pa" +
                 (row.feedMoves ? "" : ", the feed staying") +
                 (row.duty1 != row.duty2 ? ", duty " + std::to_string(row.duty1) + " W to " +
                                               std::to_string(row.duty2) + " W"
                                         : ""));
    const double firstFeedP = row.feedAt > 0.0 ? row.feedAt : row.P1;
    const double feedP = row.feedMoves ? row.P2 : firstFeedP;
    const Fixture moved = drum(row, row.T2, row.P2, feedP, row.duty2);
    const Answer go = solve("FlashDrum", moved, Route::go);
    ASSERT_FALSE(go.failed) << describe(go);
    if (row.liquid != nullptr) {
      ASSERT_GT(row.P2, *row.saturation);
      EXPECT_LE(go.outlets[0].fractions.at(0), FlashTolerances::vanishedFraction) << describe(go);
      // The feed keeps its own kind; the outlet is the liquid's.
      Fixture oneKind = moved;
      oneKind.feeds = {{row.z, row.T1, feedP, 1.0, row.kind}};
      oneKind.outletTypes = {row.liquid};
      const Answer liquid = solve("FlashDrum", oneKind, Route::go);
      ASSERT_FALSE(liquid.failed) << describe(liquid);
      EXPECT_TRUE(sameOutlets(go, liquid)) << describe(go) << " against " << describe(liquid);
    }
    const Answer fresh = solve("FlashDrum", moved, Route::fresh);
    EXPECT_FALSE(fresh.failed) << describe(fresh);
    EXPECT_EQ(fresh.messages, go.messages) << fresh.why;
    EXPECT_TRUE(sameOutlets(fresh, go) && sameFractions(fresh, go))
        << describe(fresh) << " against go " << describe(go);
    for (Route route : routes) {
      SCOPED_TRACE(std::string("moved, then ") + routeName(route));
      Host host(NodeFactory::typeDescriptor("FlashDrum"),
                drum(row, row.T1, row.P1, firstFeedP, row.duty1));
      host.fs->calculate(0);
      ASSERT_TRUE(host.fs->errors().empty()) << ::testing::PrintToString(host.fs->errors());
      if (row.valve)
        host.unit->Q("duty").set(row.duty2, "W");
      else
        host.unit->Q("T").set(row.T2, "K");
      host.unit->Q("P").set(row.P2, "Pa");
      auto& in = dynamic_cast<Stream&>(host.fs->at("IN1"));
      if (feedP != firstFeedP) unittest::feed(in, row.z, 1.0, row.T1, feedP);
      host.fs->resetErrors();
      const Answer a = solveHosted(host, 1, route);
      EXPECT_FALSE(a.failed) << describe(a);
      EXPECT_EQ(a.messages, go.messages) << a.why;
      EXPECT_TRUE(sameOutlets(a, go) && sameFractions(a, go))
          << describe(a) << " against go " << describe(go);
      EXPECT_TRUE(FlashVerdict::judge(dynamic_cast<Stream&>(host.fs->at("OUT1"))).converged);
      if (row.valve) {
        // The energy balance: h out = h in - duty / mass flow.
        const Outlet feedState = outletOf(in);
        const double hOut = feedState.h - row.duty2 / feedState.mdot;
        EXPECT_NEAR(a.outlets.at(0).h, hOut, agreement * std::fabs(hOut)) << "energy unbalanced";
      }
    }
  }
}

// An isentropic compression (theta 1) of one fluid component on a
// two-phase kind, the other components at zero fraction: the outlet keeps
// the feed's entropy, s out = s in, on every route, with the answer and the
// messages of go, whether the host is fresh or solved first at 10 bar and
// then moved. Propane from 320 K and 5 bar to 15 bar, a vapour throughout
// (its vapour pressure at 320 K is some 16 bar, and the outlet is hotter),
// on GERG-2004 beside CO2, methane, water and nitrogen, and on PC-SAFT with
// nitrogen at zero fraction (the parameters of Gross and Sadowski, 2001):
// the simultaneous solve once left the compressor's isentropic state free
// to split, on GERG-2004 all liquid on no root of its kind, the outlet 25 K
// hotter than go's with 0 errors, and on PC-SAFT moved a few parts in ten
// million off go's answer.
TEST_F(EveryRouteUnitTypeTest,
       AnIsentropicCompressionOfOneFluidComponentKeepsItsEntropyOnEveryRoute) {
  globalVerbosity = 0;
  struct Compression {
    const char* kind;
    std::vector<std::string> components;
    std::vector<double> z;
  };
  // clang-format off
  const Compression rows[] = {
      {"StreamGerg2004LiquidVapor", {"CO2", "CH4", "H2O", "N2", "propane"}, {0, 0, 0, 0, 1}},
      {"StreamPcsaftLiquidVapor",   {"propane", "N2"},                      {1, 0}},
  };
  // clang-format on
  // PC-SAFT's m, sigma [Angstrom] and epsilon / k [K] of the second row's
  // propane and nitrogen, by their place in its list.
  const double pcsaft[][3] = {{2.0020, 3.6184, 208.11}, {1.2053, 3.3130, 90.96}};
  for (const Compression& row : rows) {
    SCOPED_TRACE(row.kind);
    if (std::string(row.kind) == "StreamPcsaftLiquidVapor") {
      for (std::size_t i = 0; i < std::size(pcsaft); ++i) {
        Phase::PcsaftParameters::m[i] = pcsaft[i][0];
        Phase::PcsaftParameters::sigma[i] = pcsaft[i][1];
        Phase::PcsaftParameters::epsk[i] = pcsaft[i][2];
      }
      Phase::PcsaftParameters::resize(static_cast<int>(std::size(pcsaft)));
    }
    const Fixture compression{.streamType = row.kind,
                              .z = row.z,
                              .T = 320.0,
                              .P = 5e5,
                              .prepare =
                                  [](VertexBase& unit) {
                                    unit.Q("P").set(15e5, "Pa");
                                    unit.Q("theta").set(1.0, "");
                                  },
                              .components = row.components};
    double sIn = 0.0;
    {
      const Host host(NodeFactory::typeDescriptor("Compressor"), compression);
      sIn = outletOf(dynamic_cast<Stream&>(host.fs->at("IN1"))).s;
    }
    const Answer go = solve("Compressor", compression, Route::go);
    for (Route route : routes) {
      SCOPED_TRACE(routeName(route));
      // One host at a time: each holds the component list while it lives.
      const Answer fresh = solve("Compressor", compression, route);
      Host moved(NodeFactory::typeDescriptor("Compressor"), compression);
      moved.unit->Q("P").set(10e5, "Pa");
      moved.fs->calculate(0);
      EXPECT_TRUE(moved.fs->errors().empty()) << ::testing::PrintToString(moved.fs->errors());
      moved.unit->Q("P").set(15e5, "Pa");
      moved.fs->resetErrors();
      for (const Answer& a : {fresh, solveHosted(moved, 1, route)}) {
        EXPECT_FALSE(a.failed) << describe(a);
        if (a.failed) continue;
        EXPECT_NEAR(a.outlets.at(0).s, sIn, agreement * std::fabs(sIn)) << describe(a);
        EXPECT_EQ(a.messages, go.messages) << a.why;
        EXPECT_TRUE(sameOutlets(a, go)) << describe(a) << " against go " << describe(go);
      }
    }
  }
}

// A valve (the drum adiabatic) on a pure component of a two-phase kind of
// five components, solved, then let down warm to where the solve from that
// answer may fail: the K-value of a component the stream holds none of
// decides nothing (its row moves no other), so where the solve fails, the
// residual it names is never such a one. Pure CO2 on Peng-Robinson from
// 300 K and 100 bar, at 90 bar, then at 10 bar: its failure once named
// kVL[H2O] of the outlet.
TEST_F(EveryRouteUnitTypeTest, AFailedSolveNamesNoComponentTheStreamHoldsNoneOf) {
  globalVerbosity = 0;
  struct LetDown {
    const char* kind;
    std::vector<double> z;
    double T, feedP; // the feed's
    double P1, P2;   // the valve's, before and after the move
  };
  const LetDown rows[] = {
      {"StreamPengRobinsonLiquidVapor", {1, 0, 0, 0, 0}, 300.0, 100e5, 90e5, 10e5},
  };
  for (const LetDown& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " " + ::testing::PrintToString(row.z) + " from " +
                 std::to_string(row.P1) + " Pa to " + std::to_string(row.P2) + " Pa");
    const Fixture valve{.streamType = row.kind,
                        .z = row.z,
                        .T = row.T,
                        .P = row.feedP,
                        .prepare = [P = row.P1](VertexBase& unit) {
                          unit.S("option") = std::string("PH");
                          unit.Q("duty").set(0.0, "W");
                          unit.Q("P").set(P, "Pa");
                        }};
    for (Route route : {Route::flowsheet, Route::fresh}) {
      SCOPED_TRACE(std::string("moved, then ") + routeName(route));
      Host host(NodeFactory::typeDescriptor("FlashDrum"), valve);
      host.fs->calculate(0);
      ASSERT_TRUE(host.fs->errors().empty()) << ::testing::PrintToString(host.fs->errors());
      host.unit->Q("P").set(row.P2, "Pa");
      host.fs->resetErrors();
      const Answer a = solveHosted(host, 1, route);
      for (std::size_t k = 0; k < row.z.size(); ++k) {
        if (row.z[k] > 0.0) continue;
        const std::string absent = "/kVL[" + components[static_cast<int>(k)]->name() + "]";
        for (const std::string& error : a.hostErrors)
          EXPECT_EQ(error.find(absent), std::string::npos) << error;
      }
    }
  }
}

// Every route's answer for a unit that fails, each expected to fail with
// go's messages. The host names no failure of a stream that leaves the unit:
// the unit's error names the cause, and its outlets' states are no answer
// to judge, as its go leaves them unjudged.
std::vector<Answer> failingAsGo(const std::string& type, const Fixture& fixture) {
  const Answer go = solve(type, fixture, Route::go);
  std::vector<Answer> answers;
  for (Route route : routes) {
    SCOPED_TRACE(routeName(route));
    Answer a = solve(type, fixture, route);
    EXPECT_TRUE(a.failed) << describe(a);
    EXPECT_EQ(a.messages, go.messages);
    EXPECT_TRUE(std::none_of(a.hostErrors.begin(), a.hostErrors.end(), [](const std::string& e) {
      return e.find(" in stream HOST:OUT") != std::string::npos;
    })) << ::testing::PrintToString(a.hostErrors);
    answers.push_back(std::move(a));
  }
  return answers;
}

// A composite's error on every route: its type and host, the error up to
// a number, and that number's expected value or bound.
struct Refused {
  const char* type;
  Fixture fixture;
  std::string cause;
  double miss;
};

// A composite's outlet of another kind than the stream it copies, whose own
// phases cannot hold that state, fails alike on every route, the composite
// naming the cause. The compression stage's condensate, nearly pure water at
// 298.15 K, on a vapour stream: its flash misses the liquid's enthalpy by
// the water's enthalpy of vaporisation over its liquid's enthalpy of
// formation, (285.830 - 241.826) / 285.830 = 0.1540 by the CODATA key
// values (kJ/mol, liquid and gas), to 1e-3 (the gases dissolved in it).
TEST_F(EveryRouteUnitTypeTest, AnOutletThatCannotHoldItsCopyFailsAlikeOnEveryRoute) {
  globalVerbosity = 0;
  Fixture condensateAsVapour = fixtures().at("CompressionStage");
  condensateAsVapour.z = unittest::wetGas();
  const Refused rows[] = {
      {"CompressionStage", condensateAsVapour,
       "error U: outlet OUT2 cannot hold the state of S05 at 298.15 K and 101325 Pa: its own "
       "phases miss it by ",
       0.1540},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.type);
    for (const Answer& a : failingAsGo(row.type, row.fixture)) {
      const auto error = std::find_if(a.messages.begin(), a.messages.end(),
                                      [&](const auto& m) { return m.rfind(row.cause, 0) == 0; });
      ASSERT_NE(error, a.messages.end()) << ::testing::PrintToString(a.messages);
      EXPECT_NEAR(std::stod(error->substr(row.cause.size())), row.miss, 1e-3);
    }
  }
}

// A composite's vapour that its outlet's kind would condense, held there as
// a vapour with its liquid absent, fails alike on every route, the composite
// naming the stability test's finding: a trial liquid below the vapour's
// tangent plane, a negative distance. A membrane fed the wet gas as a
// vapour at 380 K and 10 bar, 40 % water, whose partial pressure of 4 bar
// is three times water's vapour pressure at 380 K (1.29 bar by the
// IAPWS-IF97 tables), on the activity models' two-phase kinds.
TEST_F(EveryRouteUnitTypeTest, AVapourItsOutletsKindWouldCondenseFailsAlikeOnEveryRoute) {
  globalVerbosity = 0;
  const auto supersaturatedFeed = [](const std::string& kind) {
    Fixture f = outletsOfKind("MembraneMulti12", kind);
    f.z = unittest::wetGas();
    f.T = 380.0;
    f.feeds = {{f.z, f.T, f.P, 1.0, "StreamVapor"}};
    return f;
  };
  const std::string retentate = "error U: outlet OUT2 cannot hold the state of RETENTATE at 380 K "
                                "and 1e+06 Pa: single-phase answer unstable: tangent-plane "
                                "distance ";
  const Refused rows[] = {
      {"MembraneMulti12", supersaturatedFeed("StreamNrtl1LiquidVapor"), retentate, 0.0},
      {"MembraneMulti12", supersaturatedFeed("StreamUnifacLiquidVapor"), retentate, 0.0},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " on " + row.fixture.streamType);
    for (const Answer& a : failingAsGo(row.type, row.fixture)) {
      const auto error = std::find_if(a.messages.begin(), a.messages.end(),
                                      [&](const auto& m) { return m.rfind(row.cause, 0) == 0; });
      ASSERT_NE(error, a.messages.end()) << ::testing::PrintToString(a.messages);
      EXPECT_LT(std::stod(error->substr(row.cause.size())), row.miss);
    }
  }
}

// A composite's inlet of another kind than the feed it copies, whose own
// phases cannot hold that state, fails on every route naming the cause:
// nothing flashes an inlet's copy, and the units behind it would start from
// a state that is none (a compressor's outlet at 66 K). The compression
// stage's vapour inlet fed the wet gas at 300 K and 1 bar, 40 % water, whose
// partial pressure of 0.4 bar is eleven times water's vapour pressure there
// (3.5 kPa by the IAPWS-IF97 tables): a two-phase feed of the two-phase kinds.
TEST_F(EveryRouteUnitTypeTest, AFeedTheCompositesInletCannotHoldFailsOnEveryRouteNamingIt) {
  globalVerbosity = 0;
  const std::string cause = "error U: inlet S02 cannot hold the state of IN1 at 300 K and 100000 "
                            "Pa: its own phases miss it by ";
  for (const char* kind :
       {"StreamIdealLiquidVapor", "StreamNrtl1LiquidVapor", "StreamUnifacLiquidVapor"}) {
    Fixture wet = outletsOfKind("CompressionStage", kind);
    wet.z = unittest::wetGas();
    for (Route route : routes) {
      SCOPED_TRACE(std::string(kind) + ", " + routeName(route));
      const Answer a = solve("CompressionStage", wet, route);
      EXPECT_TRUE(a.failed) << describe(a);
      EXPECT_TRUE(std::any_of(a.messages.begin(), a.messages.end(), [&](const std::string& m) {
        return m.rfind(cause, 0) == 0;
      })) << ::testing::PrintToString(a.messages);
    }
  }
}

// A unit that fails reports no warning of the streams within it or leaving
// it on any route: their states are no answer (go and the flowsheet's
// calculation give their numbers back). Each row's unit warns of nothing
// else, so no route leaves a warning, and every route gives go's messages.
//   - A cross-flow reboiler whose cold side is the wet gas at 385 K and
//     2 bar: the steam cannot close its heat balance (both sides give up
//     heat); its streams' condensate warnings go with its numbers.
//   - The compression stage whose condensate leaves by a vapour stream:
//     its inner gas streams' dew-point warnings go with its numbers.
TEST_F(EveryRouteUnitTypeTest, AUnitInErrorReportsNoWarningOfItsStreamsOnAnyRoute) {
  globalVerbosity = 0;
  Fixture wetReboiler = fixtures().at("ReboilerCrossFlow");
  wetReboiler.feeds[0].z = unittest::wetGas();
  Fixture condensateAsVapour = fixtures().at("CompressionStage");
  condensateAsVapour.z = unittest::wetGas();
  const Row rows[] = {
      {"ReboilerCrossFlow boiling the wet gas", "ReboilerCrossFlow", wetReboiler},
      {"CompressionStage, its condensate on a vapour stream", "CompressionStage",
       condensateAsVapour},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const Answer& a : failingAsGo(row.type, row.fixture)) {
      EXPECT_TRUE(std::none_of(a.messages.begin(), a.messages.end(), [](const std::string& m) {
        return m.rfind("warning ", 0) == 0;
      })) << ::testing::PrintToString(a.messages);
    }
  }
}

// A unit fed a state its feed's own model refuses calculates nothing on any
// route: every route fails alike, the unit's errors naming the inlet and
// quoting each error of the feed's flash (the feed stream flashed alone, at
// its state, before any route runs), once each, the host counting them
// through its unit and adding none of its own, and the outlets keep the
// numbers they had before. A healthy feed beside it is named by none.
//   - Nitrogen as a liquid at 300 K, on the Peng-Robinson and the
//     Soave-Redlich-Kwong liquid kinds, alone and mixed with liquid water:
//     far above its critical temperature, 126.19 K (Span et al., 2000),
//     where no liquid exists and a cubic has one root (go and the
//     sequential pass once answered from the refused state with no error).
// The same where the host was solved first with liquid water in place of
// each refused feed, which is then moved to the refused state: every route
// fails alike with the same errors, the outlets keeping the answer they
// had (the solves from that answer once ended with the host's error alone,
// no error of the unit naming its feed).
TEST_F(EveryRouteUnitTypeTest, AFeedItsModelRefusesFailsEveryRouteNamingTheFeed) {
  globalVerbosity = 0;
  struct Refused {
    const char* type;
    Fixture fixture;
    std::vector<int> refused; // the inlets, from 1, whose feed is refused
    const char* cause = "";   // in each refused feed's errors, where known apart
  };
  const std::vector<double> nitrogen{0, 0, 0, 1, 0};
  const auto raised = [](VertexBase& unit) { unit.Q("P").set(10e5, "Pa"); };
  const auto fed = [&](const char* kind, const std::vector<double>& z, double T) {
    return Fixture{.streamType = kind, .z = z, .T = T, .P = 1e5, .prepare = raised};
  };
  const Refused rows[] = {
      {"Pump",
       fed("StreamPengRobinsonLiquid", nitrogen, 300.0),
       {1},
       "its model has no liquid density root at 300 K and 100000 Pa"},
      {"Pump",
       fed("StreamKwongRedlichSoaveLiquid", nitrogen, 300.0),
       {1},
       "its model has no liquid density root at 300 K and 100000 Pa"},
      {"Mixer",
       Fixture{.inlets = 2,
               .outlets = 1,
               .streamType = "StreamPengRobinsonLiquid",
               .z = water,
               .T = 300.0,
               .P = 10e5,
               .feeds = {{water, 300.0, 10e5, 1.0}, {nitrogen, 300.0, 1e5, 0.5}}},
       {2}},
  };
  for (const Refused& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " on " + row.fixture.streamType + " at " +
                 std::to_string(row.fixture.T) + " K");
    std::vector<std::string> expected;
    std::vector<Outlet> before;
    {
      const Host host(NodeFactory::typeDescriptor(row.type), row.fixture);
      for (int k = 1; k <= row.fixture.inlets; ++k) {
        const std::string tag = "IN" + std::to_string(k);
        const auto& feed = dynamic_cast<const Stream&>(host.fs->at(tag));
        const bool refused =
            std::find(row.refused.begin(), row.refused.end(), k) != row.refused.end();
        ASSERT_EQ(feed.errors().empty(), !refused)
            << tag << ::testing::PrintToString(feed.errors());
        for (const std::string& e : feed.errors()) {
          EXPECT_NE(e.find(row.cause), std::string::npos) << e;
          expected.push_back("error U: inlet in" + std::to_string(k) + " (stream HOST:" + tag +
                             "): " + e);
        }
      }
      for (int k = 1; k <= row.fixture.outlets; ++k)
        before.push_back(
            outletOf(dynamic_cast<const Stream&>(host.fs->at("OUT" + std::to_string(k)))));
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    Answer unsolved;
    unsolved.outlets = before;
    for (const Answer& a : failingAsGo(row.type, row.fixture)) {
      EXPECT_EQ(a.messages, expected);
      EXPECT_TRUE(a.hostErrors.empty()) << ::testing::PrintToString(a.hostErrors);
      EXPECT_TRUE(sameOutlets(a, unsolved)) << describe(a) << " against " << describe(unsolved);
    }
    // Each inlet's feed as the host makes it; water in place of a refused one.
    std::vector<Feed> feeds;
    for (int k = 1; k <= row.fixture.inlets; ++k)
      feeds.push_back(static_cast<std::size_t>(k) <= row.fixture.feeds.size()
                          ? row.fixture.feeds[k - 1]
                          : Feed{row.fixture.z, row.fixture.T, row.fixture.P});
    Fixture sound = row.fixture;
    sound.feeds = feeds;
    for (const int k : row.refused)
      sound.feeds[k - 1].z = water;
    for (Route route : routes) {
      SCOPED_TRACE(std::string("moved to the refused feed, then ") + routeName(route));
      Host host(NodeFactory::typeDescriptor(row.type), sound);
      host.fs->calculate(0);
      ASSERT_TRUE(host.fs->errors().empty()) << ::testing::PrintToString(host.fs->errors());
      Answer answered;
      for (int k = 1; k <= row.fixture.outlets; ++k)
        answered.outlets.push_back(
            outletOf(dynamic_cast<const Stream&>(host.fs->at("OUT" + std::to_string(k)))));
      host.fs->resetErrors();
      for (const int k : row.refused) {
        const Feed& feed = feeds[k - 1];
        unittest::feed(dynamic_cast<Stream&>(host.fs->at("IN" + std::to_string(k))), feed.z,
                       feed.mdot, feed.T, feed.P);
      }
      const Answer a = solveHosted(host, row.fixture.outlets, route);
      EXPECT_TRUE(a.failed) << describe(a);
      EXPECT_EQ(a.messages, expected);
      EXPECT_TRUE(a.hostErrors.empty()) << ::testing::PrintToString(a.hostErrors);
      EXPECT_TRUE(sameOutlets(a, answered)) << describe(a) << " against " << describe(answered);
    }
  }
}

// A unit whose equilibrium reaction leaves so little of a reactant that the
// last bit of the rate moves the equilibrium's residual by more than the
// flash's residual tolerance converges alike on every route, at the rate a
// double holds nearest the root. The combustion of methane in a gas with
// methane in excess, at the outlet's own temperature: its constant (some
// 1e69 at 600 K from the standard Gibbs energies of formation) is clipped at
// 2^52, which leaves about 3e-10 of oxygen, a few 1e-11 kmol/s beside the
// 5e-3 kmol/s fed; one ulp of the rate moves the residual by some 6e-8 (the
// exchangers' tests count the rates beside the answer and check its
// balances). Every route gives go's outlets within 1e-6, with no message.
TEST_F(EveryRouteUnitTypeTest, AnEquilibriumMetToTheRoundingOfItsRateAgreesOnEveryRoute) {
  globalVerbosity = 0;
  std::vector<Row> rows;
  for (const char* type : {"FlashDrum", "Exchanger", "MultiExchanger"}) {
    // At 5.04 % oxygen the multi-stream exchanger's rate takes over a
    // hundred steps down to its round-off; at 5.08 % the rate nearest the
    // root is none that an unknown scaled onto 1 .. 10 can take.
    for (const double oxygen : {0.05, 0.0504, 0.0508})
      rows.push_back({std::string(type) + " at " + std::to_string(oxygen) + " oxygen", type,
                      combustion(type, 0.0, oxygen)});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Answer go = solve(row.type, row.fixture, Route::go);
    for (Route route : routes) {
      SCOPED_TRACE(routeName(route));
      const Answer a = route == Route::go ? go : solve(row.type, row.fixture, route);
      EXPECT_FALSE(a.failed) << describe(a);
      EXPECT_TRUE(a.messages.empty()) << ::testing::PrintToString(a.messages);
      EXPECT_TRUE(sameOutlets(a, go)) << describe(a) << " against go " << describe(go);
    }
  }
}

// A drum used as a cooler at its feed's pressure that takes 700 kJ/kg from
// pure CO2 fed as a gas: no state of the stream's model holds so little
// enthalpy (the liquid's own states end below CO2's triple point, 216.592 K
// by Span and Wagner, 1996, where CO2 freezes; the flash's temperature
// bound is 50 K). Every route fails (go, the sequential pass, the host's
// calculation, the simultaneous solve from fresh outlets, and from the
// answer of a duty of 10 kW moved to this one), with the solver's own
// account kept beside an error of the unit naming the cause, in the same
// words on every route: the set-point's enthalpy lies below what the model
// reaches between its temperature bounds, below the enthalpy it holds at
// the lower bound. The set-point is the same on every route (the feed is
// fixed), and so is the cause: it is judged from that set-point, not from
// where a route's Newton steps stopped. The numbers it quotes are checked
// apart from it:
//   - the set-point is the feed's molar enthalpy less the duty over the
//     molar flow (the energy balance), to the 6 digits quoted;
//   - the enthalpy quoted at the bound is that of a fresh PT flash of the
//     one-phase liquid kind there (PT and PH agree), to the same digits,
//     and the set-point lies below it;
//   - the temperature quoted is the flash's lower bound, 50 K.
// GERG-2004's CO2 liquid
// reaches the set-point below its range (90 to 450 K), its density unknown
// reaching liquids denser than the co-volume of the cubic that reduces it:
// every route gives the same outlet there, on the energy balance, below the
// triple point, with the model's warning that it lies outside its range.
TEST_F(EveryRouteUnitTypeTest, AStateNoModelReachesFailsOnEveryRouteNamingTheCause) {
  globalVerbosity = 0;
  constexpr double duty = 700e3;      // W, on 1 kg/s
  constexpr double lowerBound = 50.0; // K
  struct Unreached {
    const char* kind;
    const char* liquid; // the one-phase liquid kind of the same model
    double T, P;        // the feed's, the drum's pressure
  };
  const char* gerg = "StreamGerg2004LiquidVapor";
  const char* pr = "StreamPengRobinsonLiquidVapor";
  const char* rks = "StreamKwongRedlichSoaveLiquidVapor";
  const Unreached rows[] = {
      {gerg, "StreamGerg2004Liquid", 300.0, 20e5},
      {gerg, "StreamGerg2004Liquid", 280.0, 10e5},
      {gerg, "StreamGerg2004Liquid", 320.0, 50e5},
      {pr, "StreamPengRobinsonLiquid", 300.0, 20e5},
      {pr, "StreamPengRobinsonLiquid", 320.0, 50e5},
      {rks, "StreamKwongRedlichSoaveLiquid", 300.0, 20e5},
      {rks, "StreamKwongRedlichSoaveLiquid", 280.0, 10e5},
      {rks, "StreamKwongRedlichSoaveLiquid", 320.0, 50e5},
  };
  const std::vector<double> co2{1, 0, 0, 0, 0};
  // The liquid kind's drum held at T and the row's pressure.
  const auto liquidAt = [&](const Unreached& row, double T) {
    return Fixture{.streamType = row.liquid,
                   .z = co2,
                   .T = T,
                   .P = row.P,
                   .prepare = [T, P = row.P](VertexBase& unit) {
                     unit.S("option") = std::string("PT");
                     unit.Q("T").set(T, "K");
                     unit.Q("P").set(P, "Pa");
                   }};
  };
  const auto cooler = [&](const Unreached& row, double W) {
    return Fixture{.streamType = row.kind,
                   .z = co2,
                   .T = row.T,
                   .P = row.P,
                   .prepare = [W, P = row.P](VertexBase& unit) {
                     unit.S("option") = std::string("PH");
                     unit.Q("duty").set(W, "W");
                     unit.Q("P").set(P, "Pa");
                   }};
  };
  // The molar mass [kg/kmol] of the stream IN1 of `host` and its molar
  // enthalpy [J/kmol].
  const auto feedOf = [](Host& host) {
    const auto* total = dynamic_cast<Stream&>(host.fs->at("IN1")).totalProperties();
    return std::pair{total->H.value() / total->h.value(), total->H.value()};
  };
  const std::regex setPoint("error U: Flash convergence failure in stream::calculate; the PH "
                            "set-point enthalpy H = (\\S+) J/kmol lies below what the model "
                            "reaches between its temperature bounds: below (\\S+) J/kmol at the "
                            "lower temperature bound (\\S+) K in stream HOST:OUT1");
  const std::regex outsideItsRange("^error U: OUT1: liquid at (\\S+) K and \\S+ Pa is outside "
                                   "the range of validity of ");
  for (const Unreached& row : rows) {
    SCOPED_TRACE(std::string(row.kind) + " fed at " + std::to_string(row.T) + " K, " +
                 std::to_string(row.P) + " Pa");
    Host probe(NodeFactory::typeDescriptor("FlashDrum"), cooler(row, duty));
    probe.unit->go(1, 0);
    const auto [molarMass, feedH] = feedOf(probe);
    const double expectedSet = feedH - duty * molarMass; // J/kmol, on 1 kg/s
    std::vector<Answer> answers;
    for (Route route : routes)
      answers.push_back(solve("FlashDrum", cooler(row, duty), route));
    Host warm(NodeFactory::typeDescriptor("FlashDrum"), cooler(row, 10e3));
    warm.fs->calculate(0);
    ASSERT_TRUE(warm.fs->errors().empty()) << ::testing::PrintToString(warm.fs->errors());
    warm.unit->Q("duty").set(duty, "W");
    warm.fs->resetErrors();
    answers.push_back(solveHosted(warm, 1, Route::flowsheet));
    const bool beyondRange = row.kind == gerg;
    std::string goCause;
    for (std::size_t r = 0; r < answers.size(); ++r) {
      const Answer& a = answers[r];
      SCOPED_TRACE(r < std::size(routes) ? routeName(routes[r]) : "moved from 10 kW");
      if (beyondRange) {
        ASSERT_FALSE(a.failed) << describe(a);
        EXPECT_TRUE(sameOutlets(a, answers[0]))
            << describe(a) << " against go " << describe(answers[0]);
        EXPECT_NEAR(a.outlets.at(0).h * molarMass, expectedSet, 1e-6 * std::fabs(expectedSet));
        EXPECT_LT(a.outlets.at(0).T, 90.0);
        const auto warned = std::find_if(a.messages.begin(), a.messages.end(), [](const auto& e) {
          return e.rfind("warning ", 0) == 0 &&
                 e.find("is outside the range of validity of GERG-2004 (90 to 450 K") !=
                     std::string::npos;
        });
        EXPECT_NE(warned, a.messages.end()) << describe(a);
        continue;
      }
      EXPECT_TRUE(a.failed) << describe(a);
      std::smatch m;
      const auto cause = std::find_if(a.messages.begin(), a.messages.end(), [&](const auto& e) {
        return std::regex_match(e, m, setPoint);
      });
      ASSERT_NE(cause, a.messages.end()) << describe(a);
      // One cause, in the same words on every route.
      EXPECT_EQ(
          std::count_if(a.messages.begin(), a.messages.end(),
                        [&](const auto& e) { return e.find("set-point") != std::string::npos; }),
          1)
          << describe(a);
      if (r == 0) goCause = *cause;
      EXPECT_EQ(*cause, goCause);
      // The solver's own account stays: the drum's on go and in the
      // sequential pass, the simultaneous solve's on the others. That is
      // its convergence failure, or, where its Newton steps (not held to the
      // flash's temperature bounds) met the set-point below the lower
      // bound, the outlet's state there, outside its model's range.
      const std::string drumAccount = "error U: Flash convergence failure in FlashDrumBase::go;";
      if (r < 2) {
        EXPECT_NE(std::find(a.messages.begin(), a.messages.end(), drumAccount), a.messages.end());
      } else if (a.why.find("simultaneous convergence failure") == std::string::npos) {
        std::smatch beyond;
        const auto met = std::find_if(a.messages.begin(), a.messages.end(), [&](const auto& e) {
          return std::regex_search(e, beyond, outsideItsRange);
        });
        ASSERT_NE(met, a.messages.end()) << a.why << describe(a);
        EXPECT_LT(std::stod(beyond[1]), lowerBound) << *met;
      }
      const double set = std::stod(m[1]);
      const double reached = std::stod(m[2]);
      const double at = std::stod(m[3]);
      EXPECT_NEAR(set, expectedSet, 1e-5 * std::fabs(expectedSet)) << *cause;
      EXPECT_LT(set, reached) << *cause;
      EXPECT_EQ(at, lowerBound) << *cause;
      // The enthalpy quoted there, as the liquid kind's PT flash gives it.
      const Answer pt = solve("FlashDrum", liquidAt(row, at), Route::go);
      ASSERT_FALSE(pt.failed) << describe(pt);
      const double ptH = pt.outlets.at(0).h * molarMass;
      EXPECT_NEAR(reached, ptH, 1e-5 * std::fabs(ptH)) << *cause;
    }
  }
}

// Where the one-phase kind of `fixture` holds no root, by its own PT flash
// of the drum `type` at the fixture's pressure: none 0.01 K beyond `at`
// [K] on `side` (-1 below it, a vapour's; +1 above it, a liquid's), one
// 0.01 K back whose enthalpy lies beyond the set-point, the feed's less
// `duty` [W] on its 1 kg/s, on the same side. Along the phase's root its
// enthalpy rises with T: no state of that phase meets the set-point.
void rootEndsAt(const char* type, const Fixture& fixture, double at, double duty, int side) {
  SCOPED_TRACE("the root ends at " + std::to_string(at) + " K");
  const auto heldAt = [&](double T) {
    Fixture held = fixture;
    held.prepare = [T, P = fixture.P](VertexBase& unit) {
      unit.S("option") = std::string("PT");
      unit.Q("T").set(T, "K");
      unit.Q("P").set(P, "Pa");
    };
    return held;
  };
  EXPECT_TRUE(solve(type, heldAt(at + side * 0.01), Route::go).failed);
  Host host(NodeFactory::typeDescriptor(type), heldAt(at - side * 0.01));
  const Answer back = solveHosted(host, 1, Route::go);
  ASSERT_FALSE(back.failed) << describe(back);
  const double feedH = dynamic_cast<Stream&>(host.fs->at("IN1")).totalProperties()->h.value();
  EXPECT_LT(side * (back.outlets.at(0).h - (feedH - duty)), 0.0) << describe(back);
}

// States that a stream's kind cannot hold, set directly or reached by a
// drum's balance: every route (go, the sequential pass, the host's
// calculation, the simultaneous solve from fresh outlets) fails with an
// error of the unit naming the cause beside the solver's own account, the
// cause in the same words on every route.
//   - A pump on the IAPWS-95 liquid kind whose outlet is held at a
//     temperature far below water's triple point, 273.16 K (the lower end
//     of IAPWS-95's range, Wagner and Pruss, 2002): the error names that
//     range at the temperature set.
//   - Nitrogen cooled at its feed's pressure into two phases on a
//     vapour-only kind (Peng-Robinson, Soave-Redlich-Kwong, PC-SAFT): the
//     vapour has no root of its kind below a temperature that lies below
//     N2's saturation temperature at that pressure, and holds more enthalpy
//     than the set-point just above it. That saturation temperature comes
//     from the vapour-pressure ancillary equation of Span et al. (2000), Tc
//     126.192 K, pc 3.3958 MPa, solved by bisection in a short python
//     script: 115.599 K at 20 bar.
//   - Liquid CO2 heated at its feed's pressure into two phases on the
//     Peng-Robinson liquid-only kind: the liquid has no root of its kind
//     above a temperature above CO2's saturation temperature, 253.648 K at
//     20 bar from the vapour-pressure ancillary equation of Span and Wagner
//     (1996), Tc 304.1282 K, pc 7.3773 MPa (solved the same way; it gives
//     the triple point's 0.51796 MPa at 216.592 K).
//   - Liquid water heated by 1.5 MJ/kg at its feed's pressure, 10 bar, on
//     the Peng-Robinson and Soave-Redlich-Kwong liquid-only kinds: the
//     liquid has no root of its kind above a temperature above water's
//     saturation temperature, 453.036 K at 1 MPa by the saturation equation
//     of IAPWS-IF97 (Wagner et al., 2000, eq. 31, in a short python script
//     that gives the release's check values, 372.756 K at 0.1 MPa and
//     453.036 K at 1 MPa). Its own solve once named a second root missing
//     where its steps stopped, which no other route reached.
//   The same duty on the model's two-phase kind converges in two phases
//   within 2 K of the saturation temperature, so the state needs the
//   second phase; the kind's own PT flash shows where its root ends
//   (rootEndsAt). Every route names the cause once.
//   - A drum held at 1 bar below water's triple point on each IAPWS-95
//     kind, at 230 K and at 150 K (below 200 K the formulation means
//     nothing), a drum that holds CO2 below 50 K, where its ideal-gas heat
//     capacity's correlation starts, and one that holds it on GERG-2004
//     below its range (from 90 K): the error names the range, and beside
//     it, once and in the same words on every route, the phase the model
//     holds no root of there. Where the model means nothing, no message of
//     any route quotes a residual evaluated there.
TEST_F(EveryRouteUnitTypeTest, AStateItsKindCannotHoldFailsOnEveryRouteNamingTheCause) {
  globalVerbosity = 0;
  struct Unheld {
    const char* type;
    const char* kind;
    const char* twoPhase; // the model's two-phase kind, or null
    std::vector<double> z;
    double T, P; // the feed's
    std::function<void(VertexBase&)> prepare;
    const char* cause; // the unit's error, its first group the temperature quoted
    double bound;      // K: the quoted temperature lies at or beyond it
    int side = -1;     // below the bound (-1) or above it (+1)
    double duty = 0.0; // W on 1 kg/s, where a duty sets the set-point
    // A cause named beside it at the same temperature, or null.
    const char* beside = nullptr;
    // Whether the state lies where the model means nothing: no message
    // quotes a residual evaluated there.
    bool meaningless = false;
  };
  const std::vector<double> nitrogen{0, 0, 0, 1, 0};
  const std::vector<double> co2{1, 0, 0, 0, 0};
  const auto heldAt = [](double T, double P) {
    return [T, P](VertexBase& unit) {
      unit.S("option") = std::string("PT");
      unit.Q("T").set(T, "K");
      unit.Q("P").set(P, "Pa");
    };
  };
  const auto cooledBy = [](double W, double P) {
    return [W, P](VertexBase& unit) {
      unit.S("option") = std::string("PH");
      unit.Q("duty").set(W, "W");
      unit.Q("P").set(P, "Pa");
    };
  };
  const char* iapwsRange = "liquid at (\\S+) K and \\S+ Pa is outside the range of validity of "
                           "IAPWS-95 \\(273.16 to";
  const char* iapwsVapourRange = "vapor at (\\S+) K and \\S+ Pa is outside the range of validity "
                                 "of IAPWS-95 \\(273.16 to";
  const char* gergVapourRange = "vapor at (\\S+) K and \\S+ Pa is outside the range of validity of "
                                "GERG-2004 \\(90 to";
  const char* co2HeatCapacity = "vapor at (\\S+) K and \\S+ Pa is outside the range of validity of "
                                "CO2's ideal-gas heat capacity \\(50 to 5000 K\\)";
  const char* noVapour = "its model has no vapor density root at (\\S+) K and \\S+ Pa";
  const char* noLiquid = "its model has no liquid density root at (\\S+) K and \\S+ Pa";
  const char* noWaterRoot = "no stable density root of water at the set temperature and pressure";
  constexpr double tripleWater = 273.16;      // K
  constexpr double saturationN2 = 115.599;    // K at 20 bar
  constexpr double saturationCo2 = 253.648;   // K at 20 bar
  constexpr double saturationWater = 453.036; // K at 10 bar
  const Unheld rows[] = {
      {"Pump", "StreamIapwsLiquid", nullptr, water, 300.0, 1e5, heldAt(100.0, 10e5), iapwsRange,
       tripleWater},
      {"Pump", "StreamIapwsLiquid", nullptr, water, 300.0, 1e5, heldAt(150.0, 50e5), iapwsRange,
       tripleWater},
      {"FlashDrum", "StreamPengRobinsonVapor", "StreamPengRobinsonLiquidVapor", nitrogen, 300.0,
       20e5, cooledBy(280e3, 20e5), noVapour, saturationN2, -1, 280e3},
      {"FlashDrum", "StreamKwongRedlichSoaveVapor", "StreamKwongRedlichSoaveLiquidVapor", nitrogen,
       300.0, 20e5, cooledBy(280e3, 20e5), noVapour, saturationN2, -1, 280e3},
      {"FlashDrum", "StreamPcsaftVapor", "StreamPcsaftLiquidVapor", nitrogen, 300.0, 20e5,
       cooledBy(280e3, 20e5), noVapour, saturationN2, -1, 280e3},
      {"FlashDrum", "StreamPengRobinsonLiquid", "StreamPengRobinsonLiquidVapor", co2, 240.0, 20e5,
       cooledBy(-150e3, 20e5), noLiquid, saturationCo2, 1, -150e3},
      {"FlashDrum", "StreamPengRobinsonLiquid", "StreamPengRobinsonLiquidVapor", water, 450.0, 10e5,
       cooledBy(-1500e3, 10e5), noLiquid, saturationWater, 1, -1500e3},
      {"FlashDrum", "StreamKwongRedlichSoaveLiquid", "StreamKwongRedlichSoaveLiquidVapor", water,
       450.0, 10e5, cooledBy(-1500e3, 10e5), noLiquid, saturationWater, 1, -1500e3},
      // Drums held at 1 bar below water's triple point: at 230 K, where
      // IAPWS-95's extrapolation holds no root of the kind, and at 150 K,
      // below 200 K, where it means nothing.
      {"FlashDrum", "StreamIapwsLiquid", nullptr, water, 300.0, 1e5, heldAt(150.0, 1e5), iapwsRange,
       tripleWater, -1, 0.0, nullptr, true},
      {"FlashDrum", "StreamIapwsLiquid", nullptr, water, 300.0, 1e5, heldAt(230.0, 1e5), iapwsRange,
       tripleWater, -1, 0.0, noLiquid},
      {"FlashDrum", "StreamIapwsLiquidVapor", nullptr, water, 300.0, 1e5, heldAt(150.0, 1e5),
       iapwsRange, tripleWater, -1, 0.0, noWaterRoot, true},
      {"FlashDrum", "StreamIapwsLiquidVapor", nullptr, water, 300.0, 1e5, heldAt(230.0, 1e5),
       iapwsRange, tripleWater, -1, 0.0, noWaterRoot},
      {"FlashDrum", "StreamIapwsVapor", nullptr, water, 400.0, 1e4, heldAt(150.0, 1e5),
       iapwsVapourRange, tripleWater, -1, 0.0, nullptr, true},
      {"FlashDrum", "StreamIapwsVapor", nullptr, water, 400.0, 1e4, heldAt(230.0, 1e5),
       iapwsVapourRange, tripleWater, -1, 0.0, noVapour},
      // CO2 below 50 K, where its ideal-gas heat capacity starts (its
      // correlation's range), held there on a Peng-Robinson vapour, and
      // cooled there as an ideal gas by 400 kJ/kg from 300 K (its heat
      // capacity, under 1 kJ/(kg K) there, leaves nothing of the gas above
      // 0 K); and below GERG-2004's range (from 90 K).
      {"FlashDrum", "StreamPengRobinsonVapor", nullptr, co2, 300.0, 1e5, heldAt(40.0, 1e5),
       co2HeatCapacity, 50.0, -1, 0.0, noVapour, true},
      {"FlashDrum", "StreamVapor", nullptr, co2, 300.0, 1e5, cooledBy(400e3, 1e5), co2HeatCapacity,
       50.0, -1, 0.0, nullptr, true},
      {"FlashDrum", "StreamGerg2004Vapor", nullptr, co2, 300.0, 1e5, heldAt(40.0, 1e5),
       gergVapourRange, 90.0, -1, 0.0, noVapour},
  };
  for (const Unheld& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " on " + row.kind + " fed at " + std::to_string(row.T) +
                 " K, " + std::to_string(row.P) + " Pa");
    // On 1 kg/s, as the duties are given.
    const Fixture fixture{.streamType = row.kind,
                          .z = row.z,
                          .T = row.T,
                          .P = row.P,
                          .prepare = row.prepare,
                          .feeds = {{row.z, row.T, row.P, 1.0}}};
    if (row.twoPhase != nullptr) {
      Fixture both = fixture;
      both.streamType = row.twoPhase;
      const Answer a = solve(row.type, both, Route::go);
      ASSERT_FALSE(a.failed) << describe(a);
      const std::vector<double>& fractions = a.outlets.at(0).fractions;
      EXPECT_TRUE(std::all_of(fractions.begin(), fractions.end(), [](double f) {
        return f > 0.0 && f < 1.0;
      })) << describe(a);
      EXPECT_NEAR(a.outlets.at(0).T, row.bound, 2.0) << describe(a);
    }
    const std::regex cause(row.cause);
    std::string goCause;
    std::string goBeside;
    double at = 0.0;
    for (Route route : routes) {
      SCOPED_TRACE(routeName(route));
      const Answer a = solve(row.type, fixture, route);
      EXPECT_TRUE(a.failed) << describe(a);
      std::smatch m;
      const auto named = std::find_if(a.messages.begin(), a.messages.end(), [&](const auto& e) {
        return e.rfind("error U: ", 0) == 0 && std::regex_search(e, m, cause);
      });
      if (named == a.messages.end()) {
        ADD_FAILURE() << "no error of the unit names the cause: " << describe(a);
        continue;
      }
      EXPECT_LE(row.side * (row.bound - std::stod(m[1])), 0.0) << *named;
      // Named once: not again where some route's steps stopped.
      EXPECT_EQ(std::count_if(a.messages.begin(), a.messages.end(),
                              [&](const auto& e) {
                                return e.rfind("error U: ", 0) == 0 && std::regex_search(e, cause);
                              }),
                1)
          << describe(a);
      // The same cause in the same words on every route.
      if (route == Route::go) {
        goCause = *named;
        at = std::stod(m[1]);
      }
      EXPECT_EQ(*named, goCause);
      if (row.beside != nullptr) {
        const std::regex beside(row.beside);
        std::smatch b;
        const auto also = std::find_if(a.messages.begin(), a.messages.end(), [&](const auto& e) {
          return e.rfind("error U: ", 0) == 0 && std::regex_search(e, b, beside);
        });
        if (also == a.messages.end()) {
          ADD_FAILURE() << "no error of the unit names " << row.beside << ": " << describe(a);
        } else {
          if (b.size() > 1) {
            EXPECT_EQ(std::stod(b[1]), std::stod(m[1])) << *also;
          }
          if (route == Route::go) goBeside = *also;
          EXPECT_EQ(*also, goBeside);
        }
      }
      // No residual evaluated where the model means nothing is quoted.
      if (row.meaningless) {
        for (const auto* messages : {&a.messages, &a.hostErrors})
          for (const std::string& e : *messages)
            EXPECT_EQ(e.find("residual"), std::string::npos) << e;
      }
      // The solver's own account stays beside it.
      EXPECT_TRUE(std::count_if(a.messages.begin(), a.messages.end(),
                                [](const auto& e) { return e.rfind("error ", 0) == 0; }) > 1 ||
                  !a.hostErrors.empty())
          << describe(a);
    }
    if (row.duty != 0.0) rootEndsAt(row.type, fixture, at, row.duty, row.side);
  }
}
} // namespace
} // namespace everyrouteunittypetest

namespace everyrouteunittypetest {
namespace {

// Water on the hosts' PC-SAFT kinds, its association terms left out: its
// vapour pressure at 300 K is some 7.7 bar there (a short python3 script of
// the pure-component equations of Gross and Sadowski, 2001, with the hosts'
// m, sigma and epsilon / k: ln phi of its vapour and liquid roots meet at
// 7.7 bar), so at 1 bar and below, at 300 K and hotter, water is a plain
// vapour. The two-phase kind gives the vapour kind's state there (T, P, h,
// s and density) on every route: a drum held at 300 K and 1, 0.1 and
// 0.02 bar, and a compressor fed at 400 K and 1 bar. The two-phase flash
// once failed on each (its density search left the liquid's root short of
// the model's pressure, or its saturation search came to a temperature
// where the liquid's scan found no root).
TEST_F(EveryRouteUnitTypeTest, APureVapourOnTheTwoPhaseKindIsTheVapourKindsState) {
  globalVerbosity = 0;
  const std::vector<double> water{0, 0, 1, 0, 0};
  struct Vapour {
    const char* type;
    double T, P; // the feed's
    double Pout;
  };
  const Vapour rows[] = {
      {"FlashDrum", 300.0, 1e5, 1e5},
      {"FlashDrum", 300.0, 0.1e5, 0.1e5},
      {"FlashDrum", 300.0, 0.02e5, 0.02e5},
      {"Compressor", 400.0, 1e5, 5e5},
  };
  constexpr double alike = 1e-9;
  // The outlet's T, P, h, s and density.
  const auto state = [&](const char* kind, const Vapour& row, Route route) {
    const Fixture f{
        .streamType = kind, .z = water, .T = row.T, .P = row.P, .prepare = [row](VertexBase& unit) {
          if (std::string(row.type) == "FlashDrum") {
            unit.S("option") = std::string("PT");
            unit.Q("T").set(row.T, "K");
          }
          unit.Q("P").set(row.Pout, "Pa");
        }};
    Host host(NodeFactory::typeDescriptor(row.type), f);
    const Answer a = solveHosted(host, 1, route);
    EXPECT_FALSE(a.failed) << kind << ": " << describe(a);
    const auto& out = dynamic_cast<const Stream&>(host.fs->at("OUT1"));
    const Outlet o = outletOf(out);
    return std::vector<double>{o.T, o.P, o.h, o.s, out.Q("Tphase.rho").value()};
  };
  for (const Vapour& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " fed at " + std::to_string(row.T) + " K, " +
                 std::to_string(row.P) + " Pa");
    const std::vector<double> vapour = state("StreamPcsaftVapor", row, Route::go);
    for (Route route : routes) {
      SCOPED_TRACE(routeName(route));
      const std::vector<double> twoPhase = state("StreamPcsaftLiquidVapor", row, route);
      for (std::size_t k = 0; k < vapour.size(); ++k)
        EXPECT_NEAR(twoPhase[k], vapour[k], alike * std::fabs(vapour[k])) << "quantity " << k;
    }
  }
}

// The dry gas (CO2 0.1, CH4 0.7, N2 0.15, O2 0.05) is one vapour in the
// hosts of the units that solve their outlets' flashes by their own Newton
// method: a multi-stream exchanger fed at 400 and 370 K, 3 bar, and both
// two-side membranes at 300 K, 10 and 1 bar. On GERG-2004's two-phase kind
// each outlet is the vapour kind's state (T, P, h, s and density) on every
// route, its liquid held absent. Their Newton steps once ended on a split
// of a vapour beside a "liquid" on no liquid root, at 437 and 435 K for the
// exchanger (hotter than either feed), with no error. The exchanger's
// outlets sit on the gas's vapour root: Z = P M / (rho R T) within 1e-6 of
// the independent GERG-2004's at 393.6166 and 376.5516 K, 3 bar, the
// vapour kind's outlet temperatures (subprojects/phases/test/
// gerg2004_reference.py, density(P, T, x): Z 0.998763258563 and
// 0.998387152361; Z moves by 2e-8 per mK of T there).
TEST_F(EveryRouteUnitTypeTest, AGasOnTheTwoPhaseKindInAUnitsOwnSolveIsTheVapourKindsState) {
  globalVerbosity = 0;
  struct Gas {
    const char* type;
    std::vector<double> Z; // of each outlet, the script's; none to check
  };
  const Gas rows[] = {
      {"MultiExchanger", {0.998763258563, 0.998387152361}},
      {"Membrane22Rtsc", {}},
      {"Membrane22Linear", {}},
  };
  constexpr double alike = 1e-9;
  constexpr double gasConstant = 8314.472; // J/(kmol K), GERG-2004's
  // Each outlet's T, P, h, s and density.
  const auto outlets = [](const char* kind, const char* type, Route route, Answer& a) {
    Fixture f = fixtures().at(type);
    f.streamType = kind;
    f.outletTypes.clear();
    Host host(NodeFactory::typeDescriptor(type), f);
    a = solveHosted(host, f.outlets, route);
    std::vector<std::vector<double>> states;
    for (int k = 1; k <= f.outlets; ++k) {
      const auto& out = dynamic_cast<const Stream&>(host.fs->at("OUT" + std::to_string(k)));
      const Outlet o = outletOf(out);
      states.push_back({o.T, o.P, o.h, o.s, out.Q("Tphase.rho").value()});
    }
    return states;
  };
  double M = 0.0; // kg/kmol
  for (std::size_t i = 0; i < unittest::dryGas().size(); ++i)
    M += unittest::dryGas()[i] * components[static_cast<int>(i)]->mw().value();
  for (const Gas& row : rows) {
    SCOPED_TRACE(row.type);
    Answer vapourAnswer;
    const auto vapour = outlets("StreamGerg2004Vapor", row.type, Route::go, vapourAnswer);
    EXPECT_FALSE(vapourAnswer.failed) << describe(vapourAnswer);
    for (Route route : routes) {
      SCOPED_TRACE(routeName(route));
      Answer a;
      const auto twoPhase = outlets("StreamGerg2004LiquidVapor", row.type, route, a);
      EXPECT_FALSE(a.failed) << describe(a);
      for (std::size_t j = 0; j < twoPhase.size(); ++j) {
        SCOPED_TRACE("outlet " + std::to_string(j + 1));
        EXPECT_EQ(a.outlets[j].absent, std::vector<std::string>{"Lphase"});
        for (std::size_t k = 0; k < vapour[j].size(); ++k)
          EXPECT_NEAR(twoPhase[j][k], vapour[j][k], alike * std::fabs(vapour[j][k]))
              << "quantity " << k;
        if (j >= row.Z.size()) continue;
        const double T = twoPhase[j][0], P = twoPhase[j][1], rho = twoPhase[j][4];
        EXPECT_NEAR(P * M / (rho * gasConstant * T), row.Z[j], 1e-6);
      }
    }
  }
}

// The wet gas (40 % water) on PC-SAFT's two-phase kind is a vapour: its
// water, without association, has a vapour pressure of some 7.7 bar at
// 300 K (the script of the test above), little less at 298 K and more when
// hotter, far above its partial pressure of at most 1.2 bar in each row,
// and the other components are far above their critical temperatures or
// their vapour pressures. The two-phase kind gives every outlet the vapour kind's state
// (T, P, h, s and density) on every route: a mixer of the gas at 330 and
// 300 K and 3 bar, a drum that cools it to 298.15 K at 1 atm, a separator
// 10 K below its feed. Each simultaneous route once failed on the K-value
// rows of a stream whose liquid its own flash held absent.
TEST_F(EveryRouteUnitTypeTest, AGasOnTheTwoPhaseKindIsTheVapourKindsState) {
  globalVerbosity = 0;
  const std::vector<double>& gas = unittest::wetGas();
  struct Gas {
    const char* type;
    Fixture fixture; // its stream type set per kind
  };
  const Gas rows[] = {
      {"Mixer",
       {.inlets = 2, .outlets = 1, .z = gas, .feeds = {{gas, 330.0, 3e5}, {gas, 300.0, 3e5, 0.5}}}},
      {"FlashDrum",
       {.z = gas,
        .T = 330.0,
        .P = 3e5,
        .prepare =
            [](VertexBase& unit) {
              unit.S("option") = std::string("PT");
              unit.Q("T").set(298.15, "K");
              unit.Q("P").set(101325.0, "Pa");
            }}},
      {"Separator<2>",
       {.inlets = 1,
        .outlets = 2,
        .z = gas,
        .T = 330.0,
        .P = 3e5,
        .prepare =
            [](VertexBase& unit) {
              unit.Q("T").set(320.0, "K");
              unit.Q("P").set(2.7e5, "Pa");
              unit.Q("outSplit[0][0]").set(0.3, "");
              unit.Q("outSplit[0][1]").set(0.6, "");
            }}},
  };
  constexpr double alike = 1e-9;
  // Each outlet's T, P, h, s and density.
  const auto states = [&](const char* kind, const Gas& row, Route route) {
    Fixture f = row.fixture;
    f.streamType = kind;
    Host host(NodeFactory::typeDescriptor(row.type), f);
    const Answer a = solveHosted(host, f.outlets, route);
    EXPECT_FALSE(a.failed) << kind << ": " << describe(a);
    std::vector<double> numbers;
    for (int k = 1; k <= f.outlets; ++k) {
      const auto& out = dynamic_cast<const Stream&>(host.fs->at("OUT" + std::to_string(k)));
      const Outlet o = outletOf(out);
      numbers.insert(numbers.end(), {o.T, o.P, o.h, o.s, out.Q("Tphase.rho").value()});
    }
    return numbers;
  };
  for (const Gas& row : rows) {
    SCOPED_TRACE(row.type);
    const std::vector<double> vapour = states("StreamPcsaftVapor", row, Route::go);
    for (Route route : routes) {
      SCOPED_TRACE(routeName(route));
      const std::vector<double> twoPhase = states("StreamPcsaftLiquidVapor", row, route);
      ASSERT_EQ(twoPhase.size(), vapour.size());
      for (std::size_t k = 0; k < vapour.size(); ++k)
        EXPECT_NEAR(twoPhase[k], vapour[k], alike * std::fabs(vapour[k])) << "quantity " << k;
    }
  }
}

// The liquid kind holds water as the model's liquid root where the vapour
// is the stable phase too (below 7.7 bar at 300 K): a drum held at T and P
// gives the root's density on every route, against a short python3 script
// (subprojects/phases/test/pcsaft_water_reference.py)
// of the pure-component equations of Gross and Sadowski (2001) with the
// hosts' m, sigma and epsilon / k and the model's R = 8.31441 J/(mol K),
// N_A = 6.022045e23 and M = 18.015324 kg/kmol (its root at 300 K, 1 bar
// has the packing fraction 0.40402). The model's pressure falls deep below
// zero short of that root, where the search once crawled. From 50 to 70 K
// it rises from there to a maximum short of close packing and falls deep
// below zero again at close packing: the liquid is the root below that
// maximum (packing fraction 0.524 at 60 K), not one the model has past
// close packing (0.893 at 60 K), which the search once took.
TEST_F(EveryRouteUnitTypeTest, APureLiquidOnTheLiquidKindIsTheModelsLiquidRoot) {
  globalVerbosity = 0;
  const std::vector<double> water{0, 0, 1, 0, 0};
  struct Liquid {
    double T, P; // K, Pa
    double rho;  // kg/m3, the script's
  };
  const Liquid rows[] = {
      {300.0, 1e5, 809.189064125751},   // metastable
      {300.0, 0.1e5, 809.144405471287}, // metastable
      {350.0, 1e5, 745.528641833484},   // metastable
      {300.0, 10e5, 809.634459598156},  // stable
      {50.0, 1e5, 1036.60229818224},    // stable
      {60.0, 1e5, 1039.40471465599},    // stable
      {70.0, 1e5, 1036.66881829435},    // stable
  };
  constexpr double agree = 1e-8;
  for (const Liquid& row : rows) {
    SCOPED_TRACE(std::to_string(row.T) + " K, " + std::to_string(row.P) + " Pa");
    const Fixture f{.streamType = "StreamPcsaftLiquid",
                    .z = water,
                    .T = row.T,
                    .P = row.P,
                    .prepare = [row](VertexBase& unit) {
                      unit.S("option") = std::string("PT");
                      unit.Q("T").set(row.T, "K");
                      unit.Q("P").set(row.P, "Pa");
                    }};
    for (Route route : routes) {
      SCOPED_TRACE(routeName(route));
      Host host(NodeFactory::typeDescriptor("FlashDrum"), f);
      const Answer a = solveHosted(host, 1, route);
      EXPECT_FALSE(a.failed) << describe(a);
      const auto& out = dynamic_cast<const Stream&>(host.fs->at("OUT1"));
      EXPECT_NEAR(out.Q("Tphase.rho").value(), row.rho, agree * row.rho);
    }
  }
}

} // namespace
} // namespace everyrouteunittypetest
