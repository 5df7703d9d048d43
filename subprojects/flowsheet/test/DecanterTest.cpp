// The decanter: its units, streams, ports and limits, the drawing side of
// its ports, the settings of setup on short and long component lists, the
// water-content assignment, its trace lines and a converged decanter.

#include "CompositeUnitTestSupport.h"

#include "../../persistency/test/RecordingStore.h"
#include "vurex/flowsheet/Decanter.h"

namespace {

using namespace compositetest;
using unittest::mdotOf;

const std::string streamType = "StreamIdealLiquidVapor";

// Tests of a decanter on its own build it with make(); the tests that need streams on its outer
// ports put it into a Host instead.
class DecanterTest : public CompositeUnitTest {
 protected:
  // The tag "D" given here is the one the trace tests look for in "Entered for D".
  static std::unique_ptr<Decanter> make() {
    return makeRoot<Decanter>("Decanter", Defaults("D", "decanter"));
  }
  // Pairs each tag with its child's type, so that comparing two flowsheets also notices a child
  // that kept its tag but came back as another type.
  static std::vector<std::string> childrenOf(const FlowSheet& flowsheet) {
    std::vector<std::string> tags;
    for (const auto& [tag, child] : flowsheet.children())
      tags.push_back(tag + " " + child->type());
    return tags;
  }
  static std::vector<std::string> tagsOf(const FlowSheet& flowsheet) {
    std::vector<std::string> tags;
    for (const auto& [tag, child] : flowsheet.children())
      tags.push_back(tag);
    return tags;
  }
};

TEST_F(DecanterTest, UnitsStreamsAndPorts) {
  Host host("Decanter", Defaults());
  auto& decanter = host.unit<Decanter>();
  // The vectors are compared element by element, so the order counts too: tags sort by character
  // code, with "L1" before "L12" before "L2" and the lower-case tags last.
  const std::vector<std::string> expected{"DRUM", "F", "L1",   "L12",   "L2",
                                          "SEP",  "V", "sink", "source"};
  EXPECT_EQ(tagsOf(decanter), expected);
  EXPECT_EQ(decanter.at("DRUM").type(), "FlashDegasser");
  EXPECT_EQ(decanter.at("SEP").type(), "Separator");
  // The vapour is a one-phase stream, the liquids two-phase ones.
  EXPECT_EQ(decanter.at("V").type(), "StreamOne");
  for (const char* liquid : {"F", "L12", "L1", "L2"})
    EXPECT_EQ(decanter.at(liquid).type(), "StreamVlT") << liquid;
  EXPECT_EQ(decanter.I("SEP.nOutlets"), 2);
  EXPECT_EQ(decanter.at("DRUM").S("embeddedTypeStream"), "StreamIdealLiquidVapor");
  struct Row {
    std::string port;
    std::string inner; // the decanter's own stream on that port
    std::string from;  // its unit and port inside the decanter
    std::string to;
  };
  // clang-format off
  const Row rows[] = {
      {.port = "in1",  .inner = "F",   .from = "source out1", .to = "DRUM in1"},
      {.port = "out1", .inner = "V",   .from = "DRUM out1",   .to = "sink in1"},
      {.port = "out2", .inner = "L1",  .from = "SEP out1",    .to = "sink in2"},
      {.port = "out3", .inner = "L2",  .from = "SEP out2",    .to = "sink in3"},
      {.port = "",     .inner = "L12", .from = "DRUM out2",   .to = "SEP in1"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.inner);
    const Object& inner = decanter.at(row.inner);
    EXPECT_EQ(inner.S("fromTAG") + " " + inner.S("fromPort"), row.from);
    EXPECT_EQ(inner.S("toTAG") + " " + inner.S("toPort"), row.to);
    // L12 runs from the drum to the separator and never leaves the decanter, so it has no outer
    // stream to attach.
    if (row.port.empty()) continue;
    const std::string outer = "X" + row.port;
    if (row.port == "in1")
      host.feedInto(streamType, outer, row.port);
    else
      host.productOf(streamType, outer, row.port);
    // Seen from outside, a port must name the host's stream: "in1" gives "Xin1", not the inner
    // stream "F".
    EXPECT_EQ(decanter.edgeFromPort(row.port), outer);
  }
  // The limits hold two inlets: a third is refused.
  host.feedInto(streamType, "X2", "in");
  // Xin1 from the loop and X2 have taken both places, so X3 is the first to exceed the limit.
  const std::string thirdFeed = messageOf([&] { host.feedInto(streamType, "X3", "in"); });
  EXPECT_THAT(thirdFeed, ::testing::HasSubstr("Connectivity::attach"));
}

TEST_F(DecanterTest, LimitsAndChildrenSurviveAStore) {
  auto decanter = make();
  EXPECT_EQ(decanter->maxNIn.value(), 2);
  EXPECT_EQ(decanter->maxNOut.value(), 6);
  EXPECT_EQ(decanter->constraints.value().substr(0, 1), "R");
  decanter->maxNOut = 7; // a stored limit, not the constructor's
  decanter->xH2O.set(0.03, "");
  RecordingStore store;
  store.firstFreeId = 1000;
  const int id = decanter->insert(store);
  const std::unique_ptr<Node> node =
      NodeFactory::create("Decanter", Defaults(), id, &store, nullptr, nullptr);
  // The cast to a reference throws if the factory built anything but a Decanter, so the lines
  // below can rely on the type.
  auto& restored = dynamic_cast<Decanter&>(*node);
  EXPECT_EQ(childrenOf(restored), childrenOf(*decanter)) << "no child made twice";
  EXPECT_EQ(restored.maxNIn.value(), 2);
  EXPECT_EQ(restored.maxNOut.value(), 7);
  EXPECT_DOUBLE_EQ(restored.xH2O.value(), 0.03);
  // The addresses are compared, not the values: a lookup by name must reach the member itself, or
  // a target set through one would not be seen through the other.
  EXPECT_EQ(&restored.Q("xH2O"), &restored.xH2O);
}

TEST_F(DecanterTest, WaterTargetDefaultsToOnePercent) {
  auto decanter = make();
  EXPECT_EQ(decanter->type(), "Decanter");
  EXPECT_DOUBLE_EQ(decanter->Q("xH2O").value(), 0.01);
  EXPECT_EQ(decanter->xH2O.unitString(), "");
}

// Only out1, out2 and out3 have a side of their own and the other ports listed fall to the west.
// The row "out10" guards against matching by prefix, which would draw it in the north like out1.
TEST_F(DecanterTest, PortsAreDrawnOnTheirSides) {
  auto decanter = make();
  struct Row {
    std::string port;
    VertexBase::Location side;
  };
  // clang-format off
  const Row rows[] = {
      {.port = "out1", .side = VertexBase::north},
      {.port = "out2", .side = VertexBase::east},
      {.port = "out3", .side = VertexBase::south},
      {.port = "in1",  .side = VertexBase::west},
      {.port = "out4", .side = VertexBase::west},
      {.port = "out",  .side = VertexBase::west},
      {.port = "out10", .side = VertexBase::west},
  };
  // clang-format on
  for (const Row& row : rows)
    EXPECT_EQ(decanter->locationFromPort(row.port), row.side) << row.port;
}

// The component list is left as the fixture provides it. It is too short for the splits that setup
// fixes by position, so setup throws part of the way through, and the test pins down what has been
// done by then.
TEST_F(DecanterTest, SetupOnTheKernelListStopsAtTheSixthSplit) {
  auto decanter = make();
  // Starts from another option, so that finding "DH" afterwards proves that setup wrote it before
  // it failed.
  decanter->S("DRUM.option") = "PT";
  // At this verbosity a completed setup prints "FlowSheet::setup", as the nine-component test
  // shows. Its absence here therefore means that the base class's setup was not reached.
  globalVerbosity = 3;
  std::string message;
  // messageOf sits inside printed, so the exception is caught before it can leave the capture, and
  // both the message and the trace are kept.
  const std::string trace = printed([&] { message = messageOf([&] { decanter->setup(); }); });
  EXPECT_THAT(message, ::testing::HasSubstr("non-existant tag "));
  EXPECT_THAT(message, ::testing::HasSubstr("outSplit"));
  EXPECT_THAT(message, ::testing::HasSubstr("Called from function: Decanter::setup"));
  EXPECT_EQ(trace.find("FlowSheet::setup"), std::string::npos) << trace;
  // The settings made before the missing split stay.
  EXPECT_EQ(decanter->S("DRUM.option"), "DH");
  EXPECT_EQ(decanter->S("SEP.option"), "D");
  EXPECT_TRUE(decanter->Q("DRUM.duty").input());
  const double splits[] = {0.2, 0.5, 0.5, 1.0, 0.8};
  // Indices 0 to 4 are the five splits made before the failure; index 5 is the one that is
  // missing.
  for (int j = 0; j < 5; ++j) {
    EXPECT_DOUBLE_EQ(decanter->Q("SEP.outSplit", 0, j).value(), splits[j]) << j;
    EXPECT_TRUE(decanter->Q("SEP.outSplit", 0, j).input()) << j;
  }
}

TEST_F(DecanterTest, SetupOnNineComponentsFixesEverySplitAndTheUnits) {
  useComponents(nineComponents());
  auto decanter = make();
  globalVerbosity = 3;
  const std::string trace = printed([&] { withoutError([&] { decanter->setup(); }); });
  EXPECT_THAT(trace, ::testing::HasSubstr("FlowSheet::setup"));
  // The first five values are those of the short-list test; the last four are reached only when
  // the list is long enough.
  const double splits[] = {0.2, 0.5, 0.5, 1.0, 0.8, 0.5, 1.0, 1.0, 1.0};
  for (int j = 0; j < 9; ++j) {
    SCOPED_TRACE(j);
    EXPECT_DOUBLE_EQ(decanter->Q("SEP.outSplit", 0, j).value(), splits[j]);
    EXPECT_TRUE(decanter->Q("SEP.outSplit", 0, j).input());
  }
  struct Row {
    std::string path;
    double value;
  };
  // clang-format off
  const Row inputs[] = {
      {.path = "DRUM.deltaP", .value = 0.0},
      {.path = "DRUM.duty",   .value = 0.0},
      {.path = "SEP.deltaP",  .value = 0.0},
  };
  // clang-format on
  for (const Row& row : inputs) {
    EXPECT_DOUBLE_EQ(decanter->Q(row.path).value(), row.value) << row.path;
    // A value of 0 alone would not show that the quantity is fixed; the input flag does.
    EXPECT_TRUE(decanter->Q(row.path).input()) << row.path;
  }
  EXPECT_EQ(decanter->S("DRUM.option"), "DH");
  EXPECT_EQ(decanter->S("SEP.option"), "D");
}

// The assignment on a set-up decanter whose light liquid holds the water
// fraction `x`: its right-hand side scales the present split by xH2O / x.
struct WaterRow {
  const char* name;
  double x;         // water fraction of L1
  // With water present the factor is 0.01 / x. At x = 0 that ratio does not exist, and the factor
  // of 1 says that the split is kept as it is.
  double rhsFactor; // right-hand side / present split
  bool warned;      // "no water in light liquid phase"
};

TEST_F(DecanterTest, WaterAssignmentScalesTheSplitByTheWaterRatio) {
  // clang-format off
  const WaterRow rows[] = {
      {.name = "on target",     .x = 0.01,  .rhsFactor = 1.0, .warned = false},
      {.name = "twice target",  .x = 0.02,  .rhsFactor = 0.5, .warned = false},
      {.name = "half target",   .x = 0.005, .rhsFactor = 2.0, .warned = false},
      {.name = "no water",      .x = 0.0,   .rhsFactor = 1.0, .warned = true},
  };
  // clang-format on
  useComponents(nineComponents());
  // Each row gets a new decanter, so the single assignment and the count of warnings belong to
  // that row alone.
  for (const WaterRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto decanter = make();
    withoutError([&] { decanter->setup(); });
    // Held by reference because the assignment must point at this very object, which the address
    // check below confirms.
    Value& split = decanter->Q("SEP.outSplit", 0, "H2O");
    // Set after setup, which would overwrite it. The value 0.4 is none of the splits setup gives,
    // so a right-hand side built on a setup value would be noticed.
    split = Value(0.4);
    decanter->Q("L1:Tphase.x", "H2O") = Value(row.x);
    const std::string trace = printed([&] {
      auto position = decanter->firstAssignment();
      withoutError([&] { decanter->makeUserEquations(position); });
      EXPECT_EQ(position, decanter->assignments().end());
    });
    // Fatal, because front() on an empty list is undefined.
    ASSERT_EQ(decanter->assignments().size(), 1u);
    const Assignment& a = *decanter->assignments().front();
    EXPECT_EQ(&a.LHSP, &split);
    // For "twice target" the formula gives 0.4 * (1 + (0.01 - 0.02) / 0.02) = 0.2, and for "half
    // target" 0.4 * (1 + (0.01 - 0.005) / 0.005) = 0.8.
    EXPECT_NEAR(a.RHS.value(), 0.4 * row.rhsFactor, 1e-14);
    EXPECT_EQ(a.tag, "water content of organic phase");
    // The text is the same for every row, also for "no water", where the right-hand side is not
    // the value of this formula.
    EXPECT_EQ(a.expression, "Q(\"SEP.outSplit\", 0, \"H2O\") * (One + (xH2O - "
                            "(Q(\"L1:Tphase.x\", \"H2O\"))) / (Q(\"L1:Tphase.x\", \"H2O\")))");
    const Scaler& scaler = *decanter->scalers().front();
    EXPECT_EQ(scaler.mode(), Scaler::Mode::arctangent);
    // The bounds are those of a split fraction. The ratio has no such bound: a split of 0.4 at x =
    // 0.001 would give a right-hand side of 4.
    EXPECT_EQ(scaler.xmin(), 0.0);
    EXPECT_EQ(scaler.xmax(), 1.0);
    // Setup fixes the split as an input; once the assignment determines it, it has to count as an
    // output instead.
    EXPECT_TRUE(split.output());
    EXPECT_FALSE(split.input());
    const std::vector<std::string> warnings = decanter->warnings();
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), "no water in light liquid phase"),
              row.warned ? 1 : 0);
    // The entry, value and closing lines print at the default verbosity.
    EXPECT_THAT(trace, ::testing::HasSubstr("Decanter::makeUserEquations"));
    EXPECT_THAT(trace, ::testing::HasSubstr("Entered for D"));
    EXPECT_THAT(trace, ::testing::HasSubstr("SEP.outSplit[0][H2O] = "));
    // The trace writes the path with a dot after the stream's tag, while the lookup above uses a
    // colon.
    EXPECT_THAT(trace, ::testing::HasSubstr("L1.Tphase.x[H2O] = "));
    EXPECT_THAT(trace, ::testing::HasSubstr("Done"));
  }
}

TEST_F(DecanterTest, AssignmentIsRefreshedNotDuplicated) {
  useComponents(nineComponents());
  auto decanter = make();
  withoutError([&] { decanter->setup(); });
  decanter->Q("SEP.outSplit", 0, "H2O") = Value(0.3);
  decanter->Q("L1:Tphase.x", "H2O") = Value(0.03);
  for (int pass = 0; pass < 3; ++pass) {
    // Every pass starts again at the first assignment, so the one made by the first pass is met
    // again and updated.
    auto position = decanter->firstAssignment();
    withoutError([&] { decanter->makeSequentialAssembly(position); });
  }
  ASSERT_EQ(decanter->assignments().size(), 1u);
  // 0.3 * 0.01 / 0.03 = 0.1 after all three passes. Had each pass scaled the result of the one
  // before, the second would already give 0.033.
  EXPECT_NEAR(decanter->assignments().front()->RHS.value(), 0.1, 1e-14);
  EXPECT_DOUBLE_EQ(decanter->assignments().front()->weight.value(), 1.0);
}

TEST_F(DecanterTest, SetupTracePrintsAtTheDefaultVerbosity) {
  useComponents(nineComponents());
  auto decanter = make();
  const std::string trace = printed([&] { withoutError([&] { decanter->setup(); }); });
  EXPECT_THAT(trace, ::testing::HasSubstr("Decanter::setup"));
  EXPECT_THAT(trace, ::testing::HasSubstr("Entered for D"));
  EXPECT_THAT(trace, ::testing::HasSubstr("Done"));
  EXPECT_EQ(trace.find("Decanter::Decanter"), std::string::npos) << "construction stays quiet";
}

TEST_F(DecanterTest, AListWithoutWaterFailsInTheAssignment) {
  // Still nine components, with C3H8 but no H2O. Setup goes by position and succeeds; the
  // assignment looks water up by name and fails.
  useComponents({"CO2", "CH4", "N2", "O2", "CO", "NH3", "H2", "C2H6", "C3H8"});
  auto decanter = make();
  withoutError([&] { decanter->setup(); });
  const std::string message = messageOf([&] {
    auto position = decanter->firstAssignment();
    decanter->makeUserEquations(position);
  });
  EXPECT_THAT(message, ::testing::HasSubstr("Non-existing component error: Component H2O not "
                                            "found in component list"));
  EXPECT_THAT(message, ::testing::HasSubstr("Called from function: Decanter::makeUserEquations"));
}

// A two-phase feed of the nine components into a decanter inside a host:
// the solution brings the light liquid to the wanted water fraction and
// keeps every component's flow.
TEST_F(DecanterTest, ConvergedDecanterHoldsTheWaterTargetAndTheComponentFlows) {
  useComponents(nineComponents());
  // clang-format off
  const std::vector<double> z = fractionsOf({
      {"CO2", 0.15}, {"CH4", 0.05}, {"H2O", 0.30}, {"N2", 0.05}, {"O2", 0.02},
      {"CO", 0.05}, {"NH3", 0.10}, {"H2", 0.03}, {"C2H6", 0.25}});
  // clang-format on
  Host host("Decanter", Defaults());
  Stream& in = host.feedInto(streamType, "IN", "in1");
  Stream& vapour = host.productOf("StreamVapor", "VAP", "out1");
  Stream& light = host.productOf(streamType, "LIGHT", "out2");
  Stream& heavy = host.productOf(streamType, "HEAVY", "out3");
  feed(in, z, 2.0, 260.0, 30e5);
  auto& decanter = host.unit<Decanter>();
  // Differs from the default of 0.01 and is set before the host's setup, so the result also shows
  // that setup leaves a chosen target alone.
  decanter.xH2O.set(0.05, "");
  withoutError([&] {
    host.fs->setup();
    // Each pass of the host runs the decanter's own few iterations; a pass
    // that ends short of convergence is the start of the next (through go,
    // a failed calculation would give the numbers back).
    for (int pass = 0; pass < 10; ++pass) {
      host.fs->evaluate(1, 0);
      // Stops at the first converged pass. If none of the ten converges, the loop just ends and
      // the comparison of seqErr with seqTol below fails.
      if (decanter.seqErr.value() < decanter.seqTol.value()) break;
    }
  });
  EXPECT_TRUE(decanter.errors().empty()) << ::testing::PrintToString(decanter.errors());
  EXPECT_LT(decanter.seqErr.value(), decanter.seqTol.value());
  // The water fraction checked below would mean nothing for a stream without flow.
  ASSERT_GT(mdotOf(light), 0.0);
  ASSERT_GT(mdotOf(vapour), 0.0) << "the drum releases vapour";
  // The target is met by iteration, hence only to the solver's tolerance. It is checked on the
  // host's stream and on the inner L1, which have to agree.
  EXPECT_NEAR(light.Q("Tphase.x", "H2O").value(), 0.05, decanter.seqTol.value());
  EXPECT_NEAR(decanter.Q("L1:Tphase.x", "H2O").value(), 0.05, decanter.seqTol.value());
  for (int j = 0; j < NCOMPONENTS; ++j) {
    SCOPED_TRACE(components[j]->name());
    const auto flow = [j](Stream& s) { return s.totalPhase()->flow(j).value(); };
    // The balance is held far tighter than the water target: a flow of 0.3 may be off by about
    // 3e-10. The small absolute term keeps the limit above zero for a component with no flow.
    EXPECT_NEAR(flow(in), flow(vapour) + flow(light) + flow(heavy), 1e-9 * flow(in) + 1e-15);
  }
}

} // namespace
