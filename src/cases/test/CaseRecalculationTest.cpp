// Cases calculated again from the answer to other inputs: a sensitivity
// round, a homotopy point, a case whose input was changed after it was
// calculated. Each must end where a new case at the same inputs ends (the
// invariant: the answer depends on the inputs, not on the path to them),
// and no one-side membrane stage whose pressure ratio drives permeation may
// end without permeating.

#include "CaseCatalogueTable.h"
#include "CaseTestSupport.h"

#include "membranes/OneSideMembrane.h"
#include "vurex/core/FreshRestart.h"
#include "vurex/core/Homotopy.h"
#include "vurex/core/Sensitivity.h"
#include "vurex/utility/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace caserecalculationtest {

namespace {

using casetest::CaseTest;
using casetest::newCase;

// How the case reaches the inputs of a row.
enum class Route {
  sensitivity, // one round per value, from the default case
  homotopy,    // from the first value to the last, in as many points
  calculate,   // the input changed in the calculated default case, then calculated
  // A first homotopy from the first value to the last, which stops at its
  // first point, then a second from the case's own value to the last: the
  // second must start from what the first started from.
  homotopyAfterStop,
};

struct Row {
  const char* name;
  const char* type;
  const char* input;          // the path of the input that changes
  std::vector<double> values; // sensitivity: the grid; else the first and the last
  Route route;
  std::vector<std::string> results; // the key results compared
  // The study runs on the case as "new" made it, never calculated before.
  bool uncalculated = false;
  // Sensitivity: the leading rounds that end with errors, as a new case at
  // their value does; each later round must end as a new case at its value.
  std::size_t failingRounds = 0;
};

// The paths of the one-side stages of `object`'s tree, relative to `root`.
void collectStages(const Object& object, const std::string& prefix,
                   std::vector<std::string>& stages) {
  for (const auto& [tag, child] : object.children()) {
    const std::string path = prefix.empty() ? tag : prefix + ":" + tag;
    if (dynamic_cast<const OneSideMembrane*>(child.get()) != nullptr) stages.push_back(path);
    if (const auto* nested = dynamic_cast<const Object*>(child.get()))
      collectStages(*nested, path, stages);
  }
}

double relativeDifference(double a, double b) {
  return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1e-300});
}

// The key results and the stage cuts of a new case at `value`, with no
// errors and every stage that a pressure ratio above 1 drives permeating.
std::vector<double> freshAnswer(const Row& row, double value, const std::vector<std::string>& paths,
                                const std::vector<std::string>& stages) {
  auto fresh = newCase(row.type);
  fresh->Q(row.input).scalar() = value;
  fresh->calculate(0);
  fresh->reportMessages();
  EXPECT_TRUE(fresh->errors().empty()) << "new case at " << value;
  for (const std::string& stage : stages) {
    if (!(fresh->Q(stage + ".delta").value() > 1.0)) continue;
    EXPECT_GT(fresh->Q(stage + ".stageCut").value(), 0.0) << stage << " at " << value;
  }
  std::vector<double> answer;
  for (const std::string& path : paths)
    answer.push_back(fresh->Q(path).value());
  return answer;
}

// Whether a new case at `value` ends with errors.
bool freshFails(const Row& row, double value) {
  auto fresh = newCase(row.type);
  fresh->Q(row.input).scalar() = value;
  fresh->calculate(0);
  fresh->reportMessages();
  return !fresh->errors().empty();
}

void expectSameAnswer(const std::vector<double>& answer, const std::vector<double>& fresh,
                      const std::vector<std::string>& paths, double value) {
  ASSERT_EQ(answer.size(), fresh.size());
  for (std::size_t k = 0; k < paths.size(); ++k)
    EXPECT_LT(relativeDifference(answer[k], fresh[k]), 1e-8)
        << paths[k] << " at " << value << ": " << answer[k] << " against " << fresh[k];
}

TEST_F(CaseTest, RecalculatedCaseEndsWhereANewCaseAtItsInputsEnds) {
  // clang-format off
  const Row rows[] = {
      {"Tavesk2010Fig2 homotopy 4 to 2", "Tavesk2010Fig2", "areaRatio", {4.0, 2.0}, Route::homotopy, {"power", "purity[1]", "recovery[1]"}},
      {"Tavesk2010Fig2 rounds 2 to 6", "Tavesk2010Fig2", "areaRatio", {2.0, 3.0, 4.0, 5.0, 6.0}, Route::sensitivity, {"power", "purity[1]", "recovery[1]"}},
      {"Tavesk2010Fig2 rounds 1 to 8", "Tavesk2010Fig2", "areaRatio", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}, Route::sensitivity, {"power", "purity[1]", "recovery[1]"}},
      {"CSTR alias rounds 1 to 8", "Tavesk2010Fig2FreeFlowCstr", "areaRatio", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0}, Route::sensitivity, {"power", "purity[1]", "recovery[1]"}},
      {"Quorin2010Fig6b homotopy 0.79 to 0.5", "Quorin2010Fig6b", "k1", {0.79, 0.5}, Route::homotopy, {"power", "purity[1]", "recovery[1]"}},
      {"Quorin2010Fig6b rounds 0.5 to 0.95", "Quorin2010Fig6b", "k1", {0.5, 0.65, 0.8, 0.95}, Route::sensitivity, {"power", "purity[1]", "recovery[1]"}},
      {"Benchmark feed raised", "Benchmark", "BiogasClean:Tphase.ndot", {0.00648, 0.00715}, Route::calculate, {"etaLhv", "LHVin", "AirToICE:Tphase.mdot"}},
      {"Benchmark feed rounds 0.00583 to 0.00843", "Benchmark", "BiogasClean:Tphase.ndot", {0.00583, 0.00648, 0.00713, 0.00778, 0.00843}, Route::sensitivity, {"etaLhv", "LHVin", "AirToICE:Tphase.mdot"}},
      {"Ferlan2010Fig11 rounds 0.3 and 0.4", "Ferlan2010Fig11", "k2", {0.3, 0.4}, Route::sensitivity, {"power", "purity[3]", "recovery[0]"}},
      // The selectivity, from which the user equations derive the methane
      // permeances, far enough for its permeance difference to be below any
      // solver tolerance in SI.
      {"Tavesk2010Fig2 alfa homotopy 35 to 15", "Tavesk2010Fig2", "alfa", {35.0, 15.0}, Route::homotopy, {"power", "purity[1]", "recovery[0]"}},
      {"FreeFlowRtsc alfa rounds 15 and 35", "Tavesk2010Fig2FreeFlowRtsc", "alfa", {15.0, 35.0}, Route::sensitivity, {"power", "purity[1]", "recovery[0]"}},
      {"FreeFlowCstr alfa changed", "Tavesk2010Fig2FreeFlowCstr", "alfa", {35.0, 15.0}, Route::calculate, {"power", "purity[1]", "recovery[0]"}},
      {"Upgrading alfa homotopy 35 to 15", "Upgrading", "alfa", {35.0, 15.0}, Route::homotopy, {"power", "LHVin", "specificPower"}},
      {"Upgrading alfa rounds 15 and 35", "Upgrading", "alfa", {15.0, 35.0}, Route::sensitivity, {"power", "LHVin", "specificPower"}},
      // 1e9 m2 is beyond what the module's stages converge at (a new case
      // there ends with errors too); the rounds and the walk after it must
      // start from the case as it came, never from the failed round's numbers.
      {"Ferlan2010Fig7aCounterflow rounds after a failed one, never calculated", "Ferlan2010Fig7aCounterflow", "GM.A", {1e9, 4.5e6}, Route::sensitivity, {"power", "purity[0]", "recovery[0]"}, true, 1},
      {"Ferlan2010Fig7aCounterflow rounds after a failed one", "Ferlan2010Fig7aCounterflow", "GM.A", {1e9, 4.5e6}, Route::sensitivity, {"power", "purity[0]", "recovery[0]"}, false, 1},
      {"Ferlan2010Fig7aCounterflow homotopy after one stopped, never calculated", "Ferlan2010Fig7aCounterflow", "GM.A", {1e9, 4.5e6}, Route::homotopyAfterStop, {"power", "purity[0]", "recovery[0]"}, true},
      {"Ferlan2010Fig7aCounterflow homotopy after one stopped", "Ferlan2010Fig7aCounterflow", "GM.A", {1e9, 4.5e6}, Route::homotopyAfterStop, {"power", "purity[0]", "recovery[0]"}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto model = newCase(row.type);
    if (!row.uncalculated) model->calculate(0);
    std::vector<std::string> stages;
    collectStages(*model, "", stages);
    std::vector<std::string> paths = row.results;
    for (const std::string& stage : stages)
      paths.push_back(stage + ".stageCut");

    if (row.route == Route::sensitivity) {
      SensitivityInput input;
      input.type = row.type;
      input.id = 0;
      input.startinground = 0;
      SensitivityInput::ControlledVariable variable;
      variable.path = row.input;
      variable.start = row.values.front();
      variable.end = row.values.back();
      variable.points = static_cast<int>(row.values.size());
      input.controlled.push_back(variable);
      for (const std::string& path : paths)
        input.monitored.push_back({.path = path, .unit = "", .label = ""});
      Sensitivity study(input, "SensitivityResults.xml");
      study.setModel(model.get());
      study.execute();
      ASSERT_EQ(study.rows.size(), row.values.size());
      for (std::size_t round = 0; round < row.values.size(); ++round) {
        const double value = study.rows[round].controlled.at(0);
        EXPECT_LT(relativeDifference(value, row.values[round]), 1e-12) << "round " << round;
        if (round < row.failingRounds) {
          EXPECT_GT(study.rows[round].errors, 0) << "round " << round;
          EXPECT_TRUE(freshFails(row, value)) << "round " << round;
          continue;
        }
        EXPECT_EQ(study.rows[round].errors, 0) << "round " << round;
        expectSameAnswer(study.rows[round].monitored, freshAnswer(row, value, paths, stages), paths,
                         value);
      }
      continue;
    }
    const auto walk = [&](double start) {
      HomotopyInput input;
      input.type = row.type;
      input.id = 0;
      input.points = 2;
      input.controlled.push_back({.path = row.input, .start = start, .end = row.values.back()});
      Homotopy homotopy(input);
      homotopy.setModel(model.get());
      testing::internal::CaptureStderr();
      homotopy.execute();
      testing::internal::GetCapturedStderr();
      return homotopy.failedPoint();
    };
    if (row.route == Route::homotopy) {
      EXPECT_EQ(walk(row.values.front()), -1);
    } else if (row.route == Route::homotopyAfterStop) {
      const double own = model->Q(row.input).value();
      EXPECT_EQ(walk(row.values.front()), 0);
      EXPECT_EQ(model->Q(row.input).value(), own);
      EXPECT_EQ(walk(own), -1);
    } else {
      model->Q(row.input).scalar() = row.values.back();
      calculateWithFreshRestart(*model);
    }
    model->reportMessages();
    EXPECT_TRUE(model->errors().empty());
    std::vector<double> answer;
    for (const std::string& path : paths)
      answer.push_back(model->Q(path).value());
    expectSameAnswer(answer, freshAnswer(row, row.values.back(), paths, stages), paths,
                     row.values.back());
  }
}

TEST_F(CaseTest, HomotopyThatStopsKeepsTheMessagesOfThePointWhoseNumbersItKeeps) {
  // Test2 takes no area above 31.88 m2: walking 20 to 40 m2 in 10 points
  // stops at point 6 (33.3 m2) and keeps point 5 (31.1 m2). Its messages
  // must be those of a walk that ends at point 5.
  const auto walk = [](Model& model, double end, int points) {
    HomotopyInput input;
    input.type = "Test2";
    input.id = 0;
    input.points = points;
    input.controlled.push_back({.path = "GM.A", .start = 20.0, .end = end});
    Homotopy homotopy(input);
    homotopy.setModel(&model);
    homotopy.execute();
    return homotopy.failedPoint();
  };
  auto stopped = newCase("Test2");
  stopped->calculate(0);
  ASSERT_EQ(walk(*stopped, 40.0, 10), 6);
  EXPECT_NEAR(stopped->Q("GM.A").value(), 20.0 + 20.0 / 9.0 * 5.0, 1e-12);

  auto ended = newCase("Test2");
  ended->calculate(0);
  ASSERT_EQ(walk(*ended, 20.0 + 20.0 / 9.0 * 5.0, 6), -1);
  EXPECT_TRUE(ended->errors().empty());
  EXPECT_EQ(stopped->errors(), ended->errors());
  EXPECT_EQ(stopped->warnings(), ended->warnings());
}

// An input of a case moved to a value.
struct InputMove {
  std::string path;
  int index; // -1: a scalar quantity
  double value;

  Vurex::Value& of(Object& model) const { return index < 0 ? model.Q(path) : model.Q(path, index); }
  std::string name() const { return index < 0 ? path : path + "[" + std::to_string(index) + "]"; }
};

// A new case of `type` with the moves made after its setup, calculated.
std::unique_ptr<CaseFlowSheet> newCaseMovedBy(const std::string& type,
                                              const std::vector<InputMove>& moves) {
  auto fresh = newCase(type);
  for (const InputMove& move : moves)
    move.of(*fresh).scalar() = move.value;
  fresh->calculate(0);
  fresh->reportMessages();
  EXPECT_TRUE(fresh->errors().empty()) << "new case";
  return fresh;
}

// Every result of the case itself (its outputs; the balances, sums of
// round-off where they close, left out) as in `fresh`, to 1e-6.
void expectSameResults(Object& model, Object& fresh) {
  for (const auto& [tag, q] : fresh.quantities()) {
    if (!q->output() || tag == "cduty" || tag == "cmdot" || tag == "mdotin" || tag == "mdotout")
      continue;
    const double want = q->value(), got = model.Q(tag).value();
    if (std::isnan(want) && std::isnan(got)) continue;
    EXPECT_LE(std::fabs(got - want), 1e-6 * std::max(std::fabs(want), 1e-12))
        << tag << ": " << got << " against " << want;
  }
}

// Every input counts at every calculation: a calculated case with one input
// moved ends where a new case made at the moved value ends. The moves are
// each catalogue case's own inputs (areas, area ratios and fractions,
// selectivities, pressures, splits) by 5 %, the inputs that its user
// equations derive others from, and a representative set of its parts'
// inputs; each input is moved in turn in the same case, so every move also
// starts from the answer to the one before. The whole set of every part's
// inputs of every type would take minutes: the parts' inputs are those that
// reach the most results (the feed's state, the module areas and
// permeances).
TEST_F(CaseTest, MovedInputCountsAsInANewCaseAtItsValue) {
  struct Extra {
    const char* type;
    const char* path;
    int index;    // -1: a scalar quantity
    double value; // the moved value; 0: the present one times 1.05
  };
  // The selectivity moves of the issue and the parts' inputs worth a move.
  // clang-format off
  const Extra extras[] = {
      {"Tavesk2010Fig2", "alfa", -1, 15.0},
      {"Tavesk2010Fig2FreeFlowRtsc", "alfa", -1, 15.0},
      {"Tavesk2010Fig2FreeFlowCstr", "alfa", -1, 15.0},
      {"Upgrading", "alfa", -1, 15.0},
      {"Tavesk2010Fig2", "GMA.permeance", 0, 0.0},
      {"Upgrading", "GMB.permeance", 0, 0.0},
      {"Test", "GM.A", -1, 0.0},
      {"Test", "FEED.P", -1, 0.0},
      {"Test2", "GM.A", -1, 0.0},
      {"Test2", "GM.permeance", 1, 0.0},
      {"Test2", "FEED.T", -1, 0.0},
      {"Test2<MembraneMulti22LinearCoflow>", "GM.A", -1, 0.0},
      {"Ferlan2010Fig7a", "GM.A", -1, 0.0},
      {"Ferlan2010Fig7b", "GM.A", -1, 0.0},
      {"Ferlan2010Fig7b", "TEE.outSplit", 0, 0.0},
      {"Ferlan2010Fig11", "S01.P", -1, 0.0},
      {"Quorin2010Fig6b", "FEED.T", -1, 0.0},
      {"Benchmark", "ICE.eta", -1, 0.0},
  };
  // clang-format on
  for (const casecatalogue::Entry& entry : casecatalogue::entries) {
    if (!entry.instantiable) continue;
    SCOPED_TRACE(entry.name);
    auto model = newCase(entry.name);
    model->calculate(0);
    model->reportMessages();
    ASSERT_TRUE(model->errors().empty());

    std::vector<InputMove> moves;
    for (const auto& [tag, q] : model->quantities())
      if (q->input() && !q->output() && q->value() != 0.0) moves.push_back({tag, -1, 0.0});
    for (const Extra& extra : extras)
      if (entry.name == std::string(extra.type))
        moves.push_back({extra.path, extra.index, extra.value});

    std::vector<InputMove> done;
    for (InputMove move : moves) {
      SCOPED_TRACE(move.name());
      try {
        if (move.value == 0.0) move.value = 1.05 * move.of(*model).value();
        SCOPED_TRACE(move.value);
        move.of(*model).scalar() = move.value;
        calculateWithFreshRestart(*model);
        model->reportMessages();
        EXPECT_TRUE(model->errors().empty());
        done.push_back(move);
        expectSameResults(*model, *newCaseMovedBy(entry.name, done));
      } catch (const Error& error) {
        ADD_FAILURE() << error.message();
      } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
      }
    }
  }
}

// A multi-stage case made with a stage count of its own, calculated, moved
// to another input and calculated again must end where a new case of that
// stage count at that input ends. The retry after a failed calculation
// builds its new case part for part from the case's own options, so it has
// the case's stages.
struct StagedRow {
  const char* type;
  const char* input; // the path of the input moved
  double end;        // where it is moved to
  Route route;       // calculate or homotopy
};

// clang-format off
const StagedRow stagedRows[] = {
    {"Test<MembraneMulti12<Membrane12Rtsc>>", "GM.A", 100.0, Route::homotopy},
    {"Test<MembraneMulti12<Membrane12Cstr>>", "GM.A", 100.0, Route::homotopy},
    {"Test2<MembraneMulti22RtscCoflow>", "GM.A", 10.0, Route::calculate},
    {"Test2<MembraneMulti22RtscCounterflow>", "GM.A", 10.0, Route::calculate},
    {"Test2<MembraneMulti22LinearCoflow>", "GM.A", 10.0, Route::homotopy},
    {"Test2<MembraneMulti22LinearCounterflow>", "GM.A", 10.0, Route::calculate},
    {"Ferlan2010Fig7a", "GM.A", 1.7e6, Route::calculate},
    {"Ferlan2010Fig7aCounterflow", "GM.A", 1.7e6, Route::calculate},
    {"Ferlan2010Fig7aLinearCounterflow", "GM.A", 3.4e6, Route::homotopy},
    {"Ferlan2010Fig7b", "GM.A", 1.7e6, Route::calculate},
    {"Ferlan2010Fig7bLinearCounterflow", "GM.A", 2e6, Route::homotopy},
    {"Ferlan2010Fig11", "C1.P", 4e5, Route::calculate},
    {"Quorin2010Fig6b", "k1", 0.5, Route::calculate},
    {"Tavesk2010Fig2", "areaRatio", 2.0, Route::calculate},
    {"Tavesk2010Fig2FreeFlowRtsc", "areaRatio", 2.0, Route::homotopy},
    {"Tavesk2010Fig2FreeFlowCstr", "areaRatio", 6.0, Route::calculate},
    {"Upgrading", "A", 150.0, Route::calculate},
};
// clang-format on

// The component flows of the case's own streams (those of its top level).
std::vector<std::pair<std::string, double>> streamFlows(Object& model) {
  std::vector<std::pair<std::string, double>> flows;
  for (const auto& [tag, child] : model.children()) {
    if (!child->hasChild("Tphase")) continue;
    for (int i = 0; i < 5; ++i)
      flows.emplace_back(tag + ":Tphase.ndotcomps[" + std::to_string(i) + "]",
                         model.Q(tag + ":Tphase.ndotcomps", i).value());
  }
  return flows;
}

void expectRecalculatedLikeNew(const StagedRow& row, int stages) {
  SCOPED_TRACE(std::string(row.type) + " with " + std::to_string(stages) + " stages");
  const Defaults withStages = casetest::options({}, {{"stages", stages}});
  auto model = newCase(row.type, withStages);
  model->calculate(0);
  model->reportMessages();
  ASSERT_TRUE(model->errors().empty()) << "new case: " << model->errors().front();
  if (row.route == Route::homotopy) {
    HomotopyInput input;
    input.type = row.type;
    input.id = 0;
    input.points = 2;
    input.controlled.push_back(
        {.path = row.input, .start = model->Q(row.input).value(), .end = row.end});
    Homotopy homotopy(input);
    homotopy.setModel(model.get());
    EXPECT_NO_THROW(homotopy.execute());
    EXPECT_EQ(homotopy.failedPoint(), -1);
  } else {
    model->Q(row.input).scalar() = row.end;
    EXPECT_NO_THROW(calculateWithFreshRestart(*model));
    model->reportMessages();
  }
  EXPECT_TRUE(model->errors().empty()) << model->errors().front();

  auto fresh = newCase(row.type, withStages);
  fresh->Q(row.input).scalar() = row.end;
  fresh->calculate(0);
  fresh->reportMessages();
  ASSERT_TRUE(fresh->errors().empty()) << "new case at the end: " << fresh->errors().front();
  const auto moved = streamFlows(*model);
  const auto made = streamFlows(*fresh);
  ASSERT_EQ(moved.size(), made.size());
  ASSERT_FALSE(moved.empty());
  // To 1e-6 of the case's largest flow: a component that a stream hardly
  // holds ends within the solver's tolerance, not to 1e-6 of itself.
  double scale = 0.0;
  for (const auto& [path, flow] : made)
    scale = std::max(scale, std::fabs(flow));
  for (std::size_t k = 0; k < moved.size(); ++k) {
    EXPECT_LE(std::fabs(moved[k].second - made[k].second), 1e-6 * scale)
        << moved[k].first << ": " << moved[k].second << " against " << made[k].second;
  }
}

// Every multi-stage case type at 2, 3 and the default 10 stages less one,
// plus one and plus seven, one count per type in turn (the whole grid below).
TEST_F(CaseTest, StagedCaseMovedEndsWhereANewCaseOfItsStagesEnds) {
  const int counts[] = {2, 3, 9, 11, 17};
  std::size_t k = 0;
  for (const StagedRow& row : stagedRows)
    expectRecalculatedLikeNew(row, counts[k++ % std::size(counts)]);
}

// Every type at every stage count from 2 to 17: minutes, hence disabled.
TEST_F(CaseTest, DISABLED_StagedCaseMovedEndsWhereANewCaseOfItsStagesEndsAtEveryCount) {
  for (const StagedRow& row : stagedRows)
    for (int stages = 2; stages <= 17; ++stages)
      expectRecalculatedLikeNew(row, stages);
}

} // namespace

} // namespace caserecalculationtest
