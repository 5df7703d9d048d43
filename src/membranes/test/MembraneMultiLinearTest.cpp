// The co-current and counter-current cascades of linear-average modules:
// their streams in the order of creation, ports and stage counts, the
// shares and stage-cut estimates handed to the stages, the cuts and first
// estimates of the counter-current arrangement, the stage cut, the
// assignments that close the estimates, and the solution of both cascades
// inside a small flowsheet.

#include "LinearMembraneTestSupport.h"

#include "membranes/MembraneMulti22LinearCoflow.h"
#include "membranes/MembraneMulti22LinearCounterflow.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace membranemultilineartest {

namespace {

using namespace membranetest;
using flowsheettest::InTemporaryDirectory;
using flowsheettest::printed;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

const char* const coflow = "MembraneMulti22LinearCoflow";
const char* const counterflow = "MembraneMulti22LinearCounterflow";

Stream& streamOf(FlowSheet& flowsheet, const std::string& tag) {
  return dynamic_cast<Stream&>(flowsheet.at(tag));
}

class LinearCascadeTest : public MembraneTest {
 protected:
  InTemporaryDirectory directory;
};

TEST_F(LinearCascadeTest, StreamsAreMadeInTheirOrder) {
  struct Case {
    const char* type;
    int n;
    std::vector<Wire> wires;
  };
  // clang-format off
  const Case cases[] = {
      {.type = coflow, .n = 2, .wires = {
           {"RETENTATE1",    "GM1",    "out1", "GM2",  "in1"},
           {"PERMEATE1",     "GM1",    "out2", "GM2",  "in2"},
           {"FEED",          "source", "out1", "GM1",  "in1"},
           {"PERMEATESWEEP", "source", "out2", "GM1",  "in2"},
           {"RETENTATE2",    "GM2",    "out1", "sink", "in1"},
           {"PERMEATE2",     "GM2",    "out2", "sink", "in2"}}},
      {.type = counterflow, .n = 2, .wires = {
           {"RETENTATE1",    "GM1",    "out1", "GM2",  "in1"},
           {"PERMEATE2",     "GM2",    "out2", "GM1",  "in2"},
           {"FEED",          "source", "out1", "GM1",  "in1"},
           {"PERMEATESWEEP", "source", "out2", "GM2",  "in2"},
           {"RETENTATE2",    "GM2",    "out1", "sink", "in1"},
           {"PERMEATE1",     "GM1",    "out2", "sink", "in2"}}},
      {.type = counterflow, .n = 3, .wires = {
           {"RETENTATE1",    "GM1",    "out1", "GM2",  "in1"},
           {"RETENTATE2",    "GM2",    "out1", "GM3",  "in1"},
           {"PERMEATE2",     "GM2",    "out2", "GM1",  "in2"},
           {"PERMEATE3",     "GM3",    "out2", "GM2",  "in2"},
           {"FEED",          "source", "out1", "GM1",  "in1"},
           {"PERMEATESWEEP", "source", "out2", "GM3",  "in2"},
           {"RETENTATE3",    "GM3",    "out1", "sink", "in1"},
           {"PERMEATE1",     "GM1",    "out2", "sink", "in2"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.n));
    auto cascade = makeLinearCascade(c.type, c.n);
    EXPECT_EQ(cascade->type(), c.type);
    EXPECT_THAT(wiringOf(*cascade), ElementsAreArray(c.wires));
    for (int i = 1; i <= c.n; ++i) {
      const Node& gm = cascade->at("GM" + std::to_string(i));
      EXPECT_EQ(gm.type(), "Membrane22Linear");
      EXPECT_EQ(gm.description(), "Gas membrane unit");
    }
    EXPECT_EQ(cascade->at("FEED").description(), "Membrane main retentate feed");
    EXPECT_EQ(cascade->at("PERMEATESWEEP").description(), "Membrane permate sweep feed");
    EXPECT_EQ(cascade->at("PERMEATE2").description(), "Permeate from membrane");
    EXPECT_EQ(cascade->at("RETENTATE1").description(), "Retentate from membrane");
    // The items of the cascade.
    EXPECT_TRUE(cascade->A.input());
    EXPECT_TRUE(cascade->deltaPretentate.input());
    EXPECT_TRUE(cascade->deltaPpermeate.input());
    EXPECT_TRUE(cascade->stageCut.output());
    EXPECT_EQ(cascade->A.value(), 1.0);
    EXPECT_EQ(cascade->stageCut.value(), 0.1);
    EXPECT_EQ(cascade->quantities().at("A")->description(), "Membrane area");
    EXPECT_NEAR(cascade->permeance[4].value(), 3.3464279057284493e-13, 1e-28);
    EXPECT_FALSE(cascade->permeance[4].input());
  }
}

TEST_F(LinearCascadeTest, StageCountsPortsAndPasses) {
  struct Case {
    const char* type;
    int stages; // 0: not given
    int n;
    int sequential;
    const char* sweepStage;
    const char* permeateProduct;
  };
  // clang-format off
  const Case cases[] = {
      {.type = coflow,      .stages = 0, .n = 10, .sequential = 5,  .sweepStage = "GM1",  .permeateProduct = "PERMEATE10"},
      {.type = counterflow, .stages = 0, .n = 10, .sequential = 15, .sweepStage = "GM10", .permeateProduct = "PERMEATE1"},
      {.type = counterflow, .stages = 7, .n = 7,  .sequential = 10, .sweepStage = "GM7",  .permeateProduct = "PERMEATE1"},
      {.type = counterflow, .stages = 2, .n = 2,  .sequential = 3,  .sweepStage = "GM2",  .permeateProduct = "PERMEATE1"},
      {.type = coflow,      .stages = 2, .n = 2,  .sequential = 5,  .sweepStage = "GM1",  .permeateProduct = "PERMEATE2"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.n));
    auto cascade = makeLinearCascade(c.type, c.stages);
    EXPECT_EQ(cascade->stages.value(), c.n);
    EXPECT_EQ(cascade->sequential(), c.sequential);
    EXPECT_EQ(cascade->permeateProduct(), c.permeateProduct);
    // Terminators, stages, 2 (n - 1) interstage streams, feed, sweep and
    // the two products.
    EXPECT_EQ(cascade->children().size(), static_cast<std::size_t>(2 + c.n + 2 * (c.n - 1) + 4));
    const std::string last = std::to_string(c.n);
    // The external ports and their synonyms.
    struct Port {
      const char* synonym;
      const char* port;
      std::string stream;
      bool inlet;
    };
    const Port ports[] = {{"retein", "in1", "FEED", true},
                          {"permin", "in2", "PERMEATESWEEP", true},
                          {"reteout", "out1", "RETENTATE" + last, false},
                          {"permout", "out2", c.permeateProduct, false}};
    for (const Port& port : ports) {
      SCOPED_TRACE(port.synonym);
      std::string name = port.synonym;
      cascade->translate(name);
      EXPECT_EQ(name, port.port);
      const Stream& stream = streamOf(*cascade, port.stream);
      if (port.inlet) {
        EXPECT_EQ(stream.S("fromTAG"), "source");
        EXPECT_EQ(stream.S("fromPort"), std::string("out") + (port.port + 2));
      } else {
        EXPECT_EQ(stream.S("toTAG"), "sink");
        EXPECT_EQ(stream.S("toPort"), std::string("in") + (port.port + 3));
      }
    }
    EXPECT_EQ(cascade->at("PERMEATESWEEP").S("toTAG"), c.sweepStage);
    // Stage names outside 1 .. n are refused, naming the cascades' source.
    const std::string self = std::string(c.type) + "::stagename";
    EXPECT_EQ(cascade->stagename(c.n), "GM" + last);
    EXPECT_THAT(messageOf([&] { cascade->stagename(0); }),
                HasSubstr("Error was thrown by function: " + self +
                          "\nGeneric Run-Time error: i>=1 in src/membranes/MembraneMultiLinear\n"));
    EXPECT_THAT(
        messageOf([&] { cascade->stagename(c.n + 1); }),
        HasSubstr(
            "Generic Run-Time error: i<=stages.value() in src/membranes/MembraneMultiLinear\n"));
  }
}

// The cascade's "drivingForce" reaches every stage; its
// "sweepStageDrivingForce" only the stage that the sweep enters.
TEST_F(LinearCascadeTest, TheStageTheSweepEntersTakesItsOwnDrivingForce) {
  using Strings = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* type;
    Strings strings;
    int sweepStage;
    const char* sweepStageForce;
    const char* otherForce;
  };
  // clang-format off
  const Case cases[] = {
      {.type = coflow,      .strings = {},                                                                .sweepStage = 1, .sweepStageForce = "mean",   .otherForce = "mean"},
      {.type = counterflow, .strings = {},                                                                .sweepStage = 4, .sweepStageForce = "mean",   .otherForce = "mean"},
      {.type = coflow,      .strings = {{"sweepStageDrivingForce", "outlet"}},                            .sweepStage = 1, .sweepStageForce = "outlet", .otherForce = "mean"},
      {.type = counterflow, .strings = {{"sweepStageDrivingForce", "outlet"}},                            .sweepStage = 4, .sweepStageForce = "outlet", .otherForce = "mean"},
      {.type = counterflow, .strings = {{"drivingForce", "outlet"}},                                      .sweepStage = 4, .sweepStageForce = "outlet", .otherForce = "outlet"},
      {.type = counterflow, .strings = {{"drivingForce", "outlet"}, {"sweepStageDrivingForce", "mean"}}, .sweepStage = 4, .sweepStageForce = "mean",   .otherForce = "outlet"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + ::testing::PrintToString(c.strings));
    auto cascade = makeLinearCascade(c.type, 4, c.strings);
    for (int i = 1; i <= 4; ++i)
      EXPECT_EQ(cascade->stage(i, "test").drivingForce.value(),
                i == c.sweepStage ? c.sweepStageForce : c.otherForce)
          << i;
  }
}

TEST_F(LinearCascadeTest, OneStageIsRefused) {
  for (const char* type : {coflow, counterflow}) {
    SCOPED_TRACE(type);
    const std::string message = messageOf([&] { makeLinearCascade(type, 1); });
    EXPECT_THAT(message, HasSubstr("Integer parameter stages = 1 must be stricly greater than 1\n"
                                   "Called from function: " +
                                   std::string(type) + "::" + type + "\n"));
  }
}

// A cascade of `type` with n stages in a test bed, its area, drops and the
// reference permeances set, and set up.
struct Bed {
  TestBed bed;
  MembraneMulti22Linear& cascade;
  std::string setupOutput;

  Bed(const char* type, int n, const Gas& feed = referenceFeed(),
      const Gas& sweep = referenceSweep())
      : bed(type, Defaults().setInteger("stages", n), feed, sweep),
        cascade(bed.model<MembraneMulti22Linear>()) {
    cascade.A = Value(10.0, "m2");
    referencePermeances(cascade);
  }
  void setup() {
    setupOutput = printed([&] { bed.fs->setup(); });
  }
};

TEST_F(LinearCascadeTest, PreSharesTheInputsAndEstimatesTheStageCutsOnce) {
  struct Case {
    const char* type;
    int n;
    double estimate;
  };
  // clang-format off
  const Case cases[] = {
      {.type = coflow,      .n = 4,  .estimate = 0.1591035847462855},
      {.type = counterflow, .n = 4,  .estimate = 0.1591035847462855},
      {.type = coflow,      .n = 10, .estimate = 0.06696700846319259},
      {.type = counterflow, .n = 10, .estimate = 0.06696700846319259},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.n));
    Bed b(c.type, c.n);
    MembraneMulti22Linear& cascade = b.cascade;
    cascade.A = Value(100.0, "m2");
    cascade.deltaPretentate = Value(1.0, "bar");
    cascade.deltaPpermeate = Value(2e3, "Pa");
    b.setup();
    // After setup the stage values that pre writes are the stages' outputs.
    for (int i = 1; i <= c.n; ++i) {
      const Membrane22Linear& gm = cascade.stage(i, "test");
      for (const Quantity* q : {&gm.A, &gm.deltaPretentate, &gm.deltaPpermeate}) {
        EXPECT_FALSE(q->input()) << q->tag();
        EXPECT_TRUE(q->output()) << q->tag();
      }
      for (const Quantity& q : gm.permeance) {
        EXPECT_FALSE(q.input());
        EXPECT_TRUE(q.output());
      }
      EXPECT_TRUE(gm.stageCutEst.input());
    }
    for (const Quantity* q : {&cascade.A, &cascade.deltaPretentate, &cascade.deltaPpermeate})
      EXPECT_TRUE(q->input()) << q->tag();

    cascade.pre(1, 0);
    for (int i = 1; i <= c.n; ++i) {
      SCOPED_TRACE(i);
      const Membrane22Linear& gm = cascade.stage(i, "test");
      EXPECT_EQ(gm.stageCutEst.value(), c.estimate);
      EXPECT_DOUBLE_EQ(gm.A.value(), 100.0 / c.n);
      EXPECT_DOUBLE_EQ(gm.deltaPretentate.value(), 1e5 / c.n);
      EXPECT_DOUBLE_EQ(gm.deltaPpermeate.value(), 2e3 / c.n);
      for (std::size_t j = 0; j < cascade.permeance.size(); ++j)
        EXPECT_EQ(gm.permeance[j].value(), cascade.permeance[j].value());
    }
    if (c.n == 4) {
      EXPECT_EQ(cascade.stage(4, "test").A.value(), 25.0);
      EXPECT_EQ(cascade.stage(4, "test").deltaPretentate.value(), 25000.0);
    }

    // Calculated, the estimates close on the stage cuts; later passes leave
    // them to the solution.
    b.bed.fs->calculate(0);
    EXPECT_TRUE(b.bed.fs->errors().empty()) << ::testing::PrintToString(b.bed.fs->errors());
    std::vector<double> closed;
    for (int i = 1; i <= c.n; ++i)
      closed.push_back(cascade.stage(i, "test").stageCutEst.value());
    EXPECT_NE(closed.front(), c.estimate);
    cascade.A = Value(200.0, "m2");
    cascade.pre(1, 0);
    for (int i = 1; i <= c.n; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(cascade.stage(i, "test").stageCutEst.value(),
                closed[static_cast<std::size_t>(i - 1)]);
      EXPECT_DOUBLE_EQ(cascade.stage(i, "test").A.value(), 200.0 / c.n);
    }
    b.bed.fs->calculate(0);
    EXPECT_DOUBLE_EQ(cascade.stage(1, "test").A.value(), 200.0 / c.n);
  }
}

TEST_F(LinearCascadeTest, CounterCurrentCutsAndTheirFirstEstimates) {
  Gas sweep = referenceSweep();
  sweep.P = 0.27e5;
  sweep.T = 310.0;
  sweep.z = {0.01, 0.0, 0.0, 0.99, 0.0};
  Bed b(counterflow, 10, referenceFeed(), sweep);
  MembraneMulti22Linear& cascade = b.cascade;
  cascade.deltaPpermeate = Value(50.0, "hPa");
  b.setup();
  // Shown at the default verbosity, without stars.
  const std::string self = "MembraneMulti22LinearCounterflow::setup  ";
  for (const char* line : {"Entered for FS:C\n", "Cutting cut streams\n", "Done\n"})
    EXPECT_THAT(b.setupOutput, HasSubstr(self + line)) << b.setupOutput;
  ASSERT_EQ(cascade.cuts().size(), 9u);
  for (int i = 2; i <= 10; ++i) {
    const std::string torn = "PERMEATE" + std::to_string(i);
    SCOPED_TRACE(torn);
    EXPECT_EQ(cascade.at(torn).S("toTAG"), "sink");
    EXPECT_EQ(cascade.at(torn + "bis").S("cutsource"), torn);
    EXPECT_EQ(cascade.at(torn + "bis").S("toTAG"), "GM" + std::to_string(i - 1));
  }

  // The first pass starts the torn halves from the sweep, lowered by
  // (i - 1) / n of the permeate drop; pre prints nothing at the default
  // verbosity.
  const std::string out = printed([&] { cascade.pre(1, 0); });
  EXPECT_THAT(out, Not(HasSubstr("MembraneMulti22LinearCounterflow::pre")));
  const Stream& inlet = b.bed.stream("SWEEP");
  struct Half {
    const char* tag;
    double P;
  };
  const Half halves[] = {{"PERMEATE2bis", 26500.0}, {"PERMEATE10bis", 22500.0}};
  for (const Half& half : halves) {
    SCOPED_TRACE(half.tag);
    const Stream& bis = streamOf(cascade, half.tag);
    EXPECT_NEAR(bis.pressure.value(), half.P, 1e-9);
    EXPECT_EQ(bis.temperature.value(), inlet.temperature.value());
    EXPECT_EQ(ndotOf(bis), ndotOf(inlet));
    for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i)
      EXPECT_EQ(fractionOf(bis, i), fractionOf(inlet, i)) << i;
  }

  // Once calculated the torn halves are the solution's.
  b.bed.fs->calculate(0);
  EXPECT_TRUE(b.bed.fs->errors().empty()) << ::testing::PrintToString(b.bed.fs->errors());
  const Stream& first = streamOf(cascade, "PERMEATE2bis");
  const double P = first.pressure.value();
  const double flow = ndotOf(first);
  EXPECT_GT(flow, ndotOf(inlet));
  cascade.pre(1, 0);
  EXPECT_EQ(first.pressure.value(), P);
  EXPECT_EQ(ndotOf(first), flow);
}

TEST_F(LinearCascadeTest, CounterCurrentCascadeNeedsASweepOnItsInlet) {
  auto cascade = makeLinearCascade(counterflow, 2);
  molarFeed(streamOf(*cascade, "FEED"), referenceFeed());
  molarFeed(streamOf(*cascade, "PERMEATESWEEP"), referenceSweep());
  printed([&] { cascade->setup(); });
  // The calculation stops there with an error, not a throw.
  ASSERT_NO_THROW(cascade->calculate(0));
  ASSERT_EQ(cascade->errors().size(), 1u);
  EXPECT_THAT(cascade->errors().front(), HasSubstr("the inlet is not connected"));
}

// Permeate product 0.3 kmol/s, sweep 0.1 kmol/s, feed 1 kmol/s: the feed's
// share moved is (0.3 - 0.1) / 1.
TEST_F(LinearCascadeTest, StageCutIsThePermeateProductLessTheSweepOverTheFeed) {
  for (const char* type : {coflow, counterflow}) {
    SCOPED_TRACE(type);
    auto cascade = makeLinearCascade(type, 3);
    molarFeed(streamOf(*cascade, "FEED"),
              {.z = referenceFeed().z, .ndot = 1.0, .T = 298.15, .P = 5e5});
    molarFeed(streamOf(*cascade, "PERMEATESWEEP"),
              {.z = referenceSweep().z, .ndot = 0.1, .T = 298.15, .P = 1e5});
    molarFeed(streamOf(*cascade, cascade->permeateProduct()),
              {.z = referenceFeed().z, .ndot = 0.3, .T = 298.15, .P = 1e5});
    // Whatever the internal permeates carry.
    molarFeed(streamOf(*cascade, "PERMEATE2"),
              {.z = referenceFeed().z, .ndot = 7.0, .T = 298.15, .P = 1e5});
    const auto before = cascade->calculations();
    cascade->post(1, 0);
    EXPECT_DOUBLE_EQ(cascade->stageCut.value(), 0.2);
    EXPECT_EQ(cascade->calculations(), before + 1);
  }
}

TEST_F(LinearCascadeTest, OneAssignmentPerStageClosesItsEstimate) {
  // A co-current cascade needs nothing on its own inlets: it is calculated
  // alone, which makes its assignments; a second call only refreshes them.
  auto cascade = makeLinearCascade(coflow, 10);
  molarFeed(streamOf(*cascade, "FEED"), referenceFeed());
  molarFeed(streamOf(*cascade, "PERMEATESWEEP"), referenceSweep());
  cascade->A = Value(10.0, "m2");
  referencePermeances(*cascade);
  cascade->setup();
  cascade->calculate(0);
  EXPECT_TRUE(cascade->errors().empty()) << ::testing::PrintToString(cascade->errors());
  const std::vector<const Assignment*> made = [&] {
    std::vector<const Assignment*> a;
    for (const auto& assignment : cascade->assignments())
      a.push_back(assignment.get());
    return a;
  }();
  // Stage 1 recalculated on another estimate: its permeate's share of its
  // two feeds changes, and the refreshed assignment takes it.
  const double converged = cascade->assignments().front()->RHS.value();
  Membrane22Linear& first = cascade->stage(1, "test");
  first.stageCutEst = Value(0.25);
  first.go(1, 0);
  const double share =
      ndotOf(streamOf(*cascade, "PERMEATE1")) /
      (ndotOf(streamOf(*cascade, "FEED")) + ndotOf(streamOf(*cascade, "PERMEATESWEEP")));
  EXPECT_GT(std::fabs(share - converged), 1e-5);
  SequentialAssembly::AssignmentPosition position = cascade->firstAssignment();
  const std::string out = printedAt(4, [&] { cascade->makeUserEquations(position); });
  EXPECT_THAT(out, HasSubstr("MembraneMulti22LinearCoflow::makeUserEquations ****  entered for "
                             "CASCADE\n"));
  EXPECT_TRUE(position == cascade->assignments().end());
  ASSERT_EQ(cascade->assignments().size(), 10u);
  int i = 1;
  for (const auto& assignment : cascade->assignments()) {
    SCOPED_TRACE(i);
    const Membrane22Linear& gm = cascade->stage(i, "test");
    EXPECT_EQ(assignment.get(), made[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(assignment->tag,
              "Equate calculated stage cut with its estimate for stage " + std::to_string(i));
    EXPECT_EQ(assignment->expression, "stage(i).permeateShare()");
    EXPECT_EQ(&assignment->LHSP, &gm.stageCutEst);
    EXPECT_EQ(assignment->RHS.value(), gm.permeateShare().value());
    EXPECT_EQ(assignment->weight.value(), 1.0);
    EXPECT_FALSE(gm.stageCutEst.input());
    EXPECT_TRUE(gm.stageCutEst.output());
    ++i;
  }
  EXPECT_NEAR(cascade->assignments().front()->RHS.value(), share, 1e-12);
  EXPECT_EQ(cascade->scalers().size(), 10u);
}

// Both cascades of 10 stages on the reference feed and sweep with 10 m2 in
// total, solved inside a small flowsheet.
TEST_F(LinearCascadeTest, SolutionInsideAFlowsheet) {
  for (const char* type : {coflow, counterflow}) {
    SCOPED_TRACE(type);
    Bed b(type, 10);
    MembraneMulti22Linear& cascade = b.cascade;
    cascade.deltaPretentate = Value(1e4, "Pa");
    cascade.deltaPpermeate = Value(2e3, "Pa");
    b.setup();
    b.bed.fs->calculate(0);
    EXPECT_TRUE(b.bed.fs->errors().empty()) << ::testing::PrintToString(b.bed.fs->errors());
    EXPECT_TRUE(cascade.errors().empty()) << ::testing::PrintToString(cascade.errors());
    for (int i = 1; i <= 10; ++i) {
      const Membrane22Linear& gm = cascade.stage(i, "test");
      EXPECT_NEAR(gm.stageCutEst.value(), gm.permeateShare().value(), 1e-6) << i;
    }
    const Stream& feed = b.bed.stream("FEED");
    const Stream& sweep = b.bed.stream("SWEEP");
    const Stream& ret = b.bed.stream("RET");
    const Stream& perm = b.bed.stream("PERM");
    for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
      // Components absent from both feeds may leave with rounding traces.
      const double in = flowOf(feed, i) + flowOf(sweep, i);
      EXPECT_NEAR(flowOf(ret, i) + flowOf(perm, i), in, 1e-6 * std::max(in, 1e-12))
          << components[static_cast<int>(i)]->name();
    }
    EXPECT_GT(fractionOf(perm, co2), fractionOf(feed, co2));
    EXPECT_LT(fractionOf(ret, co2), fractionOf(feed, co2));
    EXPECT_NEAR(cascade.stageCut.value(), (ndotOf(perm) - ndotOf(sweep)) / ndotOf(feed), 1e-12);
  }
}

// The Jacobian of the flowsheet that holds a 3-stage cascade against
// differences of its residuals, near the solution and moved slightly away
// from it, as for the RTSC cascades: near the solution every stage's inlet
// and outlet temperature approaches have like signs (at the first estimates
// they do not, and the mean temperature difference is a constant carrying
// the linear mean's derivatives). Both inlets carry traces of every
// component: the residuals of a component absent from both feeds are not
// differentiable at zero flow. Relative steps of 1e-5: at 1e-6 the
// differences in the traces' flows already carry rounding of about 1e-5.
void expectCascadeJacobianInsideAFlowsheet(const char* type) {
  // Inlets away from the stages' wall temperature (298.15 K): the mean
  // temperature differences stay away from their singular point.
  Gas feed = referenceFeed();
  Gas sweep = referenceSweep();
  feed.T = 330.0;
  sweep.T = 310.0;
  feed.z = {0.15, 0.001, 0.001, 0.847, 0.001};
  sweep.z = {0.001, 0.001, 0.001, 0.996, 0.001};
  Bed b(type, 3, feed, sweep);
  b.cascade.deltaPpermeate = Value(1e4, "Pa");
  b.setup();
  printed([&] { b.bed.fs->calculate(0); });
  ASSERT_TRUE(b.bed.fs->errors().empty()) << ::testing::PrintToString(b.bed.fs->errors());
  printed([&] { b.bed.fs->go(3, 0); });
  ObjectiveNleAd& objective = *b.bed.fs->objective();
  ASSERT_GT(objective.size(), 0u);
  const std::vector<double> f = jacobiancheck::expectJacobianMatchesDifferencesAt(
      objective, jacobiancheck::scaledStartMovedBy(objective, {1.0, 0.9995, 1.0005}),
      {.relativeStep = 1e-5, .stepFloor = 1e-3, .tolerance = 1e-6});
  EXPECT_GT(jacobiancheck::squaredNorm(f), 1e-12); // not converged
}

TEST_F(LinearCascadeTest, CoCurrentJacobianInsideAFlowsheet) {
  expectCascadeJacobianInsideAFlowsheet(coflow);
}

TEST_F(LinearCascadeTest, CounterCurrentJacobianInsideAFlowsheet) {
  expectCascadeJacobianInsideAFlowsheet(counterflow);
}

} // namespace

} // namespace membranemultilineartest
