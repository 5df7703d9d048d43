// The solution of a flowsheet: the direct step of the assignments, the
// schedule and its files, the tears the task graph suggests, and a recycle
// solved sequentially and simultaneously.

#include <cmath>
#include <filesystem>
#include <limits>

#include "SolutionTestSupport.h"
#include "vurex/flowsheet/Assignment.h"
#include "vurex/flowsheet/TaskGraph.h"
#include "vurex/units/FlashDrum.h"

namespace {

using namespace flowsheettest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Vurex::Value;

// ---- assignments -------------------------------------------------------------------------

// An assembly whose assignments are all enabled except those listed.
class Assembly : public SequentialAssembly {
 public:
  // The set holds assignment addresses, so a test can disable an assignment only after
  // makeAssignment has created it. Until then everything counts as enabled.
  bool isAssignmentEnabled(AssignmentPosition position) override {
    return disabled.count(position->get()) == 0;
  }
  void setLimit(double c) { maxRelativeStepChange_ = c; }
  void setDamping(double d) { damping_ = d; }
  std::set<const Assignment*> disabled;
};

// One direct step from lhs toward rhs, with c capping the change relative to the left side. For
// 100e3 toward 150e3 and c = 0.1 the wanted step of 50e3 is cut to 0.1 * 100e3, giving 110e3. A
// zero left side would give a cap of zero and could never move, so it takes the full step.
struct StepCase {
  const char* name;
  double lhs, rhs, c;
  double expected;
};

// clang-format off
const StepCase stepCases[] = {
    {.name = "LimitedUp",      .lhs = 100e3, .rhs = 150e3, .c = 0.1, .expected = 110e3},
    {.name = "LimitedDown",    .lhs = 100e3, .rhs = 50e3,  .c = 0.1, .expected = 90e3},
    {.name = "OneLimitsNothing", .lhs = 100e3, .rhs = 150e3, .c = 1.0, .expected = 150e3},
    {.name = "ZeroLimitsNothing", .lhs = 100e3, .rhs = 150e3, .c = 0.0, .expected = 150e3},
    {.name = "ZeroLhsNeverLimited", .lhs = 0.0, .rhs = 150e3, .c = 0.1, .expected = 150e3},
};
// clang-format on

class DirectStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(DirectStep, MovesTheLeftSideTowardTheRightSide) {
  const StepCase& c = GetParam();
  Value lhs(c.lhs, "Pa");
  Assignment assignment(lhs, Value(c.rhs, "Pa"), "P");
  // The first argument is the damping, zero here, so that only the limit c can shorten the step.
  // The assignment works on the caller's lhs, which is why the result is read from that variable.
  assignment.directstep(0.0, c.c);
  EXPECT_NEAR(lhs.value(), c.expected, 1e-9 * c.expected);
  // The value from before the step is kept, because the relative change is measured against it.
  EXPECT_DOUBLE_EQ(assignment.oldLHS.value(), c.lhs);
}

// The generator supplies readable test names; they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, DirectStep, ::testing::ValuesIn(stepCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AssignmentTest, DampingHalvesTheStepAndNaNIsStoppedOnlyByTheLimit) {
  Value x(10.0);
  Assignment damped(x, Value(20.0), "x");
  // Damping 0.5 keeps half of the old value: 10 + (1 - 0.5) * (20 - 10) = 15. The limit of 1.0
  // would allow a change of 10 and so does not interfere.
  damped.directstep(0.5, 1.0);
  EXPECT_DOUBLE_EQ(x.value(), 15.0);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  Value limited(5.0);
  Assignment a(limited, Value(nan), "a");
  // With a limit below 1 a NaN right side leaves the old value in place; with 1.0, as in the next
  // case, the NaN reaches the left side.
  a.directstep(0.0, 0.1);
  EXPECT_DOUBLE_EQ(limited.value(), 5.0);
  Value free(5.0);
  Assignment b(free, Value(nan), "b");
  b.directstep(0.0, 1.0);
  EXPECT_TRUE(std::isnan(free.value()));
}

TEST(SequentialAssemblyTest, CreatesRefreshesMeasuresAndExpands) {
  Assembly assembly;
  EXPECT_EQ(assembly.deltaseq(), 0.0);
  Value x(10.0);
  // Marked as an input first, so that the later checks show makeAssignment turning the left side
  // into an output.
  x.setInput();
  Value y(3.0);
  // The position is a cursor that each makeAssignment call moves on, so the order of the calls
  // decides which assignment is meant.
  auto position = assembly.firstAssignment();
  assembly.makeAssignment(position, x, Value(12.0), "x", "a[i] b[i] c(i)", 3,
                          Vurex::Utility::ScalingMode::noscaling, 0.0, 1.0, Value(1.0));
  assembly.makeAssignment(position, y, Value(4.0), "y", "p[i]", -2,
                          Vurex::Utility::ScalingMode::log, 1.0, 101325.0, Value(1.0));
  ASSERT_EQ(assembly.assignments().size(), 2u);
  // These references are used again after the refresh, which therefore has to update the existing
  // assignments rather than replace them.
  const Assignment& first = *assembly.assignments().front();
  const Assignment& second = *assembly.assignments().back();
  // The index replaces i only in square brackets: with 3, a[i] becomes a[3] while c(i) stays as it
  // is.
  EXPECT_EQ(first.expression, "a[3] b[3] c(i)");
  EXPECT_EQ(second.expression, "p[-2]");
  EXPECT_FALSE(x.input());
  EXPECT_TRUE(x.output());
  EXPECT_EQ(assembly.scalers().size(), 2u);
  EXPECT_DOUBLE_EQ(assembly.scalers()[0]->ymin(), 1.0);
  EXPECT_DOUBLE_EQ(assembly.scalers()[0]->ymax(), 10.0);
  EXPECT_EQ(first.delta(), 0.0); // new: oldLHS == RHS

  // Refresh: RHS 20 for x; y is disabled and keeps its left side.
  assembly.disabled.insert(&second);
  // Going back to the first assignment makes the next two calls refresh the existing pair; without
  // it they would continue behind the second one.
  position = assembly.firstAssignment();
  assembly.makeAssignment(position, x, Value(20.0), "x", "", 0,
                          Vurex::Utility::ScalingMode::noscaling, 0.0, 1.0, Value(1.0));
  assembly.makeAssignment(position, y, Value(40.0), "y", "", 0,
                          Vurex::Utility::ScalingMode::noscaling, 0.0, 1.0, Value(1.0));
  EXPECT_EQ(assembly.assignments().size(), 2u);
  // The disabled assignment takes its current left side, 3, as right side instead of the 40 passed
  // in, so the direct step leaves y alone and its delta is zero.
  EXPECT_DOUBLE_EQ(second.RHS.value(), 3.0);
  assembly.directstep();
  EXPECT_DOUBLE_EQ(x.value(), 20.0);
  EXPECT_DOUBLE_EQ(y.value(), 3.0);
  // The change is divided by the mean magnitude plus 1: |20 - 10| / ((10 + 20) / 2 + 1) = 10 / 16.
  // The added 1 keeps the quotient finite when both sides are zero.
  EXPECT_DOUBLE_EQ(first.delta(), 10.0 / 16.0);
  EXPECT_DOUBLE_EQ(second.delta(), 0.0);
  EXPECT_DOUBLE_EQ(assembly.deltaseq(), 0.625);
}

TEST(SequentialAssemblyTest, CutPairsReplaceAndIgnoreUnknownTags) {
  Assembly assembly;
  // Made-up addresses serve as identities only, so the assembly must store them without
  // dereferencing or deleting them.
  auto* a = reinterpret_cast<Stream*>(0x10);
  auto* b = reinterpret_cast<Stream*>(0x20);
  assembly.addCutPair("S", a, a);
  assembly.addCutPair("S", b, a);
  EXPECT_EQ(assembly.cuts().at("S")->out(), b);
  assembly.removeCutPair("unknown");
  EXPECT_EQ(assembly.cuts().size(), 1u);
}

// ---- flowsheets --------------------------------------------------------------------------

class SolutionTest : public SolutionFixture<TestFlowSheet> {
 protected:
  // The flowsheet is built after the base set-up, inside the fixture's temporary directory, where
  // the schedule files then land.
  void SetUp() override {
    FlowsheetTest::SetUp();
    fs = makeRoot("TestFlowSheet", Defaults("FS", "test flowsheet"));
  }
};

TEST_F(SolutionTest, ChainIsScheduledByLevelAndWritesItsFiles) {
  for (const char* tag : {"A", "B"})
    fs->addUnit("Mixer", Defaults(tag, "mixer"));
  addStream("F", "source", "A");
  addStream("S", "A", "B");
  addStream("P", "B", "sink");
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  tasks.doSchedule(0, 1, *fs);
  ASSERT_EQ(tasks.taskLists().size(), 1u);
  const auto& unit = [&](const char* tag) -> VertexBase& {
    return dynamic_cast<VertexBase&>(fs->at(tag));
  };
  // Levels count the units still to follow, so the sink has 0. Each unit takes one time unit, and
  // with a single task list they run back to back: starts 0 to 3 and a span of 4, equal to the
  // total cost.
  EXPECT_EQ(unit("source").level(), 3);
  EXPECT_EQ(unit("A").level(), 2);
  EXPECT_EQ(unit("B").level(), 1);
  EXPECT_EQ(unit("sink").level(), 0);
  EXPECT_DOUBLE_EQ(unit("source").start(), 0.0);
  EXPECT_DOUBLE_EQ(unit("A").start(), 1.0);
  EXPECT_DOUBLE_EQ(unit("B").start(), 2.0);
  EXPECT_DOUBLE_EQ(unit("sink").start(), 3.0);
  EXPECT_DOUBLE_EQ(tasks.makeSpan(), 4.0);
  EXPECT_DOUBLE_EQ(tasks.totalCost(), 4.0);
  // The whole text is compared, so node order matters too: source and sink, which this test does
  // not add itself, come before A and B.
  EXPECT_EQ(readText("start4.dot"),
            "digraph Q {\n  rankdir = TB;\n"
            "  \"source\" [style=filled,color=lightgray];\n"
            "  \"sink\" [style=filled,color=lightgray];\n"
            "  \"A\" [style=filled,color=lightgray];\n"
            "  \"B\" [style=filled,color=lightgray];\n"
            "  \"source\" -> \"A\";\n  \"A\" -> \"B\";\n  \"B\" -> \"sink\";\n}\n");
  const std::string svg = readText("tasks4.svg");
  // Four boxes of height 15 and a margin of 10 at each end make 80; a width of 20 with the same
  // margins makes 40.
  EXPECT_THAT(svg, HasSubstr("width=\"40\" height=\"80\""));
  EXPECT_THAT(svg, HasSubstr("<rect width=\"20\" height=\"15\" x=\"10\" y=\"55\""));
  EXPECT_THAT(svg, HasSubstr("     height=\"0\"\n     x=\"10\"\n     y=\"70\""));
  // Checks that the whole file is well-formed XML. The xmllint program must be on the path, since
  // a failed start also gives a nonzero result.
  EXPECT_EQ(std::system("xmllint --noout tasks4.svg"), 0);
  const std::filesystem::path plain = "plain.dot";
  // The qualified call selects the Graph version of printDot, whose output must match the
  // cpMisf.dot written during scheduling.
  tasks.Graph::printDot(plain.string(), 0);
  EXPECT_EQ(readText("cpMisf.dot"), readText(plain));
}

TEST_F(SolutionTest, TwoUnitRecycleTearsTheStreamBackToTheEarlierUnit) {
  fs->addUnit("Mixer", Defaults("A", "mixer"));
  fs->addUnit("Divider", Defaults("B", "divider").setInteger("nOutlets", 2));
  addStream("X", "A", "B");
  addStream("Y", "B", "A");
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  std::vector<EdgeBase*> chosen;
  testing::internal::CaptureStdout();
  tasks.makeDag_(tasks.adjacency(), chosen);
  // The captured output is fetched before the first ASSERT, which would otherwise leave the test
  // with the capture still running.
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0]->tag(), "Y");
  // Both streams weigh 1, so weight cannot decide between them; the one chosen leads back to A,
  // the unit added first.
  EXPECT_EQ(dynamic_cast<EdgeBase&>(fs->at("X")).weight(), 1);
  EXPECT_EQ(dynamic_cast<EdgeBase&>(fs->at("Y")).weight(), 1);
  EXPECT_THAT(out, HasSubstr("Vertex weights:"));
}

TEST_F(SolutionTest, RecycleConvergesSequentiallyThenSimultaneously) {
  buildRecycle();
  const double feedFlow = molarFlow("F");
  fs->calculate(0);
  EXPECT_THAT(fs->errors(), ElementsAre());
  // R is 0.4 of S and S = F + R, hence S = F / 0.6 and R = 0.4 / 0.6 = 2/3 of F. P = 0.6 * S then
  // returns the whole feed.
  EXPECT_NEAR(molarFlow("R") / feedFlow, 2.0 / 3.0, 1e-8);
  EXPECT_NEAR(molarFlow("P") / feedFlow, 1.0, 1e-8);
  for (const char* unit : {"M", "D"})
    EXPECT_THAT(dynamic_cast<Model&>(fs->at(unit)).warnings(), ElementsAre()) << unit;
  EXPECT_GE(fs->NITER.value(), 0);
  // assignments of pressure, enthalpy and the five component flows
  EXPECT_EQ(fs->assignments().size(), 7u);
  EXPECT_EQ(fs->assignments().front()->tag, "Pressure for stream Rbis");
  EXPECT_EQ(fs->enableAssignment.size(), 7u);
}

// The units of a simultaneous solve only write residuals in its passes: each
// judges its second law at the answer. A drum raising a gas from 1 to 5 bar
// at its enthalpy (-R ln 5 per kmol) warns once, the drum before it that
// only heats the gas does not.
TEST_F(SolutionTest, UnitsJudgeTheirSecondLawAtTheSimultaneousAnswer) {
  fs->addUnit("FlashDrum", Defaults("HEAT", "heater"));
  fs->addUnit("FlashDrum", Defaults("RAISE", "drum raising the pressure"));
  addStream("F", "source", "HEAT");
  addStream("S", "HEAT", "RAISE");
  addStream("P", "RAISE", "sink");
  feed(stream("F"), dryGas(), 1.0, 300.0, 1e5);
  auto& heater = dynamic_cast<FlashDrum&>(fs->at("HEAT"));
  // Pressure and temperature are fixed: the gas stays at the feed's 1 bar and is heated from 300
  // to 350 K, so its entropy rises.
  heater.option = std::string("PT");
  heater.P = Value(1e5, "Pa");
  heater.T = Value(350.0, "K");
  auto& raise = dynamic_cast<FlashDrum&>(fs->at("RAISE"));
  raise.option = std::string("PH");
  raise.P = Value(5e5, "Pa");
  // With zero duty the enthalpy stays constant while the pressure rises fivefold, an entropy
  // change of about -13.4 kJ/(kmol K) for an ideal gas.
  raise.duty = Value(0.0, "W");
  fs->setup();
  fs->calculate(0);
  ASSERT_THAT(fs->errors(), ElementsAre());
  ASSERT_GE(fs->NITER.value(), 0);
  // Keeps only the second-law warnings, so that other warnings of a unit cannot upset the counts.
  const auto secondLaw = [](const Model& unit) {
    std::vector<std::string> found;
    for (const std::string& w : unit.warnings())
      if (w.find("negative entropy generation") != std::string::npos) found.push_back(w);
    return found;
  };
  EXPECT_THAT(secondLaw(heater), ElementsAre());
  const std::vector<std::string> found = secondLaw(raise);
  // Exactly one warning is expected, however many passes evaluated the unit; the ASSERT also
  // protects the front() below from an empty list.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_THAT(found.front(), HasSubstr("a gas's pressure raised without work"));
}

} // namespace
