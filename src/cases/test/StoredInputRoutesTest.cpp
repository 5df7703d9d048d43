// An input that "new" refuses, reached by another route: edited into a
// calculated case (as in the store), set by a sensitivity round or by a
// homotopy point. Every route refuses it with the words "new" uses, as an
// error of the part that holds it, and calculates nothing: the case keeps
// its answer and the number as it was written (a composition that does
// not sum to 1 is not renormalised, a share is not clipped).

#include "CaseTestSupport.h"
#include "TwoPhaseFeedCase.h"

#include "vurex/core/FreshRestart.h"
#include "vurex/core/Homotopy.h"
#include "vurex/core/Sensitivity.h"
#include "vurex/user/Creation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace storedinputroutestest {

namespace {

using casetest::CaseTest;
using casetest::newCase;

struct Row {
  const char* type;
  const char* path;      // as "new" takes it
  const char* studyPath; // as a study and Object::Q take it
  double value;          // SI
  const char* part;      // the part whose error it is ("" for the case)
  std::string message;   // what "new" says, worked out by hand
  const char* result;    // a result of the case that must stay as it was
};

// clang-format off
const Row rows[] = {
    // 0.5 + 0.6 + 0.058 + 0.001 + 0.001 = 1.16
    {"Test2", "FEED.Tphase.x[0]", "FEED:Tphase.x[0]", 0.5, "FEED",
     "FEED.Tphase.x sums to 1.16: a composition must sum to 1", "recovery[0]"},
    {"Test2", "FEED.T", "FEED.T", -5.0, "FEED", "FEED.T = -5: a temperature must be above 0 K", "recovery[0]"},
    {"Test2", "GM.A", "GM.A", 0.0, "GM", "GM.A = 0: an area must be above 0 m2", "recovery[0]"},
    {"Upgrading", "COMPR.theta", "COMPR.theta", 1.5, "COMPR",
     "COMPR.theta = 1.5: Isentropic yield of all stages must be above 0 and at most 1", "power"},
    // k3 defaults to 1/3000: 0.9999 + 0.000333 = 1.00023 to six digits.
    {"Ferlan2010Fig11", "k2", "k2", 0.9999, "",
     "k2 + k3 = 1.00023: Fraction of total area to module II and Fraction of total area to module "
     "III must sum to at most 1", "power"},
    // A share outside its own range is refused on its own, as "new" refuses
    // it; the sum it makes with k3 is no second error.
    {"Ferlan2010Fig11", "k2", "k2", 65.0, "",
     "k2 = 65: Fraction of total area to module II must be 0 or more and at most 1", "power"},
    {"Benchmark", "BiogasClean.Tphase.ndot", "BiogasClean:Tphase.ndot", -1.0, "BiogasClean",
     "BiogasClean.Tphase.ndot = -1: a flow must be 0 or more", "etaLhv"},
};
// clang-format on

std::string expectedError(const Row& row) {
  return row.part[0] == '\0' ? row.message : row.message + " @ " + row.part;
}

// What "new" writes on standard error for the row; it must refuse it.
std::string refusalOfNew(const Row& row) {
  int status = 0;
  testing::internal::CaptureStderr();
  casetest::printed([&] {
    createCase_(row.type, casetest::options(), {{row.path, row.value}}, status, false);
  });
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, -93);
  return said;
}

// A new case of the row's type, calculated with 0 errors.
std::unique_ptr<CaseFlowSheet> calculatedCase(const Row& row) {
  auto made = newCase(row.type);
  casetest::printed([&] { calculateWithFreshRestart(*made); });
  made->reportMessages();
  EXPECT_TRUE(made->errors().empty()) << made->errors().front();
  return made;
}

TEST_F(CaseTest, InputThatNewRefusesIsRefusedAlikeByEveryRoute) {
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.path);
    EXPECT_NE(refusalOfNew(row).find(row.message + "\n"), std::string::npos) << row.message;

    // Edited into a calculated case.
    {
      auto made = calculatedCase(row);
      const double answer = made->Q(row.result).value();
      made->Q(row.studyPath).scalar() = row.value;
      casetest::printed([&] { calculateWithFreshRestart(*made); });
      made->reportMessages();
      EXPECT_EQ(made->errors(), std::vector<std::string>{expectedError(row)});
      EXPECT_EQ(made->Q(row.studyPath).value(), row.value);
      EXPECT_EQ(made->Q(row.result).value(), answer);
    }
    // A sensitivity round: the first at the case's own value, the second at
    // the refused one.
    {
      auto made = calculatedCase(row);
      SensitivityInput input;
      input.type = row.type;
      input.id = 0;
      input.startinground = 0;
      SensitivityInput::ControlledVariable variable;
      variable.path = row.studyPath;
      variable.start = made->Q(row.studyPath).value();
      variable.end = row.value;
      variable.points = 2;
      input.controlled.push_back(variable);
      input.monitored.push_back({.path = row.result, .unit = "", .label = ""});
      Sensitivity study(input, "SensitivityResults.xml");
      study.setModel(made.get());
      casetest::printed([&] { study.execute(); });
      ASSERT_EQ(study.rows.size(), 2u);
      EXPECT_EQ(study.rows[0].errors, 0);
      EXPECT_EQ(study.rows[1].errors, 1);
    }
    // A homotopy point: the walk stops there and keeps the point before.
    {
      auto made = calculatedCase(row);
      const double start = made->Q(row.studyPath).value();
      const double answer = made->Q(row.result).value();
      HomotopyInput input;
      input.type = row.type;
      input.id = 0;
      input.points = 2;
      input.controlled.push_back({.path = row.studyPath, .start = start, .end = row.value});
      Homotopy homotopy(input);
      homotopy.setModel(made.get());
      testing::internal::CaptureStderr();
      casetest::printed([&] { homotopy.execute(); });
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(homotopy.failedPoint(), 1);
      EXPECT_EQ(made->Q(row.studyPath).value(), start);
      EXPECT_NEAR(made->Q(row.result).value(), answer, 1e-9 * std::fabs(answer));
    }
  }
}

// A refused input of a part of a composite unit, edited into a calculated
// case: the part holds the refusal in the words "new" uses, and each unit
// that holds the part is in error with it ("part <tag>: " before the
// words at each level), as their go records it; nothing is calculated.
TEST_F(CaseTest, ARefusedInputOfAPartIsAnErrorOfEachUnitThatHoldsIt) {
  auto made = newCase("Upgrading");
  casetest::printed([&] { calculateWithFreshRestart(*made); });
  made->resetErrors();
  const double power = made->Q("power").value();
  made->Q("COMPR:S[0]:C.theta").scalar() = 1.5;
  casetest::printed([&] { calculateWithFreshRestart(*made); });
  made->reportMessages();
  const std::string refusal =
      "COMPR.S[0].C.theta = 1.5: Isentropic yield must be above 0 and at most 1";
  const std::vector<std::string> expected{refusal + " @ COMPR:S[0]:C",
                                          "part C: " + refusal + " @ COMPR:S[0]",
                                          "part S[0]: part C: " + refusal + " @ COMPR"};
  std::vector<std::string> errors = made->errors();
  std::sort(errors.begin(), errors.end());
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(errors, sorted);
  EXPECT_EQ(made->Q("power").value(), power);
}

// A homotopy of one fraction alone leaves the composition off 1 at every
// point after the first: it stops at point 1, whose feed sums to
// 0.42 + 0.6 + 0.058 + 0.001 + 0.001 = 1.08, and keeps the feed of point 0.
TEST_F(CaseTest, HomotopyOfOneFractionStopsWhereTheCompositionLeavesOne) {
  auto made = newCase("Test2");
  casetest::printed([&] { calculateWithFreshRestart(*made); });
  HomotopyInput input;
  input.type = "Test2";
  input.id = 0;
  input.points = 3;
  input.controlled.push_back({.path = "FEED:Tphase.x[0]", .start = 0.34, .end = 0.5});
  Homotopy homotopy(input);
  homotopy.setModel(made.get());
  testing::internal::CaptureStderr();
  const std::string trace = casetest::printed([&] {
    const int saved = globalVerbosity;
    globalVerbosity = 10;
    homotopy.execute();
    globalVerbosity = saved;
  });
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(homotopy.failedPoint(), 1);
  EXPECT_NE(trace.find("FEED.Tphase.x sums to 1.08: a composition must sum to 1"),
            std::string::npos);
  EXPECT_EQ(made->Q("FEED:Tphase.x[0]").value(), 0.34);
  double sum = 0.0;
  for (int i = 0; i < 5; ++i)
    sum += made->Q("FEED:Tphase.x", i).value();
  EXPECT_NEAR(sum, 1.0, 1e-12);
}

// A number the case calculates, edited into a calculated case far outside
// any range (a share above 1, a negative split): the calculation from the
// numbers the case holds writes it again before reading it and judges
// nothing of it. That first calculation ends with no error, the number as
// the answer had it and the answer of the case as it was.
TEST_F(CaseTest, ANumberTheCaseCalculatesIsCalculatedAgainNotJudged) {
  struct Calculated {
    const char* type;
    const char* path; // as Object::Q takes it
    double value;
    const char* result;
  };
  // clang-format off
  const Calculated rows[] = {
      {"Test<Membrane12Cstr>", "GM.outSplit[1][0]", 1.5, "recovery[0]"},
      {"Test<Membrane12Cstr>", "GM.outSplit[0][0]", -0.5, "recovery[0]"},
      {"Test<Membrane12Rtsc>", "GM.outSplitTotal[1]", 7.0, "purity[1]"},
      {"Test<Membrane12Rtsc>", "GM.deltaPstream[1]", 1e12, "purity[1]"},
      {"Quorin2010Fig6b", "MODULE1:GM3.outSplit[1][2]", 2.0, "purity[1]"},
      {"Test2", "GM.deltaPMax[1]", -500.0, "recovery[0]"},
      {"Test2<Membrane22Linear>", "GM.deltaPMax[0]", 1e12, "recovery[0]"},
      // A feed's vapour, which its flash splits from the total it is given.
      {"TwoPhaseFeedCase", "F:Vphase.x[0]", 0.9, "F:Vphase.fraction"},
  };
  // clang-format on
  casetest::registerTwoPhaseFeedCase();
  for (const Calculated& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.path);
    auto made = newCase(row.type);
    casetest::printed([&] { calculateWithFreshRestart(*made); });
    made->reportMessages();
    ASSERT_TRUE(made->errors().empty()) << made->errors().front();
    const double answer = made->Q(row.result).value();
    const double number = made->Q(row.path).value();
    made->Q(row.path).scalar() = row.value;
    made->resetErrors();
    bool checked = false;
    casetest::printed([&] {
      checked = deriveAndCheckInputs(*made);
      made->calculate(0);
    });
    made->reportMessages();
    EXPECT_TRUE(checked);
    EXPECT_EQ(made->errors(), std::vector<std::string>{});
    EXPECT_NEAR(made->Q(row.path).value(), number, 1e-6 * std::fabs(number) + 1e-12);
    EXPECT_NEAR(made->Q(row.result).value(), answer, 1e-6 * std::fabs(answer));
  }
}

} // namespace
} // namespace storedinputroutestest
