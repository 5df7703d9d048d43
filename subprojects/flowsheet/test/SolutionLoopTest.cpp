// The sequential loop's stopping rules and errors, the solution modes, the
// trace lines of a calculation, and the residuals and Jacobian of the
// simultaneous solution.

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "SolutionTestSupport.h"
#include "vurex/components/PureComponents.h"
#include "vurex/core/IterationHistory.h"
#include "vurex/core/JacobianMatrix.h"
#include "vurex/core/LockTable.h"
#include "vurex/flowsheet/TaskGraph.h"
#include "vurex/phases/ActivityParameters.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/JacobianCheck.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace solutionlooptest {

namespace {

using namespace flowsheettest;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using Vurex::Value;

const double nan = std::numeric_limits<double>::quiet_NaN();
const std::string maximumReached =
    "flowsheet sequential convergence failure: maximum iterations reached;";
const std::string nonDecreasing =
    "flowsheet sequential convergence failure: non decreasing residues;";
const std::string nanResidue = "flowsheet sequential convergence failure: NaN residue;";

// The first line of `text` that holds `part` ("" when none).
std::string lineWith(const std::string& text, const std::string& part) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) return line;
  return "";
}

// `head`, then `count` times `repeated`, then `tail`.
std::vector<double> script(std::vector<double> head, std::size_t count, double repeated,
                           const std::vector<double>& tail) {
  head.insert(head.end(), count, repeated);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class SolutionLoopTest : public SolutionFixture<ScriptedFlowSheet> {
 protected:
  void SetUp() override {
    FlowsheetTest::SetUp();
    registerScriptedFlowSheet();
    fs = makeRoot<ScriptedFlowSheet>("ScriptedFlowSheet", Defaults("FS", "scripted flowsheet"));
  }
  // F: source -> A -> P: sink.
  // A two-phase feed keeps every vapour fraction inside its admissible range,
  // away from the kink of an all-vapour flash, for the differences.
  void feedTwoPhase() { feed(stream("F"), wetGas(), 1.0, 330.0, 5e5); }
  void buildChain() {
    fs->addUnit("Mixer", Defaults("A", "mixer"));
    addStream("F", "source", "A");
    addStream("P", "A", "sink");
    feed(stream("F"), dryGas(), 1.0, 300.0, 2e5);
    fs->setup();
  }
};

// ---- stopping rules of the sequential loop ---------------------------------------------

struct StopCase {
  const char* name;
  int passLimit;
  std::vector<double> errors; // the error of each pass; the last repeats
  std::size_t passes;
  int niter;
  std::vector<std::string> recorded;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

// The first ratio compares with the 1e-6 a new flowsheet starts from, so it
// is always slow; the halving second error resets the run.
// clang-format off
const StopCase stopCases[] = {
    {.name = "ConvergesAtIndexFour", .passLimit = 5, .errors = {0.5, 0.4, 0.3, 0.2, 1e-7},
     .passes = 5, .niter = 4, .recorded = {}},
    {.name = "DefaultLimitIsFive", .passLimit = 5, .errors = {0.5, 0.4, 0.3, 0.2, 0.1, 0.05},
     .passes = 5, .niter = 5, .recorded = {maximumReached}},
    {.name = "TenAllowsTenPasses", .passLimit = 10, .errors = script({0.5}, 12, 0.1, {}),
     .passes = 10, .niter = 10, .recorded = {maximumReached}},
    {.name = "ThreeStillAllowsFive", .passLimit = 3, .errors = script({0.5}, 12, 0.1, {}),
     .passes = 5, .niter = 5, .recorded = {maximumReached}},
    {.name = "ElevenSlowRatiosStop", .passLimit = 50, .errors = script({0.5, 0.25}, 11, 0.25, {1e-7}),
     .passes = 13, .niter = 12, .recorded = {nonDecreasing}},
    {.name = "TenSlowRatiosDoNot", .passLimit = 50, .errors = script({0.5, 0.25}, 10, 0.25, {0.05, 1e-7}),
     .passes = 14, .niter = 13, .recorded = {}},
    {.name = "NaNStops", .passLimit = 50, .errors = {0.5, 0.25, nan},
     .passes = 3, .niter = 2, .recorded = {nanResidue}},
};
// clang-format on

class SequentialStop : public SolutionLoopTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SequentialStop, StopsWhereTheRulesSayAndRecordsWhy) {
  const StopCase& c = GetParam();
  fs->passLimit = c.passLimit;
  fs->simultaneous = false;
  fs->script = c.errors;
  buildChain();
  const std::string out = printed([&] { fs->calculate(0); });
  EXPECT_EQ(fs->passes, c.passes);
  EXPECT_EQ(fs->NITER.value(), c.niter);
  EXPECT_THAT(fs->errors(), ElementsAreArray(c.recorded));
  // one iteration line per pass at the default verbosity
  EXPECT_EQ(occurrences(out, "FlowSheet::solveSequentially_ * = Iter = "), c.passes);
  EXPECT_THAT(out, HasSubstr("FlowSheet::solveSequentially_ * = Iter = 0 Error = "));
  EXPECT_THAT(out, Not(HasSubstr("simultaneous")));
}

INSTANTIATE_TEST_SUITE_P(Cases, SequentialStop, ::testing::ValuesIn(stopCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- solution modes --------------------------------------------------------------------

TEST_F(SolutionLoopTest, ModesOfAFlowsheetWithoutSimultaneousSolution) {
  fs->simultaneous = false;
  fs->script = {0.5, 0.25, 1e-7};
  buildChain();
  EXPECT_THAT(messageOf([&] { fs->evaluate(2, 0); }),
              AllOf(HasSubstr("Simultaneous mode not supported"),
                    HasSubstr("FlowSheet::solveSimultaneously_")));
  EXPECT_EQ(fs->passes, 0u);
  const std::string out = printed([&] { fs->go(0, 0); });
  EXPECT_EQ(fs->passes, 3u);
  EXPECT_EQ(fs->NITER.value(), 2);
  EXPECT_EQ(occurrences(out, " Iter = "), 3u);
}

TEST_F(SolutionLoopTest, UnknownModeIsAnEnumerationError) {
  buildChain();
  bool caught = false;
  try {
    fs->evaluate(5, 0);
  } catch (const ErrorSmartEnum& e) {
    caught = true;
    EXPECT_THAT(e.message(), AllOf(HasSubstr("Solution mode "), HasSubstr("5")));
  }
  EXPECT_TRUE(caught);
}

TEST_F(SolutionLoopTest, FirstCalculateRunsBothSolutionsTheSecondOnlyTheSimultaneous) {
  buildRecycle();
  const std::string first = printed([&] { fs->calculate(0); });
  EXPECT_THAT(fs->errors(), ElementsAre());
  const auto starting = first.find("FlowSheet::calculate * Starting sequential pre-computation");
  const auto iteration = first.find("FlowSheet::solveSequentially_ * = Iter = 0 Error = ");
  const auto switching = first.find("FlowSheet::calculate * Switch to simultaneous computation");
  ASSERT_NE(starting, std::string::npos);
  ASSERT_NE(iteration, std::string::npos);
  ASSERT_NE(switching, std::string::npos);
  EXPECT_LT(starting, iteration);
  EXPECT_LT(iteration, switching);
  EXPECT_GE(fs->NITER.value(), 0);

  const std::string second = printed([&] { fs->calculate(0); });
  EXPECT_THAT(second, Not(HasSubstr("Starting sequential pre-computation")));
  EXPECT_THAT(second, Not(HasSubstr("Switch to simultaneous computation")));
  EXPECT_THAT(second, Not(HasSubstr(" Iter = ")));
  EXPECT_THAT(fs->errors(), ElementsAre());
  EXPECT_NEAR(molarFlow("R") / molarFlow("F"), 2.0 / 3.0, 1e-8);
}

// The verdict of the simultaneous solve follows its residuals at the final
// point: a converged recycle records neither an error nor a warning; one
// whose solve may not iterate records the failure with its largest
// residual and the equation it belongs to.
TEST_F(SolutionLoopTest, SimultaneousVerdictFollowsTheFinalResiduals) {
  struct Row {
    const char* name;
    int iterationLimit;
    bool converged;
  };
  const Row rows[] = {{.name = "converged", .iterationLimit = 200, .converged = true},
                      {.name = "no iteration allowed", .iterationLimit = 0, .converged = false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs = makeRoot<ScriptedFlowSheet>("ScriptedFlowSheet", Defaults("FS", "scripted flowsheet"));
    fs->iterationLimit = row.iterationLimit;
    buildRecycle();
    const std::string out = printed([&] { fs->calculate(0); });
    EXPECT_THAT(fs->warnings(), ElementsAre());
    // The trace line says what happened, and a failure never that it
    // converged.
    const std::string solve =
        lineWith(out, "FlowSheet::solveSimultaneously_ * Simultaneous solve ");
    EXPECT_THAT(solve, HasSubstr(row.converged ? "Simultaneous solve converged after "
                                               : "Simultaneous solve failed after "));
    EXPECT_THAT(solve, HasSubstr("; largest scaled residual "));
    if (row.converged) {
      EXPECT_THAT(fs->errors(), ElementsAre());
      continue;
    }
    EXPECT_THAT(solve, Not(HasSubstr("converged")));
    ASSERT_EQ(fs->errors().size(), 1u);
    const std::string& error = fs->errors().front();
    const std::string head = "simultaneous convergence failure; largest residual ";
    ASSERT_EQ(error.rfind(head, 0), 0u) << error;
    const std::size_t at = error.find(" at ", head.size());
    ASSERT_NE(at, std::string::npos) << error;
    EXPECT_GT(std::stod(error.substr(head.size(), at - head.size())), 1e-8) << error;
    // The equation is named as the solve names its unknowns.
    bool named = false;
    for (unsigned i = 0; i < fs->size(); ++i)
      named = named || error.substr(at + 4) == fs->unknownName(i);
    EXPECT_TRUE(named) << error;
  }
}

// Sequential passes that stop short of their tolerance ahead of a
// simultaneous solve only start it: a trace line, no failure, whether the
// simultaneous solve is this flowsheet's or, for an embedded one, its
// parent's. Without a simultaneous solve to follow they fail (the stopping
// rules above).
TEST_F(SolutionLoopTest, SequentialShortfallAheadOfASimultaneousSolveIsATraceLine) {
  fs->script = {0.5, 0.4, 0.3, 0.2, 0.1, 0.05};
  buildChain();
  const std::string out = printed([&] { fs->calculate(0); });
  EXPECT_EQ(fs->passes, 5u);
  EXPECT_THAT(out, Not(HasSubstr("sequential convergence failure")));
  EXPECT_THAT(
      out,
      HasSubstr(
          "FlowSheet::solveSequentially_ * = Sequential passes of FS stopped at error 0.1 after "
          "5 iterations; the simultaneous solve goes on from there"));
  EXPECT_THAT(lineWith(out, "FlowSheet::solveSimultaneously_ * Simultaneous solve "),
              HasSubstr("Simultaneous solve converged after "));
  EXPECT_THAT(fs->errors(), ElementsAre());
}

// A feed whose flash is part of the simultaneous system is judged at the
// solve's answer as its own flash would judge it. Two liquids of a
// symmetric NRTL pair (tau_12 = tau_21 = 3, alpha 0.2) at 50/50: every
// K-value 1 (both liquids the feed itself) solves each equation of the
// flash, but the feed is unstable there (inside the spinodal: the activity
// x1 gamma1 of the binary NRTL equations written out below falls as x1
// rises through 1/2), so a solve that starts and stays on it ends with an
// error naming the stream. From the stream's own split the same solve
// stands.
TEST_F(SolutionLoopTest, SimultaneousSolveEndingOnAnUnstableFeedNamesIt) {
  constexpr double T = 300.0;
  constexpr double tau = 3.0;
  constexpr double alpha = 0.2;
  components.clear();
  components.add(new purecomps::methane("A"));
  components.add(new purecomps::water("B"));
  ParametersNrtl1::alfaTable() = {0.0, alpha, alpha, 0.0};
  ParametersNrtl1::bTable() = {0.0, tau * T, tau * T, 0.0};
  const double G = std::exp(-alpha * tau);
  const auto lnActivity1 = [&](double x1) {
    const double x2 = 1.0 - x1;
    return std::log(x1) +
           x2 * x2 * (tau * std::pow(G / (x1 + x2 * G), 2) + tau * G / std::pow(x2 + x1 * G, 2));
  };
  ASSERT_LT(lnActivity1(0.501) - lnActivity1(0.499), 0.0) << "the feed is no unstable mixture";
  struct Row {
    const char* name;
    bool trivialStart; // every K-value 1 and half of the feed in each liquid
    std::vector<std::string> errors;
  };
  const std::string unstable = "Flash convergence failure in stream::calculate; single-phase "
                               "answer unstable: tangent-plane distance ";
  const Row rows[] = {
      {.name = "from its own split", .trivialStart = false, .errors = {}},
      {.name = "from every K-value 1", .trivialStart = true, .errors = {unstable}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs = makeRoot<ScriptedFlowSheet>("ScriptedFlowSheet", Defaults("FS", "scripted flowsheet"));
    fs->addStream("StreamNrtl1LiquidLiquid", Defaults("F", "two liquids"), "source", "out", "sink",
                  "in");
    feed(stream("F"), {0.5, 0.5}, 1.0, T, 1e5);
    fs->setup();
    printed([&] { fs->calculate(0); });
    ASSERT_THAT(fs->errors(), ElementsAre());
    if (row.trivialStart) {
      ObjectiveNleAd& flash = *stream("F").objective();
      for (unsigned i = 0; i < flash.size(); ++i) {
        const std::string& name = flash.unknownName(i);
        if (name.rfind("kVL[", 0) == 0) flash.setUnknownValue(i, 1.0);
        if (name == "alfa") flash.setUnknownValue(i, 0.5);
      }
    }
    // The sequential pass ran at the first calculation: this one is the
    // simultaneous solve alone, from the stream's present unknowns.
    printed([&] { fs->calculate(0); });
    ASSERT_EQ(fs->errors().size(), row.errors.size()) << ::testing::PrintToString(fs->errors());
    for (std::size_t i = 0; i < row.errors.size(); ++i) {
      EXPECT_THAT(fs->errors()[i], HasSubstr(row.errors[i]));
      EXPECT_THAT(fs->errors()[i], HasSubstr(" in stream " + stream("F").fullTag()));
    }
  }
  ParametersNrtl1::alfaTable().clear();
  ParametersNrtl1::bTable().clear();
}

// A component a stream holds none of decides nothing about a simultaneous
// answer: its K-value moves neither phase's amounts (x_k = z_k / (1 + alfa
// (K_k - 1)) is 0 whatever K_k) nor any other row. A Peng-Robinson feed of
// CO2, CH4, H2O and O2 without N2 at 330 K and 5 bar (two phases: the
// water's partial pressure, 2 bar, lies far above its vapour pressure of
// some 0.17 bar) is solved; then one K-value is moved off and the solve,
// allowed no iteration, judges the point as it stands. An absent
// component's row far off leaves the answer standing; a present one's is
// named. A row that is not a finite number (ln 0) is a computation that
// broke down, no residual that could be small or large: named whatever its
// component.
TEST_F(SolutionLoopTest, AComponentTheStreamHoldsNoneOfDecidesNoSimultaneousAnswer) {
  struct Row {
    const char* name;
    const char* component; // whose K-value is moved
    double factor;         // on it; 0 sets it to 0
    bool stands;
  };
  const Row rows[] = {
      {.name = "absent, a thousandfold", .component = "N2", .factor = 1e3, .stands = true},
      {.name = "absent, a thousandth", .component = "N2", .factor = 1e-3, .stands = true},
      {.name = "present, twofold", .component = "CO2", .factor = 2.0, .stands = false},
      {.name = "absent, ln K not finite", .component = "N2", .factor = 0.0, .stands = false},
      {.name = "present, ln K not finite", .component = "CO2", .factor = 0.0, .stands = false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs = makeRoot<ScriptedFlowSheet>("ScriptedFlowSheet", Defaults("FS", "scripted flowsheet"));
    fs->addStream("StreamPengRobinsonLiquidVapor", Defaults("F", "feed"), "source", "out", "sink",
                  "in");
    feed(stream("F"), {0.1, 0.4, 0.4, 0.0, 0.1}, 1.0, 330.0, 5e5);
    fs->setup();
    printed([&] { fs->calculate(0); });
    ASSERT_THAT(fs->errors(), ElementsAre());
    const double alfa = stream("F").Fraction(Vurex::Utility::PhaseIndex::vapor, false).value();
    ASSERT_GT(alfa, 0.0);
    ASSERT_LT(alfa, 1.0);
    const std::string moved = "kVL[" + std::string(row.component) + "]";
    ObjectiveNleAd& flash = *stream("F").objective();
    bool found = false;
    for (unsigned i = 0; i < flash.size(); ++i) {
      if (flash.unknownName(i) != moved) continue;
      flash.setUnknownValue(i, flash.unknown(i)->value() * row.factor);
      found = true;
    }
    ASSERT_TRUE(found) << moved;
    fs->iterationLimit = 0;
    printed([&] { fs->calculate(0); });
    if (row.stands) {
      EXPECT_THAT(fs->errors(), ElementsAre());
      continue;
    }
    ASSERT_FALSE(fs->errors().empty());
    const std::string head = "simultaneous convergence failure; largest residual ";
    const std::string& error = fs->errors().front();
    ASSERT_EQ(error.rfind(head, 0), 0u) << error;
    const std::string tail = "/" + moved;
    EXPECT_EQ(error.substr(error.size() - std::min(error.size(), tail.size())), tail) << error;
  }
}

TEST_F(SolutionLoopTest, RecycleConvergesByTheSequentialLoopAlone) {
  fs->simultaneous = false;
  fs->passLimit = 50;
  buildRecycle();
  const std::string out = printed([&] { fs->calculate(0); });
  EXPECT_THAT(fs->errors(), ElementsAre());
  EXPECT_LT(fs->NITER.value(), 50);
  EXPECT_GT(fs->NITER.value(), 0);
  // The loop stops once the tear's changes sum to less than seqTol, each
  // relative to 1 + its value. The recycle returns rho = 0.4 of what enters
  // the divider, so the tear is then within rho / (1 - rho) of its last
  // change of the balance R = 2/3 F, and P = 0.6 (F + R) within the change.
  const double feedFlow = molarFlow("F");
  const double lastChange = fs->seqTol.value() * (1.0 + feedFlow);
  EXPECT_NEAR(molarFlow("R"), 2.0 / 3.0 * feedFlow, 0.4 / 0.6 * lastChange);
  EXPECT_NEAR(molarFlow("P"), feedFlow, lastChange);
  EXPECT_THAT(out, Not(HasSubstr("Switch to simultaneous computation")));
}

// A chain of recycles without a pressure drop or a duty: feed -> M1 -> D1 ->
// M2 -> ... -> Dn -> sink, each divider returning 0.4 of its flow to its own
// mixer through a torn stream that nobody has estimated. Every stream of the
// answer has the feed's pressure and temperature (no unit changes either,
// and mixing equal states gives that state), each tear carries 2/3 of the
// feed and each stage passes the feed on (mass balance of a stage:
// R = 0.4 (C + R)). A tear that started at a new stream's state would hold
// the loop at that pressure, which the mixers' least pressure then keeps.
struct QuietLoopRow {
  const char* name;
  int stages;
  const std::vector<double>& z;
  double T;
  double P;
};

TEST_F(SolutionLoopTest, QuietRecycleChainKeepsTheFeedsState) {
  const QuietLoopRow rows[] = {
      {.name = "one stage, dry gas", .stages = 1, .z = dryGas(), .T = 300.0, .P = 2e5},
      {.name = "three stages, two-phase wet gas", .stages = 3, .z = wetGas(), .T = 330.0, .P = 5e5},
  };
  for (const QuietLoopRow& row : rows) {
    SCOPED_TRACE(row.name);
    fs = makeRoot<ScriptedFlowSheet>("ScriptedFlowSheet", Defaults("FS", "scripted flowsheet"));
    for (int i = 1; i <= row.stages; ++i) {
      const std::string n = std::to_string(i);
      fs->addUnit("Mixer", Defaults("M" + n, "mixer"));
      fs->addUnit("Divider", Defaults("D" + n, "divider").setInteger("nOutlets", 2));
      addStream("S" + n, "M" + n, "D" + n);
    }
    for (int i = 1; i <= row.stages; ++i) {
      const std::string n = std::to_string(i);
      addStream(i == row.stages ? "P" : "C" + n, "D" + n,
                i == row.stages ? "sink" : "M" + std::to_string(i + 1));
      addStream("R" + n, "D" + n, "M" + n);
      auto& divider = dynamic_cast<Divider&>(fs->at("D" + n));
      divider.outSplit[0] = Value(0.6);
      divider.outSplit[1] = Value(0.4);
    }
    addStream("F", "source", "M1");
    for (int i = 1; i <= row.stages; ++i)
      fs->addCut("R" + std::to_string(i));
    feed(stream("F"), row.z, 1.0, row.T, row.P);
    fs->setup();
    printed([&] { fs->calculate(0); });
    EXPECT_THAT(fs->errors(), ElementsAre());
    const double feedFlow = molarFlow("F");
    for (int i = 1; i <= row.stages; ++i) {
      const std::string n = std::to_string(i);
      for (const std::string& tag : {"S" + n, "R" + n, "R" + n + "bis"}) {
        SCOPED_TRACE(tag);
        EXPECT_NEAR(stream(tag).pressure.value(), row.P, 1e-9 * row.P);
        EXPECT_NEAR(stream(tag).temperature.value(), row.T, 1e-6);
      }
      EXPECT_NEAR(molarFlow("R" + n), 2.0 / 3.0 * feedFlow, 1e-8 * feedFlow);
    }
    EXPECT_NEAR(molarFlow("P"), feedFlow, 1e-8 * feedFlow);
  }
}

// A tear given an estimate keeps it when it is torn.
TEST_F(SolutionLoopTest, EstimatedTearKeepsItsEstimate) {
  addRecycleLoop();
  feed(stream("R"), dryGas(), 0.5, 310.0, 3e5);
  const double estimate = molarFlow("R");
  ASSERT_GT(estimate, 0.0);
  fs->addCut("R");
  EXPECT_EQ(molarFlow("Rbis"), estimate);
  EXPECT_EQ(stream("Rbis").pressure.value(), 3e5);
}

// ---- residuals -------------------------------------------------------------------------

// Numbers of unknowns of the objectives a root flowsheet includes: its feed
// streams and its units with equations.
unsigned includedUnknowns(FlowSheet& flowsheet, const std::vector<std::string>& tags) {
  unsigned n = 0;
  for (const std::string& tag : tags) {
    auto* model = dynamic_cast<Model*>(&flowsheet.at(tag));
    if (model != nullptr && model->objective() != nullptr) n += model->objective()->size();
  }
  return n;
}

TEST_F(SolutionLoopTest, ResidualsCountAssignmentsAndIncludedUnknowns) {
  buildRecycle();
  fs->setup_of();
  const unsigned expected = 7 + includedUnknowns(*fs, {"F", "Rbis", "M", "D"});
  EXPECT_EQ(fs->size(), expected);
  fs->calculateResidualsLocal();
  EXPECT_EQ(fs->residualsWritten(), static_cast<int>(expected));
}

// Every stream of a simultaneous pass works from its flash unknowns of this
// evaluation: the residuals are a function of the unknowns alone and the
// Jacobian their derivative, also in the rows of the units and of the torn
// stream.
TEST_F(SolutionLoopTest, RecycleJacobianAgreesWithDifferencesAwayFromTheSolution) {
  buildRecycle();
  feedTwoPhase();
  printed([&] { fs->calculate(0); });
  ASSERT_THAT(fs->errors(), ElementsAre());
  // Near the solution, where every flash keeps its vapour fraction inside
  // the range of its split (beyond it the split's penalty is steered by
  // values, not derivatives).
  const std::vector<double> factors{1.0, 0.9995, 1.0005};
  std::vector<double> x(fs->size());
  fs->init(x.data());
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] *= factors[i % factors.size()];
  // The torn pressure 15 % above the feed's, so the mixer takes the feed's
  // and the pressure assignment is an equation of its own, not degenerate.
  // Moved before scaling: its scale is logarithmic, and a residual of
  // megapascals would leave the differences to round-off.
  ASSERT_EQ(fs->unknownName(0), "Pressure for stream Rbis");
  x[0] *= 1.15;
  fs->scalex(x.data());
  const std::vector<double> f = jacobiancheck::expectJacobianMatchesDifferencesAt(
      *fs, x, {.relativeStep = 1e-5, .stepFloor = 1.0, .tolerance = 1e-6});
  EXPECT_GT(jacobiancheck::squaredNorm(f), 1e-12); // not converged
  EXPECT_THAT(fs->warnings(), Not(Contains(HasSubstr("degenerate equation"))));
}

// The units of a simultaneous pass read the phases of the streams before
// them: evaluated at one point after another, the residuals are those of the
// point alone.
TEST_F(SolutionLoopTest, RecycleResidualsDoNotDependOnTheEvaluationBefore) {
  buildRecycle();
  feedTwoPhase();
  printed([&] { fs->go(1, 0); });
  const unsigned n = fs->size();
  const std::vector<double> x = jacobiancheck::scaledStartMovedBy(*fs, {});
  std::vector<double> elsewhere = x;
  for (double& value : elsewhere)
    value *= 1.001;
  std::vector<double> first(n), between(n), again(n);
  const auto evaluate = [&](std::vector<double> at, std::vector<double>& f) {
    (*fs)(at.data(), f.data(), nullptr);
  };
  printed([&] {
    evaluate(x, first);
    evaluate(elsewhere, between);
    evaluate(x, again);
  });
  for (unsigned i = 0; i < n; ++i)
    EXPECT_EQ(again[i], first[i]) << fs->unknownName(i);
}

TEST_F(SolutionLoopTest, DisabledAssignmentIsADegenerateEquationOfItsLeftSide) {
  buildRecycle();
  fs->setup_of();
  fs->enableAssignment[0] = 0; // pressure of the torn stream
  const unsigned n = fs->size();
  std::vector<double> x = jacobiancheck::scaledStartMovedBy(*fs, {1.0, 0.97, 1.05});
  std::vector<double> f(n);
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  (*fs)(x.data(), f.data(), &J);
  EXPECT_EQ(f[0], 0.0);
  EXPECT_THAT(fs->warnings(), Contains("degenerate equation Pressure for stream Rbis"));
  // The row is the derivative of the left side, the torn pressure, which is
  // unknown 0 itself: only column 0, equal to dP/dx0 by differences.
  const double h = 1e-6 * std::max(1.0, std::fabs(x[0]));
  std::vector<double> xp = x;
  std::vector<double> fp(n);
  xp[0] = x[0] + h;
  (*fs)(xp.data(), fp.data(), nullptr);
  const double up = stream("Rbis").pressure.value();
  xp[0] = x[0] - h;
  (*fs)(xp.data(), fp.data(), nullptr);
  const double down = stream("Rbis").pressure.value();
  const double dPdx0 = (up - down) / (2 * h);
  ASSERT_NE(dPdx0, 0.0);
  EXPECT_NEAR(J.at(0, 0), dPdx0, 1e-6 * std::fabs(dPdx0));
  for (unsigned column = 1; column < n; ++column)
    EXPECT_EQ(J.at(0, static_cast<int>(column)), 0.0) << fs->unknownName(column);
}

TEST_F(SolutionLoopTest, NegativeDerivativeSumIsNoDegenerateEquation) {
  // The user equation x = 3 x has residual -2 x: its derivatives sum to a
  // negative number, which must not be taken for a residual without any.
  fs->rhsFactor = 3.0;
  buildChain();
  fs->setup_of();
  const unsigned n = fs->size();
  std::vector<double> x = jacobiancheck::scaledStartMovedBy(*fs, {});
  std::vector<double> f(n);
  JacobianMatrix J;
  J.resize(static_cast<int>(n));
  (*fs)(x.data(), f.data(), &J);
  EXPECT_NEAR(f[0], -4.0, 1e-12); // (2 - 6) * 1
  EXPECT_THAT(fs->warnings(), Not(Contains(HasSubstr("degenerate equation"))));
  const double h = 1e-6 * std::max(1.0, std::fabs(x[0]));
  std::vector<double> xp = x;
  std::vector<double> up(n), down(n);
  xp[0] = x[0] + h;
  (*fs)(xp.data(), up.data(), nullptr);
  xp[0] = x[0] - h;
  (*fs)(xp.data(), down.data(), nullptr);
  const double numeric = (up[0] - down[0]) / (2 * h);
  ASSERT_LT(numeric, 0.0);
  EXPECT_NEAR(J.at(0, 0), numeric, 1e-6 * std::fabs(numeric));
}

// ---- tears ----------------------------------------------------------------------------

struct TearUnit {
  const char* tag;
  const char* type;
  int outlets;
};
struct TearStream {
  const char* tag;
  const char* from;
  const char* to;
  int weight;
};
struct TearCase {
  const char* name;
  std::vector<TearUnit> units;
  std::vector<TearStream> streams;
  std::vector<std::string> chosen;
};

void PrintTo(const TearCase& c, std::ostream* out) {
  *out << c.name;
}

// clang-format off
const TearCase tearCases[] = {
    {.name = "TwoUnitRecycle",
     .units = {{"A", "Mixer", 1}, {"B", "Divider", 2}},
     .streams = {{"X", "A", "B", 1}, {"Y", "B", "A", 1}},
     .chosen = {"Y"}},
    {.name = "TwoCyclesShareAStream",
     .units = {{"A", "Mixer", 1}, {"B", "Divider", 2}, {"C", "Mixer", 1}},
     .streams = {{"X", "A", "B", 2}, {"Y", "B", "A", 1}, {"Z", "B", "C", 1}, {"W", "C", "A", 1}},
     .chosen = {"X"}},
    {.name = "ParallelStreamsCloseOneCycle",
     .units = {{"A", "Mixer", 1}, {"B", "Divider", 2}},
     .streams = {{"X", "A", "B", 2}, {"Y1", "B", "A", 2}, {"Y2", "B", "A", 0}},
     .chosen = {"X"}},
};
// clang-format on

class Tear : public SolutionLoopTest, public ::testing::WithParamInterface<TearCase> {};

TEST_P(Tear, WeighsEveryStreamByItsCircuitsAndChoosesTheCuts) {
  const TearCase& c = GetParam();
  for (const TearUnit& unit : c.units) {
    Defaults defaults(unit.tag, "unit");
    if (std::string(unit.type) == "Divider") defaults.setInteger("nOutlets", unit.outlets);
    fs->addUnit(unit.type, defaults);
  }
  for (const TearStream& s : c.streams)
    addStream(s.tag, s.from, s.to);
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  std::vector<EdgeBase*> chosen;
  const std::string out = printed([&] { tasks.makeDag_(tasks.adjacency(), chosen); });
  for (const TearStream& s : c.streams)
    EXPECT_EQ(dynamic_cast<EdgeBase&>(fs->at(s.tag)).weight(), s.weight) << s.tag;
  std::vector<std::string> tags;
  for (const EdgeBase* stream : chosen)
    tags.push_back(stream->tag());
  EXPECT_EQ(tags, c.chosen);
  // At the default verbosity only the weights print, one line per unit of
  // the cycles.
  std::istringstream lines(out);
  std::string line;
  std::size_t weightLines = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("weight[", 0) == 0) {
      ++weightLines;
      continue;
    }
    EXPECT_THAT(line, HasSubstr("Vertex weights:"));
  }
  EXPECT_EQ(weightLines, c.units.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, Tear, ::testing::ValuesIn(tearCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SolutionLoopTest, EdgeFromAUnitToItselfIsNoCycleToTear) {
  // A flowsheet refuses such a stream, so the work graph is made by hand.
  buildChain();
  Graph::Adjacency graph;
  const Graph::Vertex a = boost::add_vertex(graph);
  graph[a] = &dynamic_cast<VertexBase&>(fs->at("A"));
  auto& loop = dynamic_cast<EdgeBase&>(fs->at("P"));
  boost::add_edge(a, a, &loop, graph);
  std::vector<EdgeBase*> chosen;
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  printed([&] { tasks.makeDag_(graph, chosen); });
  EXPECT_TRUE(chosen.empty());
}

TEST_F(SolutionLoopTest, CuttingNoStreamsOnlyTracesIt) {
  buildChain();
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  std::vector<EdgeBase*> none;
  globalVerbosity = 3;
  const std::string out = printed([&] { tasks.addCuts(none); });
  globalVerbosity = 2;
  EXPECT_THAT(out, HasSubstr("TaskGraph::addCuts *** Entered, now cutting 0 streams\n"));
  EXPECT_TRUE(fs->cuts().empty());
}

// ---- assignments of a cut ------------------------------------------------------------

struct ExpectedAssignment {
  std::string tag;
  Scaler::Mode mode;
  double xmin, xmax, weight;
};

TEST_F(SolutionLoopTest, CutGivesPressureEnthalpyAndComponentFlowAssignmentsInOrder) {
  buildRecycle();
  fs->setup_of();
  // A new assignment takes its weight at its first refresh.
  auto position = fs->firstAssignment();
  fs->makeSequentialAssembly(position);
  const std::string flowOf = "Flow for component ";
  const std::string ofTorn = " in stream FS:Rbis";
  using Vurex::Utility::ScalingMode;
  // clang-format off
  const std::vector<ExpectedAssignment> expected = {
      {.tag = "Pressure for stream Rbis",       .mode = ScalingMode::log,       .xmin = 1.0, .xmax = 101325.0, .weight = 1.0},
      {.tag = "Enthalpy for stream FS:Rbis",    .mode = ScalingMode::noscaling, .xmin = 1.0, .xmax = 10.0,     .weight = 1e-5},
      {.tag = flowOf + "CO2" + ofTorn,          .mode = ScalingMode::noscaling, .xmin = 0.0, .xmax = 1.0,      .weight = 1.0},
      {.tag = flowOf + "CH4" + ofTorn,          .mode = ScalingMode::noscaling, .xmin = 0.0, .xmax = 1.0,      .weight = 1.0},
      {.tag = flowOf + "H2O" + ofTorn,          .mode = ScalingMode::noscaling, .xmin = 0.0, .xmax = 1.0,      .weight = 1.0},
      {.tag = flowOf + "N2" + ofTorn,           .mode = ScalingMode::noscaling, .xmin = 0.0, .xmax = 1.0,      .weight = 1.0},
      {.tag = flowOf + "O2" + ofTorn,           .mode = ScalingMode::noscaling, .xmin = 0.0, .xmax = 1.0,      .weight = 1.0},
  };
  // clang-format on
  ASSERT_EQ(fs->assignments().size(), expected.size());
  ASSERT_EQ(fs->scalers().size(), expected.size());
  std::size_t i = 0;
  for (const auto& assignment : fs->assignments()) {
    const ExpectedAssignment& e = expected[i];
    const Scaler& scaler = *fs->scalers()[i];
    EXPECT_EQ(assignment->tag, e.tag) << i;
    EXPECT_EQ(scaler.mode(), e.mode) << e.tag;
    EXPECT_EQ(scaler.xmin(), e.xmin) << e.tag;
    EXPECT_EQ(scaler.xmax(), e.xmax) << e.tag;
    EXPECT_EQ(scaler.ymin(), 1.0) << e.tag;
    EXPECT_EQ(scaler.ymax(), 10.0) << e.tag;
    EXPECT_EQ(assignment->weight.value(), e.weight) << e.tag;
    EXPECT_EQ(fs->unknownName(static_cast<unsigned>(i)), e.tag);
    ++i;
  }
  ASSERT_EQ(fs->enableAssignment.size(), 7u);
  for (std::size_t k = 0; k < 7; ++k)
    EXPECT_EQ(fs->enableAssignment[k], 1) << k;
}

struct StoredEnableCase {
  const char* name;
  std::vector<int> stored;
  std::vector<int> expected;
};

void PrintTo(const StoredEnableCase& c, std::ostream* out) {
  *out << c.name;
}

// clang-format off
const StoredEnableCase storedEnableCases[] = {
    {.name = "ShortIsFilledWithOnes", .stored = {0, 1, 1, 0, 1},          .expected = {0, 1, 1, 0, 1, 1, 1}},
    {.name = "LongIsCut",             .stored = {1, 0, 1, 1, 1, 1, 1, 0, 0}, .expected = {1, 0, 1, 1, 1, 1, 1}},
};
// clang-format on

class StoredEnable : public SolutionLoopTest,
                     public ::testing::WithParamInterface<StoredEnableCase> {};

TEST_P(StoredEnable, IsBroughtToOneEntryPerAssignmentAndZeroDisables) {
  const StoredEnableCase& c = GetParam();
  buildRecycle();
  fs->enableAssignment.resize(c.stored.size());
  for (std::size_t i = 0; i < c.stored.size(); ++i)
    fs->enableAssignment[i] = c.stored[i];
  fs->setup_of();
  ASSERT_EQ(fs->enableAssignment.size(), c.expected.size());
  std::size_t i = 0;
  for (auto position = fs->firstAssignment(); position != fs->assignments().end();
       ++position, ++i) {
    EXPECT_EQ(fs->enableAssignment[i], c.expected[i]) << i;
    EXPECT_EQ(fs->isAssignmentEnabled(position), c.expected[i] == 1) << (*position)->tag;
  }
  // A disabled assignment keeps its left side through a pass; an enabled one
  // moves.
  std::vector<double> before;
  for (const auto& assignment : fs->assignments())
    before.push_back(assignment->LHSP.value());
  fs->go(1, 0);
  i = 0;
  for (const auto& assignment : fs->assignments()) {
    if (c.expected[i] == 0) {
      EXPECT_EQ(assignment->LHSP.value(), before[i]) << assignment->tag;
    }
    ++i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredEnable, ::testing::ValuesIn(storedEnableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SolutionLoopTest, SequentialPassTimesUnitsAndSimultaneousPassDoesNot) {
  buildChain();
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  tasks.doSchedule(0, 1, *fs);
  // clang-format off
  struct ModeCase { int mode; std::size_t sequentialRows, simultaneousRows; bool timed; };
  const ModeCase cases[] = {
      {.mode = 1, .sequentialRows = 3, .simultaneousRows = 0, .timed = true},
      {.mode = 3, .sequentialRows = 0, .simultaneousRows = 3, .timed = false},
  };
  // clang-format on
  for (const ModeCase& c : cases) {
    for (const char* tag : {"source", "A", "sink"})
      dynamic_cast<Model&>(fs->at(tag)).setCalculationTime(-1.0);
    const std::size_t sequential = sequentialIterations().rowCount();
    const std::size_t simultaneous = simultaneousIterations().rowCount();
    printed([&] { tasks.singlePass(c.mode, 0); });
    EXPECT_EQ(sequentialIterations().rowCount() - sequential, c.sequentialRows) << c.mode;
    EXPECT_EQ(simultaneousIterations().rowCount() - simultaneous, c.simultaneousRows) << c.mode;
    for (const char* tag : {"source", "A", "sink"})
      EXPECT_EQ(dynamic_cast<Model&>(fs->at(tag)).calculationTime() >= 0.0, c.timed)
          << c.mode << " " << tag;
  }
}

// A mixer and an embedded flowsheet that record how a pass calls them.
struct PassCall {
  int mode;
  unsigned level;
  bool operator==(const PassCall&) const = default;
};

void PrintTo(const PassCall& call, std::ostream* out) {
  *out << "go(" << call.mode << ", " << call.level << ")";
}

class RecordingMixer : public Mixer {
 public:
  RecordingMixer(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        Mixer(defaults, id, store, parent, root) {}
  void evaluate(int mode, unsigned level) override {
    calls.push_back({mode, level});
    Mixer::evaluate(mode, level);
  }
  std::vector<PassCall> calls;
};

class RecordingFlowSheet : public TestFlowSheet {
 public:
  RecordingFlowSheet(Defaults defaults, int id, Persistency* store, Node* parent, Node* root)
      : Model(defaults, id, store, parent, root), VertexBase(defaults, id, store, parent, root),
        TestFlowSheet(defaults, id, store, parent, root) {}
  const std::string& type() const override {
    static const std::string name = "RecordingFlowSheet";
    return name;
  }
  void evaluate(int mode, unsigned level) override { calls.push_back({mode, level}); }
  void calculateResidualsLocal() override { ++residualEvaluations; }
  std::vector<PassCall> calls;
  int residualEvaluations = 0;
};

// F: source -> A (recording mixer) -> S -> E (recording flowsheet) -> P: sink;
// inside E, F1: source -> M -> P1: sink.
TEST_F(SolutionLoopTest, PassCallsUnitsInItsModeAndEvaluatesEmbeddedFlowsheetsInModeThree) {
  static const bool registered = [] {
    NodeFactory::registerType<RecordingMixer>("RecordingMixer", "recording mixer", "unit", true);
    NodeFactory::registerType<RecordingFlowSheet>("RecordingFlowSheet", "recording flowsheet",
                                                  "flowsheet", true);
    return true;
  }();
  (void)registered;
  fs->addUnit("RecordingMixer", Defaults("A", "mixer"));
  fs->addUnit("RecordingFlowSheet", Defaults("E", "embedded"));
  auto& embedded = dynamic_cast<RecordingFlowSheet&>(fs->at("E"));
  // its ports in1 and out1
  embedded.addUnit("Mixer", Defaults("M", "mixer"));
  embedded.addStream(streamType, Defaults("F1", "feed"), "source", "out", "M", "in");
  embedded.addStream(streamType, Defaults("P1", "product"), "M", "out", "sink", "in");
  addStream("F", "source", "A");
  fs->addStream(streamType, Defaults("S", "stream S"), "A", "out", "E", "in1");
  fs->addStream(streamType, Defaults("P", "stream P"), "E", "out1", "sink", "in");
  feed(stream("F"), dryGas(), 1.0, 300.0, 2e5);
  auto& mixer = dynamic_cast<RecordingMixer&>(fs->at("A"));
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  tasks.doSchedule(0, 1, *fs);
  const std::vector<const char*> units = {"source", "A", "E", "sink"};
  // clang-format off
  struct ModeCase {
    int mode;
    PassCall unitCall;                  // of the mixer
    std::vector<PassCall> embeddedCalls; // go of the embedded flowsheet
    int residualEvaluations;            // of the embedded flowsheet
    std::size_t sequentialRows, simultaneousRows;
    bool timed;
  };
  const ModeCase cases[] = {
      {.mode = 3, .unitCall = {2, 1}, .embeddedCalls = {},       .residualEvaluations = 1,
       .sequentialRows = 0, .simultaneousRows = 4, .timed = false},
      {.mode = 1, .unitCall = {1, 1}, .embeddedCalls = {{1, 1}}, .residualEvaluations = 0,
       .sequentialRows = 4, .simultaneousRows = 0, .timed = true},
  };
  // clang-format on
  for (const ModeCase& c : cases) {
    mixer.calls.clear();
    embedded.calls.clear();
    embedded.residualEvaluations = 0;
    for (const char* tag : units)
      dynamic_cast<Model&>(fs->at(tag)).setCalculationTime(-1.0);
    const std::size_t sequential = sequentialIterations().rowCount();
    const std::size_t simultaneous = simultaneousIterations().rowCount();
    printed([&] { tasks.singlePass(c.mode, 0); });
    EXPECT_THAT(mixer.calls, ElementsAre(c.unitCall)) << c.mode;
    EXPECT_EQ(embedded.calls, c.embeddedCalls) << c.mode;
    EXPECT_EQ(embedded.residualEvaluations, c.residualEvaluations) << c.mode;
    EXPECT_EQ(sequentialIterations().rowCount() - sequential, c.sequentialRows) << c.mode;
    EXPECT_EQ(simultaneousIterations().rowCount() - simultaneous, c.simultaneousRows) << c.mode;
    for (const char* tag : units)
      EXPECT_EQ(dynamic_cast<Model&>(fs->at(tag)).calculationTime() >= 0.0, c.timed)
          << c.mode << " " << tag;
  }
}

// ---- schedule --------------------------------------------------------------------------

TEST_F(SolutionLoopTest, UnitsOfEqualLevelRunInTheOrderAdded) {
  for (const char* tag : {"B", "A"})
    fs->addUnit("Mixer", Defaults(tag, "mixer"));
  addStream("F1", "source", "B");
  addStream("F2", "source", "A");
  addStream("P1", "B", "sink");
  addStream("P2", "A", "sink");
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  tasks.doSchedule(0, 1, *fs);
  ASSERT_EQ(tasks.taskLists().size(), 1u);
  std::vector<std::string> order;
  for (const auto vertex : tasks.taskLists()[0])
    order.push_back(tasks.adjacency()[vertex]->tag());
  EXPECT_THAT(order, ElementsAre("source", "B", "A", "sink"));
  const std::string out = printed([&] { tasks.singlePass(1, 0); });
  EXPECT_LT(out.find("= FS:B\n"), out.find("= FS:A\n"));
}

TEST_F(SolutionLoopTest, ChainScheduleReportsFullSpeedupAndLabelsTheChart) {
  for (const char* tag : {"A", "B"})
    fs->addUnit("Mixer", Defaults(tag, "mixer"));
  addStream("F", "source", "A");
  addStream("S", "A", "B");
  addStream("P", "B", "sink");
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  globalVerbosity = 4;
  const std::string out = printed([&] { tasks.doSchedule(0, 1, *fs); });
  globalVerbosity = 2;
  EXPECT_THAT(out, HasSubstr(" Speedup = 100 %\n"));
  const std::string svg = readText("tasks4.svg");
  int y = 22;
  for (const char* tag : {"source", "A", "B", "sink"}) {
    const std::string text = "<text x=\"15\" y=\"" + std::to_string(y) + "\"";
    const auto at = svg.find(text);
    ASSERT_NE(at, std::string::npos) << tag;
    const auto open = svg.find('>', at) + 1;
    EXPECT_EQ(svg.substr(open, svg.find('<', open) - open),
              std::to_string(dynamic_cast<Node&>(fs->at(tag)).id()))
        << tag;
    y += 15;
  }
}

// ---- passes ----------------------------------------------------------------------------

TEST_F(SolutionLoopTest, LevelZeroPassNamesEveryUnitAndLocksEachStreamOnce) {
  buildChain();
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  tasks.doSchedule(0, 1, *fs);
  const int before = precedenceLockTable.lockcount;
  // The pass's own lines (the units trace their results besides).
  std::string out;
  {
    std::istringstream lines(printed([&] { tasks.singlePass(1, 0); }));
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("TaskGraph::", 0) == 0) out += line + "\n";
  }
  EXPECT_EQ(out, "TaskGraph::coreSinglePass ** = FS:source\n"
                 "TaskGraph::coreSinglePass ** = FS:A\n"
                 "TaskGraph::coreSinglePass ** = FS:sink\n");
  for (int pass = 1; pass < 1000; ++pass)
    printed([&] { tasks.singlePass(1, 0); });
  EXPECT_EQ(precedenceLockTable.lockcount - before, 2); // F and P
}

TEST_F(SolutionLoopTest, EmbeddedLevelPassTakesNoLocks) {
  buildChain();
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  tasks.doSchedule(0, 1, *fs);
  const int before = precedenceLockTable.lockcount;
  const std::string out = printed([&] { tasks.singlePass(1, 1); });
  EXPECT_THAT(out, HasSubstr("TaskGraph::coreSinglePass ** == FS:A\n"));
  EXPECT_EQ(precedenceLockTable.lockcount, before);
  for (const char* tag : {"F", "P"})
    EXPECT_FALSE(stream(tag).hasLock()) << tag;
}

TEST_F(SolutionLoopTest, RejoinedRecycleDeadlocksOnItsOwnLockEveryPass) {
  buildRecycle();
  TaskGraph& tasks = fs->bookkeeping().taskGraph();
  tasks.doSchedule(0, 1, *fs);
  EXPECT_THAT(printed([&] { tasks.singlePass(1, 0); }), Not(HasSubstr("DEADLOCK")));
  fs->removeCut("R"); // M still runs before D, which now feeds it through R
  const std::string deadlock =
      "!!!!!!!!!!!! DEADLOCK on lock " + std::to_string(stream("R").lockNumber());
  for (int pass = 0; pass < 2; ++pass) {
    const int mixer = dynamic_cast<Model&>(fs->at("M")).calculations();
    const int divider = dynamic_cast<Model&>(fs->at("D")).calculations();
    const std::string out = printed([&] { tasks.singlePass(1, 0); });
    EXPECT_EQ(occurrences(out, "DEADLOCK"), 1u) << pass;
    EXPECT_THAT(out, HasSubstr(deadlock)) << pass;
    EXPECT_EQ(dynamic_cast<Model&>(fs->at("M")).calculations(), mixer + 1);
    EXPECT_EQ(dynamic_cast<Model&>(fs->at("D")).calculations(), divider + 1);
  }
  EXPECT_TRUE(stream("R").hasLock());
}

} // namespace

} // namespace solutionlooptest
