// A new case calculated as "calculate" calculates it must reach what a
// homotopy walked to the same inputs, or the calculated case moved there,
// reaches: one verdict, and where both converge one answer. Where a module's first stages carry the
// whole feed through, the cascade's shared stage-cut estimate lies far from the answer, and a solve
// from it only creeps towards the full stage; in a counter-current cascade the passes from the
// sweep can stall far from it.

#include "CaseTestSupport.h"

#include "vurex/components/ListComponents.h"
#include "vurex/core/FreshRestart.h"
#include "vurex/core/Homotopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace freshstarttest {

namespace {

using casetest::CaseTest;
using casetest::newCase;

struct Row {
  std::string name;
  const char* type;
  std::map<std::string, double> inputs; // the moved inputs, in SI
  int points; // of the homotopy from the case's defaults; 0: the inputs moved at once
  std::vector<std::string> results; // compared between the routes
  // The streams into and out of the module, whose component flows must
  // balance on both routes; none where the row has no such check.
  std::vector<std::string> into = {};
  std::vector<std::string> outOf = {};
  // Inputs where the module's model has no answer: both routes fail, the
  // case moved at once with the new case's errors in its words.
  bool fails = false;
};

struct Outcome {
  std::vector<std::string> errors;
  std::vector<double> results;
  std::vector<double> imbalances; // per component, relative
};

// Each component's flow into the row's module less that out of it, over
// all that flows in.
std::vector<double> imbalances(CaseFlowSheet& model, const Row& row) {
  std::vector<double> imbalance;
  double total = 0.0;
  for (int i = 0; i < NCOMPONENTS; ++i) {
    double in = 0.0;
    double out = 0.0;
    for (const std::string& stream : row.into)
      in += casetest::flowOf(model, stream, i);
    for (const std::string& stream : row.outOf)
      out += casetest::flowOf(model, stream, i);
    imbalance.push_back(in - out);
    total += in;
  }
  for (double& share : imbalance)
    share /= total;
  return imbalance;
}

Outcome outcomeOf(CaseFlowSheet& model, const Row& row) {
  model.reportMessages();
  Outcome outcome{model.errors(), {}, {}};
  for (const std::string& path : row.results)
    outcome.results.push_back(model.Q(path).value());
  if (!row.into.empty()) outcome.imbalances = imbalances(model, row);
  return outcome;
}

// A new case with the row's inputs, calculated as "calculate" does.
Outcome freshOutcome(const Row& row) {
  auto model = newCase(row.type);
  // After the set-up, as "new" gives them: the set-up sets the bed's own.
  for (const auto& [path, value] : row.inputs)
    model->Q(path).scalar() = value;
  calculateWithFreshRestart(*model);
  return outcomeOf(*model, row);
}

// The case at its defaults, calculated, then walked to the row's inputs;
// a homotopy that stops keeps its last converged point, so its stop is
// the verdict.
Outcome homotopyOutcome(const Row& row, bool& stopped) {
  auto model = newCase(row.type);
  calculateWithFreshRestart(*model);
  if (row.points == 0) {
    for (const auto& [path, value] : row.inputs)
      model->Q(path).scalar() = value;
    calculateWithFreshRestart(*model);
    Outcome outcome = outcomeOf(*model, row);
    stopped = !outcome.errors.empty();
    return outcome;
  }
  HomotopyInput input;
  input.type = row.type;
  input.id = 0;
  input.points = row.points;
  for (const auto& [path, end] : row.inputs)
    input.controlled.push_back({.path = path, .start = model->Q(path).value(), .end = end});
  Homotopy homotopy(input);
  homotopy.setModel(model.get());
  testing::internal::CaptureStderr();
  homotopy.execute();
  testing::internal::GetCapturedStderr();
  stopped = homotopy.failedPoint() != -1;
  return outcomeOf(*model, row);
}

// Within 1e-6 relative; shares and recoveries of nearly nothing within 1e-9.
bool within(double a, double b) {
  return std::fabs(a - b) <= 1e-6 * std::max({std::fabs(a), std::fabs(b), 1e-3});
}

// The stages after one that carries its whole feed get next to nothing, and
// their cuts, and the purities of a retentate of nothing, are those of
// nothing: only the cascade's own shares compare.
const std::vector<std::string> cascadeResults = {"GM.stageCut", "GM:GM1.stageCut", "recovery[0]",
                                                 "recovery[1]"};

Row cstrCascadeAt(double area, int points) {
  return {"Test<MembraneMulti12<Membrane12Cstr>> at " + std::to_string(area) + " m2",
          "Test<MembraneMulti12<Membrane12Cstr>>",
          {{"GM.A", area}},
          points,
          cascadeResults};
}

TEST_F(CaseTest, NewCaseReachesWhatAHomotopyReaches) {
  // The CSTR cascade on either side of the areas where its third (near
  // 3540 m2), second (near 5260 m2) and first (near 10490 m2) stage come to
  // carry their whole feed (NewCascadeStageCutsMatchTheirClosures' closures),
  // walked there in equal steps and moved there at once. Behind a stage
  // whose estimate the solve holds a rounding short of 1, the next stage
  // gets a residue of its feed, which must count as none.
  std::vector<Row> rows;
  for (const double area : {1000.0, 2000.0, 4016.0, 4030.0, 10000.0, 20000.0})
    rows.push_back(cstrCascadeAt(area, 12));
  // Moved at once, also where a stage's closure, which meets 0 at a stage
  // cut of 1 give or take a rounding of its fractions' sum, has its root
  // well below 1 (a stage started from that 1 sits on the closure's
  // spurious root); and from 1e3 to 2e4 m2 in equal ratios.
  for (const double area : {2600.0, 3025.0, 3540.0, 3990.0, 3993.0, 4004.0, 4010.0, 4016.0, 4027.0,
                            4425.0, 5224.0, 5262.0, 10488.0})
    rows.push_back(cstrCascadeAt(area, 0));
  for (int k = 0; k <= 8; ++k)
    rows.push_back(cstrCascadeAt(1000.0 * std::pow(20.0, k / 8.0), 0));
  // Counter-current linear cascades whose passes from the sweep stall far
  // from the answer: without a sweep, and a module three times its size
  // fed cooler. Both balance every component over the module.
  rows.push_back({"Test2<MembraneMulti22LinearCounterflow> without sweep",
                  "Test2<MembraneMulti22LinearCounterflow>",
                  {{"PERMEATESWEEP:Tphase.ndot", 0.0}},
                  5,
                  {"GM.stageCut", "GM:GM1.stageCutEst", "GM:GM10.stageCutEst", "recovery[0]",
                   "recovery[1]", "purity[1]"},
                  {"FEED", "PERMEATESWEEP"},
                  {"PERMEATE", "RETENTATE"}});
  rows.push_back({"Ferlan2010Fig7aCounterflow at 2e7 m2 and 330 K",
                  "Ferlan2010Fig7aCounterflow",
                  {{"GM.A", 2e7}, {"FEED.T", 330.0}},
                  5,
                  {"power", "recovery[0]", "purity[0]", "GM.stageCut", "GM:GM1.stageCutEst"},
                  {"FEED1", "PERMEATESWEEP"},
                  {"PERMEATE", "RETENTATE"}});
  rows.push_back({"Quorin2010Fig6b at 100 times its area",
                  "Quorin2010Fig6b",
                  {{"A", 116700.0}},
                  12,
                  {"power", "purity[1]", "recovery[1]", "MODULE2.stageCut"}});
  // The linear-average module at 100 times its area: its closure leads
  // upwards from an estimate of 1e-6 to one of 1 - 1e-6 (re-derived from
  // the module's closed form with mpmath: 8.44 and 7.3e-7 above the
  // estimate), so no estimate near 0 is its answer. A walk there can end a
  // rounding above 0 (6e-11) with the sweep's CO2 gone over to the
  // retentate against its partial pressure: a dead stage. Above 0.5 the
  // linear average asks for more H2O than the feeds hold (theta 1.28 at 0.5,
  // 1.0009 at 0.999, re-derived alike), up to the closure's trivial root 1:
  // the model holds no answer there, and every route fails.
  for (const int points : {2, 0})
    rows.push_back({"Test2<Membrane22Linear> at 100 times its area",
                    "Test2<Membrane22Linear>",
                    {{"GM.A", 2000.0}},
                    points,
                    {},
                    {},
                    {},
                    true});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name + (row.points == 0 ? ", moved at once" : ", walked"));
    const Outcome fresh = freshOutcome(row);
    bool stopped = false;
    const Outcome walked = homotopyOutcome(row, stopped);
    if (row.fails) {
      EXPECT_FALSE(fresh.errors.empty());
      EXPECT_TRUE(stopped);
      if (row.points == 0) {
        EXPECT_EQ(walked.errors, fresh.errors);
      }
      continue;
    }
    EXPECT_TRUE(fresh.errors.empty()) << fresh.errors.front();
    EXPECT_FALSE(stopped) << (walked.errors.empty() ? "" : walked.errors.front());
    for (std::size_t k = 0; k < row.results.size(); ++k)
      EXPECT_TRUE(within(fresh.results[k], walked.results[k]))
          << row.results[k] << ": new " << fresh.results[k] << ", homotopy " << walked.results[k];
    for (const Outcome* outcome : {&fresh, &walked})
      for (std::size_t i = 0; i < outcome->imbalances.size(); ++i)
        EXPECT_LE(std::fabs(outcome->imbalances[i]), 1e-9) << "component " << i;
  }
}

// The stage cuts against an independent re-derivation: the closure of each
// CSTR stage, stage cut t = sum x_i s_i(t) with s_i = 1 / (1 + (1 - t) /
// delta (1 / t + 1 / f_i)), solved stage after stage at its smallest
// positive root (mpmath at 40 digits, bisection) from the feed, permeances
// and pressures of the test bed; a root of 1 is a stage that carries its
// whole feed, and the stages after it get nothing.
TEST_F(CaseTest, NewCascadeStageCutsMatchTheirClosures) {
  // NaN: a stage after one that carries its whole feed, not compared.
  constexpr double after = std::numeric_limits<double>::quiet_NaN();
  struct Cuts {
    double area;
    double stageCut[3];
  };
  const Cuts table[] = {
      {1000.0, {0.270645423356587, 0.197639380393035, 0.167930132169098}},
      {4004.0, {0.557358339000287, 0.652753187414804, 1.0}},
      {4016.0, {0.558275637969763, 0.655401794266484, 1.0}},
      {5224.0, {0.647471475272793, 0.983497042508797, 1.0}},
      {20000.0, {1.0, after, after}},
  };
  for (const Cuts& cuts : table) {
    SCOPED_TRACE(cuts.area);
    auto model = newCase("Test<MembraneMulti12<Membrane12Cstr>>");
    model->Q("GM.A").scalar() = cuts.area;
    calculateWithFreshRestart(*model);
    model->reportMessages();
    EXPECT_TRUE(model->errors().empty());
    for (int i = 0; i < 3; ++i) {
      if (std::isnan(cuts.stageCut[i])) continue;
      EXPECT_NEAR(model->Q("GM:GM" + std::to_string(i + 1) + ".stageCut").value(), cuts.stageCut[i],
                  1e-6)
          << "stage " << i + 1;
    }
  }
}

} // namespace

} // namespace freshstarttest
