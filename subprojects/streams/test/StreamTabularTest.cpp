// The tabular K-value streams: their fixed phase types, the table as
// quantities, the split it gives, when it reaches the flash, clone and
// restore.

#include "StreamTwoTestFixture.h"

#include "../../persistency/test/RecordingStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace flashtest {
namespace {

// CH4 and H2O, for the two-component splits.
class StreamTabularTest : public StreamTwoTest {
 protected:
  // The order of the two components fixes the indices used throughout: entry 0 of each table, feed
  // and composition is CH4, entry 1 is H2O. The base set-up runs first, so its own component list
  // must be cleared before these are added.
  void SetUp() override {
    StreamTwoTest::SetUp();
    components.clear();
    components.add(new purecomps::methane("CH4"));
    components.add(new purecomps::water("H2O"));
  }
};

// A tabular stream that shows its flash's members.
template <class S>
class OpenTabular : public S {
 public:
  // Model is a virtual base, so this most derived class has to construct it itself; the arguments
  // that S passes to Model are ignored here.
  explicit OpenTabular(const Defaults& defaults, Persistency* store = nullptr, int id = 0)
      : Model(defaults, id, store, nullptr, nullptr), S(defaults, id, store, nullptr, nullptr) {}
  // These are the K-values the flash works with, held apart from the table kVL; comparing the two
  // shows whether a change of the table has reached the flash.
  std::vector<Value>& flashK() { return this->kVL_; }
  Value& alfa() { return this->alfa_; }
};
using LiquidVapor = OpenTabular<StreamTabularLiquidVapor>;

// Overwrites the leading entries only, so K may not be longer than the table, which has one entry
// per component.
void setTable(Tabular& table, const std::vector<double>& K) {
  for (std::size_t i = 0; i < K.size(); ++i)
    table.kVL[i] = Value(K[i]);
}

TEST_F(StreamTabularTest, PhaseTypesAreFixedWhateverTheSettings) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<Stream>(const Defaults&)> make;
    const char* phase0;
    PhaseIndex index0;
    const char* type;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "liquid-vapour", .make = [](const Defaults& d) { return std::make_unique<StreamTabularLiquidVapor>(d, 0, nullptr, nullptr, nullptr); },
       .phase0 = "PhaseIdeal<vapor>",  .index0 = PhaseIndex::vapor,   .type = "StreamTabularLiquidVapor"},
      {.name = "liquid-liquid", .make = [](const Defaults& d) { return std::make_unique<StreamTabularLiquidLiquid>(d, 0, nullptr, nullptr, nullptr); },
       .phase0 = "PhaseIdeal<liquid>", .index0 = PhaseIndex::liquid1, .type = "StreamTabularLiquidLiquid"},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (bool given : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (given ? " with other phase types given" : ""));
      Defaults defaults("S1", "tabular stream");
      if (given) {
        // Neither type is one that a case expects, so a stream that followed these settings would
        // fail the checks below.
        defaults.setString("embeddedTypePhase[0]", "PhaseNrtl1");
        defaults.setString("embeddedTypePhase[1]", "PhasePengRobinson<liquid>");
      }
      const std::unique_ptr<Stream> stream = c.make(defaults);
      EXPECT_EQ(stream->type(), c.type);
      // The setting holds the full name with its bracketed phase type, while the phase object
      // reports the bare type name; the phase index then tells vapour from liquid.
      EXPECT_EQ(stream->S("embeddedTypePhase[0]"), c.phase0);
      EXPECT_EQ(stream->S("embeddedTypePhase[1]"), "PhaseIdeal<liquid>");
      EXPECT_EQ(stream->phases()[0]->type(), "PhaseIdeal");
      EXPECT_EQ(stream->phases()[0]->phaseIndex(), c.index0);
      EXPECT_EQ(stream->phases()[1]->type(), "PhaseIdeal");
      // The table: one dimensionless 1 per component.
      auto& table = dynamic_cast<Tabular&>(*stream);
      ASSERT_EQ(table.kVL.size(), 2u);
      // Comparing addresses shows that the named quantity is the table entry itself, so a value
      // written through either is seen by both.
      EXPECT_EQ(stream->quantities().at("kVL[1]"), &table.kVL[1]);
      EXPECT_EQ(table.kVL[1].value(), 1.0);
      EXPECT_EQ(table.kVL[1].description(), "Component volatility of H2O");
      EXPECT_EQ(stream->objective()->size(), 3u);
    }
  }
}

// For the table (10, 0.1) and an equal feed, 4.5 / (1 + 9 alfa) = 0.45 / (1 - 0.9 alfa) gives alfa
// = 0.5. Then x of CH4 is 0.5 / 5.5 = 1/11 and y is ten times that, 10/11.
TEST_F(StreamTabularTest, SplitFollowsTheTable) {
  struct Case {
    const char* name;
    std::vector<double> table;
    double alfa;
    std::vector<double> y;
    std::vector<double> x;
  };
  // clang-format off
  const Case cases[] = {
      {.name = "10 and 0.1", .table = {10.0, 0.1}, .alfa = 0.5,       .y = {10.0 / 11, 1.0 / 11}, .x = {1.0 / 11, 10.0 / 11}},
      // With K = 0 water stays in phase 1: 4.5 / (1 + 9 alfa) = 0.5 / (1 - alfa).
      {.name = "0 for water", .table = {10.0, 0.0}, .alfa = 4.0 / 9.0, .y = {1.0, 0.0},           .x = {0.1, 0.9}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiquidVapor stream(Defaults("S1", "tabular stream"));
    setTable(stream, c.table);
    feed(stream, {0.5, 0.5}, 2e5, 320.0);
    stream.calculate(1);
    EXPECT_TRUE(stream.errors().empty()) << stream.errors().front();
    // To the flash's tolerance.
    EXPECT_NEAR(stream.phase0().fraction.value(), c.alfa, 1e-6);
    EXPECT_NEAR(stream.phase1().fraction.value(), 1.0 - c.alfa, 1e-6);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_NEAR(stream.phase0().x[i].value(), c.y[i], 1e-6);
      EXPECT_NEAR(stream.phase1().x[i].value(), c.x[i], 1e-6);
      // Compared exactly, since the flash must use the table's values as given and not solve for
      // them.
      EXPECT_EQ(stream.flashK()[i].value(), c.table[i]);
      // A component of K-value 0 has nothing in phase 0.
      if (c.table[i] == 0.0) {
        EXPECT_EQ(stream.phase0().x[i].value(), 0.0);
      }
    }
    // Each component's flow adds up over the phases.
    for (int i = 0; i < 2; ++i)
      EXPECT_NEAR(stream.phase0().flow(i).value() + stream.phase1().flow(i).value(),
                  stream.totalPhase()->flow(i).value(), 1e-6);
    EXPECT_EQ(stream.temperature.value(), 320.0);
  }
}

// With every K-value at 1 the equilibrium residual is zero at any alfa, so the flash has nothing
// to correct and both phases keep the feed's composition. The table is not set here because its
// entries start at 1.
TEST_F(StreamTabularTest, UnitTableKeepsAlfaWhereItIs) {
  LiquidVapor stream(Defaults("S1", "tabular stream"));
  feed(stream, {0.3, 0.7}, 2e5, 320.0);
  stream.calculate(1);
  EXPECT_TRUE(stream.errors().empty());
  EXPECT_EQ(stream.flashK()[0].value(), 1.0);
  EXPECT_EQ(stream.flashK()[1].value(), 1.0);
  for (double alfa : {0.5, 0.3, 0.85}) {
    SCOPED_TRACE(alfa);
    // Set only after the first calculation, which makes the initial estimate; the later ones start
    // from the alfa the stream holds.
    stream.alfa() = Value(alfa);
    stream.calculate(1);
    EXPECT_TRUE(stream.errors().empty());
    EXPECT_NEAR(stream.phase0().fraction.value(), alfa, 1e-12);
    EXPECT_NEAR(stream.phase0().x[0].value(), 0.3, 1e-14);
    EXPECT_NEAR(stream.phase1().x[1].value(), 0.7, 1e-14);
  }
}

TEST_F(StreamTabularTest, TableReachesTheFlashAtTheNextEstimate) {
  LiquidVapor stream(Defaults("S1", "tabular stream"));
  setTable(stream, {10.0, 0.1});
  feed(stream, {0.5, 0.5}, 2e5, 320.0);
  stream.calculate(1);
  // The stream already holds an answer, so the next calculation goes on with the old K-values, and
  // the split stays that of (10, 0.1).
  setTable(stream, {2.0, 0.5});
  stream.calculate(1);
  EXPECT_EQ(stream.flashK()[0].value(), 10.0);
  EXPECT_NEAR(stream.phase0().x[0].value(), 10.0 / 11.0, 1e-9);
  // Marks the stream as fresh, so that the next calculation estimates again and takes up the
  // changed table.
  stream.setPristine();
  stream.calculate(1);
  EXPECT_EQ(stream.flashK()[0].value(), 2.0);
  EXPECT_EQ(stream.flashK()[1].value(), 0.5);
  // The split of (2, 0.5): 0.5 / (1 + alfa) = 0.25 / (1 - alfa / 2), alfa = 0.5.
  EXPECT_NEAR(stream.phase0().fraction.value(), 0.5, 1e-9);
  // At alfa = 0.5, x of CH4 is 0.5 / 1.5 = 1/3, and K = 2 makes y 2/3.
  EXPECT_NEAR(stream.phase0().x[0].value(), 2.0 / 3.0, 1e-9);
}

TEST_F(StreamTabularTest, CloneAndRestoreKeepTheTable) {
  StreamTabularLiquidLiquid source(Defaults("S1", "tabular stream"), 0, nullptr, nullptr, nullptr);
  // Values other than the initial 1, so that a copy which lost the table cannot pass.
  setTable(source, {3.0, 0.25});
  RecordingStore store;
  store.firstFreeId = 10;
  // The returned id is the key under which the restore below finds the stream in the store.
  const int id = source.insert(store);
  const std::unique_ptr<Node> cloned = source.clone();
  const std::unique_ptr<Node> restored = NodeFactory::create(
      "StreamTabularLiquidLiquid", Defaults("S1", ""), id, &store, nullptr, nullptr);
  for (Node* node : {cloned.get(), restored.get()}) {
    auto* copy = dynamic_cast<StreamTabularLiquidLiquid*>(node);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->type(), "StreamTabularLiquidLiquid");
    EXPECT_EQ(copy->kVL[0].value(), 3.0);
    EXPECT_EQ(copy->kVL[1].value(), 0.25);
    // The copy's named quantity must point into its own table; an address left over from the
    // source would fail here.
    EXPECT_EQ(copy->quantities().at("kVL[0]"), &copy->kVL[0]);
    EXPECT_EQ(copy->phase0().phaseIndex(), PhaseIndex::liquid1);
    // Changing each copy after its checks tests independence: the restored stream must still read
    // 3 after the clone was set to 5, and so must the source at the end.
    copy->kVL[0] = Value(5.0);
  }
  EXPECT_EQ(source.kVL[0].value(), 3.0);
}

} // namespace
} // namespace flashtest
