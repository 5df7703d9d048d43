// The co-current and counter-current cascades of two-side RTSC modules:
// their stages, streams and ports, the shares of area and drops handed to
// the stages, the stage cut, the cuts of the counter-current arrangement and
// their first estimates, the physics on the reference feed and sweep and
// the Jacobian of a counter-current cascade inside a flowsheet.

#include "MembraneTestSupport.h"

#include "membranes/Membrane22Rtsc.h"
#include "membranes/MembraneMulti22RtscCoflow.h"
#include "membranes/MembraneMulti22RtscCounterflow.h"

#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace membranemultirtsctest {

namespace {

using namespace membranetest;
using flowsheettest::InTemporaryDirectory;
using flowsheettest::printed;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const char* const coflow = "MembraneMulti22RtscCoflow";
const char* const counterflow = "MembraneMulti22RtscCounterflow";

// A cascade of `type` with n stages, the root of its own tree.
std::unique_ptr<MembraneMulti22Rtsc> makeCascade(const std::string& type, int n) {
  Defaults defaults("CASCADE", "membrane cascade");
  if (n > 0) defaults.setInteger("stages", n);
  std::unique_ptr<Node> node = NodeFactory::create(type, defaults, 0, nullptr, nullptr, nullptr);
  auto* cascade = dynamic_cast<MembraneMulti22Rtsc*>(node.get());
  if (cascade == nullptr) throw std::runtime_error(type + " is no cascade");
  node.release();
  return std::unique_ptr<MembraneMulti22Rtsc>(cascade);
}

// A stream of the cascade as it was built.
struct Wire {
  std::string tag;
  std::string description;
  std::string from, fromPort, to, toPort;
  bool operator==(const Wire&) const = default;
};

void PrintTo(const Wire& w, std::ostream* out) {
  *out << w.tag << " (" << w.description << "): " << w.from << " " << w.fromPort << " -> " << w.to
       << " " << w.toPort;
}

// The stream children in the order of their creation (ascending ids).
std::vector<Wire> wiring(const FlowSheet& flowsheet) {
  std::vector<std::pair<int, Wire>> streams;
  for (const auto& [tag, child] : flowsheet.children()) {
    if (const auto* s = dynamic_cast<const Stream*>(child.get())) {
      streams.push_back({s->id(),
                         {tag, s->description(), s->S("fromTAG"), s->S("fromPort"), s->S("toTAG"),
                          s->S("toPort")}});
    }
  }
  std::sort(streams.begin(), streams.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Wire> wires;
  for (const auto& [id, wire] : streams)
    wires.push_back(wire);
  return wires;
}

const std::string retentate = "Retentate from membrane";
const std::string permeate = "Permeate from membrane";
const std::string feedText = "Membrane main retentate feed";
const std::string sweepText = "Membrane permate sweep feed";

class CascadeTest : public MembraneTest {
 protected:
  InTemporaryDirectory directory;
};

TEST_F(CascadeTest, TwoStagesAreWiredInTheirOrder) {
  struct Case {
    const char* type;
    std::vector<Wire> wires;
    const char* permeateProduct;
  };
  // clang-format off
  const Case cases[] = {
      {.type = coflow, .wires = {
           {"RETENTATE1",    retentate, "GM1",    "out1", "GM2",  "in1"},
           {"PERMEATE1",     permeate,  "GM1",    "out2", "GM2",  "in2"},
           {"FEED",          feedText,  "source", "out1", "GM1",  "in1"},
           {"PERMEATESWEEP", sweepText, "source", "out2", "GM1",  "in2"},
           {"RETENTATE2",    retentate, "GM2",    "out1", "sink", "in1"},
           {"PERMEATE2",     permeate,  "GM2",    "out2", "sink", "in2"}},
       .permeateProduct = "PERMEATE2"},
      {.type = counterflow, .wires = {
           {"RETENTATE1",    retentate, "GM1",    "out1", "GM2",  "in1"},
           {"PERMEATE2",     permeate,  "GM2",    "out2", "GM1",  "in2"},
           {"FEED",          feedText,  "source", "out1", "GM1",  "in1"},
           {"PERMEATESWEEP", sweepText, "source", "out2", "GM2",  "in2"},
           {"RETENTATE2",    retentate, "GM2",    "out1", "sink", "in1"},
           {"PERMEATE1",     permeate,  "GM1",    "out2", "sink", "in2"}},
       .permeateProduct = "PERMEATE1"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    auto cascade = makeCascade(c.type, 2);
    EXPECT_EQ(cascade->type(), c.type);
    EXPECT_THAT(wiring(*cascade), ElementsAreArray(c.wires));
    EXPECT_EQ(cascade->permeateProduct(), c.permeateProduct);
    EXPECT_EQ(cascade->maxNIn.value(), 2);
    EXPECT_EQ(cascade->maxNOut.value(), 2);
    for (const char* tag : {"GM1", "GM2"}) {
      EXPECT_EQ(cascade->at(tag).type(), "Membrane22Rtsc");
      EXPECT_EQ(cascade->at(tag).description(), "Gas membrane unit");
    }
    EXPECT_EQ(cascade->children().size(), 2u + 2u + 6u);
    // The module's port names.
    for (const auto& [synonym, port] : std::vector<std::pair<std::string, std::string>>{
             {"retein", "in1"}, {"permin", "in2"}, {"reteout", "out1"}, {"permout", "out2"}}) {
      std::string name = synonym;
      cascade->translate(name);
      EXPECT_EQ(name, port);
    }
    // The items of the cascade.
    EXPECT_EQ(cascade->stages.value(), 2);
    EXPECT_TRUE(cascade->A.input());
    EXPECT_TRUE(cascade->deltaPretentate.input());
    EXPECT_TRUE(cascade->deltaPpermeate.input());
    EXPECT_TRUE(cascade->stageCut.output());
    EXPECT_EQ(cascade->A.value(), 1.0);
    EXPECT_EQ(cascade->stageCut.value(), 0.1);
    EXPECT_NEAR(cascade->permeance[4].value(), 3.3464279057284493e-13, 1e-28);
    EXPECT_FALSE(cascade->permeance[4].input());
  }
}

TEST_F(CascadeTest, StagesShareAreaAndDropsAndTakeThePermeances) {
  for (const char* type : {coflow, counterflow}) {
    SCOPED_TRACE(type);
    TestBed bed(type, Defaults().setInteger("stages", 2), referenceFeed(), referenceSweep());
    auto& cascade = bed.model<MembraneMulti22Rtsc>();
    cascade.A = Value(10.0, "m2");
    cascade.deltaPretentate = Value(3e4, "Pa");
    cascade.deltaPpermeate = Value(1e4, "Pa");
    referencePermeances(cascade);
    bed.fs->setup();
    for (int i = 1; i <= 2; ++i) {
      const Membrane22Rtsc& gm = cascade.stage(i, "test");
      for (const Quantity* q : {&gm.A, &gm.deltaPretentate, &gm.deltaPpermeate}) {
        EXPECT_FALSE(q->input()) << q->tag();
        EXPECT_TRUE(q->output()) << q->tag();
      }
      EXPECT_FALSE(gm.permeance[co2].input());
    }
    bed.fs->calculate(0);
    EXPECT_TRUE(cascade.errors().empty()) << ::testing::PrintToString(cascade.errors());
    for (int i = 1; i <= 2; ++i) {
      SCOPED_TRACE(i);
      const Membrane22Rtsc& gm = cascade.stage(i, "test");
      EXPECT_DOUBLE_EQ(gm.A.value(), 5.0);
      EXPECT_DOUBLE_EQ(gm.deltaPretentate.value(), 1.5e4);
      EXPECT_DOUBLE_EQ(gm.deltaPpermeate.value(), 5e3);
      for (std::size_t j = 0; j < cascade.permeance.size(); ++j)
        EXPECT_EQ(gm.permeance[j].value(), cascade.permeance[j].value());
    }
    const double product = ndotOf(dynamic_cast<Stream&>(cascade.at(cascade.permeateProduct())));
    // The feed's share moved: permeate less sweep (0.001 kmol/s) over the
    // feed (0.01 kmol/s).
    EXPECT_NEAR(cascade.stageCut.value(), (product - 0.001) / 0.01, 1e-14);
    EXPECT_NEAR(ndotOf(bed.stream("PERM")), product, 1e-15);
    EXPECT_NEAR(cascade.stageCut.value(), (ndotOf(bed.stream("PERM")) - 0.001) / 0.01, 1e-12);
  }
}

TEST_F(CascadeTest, StageCountsAndNames) {
  struct Case {
    const char* type;
    int stages; // 0: not given
    int n;
    int sequential;
  };
  // clang-format off
  const Case cases[] = {
      {.type = coflow,      .stages = 0,  .n = 10, .sequential = 5},
      {.type = counterflow, .stages = 0,  .n = 10, .sequential = 15},
      {.type = counterflow, .stages = 3,  .n = 3,  .sequential = 4},
      {.type = counterflow, .stages = 2,  .n = 2,  .sequential = 3},
      {.type = coflow,      .stages = 3,  .n = 3,  .sequential = 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.n));
    auto cascade = makeCascade(c.type, c.stages);
    EXPECT_EQ(cascade->stages.value(), c.n);
    EXPECT_EQ(cascade->sequential(), c.sequential);
    const std::string last = std::to_string(c.n);
    EXPECT_EQ(cascade->stagename(c.n), "GM" + last);
    EXPECT_TRUE(cascade->hasChild("GM" + last));
    EXPECT_FALSE(cascade->hasChild("GM" + std::to_string(c.n + 1)));
    EXPECT_TRUE(cascade->hasChild("RETENTATE" + last));
    EXPECT_FALSE(cascade->hasChild("RETENTATE0" + last));
    // Terminators, stages, 2 (n - 1) interstage streams, feed, sweep and
    // the two products.
    EXPECT_EQ(cascade->children().size(), static_cast<std::size_t>(2 + c.n + 2 * (c.n - 1) + 4));
    // Outside 1 .. n the stage name is refused.
    const std::string self = std::string(c.type) + "::stagename";
    EXPECT_THAT(messageOf([&] { cascade->stagename(0); }),
                HasSubstr("Error was thrown by function: " + self +
                          "\nGeneric Run-Time error: i>=1 in src/membranes/MembraneMultiRtsc\n"));
    EXPECT_THAT(
        messageOf([&] { cascade->stagename(c.n + 1); }),
        HasSubstr(
            "Generic Run-Time error: i<=stages.value() in src/membranes/MembraneMultiRtsc\n"));
  }
}

TEST_F(CascadeTest, OneStageIsRefused) {
  for (const char* type : {coflow, counterflow}) {
    SCOPED_TRACE(type);
    const std::string message = messageOf([&] { makeCascade(type, 1); });
    EXPECT_THAT(message, HasSubstr("Integer parameter stages = 1 must be stricly greater than 1\n"
                                   "Called from function: " +
                                   std::string(type) + "::" + type + "\n"));
  }
}

TEST_F(CascadeTest, CounterCurrentCutsAndFirstEstimates) {
  struct Case {
    int n;
    std::vector<std::string> bis;
  };
  const Case cases[] = {{2, {"PERMEATE2bis"}}, {3, {"PERMEATE2bis", "PERMEATE3bis"}}};
  const double dPp = 2e4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    TestBed bed(counterflow, Defaults().setInteger("stages", c.n), referenceFeed(),
                referenceSweep());
    auto& cascade = bed.model<MembraneMulti22Rtsc>();
    cascade.deltaPpermeate = Value(dPp, "Pa");
    const std::string out = printed([&] { bed.fs->setup(); });
    // Shown at the default verbosity, without stars.
    EXPECT_THAT(out, HasSubstr("MembraneMulti22RtscCounterflow::setup  Entered for FS:C\n"
                               "MembraneMulti22RtscCounterflow::setup  Cutting cut streams\n"));
    EXPECT_THAT(out, HasSubstr("MembraneMulti22RtscCounterflow::setup  Done\n"));
    EXPECT_EQ(cascade.cuts().size(), c.bis.size());
    for (std::size_t k = 0; k < c.bis.size(); ++k) {
      const std::string torn = "PERMEATE" + std::to_string(k + 2);
      EXPECT_EQ(cascade.at(torn).S("toTAG"), "sink");
      EXPECT_EQ(cascade.at(c.bis[k]).S("cutsource"), torn);
      EXPECT_EQ(cascade.at(c.bis[k]).S("toTAG"), "GM" + std::to_string(k + 1));
    }
    // Before the first pass the torn halves start from the sweep.
    cascade.pre(1, 0);
    const Stream& sweep = bed.stream("SWEEP");
    for (std::size_t k = 0; k < c.bis.size(); ++k) {
      const auto& bis = dynamic_cast<const Stream&>(cascade.at(c.bis[k]));
      const double i = static_cast<double>(k + 2);
      EXPECT_DOUBLE_EQ(bis.pressure.value(), 1e5 - (i - 1) / c.n * dPp) << c.bis[k];
      EXPECT_DOUBLE_EQ(bis.temperature.value(), sweep.temperature.value());
      EXPECT_NEAR(ndotOf(bis), ndotOf(sweep), 1e-18);
      EXPECT_NEAR(fractionOf(bis, n2), 1.0, 1e-15);
    }
    // Once calculated, they are left to the solution.
    bed.fs->calculate(0);
    EXPECT_TRUE(cascade.errors().empty()) << ::testing::PrintToString(cascade.errors());
    const Stream& first = dynamic_cast<const Stream&>(cascade.at(c.bis.front()));
    const double converged = first.pressure.value();
    const double flow = ndotOf(first);
    EXPECT_GT(flow, ndotOf(sweep));
    EXPECT_LE(
        relativeDifference(flow, ndotOf(dynamic_cast<const Stream&>(cascade.at("PERMEATE2")))),
        1e-6);
    cascade.pre(1, 0);
    EXPECT_EQ(first.pressure.value(), converged);
    EXPECT_EQ(ndotOf(first), flow);
  }
}

TEST_F(CascadeTest, CounterCurrentCascadeNeedsASweepOnItsInlet) {
  auto cascade = makeCascade(counterflow, 2);
  molarFeed(dynamic_cast<Stream&>(cascade->at("FEED")), referenceFeed());
  molarFeed(dynamic_cast<Stream&>(cascade->at("PERMEATESWEEP")), referenceSweep());
  printed([&] { cascade->setup(); });
  // The calculation stops there with an error, not a throw.
  ASSERT_NO_THROW(cascade->calculate(0));
  ASSERT_EQ(cascade->errors().size(), 1u);
  EXPECT_THAT(cascade->errors().front(), HasSubstr("the inlet is not connected"));
}

// A stage replaced by a unit of another class stops every operation that
// uses the stages, in the cast that names that operation.
TEST_F(CascadeTest, AStageOfAnotherClassStopsTheOperationThatUsesIt) {
  struct Case {
    const char* type;
    const char* operation;
    std::function<void(MembraneMulti22Rtsc&)> run;
  };
  // clang-format off
  const Case cases[] = {
      {.type = coflow,      .operation = "setup", .run = [](MembraneMulti22Rtsc& c) { c.setup(); }},
      {.type = coflow,      .operation = "pre",   .run = [](MembraneMulti22Rtsc& c) { c.pre(1, 0); }},
      {.type = coflow,      .operation = "post",  .run = [](MembraneMulti22Rtsc& c) { c.post(1, 0); }},
      {.type = counterflow, .operation = "setup", .run = [](MembraneMulti22Rtsc& c) { c.setup(); }},
      {.type = counterflow, .operation = "pre",   .run = [](MembraneMulti22Rtsc& c) { c.pre(1, 0); }},
      {.type = counterflow, .operation = "post",  .run = [](MembraneMulti22Rtsc& c) { c.post(1, 0); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    const std::string self = std::string(c.type) + "::" + c.operation;
    SCOPED_TRACE(self);
    TestBed bed(c.type, Defaults().setInteger("stages", 3), referenceFeed(), referenceSweep());
    auto& cascade = bed.model<MembraneMulti22Rtsc>();
    printed([&] { bed.fs->setup(); });
    // The tree is edited behind the flowsheet's back: the pruned stage stays
    // alive for the graph that still points at it.
    std::unique_ptr<Node> stage = cascade.prune("GM2");
    cascade.addChild("Mixer", Defaults("GM2", "not a membrane"));
    const std::string message = messageOf([&] { printed([&] { c.run(cascade); }); });
    EXPECT_THAT(message, StartsWith("Error was thrown by function: " + self +
                                    "\nDynamic cast error: Unsupported conversion of model GM2 "
                                    "of type: Mixer to type: Membrane22Rtsc*\n"));
    // The stage back in its place, for the flowsheet's own clean-up.
    cascade.prune("GM2");
    cascade.addChild(std::move(stage));
  }
}

// The trace lines of construction and of one pass (pre, then post), each
// shown from its level on.
TEST_F(CascadeTest, TraceLinesOfConstructionAndOfAPass) {
  const std::string co = std::string(coflow) + "::";
  const std::string counter = std::string(counterflow) + "::";
  struct Case {
    const char* type;
    std::vector<TraceLine> construction;
    std::vector<TraceLine> pass;
  };
  // clang-format off
  const Case cases[] = {
      {.type = coflow,
       .construction = {
           {co + coflow, 3, "Entered"},
           {co + coflow, 3, "Define unit operations"},
           {co + coflow, 3, "Define stream objects and connect"},
           {co + coflow, 4, "Setting input streams"},
           {co + coflow, 4, "Setting output streams"}},
       .pass = {
           {co + "pre",  3, "Entered for FS:C"},
           {co + "pre",  4, "Input for the flowsheet calculation"},
           {co + "pre",  4, "Done"},
           {co + "post", 3, "Entered for FS:C"},
           {co + "post", 4, "Done"}}},
      {.type = counterflow,
       .construction = {
           {counter + counterflow, 3, "Entered"},
           {counter + counterflow, 3, "Define unit operations"},
           {counter + counterflow, 3, "Define stream objects and connect"},
           {counter + counterflow, 4, "Setting input streams"},
           {counter + counterflow, 4, "Setting output streams"}},
       .pass = {
           {counter + "pre",  3, "Entered for FS:C"},
           {counter + "pre",  4, "Initializing streams to be cut"},
           {counter + "pre",  4, "Input for the flowsheet calculation"},
           {counter + "pre",  4, "Done"},
           {counter + "post", 3, "Entered for FS:C"},
           {counter + "post", 4, "Done"}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (int verbosity = 2; verbosity <= 5; ++verbosity) {
      SCOPED_TRACE(std::string(c.type) + " at verbosity " + std::to_string(verbosity));
      const std::string built = printedAt(verbosity, [&] { makeCascade(c.type, 2); });
      expectTraceLines(built, c.construction, verbosity);
      TestBed bed(c.type, Defaults().setInteger("stages", 2), referenceFeed(), referenceSweep());
      auto& cascade = bed.model<MembraneMulti22Rtsc>();
      printed([&] { bed.fs->setup(); });
      const std::string passed = printedAt(verbosity, [&] {
        cascade.pre(1, 0);
        cascade.post(1, 0);
      });
      expectTraceLines(passed, c.pass, verbosity);
    }
  }
}

// A cascade on the reference feed and sweep with 10 m2 in total.
struct Physics {
  const char* type;
  int n;
  double permeateShare; // of feed (0.01 kmol/s) and sweep (0.001 kmol/s)
  double permeateCO2;
};

void expectPhysics(const Physics& p, MembraneMulti22Rtsc& cascade, const Stream& feed,
                   const Stream& sweep, const Stream& retentateProduct,
                   const Stream& permeateProduct) {
  EXPECT_TRUE(cascade.errors().empty()) << ::testing::PrintToString(cascade.errors());
  // The stage cut counts the feed's share moved: permeate less sweep over
  // the feed.
  EXPECT_NEAR(cascade.stageCut.value(), (p.permeateShare * 0.011 - 0.001) / 0.01, 1e-9);
  EXPECT_NEAR(fractionOf(permeateProduct, co2), p.permeateCO2, 1e-10);
  EXPECT_NEAR(cascade.stageCut.value(), (ndotOf(permeateProduct) - 0.001) / 0.01, 1e-12);
  for (std::size_t i = 0; i < static_cast<std::size_t>(NCOMPONENTS); ++i) {
    const double in = flowOf(feed, i) + flowOf(sweep, i);
    EXPECT_NEAR(flowOf(retentateProduct, i) + flowOf(permeateProduct, i), in, 1e-12 * 0.011)
        << components[static_cast<int>(i)]->name();
  }
}

TEST_F(CascadeTest, CoCurrentPhysics) {
  // clang-format off
  const Physics cases[] = {
      {.type = coflow, .n = 2,  .permeateShare = 0.116343301215, .permeateCO2 = 0.175069866778},
      {.type = coflow, .n = 10, .permeateShare = 0.114974256039, .permeateCO2 = 0.164620382948},
  };
  // clang-format on
  for (const Physics& p : cases) {
    SCOPED_TRACE(p.n);
    auto cascade = makeCascade(p.type, p.n);
    Stream& feed = dynamic_cast<Stream&>(cascade->at("FEED"));
    Stream& sweep = dynamic_cast<Stream&>(cascade->at("PERMEATESWEEP"));
    molarFeed(feed, referenceFeed());
    molarFeed(sweep, referenceSweep());
    cascade->A = Value(10.0, "m2");
    referencePermeances(*cascade);
    cascade->setup();
    cascade->calculate(0);
    const std::string n = std::to_string(p.n);
    expectPhysics(p, *cascade, feed, sweep, dynamic_cast<Stream&>(cascade->at("RETENTATE" + n)),
                  dynamic_cast<Stream&>(cascade->at("PERMEATE" + n)));
  }
}

TEST_F(CascadeTest, CounterCurrentPhysicsInsideAFlowsheet) {
  // Richer than co-current at the same number of stages.
  // clang-format off
  const Physics cases[] = {
      {.type = counterflow, .n = 2,  .permeateShare = 0.116537069141, .permeateCO2 = 0.176529001749},
      {.type = counterflow, .n = 10, .permeateShare = 0.115169518791, .permeateCO2 = 0.166125950674},
  };
  // clang-format on
  for (const Physics& p : cases) {
    SCOPED_TRACE(p.n);
    TestBed bed(p.type, Defaults().setInteger("stages", p.n), referenceFeed(), referenceSweep());
    auto& cascade = bed.model<MembraneMulti22Rtsc>();
    cascade.A = Value(10.0, "m2");
    referencePermeances(cascade);
    printed([&] { bed.fs->setup(); });
    bed.fs->calculate(0);
    EXPECT_TRUE(bed.fs->errors().empty()) << ::testing::PrintToString(bed.fs->errors());
    expectPhysics(p, cascade, bed.stream("FEED"), bed.stream("SWEEP"), bed.stream("RET"),
                  bed.stream("PERM"));
  }
}

// The Jacobian of the flowsheet that holds a 3-stage cascade against
// differences of its residuals, near the solution and moved slightly away
// from it. Near the solution every stage's outlets lie between its inlets
// and the wall, so the inlet and outlet approaches have like signs; at the
// first estimates (outlets colder than the wall, inlets warmer) they do not,
// and the mean temperature difference is a constant carrying the linear
// mean's derivatives, which steer the solver but are no derivatives of the
// value. Both inlets carry traces of every component: the residuals of a
// component absent from both feeds are not differentiable at zero flow.
void expectCascadeJacobianInsideAFlowsheet(const char* type) {
  // Inlets away from the stages' wall temperature (298.15 K): the mean
  // temperature differences stay away from their singular point.
  Gas feed = referenceFeed();
  Gas sweep = referenceSweep();
  feed.T = 330.0;
  sweep.T = 310.0;
  feed.z = {0.15, 0.001, 0.001, 0.847, 0.001};
  sweep.z = {0.001, 0.001, 0.001, 0.996, 0.001};
  TestBed bed(type, Defaults().setInteger("stages", 3), feed, sweep);
  auto& cascade = bed.model<MembraneMulti22Rtsc>();
  cascade.A = Value(10.0, "m2");
  cascade.deltaPpermeate = Value(1e4, "Pa");
  referencePermeances(cascade);
  printed([&] { bed.fs->setup(); });
  printed([&] { bed.fs->calculate(0); });
  ASSERT_TRUE(bed.fs->errors().empty()) << ::testing::PrintToString(bed.fs->errors());
  printed([&] { bed.fs->go(3, 0); });
  ObjectiveNleAd& objective = *bed.fs->objective();
  ASSERT_GT(objective.size(), 0u);
  const std::vector<double> f = jacobiancheck::expectJacobianMatchesDifferencesAt(
      objective, jacobiancheck::scaledStartMovedBy(objective, {1.0, 0.9995, 1.0005}),
      {.relativeStep = 1e-6, .stepFloor = 1e-3, .tolerance = 1e-6},
      [&](const std::vector<double>&) {
        for (const char* stage : {"GM1", "GM2", "GM3"}) {
          const auto& module = dynamic_cast<const Membrane22Rtsc&>(cascade.at(stage));
          for (std::size_t side = 0; side < 2; ++side)
            EXPECT_GT(module.inletApproach[side].value() * module.outletApproach[side].value(), 0.0)
                << stage << " side " << side;
        }
      });
  EXPECT_GT(jacobiancheck::squaredNorm(f), 1e-12); // not converged
}

TEST_F(CascadeTest, CoCurrentJacobianInsideAFlowsheet) {
  expectCascadeJacobianInsideAFlowsheet(coflow);
}

TEST_F(CascadeTest, CounterCurrentJacobianInsideAFlowsheet) {
  expectCascadeJacobianInsideAFlowsheet(counterflow);
}

} // namespace

} // namespace membranemultirtsctest
