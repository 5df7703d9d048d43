// Whole trees through the ODBC store by their invariants: what is read back
// is what was stored, one row per item and element, consecutive element ids,
// an update sends only what changed, and a failed command changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "OdbcTestSupport.h"
#include "vurex/test/ErrorMessage.h"

namespace {

using Vurex::Value;

struct TreeCase {
  const char* name;
  int children;
  std::function<void(OdbcTestModel&)> shape;
};

// Trees of several shapes: numbers that text cannot carry, empty and long
// vectors, texts outside the basic plane.
const TreeCase trees[] = {
    {"root only", 0, [](OdbcTestModel&) {}},
    {"children with awkward values", 3,
     [](OdbcTestModel& m) {
       m.T = Value(0.1 + 0.2, "K");
       m.P = Value(std::nextafter(1.0, 2.0), "Pa");
       m.iv.value() = {1, -2, 3, 4, 5, 6, 7};
       m.sv.value() = {"\xF0\x9F\x98\x80", "", "b"};
       auto& c1 = dynamic_cast<OdbcTestModel&>(m.child("c1"));
       c1.qv.value().clear();
       c1.qm[4] = Value(std::numeric_limits<double>::denorm_min() * 8e300, "K");
       c1.name = "x";
     }},
    {"many children, empty vectors", 12,
     [](OdbcTestModel& m) {
       for (const auto& [tag, child] : m.children()) {
         auto& c = dynamic_cast<OdbcTestModel&>(*child);
         c.iv.value().clear();
         c.sv.value().clear();
         c.count = static_cast<int>(tag.size()) * 1000003;
       }
     }},
    // Several hundred rows in every table: the block is read in more than
    // one batch of rows, and a cell of one batch must not leak into another.
    {"more rows than one batch", 300,
     [](OdbcTestModel& m) {
       m.iv.value().clear();
       m.sv.value().clear();
       for (int i = 0; i < 700; ++i) {
         m.iv.value().push_back(i * 7919 - 2'000'000);
         // Full-length, non-ASCII and empty texts, each length in turn.
         const std::string text = i % 3 == 0 ? std::string(255, static_cast<char>('a' + i % 26))
                                  : i % 3 == 1
                                      ? std::string(i % 85 + 1, ' ') + "\xC3\xA9\xE2\x82\xAC"
                                      : std::string();
         m.sv.value().push_back(text);
       }
       m.qv.resize(700);
       for (std::size_t i = 0; i < 700; ++i)
         m.qv[i] =
             Value(std::ldexp(1.0 + static_cast<double>(i) / 1024.0, static_cast<int>(i % 80) - 40),
                   "kmol/s");
       int n = 0;
       for (const auto& [tag, child] : m.children()) {
         auto& c = dynamic_cast<OdbcTestModel&>(*child);
         c.count = ++n;
         c.name = std::string(static_cast<std::size_t>(n % 255 + 1), 'z');
         c.T = Value(std::nextafter(273.15 + n, 0.0), "K");
       }
     }},
};

// The items and elements of a tree, table by table.
struct Counts {
  int nodes = 0, iv = 0, ivv = 0, sv = 0, svv = 0, qv = 0, qvv = 0, qm = 0, qmv = 0;
};

void count(const OdbcTestModel& m, Counts& c) {
  ++c.nodes;
  c.iv += 1, c.sv += 1, c.qv += 1, c.qm += 1;
  c.ivv += static_cast<int>(m.iv.size());
  c.svv += static_cast<int>(m.sv.size());
  c.qvv += static_cast<int>(m.qv.size());
  c.qmv += static_cast<int>(m.qm.size());
  for (const auto& [tag, child] : m.children())
    count(dynamic_cast<const OdbcTestModel&>(*child), c);
}

std::unique_ptr<OdbcTestModel> shapedTree(const TreeCase& tree) {
  auto root = makeTree("case", tree.children);
  tree.shape(*root);
  return root;
}

TEST_F(OdbcStoreTest, TreesReadBackAsStoredWithOneRowPerItemAndConsecutiveElements) {
  RawDatabase raw;
  for (const TreeCase& tree : trees) {
    SCOPED_TRACE(tree.name);
    store->purgeAll();
    auto stored = shapedTree(tree);
    const int id = stored->insert(*store);
    auto restored = restoreTree(*store, id);
    ASSERT_TRUE(restored);
    expectSameValues(*restored, *stored);

    // OdbcTestModel has one integer, two strings and two quantities.
    Counts c;
    count(*stored, c);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N"), c.nodes);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM I"), c.nodes);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM S"), 2 * c.nodes);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM Q"), 2 * c.nodes);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM IV"), c.iv);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM IVV"), c.ivv);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM SV"), c.sv);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM SVV"), c.svv);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM QV"), c.qv);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM QVV"), c.qvv);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM QM"), c.qm);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM QMV"), c.qmv);
    for (const auto& [elements, key] : {std::pair{"IVV", "VID"}, std::pair{"SVV", "VID"},
                                        std::pair{"QVV", "VID"}, std::pair{"QMV", "MID"}}) {
      SCOPED_TRACE(elements);
      EXPECT_EQ(raw.integer(std::string("SELECT COUNT(*) FROM (SELECT ") + key + " FROM " +
                            elements + " GROUP BY " + key +
                            " HAVING MAX(ID) - MIN(ID) + 1 <> COUNT(*)) G"),
                0);
    }
  }
}

TEST_F(OdbcStoreTest, AnUpdateSendsOnlyWhatChangedAndNothingWithoutAChange) {
  struct Change {
    const char* what;
    std::function<void(OdbcTestModel&)> apply;
    std::set<std::string> changedNodes; // tags
  };
  const Change changes[] = {
      {"nothing", [](OdbcTestModel&) {}, {}},
      {"a value set to what it was", [](OdbcTestModel& m) { m.T = Value(m.T.value(), "K"); }, {}},
      {"a child's quantity",
       [](OdbcTestModel& m) { dynamic_cast<OdbcTestModel&>(m.child("c1")).P = Value(7.25, "Pa"); },
       {"c1"}},
      {"a vector element", [](OdbcTestModel& m) { m.iv[1] = 70; }, {"case"}},
      {"a vector's length",
       [](OdbcTestModel& m) {
         m.sv.value() = {"a", "b", "c"};
       },
       {"case"}},
      {"a matrix element and a text",
       [](OdbcTestModel& m) {
         m.qm(1, 1) = Value(-0.5, "K");
         m.note = "noted";
       },
       {"case"}},
  };
  RawDatabase raw;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    store->purgeAll();
    auto tree = makeTree("case", 2);
    const int id = tree->insert(*store);
    auto restored = restoreTree(*store, id);
    raw.exec("UPDATE N SET UPDATED_AT = 0");
    const std::string before = raw.dump();
    change.apply(*restored);
    const StatementCounts start = PersistencyOdbc::statementCounts();
    restored->update(*store);
    const StatementCounts sent = PersistencyOdbc::statementCounts() - start;
    // Something is sent exactly when a stored value changes.
    EXPECT_EQ(sent.statements() + sent.prepares + sent.fetches > 0, !change.changedNodes.empty());
    EXPECT_EQ(raw.dump() != before, !change.changedNodes.empty());
    expectSameValues(*restoreTree(*store, id), *restored);
    // UPDATED_AT is set on the nodes whose values changed, and only there.
    for (const Node* node : restored->subtree()) {
      EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N WHERE UPDATED_AT > 0 AND ID = " +
                            std::to_string(node->id() - node->offset())),
                change.changedNodes.count(node->tag()))
          << node->fullTag();
    }
    // A second update of the same tree has nothing left to write. New
    // element rows have ids the store did not keep: after a change of
    // length it reads the block again, and only then sends anything.
    const std::string after = raw.dump();
    const StatementCounts again = PersistencyOdbc::statementCounts();
    restored->update(*store);
    const StatementCounts second = PersistencyOdbc::statementCounts() - again;
    EXPECT_EQ(raw.dump(), after);
    const bool lengthChanged = std::string(change.what) == "a vector's length";
    EXPECT_EQ(second.statements() + second.prepares + second.fetches > 0, lengthChanged);
  }
}

TEST_F(OdbcStoreTest, AnUpdateAfterTheRowsWereRenumberedWritesItsOwnRows) {
  // Rows of I, S and Q have no key of their own: a VACUUM may renumber them
  // between the read of a tree and its update. Here they are written back
  // in reverse order, so the row numbers read before now lead to other
  // items' rows.
  RawDatabase raw;
  auto tree = makeTree("case", 2);
  const int id = tree->insert(*store);
  auto restored = restoreTree(*store, id);
  for (const char* table : {"I", "S", "Q"}) {
    const std::string t(table);
    raw.exec("CREATE TEMPORARY TABLE R AS SELECT * FROM " + t);
    raw.exec("DELETE FROM " + t);
    raw.exec("INSERT INTO " + t + " SELECT * FROM R ORDER BY NID DESC, TAG DESC");
    raw.exec("DROP TABLE R");
  }
  auto& c0 = dynamic_cast<OdbcTestModel&>(restored->child("c0"));
  auto& c1 = dynamic_cast<OdbcTestModel&>(restored->child("c1"));
  restored->T = Value(500.0, "K");
  c0.P = Value(0.1 + 0.7, "Pa");
  c1.count = 11;
  c1.note = "renumbered";
  restored->update(*store);
  expectSameValues(*restoreTree(*store, id), *restored);
  // The next update starts from rows read again.
  c0.name = "again";
  restored->T = Value(501.0, "K");
  restored->update(*store);
  expectSameValues(*restoreTree(*store, id), *restored);
}

TEST_F(OdbcStoreTest, TreesOfOneLargeShapeStoredAndUpdatedInTurnReadBackAsWritten) {
  // Each insert and each update ends its tables with a batch shorter than a
  // full one and of many markers, whose statement the store lets go once it
  // has run: the next tree of the same shape has it prepared again, and its
  // rows must go where the first tree's went, no stale handle or binding
  // left behind.
  const TreeCase& large = trees[std::size(trees) - 1];
  // PostgreSQL takes each table as one statement of a few array markers.
  const bool batched = !RawDatabase().isPostgreSQL();
  std::vector<std::unique_ptr<OdbcTestModel>> stored;
  std::vector<int> ids;
  for (int k = 0; k < 2; ++k) {
    stored.push_back(shapedTree(large));
    stored.back()->T = Value(300.0 + k, "K");
    const StatementCounts start = PersistencyOdbc::statementCounts();
    ids.push_back(stored.back()->insert(*store));
    // The second tree needs the released statements again.
    if (batched) {
      EXPECT_GT((PersistencyOdbc::statementCounts() - start).prepares, 0);
    }
  }
  for (int round = 0; round < 2; ++round) {
    for (std::size_t k = 0; k < stored.size(); ++k) {
      SCOPED_TRACE("round " + std::to_string(round) + ", tree " + std::to_string(k));
      auto restored = restoreTree(*store, ids[k]);
      ASSERT_TRUE(restored);
      expectSameValues(*restored, *stored[k]);
      // Every child's quantities change: an update of many rows.
      for (const auto& [tag, child] : restored->children()) {
        auto& c = dynamic_cast<OdbcTestModel&>(*child);
        c.T = Value(c.T.value() + 1.0 + static_cast<double>(k), "K");
        c.P = Value(c.P.value() * 2.0, "Pa");
      }
      restored->update(*store);
      expectSameValues(*restoreTree(*store, ids[k]), *restored);
      stored[k] = std::move(restored);
    }
  }
}

TEST_F(OdbcStoreTest, AFailedCommandLeavesEveryTableAsItWas) {
  RawDatabase raw;
  auto tree = makeTree("case", 2);
  const int id = tree->insert(*store);
  auto restored = restoreTree(*store, id);
  // The child's count row goes: an update of that count cannot be written.
  raw.exec("DELETE FROM I WHERE NID = " + std::to_string(id + 2));
  const std::string before = raw.dump();
  restored->T = Value(500.0, "K");
  dynamic_cast<OdbcTestModel&>(restored->child("c1")).count = 4;
  EXPECT_THAT(messageOf([&] { restored->update(*store); }),
              testing::HasSubstr("Error in SQLExecute(hStatement_) "));
  store.reset();
  EXPECT_EQ(raw.dump(), before);

  // An insertion refused for a text the store cannot keep.
  store = std::make_unique<PersistencyOdbc>("persistency");
  auto refused = makeTree("refused", 3);
  dynamic_cast<OdbcTestModel&>(refused->child("c2")).note = std::string("a\0b", 3);
  EXPECT_THAT(messageOf([&] { refused->insert(*store); }), testing::HasSubstr("U+0000"));
  store.reset();
  EXPECT_EQ(raw.dump(), before);
}

} // namespace
