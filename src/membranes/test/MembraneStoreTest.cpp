// A calculated counter-current cascade stored in and restored from the ODBC
// store: its cuts come back from the stored torn halves, which the next
// calculation starts from instead of estimating them again from the sweep,
// and nothing is cut a second time.
//
// The tests run against the data source "persistency" of the ini file that
// ODBCINI names, a data source of their own in the build tree.

#include "MembraneStoreTestSupport.h"

#include "membranes/MembraneMulti22RtscCounterflow.h"

#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace membranetest;
using flowsheettest::occurrences;
using flowsheettest::printed;

// What a torn half holds: pressure, temperature and component flows.
struct TornState {
  double P;
  double T;
  std::vector<double> flows;
};

TornState stateOf(const Stream& stream) {
  TornState state{.P = stream.pressure.value(), .T = stream.temperature.value(), .flows = {}};
  for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i)
    state.flows.push_back(flowOf(stream, i));
  return state;
}

// The torn halves "PERMEATE<i>bis" of `cascade` by tag.
std::map<std::string, TornState> tornHalves(const FlowSheet& cascade) {
  std::map<std::string, TornState> halves;
  for (const auto& [tag, child] : cascade.children()) {
    const auto* stream = dynamic_cast<const Stream*>(child.get());
    if (stream != nullptr && !stream->S("cutsource").empty()) halves[tag] = stateOf(*stream);
  }
  return halves;
}

void expectSameState(const TornState& actual, const TornState& expected, double tolerance) {
  EXPECT_LE(relativeDifference(actual.P, expected.P), tolerance);
  EXPECT_LE(relativeDifference(actual.T, expected.T), tolerance);
  ASSERT_EQ(actual.flows.size(), expected.flows.size());
  for (std::size_t i = 0; i < expected.flows.size(); ++i)
    EXPECT_NEAR(actual.flows[i], expected.flows[i], tolerance * 0.011) << i;
}

TEST_F(MembraneStoreTest, ACalculatedCounterCurrentCascadeRestartsFromItsStoredTornStreams) {
  struct Case {
    int n;
    std::vector<std::string> cuts;
  };
  // clang-format off
  const Case cases[] = {
      {.n = 2, .cuts = {"PERMEATE2"}},
      {.n = 3, .cuts = {"PERMEATE2", "PERMEATE3"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    store->purgeAll();
    TestBed bed("MembraneMulti22RtscCounterflow", Defaults().setInteger("stages", c.n),
                referenceFeed(), referenceSweep());
    auto& original = bed.model<MembraneMulti22Rtsc>();
    original.A = Value(10.0, "m2");
    original.deltaPpermeate = Value(2e4, "Pa");
    referencePermeances(original);
    printed([&] { bed.fs->setup(); });
    bed.fs->calculate(0);
    ASSERT_TRUE(original.errors().empty()) << ::testing::PrintToString(original.errors());
    const std::map<std::string, TornState> stored = tornHalves(original);
    ASSERT_EQ(stored.size(), c.cuts.size());
    const std::size_t children = original.children().size();
    const int id = bed.fs->insert(*store);

    std::unique_ptr<flowsheettest::TestFlowSheet> restored;
    const std::string restoring = printed([&] { restored = restoreCase(id); });
    auto& cascade = dynamic_cast<MembraneMulti22Rtsc&>(restored->at("C"));

    // The cut records come back over the stored halves; no stream is added.
    std::vector<std::string> cuts;
    for (const auto& [tag, cut] : cascade.cuts()) {
      cuts.push_back(tag);
      EXPECT_EQ(cut->out(), &cascade.at(tag + "bis"));
      EXPECT_EQ(cut->in(), &cascade.at(tag));
    }
    EXPECT_EQ(cuts, c.cuts);
    EXPECT_EQ(cascade.children().size(), children);
    EXPECT_FALSE(cascade.isPristine());

    // The first pass of the restored case keeps the stored halves: they are
    // not estimated again from the sweep.
    cascade.pre(1, 0);
    const std::map<std::string, TornState> restarted = tornHalves(cascade);
    ASSERT_EQ(restarted.size(), stored.size());
    for (const auto& [tag, state] : stored) {
      SCOPED_TRACE(tag);
      expectSameState(restarted.at(tag), state, 1e-12);
    }

    // Calculated again, the restored case is not cut again and comes back
    // to the same solution.
    const std::string calculating = printed([&] { restored->calculate(0); });
    EXPECT_TRUE(cascade.errors().empty()) << ::testing::PrintToString(cascade.errors());
    EXPECT_EQ(occurrences(restoring + calculating, "Cutting cut streams"), 0u);
    EXPECT_EQ(cascade.cuts().size(), c.cuts.size());
    EXPECT_EQ(cascade.children().size(), children);
    EXPECT_FALSE(cascade.hasChild("PERMEATE2bisbis"));
    EXPECT_NEAR(cascade.stageCut.value(), original.stageCut.value(), 1e-9);
    for (const auto& [tag, state] : stored) {
      SCOPED_TRACE(tag);
      expectSameState(tornHalves(cascade).at(tag), state, 1e-8);
    }
  }
}

} // namespace

#include "vurex/test/OdbcLeakSuppressions.h"
