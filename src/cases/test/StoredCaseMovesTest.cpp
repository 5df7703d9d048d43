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
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CaseCatalogueTable.h"
#include "CaseTestSupport.h"
#include "vurex/core/FreshRestart.h"
#include "vurex/core/HomotopyInput.h"
#include "vurex/core/Model.h"
#include "vurex/core/SensitivityInput.h"
#include "vurex/core/SensitivityResult.h"
#include "vurex/persistency/Object.h"
#include "vurex/persistency/Persistency.h"
#include "vurex/test/EndToEnd.h"
#include "vurex/test/OdbcLeakSuppressions.h"
#include "vurex/user/Case.h"
#include "vurex/user/Creation.h"
#include "vurex/user/Handle.h"
#include "vurex/user/HomotopySync.h"
#include "vurex/user/SensitivitySync.h"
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
  // Writes the SQL `literal` into the option row `tag` of table `table` (I
  // or S) of the node `node` ("" for the case) of case `id`.
  void writeOption(int id, const std::string& node, const std::string& table,
                   const std::string& tag, const std::string& literal) {
    const std::string fullTag = node.empty() ? root(id) : root(id) + ":" + node;
    const std::string where = "NID = (SELECT ID FROM N WHERE ROOT = " + std::to_string(id) +
                              " AND FULLTAG = '" + fullTag + "') AND TAG = '" + tag + "'";
    ASSERT_EQ(tables_.integer("SELECT COUNT(*) FROM " + table + " WHERE " + where), 1) << tag;
    ASSERT_TRUE(tables_.exec("UPDATE " + table + " SET VALUE = " + literal + " WHERE " + where));
  }
  // Every row of the store, as text.
  std::string dump() { return tables_.dump(); }
  // The paths of the numbers that the store records case `id` derived.
  std::set<std::string> recordedPaths(int id) {
    std::set<std::string> paths;
    for (const auto& [path, value] :
         tables_.numbers("SELECT TAG, VALUE FROM D WHERE NID = " + std::to_string(id)))
      paths.insert(path);
    return paths;
  }
  // Removes the store's record of what case `id` derived, as a store written
  // before records were kept holds none.
  void forgetRecord(int id) {
    ASSERT_TRUE(tables_.exec("DELETE FROM D WHERE NID = " + std::to_string(id)));
  }

  void write(int id, const InputItem& item, double value) {
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", value);
    writeLiteral(id, item, number);
  }
  // Writes the SQL `literal` (NULL, a text, a number) into the row of `item`.
  void writeLiteral(int id, const InputItem& item, const std::string& literal) {
    const std::string fullTag = item.node.empty() ? root(id) : root(id) + ":" + item.node;
    const std::string where = "NID = (SELECT ID FROM N WHERE ROOT = " + std::to_string(id) +
                              " AND FULLTAG = '" + fullTag + "') AND TAG = '" + item.tag + "'";
    ASSERT_EQ(tables_.integer("SELECT COUNT(*) FROM Q WHERE " + where), 1) << item.path();
    ASSERT_TRUE(tables_.exec("UPDATE Q SET VALUE = " + literal + " WHERE " + where));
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

// A sensitivity study of `stored` walking `path` from `start` to `end` in
// `points` rounds, each starting from the last, watching `monitored`: its
// status, its rounds and what it printed.
struct Study {
  int status = -1;
  SensitivityResult result;
  std::string printed;
};
Study studyOf(Vurex::User::Case& stored, const std::string& path, double start, double end,
              int points, const std::string& monitored) {
  SensitivityInput input;
  input.type = stored.model() == nullptr ? "" : stored.model()->type();
  input.id = stored.id();
  input.order = "lexicographic";
  input.timeout = 600.0;
  input.startinground = 0;
  SensitivityInput::ControlledVariable variable;
  variable.path = path;
  variable.start = start;
  variable.end = end;
  variable.points = points;
  input.controlled.push_back(variable);
  input.monitored.push_back({.path = monitored, .unit = "", .label = ""});
  Study study;
  quietly(
      [&] {
        study.result = Vurex::User::sensitivitySync(stored, input, study.status);
        return study.status;
      },
      &study.printed);
  return study;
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

// What "new" writes on standard error when it refuses the numbers `given`
// (paths of "new", SI) for a case of `type`; it must refuse them.
std::string refusalOfNew(const std::string& type, const Defaults& options,
                         const std::map<std::string, double>& given) {
  testing::internal::CaptureStderr();
  int status = 0;
  quietly([&] {
    createCase_(type, options, given, status, false);
    return status;
  });
  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, -93) << "new " << type;
  return printed;
}

// Whether `item` is an element of a composition (mole or mass fractions).
bool ofComposition(const InputItem& item) {
  return item.tag.rfind("x[", 0) == 0 || item.tag.rfind("w[", 0) == 0;
}

// The path "new" takes for `item` ("FEED.Tphase.x[0]").
std::string pathOfNew(const InputItem& item) {
  std::string path = item.path();
  std::replace(path.begin(), path.end(), ':', '.');
  return path;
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

// A walk of an input from `start` to `end`.
struct Walk {
  InputItem item;
  double start;
  double end;
};

// "homotopy": the inputs walked together from their starts to their ends in
// two points and written back (a walk that stops short keeps an earlier
// point: the stored inputs then differ from their ends).
void walked(int id, const std::vector<Walk>& walks) {
  HomotopyInput input;
  input.id = id;
  input.points = 2;
  for (const Walk& walk : walks)
    input.controlled.push_back({.path = walk.item.path(), .start = walk.start, .end = walk.end});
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

// Where `model` (a stored case read back) differs from `fresh`: every
// input, every result of the case itself and every component flow of its
// own streams, to 1e-6 (a flow to 1e-6 of the case's largest: a component
// that a stream hardly holds ends within the solver's tolerance, not to
// 1e-6 of itself); one line per difference.
std::vector<std::string> differences(Object& model, Object& fresh,
                                     const std::vector<InputItem>& items) {
  std::vector<std::string> found;
  const auto compare = [&found](const std::string& what, double got, double want,
                                double scale = 0.0) {
    if (closeTo(got, want, scale)) return;
    std::ostringstream line;
    line << what << ": " << got << " against " << want;
    found.push_back(line.str());
  };
  for (const InputItem& item : items)
    compare(item.path(), valueOf(model, item).value(), valueOf(fresh, item).value());
  for (const auto& [tag, q] : fresh.quantities()) {
    // The balances are sums of round-off where they close.
    if (!q->output() || tag == "cduty" || tag == "cmdot" || tag == "mdotin" || tag == "mdotout" ||
        tag.rfind("mdotcomps", 0) == 0)
      continue;
    compare(tag, model.Q(tag).value(), q->value());
  }
  double scale = 0.0;
  for (const auto& [tag, child] : fresh.children())
    if (child->hasChild("Tphase"))
      for (int i = 0; i < 5; ++i)
        scale = std::max(scale, std::fabs(fresh.Q(tag + ":Tphase.ndotcomps", i).value()));
  if (!(scale > 0.0)) found.push_back("the new case has no flow");
  for (const auto& [tag, child] : fresh.children()) {
    if (!child->hasChild("Tphase")) continue;
    const std::string path = tag + ":Tphase.ndotcomps";
    for (int i = 0; i < 5; ++i)
      compare(path + "[" + std::to_string(i) + "]", model.Q(path, i).value(),
              fresh.Q(path, i).value(), scale);
  }
  return found;
}

// `model` (a stored case read back) holds what `fresh` holds (differences).
void expectLikeFresh(Object& model, Object& fresh, const std::vector<InputItem>& items) {
  for (const std::string& difference : differences(model, fresh, items))
    ADD_FAILURE() << difference;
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
  const std::set<std::string> derived = store.recordedPaths(id);
  for (std::size_t k = 0; k < items.size(); ++k) {
    const std::string declaration = nodeOf(*declared, items[k]).type() + "." + items[k].tag;
    if (!moved.insert(declaration).second && coverage == Coverage::everyDeclaration) continue;
    SCOPED_TRACE(items[k].path());
    if (ofComposition(items[k]) || derived.count(pathOfNew(items[k])) != 0) {
      // One fraction moved alone leaves a composition that does not sum to
      // 1, and a number the case derived moved is no longer what it
      // derived: refused as "new" refuses it, the stored numbers left as
      // written.
      withoutEscape([&] {
        const double kept = inputs[k].value;
        const double value = movedValue(valueOf(*declared, items[k]), kept);
        store.write(id, items[k], value);
        const std::string byNew = refusalOfNew(type, options, {{pathOfNew(items[k]), value}});
        {
          Vurex::User::Case stored{Vurex::User::Handle(id)};
          std::string printed;
          EXPECT_EQ(quietly([&] { return stored.calculateSync(); }, &printed), 0);
          ASSERT_NE(stored.model(), nullptr);
          const std::vector<std::string>& errors = stored.model()->errors();
          ASSERT_EQ(errors.size(), 1u) << printed;
          const std::string message = errors.front().substr(0, errors.front().find(" @ "));
          EXPECT_NE(byNew.find(message + "\n"), std::string::npos)
              << message << " against what new says: " << byNew;
          EXPECT_EQ(valueOf(*stored.model(), items[k]).value(), value);
        }
        store.write(id, items[k], kept);
      });
      continue;
    }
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
struct StagedMove {
  const char* node; // the input's node below the case, "" for the case
  const char* tag;
  double end; // SI
};
struct StagedRow {
  const char* type;
  // One input, or the fractions of a composition moved together.
  std::vector<StagedMove> moves;
};

// clang-format off
const StagedRow stagedRows[] = {
    {"Test<MembraneMulti12<Membrane12Rtsc>>", {{"GM", "A", 100.0}}},
    {"Test<MembraneMulti12<Membrane12Cstr>>", {{"GM", "A", 100.0}}},
    {"Test<MembraneMulti12<Membrane12Rtsc>>", {{"FEED", "P", 8e5}}},
    {"Test2<MembraneMulti22RtscCoflow>", {{"GM", "A", 10.0}}},
    {"Test2<MembraneMulti22RtscCounterflow>", {{"GM", "A", 10.0}}},
    {"Test2<MembraneMulti22LinearCoflow>", {{"GM", "A", 10.0}}},
    {"Test2<MembraneMulti22LinearCoflow>", {{"FEED:Tphase", "x[0]", 0.5}, {"FEED:Tphase", "x[1]", 0.44}}},
    {"Test2<MembraneMulti22LinearCounterflow>", {{"GM", "A", 10.0}}},
    {"Ferlan2010Fig7a", {{"GM", "A", 1.7e6}}},
    {"Ferlan2010Fig7aCounterflow", {{"GM", "A", 1.7e6}}},
    {"Ferlan2010Fig7aLinearCounterflow", {{"GM", "A", 3.4e6}}},
    {"Ferlan2010Fig7b", {{"GM", "A", 1.7e6}}},
    {"Ferlan2010Fig7b", {{"TEE", "outSplit[0]", 0.1733}}},
    {"Ferlan2010Fig7b", {{"FEED:Tphase", "x[0]", 0.15}, {"FEED:Tphase", "x[3]", 0.85}}},
    {"Ferlan2010Fig7bLinearCounterflow", {{"GM", "A", 2e6}}},
    {"Ferlan2010Fig11", {{"C1", "P", 4e5}}},
    {"Quorin2010Fig6b", {{"", "k1", 0.5}}},
    {"Tavesk2010Fig2", {{"", "areaRatio", 2.0}}},
    {"Tavesk2010Fig2", {{"", "alfa", 15.0}}},
    {"Tavesk2010Fig2FreeFlowRtsc", {{"", "areaRatio", 2.0}}},
    {"Tavesk2010Fig2FreeFlowCstr", {{"", "areaRatio", 6.0}}},
    {"Tavesk2010Fig2FreeFlowCstr", {{"GMA", "permeance[0]", 5e-11}}},
    {"Upgrading", {{"", "A", 150.0}}},
    {"Upgrading", {{"", "alfa", 15.0}}},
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
  std::string moved;
  for (const StagedMove& move : row.moves)
    moved += " " + InputItem{move.node, move.tag}.path();
  SCOPED_TRACE(std::string(row.type) + moved + " with " + std::to_string(stages) + " stages, " +
               (route == Route::store ? "in the store" : "by homotopy"));
  withoutEscape([&] {
    ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
    const Defaults options = casetest::options({}, {{"stages", stages}});
    const int id = created(row.type, options);
    std::vector<Walk> walks;
    std::vector<Move> ends;
    {
      const auto stored = calculated(id);
      ASSERT_NE(stored->model(), nullptr);
      for (const StagedMove& move : row.moves) {
        const InputItem item{move.node, move.tag};
        walks.push_back({item, valueOf(*stored->model(), item).value(), move.end});
        ends.push_back({item, move.end});
      }
    }
    std::unique_ptr<Vurex::User::Case> stored;
    if (route == Route::store) {
      for (const Move& end : ends)
        Store().write(id, end.item, end.value);
      stored = calculated(id);
    } else {
      walked(id, walks);
      stored = std::make_unique<Vurex::User::Case>(Vurex::User::Handle(id));
    }
    ASSERT_NE(stored->model(), nullptr);
    std::vector<InputItem> items;
    collectInputs(*stored->model(), "", items);
    expectLikeFresh(*stored->model(), *freshCase(row.type, options, ends), items);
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

// ---- options edited in the store ------------------------------------------------------

// An option of a stored case edited in the store: a value its declaration
// does not admit, or one that gives other parts than the case holds (a stage
// count above or below the stages stored). A stored case is not rebuilt, so
// "calculate", a sensitivity study and a homotopy refuse it, naming the
// option, and the store keeps every row; the option written back as it was,
// the case calculates as a new one.
struct OptionRow {
  const char* name;
  const char* type;
  const char* node;  // below the case, "" for the case
  const char* table; // I or S
  const char* option;
  const char* literal; // SQL
  const char* refusal; // a regular expression for the message
};

// clang-format off
const OptionRow optionRows[] = {
    {"fewer stages", "Ferlan2010Fig7aCounterflow", "GM", "I", "stages", "5",
     R"(the parts of GM do not follow its options \(stages = 5\): GM\.GM(6|7|8|9|10) is stored beyond them)"},
    {"more stages", "Ferlan2010Fig7aCounterflow", "GM", "I", "stages", "12",
     R"(the parts of GM do not follow its options \(stages = 12\): GM\.GM1[12] is not stored)"},
    {"negative stage count", "Ferlan2010Fig7aCounterflow", "GM", "I", "stages", "-3",
     R"(GM: option stages = -3 is outside its range: an integer from 2 to 200)"},
    {"module type no enumerator lists", "Ferlan2010Fig7aCounterflow", "", "S", "typeX", "'Nonsense'",
     R"(the case: option typeX = "Nonsense" is not admitted: typeX takes one of )"},
    {"fewer one-side stages", "Test<MembraneMulti12<Membrane12Rtsc>>", "GM", "I", "stages", "3",
     R"(the parts of GM do not follow its options \(stages = 3, typeV = "Membrane12Rtsc"\): GM\.GM([4-9]|10) is stored beyond them)"},
    {"more stages of the second module", "Tavesk2010Fig2", "GMB", "I", "stages", "12",
     R"(the parts of GMB do not follow its options \(stages = 12, typeV = "Membrane12Rtsc"\): GMB\.GM1[12] is not stored)"},
    // The case joins its tee with two outlets, as "new" admits it.
    {"tee of one outlet", "Upgrading", "TEE", "I", "nOutlets", "1",
     R"(TEE: option nOutlets = 1 is outside its range: an integer from 2 to 2)"},
    {"tee of three outlets", "Upgrading", "TEE", "I", "nOutlets", "3",
     R"(TEE: option nOutlets = 3 is outside its range: an integer from 2 to 2)"},
    {"stage model of the first module", "Quorin2010Fig6b", "MODULE1", "S", "typeV", "'Membrane12Rtsc'",
     R"(the parts of MODULE1 do not follow its options \(stages = 10, typeV = "Membrane12Rtsc"\): MODULE1\.GM1 is a Membrane12Cstr where the options give a Membrane12Rtsc)"},
    {"stage model of a capture module", "Ferlan2010Fig7a", "GM", "S", "typeV", "'Membrane12Rtsc'",
     R"(the parts of GM do not follow its options \(stages = 10, typeV = "Membrane12Rtsc"\): GM\.GM1 is a Membrane12Cstr where the options give a Membrane12Rtsc)"},
    {"stage model of an upgrading module", "Upgrading", "GMB", "S", "typeV", "'Membrane12Rtsc'",
     R"(the parts of GMB do not follow its options \(stages = 10, typeV = "Membrane12Rtsc"\): GMB\.GM1 is a Membrane12Cstr where the options give a Membrane12Rtsc)"},
    // The module type of the case: its modules still hold the stages of
    // the type it had.
    {"module type of the case", "Tavesk2010Fig2", "", "S", "typeX", "'MembraneMulti12<Membrane12Cstr>'",
     R"(option typeV = "Membrane12Rtsc" contradicts typeX = "MembraneMulti12<Membrane12Cstr>", which gives typeV = "Membrane12Cstr"; .*GMA\.GM1 is a Membrane12Rtsc where the options give a Membrane12Cstr)"},
    {"module type of a test bed", "Test<MembraneMulti12<Membrane12Cstr>>", "", "S", "typeT", "'MembraneMulti12<Membrane12Rtsc>'",
     R"(option typeV = "Membrane12Cstr" contradicts typeT = "MembraneMulti12<Membrane12Rtsc>", which gives typeV = "Membrane12Rtsc"; .*GM\.GM1 is a Membrane12Cstr where the options give a Membrane12Rtsc)"},
    // One stage's driving force other than its module gives it.
    {"driving force of one stage", "Ferlan2010Fig7aCounterflow", "GM:GM3", "S", "drivingForce", "'outlet'",
     R"(the parts of the case do not follow its options \(.*drivingForce = "bounded".*\): GM\.GM3 holds drivingForce = "outlet" where they give "bounded")"},
    {"driving force of a stage where the sweep's is the same", "Ferlan2010Fig7b", "GM:GM4", "S", "drivingForce", "'outlet'",
     R"(GM\.GM4 holds drivingForce = "outlet" where they give "mean")"},
    // A multi-stage module as the stages of a multi-stage module.
    {"multi-stage stages", "Ferlan2010Fig11", "GM2", "S", "typeV", "'MembraneMulti12<Membrane12Cstr>'",
     R"(the options of the case build no case \(GM2: typeV = "MembraneMulti12<Membrane12Cstr>"\): recursive unit type MembraneMulti12<Membrane12Cstr>)"},
    // A feed's flash mode, which "new" takes from no one: every feed it
    // builds is stated by its temperature and pressure.
    {"feed stated by its enthalpy", "Test2", "FEED", "S", "flashoption", "'PH'",
     R"(the parts of the case do not follow its options \(typeT = "Membrane22Rtsc"\): FEED holds flashoption = "PH" where they give "PT"; a feed the case is given takes the flash mode new builds, which no option changes: write it back in the store)"},
    {"feed stated by its density", "Test2", "FEED", "S", "flashoption", "'RT'",
     R"(FEED holds flashoption = "RT" where they give "PT")"},
    {"feed of no flash mode", "Test2", "FEED", "S", "flashoption", "'XY'",
     R"(FEED holds flashoption = "XY" where they give "PT")"},
    {"sweep stated by its entropy", "Test2", "PERMEATESWEEP", "S", "flashoption", "'PS'",
     R"(PERMEATESWEEP holds flashoption = "PS" where they give "PT")"},
    {"plant's biogas stated by its enthalpy", "Benchmark", "BiogasClean", "S", "flashoption", "'PH'",
     R"(the parts of the case do not follow its options: BiogasClean holds flashoption = "PH" where they give "PT")"},
};
// clang-format on

TEST_F(StoredCaseMovesTest, OptionEditedInTheStoreIsRefusedByName) {
  for (const OptionRow& row : optionRows) {
    SCOPED_TRACE(row.name);
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const Defaults options = casetest::options();
      const int id = created(row.type, options);
      calculated(id);
      Store store;
      const std::string kept = [&] {
        Vurex::User::Case stored{Vurex::User::Handle(id)};
        const Object& node = nodeOf(*stored.model(), {row.node, ""});
        return std::string(row.table) == "I"
                   ? std::to_string(node.integers().at(row.option)->value())
                   : "'" + node.strings().at(row.option)->value() + "'";
      }();
      store.writeOption(id, row.node, row.table, row.option, row.literal);
      const std::string before = store.dump();
      const std::regex refusal(row.refusal);
      const auto expectRefused = [&](const char* route, auto&& run) {
        SCOPED_TRACE(route);
        Vurex::User::Case stored{Vurex::User::Handle(id)};
        testing::internal::CaptureStderr();
        const int status = quietly([&] { return run(stored); });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, -84);
        EXPECT_TRUE(std::regex_search(said, refusal)) << said;
        EXPECT_EQ(store.dump(), before);
      };
      expectRefused("calculate", [](Vurex::User::Case& c) { return c.calculateSync(); });
      expectRefused("check", [](Vurex::User::Case& c) { return c.check(); });
      expectRefused("sensitivity", [&](Vurex::User::Case& c) {
        SensitivityInput input;
        input.type = c.model()->type();
        input.id = id;
        input.startinground = 0;
        SensitivityInput::ControlledVariable variable;
        variable.path = "FEED.T";
        variable.start = 300.0;
        variable.end = 310.0;
        variable.points = 2;
        input.controlled.push_back(variable);
        int status = 0;
        Vurex::User::sensitivitySync(c, input, status);
        return status;
      });
      expectRefused("homotopy", [&](Vurex::User::Case& c) {
        HomotopyInput input;
        input.type = c.model()->type();
        input.id = id;
        input.points = 2;
        input.controlled.push_back({.path = "FEED.T", .start = 300.0, .end = 310.0});
        return Vurex::User::homotopySync(c, input);
      });
      // Written back as it was, the case calculates again.
      store.writeOption(id, row.node, row.table, row.option, kept);
      calculated(id);
    });
  }
}

// The flash mode of a stream the case calculates is its calculation's to
// write: the second half of a torn stream, a feed of the case's own graph,
// is stated by its enthalpy once its solve has an answer, where "new" built
// it stated by temperature and pressure. That is no edit: the case
// calculated again and studied is refused nothing.
struct TornRow {
  const char* type;
  const char* torn;    // the torn stream's second half
  const char* studied; // an input of the case
};

// clang-format off
const TornRow tornRows[] = {
    {"Tavesk2010Fig2", "PERMBbis", "areaRatio"},
    {"Ferlan2010Fig7b", "PERMEATESWEEP1bis", "GM.A"},
};
// clang-format on

TEST_F(StoredCaseMovesTest, AStreamTheCaseCalculatesKeepsTheFlashModeItsCalculationWrites) {
  for (const TornRow& row : tornRows) {
    SCOPED_TRACE(row.type);
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const int id = created(row.type, casetest::options());
      calculated(id);
      const auto again = calculated(id);
      ASSERT_NE(again->model(), nullptr);
      const auto built = casetest::newCase(row.type);
      const std::string written =
          nodeOf(*again->model(), {row.torn, ""}).strings().at("flashoption")->value();
      EXPECT_NE(written, nodeOf(*built, {row.torn, ""}).strings().at("flashoption")->value());
      const double start = again->model()->Q(row.studied).value();
      Vurex::User::Case stored{Vurex::User::Handle(id)};
      const Study study = studyOf(stored, row.studied, start, 1.01 * start, 2, "recovery[0]");
      EXPECT_EQ(study.status, 0) << study.printed;
      ASSERT_EQ(study.result.rows.size(), 2u);
      for (const auto& round : study.result.rows)
        EXPECT_EQ(round.errors, 0);
    });
  }
}

// The stage a module's sweep enters alone takes its own driving force from
// "new" (sweepStageDrivingForce): that stage's driving force edited in the
// store is the case "new" makes with that option, and calculates as it.
struct SweepStageRow {
  const char* type;
  const char* node;  // the sweep stage
  const char* force; // written there, and given to "new" for the fresh case
};

// clang-format off
const SweepStageRow sweepStageRows[] = {
    // Counter-current modules: the sweep enters the last stage.
    {"Ferlan2010Fig7aCounterflow", "GM:GM10", "bounded"},
    {"Ferlan2010Fig7b", "GM:GM10", "outlet"}, // one force for every stage at new
};
// clang-format on

TEST_F(StoredCaseMovesTest, TheSweepStagesDrivingForceEditedInTheStoreIsTakenAsNewTakesIt) {
  for (const SweepStageRow& row : sweepStageRows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.node);
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const int id = created(row.type, casetest::options());
      calculated(id);
      Store().writeOption(id, row.node, "S", "drivingForce", "'" + std::string(row.force) + "'");
      const auto stored = calculated(id);
      ASSERT_NE(stored->model(), nullptr);
      std::vector<InputItem> items;
      collectInputs(*stored->model(), "", items);
      const Defaults options = casetest::options({{"sweepStageDrivingForce", row.force}});
      expectLikeFresh(*stored->model(), *freshCase(row.type, options, {}), items);
    });
  }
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

// ---- a stored case moved far against a new case at the same inputs ------------------------

// Several inputs of a catalogue case moved at once, moderately and far,
// after the case was calculated at its own inputs (and, where `via` names
// one, after a first calculation with that input moved to where a stage
// reaches a bound of its stage cut or the solve fails: a CSTR stage
// driven to a cut of 1, an area too large for the case). Each route (the
// store and "calculate", a sensitivity round, a homotopy) must end as a
// new case made at the moved inputs ends: every number alike, or both
// failing with errors.
struct FarMove {
  const char* path; // below the case, the node's tags joined by ':', "." before the item
  double value;     // SI
};

struct FarRow {
  const char* type;
  FarMove via; // path nullptr: none
  std::vector<FarMove> moves;
};

// The input item of a path "FEED:Tphase.ndot", "GM.A", "k1".
InputItem itemOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return {"", path};
  return {path.substr(0, dot), path.substr(dot + 1)};
}

// Defaults of the catalogue (SI): Test's feed 0.001 kmol/s at 6.5 bar,
// area 20 m2, permeate 1.2 bar; Test2's sweep 1e-4 kmol/s; Ferlan2010Fig7a
// and Fig7b 4.3e6 to 6.8e6 m2 on 20.5 kmol/s; Fig11 3e6 m2 with k2 0.65;
// Quorin2010Fig6b k1 0.79 on 1167 m2; Tavesk2010Fig2 2800 m2, alfa 35,
// area ratio 4; Upgrading 250 m2, split to the engine 0.2.
// clang-format off
const std::vector<FarMove> oneSideMoves = {
    {"FEED.T", 330.0}, {"FEED.P", 8e5}, {"FEED:Tphase.ndot", 0.0015}, {"GM.A", 35.0},
    {"GM.Ppermeate", 1.0e5}, {"GM.permeance[0]", 5e-11}};
const std::vector<FarMove> twoSideMoves = {
    {"FEED.T", 330.0}, {"FEED.P", 8e5}, {"FEED:Tphase.ndot", 0.0015},
    {"PERMEATESWEEP:Tphase.ndot", 2e-4}, {"GM.A", 35.0}, {"PERMEATESWEEP.P", 1.1e5}};
const std::vector<FarMove> fig7aMoves = {
    {"FEED.T", 320.0}, {"FEED:Tphase.ndot", 18.0}, {"GM.A", 4.5e6}, {"GM.Ppermeate", 30000.0},
    {"C2.P", 1.1e5}, {"C1.etaM", 0.9}};
const std::vector<FarMove> fig7aCounterflowMoves = {
    {"FEED.T", 320.0}, {"FEED:Tphase.ndot", 18.0}, {"GM.A", 4.5e6},
    {"PERMEATESWEEP.P", 30000.0}, {"C2.P", 1.1e5}, {"C1.etaM", 0.9}};
const std::vector<FarMove> fig7bMoves = {
    {"FEED.T", 320.0}, {"FEED:Tphase.ndot", 18.0}, {"GM.A", 3.0e6}, {"C1.P", 1.2e5},
    {"C2.P", 1.05e5}, {"C1.T", 318.15}};
const std::vector<FarMove> taveskMoves = {
    {"A", 2000.0}, {"alfa", 25.0}, {"areaRatio", 3.0}, {"COMPR.P", 9e5},
    {"FEED:Tphase.ndot", 0.01}, {"COMPR.T", 318.15}};

const FarRow farRows[] = {
    {"Test", {}, oneSideMoves},
    {"Test<Membrane12Rtsc>", {"GM.A", 300.0}, oneSideMoves},
    {"Test<Membrane12Cstr>", {"GM.A", 10000.0}, oneSideMoves},
    {"Test<MembraneMulti12<Membrane12Rtsc>>", {}, oneSideMoves},
    {"Test<MembraneMulti12<Membrane12Cstr>>", {"GM.A", 10000.0}, oneSideMoves},
    {"Test2", {}, twoSideMoves},
    {"Test2<Membrane22Rtsc>", {"GM.A", 2000.0}, twoSideMoves},
    {"Test2<Membrane22Linear>", {}, twoSideMoves},
    {"Test2<MembraneMulti22RtscCoflow>", {}, twoSideMoves},
    {"Test2<MembraneMulti22RtscCounterflow>", {"GM.A", 2000.0}, twoSideMoves},
    {"Test2<MembraneMulti22LinearCoflow>", {}, twoSideMoves},
    {"Test2<MembraneMulti22LinearCounterflow>", {"GM.A", 2000.0}, twoSideMoves},
    {"Ferlan2010Fig7a", {"GM.A", 2e7}, fig7aMoves},
    {"Ferlan2010Fig7aCounterflow", {}, fig7aCounterflowMoves},
    {"Ferlan2010Fig7aLinearCounterflow", {"GM.A", 2e7}, fig7aCounterflowMoves},
    {"Ferlan2010Fig7b", {}, {{"TEE.outSplit[0]", 0.0}, {"GM.A", 5.5e6}, {"FEED.T", 320.0},
                             {"C1.P", 1.2e5}, {"C2.P", 1.05e5}, {"C1.T", 318.15}}},
    {"Ferlan2010Fig7bLinearCounterflow", {"GM.A", 2e7}, fig7bMoves},
    {"Ferlan2010Fig11", {"A", 3e7}, {{"A", 2.5e6}, {"k2", 0.6}, {"C1.P", 2.4e5}, {"C3.P", 2.3e6},
                                     {"S01:Tphase.ndot", 18.0}, {"S01.T", 320.0}}},
    {"Quorin2010Fig6b", {"k1", 0.3}, {{"k1", 0.99}, {"A", 1300.0}, {"C1.P", 1.8e6},
                                      {"C2.P", 1.9e6}, {"FEED:Tphase.ndot", 0.011},
                                      {"MODULE1.Ppermeate", 1.1e5}}},
    {"Tavesk2010Fig2", {}, taveskMoves},
    {"Tavesk2010Fig2FreeFlowRtsc", {"A", 1e5}, taveskMoves},
    {"Tavesk2010Fig2FreeFlowCstr", {"A", 1e5}, {{"A", 2800.0}, {"alfa", 25.0}, {"areaRatio", 3.0},
                                                {"COMPR.P", 9e5}, {"FEED:Tphase.ndot", 0.01},
                                                {"COMPR.T", 318.15}}},
    {"Benchmark", {"BiogasClean:Tphase.ndot", 0.013},
     {{"BiogasClean:Tphase.ndot", 0.013}, {"BiogasClean.T", 320.0}, {"BiogasClean.P", 1.05e5},
      {"ICE.eta", 0.33}, {"AirToICE.T", 300.0}, {"ICE.T", 360.0}}},
    {"Upgrading", {"A", 2500.0}, {{"A", 200.0}, {"alfa", 25.0}, {"areaRatio", 1.5},
                                  {"splitToIce", 0.25}, {"Pout", 2.2e6},
                                  {"BiogasClean:Tphase.ndot", 0.006}}},
    // Raw biogas above the modules' feed pressure: nothing permeates, and the
    // empty recycle's pressure must not set the compressor's inlet.
    {"Upgrading", {}, {{"Pin", 1.2e7}}},
    // A new case whose simultaneous solve stops on its relative step with
    // the compressor feed's enthalpy met to the solve's scale (which holds
    // the formation enthalpy) but not to the state's own.
    {"Ferlan2010Fig11", {}, {{"C4.P", 5e4}}},
    {"Ferlan2010Fig11", {}, {{"GM3.Ppermeate", 2.5e8}}},
    // The linear average at 100 times its area, where its closure leads
    // away from an estimate of 0 (FreshStartTest): a walk from its own area
    // that ends a rounding above 0 is a dead stage, as the new case fails.
    {"Test2<Membrane22Linear>", {"GM.A", 20.0}, {{"GM.A", 2000.0}}},
};
// clang-format on

// How one run ended, stored against new.
enum class Verdict { agree, bothFail, storedFails, freshFails, silentlyWrong };

// The tally of the runs of one route.
struct Tally {
  int runs = 0, agree = 0, bothFail = 0, storedFails = 0, freshFails = 0, silentlyWrong = 0;
  void count(Verdict verdict) {
    ++runs;
    switch (verdict) {
    case Verdict::agree:
      ++agree;
      break;
    case Verdict::bothFail:
      ++bothFail;
      break;
    case Verdict::storedFails:
      ++storedFails;
      break;
    case Verdict::freshFails:
      ++freshFails;
      break;
    case Verdict::silentlyWrong:
      ++silentlyWrong;
      break;
    }
  }
  std::string line(const char* route) const {
    std::ostringstream text;
    text << route << ": " << runs << " runs, " << agree << " agree, " << bothFail << " both fail, "
         << storedFails << " stored-only failures, " << freshFails << " new-only failures, "
         << silentlyWrong << " silently wrong";
    return text.str();
  }
};

// A case's outcome: the case (its numbers) and its errors, or what was raised.
struct Outcome {
  std::unique_ptr<Object> owner; // a new case
  Object* model = nullptr;
  std::vector<std::string> errors;
  bool failed() const { return model == nullptr || !errors.empty(); }
};

// The new case of `row` at its moved inputs, calculated.
Outcome freshOutcome(const FarRow& row) {
  Outcome outcome;
  try {
    auto fresh = casetest::newCase(row.type, casetest::options());
    for (const FarMove& move : row.moves)
      valueOf(*fresh, itemOf(move.path)).scalar() = move.value;
    quietly([&] {
      fresh->calculate(0);
      fresh->reportMessages();
      return 0;
    });
    outcome.errors = fresh->errors();
    outcome.model = fresh.get();
    outcome.owner = std::move(fresh);
  } catch (const Error& error) {
    outcome.errors.push_back("raised: " + error.message());
  } catch (const std::exception& error) {
    outcome.errors.push_back(std::string("raised: ") + error.what());
  }
  return outcome;
}

// "calculate" of stored case `id`, whatever it ends with; its errors.
std::vector<std::string> calculateStored(int id) {
  Vurex::User::Case stored{Vurex::User::Handle(id)};
  if (stored.model() == nullptr) return {"the case cannot be read"};
  if (quietly([&] { return stored.calculateSync(); }) != 0) return {"calculate failed"};
  return stored.model()->errors();
}

// The route by which the stored case reaches the moved inputs.
enum class FarRoute { store, sensitivity, homotopy };

// The moves of `row` made by `route` on stored case `id`, calculated at the
// case's own inputs before; the errors of the last calculation. A study
// leaves the case in the store as it was: `studied` keeps the case whose
// numbers in memory are those of its last round.
std::vector<std::string> moveStored(const FarRow& row, int id, FarRoute route,
                                    std::unique_ptr<Vurex::User::Case>& studied) {
  const bool via = row.via.path != nullptr;
  if (route == FarRoute::store) {
    Store store;
    if (via) {
      store.write(id, itemOf(row.via.path), row.via.value);
      calculateStored(id);
    }
    for (const FarMove& move : row.moves)
      store.write(id, itemOf(move.path), move.value);
    return calculateStored(id);
  }
  studied = std::make_unique<Vurex::User::Case>(Vurex::User::Handle(id));
  Vurex::User::Case& stored = *studied;
  if (stored.model() == nullptr) return {"the case cannot be read"};
  const std::string type = stored.model()->type();
  if (route == FarRoute::sensitivity) {
    // One round at the moved inputs, after one with the far input at its
    // far value where the row has one.
    SensitivityInput input;
    input.type = type;
    input.id = id;
    input.order = "lexicographic";
    input.timeout = 600.0;
    input.startinground = 0;
    for (const FarMove& move : row.moves) {
      SensitivityInput::ControlledVariable variable;
      variable.path = itemOf(move.path).path();
      const bool far = via && std::string(move.path) == row.via.path;
      variable.start = far ? row.via.value : move.value;
      variable.end = move.value;
      variable.points = far ? 2 : 1;
      input.controlled.push_back(variable);
    }
    input.monitored.push_back({.path = input.controlled.front().path, .unit = "", .label = ""});
    int status = -1;
    SensitivityResult result;
    quietly([&] {
      result = Vurex::User::sensitivitySync(stored, input, status);
      return status;
    });
    if (status != 0 || result.rows.empty()) return {"the study failed"};
    if (result.rows.back().errors != 0) return {"the last round ended with errors"};
    return stored.model()->errors();
  }
  // The homotopy: to the far value in one step, then to the moved inputs.
  const auto walk = [&](const std::vector<FarMove>& moves) {
    HomotopyInput input;
    input.type = type;
    input.id = id;
    input.points = 2;
    for (const FarMove& move : moves) {
      const InputItem item = itemOf(move.path);
      input.controlled.push_back({.path = item.path(),
                                  .start = valueOf(*stored.model(), item).value(),
                                  .end = move.value});
    }
    return quietly([&] { return Vurex::User::homotopySync(stored, input); });
  };
  if (via && walk({row.via}) != 0) return {"the homotopy failed"};
  if (walk(row.moves) != 0) return {"the homotopy failed"};
  // A homotopy that stops keeps an earlier point: the inputs show it.
  for (const FarMove& move : row.moves)
    if (!closeTo(valueOf(*stored.model(), itemOf(move.path)).value(), move.value))
      return {std::string("the homotopy stopped short of ") + move.path};
  return stored.model()->errors();
}

Verdict farVerdict(const FarRow& row, FarRoute route, const Outcome& fresh) {
  EXPECT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
  const int id = created(row.type, casetest::options());
  const std::vector<std::string> start = calculateStored(id);
  EXPECT_TRUE(start.empty()) << "at the case's own inputs: " << start.front();
  std::unique_ptr<Vurex::User::Case> studied;
  const std::vector<std::string> errors = moveStored(row, id, route, studied);
  if (!errors.empty()) {
    if (fresh.failed()) return Verdict::bothFail;
    ADD_FAILURE() << "stored: " << errors.front();
    return Verdict::storedFails;
  }
  if (fresh.failed()) {
    ADD_FAILURE() << "the new case fails where the stored one does not: " << fresh.errors.front();
    return Verdict::freshFails;
  }
  const auto stored = route == FarRoute::sensitivity
                          ? std::move(studied)
                          : std::make_unique<Vurex::User::Case>(Vurex::User::Handle(id));
  Object* model = stored->model();
  if (model == nullptr) {
    ADD_FAILURE() << "the stored case cannot be read";
    return Verdict::storedFails;
  }
  std::vector<InputItem> items;
  collectInputs(*fresh.model, "", items);
  const std::vector<std::string> found = differences(*model, *fresh.model, items);
  for (const std::string& difference : found)
    ADD_FAILURE() << difference;
  return found.empty() ? Verdict::agree : Verdict::silentlyWrong;
}

void expectFarMovesLikeNew(FarRoute route, const char* name) {
  Tally tally;
  for (const FarRow& row : farRows) {
    SCOPED_TRACE(row.type);
    const Outcome fresh = freshOutcome(row);
    // The new case fails with errors that name the cause, or not at all.
    for (const std::string& error : fresh.errors)
      EXPECT_FALSE(error.empty());
    withoutEscape([&] { tally.count(farVerdict(row, route, fresh)); });
  }
  std::printf("%s\n", tally.line(name).c_str());
  testing::Test::RecordProperty(name, tally.line(name));
}

TEST_F(StoredCaseMovesTest, FarMovesInTheStoreEndAsANewCase) {
  expectFarMovesLikeNew(FarRoute::store, "calculate");
}

TEST_F(StoredCaseMovesTest, FarMovesOfASensitivityRoundEndAsANewCase) {
  expectFarMovesLikeNew(FarRoute::sensitivity, "sensitivity");
}

TEST_F(StoredCaseMovesTest, FarMovesOfAHomotopyEndAsANewCase) {
  expectFarMovesLikeNew(FarRoute::homotopy, "homotopy");
}

// ---- what an earlier calculation derived decides nothing ------------------------------------

// A new case at the inputs `moves` (paths below the case, SI), calculated as
// "calculate" calculates a case never calculated: its errors in the words
// it gives them, or its numbers.
Outcome freshAt(const std::string& type, const std::vector<FarMove>& moves) {
  Outcome outcome;
  try {
    auto fresh = casetest::newCase(type, casetest::options());
    for (const FarMove& move : moves)
      valueOf(*fresh, itemOf(move.path)).scalar() = move.value;
    quietly([&] {
      calculateWithFreshRestart(*fresh);
      fresh->reportMessages();
      return 0;
    });
    outcome.errors = fresh->errors();
    outcome.model = fresh.get();
    outcome.owner = std::move(fresh);
  } catch (const Error& error) {
    outcome.errors.push_back("raised: " + error.message());
  }
  return outcome;
}

// A stored case that ended with `errors` (model: its numbers) ends as the
// new case `fresh`: with the same errors in the same words, or with none
// and every number alike.
void expectVerdictOf(const Outcome& fresh, const std::vector<std::string>& errors, Object* model) {
  if (fresh.failed()) {
    EXPECT_EQ(errors, fresh.errors);
    return;
  }
  ASSERT_TRUE(errors.empty()) << "the new case has none: " << errors.front();
  ASSERT_NE(model, nullptr);
  std::vector<InputItem> items;
  collectInputs(*fresh.model, "", items);
  expectLikeFresh(*model, *fresh.model, items);
}

// A share that derives an area (or a split) moved to its ends and back, one
// value after the other, by one route: each value ends as a new case there.
// An end derives an area of 0, which a new case refuses in the words of the
// module; the way back must not carry the 0 an earlier calculation derived.
struct ShareWalk {
  const char* type;
  const char* path;
  std::vector<double> values;
};

// clang-format off
const ShareWalk shareWalks[] = {
    {"Quorin2010Fig6b", "k1", {1.0, 0.79, 0.0, 0.5}},
    {"Ferlan2010Fig11", "k3", {0.0, 0.0003333333333333333}},
    {"Upgrading", "splitToIce", {1.0, 0.2}},
};
// clang-format on

void walkShareInTheStore(const ShareWalk& walk, int id) {
  for (const double value : walk.values) {
    SCOPED_TRACE(std::string(walk.path) + " = " + std::to_string(value) + " in the store");
    Store().write(id, itemOf(walk.path), value);
    Vurex::User::Case stored{Vurex::User::Handle(id)};
    ASSERT_NE(stored.model(), nullptr);
    ASSERT_EQ(quietly([&] { return stored.calculateSync(); }), 0);
    const std::vector<std::string> errors = stored.model()->errors();
    Vurex::User::Case readBack{Vurex::User::Handle(id)};
    expectVerdictOf(freshAt(walk.type, {{walk.path, value}}), errors, readBack.model());
  }
}

// One sensitivity round at each value in turn, on the case in memory: each
// round starts from the last converged one.
void walkShareBySensitivity(const ShareWalk& walk, Vurex::User::Case& stored) {
  for (const double value : walk.values) {
    SCOPED_TRACE(std::string(walk.path) + " = " + std::to_string(value) + " by a study round");
    const Study study = studyOf(stored, walk.path, value, value, 1, walk.path);
    ASSERT_EQ(study.status, 0);
    ASSERT_EQ(study.result.rows.size(), 1u);
    const Outcome fresh = freshAt(walk.type, {{walk.path, value}});
    EXPECT_EQ(static_cast<std::size_t>(study.result.rows.back().errors), fresh.errors.size());
    if (!fresh.failed() && study.result.rows.back().errors == 0)
      expectVerdictOf(fresh, stored.model()->errors(), stored.model());
  }
}

// A homotopy of two points to each value in turn, on the case in memory: one
// that stops (its last point failed) keeps its last converged point, and
// the next walks on from there.
void walkShareByHomotopy(const ShareWalk& walk, Vurex::User::Case& stored) {
  for (const double value : walk.values) {
    SCOPED_TRACE(std::string(walk.path) + " = " + std::to_string(value) + " by a homotopy");
    HomotopyInput input;
    input.type = stored.model()->type();
    input.id = stored.id();
    input.points = 2;
    const InputItem item = itemOf(walk.path);
    input.controlled.push_back(
        {.path = walk.path, .start = valueOf(*stored.model(), item).value(), .end = value});
    testing::internal::CaptureStderr();
    quietly([&] { return Vurex::User::homotopySync(stored, input); });
    const std::string said = testing::internal::GetCapturedStderr();
    const Outcome fresh = freshAt(walk.type, {{walk.path, value}});
    const bool reached = valueOf(*stored.model(), item).value() == value;
    EXPECT_EQ(reached, !fresh.failed()) << said;
    if (reached && !fresh.failed())
      expectVerdictOf(fresh, stored.model()->errors(), stored.model());
  }
}

TEST_F(StoredCaseMovesTest, SharesAtTheirEndsAndBackEndAsANewCaseOnEveryRoute) {
  for (const ShareWalk& walk : shareWalks) {
    SCOPED_TRACE(walk.type);
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const int id = created(walk.type, casetest::options());
      ASSERT_TRUE(calculateStored(id).empty());
      walkShareInTheStore(walk, id);
      for (const bool byStudy : {true, false}) {
        ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
        const int studied = created(walk.type, casetest::options());
        ASSERT_TRUE(calculateStored(studied).empty());
        Vurex::User::Case stored{Vurex::User::Handle(studied)};
        ASSERT_NE(stored.model(), nullptr);
        if (byStudy)
          walkShareBySensitivity(walk, stored);
        else
          walkShareByHomotopy(walk, stored);
      }
    });
  }
}

// A stored case moved (in one or more steps, each calculated) to inputs
// where a new case finds a stage dead or a product empty, or back from
// there, then calculated twice more from what it stored: one verdict every
// time, in the same words and with the same numbers, that of a new case at
// its inputs. Its inputs written back as they were, it calculates as a new
// case at them. Every catalogue type has a row.
struct RecalculationRow {
  const char* type;
  std::vector<std::vector<FarMove>> steps;
};

// clang-format off
const RecalculationRow recalculationRows[] = {
    {"Test", {{{"GM.A", 2000.0}}}},
    {"Test<Membrane12Rtsc>", {{{"GM.A", 2000.0}}}},
    {"Test<Membrane12Cstr>", {{{"GM.A", 10000.0}}}},
    {"Test<MembraneMulti12<Membrane12Rtsc>>", {{{"GM.A", 2e4}}}},
    {"Test<MembraneMulti12<Membrane12Cstr>>", {{{"GM.A", 10000.0}}, {{"GM.A", 35.0}}}},
    {"Test2", {{{"GM.A", 2000.0}}}},
    {"Test2<Membrane22Rtsc>", {{{"GM.A", 2000.0}}}},
    {"Test2<Membrane22Linear>", {{{"GM.A", 2000.0}}}},
    {"Test2<MembraneMulti22RtscCoflow>", {{{"GM.A", 2000.0}}}},
    {"Test2<MembraneMulti22RtscCounterflow>", {{{"GM.permeance[0]", 3.34642790572845e-09}}}},
    {"Test2<MembraneMulti22LinearCoflow>", {{{"GM.A", 2000.0}}}},
    {"Test2<MembraneMulti22LinearCounterflow>", {{{"GM.permeance[0]", 3.34642790572845e-09}}}},
    {"Ferlan2010Fig7a", {{{"GM.Ppermeate", 12250.0}, {"GM.permeance[3]", 6.6928558114569e-11}}}},
    {"Ferlan2010Fig7a", {{{"GM.Ppermeate", 12250.0}, {"GM.permeance[3]", 6.6928558114569e-11}},
                         {{"GM.Ppermeate", 24500.0}, {"GM.permeance[3]", 6.6928558114569e-12}}}},
    {"Ferlan2010Fig7aCounterflow", {{{"GM.A", 2e7}, {"FEED.T", 330.0}}}},
    {"Ferlan2010Fig7aLinearCounterflow", {{{"GM.A", 2e7}}}},
    {"Ferlan2010Fig7b", {{{"GM.A", 2e7}}}},
    {"Ferlan2010Fig7bLinearCounterflow", {{{"GM.A", 2e7}}}},
    {"Ferlan2010Fig11", {{{"k3", 0.0}}}},
    {"Quorin2010Fig6b", {{{"k1", 1.0}}}},
    {"Tavesk2010Fig2", {{{"A", 1e5}}}},
    {"Tavesk2010Fig2FreeFlowRtsc", {{{"A", 1e5}}}},
    {"Tavesk2010Fig2FreeFlowCstr", {{{"A", 1e5}}}},
    {"Benchmark", {{{"BiogasClean:Tphase.ndot", 0.013}}}},
    {"Upgrading", {{{"A", 2500.0}}}},
};
// clang-format on

// The values case `id` stores for the items of `steps`, the first move of an
// item first.
std::vector<FarMove> storedValuesOf(int id, const std::vector<std::vector<FarMove>>& steps) {
  Vurex::User::Case stored{Vurex::User::Handle(id)};
  std::vector<FarMove> values;
  if (stored.model() == nullptr) return values;
  for (const std::vector<FarMove>& step : steps)
    for (const FarMove& move : step)
      values.push_back({move.path, valueOf(*stored.model(), itemOf(move.path)).value()});
  return values;
}

TEST_F(StoredCaseMovesTest, ACaseCalculatedAgainFromItsStoredStateKeepsItsVerdict) {
  for (const RecalculationRow& row : recalculationRows) {
    SCOPED_TRACE(row.type);
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const int id = created(row.type, casetest::options());
      ASSERT_TRUE(calculateStored(id).empty());
      Vurex::User::Case firstAnswer{Vurex::User::Handle(id)};
      ASSERT_NE(firstAnswer.model(), nullptr);
      const std::vector<FarMove> kept = storedValuesOf(id, row.steps);
      ASSERT_FALSE(kept.empty());
      std::vector<FarMove> inputs;
      std::vector<std::string> first;
      for (const std::vector<FarMove>& step : row.steps) {
        for (const FarMove& move : step) {
          Store().write(id, itemOf(move.path), move.value);
          inputs.push_back(move);
        }
        first = calculateStored(id);
      }
      const Outcome fresh = freshAt(row.type, inputs);
      Vurex::User::Case firstRun{Vurex::User::Handle(id)};
      ASSERT_NE(firstRun.model(), nullptr);
      std::vector<InputItem> items;
      collectInputs(*firstRun.model(), "", items);
      for (const char* pass : {"second", "third"}) {
        SCOPED_TRACE(std::string(pass) + " calculation");
        const std::vector<std::string> errors = calculateStored(id);
        EXPECT_EQ(errors, first);
        Vurex::User::Case readBack{Vurex::User::Handle(id)};
        ASSERT_NE(readBack.model(), nullptr);
        expectVerdictOf(fresh, errors, readBack.model());
        expectLikeFresh(*readBack.model(), *firstRun.model(), items);
      }
      // Back: the first value of each item written last.
      SCOPED_TRACE("moved back");
      for (auto move = kept.rbegin(); move != kept.rend(); ++move)
        Store().write(id, itemOf(move->path), move->value);
      const std::vector<std::string> back = calculateStored(id);
      ASSERT_TRUE(back.empty()) << back.front();
      Vurex::User::Case readBack{Vurex::User::Handle(id)};
      ASSERT_NE(readBack.model(), nullptr);
      expectLikeFresh(*readBack.model(), *firstAnswer.model(), items);
    });
  }
}

// A product's purity of a component it carries none of (one the feed does
// not hold, or every one of a product that ends with no flow: a
// composition of nothing) is 0, whether a new case, the stored case moved in
// the store, a homotopy or a sensitivity round got there.
struct PurityRow {
  const char* type;
  FarMove move;
  double start; // the case's own value of the moved input
  bool empty;   // the new case's retentate ends with no flow
};

// clang-format off
const PurityRow purityRows[] = {
    {"Test<MembraneMulti12<Membrane12Rtsc>>", {"GM.A", 2e4}, 20.0, true},
    // No methane in the flue gas.
    {"Ferlan2010Fig7a", {"GM.A", 2e7}, 6.8e6, false},
};
// clang-format on

TEST_F(StoredCaseMovesTest, APurityOfNothingIsZeroOnEveryRoute) {
  for (const PurityRow& row : purityRows) {
    SCOPED_TRACE(row.type);
    withoutEscape([&] {
      const Outcome fresh = freshAt(row.type, {row.move});
      ASSERT_FALSE(fresh.failed()) << fresh.errors.front();
      Object& made = *fresh.model;
      if (row.empty) {
        ASSERT_EQ(made.Q("RETENTATE:Tphase.ndot").value(), 0.0);
      }
      std::vector<int> none;
      for (int i = 0; i < 5; ++i)
        if (row.empty || made.Q("RETENTATE:Tphase.ndotcomps", i).value() == 0.0) none.push_back(i);
      ASSERT_FALSE(none.empty());
      const auto expectNothingPure = [&](Object& model, const char* route) {
        SCOPED_TRACE(route);
        for (const int i : none)
          EXPECT_EQ(model.Q("purity", i).value(), 0.0) << "purity[" << i << "]";
      };
      expectNothingPure(made, "new case");
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const int id = created(row.type, casetest::options());
      ASSERT_TRUE(calculateStored(id).empty());
      Store().write(id, itemOf(row.move.path), row.move.value);
      ASSERT_TRUE(calculateStored(id).empty());
      expectNothingPure(*Vurex::User::Case(Vurex::User::Handle(id)).model(), "in the store");
      const int walked = created(row.type, casetest::options());
      ASSERT_TRUE(calculateStored(walked).empty());
      Vurex::User::Case stored{Vurex::User::Handle(walked)};
      ASSERT_NE(stored.model(), nullptr);
      HomotopyInput input;
      input.type = row.type;
      input.id = walked;
      input.points = 5;
      input.controlled.push_back(
          {.path = row.move.path, .start = row.start, .end = row.move.value});
      ASSERT_EQ(quietly([&] { return Vurex::User::homotopySync(stored, input); }), 0);
      expectNothingPure(*stored.model(), "by a homotopy");
      const int studied = created(row.type, casetest::options());
      ASSERT_TRUE(calculateStored(studied).empty());
      Vurex::User::Case round{Vurex::User::Handle(studied)};
      ASSERT_NE(round.model(), nullptr);
      const Study study = studyOf(round, row.move.path, row.start, row.move.value, 2, "purity[0]");
      ASSERT_EQ(study.status, 0);
      ASSERT_EQ(study.result.rows.size(), 2u);
      EXPECT_EQ(study.result.rows.back().errors, 0);
      expectNothingPure(*round.model(), "by a sensitivity round");
    });
  }
}

// A number the case derives (a module's area from a share of the total, a
// pressure from another input) or one a module sets on its stages, in the
// range it would have as an input or out of it, or a solver's start that no
// part could take, edited in the store after a calculation or before the
// first one (right after "new"): refused as "new" refuses it, an error of
// the unit or stream that holds it, with nothing calculated and the number
// left as written; written back, the case calculates as a new one. A
// stage's number edited alike on every stage of its module is refused on
// each.
struct StageEditRow {
  const char* type;
  int stages; // 0: the type's own count
  const char* path;
  double factor;                  // the stored number times this
  bool beforeCalculating = false; // edited right after "new"
  bool everyStage = false;        // the same number on every stage ("GM:GM1.A": GM's)
};

// clang-format off
const StageEditRow stageEditRows[] = {
    {"Test<MembraneMulti12<Membrane12Cstr>>", 0, "GM:GM3.A", 25.0},
    {"Test<MembraneMulti12<Membrane12Cstr>>", 2, "GM:GM1.A", 25.0}, // a tie of two stages
    {"Test<MembraneMulti12<Membrane12Rtsc>>", 0, "GM:GM1.Ppermeate", 2.0},
    {"Test2<MembraneMulti22RtscCoflow>", 0, "GM:GM2.A", 25.0},
    {"Quorin2010Fig6b", 0, "MODULE2:GM4.permeance[1]", 10.0},
    // Every stage alike: no stage differs from its siblings.
    {"Test<MembraneMulti12<Membrane12Cstr>>", 0, "GM:GM1.A", 25.0, false, true},
    {"Test<MembraneMulti12<Membrane12Cstr>>", 2, "GM:GM1.A", 25.0, false, true},
    {"Test2<MembraneMulti22LinearCounterflow>", 0, "GM:GM1.permeance[0]", 2.0, false, true},
    {"Test<MembraneMulti12<Membrane12Cstr>>", 0, "GM:GM1.A", 50.0, true, true},
    // Numbers of the case's own equations.
    {"Ferlan2010Fig11", 0, "GM3.A", 0.01},
    {"Upgrading", 0, "BiogasClean.P", 1.25},
    {"Upgrading", 0, "GMA.Ppermeate", 1.25},
    {"Upgrading", 0, "GMB.Ppermeate", 0.75},
    {"Quorin2010Fig6b", 0, "MODULE2.A", 0.5},
    {"Tavesk2010Fig2", 0, "GMA.A", 0.1},
    // Beyond the range the number would have as an input (an area above
    // 1e8 m2, a negative split): still refused as no input, as "new" does.
    {"Ferlan2010Fig11", 0, "GM1.A", 100.0},
    {"Ferlan2010Fig11", 0, "GM2.A", 100.0},
    {"Upgrading", 0, "TEE.outSplit[0]", -1.5},
    // A solver's start that no part could take (a pressure of 0, a negative
    // flow), which "new" refuses as no input.
    {"Upgrading", 0, "COMPR.P", 0.0},
    {"Benchmark", 0, "AirToICE:Tphase.mdot", -1.0},
    // Before the first calculation: the numbers "new" stored.
    {"Ferlan2010Fig11", 0, "GM3.A", 0.01, true},
    {"Ferlan2010Fig11", 0, "GM2.A", 100.0, true},
    {"Upgrading", 0, "GMB.Ppermeate", 0.75, true},
    {"Quorin2010Fig6b", 0, "MODULE2.A", 0.5, true},
    {"Test<MembraneMulti12<Membrane12Cstr>>", 0, "GM:GM3.A", 25.0, true},
    {"Test2<MembraneMulti22RtscCoflow>", 0, "GM:GM2.permeance[1]", 10.0, true},
};
// clang-format on

// The message of what "new" wrote on standard error when it refused.
std::string messageOfNew(const std::string& byNew) {
  const std::string lead = "Generic Run-Time error: ";
  const std::size_t from = byNew.find(lead);
  if (from == std::string::npos) return byNew;
  const std::size_t start = from + lead.size();
  return byNew.substr(start, byNew.find('\n', start) - start);
}

// The items `row` edits: its path, or that tag of every stage of its
// module ("GM:GM1.A", "GM:GM2.A", ... as the case holds them).
std::vector<InputItem> editedItems(const StageEditRow& row, Object& model) {
  const InputItem item = itemOf(row.path);
  if (!row.everyStage) return {item};
  const std::size_t colon = item.node.rfind(':');
  const std::string module = item.node.substr(0, colon);
  const std::string stem = item.node.substr(colon + 1, item.node.size() - colon - 2);
  std::vector<InputItem> items;
  const Object& holder = nodeOf(model, {module, ""});
  for (int k = 1; holder.children().count(stem + std::to_string(k)) != 0; ++k)
    items.push_back({module + ":" + stem + std::to_string(k), item.tag});
  return items;
}

TEST_F(StoredCaseMovesTest, ADerivedNumberEditedInTheStoreIsRefusedAsNewRefusesIt) {
  for (const StageEditRow& row : stageEditRows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.path + (row.everyStage ? " every stage" : "") +
                 (row.beforeCalculating ? " before calculating" : ""));
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const Defaults options =
          row.stages == 0 ? casetest::options() : casetest::options({}, {{"stages", row.stages}});
      const int id = created(row.type, options);
      std::vector<InputItem> items;
      double kept = 0.0;
      {
        const auto stored = row.beforeCalculating
                                ? std::make_unique<Vurex::User::Case>(Vurex::User::Handle(id))
                                : calculated(id);
        ASSERT_NE(stored->model(), nullptr);
        items = editedItems(row, *stored->model());
        ASSERT_FALSE(items.empty());
        kept = valueOf(*stored->model(), items.front()).value();
        for (const InputItem& item : items)
          ASSERT_EQ(valueOf(*stored->model(), item).value(), kept) << item.path();
      }
      const double value = kept * row.factor;
      for (const InputItem& item : items)
        Store().write(id, item, value);
      const std::string byNew =
          refusalOfNew(row.type, options, {{pathOfNew(items.front()), value}});
      {
        Vurex::User::Case stored{Vurex::User::Handle(id)};
        ASSERT_NE(stored.model(), nullptr);
        ASSERT_EQ(quietly([&] { return stored.calculateSync(); }), 0);
        // One error per number edited, each naming its own, in the words of
        // "new".
        const std::vector<std::string>& errors = stored.model()->errors();
        ASSERT_EQ(errors.size(), items.size());
        const std::string message = messageOfNew(byNew);
        ASSERT_NE(message.find(" = "), std::string::npos) << byNew;
        const std::string words = message.substr(message.find(" = "));
        std::set<std::string> expected, got;
        for (const InputItem& item : items)
          expected.insert(pathOfNew(item) + words);
        for (const std::string& error : errors)
          got.insert(error.substr(0, error.find(" @ ")));
        EXPECT_EQ(got, expected);
      }
      Vurex::User::Case readBack{Vurex::User::Handle(id)};
      ASSERT_NE(readBack.model(), nullptr);
      for (const InputItem& item : items)
        EXPECT_EQ(valueOf(*readBack.model(), item).value(), value) << item.path();
      for (const InputItem& item : items)
        Store().write(id, item, kept);
      const auto back = calculated(id);
      ASSERT_NE(back->model(), nullptr);
      std::vector<InputItem> inputs;
      collectInputs(*back->model(), "", inputs);
      expectLikeFresh(*back->model(), *freshCase(row.type, options, {}), inputs);
    });
  }
}

// A copy made by "duplicate" of a case not yet calculated holds its record:
// the case's own, or, for a case stored without one, what the case holds.
// A derived number edited in the copy before its first calculation is
// refused as in the case itself.
struct DuplicateRow {
  const char* type;
  const char* path;
  double value;
  bool recordForgotten; // the case stored without a record
};

// clang-format off
const DuplicateRow duplicateRows[] = {
    {"Ferlan2010Fig11", "GM3.A", 10.0, false},
    {"Ferlan2010Fig11", "GM3.A", 10.0, true},
};
// clang-format on

TEST_F(StoredCaseMovesTest, ADuplicateNotYetCalculatedRefusesAnEditedDerivedNumber) {
  for (const DuplicateRow& row : duplicateRows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.path +
                 (row.recordForgotten ? " without a record" : ""));
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const int id = created(row.type, casetest::options());
      if (row.recordForgotten) Store().forgetRecord(id);
      int status = -1;
      int copy = -1;
      quietly([&] {
        copy = Vurex::User::duplicate(Vurex::User::Handle(id), "copy", "a copy", status).id();
        return status;
      });
      ASSERT_EQ(status, 0);
      const InputItem item = itemOf(row.path);
      Store().write(copy, item, row.value);
      const std::string byNew =
          refusalOfNew(row.type, casetest::options(), {{pathOfNew(item), row.value}});
      Vurex::User::Case stored{Vurex::User::Handle(copy)};
      ASSERT_NE(stored.model(), nullptr);
      ASSERT_EQ(quietly([&] { return stored.calculateSync(); }), 0);
      const std::vector<std::string>& errors = stored.model()->errors();
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors.front().substr(0, errors.front().find(" @ ")), messageOfNew(byNew));
    });
  }
}

// A number the case derives from its inputs alone, edited in the store
// after a calculation: "check", a sensitivity round and a homotopy point
// refuse it as "calculate" does, in the words of "new", and leave it as
// written. Written back and an input it derives from moved in the store, it
// is derived again (to its value by hand from the case's equation). A case
// whose store holds no record of what it derived (one written before
// records were kept) derives it again over the edit.
struct DerivedRouteRow {
  const char* type;
  const char* derived;
  double edited;
  const char* input;
  double moved;
  double derivedAtMoved; // by hand from the case's equation
};

// clang-format off
const DerivedRouteRow derivedRouteRows[] = {
    {"Ferlan2010Fig11", "GM3.A", 10.0, "k3", 5e-4, 1500.0},           // k3 A = 5e-4 x 3e6
    {"Upgrading", "BiogasClean.P", 1.5e5, "Pin", 1.3e5, 1.3e5},        // Pin
    {"Upgrading", "GMA.Ppermeate", 1.5e5, "Pin", 1.3e5, 1.3e5},        // Pin
    {"Upgrading", "GMB.Ppermeate", 9e4, "Pin", 1.3e5, 1.3e5},          // Pin
    {"Quorin2010Fig6b", "MODULE2.A", 100.0, "k1", 0.7, 350.1},         // (1 - k1) A = 0.3 x 1167
    {"Tavesk2010Fig2", "GMA.A", 10.0, "areaRatio", 3.0, 700.0},        // A / (1 + ratio) = 2800 / 4
    // Out of the range it would have as an input: refused as no input still.
    {"Ferlan2010Fig11", "GM1.A", 1.05e8, "k3", 5e-4, 1048500.0},       // (1 - 0.65 - 5e-4) x 3e6
    {"Upgrading", "TEE.outSplit[0]", -0.3, "splitToIce", 0.25, 0.25},  // splitToIce
};
// clang-format on

// Whether one of `errors` (each with " @ <part>" after it) is a message that
// `byNew`, what "new" wrote on standard error, holds as a line.
bool saidAsNew(const std::vector<std::string>& errors, const std::string& byNew) {
  for (const std::string& error : errors)
    if (byNew.find(error.substr(0, error.find(" @ ")) + "\n") != std::string::npos) return true;
  return false;
}

// What a sensitivity study of stored case `id` that moves `input` to `moved`
// in two rounds prints (a round's errors are logged there: the study keeps
// their count); every round must end with errors.
std::string studiedPrints(int id, const InputItem& input, double moved) {
  Vurex::User::Case stored{Vurex::User::Handle(id)};
  if (stored.model() == nullptr) return {};
  const Study study = studyOf(stored, input.path(), valueOf(*stored.model(), input).value(), moved,
                              2, input.path());
  EXPECT_EQ(study.result.rows.size(), 2u);
  for (const SensitivityRow& round : study.result.rows)
    EXPECT_GT(round.errors, 0);
  return study.printed;
}

// What a homotopy of stored case `id` that walks `input` to `moved` prints
// (a point's errors are logged there: a homotopy that stops keeps the
// numbers and messages of its last converged point).
std::string walkedPrints(int id, const InputItem& input, double moved) {
  Vurex::User::Case stored{Vurex::User::Handle(id)};
  if (stored.model() == nullptr) return {};
  HomotopyInput walk;
  walk.type = stored.model()->type();
  walk.id = id;
  walk.points = 2;
  walk.controlled.push_back(
      {.path = input.path(), .start = valueOf(*stored.model(), input).value(), .end = moved});
  std::string printed;
  quietly([&] { return Vurex::User::homotopySync(stored, walk); }, &printed);
  return printed;
}

// The errors "check" of stored case `id` ends with.
std::vector<std::string> checkedErrors(int id) {
  Vurex::User::Case stored{Vurex::User::Handle(id)};
  if (stored.model() == nullptr) return {};
  EXPECT_EQ(quietly([&] { return stored.check(); }), 0);
  return stored.model()->errors();
}

// The number of `item` that stored case `id` holds.
double storedValue(int id, const InputItem& item) {
  Vurex::User::Case stored{Vurex::User::Handle(id)};
  return stored.model() == nullptr ? std::nan("") : valueOf(*stored.model(), item).value();
}

TEST_F(StoredCaseMovesTest, ADerivedNumberEditedInTheStoreIsRefusedOnEveryRoute) {
  const Defaults options = casetest::options();
  for (const DerivedRouteRow& row : derivedRouteRows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.derived);
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const int id = created(row.type, options);
      const InputItem derived = itemOf(row.derived), input = itemOf(row.input);
      const double kept = [&] {
        const auto stored = calculated(id);
        return stored->model() == nullptr ? 0.0 : valueOf(*stored->model(), derived).value();
      }();
      Store().write(id, derived, row.edited);
      const std::string byNew = refusalOfNew(row.type, options, {{row.derived, row.edited}});
      EXPECT_TRUE(saidAsNew(checkedErrors(id), byNew)) << byNew;
      const std::string message = messageOfNew(byNew);
      EXPECT_NE(studiedPrints(id, input, row.moved).find(message), std::string::npos) << message;
      EXPECT_NE(walkedPrints(id, input, row.moved).find(message), std::string::npos) << message;
      EXPECT_EQ(storedValue(id, derived), row.edited);

      Store().write(id, derived, kept);
      Store().write(id, input, row.moved);
      const auto moved = calculated(id);
      ASSERT_NE(moved->model(), nullptr);
      EXPECT_NEAR(valueOf(*moved->model(), derived).value(), row.derivedAtMoved,
                  1e-9 * row.derivedAtMoved);
      std::vector<InputItem> items;
      collectInputs(*moved->model(), "", items);
      expectLikeFresh(*moved->model(), *freshCase(row.type, options, {{input, row.moved}}), items);

      Store().forgetRecord(id);
      Store().write(id, derived, row.edited);
      const auto unrecorded = calculated(id);
      ASSERT_NE(unrecorded->model(), nullptr);
      EXPECT_NEAR(valueOf(*unrecorded->model(), derived).value(), row.derivedAtMoved,
                  1e-9 * row.derivedAtMoved);
    });
  }
}

// A value written into the store is read as written on every route. A
// finite double, a subnormal among them, gives on "calculate", a
// sensitivity round and a homotopy point the verdict a new case at that
// value gives (an area that a module's share rounds to 0 is its stages'
// error, before anything is calculated), and stays in the store as written.
// A value that is no finite double (NULL, a text, an infinity) keeps the
// case from being read, naming the quantity and its node, on every route.
struct StoredValueRow {
  const char* type;
  const char* path;
  const char* literal; // SQL
};

// clang-format off
const StoredValueRow storedValueRows[] = {
    {"Test<MembraneMulti12<Membrane12Cstr>>", "GM.A", "4.9406564584124654e-324"},
    {"Ferlan2010Fig7a", "GM.A", "4.9406564584124654e-324"},
    {"Test2", "GM.A", "4.9406564584124654e-324"},
    {"Test<MembraneMulti12<Membrane12Cstr>>", "GM.A", "NULL"},
    {"Test<MembraneMulti12<Membrane12Cstr>>", "GM.A", "'abc'"},
    {"Test<MembraneMulti12<Membrane12Cstr>>", "GM.A", "9e999"},
};
// clang-format on

// What a study of stored case `id` prints (each round's errors are logged
// there) and its status: one round of `variable` at the stored value
// `at`, or a homotopy of two points from there to there.
int studiedAt(int id, const InputItem& variable, double at, bool homotopy, std::string& printed) {
  Vurex::User::Case stored{Vurex::User::Handle(id)};
  if (homotopy) {
    HomotopyInput walk;
    walk.type = stored.model() == nullptr ? "" : stored.model()->type();
    walk.id = id;
    walk.points = 2;
    walk.controlled.push_back({.path = variable.path(), .start = at, .end = at});
    return quietly([&] { return Vurex::User::homotopySync(stored, walk); }, &printed);
  }
  Study study = studyOf(stored, variable.path(), at, at, 1, "recovery[0]");
  printed = std::move(study.printed);
  return study.status;
}

TEST_F(StoredCaseMovesTest, AStoredValueIsReadAsWrittenOnEveryRoute) {
  const InputItem feedT{"FEED", "T"};
  for (const StoredValueRow& row : storedValueRows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.path + " = " + row.literal);
    withoutEscape([&] {
      ASSERT_EQ(quietly([] { return Vurex::User::purge(); }), 0);
      const int id = created(row.type, casetest::options());
      const InputItem item = itemOf(row.path);
      const double T = storedValue(id, feedT);
      calculated(id);
      Store().writeLiteral(id, item, row.literal);
      char* end = nullptr;
      const double value = std::strtod(row.literal, &end);
      if (*end != '\0' || !std::isfinite(value)) {
        testing::internal::CaptureStderr();
        const int calculate = Vurex::User::Case(Vurex::User::Handle(id)).calculateSync();
        std::string printed;
        const int round = studiedAt(id, feedT, T, false, printed);
        const int point = studiedAt(id, feedT, T, true, printed);
        const std::string said = testing::internal::GetCapturedStderr();
        for (const int status : {calculate, round, point})
          EXPECT_EQ(status, -81);
        const std::string unread = "Could not read VALUE field in Q table (case:GM:A, node ";
        std::size_t count = 0;
        for (std::size_t at = said.find(unread); at != std::string::npos;
             at = said.find(unread, at + 1))
          ++count;
        EXPECT_EQ(count, 3u) << said;
        return;
      }
      const Outcome fresh = freshAt(row.type, {{row.path, value}});
      const std::vector<std::string> errors = calculateStored(id);
      {
        Vurex::User::Case stored{Vurex::User::Handle(id)};
        expectVerdictOf(fresh, errors, stored.model());
      }
      for (const bool homotopy : {false, true}) {
        SCOPED_TRACE(homotopy ? "a homotopy point" : "a sensitivity round");
        std::string printed;
        EXPECT_EQ(studiedAt(id, feedT, T, homotopy, printed), homotopy ? id : 0);
        for (const std::string& error : fresh.errors)
          EXPECT_NE(printed.find("error " + error + " in case"), std::string::npos) << error;
        if (fresh.errors.empty()) {
          EXPECT_EQ(printed.find("Logging error"), std::string::npos);
        }
      }
      EXPECT_EQ(storedValue(id, item), value);
    });
  }
}

} // namespace

} // namespace storedcasemovestest
