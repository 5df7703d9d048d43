// The reboiler zone: its ports and synonyms, limits, the settings its
// children receive, its setup, the order of its two units in a pass and a
// zone restored from a store.

#include "CompositeUnitTestSupport.h"

#include "../../persistency/test/RecordingStore.h"
#include "vurex/flowsheet/Zone.h"
#include "vurex/units/HeatTransfer.h"

namespace {

using namespace compositetest;

const std::string nrtlStream = "StreamNrtl2LiquidSolidVapor";

// The tests written directly on this fixture each build their own Host, because the settings
// differ between them. ZonePassTest derives from it and adds a host that is already fed and set
// up.
class ZoneTest : public CompositeUnitTest {};

TEST_F(ZoneTest, PortsAndSynonymsNameTheFourStreams) {
  Host host("Zone", withThermosiphon(Defaults()));
  struct Row {
    std::string synonym;
    std::string port;
    std::string inner; // the zone's own stream on that port
    bool inlet;
  };
  // clang-format off
  const Row rows[] = {
      {.synonym = "liquid",  .port = "in1",  .inner = "SL",    .inlet = true},
      {.synonym = "steam",   .port = "in2",  .inner = "STMIN", .inlet = true},
      {.synonym = "mixture", .port = "out1", .inner = "B",     .inlet = false},
      {.synonym = "water",   .port = "out2", .inner = "WATOU", .inlet = false},
  };
  // clang-format on
  Zone& zone = host.unit<Zone>();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.synonym);
    // translate() rewrites its argument in place, so it gets a copy; row.synonym is still needed
    // for the outer tag and the connection.
    std::string name = row.synonym;
    zone.translate(name);
    EXPECT_EQ(name, row.port);
    const std::string outer = "X" + row.synonym;
    // The outer stream is attached under the synonym and then looked up under the port, so the
    // check on edgeFromPort() fails if connecting resolves a synonym differently from translate().
    if (row.inlet)
      host.feedInto(nrtlStream, outer, row.synonym);
    else
      host.productOf(nrtlStream, outer, row.synonym);
    EXPECT_EQ(zone.edgeFromPort(row.port), outer);
    // The inner stream is the zone's port of the same number.
    const Object& inner = zone.at(row.inner);
    if (row.inlet) {
      EXPECT_EQ(inner.S("fromTAG"), "source");
      EXPECT_EQ(zone.inletConnection(row.inner), zone.inletIdFromPort(row.port));
    } else {
      EXPECT_EQ(inner.S("toTAG"), "sink");
      // A product of the zone enters the zone's own "sink", whose ports are inlets: substr(3)
      // drops "out", so "out2" becomes "in2".
      EXPECT_EQ(inner.S("toPort"), "in" + row.port.substr(3));
    }
  }
}

TEST_F(ZoneTest, ANewZoneTakesFourInletsAndFourOutletsAndNoMore) {
  Host host("Zone", withThermosiphon(Defaults()));
  Zone& zone = host.unit<Zone>();
  EXPECT_EQ(zone.maxNIn.value(), 4);
  EXPECT_EQ(zone.maxNOut.value(), 4);
  EXPECT_EQ(zone.constraints.value().substr(0, 2), "RR");
  // The bare names "in" and "out" leave the choice of port to the connection. Four rounds use up
  // both limits, so the next stream on either side has to be refused.
  for (int k = 1; k <= 4; ++k) {
    host.feedInto(nrtlStream, "I" + std::to_string(k), "in");
    host.productOf(nrtlStream, "O" + std::to_string(k), "out");
  }
  const std::string fifthInlet = messageOf([&] { host.feedInto(nrtlStream, "I5", "in"); });
  EXPECT_THAT(fifthInlet, ::testing::HasSubstr("Connectivity::attach"));
  const std::string fifthOutlet = messageOf([&] { host.productOf(nrtlStream, "O5", "out"); });
  EXPECT_THAT(fifthOutlet, ::testing::HasSubstr("Connectivity::attach"));
}

// Integer and string settings of the zone reach both units and the four
// streams; HOT's process side stays "COLD" whatever the settings carry.
TEST_F(ZoneTest, SettingsReachTheUnitsAndStreams) {
  Defaults settings = withThermosiphon(Defaults());
  // setString keeps the first value stored under a name, so a zone that merely offered "COLD" as a
  // default would leave this one standing. The expectation below holds only if the zone overrides
  // the caller's value.
  settings.setString("processSide", "ELSEWHERE");
  settings.setInteger("nReactions", 1);
  settings.setString("embeddedTypeReactions[0]", "ReactionYield");
  settings.setString("embeddedTypePhase", "PhaseIdeal<vapor>");
  settings.setString("embeddedTypePhase[1]", "PhaseIdeal<liquid>");
  // The pointer is declared outside the lambda so that the host outlives it; the assertion that
  // follows ends the test before a null pointer is dereferenced.
  std::unique_ptr<Host> made;
  withoutError([&] { made = std::make_unique<Host>("Zone", settings); });
  ASSERT_NE(made, nullptr);
  Host& host = *made;
  Zone& zone = host.unit<Zone>();
  auto& hot = dynamic_cast<HeatTransfer&>(zone.at("HOT"));
  EXPECT_EQ(hot.processSide.value(), "COLD");
  EXPECT_EQ(hot.ratings.size(), 1u);
  EXPECT_EQ(hot.at("ratings[0]").type(), "RatingHeatShellAndTubeThermosiphon");
  for (const char* unit : {"COLD", "HOT"}) {
    SCOPED_TRACE(unit);
    EXPECT_EQ(zone.at(unit).I("nReactions"), 1);
    EXPECT_EQ(zone.at(unit).at("reactions[0]").type(), "ReactionYield");
  }
  // The vapour phase is checked under the unindexed name on the steam side, the liquid phase under
  // index 1 on the process side.
  for (const char* stream : {"STMIN", "WATOU"}) {
    SCOPED_TRACE(stream);
    EXPECT_EQ(zone.at(stream).S("embeddedTypePhase"), "PhaseIdeal<vapor>");
  }
  for (const char* stream : {"SL", "B"}) {
    SCOPED_TRACE(stream);
    EXPECT_EQ(zone.at(stream).S("embeddedTypePhase[1]"), "PhaseIdeal<liquid>");
  }
}

TEST_F(ZoneTest, SetupMakesTheColdSidePressureAndVapourFraction) {
  Host host("Zone", withThermosiphon(Defaults()));
  Zone& zone = host.unit<Zone>();
  // Starting from "PT" makes the effect of setup() visible: it must turn this option into "PA"
  // while HOT keeps "PT".
  zone.S("COLD.option") = "PT";
  zone.setup();
  EXPECT_EQ(zone.S("COLD.option"), "PA");
  EXPECT_EQ(zone.S("HOT.option"), "PT");
}

// A zone fed with a water-rich liquid at 2 bar and steam at 5 bar (an ideal
// vapour on the hot side).
class ZonePassTest : public ZoneTest {
 protected:
  // The order matters: the streams are connected and fed before setup(), and the units' values
  // come after it, since setup() itself writes COLD.option.
  void SetUp() override {
    ZoneTest::SetUp();
    host = std::make_unique<Host>("Zone", withIdealSteam(Defaults()));
    Stream& liquid = host->feedInto(nrtlStream, "L", "liquid");
    Stream& steam = host->feedInto("StreamVapor", "S", "steam");
    host->productOf(nrtlStream, "M", "mixture");
    host->productOf("StreamVapor", "W", "water");
    // The fractions add up to 1 (0.02 + 0.02 + 0.94 + 0.01 + 0.01). Water is the third component,
    // the only one present in the steam. After the composition come mass flow, temperature and
    // pressure.
    feed(liquid, {0.02, 0.02, 0.94, 0.01, 0.01}, 1.0, 370.0, 2e5);
    feed(steam, {0.0, 0.0, 1.0, 0.0, 0.0}, 0.5, 440.0, 5e5);
    host->fs->setup();
    Zone& zone = host->unit<Zone>();
    zone.Q("COLD.P").set(2e5, "Pa");
    zone.Q("COLD.alfa").set(0.2, "");
    zone.S("HOT.option") = "DT";
    zone.Q("HOT.deltaP").set(2e4, "Pa");
    zone.Q("HOT.T").set(420.0, "K");
  }
  std::unique_ptr<Host> host;
};

TEST_F(ZonePassTest, TheHotSideRatesAgainstTheColdDutyOfTheSamePass) {
  Zone& zone = host->unit<Zone>();
  auto& hot = dynamic_cast<HeatTransfer&>(zone.at("HOT"));
  withoutError([&] { zone.go(1, 0); });
  ASSERT_TRUE(zone.errors().empty()) << ::testing::PrintToString(zone.errors());
  // Kept as a plain number, because the next pass overwrites COLD.duty.
  const double firstDuty = zone.Q("COLD.duty").value();
  EXPECT_LT(firstDuty, 0.0) << "the cold side takes heat";
  EXPECT_DOUBLE_EQ(hot.duty1.value(), firstDuty);
  // A larger vapour fraction: HOT must see the new duty in the same pass.
  zone.Q("COLD.alfa").set(0.4, "");
  zone.go(1, 0);
  const double secondDuty = zone.Q("COLD.duty").value();
  // Both duties are negative, so "less than" means a larger heat intake: with a first duty of -100
  // the second must lie below -150.
  EXPECT_LT(secondDuty, 1.5 * firstDuty) << "more boil-up takes more heat";
  EXPECT_DOUBLE_EQ(hot.duty1.value(), secondDuty);
  EXPECT_DOUBLE_EQ(hot.duty2.value(), -secondDuty);
  // The factor is the size of the required duty over HOT's own: 900 required against 1000 gives
  // 0.9.
  EXPECT_NEAR(hot.factor.value(), std::fabs(secondDuty / hot.duty.value()), 1e-12);
  // COLD comes before HOT in every pass.
  const std::string pass = printed([&] { zone.go(1, 0); });
  // The headings carry full tags (the zone is U inside HOST), so their positions in the printed
  // text give the order in which the units ran.
  ASSERT_NE(pass.find("= HOST:U:COLD"), std::string::npos);
  EXPECT_LT(pass.find("= HOST:U:COLD"), pass.find("= HOST:U:HOT"));
}

TEST_F(ZoneTest, ARestoredZoneHasTheStoredChildrenSynonymsAndLimits) {
  Host host("Zone", withThermosiphon(Defaults()));
  Zone& zone = host.unit<Zone>();
  zone.maxNIn = 6; // a stored limit, not the constructor's
  RecordingStore store;
  store.firstFreeId = 1000;
  const int id = zone.insert(store);
  // The Defaults are empty, so the thermosiphon settings of the first zone are not handed over
  // again; what the restored zone shows of them has to come from the store. The node owns the zone
  // that `restored` refers to.
  const std::unique_ptr<Node> node =
      NodeFactory::create("Zone", Defaults(), id, &store, nullptr, nullptr);
  auto& restored = dynamic_cast<Zone&>(*node);
  // Each child is reduced to its tag and type, so comparing the two lists also catches a child
  // that came back under the right tag as another class.
  std::vector<std::string> made;
  std::vector<std::string> back;
  for (const auto& [tag, child] : zone.children())
    made.push_back(tag + " " + child->type());
  for (const auto& [tag, child] : restored.children())
    back.push_back(tag + " " + child->type());
  EXPECT_EQ(back, made);
  EXPECT_EQ(back.size(), 8u) << "source, sink, COLD, HOT and four streams";
  EXPECT_EQ(restored.maxNIn.value(), 6);
  EXPECT_EQ(restored.maxNOut.value(), 4);
  for (const auto& [synonym, port] : std::vector<std::pair<std::string, std::string>>{
           {"liquid", "in1"}, {"steam", "in2"}, {"mixture", "out1"}, {"water", "out2"}}) {
    std::string name = synonym;
    restored.translate(name);
    EXPECT_EQ(name, port);
  }
}

} // namespace
