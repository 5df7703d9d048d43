// Stored cases whose inputs move as a user moves them through the program:
// the value written into its row of the store and the case calculated by
// the "calculate" operation, or a homotopy run by the "homotopy" operation.
// Whatever the case holds from before (the answer to the earlier inputs, the
// numbers its set-up derived from them), the stored answer must be that of a
// new case made at the moved inputs (the invariant: the answer depends on
// the inputs, not on the path to them). Numbers given to "new" hold through
// every calculation alike. Runs against the data source
// "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CaseCatalogueTable.h"
#include "CaseTestSupport.h"
#include "vurex/core/HomotopyInput.h"
#include "vurex/core/Model.h"
#include "vurex/persistency/Object.h"
#include "vurex/persistency/Persistency.h"
#include "vurex/test/EndToEnd.h"
#include "vurex/test/OdbcLeakSuppressions.h"
#include "vurex/user/Case.h"
#include "vurex/user/Creation.h"
#include "vurex/user/Handle.h"
#include "vurex/user/HomotopySync.h"
#include "vurex/utility/Error.h"

// A namespace of this file's own: the test programs build as unity builds.
namespace storedcasemovestest {

namespace {

using casetest::CaseTest;

// An input of a case: the path of its node below the case ("" for the case
// itself) and its tag ("A", "x[0]"), as the store's rows name it.
struct InputItem {
  std::string node;
  std::string tag;

  std::string path() const { return node.empty() ? tag : node + "." + tag; }
};

// An input moved to a value (SI).
struct Move {
  InputItem item;
  double value;
};

// The node of `item` in the tree of `model`.
Object& nodeOf(Object& model, const InputItem& item) {
  Object* node = &model;
  for (std::size_t from = 0; from < item.node.size();) {
    const std::size_t colon = std::min(item.node.find(':', from), item.node.size());
    node = &dynamic_cast<Object&>(node->child(item.node.substr(from, colon - from)));
    from = colon + 1;
  }
  return *node;
}

// The quantity of `item` in the tree of `model`.
Quantity& valueOf(Object& model, const InputItem& item) {
  return *nodeOf(model, item).quantities().at(item.tag);
}

// Every quantity of the tree flagged as set by the user, in tree order.
void collectInputs(const Object& object, const std::string& node, std::vector<InputItem>& items) {
  for (const auto& [tag, quantity] : object.quantities())
    if (quantity->input()) items.push_back({node, tag});
  for (const auto& [tag, child] : object.children())
    if (const auto* part = dynamic_cast<const Object*>(child.get()))
      collectInputs(*part, node.empty() ? tag : node + ":" + tag, items);
}

// Where `value`, the present value of the declared `quantity`, moves: by 5 %,
// staying in the item's range (a fraction at or near 1 moves down: one the
// item declares, or a number without unit up to 1, which its unit may bound
// as a reaction's conversion); from 0 by a small step of its dimension (a
// pressure drop, a duty, a flow estimate, a trace of a component not fed).
double movedValue(const Quantity& quantity, double value) {
  if (value != 0.0) {
    const bool bounded = quantity.range() == Range::fraction || quantity.range() == Range::share ||
                         (quantity.unitString().empty() && value <= 1.0);
    return bounded && value * 1.05 > 1.0 ? value * 0.95 : value * 1.05;
  }
  const std::string unit = quantity.unitString();
  if (unit == "m^-1 kg s^-2") return 1000.0; // Pa
  if (unit == "m^2 kg s^-3") return 1000.0;  // W
  if (unit == "kmol s^-1") return 1e-4;
  return 1e-3;
}

// The stored case's rows seen and changed from a second connection.
class Store {
 public:
  Store() { EXPECT_TRUE(tables_.connected()); }

  // Writes `value` into the row of `item` of case `id`, as an editor of the
  // store would.
  void write(int id, const InputItem& item, double value) {
    const std::string fullTag = item.node.empty() ? root(id) : root(id) + ":" + item.node;
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", value);
    const std::string where = "NID = (SELECT ID FROM N WHERE ROOT = " + std::to_string(id) +
                              " AND FULLTAG = '" + fullTag + "') AND TAG = '" + item.tag + "'";
    ASSERT_EQ(tables_.integer("SELECT COUNT(*) FROM Q WHERE " + where), 1) << item.path();
    ASSERT_TRUE(tables_.exec("UPDATE Q SET VALUE = " + std::string(number) + " WHERE " + where));
  }

 private:
  std::string root(int id) {
    const auto tags = tables_.numbers("SELECT FULLTAG, ID FROM N WHERE ID = " + std::to_string(id));
    return tags.empty() ? std::string() : tags.begin()->first;
  }
  endToEnd::StoreReader tables_;
};

// What the program's operations print on standard output, swallowed; the
// status they return.
template <class Action>
int quietly(Action&& action, std::string* printed = nullptr) {
  testing::internal::CaptureStdout();
  int status = -1;
  try {
    status = action();
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
  const std::string text = testing::internal::GetCapturedStdout();
  if (printed != nullptr) *printed = text;
  return status;
}

// "new": the case made with `options` and the numbers `given` (paths of
// "new", SI) and stored; its id.
int created(const std::string& type, const Defaults& options,
            const std::map<std::string, double>& given = {}) {
  int status = -1;
  int id = -1;
  quietly([&] {
    id = createCase_(type, options, given, status, false).id();
    return status;
  });
  EXPECT_EQ(status, 0) << "new " << type;
  return id;
}

// "calculate": restored, calculated and written back; it must end with 0
// errors. The case as it was written back.
std::unique_ptr<Vurex::User::Case> calculated(int id) {
  auto stored = std::make_unique<Vurex::User::Case>(Vurex::User::Handle(id));
  std::string printed;
  EXPECT_EQ(quietly([&] { return stored->calculateSync(); }, &printed), 0);
  EXPECT_NE(printed.find("Computation complete with 0 errors"), std::string::npos) << printed;
  return stored;
}

// "homotopy": `item` walked from `start` to `end` in two points and written
// back (a walk that stops short keeps an earlier point: the stored input
// then differs from `end`).
void walked(int id, const InputItem& item, double start, double end) {
  HomotopyInput input;
  input.id = id;
  input.points = 2;
  input.controlled.push_back({.path = item.path(), .start = start, .end = end});
  const int status = quietly([&] {
    Vurex::User::Case stored{Vurex::User::Handle(id)};
    input.type = stored.model() != nullptr ? stored.model()->type() : "";
    return Vurex::User::homotopySync(stored, input);
  });
  EXPECT_EQ(status, 0);
}

// The values of `items` in `model`.
std::vector<Move> inputsOf(Object& model, const std::vector<InputItem>& items) {
  std::vector<Move> inputs;
  for (const InputItem& item : items)
    inputs.push_back({item, valueOf(model, item).value()});
  return inputs;
}

// A new case of `type` with `options` and `inputs` set after its set-up (as
// "new" sets the quantities it is given), calculated: it must end with 0
// errors.
std::unique_ptr<CaseFlowSheet> freshCase(const std::string& type, const Defaults& options,
                                         const std::vector<Move>& inputs) {
  auto fresh = casetest::newCase(type, options);
  for (const Move& input : inputs)
    valueOf(*fresh, input.item).scalar() = input.value;
  fresh->calculate(0);
  fresh->reportMessages();
  EXPECT_TRUE(fresh->errors().empty()) << "new case: " << fresh->errors().front();
  return fresh;
}

// Whether `got`, as written to the store or read back from it, is `want` to
// 1e-6 of `scale` (of `want` itself when 0); a number that is not finite is
// stored as sanitizeDouble replaces it (a recovery of a component not fed
// has no meaning).
bool closeTo(double got, double want, double scale = 0.0) {
  if (std::isnan(got) && std::isnan(want)) return true;
  sanitizeDouble(want);
  if (scale == 0.0) scale = std::max(std::fabs(want), 1e-12);
  return std::fabs(got - want) <= 1e-6 * scale;
}

// `model` (a stored case read back) holds what `fresh` holds: every input,
// every result of the case itself and every component flow of its own
// streams, to 1e-6 (a flow to 1e-6 of the case's largest: a component that
// a stream hardly holds ends within the solver's tolerance, not to 1e-6 of
// itself).
void expectLikeFresh(Object& model, Object& fresh, const std::vector<InputItem>& items) {
  for (const InputItem& item : items) {
    const double want = valueOf(fresh, item).value(), got = valueOf(model, item).value();
    EXPECT_TRUE(closeTo(got, want)) << item.path() << ": " << got << " against " << want;
  }
  for (const auto& [tag, q] : fresh.quantities()) {
    // The balances are sums of round-off where they close.
    if (!q->output() || tag == "cduty" || tag == "cmdot" || tag == "mdotin" || tag == "mdotout" ||
        tag.rfind("mdotcomps", 0) == 0)
      continue;
    const double want = q->value(), got = model.Q(tag).value();
    EXPECT_TRUE(closeTo(got, want)) << tag << ": " << got << " against " << want;
  }
  double scale = 0.0;
  for (const auto& [tag, child] : fresh.children())
    if (child->hasChild("Tphase"))
      for (int i = 0; i < 5; ++i)
        scale = std::max(scale, std::fabs(fresh.Q(tag + ":Tphase.ndotcomps", i).value()));
  ASSERT_GT(scale, 0.0);
  for (const auto& [tag, child] : fresh.children()) {
    if (!child->hasChild("Tphase")) continue;
    const std::string path = tag + ":Tphase.ndotcomps";
    for (int i = 0; i < 5; ++i) {
      const double want = fresh.Q(path, i).value(), got = model.Q(path, i).value();
      EXPECT_TRUE(closeTo(got, want, scale))
          << path << "[" << i << "]: " << got << " against " << want;
    }
  }
}

// Runs `check`, turning whatever escapes it into a failure of the test.
template <class Check>
void withoutEscape(Check&& check) {
  try {
    check();
  } catch (const Error& error) {
    ADD_FAILURE() << "raised: " << error.message();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "raised: " << error.what();
  }
}

class StoredCaseMovesTest : public CaseTest {};

// Which input items a test moves.
enum class Coverage {
  everyItem,        // each of the case's own, every stage's included
  everyDeclaration, // each item that no case before moved: one stage of a
                    // cascade stands for its siblings, one case for another
                    // holding the same part
};

// The input items of the catalogue case `type`, as `coverage` says, moved in
// the store in turn by 5 % and calculated, end as a new case made at the
// inputs the store held. Each move is made in the same case, so it also
// starts from the answer to the one before. The inputs are those the case
// declares, read from its tree; `moved` holds the declarations (the type of
// the item's node and its tag) moved so far.
void expectEveryStoredInputCounts(const std::string& type, Coverage coverage,
                                  std::set<std::string>& moved) {
  SCOPED_TRACE(type);
  ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
  const Defaults options = casetest::options();
  const int id = created(type, options);
  const auto declared = casetest::newCase(type, options);
  std::vector<InputItem> items;
  std::vector<Move> inputs;
  {
    const auto stored = calculated(id);
    ASSERT_NE(stored->model(), nullptr);
    collectInputs(*stored->model(), "", items);
    inputs = inputsOf(*stored->model(), items);
  }
  Store store;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const std::string declaration = nodeOf(*declared, items[k]).type() + "." + items[k].tag;
    if (!moved.insert(declaration).second && coverage == Coverage::everyDeclaration) continue;
    SCOPED_TRACE(items[k].path());
    withoutEscape([&] {
      inputs[k].value = movedValue(valueOf(*declared, items[k]), inputs[k].value);
      store.write(id, items[k], inputs[k].value);
      const auto stored = calculated(id);
      ASSERT_NE(stored->model(), nullptr);
      expectLikeFresh(*stored->model(), *freshCase(type, options, inputs), items);
      inputs = inputsOf(*stored->model(), items);
    });
  }
}

TEST_F(StoredCaseMovesTest, EveryStoredInputCountsAsInANewCase) {
  std::set<std::string> moved;
  for (const casecatalogue::Entry& entry : casecatalogue::entries)
    if (entry.instantiable)
      expectEveryStoredInputCounts(entry.name, Coverage::everyDeclaration, moved);
}

// Every item of every case, every stage's included: many minutes, hence
// disabled.
TEST_F(StoredCaseMovesTest, DISABLED_EveryStoredInputOfEveryStageCountsAsInANewCase) {
  std::set<std::string> moved;
  for (const casecatalogue::Entry& entry : casecatalogue::entries)
    if (entry.instantiable) expectEveryStoredInputCounts(entry.name, Coverage::everyItem, moved);
}

// A multi-stage case made with a stage count of its own, calculated, then
// moved far (to where a retry from a new case's estimates may be needed, and
// must build that case with the stored case's stages) ends as a new case of
// that stage count made at the end value.
struct StagedRow {
  const char* type;
  const char* node; // the input's node below the case, "" for the case
  const char* tag;
  double end; // SI
};

// clang-format off
const StagedRow stagedRows[] = {
    {"Test<MembraneMulti12<Membrane12Rtsc>>", "GM", "A", 100.0},
    {"Test<MembraneMulti12<Membrane12Cstr>>", "GM", "A", 100.0},
    {"Test<MembraneMulti12<Membrane12Rtsc>>", "FEED", "P", 8e5},
    {"Test2<MembraneMulti22RtscCoflow>", "GM", "A", 10.0},
    {"Test2<MembraneMulti22RtscCounterflow>", "GM", "A", 10.0},
    {"Test2<MembraneMulti22LinearCoflow>", "GM", "A", 10.0},
    {"Test2<MembraneMulti22LinearCoflow>", "FEED:Tphase", "x[0]", 0.5},
    {"Test2<MembraneMulti22LinearCounterflow>", "GM", "A", 10.0},
    {"Ferlan2010Fig7a", "GM", "A", 1.7e6},
    {"Ferlan2010Fig7aCounterflow", "GM", "A", 1.7e6},
    {"Ferlan2010Fig7aLinearCounterflow", "GM", "A", 3.4e6},
    {"Ferlan2010Fig7b", "GM", "A", 1.7e6},
    {"Ferlan2010Fig7b", "TEE", "outSplit[0]", 0.1733},
    {"Ferlan2010Fig7b", "FEED:Tphase", "x[0]", 0.15},
    {"Ferlan2010Fig7bLinearCounterflow", "GM", "A", 2e6},
    {"Ferlan2010Fig11", "C1", "P", 4e5},
    {"Quorin2010Fig6b", "", "k1", 0.5},
    {"Tavesk2010Fig2", "", "areaRatio", 2.0},
    {"Tavesk2010Fig2", "", "alfa", 15.0},
    {"Tavesk2010Fig2FreeFlowRtsc", "", "areaRatio", 2.0},
    {"Tavesk2010Fig2FreeFlowCstr", "", "areaRatio", 6.0},
    {"Tavesk2010Fig2FreeFlowCstr", "GMA", "permeance[0]", 5e-11},
    {"Upgrading", "", "A", 150.0},
    {"Upgrading", "", "alfa", 15.0},
};
// clang-format on

// How the stored case reaches the end value.
enum class Route { store, homotopy };

// The stage count a new case of `type` has: that of its first cascade.
int defaultStages(const std::string& type) {
  const auto made = casetest::newCase(type);
  std::vector<const Object*> open = {made.get()};
  while (!open.empty()) {
    const Object* object = open.back();
    open.pop_back();
    if (const auto stages = object->integers().find("stages"); stages != object->integers().end())
      return stages->second->value();
    for (const auto& [tag, child] : object->children())
      if (const auto* part = dynamic_cast<const Object*>(child.get())) open.push_back(part);
  }
  ADD_FAILURE() << type << " has no stages";
  return 0;
}

void expectMovedLikeNew(const StagedRow& row, int stages, Route route) {
  const InputItem item{row.node, row.tag};
  SCOPED_TRACE(std::string(row.type) + " " + item.path() + " with " + std::to_string(stages) +
               " stages, " + (route == Route::store ? "in the store" : "by homotopy"));
  withoutEscape([&] {
    ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
    const Defaults options = casetest::options({}, {{"stages", stages}});
    const int id = created(row.type, options);
    double start = 0.0;
    {
      const auto stored = calculated(id);
      ASSERT_NE(stored->model(), nullptr);
      start = valueOf(*stored->model(), item).value();
    }
    std::unique_ptr<Vurex::User::Case> stored;
    if (route == Route::store) {
      Store().write(id, item, row.end);
      stored = calculated(id);
    } else {
      walked(id, item, start, row.end);
      stored = std::make_unique<Vurex::User::Case>(Vurex::User::Handle(id));
    }
    ASSERT_NE(stored->model(), nullptr);
    std::vector<InputItem> items;
    collectInputs(*stored->model(), "", items);
    expectLikeFresh(*stored->model(), *freshCase(row.type, options, {{item, row.end}}), items);
  });
}

// Every row at the smallest stage count, the default or the default plus
// seven in turn, by one route or the other in turn (the whole grid below).
TEST_F(StoredCaseMovesTest, StagedCaseMovedEndsAsANewCaseOfItsStages) {
  std::size_t k = 0;
  for (const StagedRow& row : stagedRows) {
    const int standard = defaultStages(row.type);
    const int counts[] = {2, standard, standard + 7};
    expectMovedLikeNew(row, counts[k % 3], k % 2 == 0 ? Route::store : Route::homotopy);
    ++k;
  }
}

// Every row at every stage count from 2 to the default plus seven, by both
// routes: many minutes, hence disabled.
TEST_F(StoredCaseMovesTest, DISABLED_StagedCaseMovedEndsAsANewCaseOfItsStagesAtEveryCount) {
  for (const StagedRow& row : stagedRows)
    for (int stages = 2; stages <= defaultStages(row.type) + 7; ++stages)
      for (const Route route : {Route::store, Route::homotopy})
        expectMovedLikeNew(row, stages, route);
}

// ---- the engine's set-points given at "new" ------------------------------------------------

// A biogas plant whose engine is given its flash set-points and conversion at
// "new" (after the case's set-up, as every number of "new" is). Every
// "calculate" of the stored case keeps them; its answer is that of the same
// plant made in process with the engine's numbers set after its set-up, and
// by invariants: the flue gas leaves at the engine's T and P, the methane of
// the engine's feeds burns by the conversion given (CH4 + 2 O2 -> CO2 +
// 2 H2O), and the engine's thermal power is the enthalpy flow its feeds lose
// in leaving as that flue gas.
struct EngineRow {
  const char* name;
  const char* type;
  std::map<std::string, double> given; // paths of "new", SI
  double T, P, z;                      // what the engine holds
};

// The engine's set-points and conversion, as the stored rows name them.
const InputItem engineT{"ICE", "T"}, engineP{"ICE", "P"}, engineZ{"ICE:reactions[0]", "z"};

// The component flows [kmol/s] and the enthalpy flow [W] of `streams` of
// `plant` together.
struct Flows {
  std::vector<double> n = std::vector<double>(5, 0.0);
  double H = 0.0;
};
Flows flowsOf(Object& plant, const std::vector<std::string>& streams) {
  Flows sum;
  for (const std::string& stream : streams) {
    for (int i = 0; i < 5; ++i)
      sum.n[static_cast<std::size_t>(i)] += casetest::flowOf(plant, stream, i);
    sum.H += plant.Q(stream + ":Tphase.mdot").value() * plant.Q(stream + ":Tphase.h").value();
  }
  return sum;
}

void expectEngineKeeps(Object& plant, const EngineRow& row) {
  EXPECT_EQ(valueOf(plant, engineT).value(), row.T);
  EXPECT_EQ(valueOf(plant, engineP).value(), row.P);
  EXPECT_EQ(valueOf(plant, engineZ).value(), row.z);
  EXPECT_EQ(nodeOf(plant, engineT).S("option"), "PT");
}

void expectEngineBalances(Object& plant, const EngineRow& row) {
  using casetest::CH4, casetest::CO2, casetest::H2O, casetest::N2, casetest::O2;
  EXPECT_NEAR(plant.Q("FlueGas.T").value(), row.T, 1e-9 * row.T);
  EXPECT_NEAR(plant.Q("FlueGas.P").value(), row.P, 1e-9 * row.P);
  const Flows in = flowsOf(plant, casetest::inletsOf(plant, "ICE"));
  const Flows out = flowsOf(plant, {"FlueGas"});
  const double burnt = row.z * in.n[CH4];
  std::vector<double> change(5, 0.0);
  change[CO2] = burnt;
  change[CH4] = -burnt;
  change[H2O] = 2.0 * burnt;
  change[O2] = -2.0 * burnt;
  double total = 0.0;
  for (double n : in.n)
    total += n;
  for (int i = 0; i < 5; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_NEAR(out.n[k], in.n[k] + change[k], 1e-12 * total) << "component " << i;
  }
  const double Wt = plant.Q("ICE.Wt").value();
  EXPECT_GT(Wt, 0.0);
  EXPECT_NEAR(Wt, in.H - out.H, 1e-9 * Wt);
}

TEST_F(StoredCaseMovesTest, EngineSetPointsGivenAtNewHoldThroughEveryCalculation) {
  const std::map<std::string, double> hot = {
      {"ICE.T", 400.0}, {"ICE.P", 2e5}, {"ICE.reactions[0].z", 0.5}};
  // clang-format off
  const EngineRow rows[] = {
      {.name = "Benchmark as set up",           .type = "Benchmark", .given = {}, .T = 353.15, .P = 101325.0, .z = 1.0},
      {.name = "Benchmark 400 K, 2 bar, half",  .type = "Benchmark", .given = hot, .T = 400.0,  .P = 2e5,      .z = 0.5},
      {.name = "Upgrading as set up",           .type = "Upgrading", .given = {}, .T = 353.15, .P = 101325.0, .z = 1.0},
      {.name = "Upgrading 400 K, 2 bar, half",  .type = "Upgrading", .given = hot, .T = 400.0,  .P = 2e5,      .z = 0.5},
  };
  // clang-format on
  for (const EngineRow& row : rows) {
    SCOPED_TRACE(row.name);
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const Defaults options = casetest::options();
      const int id = created(row.type, options, row.given);
      // The first calculation starts from a new case's estimates, the second
      // from the stored answer.
      for (const char* pass : {"first", "second"}) {
        SCOPED_TRACE(std::string(pass) + " calculation");
        calculated(id);
        Vurex::User::Case stored{Vurex::User::Handle(id)};
        ASSERT_NE(stored.model(), nullptr);
        Object& plant = *stored.model();
        expectEngineKeeps(plant, row);
        expectEngineBalances(plant, row);
        std::vector<InputItem> items;
        collectInputs(plant, "", items);
        const auto fresh =
            freshCase(row.type, options, {{engineT, row.T}, {engineP, row.P}, {engineZ, row.z}});
        expectEngineKeeps(*fresh, row);
        expectLikeFresh(plant, *fresh, items);
      }
    });
  }
}

} // namespace

} // namespace storedcasemovestest
