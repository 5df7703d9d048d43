#include "vurex/core/Homotopy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "StudyTestSupport.h"
#include "vurex/utility/Error.h"

using studytest::StudyModel;
using ::testing::HasSubstr;

namespace {

// T from 300 K to 304 K in `points` points; P from 1e5 to 2e5 Pa.
HomotopyInput input(int points) {
  HomotopyInput in;
  in.type = "StudyModel";
  in.id = 1;
  in.points = points;
  in.controlled = {{"T", 300.0, 304.0}, {"P", 1e5, 2e5}};
  return in;
}

struct Outcome {
  std::string out, err;
};

Outcome run(Homotopy& homotopy) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Outcome outcome;
  try {
    homotopy.execute();
  } catch (...) {
    outcome.out = ::testing::internal::GetCapturedStdout();
    outcome.err = ::testing::internal::GetCapturedStderr();
    throw;
  }
  outcome.out = ::testing::internal::GetCapturedStdout();
  outcome.err = ::testing::internal::GetCapturedStderr();
  return outcome;
}

std::vector<double> temperatures(const StudyModel& model) {
  std::vector<double> result;
  for (const auto& call : model.calls)
    result.push_back(call.T);
  return result;
}

} // namespace

TEST(Homotopy, WalksToTheNewInputsInEqualSteps) {
  StudyModel model;
  model.T.scalar().seed(0); // derivative information that the run drops
  Homotopy homotopy(input(5));
  homotopy.setModel(&model);
  const Outcome outcome = run(homotopy);
  EXPECT_EQ(temperatures(model), (std::vector<double>{300.0, 301.0, 302.0, 303.0, 304.0}));
  EXPECT_DOUBLE_EQ(model.calls[2].P, 1.5e5);
  EXPECT_FALSE(model.calls[2].pInput); // set directly, the input flag untouched
  EXPECT_EQ(model.T.scalar().derivative(0), 0.0);
  EXPECT_DOUBLE_EQ(model.state.value(), 2.0 + 304.0);
  EXPECT_EQ(homotopy.failedPoint(), -1);
  EXPECT_THAT(outcome.out,
              HasSubstr("Homotopy::execute * Performing point 1: [T = 301 K P = 125000 "
                        "m^-1 kg s^-2 ]\n\n"));
  EXPECT_THAT(outcome.out, HasSubstr("Homotopy::execute * Performed point 4 in "));
  EXPECT_THAT(outcome.out, HasSubstr("Homotopy::execute * Exit\n"));
  EXPECT_EQ(outcome.err, "");
  // No snapshot is left behind: a pop changes nothing.
  model.pop();
  EXPECT_DOUBLE_EQ(model.T.value(), 304.0);
}

TEST(Homotopy, FallsBackToTheLastConvergedPoint) {
  // A point fails by ending with an error or by raising one after damaging
  // the state; either way every number of the point before comes back, its
  // iteration count among them.
  struct Case {
    int failing;
    bool raises;
    double T;     // K, kept afterwards
    double state; // kept afterwards
    int iterations;
    const char* message;
  };
  const std::vector<Case> cases = {
      {3, false, 302.0, 1.5 + 302.0, 12, "the values of point 2 are kept"},
      {0, false, 300.0, 0.0, 0, "the starting values are kept"},
      {3, true, 302.0, 1.5 + 302.0, 12, "the values of point 2 are kept"},
      {0, true, 300.0, 0.0, 0, "the starting values are kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.failing) + (c.raises ? " raising" : ""));
    StudyModel model;
    model.T.scalar() = 300.0;
    if (c.raises) {
      model.before = [&](int call) {
        if (call != c.failing) return;
        model.state.scalar() = -999.0;
        model.NITER = -1;
        throw ErrorRunTime("StudyModel::calculate", "machinery broke");
      };
    } else {
      model.fails = [&](int call) { return call == c.failing; };
    }
    Homotopy homotopy(input(5));
    homotopy.setModel(&model);
    const Outcome outcome = run(homotopy);
    EXPECT_EQ(model.calls.size(), static_cast<std::size_t>(c.failing + 1));
    EXPECT_EQ(homotopy.failedPoint(), c.failing);
    EXPECT_DOUBLE_EQ(model.T.value(), c.T);
    EXPECT_DOUBLE_EQ(model.state.value(), c.state);
    EXPECT_EQ(model.NITER.value(), c.iterations);
    EXPECT_THAT(outcome.out, HasSubstr("Failed point " + std::to_string(c.failing) + " in "));
    EXPECT_THAT(outcome.err, HasSubstr("Homotopy stopped at point " + std::to_string(c.failing)));
    EXPECT_THAT(outcome.err, HasSubstr(c.message));
    if (c.raises) {
      EXPECT_THAT(outcome.err, HasSubstr("machinery broke"));
    }
    // The messages are those of the point kept.
    EXPECT_TRUE(model.errors().empty());
  }
}

// A point that turns a number of the case into NaN has no answer: the walk
// stops there and keeps the point before. A number that was NaN at the
// point before (a quantity with no meaning in this case) stays as it is.
TEST(Homotopy, APointThatTurnsANumberIntoNaNFails) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    int nanFrom; // the first call whose duty is NaN
    int failed;  // -1: none
    double T;    // K, kept
  };
  const Row rows[] = {
      {"turned NaN at point 2", 2, 2, 301.0},
      {"NaN at every point", 0, -1, 304.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    StudyModel model;
    model.after = [&](int call) {
      if (call >= row.nanFrom) model.duty.scalar() = nan;
    };
    Homotopy homotopy(input(5));
    homotopy.setModel(&model);
    const Outcome outcome = run(homotopy);
    EXPECT_EQ(homotopy.failedPoint(), row.failed);
    EXPECT_DOUBLE_EQ(model.T.value(), row.T);
    if (row.failed >= 0) {
      EXPECT_THAT(outcome.out, HasSubstr("duty is not a number"));
      EXPECT_DOUBLE_EQ(model.duty.value(), 2.0 * 301.0);
    }
  }
}

TEST(Homotopy, ErrorsLeftFromBeforeDoNotFailThePoint) {
  StudyModel model;
  model.addError("from the stored calculation");
  Homotopy homotopy(input(2));
  homotopy.setModel(&model);
  run(homotopy);
  EXPECT_EQ(model.calls.size(), 2u);
  EXPECT_EQ(homotopy.failedPoint(), -1);
}

TEST(Homotopy, ZeroPointsCalculateNothing) {
  StudyModel model;
  Homotopy homotopy(input(0));
  homotopy.setModel(&model);
  run(homotopy);
  EXPECT_TRUE(model.calls.empty());
  EXPECT_DOUBLE_EQ(model.T.value(), 300.0);
}

TEST(Homotopy, RefusesWhatItCannotRun) {
  struct Case {
    const char* what;
    HomotopyInput in;
    bool withModel;
    const char* message;
  };
  HomotopyInput badPath = input(3);
  badPath.controlled[1].path = "nowhere";
  const std::vector<Case> cases = {
      {"one point", input(1), true, "a homotopy needs 0 or at least 2 points, not 1"},
      {"negative points", input(-2), true, "a homotopy needs 0 or at least 2 points, not -2"},
      {"no model", input(3), false, "Model error"},
      {"unknown path", badPath, true, "quantity path nowhere names nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StudyModel model;
    Homotopy homotopy(c.in);
    if (c.withModel) homotopy.setModel(&model);
    try {
      run(homotopy);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_THAT(error.message(), HasSubstr(c.message));
      EXPECT_THAT(error.message(), HasSubstr("Homotopy::execute"));
    }
    EXPECT_TRUE(model.calls.empty());
  }
}
