/*
 * Runs a sensitivity study on a small model and checks what it calculates, records, prints and
 * writes. The input spans a grid of pressures and temperatures; execute() sets the controlled
 * variables of a round, calculates the model, and adds a row with the monitored values, the errors
 * and the iterations. The model keeps a log of its calls with the state it found at each, which
 * shows the order of the grid and which earlier round a calculation started from. Its hooks make
 * chosen calls fail, throw or leave NaN. Errors inside a calculation cost one round, while input
 * that cannot be applied ends the study.
 */
#include "vurex/core/Sensitivity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "StudyTestSupport.h"
#include "vurex/utility/Error.h"

using studytest::InScratchDirectory;
using studytest::StudyModel;
using ::testing::HasSubstr;

namespace {

const char* const resultsFile = "SensitivityResults.xml";

// P from 1 to `pPoints` bar (index i is i + 1 bar), T from 300 K in steps of
// 1 K (index i is 300 + i K), monitored: the state (SI) and the duty in kW.
SensitivityInput input(const std::string& order, int pPoints, int tPoints, int startRound = 0) {
  // With end = pPoints and a start of 1 the pressure step is 1 bar whatever the number of points;
  // the temperature end is chosen likewise for steps of 1 K.
  SensitivityInput in;
  in.type = "StudyModel";
  in.id = 1;
  in.order = order;
  in.startinground = startRound;
  SensitivityInput::ControlledVariable p;
  p.path = "P";
  p.unit = "bar";
  p.start = 1.0;
  p.end = pPoints;
  p.points = pPoints;
  SensitivityInput::ControlledVariable t;
  t.path = "T";
  t.start = 300.0;
  t.end = 300.0 + (tPoints - 1);
  t.points = tPoints;
  in.controlled = {p, t};
  in.monitored = {{"state", "", "state"}, {"duty", "kW", "duty"}};
  return in;
}

// The grid indexes (P, T) of every calculation.
std::vector<std::pair<int, int>> indexes(const StudyModel& model) {
  // Adding 0.5 before the cast rounds to the nearest index, so a pressure that unit conversion
  // left just below 2e5 Pa still counts as index 1 and does not fall to 0.
  std::vector<std::pair<int, int>> result;
  for (const auto& call : model.calls)
    result.emplace_back(static_cast<int>(call.P / 1e5 + 0.5) - 1,
                        static_cast<int>(call.T - 300.0 + 0.5));
  return result;
}

// Prints the rows held in memory with the study's own printer, so comparing this text with the
// file shows that the file holds exactly those rows.
std::string document(const SensitivityResult& result) {
  std::ostringstream out;
  printSensitivityResults(out, result);
  return out.str();
}

} // namespace

class SensitivityStudy : public InScratchDirectory {
 protected:
  // Runs the study on `model`, its standard output discarded.
  void run(Sensitivity& study, StudyModel& model) {
    // The study is given the address of the model, so the model has to outlive the run.
    study.setModel(&model);
    ::testing::internal::CaptureStdout();
    // The capture must also end when execute() throws: GoogleTest allows one capture of standard
    // output at a time, and the next test to start one would abort the program. The captured text
    // is dropped in that case and stdoutText keeps its old value.
    try {
      study.execute();
    } catch (...) {
      ::testing::internal::GetCapturedStdout();
      throw;
    }
    stdoutText = ::testing::internal::GetCapturedStdout();
  }
  std::string stdoutText;
};

TEST_F(SensitivityStudy, VisitsTheGridInTheOrderAsked) {
  using Pairs = std::vector<std::pair<int, int>>;
  struct Case {
    std::string order;
    int pPoints, tPoints;
    Pairs expected;
  };
  // Temperature, the last variable, runs fastest. The first row turns round at each new pressure;
  // the misspelt name in the third falls back to lexicographic order. The spiral starts in the
  // middle, (1, 1), and then takes the low corner (0, 0).
  const std::vector<Case> cases = {
      {"boustrophedon",
       3,
       3,
       {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
      {"lexicographic", 2, 3, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}},
      {"Boustrophedon", 2, 2, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}}, // exact text only
      {"quasi-spiral",
       3,
       3,
       {{1, 1}, {0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 1}, {1, 0}, {2, 0}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    StudyModel model;
    Sensitivity study(input(c.order, c.pPoints, c.tPoints), resultsFile);
    run(study, model);
    EXPECT_EQ(indexes(model), c.expected);
  }

  StudyModel model;
  // On even counts the start is half the count on each axis: 4 / 2 = 2 for pressure and 5 / 2,
  // rounded down, = 2 for temperature.
  Sensitivity study(input("quasi-spiral", 4, 5), resultsFile);
  run(study, model);
  // Stops the test on a wrong count, since front() of an empty vector is undefined.
  ASSERT_EQ(model.calls.size(), 20u);
  EXPECT_EQ(indexes(model).front(), std::make_pair(2, 2));
}

TEST_F(SensitivityStudy, RecordsARowPerRoundInTheVariablesUnits) {
  StudyModel model;
  Sensitivity study(input("lexicographic", 2, 2), resultsFile);
  run(study, model);
  ASSERT_EQ(study.rows.size(), 4u);
  for (int r = 0; r < 4; ++r) {
    const SensitivityRow& row = study.rows[r];
    SCOPED_TRACE(r);
    EXPECT_EQ(row.round, r);
    EXPECT_GE(row.time, 0.0);
    EXPECT_EQ(row.errors, 0);
    EXPECT_EQ(row.warnings, 0);
    // The model reports 10 iterations for its first call and one more for each later one; the four
    // rounds give 10 + 11 + 12 + 13 = 46, the total expected in the printed text.
    EXPECT_EQ(row.iterations, 10 + r);
    // r / 2 is an integer division and moves the pressure every second round, while r % 2
    // alternates the temperature. Round 3 is thus 2 bar and 301 K, with state 303 and duty 0.602
    // kW.
    const double bar = 1.0 + r / 2, kelvin = 300.0 + r % 2;
    EXPECT_EQ(row.controlled, (std::vector<double>{bar, kelvin}));
    ASSERT_EQ(row.monitored.size(), 2u);
    EXPECT_DOUBLE_EQ(row.monitored[0], bar + kelvin);          // state, SI
    EXPECT_DOUBLE_EQ(row.monitored[1], 2.0 * kelvin / 1000.0); // duty in kW
    // The value was set in bar and marked as an input.
    EXPECT_DOUBLE_EQ(model.calls[r].P, bar * 1e5);
    EXPECT_TRUE(model.calls[r].pInput);
  }
  EXPECT_EQ(read(resultsFile), document(study));
  // The round's description ends with its own line end.
  EXPECT_THAT(stdoutText, HasSubstr("Sensitivity::execute * Performing round 1: [P = 100000 m^-1 "
                                    "kg s^-2 T = 301 K ]\n\n"));
  EXPECT_THAT(stdoutText, HasSubstr("Sensitivity::execute * Total iterations = 46\n"));
  EXPECT_THAT(stdoutText, HasSubstr("Sensitivity::execute * Errorfree rows = 4 / 4 = 100 %\n"));
}

TEST_F(SensitivityStudy, StartsAtTheStartingRound) {
  StudyModel model;
  // Four points give rounds 0 to 3, so starting at 3 leaves one calculation. Its row keeps the
  // round number 3 and does not count from 0.
  SensitivityInput in = input("lexicographic", 1, 4, 3);
  // Without a unit P is set and reported in SI.
  in.controlled[0].unit.clear();
  // With a single point the start value is used and the end, still 1.0, plays no part; 2e5 Pa
  // appears as index 1 in the log.
  in.controlled[0].start = 2e5;
  Sensitivity study(std::move(in), resultsFile);
  run(study, model);
  EXPECT_EQ(indexes(model), (std::vector<std::pair<int, int>>{{1, 3}}));
  ASSERT_EQ(study.rows.size(), 1u);
  EXPECT_EQ(study.rows[0].round, 3);
  EXPECT_EQ(study.rows[0].controlled, (std::vector<double>{2e5, 303.0}));
}

TEST_F(SensitivityStudy, EveryRoundStartsFromTheLastErrorFreeOne) {
  // Rounds 1 and 2 fail in a row; rounds 2 and 3 start from round 0's state.
  StudyModel model;
  model.fails = [](int call) { return call == 1 || call == 2; };
  std::vector<int> rowsInFile;
  // The hook runs inside each calculation, before that round has a row, so the number of rows it
  // finds in the file shows whether the earlier rounds were already written.
  model.before = [&](int) {
    const std::string text = read(resultsFile);
    int rows = 0;
    for (std::size_t at = text.find("<result>"); at != std::string::npos;
         at = text.find("<result>", at + 1))
      ++rows;
    rowsInFile.push_back(rows);
  };
  Sensitivity study(input("lexicographic", 1, 5), resultsFile);
  run(study, model);

  ASSERT_EQ(model.calls.size(), 5u);
  const double afterRound0 = 1.0 + 300.0;
  const double afterRound3 = 1.0 + 303.0;
  // The state each call found on entry. Round 0 leaves 1 + 300 = 301, which rounds 1 to 3 start
  // from because rounds 1 and 2 failed; round 3 succeeds and hands 304 to round 4.
  const std::vector<double> startStates = {0.0, afterRound0, afterRound0, afterRound0, afterRound3};
  for (std::size_t r = 0; r < startStates.size(); ++r)
    EXPECT_DOUBLE_EQ(model.calls[r].state, startStates[r]) << "round " << r;
  // Each failed round hands the next one round 0's state as it was, the
  // calculation count included: a calculated case, whose failure is retried
  // from a new case's estimates.
  EXPECT_EQ(model.initializations, 2);
  for (std::size_t r = 1; r < model.calls.size(); ++r)
    EXPECT_FALSE(model.calls[r].pristine) << "round " << r;

  // One more row before each call: the file is brought up to date after every round, failed ones
  // included, so an interrupted study keeps what it has done.
  EXPECT_EQ(rowsInFile, (std::vector<int>{0, 1, 2, 3, 4}));
  std::vector<int> errors;
  for (const SensitivityRow& row : study.rows)
    errors.push_back(row.errors);
  EXPECT_EQ(errors, (std::vector<int>{0, 1, 1, 0, 0}));
  EXPECT_EQ(read(resultsFile), document(study));
  EXPECT_THAT(stdoutText, HasSubstr("Errorfree rows = 3 / 5 = 60 %\n"));
  EXPECT_THAT(stdoutText, HasSubstr("Total errors = 2\n"));
  // Round 2 saw the restored state, not the failed round's -999.
  EXPECT_DOUBLE_EQ(study.rows[2].monitored[0], -999.0);
}

TEST_F(SensitivityStudy, AnErrorRaisedInARoundEndsThatRoundOnly) {
  // Round 1 throws after damaging the state: it is recorded with the error,
  // and round 2 starts from round 0's state.
  StudyModel model;
  model.before = [&](int call) {
    if (call != 1) return;
    // The state is spoilt before the throw, so the 301 found by the next call can only come from a
    // restore.
    model.state.scalar() = -999.0;
    throw ErrorRunTime("StudyModel::calculate", "machinery broke");
  };
  Sensitivity study(input("lexicographic", 1, 3), resultsFile);
  run(study, model);

  // The throwing call is in the log too, which makes index 2 the calculation after it.
  ASSERT_EQ(model.calls.size(), 3u);
  EXPECT_DOUBLE_EQ(model.calls[2].state, 1.0 + 300.0);
  EXPECT_FALSE(model.calls[2].pristine);
  std::vector<int> errors;
  for (const SensitivityRow& row : study.rows)
    errors.push_back(row.errors);
  EXPECT_EQ(errors, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(read(resultsFile), document(study));
  EXPECT_THAT(stdoutText, HasSubstr("Errorfree rows = 2 / 3 = 66.6667 %\n"));
}

// A round whose answer holds NaN has no answer: NaN in a monitored quantity
// (even one that was NaN already) and a number the round turned into NaN
// are errors of that round; the other rounds stand.
TEST_F(SensitivityStudy, ARoundThatLeavesNaNIsAnErrorOfThatRound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    std::vector<SensitivityInput::Variable> monitored;
    int nanFrom; // the first call whose duty is NaN
    std::vector<int> errors;
    const char* message;
  };
  // Two rules count separately: a monitored quantity is NaN, and a number became NaN during the
  // round. In the second row no round is free of errors, so there is no calculated duty to start
  // from and the first rule alone counts. In the third the duty is not monitored, which leaves the
  // second rule.
  const Row rows[] = {
      // Rounds 1 and 2 start from round 0, whose duty was a number: both
      // rules name it.
      {"monitored NaN", {{"duty", "kW", "duty"}}, 1, {0, 2, 2}, "duty is not a number"},
      {"NaN monitored from the start",
       {{"duty", "kW", "duty"}},
       0,
       {1, 1, 1},
       "monitored quantity duty is not a number"},
      {"a number turned NaN, not monitored",
       {{"state", "", "state"}},
       2,
       {0, 0, 1},
       "duty is not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StudyModel model;
    // Runs after the calculation, so the NaN replaces a duty that was calculated normally.
    model.after = [&](int call) {
      if (call >= row.nanFrom) model.duty.scalar() = nan;
    };
    SensitivityInput in = input("lexicographic", 1, 3);
    in.monitored = row.monitored;
    Sensitivity study(in, resultsFile);
    run(study, model);
    std::vector<int> errors;
    for (const SensitivityRow& r : study.rows)
      errors.push_back(r.errors);
    EXPECT_EQ(errors, row.errors);
    EXPECT_THAT(stdoutText, HasSubstr(row.message));
  }
}

TEST_F(SensitivityStudy, AverageWithoutAnErrorFreeRoundIsNotANumber) {
  StudyModel model;
  model.fails = [](int) { return true; };
  Sensitivity study(input("lexicographic", 1, 2), resultsFile);
  run(study, model);
  EXPECT_THAT(stdoutText, HasSubstr("Average iterations for each errorfree row = "));
  // Searched apart from the label, because what stands between them, such as the minus sign some
  // platforms print before nan, is left open.
  EXPECT_THAT(stdoutText, HasSubstr("nan\n"));
  EXPECT_THAT(stdoutText, HasSubstr("Errorfree rows = 0 / 2 = 0 %\n"));
}

TEST_F(SensitivityStudy, RefusesWhatItCannotRun) {
  struct Case {
    const char* what;
    SensitivityInput in;
    bool withModel;
    const char* message;
  };
  SensitivityInput noType = input("lexicographic", 2, 2);
  noType.type.clear();
  SensitivityInput zeroPoints = input("boustrophedon", 2, 0);
  SensitivityInput noControlled = input("quasi-spiral", 2, 2);
  noControlled.controlled.clear();
  // The last case asks for round 4 of a 2 by 2 grid, whose rounds end at 3.
  const std::vector<Case> cases = {
      {"invalid input", noType, true, "Sensitivity not defined"},
      {"variable without points", zeroPoints, true, "Sensitivity not defined"},
      {"no controlled variable", noControlled, true, "Sensitivity not defined"},
      {"no model", input("lexicographic", 2, 2), false, "Model error"},
      {"start beyond the grid", input("lexicographic", 2, 2, 4), true,
       "Starting round outside upper limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StudyModel model;
    Sensitivity study(c.in, resultsFile);
    // The model is set here and not through run(), which would set one in the case that needs
    // none.
    if (c.withModel) study.setModel(&model);
    ::testing::internal::CaptureStdout();
    try {
      study.execute();
      ADD_FAILURE() << "no error";
    } catch (const ErrorRunTime& error) {
      EXPECT_THAT(error.message(), HasSubstr("Sensitivity::execute"));
      EXPECT_THAT(error.message(), HasSubstr(c.message));
    }
    ::testing::internal::GetCapturedStdout();
    // The refusal must come before any work: nothing was calculated, and no results file was
    // created.
    EXPECT_TRUE(model.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(resultsFile));
  }
}

TEST_F(SensitivityStudy, KeepsTheRowsPerformedBeforeAnError) {
  struct Case {
    const char* what;
    void (*prepare)(SensitivityInput&, StudyModel&);
    std::size_t rows;
    const char* message;
  };
  // Both inputs pass the checks made at the start and fail when round 0 sets its first controlled
  // variable. Such an error would recur in every round, and it ends the study instead of being
  // recorded in a row.
  const std::vector<Case> cases = {
      {"unknown controlled path",
       [](SensitivityInput& in, StudyModel&) { in.controlled[0].path = "nowhere"; }, 0,
       "quantity path nowhere names nothing"},
      {"unit of other dimensions",
       [](SensitivityInput& in, StudyModel&) { in.controlled[0].unit = "kg"; }, 0,
       "incompatible units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the file an earlier case may have left, so that it cannot be taken for this one's.
    std::filesystem::remove(resultsFile);
    StudyModel model;
    SensitivityInput in = input("lexicographic", 2, 2);
    // The input has to be changed before it is moved into the study.
    c.prepare(in, model);
    Sensitivity study(std::move(in), resultsFile);
    try {
      run(study, model);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_THAT(error.message(), HasSubstr(c.message));
      // The error keeps its own message and gains the name of execute() on its way out.
      EXPECT_THAT(error.message(), HasSubstr("Called from function: Sensitivity::execute"));
    }
    EXPECT_EQ(study.rows.size(), c.rows);
    if (c.rows > 0) {
      EXPECT_EQ(read(resultsFile), document(study));
    }
  }
}
