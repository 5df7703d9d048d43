/*
 * Checks the balance items of a vertex and how checkBalance judges them. checkBalance has the
 * vertex run calculateBalance, then holds cmdot against massBalance and cduty against
 * energyBalance, and records a deviation as an error, a warning or nothing. TestVertex supplies
 * the stream figures and, where a test sets them, the model's own balances. The fixture fills the
 * global component list first, because a vertex can't be built without it.
 */
#include "VertexTestSupport.h"

#include "vurex/utility/Error.h"
#include "vurex/value/Units.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace vertexbalancetest {

using Vurex::Value;

using namespace testvertex;

namespace {

using VertexBalance = WithComponents;

// A comparison with NaN is false, so a check written as "deviation above limit" would let it pass.
// The rows that use this number guard against that.
const double nan = std::numeric_limits<double>::quiet_NaN();

TEST_F(VertexBalance, BalanceQuantitiesAreRegistered) {
  TestVertex vertex("V");
  struct Case {
    const char* tag;
    const char* description;
    const char* unit;
    double value; // in `unit`
    bool output;
  };
  // The component flows follow the order in which the fixture adds its components: CO2, CH4, N2. A
  // new vertex has its totals at 1.0 and its component flows at 0.0 until a balance is calculated.
  const Case cases[] = {
      {"cmdot", "Cumulative mass flow inlet minus outlet", "kg/s", 1.0, true},
      {"mdotin", "inlet mass flow", "kg/s", 1.0, false},
      {"mdotout", "outlet mass flow", "kg/s", 1.0, false},
      {"cduty", "Cumulative enthalpy flow inlet minus outlet", "W", 1.0, true},
      {"mdotcomps[0]", "mass flow of CO2", "kg/h", 0.0, false},
      {"mdotcomps[1]", "mass flow of CH4", "kg/h", 0.0, false},
      {"mdotcomps[2]", "mass flow of N2", "kg/h", 0.0, false},
  };
  for (const Case& c : cases) {
    // The assertion ends the test on a missing tag, before at() would throw for it.
    ASSERT_EQ(vertex.quantities().count(c.tag), 1u) << c.tag;
    const Quantity& q = *vertex.quantities().at(c.tag);
    EXPECT_EQ(q.description(), c.description) << c.tag;
    EXPECT_EQ(q.toDouble(c.unit), c.value) << c.tag;
    EXPECT_EQ(q.output(), c.output) << c.tag;
    EXPECT_FALSE(q.input()) << c.tag;
    EXPECT_EQ(q.parent(), &vertex) << c.tag;
  }
  // Nothing else is registered.
  EXPECT_EQ(vertex.quantities().size(), std::size(cases));
  EXPECT_EQ(vertex.mdotcomps().size(), 3u);
  // Comparing addresses shows that the lookup by component name gives the element itself: CH4 is
  // the second component, so index 1.
  EXPECT_EQ(&vertex.Q("mdotcomps", "CH4"), &vertex.mdotcomps()[1]);
}

TEST_F(VertexBalance, ResetZeroesEveryBalanceAndKeepsTheUnits) {
  TestVertex vertex("V");
  // One derivative is active, so the test can see that a reset clears derivatives along with
  // values. A derivative left over would leak into the next sum, since calculateBalance adds to
  // the balances with +=.
  pushActiveState(1);
  vertex.cmdot().scalar().setDerivative(0, 2.0);
  vertex.mdotcomps()[2] = Value(5.0, "kg/h");
  vertex.resetBalances();
  for (const Quantity* q : {&vertex.cmdot(), &vertex.mdotin(), &vertex.mdotout(), &vertex.cduty(),
                            &vertex.mdotcomps()[0], &vertex.mdotcomps()[2]}) {
    EXPECT_EQ(q->value(), 0.0) << q->tag();
    EXPECT_EQ(q->scalar().derivative(0), 0.0) << q->tag();
  }
  popActiveState();
  EXPECT_EQ(vertex.cmdot().units(), Value(0.0, "kg/s").units());
  EXPECT_EQ(vertex.cduty().units(), Value(0.0, "W").units());
  // The component flows are registered in kg/h, yet their units compare equal to those of kg/s:
  // the comparison is of the dimension and not of the scale.
  EXPECT_EQ(vertex.mdotcomps()[1].units(), Value(0.0, "kg/s").units());
  EXPECT_TRUE(vertex.cmdot().output());
}

// Each row gives the streams and the messages expected from them. A balance yields an error or a
// warning but not both, so a row that lists an error leaves the warnings empty.
TEST_F(VertexBalance, CheckRecordsUnbalances) {
  const std::vector<std::string> none;
  const std::vector<std::string> mass{"mass flow unbalance"};
  const std::vector<std::string> energy{"energy flow unbalance"};
  const std::vector<std::string> both{"mass flow unbalance", "energy flow unbalance"};
  struct Case {
    StreamBalances streams;
    std::vector<std::string> errors, warnings;
  };
  // Both mass limits grow with the throughput and have a small floor. At 2 kg/s the error limit is
  // 0.001 * 2 + 2.78e-8 and the warning limit 0.00001 * 2 + 2.78e-10. A cmdot of 0.0015 lies
  // between them and gives a warning, while 0.003 gives an error. Without flow only the floors
  // remain. The sign of the deviation does not matter.
  const Case cases[] = {
      // Throughput 2 kg/s: error above 0.0020000278 kg/s, warning above 0.000020000278 kg/s.
      {{0.0015, 1.5, 0.5, 0}, none, mass},
      {{0.003, 1.5, 0.5, 0}, mass, none},
      {{-0.003, 1.5, 0.5, 0}, mass, none},
      {{0.000019, 1.5, 0.5, 0}, none, none},
      {{0.000021, 1.0, 1.0, 0}, none, mass},
      // Throughput 2 kg/s as |mdotin + mdotout|.
      {{0.0015, 3.0, -1.0, 0}, none, mass},
      // No flow: error above 2.78e-8 kg/s, warning above 2.78e-10 kg/s.
      {{2.79e-8, 0, 0, 0}, mass, none},
      {{2.77e-8, 0, 0, 0}, none, mass},
      {{2.79e-10, 0, 0, 0}, none, mass},
      {{2.77e-10, 0, 0, 0}, none, none},
      // Energy: error above 1 kW, warning above 10 W, both limits absolute.
      {{0, 0, 0, 1000.0}, none, energy},
      {{0, 0, 0, 1000.001}, energy, none},
      {{0, 0, 0, -1000.001}, energy, none},
      {{0, 0, 0, 10.0}, none, none},
      {{0, 0, 0, 10.001}, none, energy},
      {{0, 5.0, 5.0, 1e6}, energy, none}, // the throughput does not matter for energy
      {{1.0, 0, 0, 1e6}, both, none},
      // A NaN deviation (or throughput) is an unbalance, not a balanced vertex.
      {{nan, 1.5, 0.5, 0}, mass, none},
      {{0, nan, 0.5, 0}, mass, none},
      {{0, 0, 0, nan}, energy, none},
      {{nan, 0, 0, nan}, both, none},
  };
  for (const Case& c : cases) {
    TestVertex vertex("V");
    vertex.streams = c.streams;
    // The verbosity is lowered just for the check, which is expected to report unbalances, and
    // then goes back to 2, the value that TearDown also sets.
    globalVerbosity = -20;
    vertex.checkBalance();
    globalVerbosity = 2;
    const std::string label =
        "cmdot " + std::to_string(c.streams.cmdot) + " in " + std::to_string(c.streams.mdotin) +
        " out " + std::to_string(c.streams.mdotout) + " cduty " + std::to_string(c.streams.cduty);
    // checkBalance calls calculateBalance itself, exactly once, so a caller need not run it
    // beforehand.
    EXPECT_EQ(vertex.balanceCalls, 1) << label;
    // NaN differs from itself under ==, so the rows with a NaN cmdot need a matcher that takes two
    // NaNs as equal.
    EXPECT_THAT(vertex.cmdot().value(), ::testing::NanSensitiveDoubleEq(c.streams.cmdot)) << label;
    EXPECT_EQ(vertex.errors(), c.errors) << label;
    EXPECT_EQ(vertex.warnings(), c.warnings) << label;
  }
}

TEST_F(VertexBalance, CheckComparesWithTheModelsOwnBalances) {
  struct Case {
    double cmdot, cduty;           // from the streams
    double massModel, energyModel; // what the model accounts for
    std::vector<std::string> errors;
  };
  // What counts is the difference between streams and model. In the second row 0.5 - 0.0 = 0.5
  // kg/s is far above about 0.0005 kg/s, the limit at a throughput of 0.5 kg/s. In the third, 2000
  // - 0 W is above the 1 kW limit. In the first both differences are zero, although neither flow
  // is.
  const Case cases[] = {
      {0.5, 2000, 0.5, 2000, {}},
      {0.5, 2000, 0.0, 2000, {"mass flow unbalance"}},
      {0.0, 2000, 0.0, 0.0, {"energy flow unbalance"}},
  };
  for (const Case& c : cases) {
    TestVertex vertex("V");
    vertex.streams = {c.cmdot, 0.5, 0.0, c.cduty};
    vertex.expectedMass = [&c] { return Value(c.massModel, "kg/s"); };
    vertex.expectedEnergy = [&c] { return Value(c.energyModel, "W"); };
    globalVerbosity = -20;
    vertex.checkBalance();
    globalVerbosity = 2;
    EXPECT_EQ(vertex.errors(), c.errors) << c.cmdot << " " << c.cduty;
    EXPECT_TRUE(vertex.warnings().empty());
  }
}

TEST_F(VertexBalance, ErrorsLeaveTheCheckWithItsName) {
  TestVertex failing("V");
  // The error starts in calculateBalance, and checkBalance adds its own "Called from" line as the
  // error passes through.
  failing.failBalance = true;
  try {
    failing.checkBalance();
    ADD_FAILURE();
  } catch (const ErrorRunTime& e) {
    EXPECT_EQ(e.message(), "Error was thrown by function: TestVertex::calculateBalance\n"
                           "Generic Run-Time error: no streams\n"
                           "Called from function: VertexBase::checkBalance\n");
  }

  TestVertex wrongUnits("V");
  // A mass balance in W can't be compared with cmdot in kg/s, so the check ends in ErrorUnit.
  wrongUnits.expectedMass = [] { return Value(1.0, "W"); };
  try {
    wrongUnits.checkBalance();
    ADD_FAILURE();
  } catch (const ErrorUnit& e) {
    const std::string& m = e.message();
    // Only the end of the message is compared, and 47 is the length of that last line with its
    // newline: 22 for "Called from function: ", 24 for the function name and 1 for the newline.
    // Change the number together with the text.
    EXPECT_EQ(m.substr(m.size() - 47), "Called from function: VertexBase::checkBalance\n");
  }
  EXPECT_TRUE(wrongUnits.errors().empty());
}

TEST_F(VertexBalance, CheckTracesItsValues) {
  TestVertex vertex("V");
  // A cmdot of 0.25 kg/s is above the limit of about 0.00075 kg/s at a throughput of 0.75, so the
  // trace holds a mass error. The 7 W stay below the 10 W warning limit, so the energy part logs
  // nothing.
  vertex.streams = {0.25, 0.5, 0.25, 7.0};
  // Raised after the vertex is built, so that the captured text holds the trace of the check
  // alone.
  globalVerbosity = 4;
  testing::internal::CaptureStdout();
  vertex.checkBalance();
  const std::string printed = testing::internal::GetCapturedStdout();
  globalVerbosity = 2;
  EXPECT_EQ(printed, "VertexBase::checkBalance *** Entered for V\n"
                     "VertexBase::checkBalance **** cmdot = 0.25 kg s^-1\n"
                     "VertexBase::checkBalance **** mdotin = 0.5 kg s^-1\n"
                     "VertexBase::checkBalance **** mdotout = 0.25 kg s^-1\n"
                     "VertexBase::massBalance *** Entered for V\n"
                     "VertexBase::checkBalance **** massBalance = 0 kg s^-1\n"
                     "Model::reportError **** ===== Logging error mass flow unbalance in V\n"
                     "VertexBase::checkBalance **** cduty = 7 m^2 kg s^-3\n"
                     "VertexBase::energyBalance *** Entered for V\n"
                     "VertexBase::checkBalance **** energyBalance = 0 m^2 kg s^-3\n"
                     "VertexBase::checkBalance **** Done\n");
}

} // namespace

} // namespace vertexbalancetest
