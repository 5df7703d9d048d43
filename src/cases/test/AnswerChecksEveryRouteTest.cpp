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
// 9.3 bar at 450 K and 0.105 bar at 320 K.

#include "InputBoundsUnitTypeTable.h"

#include "vurex/flowsheet/FlowSheet.h"
#include "vurex/streams/Stream.h"

#include <algorithm>
#include <functional>
#include <optional>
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

enum class Kind { warning, error };

struct Row {
  const char* name;
  const char* type;   // the unit type under test
  Fixture fixture;    // its host
  const char* holder; // the model that holds the message: "U" or an outlet's tag
  Kind kind;          // warning or error
  const char* text;   // a part of the message
  std::function<void(VertexBase&)> impossible = {}; // the inputs that make it so
  // Where the flowsheet's solve stops on the unit instead: the flowsheet
  // holds the error, naming the unit.
  const char* stoppedSolve = nullptr;
};

class AnswerChecksEveryRouteTest : public BoundsHostTest {};

// The messages of `model` of the row's kind.
const std::vector<std::string>& messagesOf(const Model& model, Kind kind) {
  return kind == Kind::warning ? model.warnings() : model.errors();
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
  const Fixture intercooled{1, 1, "StreamVapor", unittest::dryGas(), 300.0, 1e5};
  // clang-format off
  const Row rows[] = {
      {.name = "liquid water held at 450 K and 1 bar", .type = "FlashDrum", .fixture = liquidWaterDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: liquid at 450 K and 100000 Pa is above its bubble point",
       .impossible = drumAt(450.0, 1e5)},
      {.name = "liquid water held at 600 K and 1 bar", .type = "FlashDrum", .fixture = liquidWaterDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: liquid at 600 K and 100000 Pa is above its bubble point",
       .impossible = drumAt(600.0, 1e5)},
      {.name = "steam cooled to 320 K at 2 bar", .type = "FlashDrum", .fixture = steamDrum,
       .holder = "OUT1", .kind = Kind::warning, .text = "OUT1: vapor at 320 K and 200000 Pa is below its dew point",
       .impossible = drumAt(320.0, 2e5)},
      // A composite whose intercooler is set beyond any plant: the unit
      // refuses it on both routes.
      {.name = "intercooled compressor at 1e30 K", .type = "MultiCompressorIntercooled1", .fixture = intercooled,
       .holder = "U", .kind = Kind::error, .text = "T = 1e+30: Intercooler temperature must be at most 10000 K",
       .impossible = [](VertexBase& unit) { unit.Q("T").set(1e30, "K"); }},
      // A composite whose intercooler cools below where its gas model means
      // anything (the components' ideal-gas heat capacities start at 50 K):
      // the unit is in error with its stage, or the flowsheet's solve with
      // the unit.
      {.name = "intercooled compressor at 1.5 K", .type = "MultiCompressorIntercooled1", .fixture = intercooled,
       .holder = "U", .kind = Kind::error, .text = "part ",
       .impossible = [](VertexBase& unit) { unit.Q("T").set(1.5, "K"); },
       .stoppedSolve = "simultaneous convergence failure; largest residual"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TypeDescriptor& d = NodeFactory::typeDescriptor(row.type);
    for (const bool throughGo : {true, false}) {
      SCOPED_TRACE(throughGo ? "go" : "flowsheet");
      std::optional<Host> host;
      ASSERT_NO_THROW(host.emplace(d, row.fixture));
      // A sound answer first, the start of the route under test.
      host->fs->calculate(0);
      ASSERT_TRUE(host->unit->errors().empty()) << host->unit->errors().front();
      auto& holder = dynamic_cast<Model&>(host->fs->at(row.holder));
      ASSERT_FALSE(holds(messagesOf(holder, row.kind), row.text));
      auto& out = dynamic_cast<Stream&>(host->fs->at("OUT1"));
      const double outletT = out.temperature.value();
      row.impossible(*host->unit);
      host->fs->resetErrors();
      if (throughGo)
        host->unit->go(1, 0);
      else
        host->fs->calculate(0);
      const bool stopped = !throughGo && row.stoppedSolve != nullptr;
      Model& holding = stopped ? *host->fs : holder;
      const std::string text = stopped ? row.stoppedSolve : row.text;
      EXPECT_EQ(count(messagesOf(holding, row.kind), text), 1u)
          << ::testing::PrintToString(messagesOf(holding, row.kind));
      if (stopped) {
        EXPECT_TRUE(holds(messagesOf(holding, row.kind), "HOST:U/"));
      }
      // A unit in error keeps its outlet as it was.
      if (row.kind == Kind::error) {
        EXPECT_EQ(out.temperature.value(), outletT);
      }
      // Stored with the case and counted among its messages (a part within
      // a part is named at each level).
      host->fs->reportMessages();
      const std::size_t counted = count(messagesOf(*host->fs, row.kind), text);
      if (row.kind == Kind::warning) {
        EXPECT_EQ(counted, 1u) << ::testing::PrintToString(messagesOf(*host->fs, row.kind));
      } else {
        EXPECT_GE(counted, 1u) << ::testing::PrintToString(messagesOf(*host->fs, row.kind));
      }
    }
  }
}

} // namespace
} // namespace answerchecksroutetest
