// Calculated linear-average cascades stored in and restored from the ODBC
// store: the port synonyms come back, and a restored cascade keeps its
// stages' stage-cut estimates and (counter-current) its torn halves instead
// of estimating them again in its first pass.
//
// The tests run against the data source "persistency" of the ini file that
// ODBCINI names, a data source of their own in the build tree.

#include "LinearMembraneTestSupport.h"
#include "MembraneStoreTestSupport.h"

#include "membranes/MembraneMulti22LinearCoflow.h"
#include "membranes/MembraneMulti22LinearCounterflow.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using namespace membranetest;
using flowsheettest::occurrences;
using flowsheettest::printed;

using MembraneLinearStoreTest = MembraneStoreTest;

TEST_F(MembraneLinearStoreTest, ARestoredCascadeKeepsItsPortsEstimatesAndTornStreams) {
  struct Case {
    const char* type;
    int n;
    const char* permeateProduct;
    std::size_t cuts;
    // "sweepStageDrivingForce" at creation, nullptr: not given
    const char* sweepStageForce;
    int sweepStage;
  };
  // clang-format off
  const Case cases[] = {
      {.type = "MembraneMulti22LinearCoflow",      .n = 10, .permeateProduct = "PERMEATE10", .cuts = 0, .sweepStageForce = nullptr,  .sweepStage = 1},
      {.type = "MembraneMulti22LinearCounterflow", .n = 10, .permeateProduct = "PERMEATE1",  .cuts = 9, .sweepStageForce = nullptr,  .sweepStage = 10},
      {.type = "MembraneMulti22LinearCounterflow", .n = 10, .permeateProduct = "PERMEATE1",  .cuts = 9, .sweepStageForce = "outlet", .sweepStage = 10},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.sweepStageForce == nullptr ? "" : c.sweepStageForce));
    store->purgeAll();
    Defaults settings;
    settings.setInteger("stages", c.n);
    if (c.sweepStageForce != nullptr)
      settings.setString("sweepStageDrivingForce", c.sweepStageForce);
    TestBed bed(c.type, settings, referenceFeed(), referenceSweep());
    auto& original = bed.model<MembraneMulti22Linear>();
    original.A = Value(10.0, "m2");
    original.deltaPpermeate = Value(2e3, "Pa");
    referencePermeances(original);
    printed([&] { bed.fs->setup(); });
    bed.fs->calculate(0);
    ASSERT_TRUE(bed.fs->errors().empty()) << ::testing::PrintToString(bed.fs->errors());
    std::vector<double> estimates;
    for (int i = 1; i <= c.n; ++i)
      estimates.push_back(original.stage(i, "test").stageCutEst.value());
    const int id = bed.fs->insert(*store);

    std::unique_ptr<flowsheettest::TestFlowSheet> restored;
    const std::string restoring = printed([&] { restored = restoreCase(id); });
    auto& cascade = dynamic_cast<MembraneMulti22Linear&>(restored->at("C"));
    EXPECT_EQ(cascade.type(), c.type);
    EXPECT_EQ(cascade.stages.value(), c.n);
    EXPECT_FALSE(cascade.isPristine());
    EXPECT_EQ(cascade.cuts().size(), c.cuts);
    // The module's port names, registered again by the restored module.
    for (const auto& [synonym, port] : std::vector<std::pair<std::string, std::string>>{
             {"retein", "in1"}, {"permin", "in2"}, {"reteout", "out1"}, {"permout", "out2"}}) {
      std::string name = synonym;
      cascade.translate(name);
      EXPECT_EQ(name, port);
    }
    EXPECT_EQ(cascade.at(c.permeateProduct).S("toPort"), "in2");

    // Each stage keeps the driving force it was made with.
    for (int i = 1; i <= c.n; ++i)
      EXPECT_EQ(cascade.stage(i, "test").drivingForce.value(),
                i == c.sweepStage && c.sweepStageForce != nullptr ? c.sweepStageForce : "mean")
          << i;

    // The first pass of the restored module estimates nothing again.
    std::vector<double> torn;
    for (int i = 2; i <= c.n && c.cuts > 0; ++i)
      torn.push_back(dynamic_cast<const Stream&>(cascade.at("PERMEATE" + std::to_string(i) + "bis"))
                         .pressure.value());
    cascade.pre(1, 0);
    for (int i = 1; i <= c.n; ++i)
      EXPECT_EQ(cascade.stage(i, "test").stageCutEst.value(),
                estimates[static_cast<std::size_t>(i - 1)])
          << i;
    for (int i = 2; i <= c.n && c.cuts > 0; ++i)
      EXPECT_EQ(dynamic_cast<const Stream&>(cascade.at("PERMEATE" + std::to_string(i) + "bis"))
                    .pressure.value(),
                torn[static_cast<std::size_t>(i - 2)])
          << i;

    // Calculated again, it comes back to the same solution without new cuts.
    const std::string calculating = printed([&] { restored->calculate(0); });
    EXPECT_TRUE(restored->errors().empty()) << ::testing::PrintToString(restored->errors());
    EXPECT_EQ(occurrences(restoring + calculating, "Cutting cut streams"), 0u);
    EXPECT_EQ(cascade.cuts().size(), c.cuts);
    EXPECT_NEAR(cascade.stageCut.value(), original.stageCut.value(), 1e-9);
  }
}

} // namespace

// The ODBC leak suppressions of this executable come with MembraneStoreTest.cpp.
