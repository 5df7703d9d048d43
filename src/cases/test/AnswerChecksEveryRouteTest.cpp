// The checks of a unit's answer on both routes that solve it: its own go
// and its flowsheet's calculation (the sequential pass, then the
// simultaneous solve). Each row sets a unit in a small host to an outlet
// its physics forbids, or to inputs its parts cannot take; both routes must
// end with the same message, stored on the model that holds it and counted
// among the case's messages (Model::reportMessages, which the summary of
// `calculate` counts).
//
// The expected states come from the steam tables (IAPWS-IF97 saturation
// pressures, rounded down or up so that the row's side of the line is
// plain): water boils at 1 bar near 372.8 K; its vapour pressure is some
// 9.3 bar at 450 K and 0.105 bar at 320 K. The cubics' bubble and dew
// pressures come from the reference written from the published equations
// (vurex/test/CubicSaturationReference.h): Peng-Robinson CO2 boils at
// 12.70 bar at 240 K and near 35 bar at 273 K, propane at 9.98 bar at
// 300 K; CO2/N2 95/5 has its dew point at 13.49 bar and its bubble point at
// 43.2 bar at 240 K.
//
// Where a one-phase stream's model has no root of its kind at all, the
// state is refused. The roots of pure CO2 (Tc 304.21 K, Pc 73.83 bar, omega
// 0.2236) from Cardano's formula on the cubics in Z, worked in a short
// script: at 240 K and 30 bar Peng-Robinson has the one root 25.75 kmol/m3
// and Soave's 22.71 (liquid), at 290 K and 20 bar 0.951 and 0.940 (vapour).
// The independent PC-SAFT (Gross and Sadowski's 2001 equations and CO2
// parameters m 2.0729, sigma 2.7852 A, eps/k 169.21 K) has at 240 K a
// metastable vapour root up to its spinodal between 30 bar (2.681 kmol/m3)
// and 40 bar (none; liquid 24.39), and at 290 K and 20 bar only the vapour
// root 0.941.

#include "InputBoundsUnitTypeTable.h"

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/streams/Stream.h"
#include "vurex/test/ListCubicReference.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace answerchecksroutetest {
namespace {

using namespace inputboundsunittype;

// Whether `messages` holds one that contains `text`.
bool holds(const std::vector<std::string>& messages, const std::string& text) {
  return std::any_of(messages.begin(), messages.end(),
                     [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

// How many of `messages` contain `text`.
std::size_t count(const std::vector<std::string>& messages, const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(messages.begin(), messages.end(),
                    [&](const std::string& m) { return m.find(text) != std::string::npos; }));
}

// The number a phase-state warning gives by `pattern` (one group), 0 where
// there is none: its temperature (" at <T> K and") or the pressure it
// quotes ("pressure <p> Pa)").
double numberIn(const std::string& message, const std::regex& pattern) {
  std::smatch match;
  if (!std::regex_search(message, match, pattern)) return 0.0;
  return std::strtod(match[1].str().c_str(), nullptr);
}
const std::regex statedTemperature(" at ([0-9.e+-]+) K and");
const std::regex quotedPressure("pressure ([0-9.e+-]+) Pa\\)");

// The warnings a calculation's trace logs of the unit under test
// ("===== Logging warning <message> in HOST:U").
std::vector<std::string> warningsTraced(const std::string& trace) {
  static const std::regex logged("===== Logging warning (.*) in HOST:U$");
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < trace.size()) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    std::smatch match;
    if (std::regex_search(line, match, logged)) found.push_back(match[1].str());
    start = end + 1;
  }
  return found;
}

enum class Kind { warning, error };

struct Row {
  const char* name;
  const char* type;   // the unit type under test
  Fixture fixture;    // its host
  const char* holder; // the model that holds the message: "U" or an outlet's tag
  Kind kind;          // warning or error
  std::string text;   // a part of the message
  std::function<void(VertexBase&)> impossible = {}; // the inputs that make it so
  // Where the flowsheet's solve stops on the unit instead: the flowsheet
  // holds the error, naming the unit.
  const char* stoppedSolve = nullptr;
  // Where the outlet's flash fails its verdict: the solve that holds the
  // flash holds the error, the unit's on go, the flowsheet's simultaneous
  // one through the flowsheet.
  bool flashHeldBySolve = false;
  // The bubble or dew pressure [Pa] the warning must quote, from the
  // reference at the temperature [K] it states.
  std::function<double(double)> quoted = {};
  // Solved on every route: go, the sequential pass, the simultaneous solve
  // from the sound answer and from the outlets as made, and the unit's own
  // calculate; otherwise on go and through the flowsheet.
  bool everyRoute = false;
  // How many of the holder's messages hold the text: one for each part of a
  // composite that ends so, the composite carrying each.
  std::size_t parts = 1;
  // How often the case gathers its messages once solved: each gathering
  // after the first finds the same messages.
  unsigned gatherings = 1;
  // A warning no route gives: the outlet of a unit in error gets its
  // numbers back, and its state is not judged.
  std::string unjudged = {};
};

class AnswerChecksEveryRouteTest : public PcsaftHostTest {};

// The messages of `model` of the row's kind.
const std::vector<std::string>& messagesOf(const Model& model, Kind kind) {
  return kind == Kind::warning ? model.warnings() : model.errors();
}

// A part of a composite unit by the tags that lead to it from the unit.
VertexBase& partAt(VertexBase& unit, const std::vector<std::string>& tags) {
  VertexBase* part = &unit;
  for (const std::string& tag : tags)
    part = &dynamic_cast<VertexBase&>(*part->children().at(tag));
  return *part;
}

// Every part within `unit` that is a unit itself, by its tags from `unit`.
void partsWithin(VertexBase& unit, std::vector<std::string>& tags,
                 std::vector<std::vector<std::string>>& found) {
  for (const auto& [tag, child] : unit.children())
    if (auto* part = dynamic_cast<VertexBase*>(child.get())) {
      tags.push_back(tag);
      found.push_back(tags);
      partsWithin(*part, tags, found);
      tags.pop_back();
    }
}

// The composite units, each part's efficiency, temperature and pressure
// that its declared bounds refuse at -1 set there: on every route the
// composite is in error with the part's refusal, "part <tag>: " before the
// part's own words at each level, and its host counts it.
std::vector<Row> partRefusalRows(std::deque<std::string>& names) {
  std::vector<Row> rows;
  for (const char* type :
       {"MultiCompressorIntercooled1", "MultiCompressorIntercooled3", "CompressionStage",
        "LiquidRingVacuumPump", "ReboilerCrossFlow", "Zone"}) {
    Host host(NodeFactory::typeDescriptor(type), fixtures().at(type));
    std::vector<std::string> tags;
    std::vector<std::vector<std::string>> parts;
    partsWithin(*host.unit, tags, parts);
    for (const std::vector<std::string>& path : parts) {
      VertexBase& part = partAt(*host.unit, path);
      for (const char* item : {"theta", "eta", "T", "P"}) {
        if (!part.hasQuantity(item) || !declaredRefused(part, part.Q(item), -1.0)) continue;
        std::string text;
        for (const std::string& tag : path)
          text += "part " + tag + ": ";
        names.push_back(std::string(type) + " " + text + item + " = -1");
        const std::string refused = item;
        rows.push_back(
            {.name = names.back().c_str(),
             .type = type,
             .fixture = fixtures().at(type),
             .holder = "U",
             .kind = Kind::error,
             .text = text + item + " = -1: ",
             .impossible = [path, refused](
                               VertexBase& unit) { partAt(unit, path).Q(refused).scalar() = -1.0; },
             .everyRoute = true});
      }
    }
  }
  return rows;
}

// Composite units whose part ends its calculation in error from inputs it
// accepts: on every route the composite is in error with the part's own
// words, "part <tag>: " before them at each level, and its host counts it.
// A cross-flow reboiler boiled dry (coldAlfa 1) leaves its last zone's
// tubes no liquid film for the flow-boiling coefficient; a zone whose steam
// condenses at 300 K cannot heat a process side fed at 370 K.
std::vector<Row> partComputedErrorRows() {
  const auto reboilerOf = [](int zones) {
    Fixture fixture = fixtures().at("ReboilerCrossFlow");
    fixture.settings = [zones](Defaults& d) { d.replaceInteger("zones", zones); };
    return fixture;
  };
  const auto boiledDry = [](VertexBase& unit) { unit.Q("coldAlfa").set(1.0, ""); };
  const std::string dry = "part HOT: Generic Run-Time error: vapour quality 1 at the tube "
                          "outlet: the flow-boiling correlation needs liquid on the tube wall";
  return {
      {.name = "reboiler of one zone boiled dry",
       .type = "ReboilerCrossFlow",
       .fixture = reboilerOf(1),
       .holder = "U",
       .kind = Kind::error,
       .text = "part HX[0]: " + dry,
       .impossible = boiledDry,
       .everyRoute = true},
      {.name = "reboiler of two zones boiled dry",
       .type = "ReboilerCrossFlow",
       .fixture = reboilerOf(2),
       .holder = "U",
       .kind = Kind::error,
       .text = "part HX[1]: " + dry,
       .impossible = boiledDry,
       .everyRoute = true},
      {.name = "zone whose steam condenses at 300 K",
       .type = "Zone",
       .fixture = fixtures().at("Zone"),
       .holder = "U",
       .kind = Kind::error,
       .text = "part HOT: ",
       .impossible = [](VertexBase& unit) { unit.Q("HOT.T").set(300.0, "K"); },
       .everyRoute = true},
  };
}

TEST_F(AnswerChecksEveryRouteTest, TheSameMessageOnGoAndThroughTheFlowsheet) {
  const auto drumAt = [](double T, double P) {
    return [T, P](VertexBase& unit) {
      unit.S("option") = std::string("PT");
      unit.Q("T").set(T, "K");
      unit.Q("P").set(P, "Pa");
    };
  };
  // A drum fed with water of the stream type, held at its feed's state at 1 bar.
  const auto waterDrum = [&](const char* streamType, double T) {
    return Fixture{.inlets = 1,
                   .outlets = 1,
                   .streamType = streamType,
                   .z = water,
                   .T = T,
                   .P = 1e5,
                   .prepare = drumAt(T, 1e5)};
  };
  const Fixture liquidWaterDrum = waterDrum("StreamLiquid", 300.0);
  const Fixture steamDrum = waterDrum("StreamVapor", 420.0);
  const Fixture iapwsSteamDrum = waterDrum("StreamIapwsVapor", 420.0);
  // A natural gas (CO2/CH4/N2 6/90/4) at 330 K and 3 bar, all vapour.
  const Fixture naturalGasDrum{.inlets = 1,
                               .outlets = 1,
                               .streamType = "StreamGerg2004Vapor",
                               .z = {0.06, 0.90, 0.0, 0.04, 0.0},
                               .T = 330.0,
                               .P = 3e5,
                               .prepare = drumAt(330.0, 3e5)};
  const Fixture intercooled{1, 1, "StreamVapor", unittest::dryGas(), 300.0, 1e5};
  // Drums and a valve on single-phase cubic streams: CO2, propane and
  // CO2/N2 95/5, each first at a sound state of its phase.
  using cubicreference::Cubic;
  const std::vector<double> co2{1.0, 0.0, 0.0, 0.0, 0.0};
  const std::vector<double> co2n2{0.95, 0.0, 0.0, 0.05, 0.0};
  const std::vector<double> propane{0.0, 0.0, 0.0, 0.0, 0.0, 1.0};
  const std::vector<std::string> withPropane{"CO2", "CH4", "H2O", "N2", "O2", "propane"};
  const auto cubicDrum = [&](const char* streamType, const std::vector<double>& z, double T,
                             double P) {
    return Fixture{.inlets = 1,
                   .outlets = 1,
                   .streamType = streamType,
                   .z = z,
                   .T = T,
                   .P = P,
                   .prepare = drumAt(T, P)};
  };
  const auto valveTo = [](double P) {
    return [P](VertexBase& unit) {
      unit.S("option") = std::string("PH");
      unit.Q("P").set(P, "Pa");
    };
  };
  Fixture liquidCo2Valve = cubicDrum("StreamPengRobinsonLiquid", co2, 273.15, 5e6);
  liquidCo2Valve.prepare = valveTo(5e6);
  Fixture propaneDrum = cubicDrum("StreamPengRobinsonVapor", propane, 330.0, 8e5);
  propaneDrum.components = withPropane;
  Fixture liquidPropaneDrum = cubicDrum("StreamKwongRedlichSoaveLiquid", propane, 290.0, 2e6);
  liquidPropaneDrum.components = withPropane;
  // The reference's saturation of component i, or of the mixture z from a
  // start, at a temperature.
  const auto pureSaturation = [](Cubic cubic, std::size_t i) {
    return
        [cubic, i](double T) { return listCubicReference(cubic).purePressure(i, T).value_or(0.0); };
  };
  const auto mixtureSaturation = [](Cubic cubic, std::vector<double> z, bool bubble, double start) {
    return [cubic, z, bubble, start](double T) {
      return listCubicReference(cubic).mixturePressure(z, T, bubble, start).value_or(0.0);
    };
  };
  // The error of a one-phase outlet whose model has no root of its kind at
  // a temperature, whichever solve holds its flash; a solve that fails
  // names the state of its last trial, which PC-SAFT's (with no root of the
  // other kind to converge on) leaves within a fraction of a kelvin.
  const auto noRoot = [](const char* kind, const char* temperature) {
    return std::string("phase Tphase: its model has no ") + kind + " density root at " +
           temperature;
  };
  const auto belowTriplePoint = [](double T) {
    std::ostringstream text;
    text << "OUT1: liquid at " << T
         << " K and 100000 Pa is outside the range of validity of H2O's vapour pressure (from "
            "273.16 K)";
    return text.str();
  };
  // clang-format off
  std::vector<Row> rows{
      {.name = "liquid water held at 450 K and 1 bar", .type = "FlashDrum", .fixture = liquidWaterDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: liquid at 450 K and 100000 Pa is above its bubble point",
       .impossible = drumAt(450.0, 1e5)},
      {.name = "liquid water held at 600 K and 1 bar", .type = "FlashDrum", .fixture = liquidWaterDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: liquid at 600 K and 100000 Pa is above its bubble point",
       .impossible = drumAt(600.0, 1e5)},
      {.name = "steam cooled to 320 K at 2 bar", .type = "FlashDrum", .fixture = steamDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: vapor at 320 K and 200000 Pa is below its dew point",
       .impossible = drumAt(320.0, 2e5)},
      {.name = "PR CO2 vapour cooled to 240 K at 20 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamPengRobinsonVapor", co2, 300.0, 2e6),
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: vapor at 240 K and 2e+06 Pa is below its dew point",
       .impossible = drumAt(240.0, 2e6), .quoted = pureSaturation(Cubic::pengRobinson, 0)},
      {.name = "PR CO2 vapour cooled to 240 K at 30 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamPengRobinsonVapor", co2, 300.0, 3e6),
       .holder = "U", .kind = Kind::error, .text = noRoot("vapor", "240 K and 3e+06 Pa"),
       .impossible = drumAt(240.0, 3e6), .flashHeldBySolve = true},
      {.name = "RKS CO2 vapour cooled to 240 K at 30 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamKwongRedlichSoaveVapor", co2, 300.0, 3e6),
       .holder = "U", .kind = Kind::error, .text = noRoot("vapor", "240 K and 3e+06 Pa"),
       .impossible = drumAt(240.0, 3e6), .flashHeldBySolve = true},
      {.name = "PR CO2 liquid warmed to 290 K at 20 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamPengRobinsonLiquid", co2, 273.15, 5e6),
       .holder = "U", .kind = Kind::error, .text = noRoot("liquid", "290 K and 2e+06 Pa"),
       .impossible = drumAt(290.0, 2e6), .flashHeldBySolve = true},
      {.name = "RKS CO2 liquid warmed to 290 K at 20 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamKwongRedlichSoaveLiquid", co2, 273.15, 5e6),
       .holder = "U", .kind = Kind::error, .text = noRoot("liquid", "290 K and 2e+06 Pa"),
       .impossible = drumAt(290.0, 2e6), .flashHeldBySolve = true},
      {.name = "PC-SAFT CO2 vapour cooled to 240 K at 30 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamPcsaftVapor", co2, 300.0, 3e6),
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: vapor at 240 K and 3e+06 Pa is below its dew point",
       .impossible = drumAt(240.0, 3e6)},
      {.name = "PC-SAFT CO2 vapour cooled to 240 K at 40 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamPcsaftVapor", co2, 300.0, 4e6),
       .holder = "U", .kind = Kind::error, .text = noRoot("vapor", "240"),
       .impossible = drumAt(240.0, 4e6), .flashHeldBySolve = true},
      {.name = "PC-SAFT CO2 liquid warmed to 290 K at 20 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamPcsaftLiquid", co2, 273.15, 5e6),
       .holder = "U", .kind = Kind::error, .text = noRoot("liquid", "290"),
       .impossible = drumAt(290.0, 2e6), .flashHeldBySolve = true},
      {.name = "RKS CO2 vapour cooled to 240 K at 13 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamKwongRedlichSoaveVapor", co2, 300.0, 1.3e6),
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: vapor at 240 K and 1.3e+06 Pa is below its dew point",
       .impossible = drumAt(240.0, 1.3e6), .quoted = pureSaturation(Cubic::soaveRedlichKwong, 0)},
      {.name = "PR liquid CO2 throttled from 50 to 10 bar", .type = "FlashDrum", .fixture = liquidCo2Valve,
       .holder = "OUT1", .kind = Kind::warning, .text = "Pa is above its bubble point (bubble pressure",
       .impossible = valveTo(1e6), .quoted = pureSaturation(Cubic::pengRobinson, 0)},
      {.name = "PR propane vapour cooled to 300 K at 10.5 bar", .type = "FlashDrum", .fixture = propaneDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: vapor at 300 K and 1.05e+06 Pa is below its dew point",
       .impossible = drumAt(300.0, 1.05e6), .quoted = pureSaturation(Cubic::pengRobinson, 5)},
      {.name = "RKS liquid propane warmed to 300 K at 9.5 bar", .type = "FlashDrum", .fixture = liquidPropaneDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: liquid at 300 K and 950000 Pa is above its bubble point",
       .impossible = drumAt(300.0, 9.5e5), .quoted = pureSaturation(Cubic::soaveRedlichKwong, 5)},
      {.name = "PR CO2/N2 vapour cooled to 240 K at 14 bar", .type = "FlashDrum",
       .fixture = cubicDrum("StreamPengRobinsonVapor", co2n2, 300.0, 1.4e6),
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: vapor at 240 K and 1.4e+06 Pa is below its dew point",
       .impossible = drumAt(240.0, 1.4e6), .quoted = mixtureSaturation(Cubic::pengRobinson, co2n2, false, 1.3e6)},
      {.name = "PR CO2/N2 liquid expanded to 40 bar at 240 K", .type = "FlashDrum",
       .fixture = cubicDrum("StreamPengRobinsonLiquid", co2n2, 240.0, 8e6),
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: liquid at 240 K and 4e+06 Pa is above its bubble point",
       .impossible = drumAt(240.0, 4e6), .quoted = mixtureSaturation(Cubic::pengRobinson, co2n2, true, 4e6)},
      // States outside the published ranges of validity of their models:
      // IAPWS-95 273.16 to 1273 K up to 1000 MPa (Wagner and Pruss 2002),
      // GERG-2004 90 to 450 K up to 35 MPa (its normal range).
      {.name = "steam held at 1300 K and 1 bar", .type = "FlashDrum", .fixture = iapwsSteamDrum,
       .holder = "OUT1", .kind = Kind::warning,
       .text = "OUT1: vapor at 1300 K and 100000 Pa is outside the range of validity of IAPWS-95 (273.16 to 1273 K, up to 1e+09 Pa)",
       .impossible = drumAt(1300.0, 1e5)},
      {.name = "natural gas held at 500 K", .type = "FlashDrum", .fixture = naturalGasDrum,
       .holder = "OUT1", .kind = Kind::warning,
       .text = "OUT1: vapor at 500 K and 300000 Pa is outside the range of validity of GERG-2004 (90 to 450 K, up to 3.5e+07 Pa)",
       .impossible = drumAt(500.0, 3e5)},
      // Water held below its triple point, 273.16 K, where its vapour-pressure
      // correlation starts: every liquid that stands on that correlation
      // says so, whatever the stream kind.
      {.name = "NRTL water held at 250 K", .type = "FlashDrum", .fixture = waterDrum("StreamNrtl1LiquidVapor", 300.0),
       .holder = "OUT1", .kind = Kind::warning, .text = belowTriplePoint(250.0),
       .impossible = drumAt(250.0, 1e5)},
      {.name = "NRTL water held at 1.5 K", .type = "FlashDrum", .fixture = waterDrum("StreamNrtl1LiquidVapor", 300.0),
       .holder = "OUT1", .kind = Kind::warning, .text = belowTriplePoint(1.5),
       .impossible = drumAt(1.5, 1e5)},
      {.name = "UNIFAC water held at 250 K", .type = "FlashDrum", .fixture = waterDrum("StreamUnifacLiquidVapor", 300.0),
       .holder = "OUT1", .kind = Kind::warning, .text = belowTriplePoint(250.0),
       .impossible = drumAt(250.0, 1e5)},
      {.name = "ideal liquid-vapour water held at 250 K", .type = "FlashDrum", .fixture = waterDrum("StreamIdealLiquidVapor", 300.0),
       .holder = "OUT1", .kind = Kind::warning, .text = belowTriplePoint(250.0),
       .impossible = drumAt(250.0, 1e5)},
      {.name = "liquid water held at 1.5 K", .type = "FlashDrum", .fixture = liquidWaterDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = belowTriplePoint(1.5),
       .impossible = drumAt(1.5, 1e5)},
      // A composite whose intercooler is set beyond any plant: the unit
      // refuses it on both routes.
      {.name = "intercooled compressor at 1e30 K", .type = "MultiCompressorIntercooled1", .fixture = intercooled,
       .holder = "U", .kind = Kind::error, .text = "T = 1e+30: Intercooler temperature must be at most 10000 K",
       .impossible = [](VertexBase& unit) { unit.Q("T").set(1e30, "K"); }},
      // A composite whose intercooler cools below where its gas model means
      // anything (CO2's ideal-gas heat capacity starts at 50 K): the unit is
      // in error with its stage's cooler and its condensate mixer, naming
      // the range, on both routes; through the flowsheet its solve stops,
      // and the flowsheet says where in the same words, quoting no residual
      // of the state where the gas model means nothing.
      {.name = "intercooled compressor at 1.5 K", .type = "MultiCompressorIntercooled1", .fixture = intercooled,
       .holder = "U", .kind = Kind::error,
       .text = "is outside the range of validity of CO2's ideal-gas heat capacity (50 to 5000 K)",
       .impossible = [](VertexBase& unit) { unit.Q("T").set(1.5, "K"); },
       .stoppedSolve = "simultaneous convergence failure", .parts = 2},
  };
  // clang-format on
  // A separator of three outlets, each component split 0.5, 0.3 and 0.2,
  // then given 1 to every outlet: the splits sum to 3 and are scaled to 1,
  // which every evaluation of them says, the solve's last as well.
  const auto splitsOfThree = [](double first, double second, double third) {
    return [=](VertexBase& unit) {
      for (int j = 0; j < NCOMPONENTS; ++j) {
        const std::string component = "][" + std::to_string(j) + "]";
        unit.Q("outSplit[0" + component).scalar() = first;
        unit.Q("outSplit[1" + component).scalar() = second;
        unit.Q("outSplit[2" + component).scalar() = third;
      }
    };
  };
  Fixture separator = fixtures().at("Separator<3>");
  separator.prepare = splitsOfThree(0.5, 0.3, 0.2);
  rows.push_back({.name = "separator whose splits sum to 3",
                  .type = "Separator<3>",
                  .fixture = separator,
                  .holder = "U",
                  .kind = Kind::warning,
                  .text = "Splits of component 0 sum to 3: scaled to 1",
                  .impossible = splitsOfThree(1.0, 1.0, 1.0)});
  // CO2/CH4 50/50, an ideal gas, split into its pure components at the
  // feed's T and P: nothing but the mixing entropy changes, by
  // R n ln(1/2) = -8314.4 J/(kmol K) x 0.0333045 kmol/s x 0.693147 =
  // -191.94 W/K (1 kg/s of 30.026 kg/kmol, a hand calculation), which the
  // warning names as the cause.
  Fixture gasSeparator{.inlets = 1,
                       .outlets = 2,
                       .streamType = "StreamVapor",
                       .z = {0.5, 0.5, 0.0, 0.0, 0.0},
                       .T = 300.0,
                       .P = 1e5,
                       .prepare = [](VertexBase& unit) {
                         unit.Q("T").set(300.0, "K");
                         unit.Q("P").set(1e5, "Pa");
                       }};
  rows.push_back({.name = "separator that unmixes an ideal gas",
                  .type = "Separator<2>",
                  .fixture = gasSeparator,
                  .holder = "U",
                  .kind = Kind::warning,
                  .text = "negative entropy generation -191.9 W/K (splits that unmix the feed: "
                          "-191.9 W/K of mixing entropy)",
                  .impossible = [](VertexBase& unit) {
                    unit.Q("outSplit[0][0]").scalar() = 1.0;
                    unit.Q("outSplit[0][1]").scalar() = 0.0;
                  }});
  std::deque<std::string> names; // the rows' names, which stay where they are
  for (Row& row : partRefusalRows(names))
    rows.push_back(std::move(row));
  // A refusal of a part within a part, gathered twice (a study gathers
  // after each of its calculations): each level carries it once.
  const auto nested = std::find_if(rows.begin(), rows.end(), [](const Row& row) {
    return row.text.find("part ") != row.text.rfind("part ");
  });
  ASSERT_NE(nested, rows.end());
  Row gatheredTwice = *nested;
  names.push_back(std::string(gatheredTwice.name) + ", gathered twice");
  gatheredTwice.name = names.back().c_str();
  gatheredTwice.gatherings = 2;
  rows.push_back(std::move(gatheredTwice));
  for (Row& row : partComputedErrorRows())
    rows.push_back(std::move(row));
  // An exchanger whose process side, fed at 350 K, is cooled to 330 K
  // while its steam condenses: both sides give up heat, which no feed of
  // the steam can balance. Its water held at 450 K and 4 bar would be above
  // its bubble point (water boils at 4 bar near 416.8 K), a state that does
  // not stand.
  rows.push_back({.name = "heat transfer giving up heat on both sides",
                  .type = "HeatTransfer",
                  .fixture = fixtures().at("HeatTransfer"),
                  .holder = "U",
                  .kind = Kind::error,
                  .text = "both sides give up heat (the utility side's own duty ",
                  .impossible =
                      [](VertexBase& unit) {
                        unit.Q("T").set(450.0, "K");
                        // The process side as its last calculation leaves it,
                        // which the unit reads on every route.
                        auto& process = dynamic_cast<VertexBase&>(
                            dynamic_cast<Node&>(*unit.parent()).child("P"));
                        process.Q("T").set(330.0, "K");
                        process.go(1, 0);
                      },
                  .everyRoute = true,
                  .unjudged = "OUT1: liquid at 450 K and 400000 Pa is above its bubble point"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(row.type);
    const auto check = [&](Host& host, Route route) {
      const bool simultaneous = route == Route::flowsheet || route == Route::fresh;
      // A sound answer first, the start of the route under test, but for
      // the simultaneous solve from the outlets as made.
      if (route != Route::fresh) {
        host.fs->calculate(0);
        ASSERT_TRUE(host.unit->errors().empty()) << host.unit->errors().front();
      }
      auto& holder = dynamic_cast<Model&>(host.fs->at(row.holder));
      ASSERT_FALSE(holds(messagesOf(holder, row.kind), row.text));
      auto& out = dynamic_cast<Stream&>(host.fs->at("OUT1"));
      const double outletT = out.temperature.value();
      row.impossible(*host.unit);
      host.fs->resetErrors();
      testing::internal::CaptureStdout();
      solveBy(host, route);
      const std::vector<std::string> printed =
          warningsTraced(testing::internal::GetCapturedStdout());
      const bool stopped = simultaneous && row.stoppedSolve != nullptr;
      const bool heldBySolve = simultaneous && row.flashHeldBySolve;
      Model& holding = stopped || heldBySolve ? *host.fs : holder;
      const std::string text = stopped ? std::string(row.stoppedSolve) : row.text;
      EXPECT_EQ(count(messagesOf(holding, row.kind), text), &holding == &holder ? row.parts : 1u)
          << ::testing::PrintToString(messagesOf(holding, row.kind));
      if (row.quoted) {
        const auto& messages = messagesOf(holding, row.kind);
        const auto said = std::find_if(messages.begin(), messages.end(), [&](const std::string& m) {
          return m.find(text) != std::string::npos;
        });
        if (said != messages.end()) {
          const double expected = row.quoted(numberIn(*said, statedTemperature));
          // The message gives six digits of T and P: a temperature off by half
          // its last digit moves the vapour pressure by up to 1.3e-5 here.
          EXPECT_NEAR(numberIn(*said, quotedPressure), expected, 3e-5 * expected) << *said;
        }
      }
      if (stopped) {
        // The residuals where a model means nothing are no finding: none is
        // quoted, nor the equation it stood in.
        EXPECT_FALSE(holds(messagesOf(holding, row.kind), "residual"))
            << ::testing::PrintToString(messagesOf(holding, row.kind));
        // Why it stopped, in the words go gives, on the flowsheet and the unit.
        EXPECT_EQ(
            count(messagesOf(holding, row.kind), "where the simultaneous solve stopped, HOST:U"),
            1u)
            << ::testing::PrintToString(messagesOf(holding, row.kind));
        EXPECT_EQ(count(messagesOf(holding, row.kind), row.text), 1u)
            << ::testing::PrintToString(messagesOf(holding, row.kind));
        EXPECT_EQ(count(messagesOf(holder, row.kind), row.text), row.parts)
            << ::testing::PrintToString(messagesOf(holder, row.kind));
      }
      if (row.flashHeldBySolve) {
        EXPECT_TRUE(holds(messagesOf(holding, row.kind), "in stream HOST:OUT1"));
      }
      if (!row.unjudged.empty()) {
        EXPECT_FALSE(holds(out.warnings(), row.unjudged))
            << ::testing::PrintToString(out.warnings());
      }
      // A unit in error keeps its outlet as it was, as a calculation gives
      // it back (the sequential pass alone leaves that to the calculation
      // that holds it).
      if (row.kind == Kind::error && route != Route::sequential) {
        EXPECT_EQ(out.temperature.value(), outletT);
      }
      // Stored with the case and counted among its messages (a part within
      // a part is named at each level).
      host.fs->reportMessages();
      const std::vector<std::string> gathered = messagesOf(*host.fs, row.kind);
      for (unsigned again = 1; again < row.gatherings; ++again)
        host.fs->reportMessages();
      EXPECT_EQ(messagesOf(*host.fs, row.kind), gathered);
      // Every warning of the unit the calculation traced is one it kept:
      // none raised on a trial point of a solve that its answer then left
      // behind.
      for (const std::string& warning : printed)
        EXPECT_TRUE(holds(host.fs->warnings(), warning))
            << warning << " traced, kept: " << ::testing::PrintToString(host.fs->warnings());
      const std::size_t counted = count(messagesOf(*host.fs, row.kind), text);
      if (row.kind == Kind::warning) {
        EXPECT_EQ(counted, 1u) << ::testing::PrintToString(messagesOf(*host.fs, row.kind));
      } else {
        EXPECT_GE(counted, 1u) << ::testing::PrintToString(messagesOf(*host.fs, row.kind));
      }
    };
    if (row.everyRoute)
      onEveryRoute(d, row.fixture, check,
                   {Route::go, Route::sequential, Route::flowsheet, Route::fresh, Route::own});
    else
      onEveryRoute(d, row.fixture, check);
  }
}

} // namespace
} // namespace answerchecksroutetest

namespace answerchecksroutetest {
namespace {

// Whether `model` or a part of it holds a message of the kind that
// contains `text`.
bool holdsAnywhere(const Model& model, Kind kind, const std::string& text) {
  if (holds(messagesOf(model, kind), text)) return true;
  for (const auto& [tag, child] : model.children())
    if (const auto* part = dynamic_cast<const Model*>(child.get());
        part != nullptr && holdsAnywhere(*part, kind, text))
      return true;
  return false;
}

// States where a part of a composite carries only a trace of a flow: a dry
// gas compressed to 20 bar and cooled leaves no condensate, so the mixer of
// the condensates mixes nothing, and whatever entropy it generates is
// round-off of the compressor's flows. Neither route warns of it, nor of
// anything else.
TEST_F(AnswerChecksEveryRouteTest, RoundOffOfAPartIsNoWarningOnEitherRoute) {
  struct Case {
    const char* name;
    const char* type;
    std::function<void(VertexBase&)> set;
  };
  const Case rows[] = {
      {"intercooled compressor to 20 bar", "MultiCompressorIntercooled1",
       [](VertexBase& unit) { unit.Q("P").set(20e5, "Pa"); }},
      {"three intercooled stages to 20 bar", "MultiCompressorIntercooled3",
       [](VertexBase& unit) { unit.Q("P").set(20e5, "Pa"); }},
  };
  for (const Case& row : rows) {
    SCOPED_TRACE(row.name);
    onEveryRoute(NodeFactory::typeDescriptor(row.type), fixtures().at(row.type),
                 [&](Host& host, Route route) {
                   host.fs->calculate(0);
                   row.set(*host.unit);
                   host.fs->resetErrors();
                   solveBy(host, route);
                   EXPECT_FALSE(holdsAnywhere(*host.fs, Kind::error, ""));
                   EXPECT_FALSE(
                       holdsAnywhere(*host.fs, Kind::warning, "negative entropy generation"));
                 });
  }
}

// A cross-flow reboiler asked to boil its water dry (coldAlfa 1) leaves its
// tubes no liquid film, which the flow-boiling coefficient is made of: on
// every route the rating says so, the reboiler carries it, and no number its
// failed zones left (a share of a sum of 0, not a number) reaches a zone as
// an input to be refused. Asked to boil nothing (coldAlfa 0) in two or three
// zones, the first heats the liquid to its bubble point at the exit
// pressure and the others have nothing left to do: every route says so of
// each of them, never a steam share past 1. Short of dry, at coldAlfa 0.9
// in one zone and 0.6 in three (whose shares close over tens of passes, its
// go's as well), it converges, and its duty closes both sides' balances:
// the process side's enthalpy flow in less out (duty is in less out, so
// heat taken up is negative), and the steam's, factor x 0.5 kg/s condensing
// from its inlet to its outlet enthalpy.
//
// By hand, from the IAPWS-95 tables (python3-iapws): 1 kg/s of water at
// 385 K and 2 bar (469.28 kJ/kg) to a vapour fraction of 0.9 at 1.8 bar
// (saturated liquid 490.70, vapour 2701.41 kJ/kg) takes up 2.011 MW; dry,
// 2.232 MW. The process side's water here is the activity-model stream's,
// whose latent heat and liquid heat capacity come from correlations a few
// per cent off the tables (2.053 MW at 0.9), so the hand value holds to 3 %.
TEST_F(AnswerChecksEveryRouteTest, AReboilerBoiledDryNamesItsCorrelationOnEveryRoute) {
  struct Case {
    const char* name;
    int zones;
    double coldAlfa;
    std::vector<std::string> errors; // the reboiler's errors; none: it converges
    double handDuty = 0.0;           // heat taken up by hand [W], or 0: not checked
  };
  const std::string dry = "part HOT: Generic Run-Time error: vapour quality 1 at the tube "
                          "outlet: the flow-boiling correlation needs liquid on the tube wall";
  const std::string idle = "the cold side takes no heat to leave at vapour fraction 0 and "
                           "180000 Pa: the zone has no duty for its steam and rating";
  const Case cases[] = {
      {"one zone boiled dry", 1, 1.0, {"part HX[0]: " + dry}},
      {"two zones boiled dry", 2, 1.0, {"part HX[1]: " + dry}},
      {"two zones boiling nothing", 2, 0.0, {"part HX[1]: " + idle}},
      {"three zones boiling nothing", 3, 0.0, {"part HX[1]: " + idle, "part HX[2]: " + idle}},
      {"one zone boiled to 0.9", 1, 0.9, {}, 2.011e6},
      {"three zones boiled to 0.6", 3, 0.6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture fixture = fixtures().at("ReboilerCrossFlow");
    const auto prepare = fixture.prepare;
    fixture.settings = [&c](Defaults& d) { d.replaceInteger("zones", c.zones); };
    fixture.prepare = [&c, prepare](VertexBase& unit) {
      prepare(unit);
      unit.Q("coldAlfa").set(c.coldAlfa, "");
    };
    const auto run = [&](Host& host, Route route) {
      solveBy(host, route);
      host.fs->reportMessages();
      std::vector<std::string> messages;
      collectMessages(*host.unit, "U", messages);
      for (const std::string& m : messages)
        EXPECT_EQ(m.find("nan"), std::string::npos) << m;
      EXPECT_FALSE(holds(messages, "outSplit")) << ::testing::PrintToString(messages);
      if (!c.errors.empty()) {
        for (const std::string& error : c.errors)
          EXPECT_EQ(count(host.unit->errors(), error), 1u)
              << ::testing::PrintToString(host.unit->errors());
        return;
      }
      EXPECT_TRUE(host.fs->errors().empty()) << ::testing::PrintToString(host.fs->errors());
      EXPECT_FALSE(holds(messages, "error ")) << ::testing::PrintToString(messages);
      const auto& in = dynamic_cast<const Stream&>(host.fs->at("IN1"));
      const auto& out = dynamic_cast<const Stream&>(host.fs->at("OUT1"));
      const auto& steam = dynamic_cast<const Stream&>(host.fs->at("IN2"));
      const auto& condensate = dynamic_cast<const Stream&>(host.fs->at("OUT2"));
      const auto flow = [](const Stream& s) {
        return s.Q("Tphase.mdot").value() * s.Q("Tphase.h").value();
      };
      const double duty = host.unit->Q("duty").value();
      EXPECT_NEAR(duty, flow(in) - flow(out), 1e-6 * std::fabs(duty));
      // Every zone at the same steam factor: the steam the reboiler needs.
      const double condensed = host.unit->Q("factor").value() * (flow(steam) - flow(condensate));
      EXPECT_NEAR(-duty, condensed, 1e-6 * std::fabs(duty));
      if (c.handDuty > 0.0) {
        EXPECT_NEAR(-duty, c.handDuty, 0.03 * c.handDuty);
      }
      EXPECT_NEAR(out.Q("Vphase.fraction").value(), c.coldAlfa, 1e-6);
    };
    onEveryRoute(NodeFactory::typeDescriptor("ReboilerCrossFlow"), fixture, run,
                 {Route::go, Route::sequential, Route::flowsheet, Route::fresh});
  }
}

} // namespace
} // namespace answerchecksroutetest
