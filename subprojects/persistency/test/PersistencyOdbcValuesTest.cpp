// Whole object trees through the ODBC store: insert, restore, update,
// restore again.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>

#include "OdbcTestSupport.h"
#include "vurex/test/ErrorMessage.h"

namespace {

using Vurex::Value;

TEST_F(OdbcStoreTest, TreeRoundTripsThroughInsertUpdateAndRestore) {
  auto tree = makeTree("case", 2);
  auto& c0 = dynamic_cast<OdbcTestModel&>(tree->child("c0"));
  tree->count = 12;
  tree->name = "flow\xF0\x9F\x98\x80sheet"; // a character outside the basic plane
  tree->P.setInput();
  tree->iv.value() = {1, -2, 3, 4};
  tree->sv.value() = {"a", "", "\xC3\xA9t\xC3\xA9"};
  for (std::size_t i = 0; i < tree->qm.size(); ++i)
    tree->qm[i] = Value(100.0 + i, "K");
  c0.qv.value().clear();
  c0.T = Value(1.0 / 3.0, "K");

  const int id = tree->insert(*store);
  testing::internal::CaptureStdout();
  auto restored = restoreTree(*store, id);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_TRUE(restored);
  expectSameValues(*restored, *tree);
  EXPECT_TRUE(restored->P.input());

  // Change values and the length of vectors, then write back.
  struct Change {
    const char* what;
    std::function<void(OdbcTestModel&)> apply;
  };
  const Change changes[] = {
      {"integer", [](OdbcTestModel& m) { m.count = -7; }},
      {"string", [](OdbcTestModel& m) { m.note = "changed"; }},
      {"quantity", [](OdbcTestModel& m) { m.T = Value(350.25, "K"); }},
      {"longer vector", [](OdbcTestModel& m) { m.iv.value() = {9, 8, 7, 6, 5, 4}; }},
      {"shorter vector", [](OdbcTestModel& m) { m.sv.value() = {"only"}; }},
      {"same length", [](OdbcTestModel& m) { m.qv[1] = Value(42.0, "kmol/s"); }},
      {"matrix", [](OdbcTestModel& m) { m.qm(1, 2) = Value(-5.5, "K"); }},
      {"emptied child vector",
       [](OdbcTestModel& m) { dynamic_cast<OdbcTestModel&>(m.child("c1")).iv.value().clear(); }},
      {"filled child vector",
       [](OdbcTestModel& m) {
         auto& c = dynamic_cast<OdbcTestModel&>(m.child("c0"));
         c.qv.value() = {Value(1.0, "kmol/s"), Value(2.0, "kmol/s")};
       }},
  };
  for (const Change& change : changes)
    change.apply(*restored);
  EXPECT_EQ(restored->update(*store), id);
  auto again = restoreTree(*store, id);
  ASSERT_TRUE(again);
  expectSameValues(*again, *restored);

  // Updating twice with unchanged lengths rewrites the same rows.
  RawDatabase raw;
  const int elementRows = raw.integer("SELECT COUNT(*) FROM IVV");
  again->iv[0] = 100;
  again->update(*store);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM IVV"), elementRows);
  EXPECT_EQ(restoreTree(*store, id)->iv[0], 100);
}

TEST_F(OdbcStoreTest, StoredUnitsConvertToSiOnReading) {
  auto tree = makeTree("case", 0);
  const int id = tree->insert(*store);
  RawDatabase raw;
  // Rows are written in SI with the canonical unit text.
  EXPECT_EQ(raw.text("SELECT UNIT FROM Q WHERE TAG = 'P'"), tree->P.unitString());
  raw.exec("UPDATE Q SET VALUE = 3, UNIT = 'bar' WHERE TAG = 'P' AND NID = " + std::to_string(id));
  raw.exec("UPDATE Q SET VALUE = 20, UNIT = '°C' WHERE TAG = 'T' AND NID = " + std::to_string(id));
  auto restored = restoreTree(*store, id);
  EXPECT_DOUBLE_EQ(restored->P.value(), 3e5);
  EXPECT_DOUBLE_EQ(restored->T.value(), 293.15);
}

TEST_F(OdbcStoreTest, TextsAreCutToTheirColumnsAtCodePointBoundaries) {
  const std::string smile = "\xF0\x9F\x98\x80"; // two UTF-16 code units
  struct Case {
    const char* what;
    std::string stored, expected;
  };
  const Case cases[] = {
      {"300 characters", std::string(300, 'v'), std::string(255, 'v')},
      {"exactly 255", std::string(255, 'w'), std::string(255, 'w')},
      {"pair across the limit", std::string(254, 'x') + smile, std::string(254, 'x')},
      {"pair inside the limit", std::string(253, 'y') + smile + "z", std::string(253, 'y') + smile},
      {"non-BMP kept", "a" + smile + "b", "a" + smile + "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->purgeAll();
    auto tree = makeTree("case", 0);
    tree->note = c.stored;
    tree->sv[0] = c.stored;
    const int id = tree->insert(*store);
    auto restored = restoreTree(*store, id);
    EXPECT_EQ(restored->note.value(), c.expected);
    EXPECT_EQ(restored->sv[0], c.expected);
    // And the same through an update.
    restored->note = c.stored;
    restored->update(*store);
    EXPECT_EQ(restoreTree(*store, id)->note.value(), c.expected);
  }

  store->purgeAll();
  auto tree = makeTree("case", 0);
  const std::string description(300, 'd');
  tree->setDescription(description);
  const int id = tree->insert(*store);
  std::string uuid, tag, text, type;
  int parent, root;
  double created, updated;
  store->retrieveObject(id, uuid, tag, text, type, parent, root, created, updated);
  EXPECT_EQ(text, std::string(255, 'd'));
}

// Texts holding the characters that delimit, quote or escape SQL literals
// and array texts, and words the server reads as NULL when unquoted, come
// back as written: as strings and string vector elements, through insert and through both kinds of
// vector update.
TEST_F(OdbcStoreTest, TextsWithQuotesBracesAndBackslashesRoundTrip) {
  const std::string texts[] = {
      "a\"b", "back\\slash", "\\\"", "\\", "\"",     "{x,y}", "}", "a,b",
      "NULL", "null",        "it's", "''", " both ", "\t",    "",  "\xC3\xA9\\\xF0\x9F\x98\x80\""};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    store->purgeAll();
    auto tree = makeTree("case", 1);
    tree->note = text;
    tree->sv.value() = {text, "plain", text};
    dynamic_cast<OdbcTestModel&>(tree->child("c0")).name = text + text;
    const int id = tree->insert(*store);
    auto restored = restoreTree(*store, id);
    ASSERT_TRUE(restored);
    expectSameValues(*restored, *tree);
    // Elements rewritten in place (same length), then replaced (another
    // length), and a string rewritten.
    restored->sv.value() = {"plain", text, text + "x"};
    restored->note = "x" + text;
    restored->update(*store);
    expectSameValues(*restoreTree(*store, id), *restored);
    restored->sv.value() = {text, text};
    restored->update(*store);
    expectSameValues(*restoreTree(*store, id), *restored);
  }
}

// A vector longer than any batch of rows: the elements keep their order and
// consecutive ids, through insert and through an update of every element.
TEST_F(OdbcStoreTest, VectorsLongerThanABatchKeepTheirElementOrder) {
  const std::size_t n = 25003;
  auto tree = makeTree("case", 0);
  // Distinct exact values, so a row out of place shows.
  tree->qm.value().assign(n, Value(0.0, "K"));
  for (std::size_t i = 0; i < n; ++i)
    tree->qm[i] = Value(static_cast<double>(i) + 0.5, "K");
  const int id = tree->insert(*store);
  RawDatabase raw;
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM QMV"), static_cast<int>(n));
  EXPECT_EQ(raw.integer("SELECT MAX(ID) - MIN(ID) + 1 FROM QMV"), static_cast<int>(n));
  auto restored = restoreTree(*store, id);
  expectSameValues(*restored, *tree);
  for (std::size_t i = 0; i < n; ++i)
    restored->qm[i] = Value(-static_cast<double>(i) - 0.25, "K");
  restored->update(*store);
  expectSameValues(*restoreTree(*store, id), *restored);
}

TEST_F(OdbcStoreTest, VectorUpdatesFollowTheStoredElementOrder) {
  // Element rows of one vector need not have consecutive ids: the update
  // writes element i to the i-th row in id order.
  auto tree = makeTree("case", 0);
  tree->iv.value() = {1, 2, 3};
  const int id = tree->insert(*store);
  RawDatabase raw;
  const int vid = raw.integer("SELECT ID FROM IV WHERE TAG = 'iv'");
  const int last = raw.integer("SELECT MAX(ID) FROM IVV WHERE VID = " + std::to_string(vid));
  raw.exec("INSERT INTO IVV (VID, VALUE) VALUES (" + std::to_string(vid + 1000) + ", 55)");
  raw.exec("UPDATE IVV SET ID = " + std::to_string(last + 500) +
           " WHERE ID = " + std::to_string(last));
  auto restored = restoreTree(*store, id);
  ASSERT_EQ(restored->iv.value(), (std::vector<int>{1, 2, 3}));
  restored->iv.value() = {10, 20, 30};
  restored->update(*store);
  EXPECT_EQ(restoreTree(*store, id)->iv.value(), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(raw.integer("SELECT VALUE FROM IVV WHERE VID = " + std::to_string(vid + 1000)), 55);
}

// The statements an integer-vector update sends, as its trace lines show
// them: the node's rows are read first; the same length rewrites the
// elements that changed, another length deletes the vector's elements and
// inserts the new ones, and nothing is sent when nothing changed.
TEST_F(OdbcStoreTest, VectorUpdatesTraceTheirStatements) {
  struct Case {
    const char* what;
    std::vector<int> values;
    std::vector<std::string> tail; // after the read; VID stands for the header id
  };
  const Case cases[] = {
      {"same length",
       {4, 2, 6},
       {"executing UPDATE IVV SET VALUE = v.column2 FROM (VALUES ... for 2 rows"}},
      {"shorter",
       {4, 5},
       {"sqlcommand = DELETE FROM IVV WHERE VID IN (VID)",
        "executing INSERT INTO IVV (VID, VALUE) VALUES ... for 2 rows"}},
      {"emptied", {}, {"sqlcommand = DELETE FROM IVV WHERE VID IN (VID)"}},
      {"unchanged", {1, 2, 3}, {}},
  };
  RawDatabase raw;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->purgeAll();
    auto tree = makeTree("case", 0);
    tree->iv.value() = {1, 2, 3};
    const int id = tree->insert(*store);
    const std::string vid = std::to_string(raw.integer("SELECT ID FROM IV WHERE TAG = 'iv'"));
    tree->iv.value() = c.values;
    const auto line = [](const std::string& message) {
      return "PersistencyOdbc::updateVector **** " + message + "\n";
    };
    std::string expected =
        line("sqlcommand = SELECT H.NID, H.TAG, H.ID, E.ID, E.VALUE FROM IV H LEFT JOIN IVV E ON "
             "E.VID = H.ID WHERE H.NID = " +
             std::to_string(id) + " ORDER BY H.ID, E.ID");
    for (std::string tail : c.tail) {
      const auto at = tail.find("(VID)");
      if (at != std::string::npos) tail.replace(at + 1, 3, vid);
      expected += line(tail);
    }
    store->setVerbosity(1); // with the store's own offset, level 4 prints
    testing::internal::CaptureStdout();
    store->updateVector(id, IntegerVectorTable{{"iv", &tree->iv}});
    const std::string traced = testing::internal::GetCapturedStdout();
    store->setVerbosity(0);
    EXPECT_EQ(traced, expected);
    EXPECT_EQ(restoreTree(*store, id)->iv.value(), c.values);
  }
}

// Numbers that text with 15 significant digits cannot carry, at the ends of
// the range and of both signs, as a scalar, as vector and matrix elements
// and as the time stamps of a node row, through insert and through update.
TEST_F(OdbcStoreTest, NumbersRoundTripBitForBit) {
  const double numbers[] = {0.1 + 0.2,
                            1.0 / 3.0,
                            -1.0 / 3.0,
                            2.0 / 3.0 * 1e200,
                            1e-300,
                            -1e-300,
                            4.450147717014403e-308,
                            -4.450147717014403e-308,
                            2.2250738585072014e-308,
                            1.1125369292536007e-308,
                            4.9406564584124654e-324, // the smallest subnormal
                            -1e-310,
                            8.988465674311579e307,
                            -8.988465674311579e307,
                            1.7976931348623157e308,
                            -1.7976931348623157e308,
                            6.02214076e26 + 6.02214076e10,
                            1765619145.1234567,
                            -2.5,
                            0.0};
  auto tree = makeTree("case", 0);
  tree->qv.value().assign(std::size(numbers), Value(0.0, "kmol/s"));
  for (std::size_t i = 0; i < std::size(numbers); ++i)
    tree->qv[i] = Value(numbers[i], "kmol/s");
  const int id = tree->insert(*store);
  RawDatabase raw;
  for (std::size_t i = 0; i < std::size(numbers); ++i) {
    const double x = numbers[i], y = numbers[(i + 1) % std::size(numbers)];
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << x);
    // A scalar and a matrix element through insert; the time stamps written
    // from outside (as bound doubles, which every back end stores exactly).
    store->purgeAll();
    tree->T = Value(x, "K");
    tree->qm[5] = Value(x, "K");
    ASSERT_EQ(tree->insert(*store), id);
    raw.exec("UPDATE N SET CREATED_AT = ?, UPDATED_AT = ? WHERE ID = " + std::to_string(id),
             {x, y});
    auto restored = restoreTree(*store, id);
    expectSame(restored->T.value(), x);
    expectSame(restored->qm[5].value(), x);
    expectSame(restored->qv[i].value(), x);
    std::string uuid, tag, description, type;
    int foundId, parent, root;
    double created = 0, updated = 0;
    store->retrieveObject(id, uuid, tag, description, type, parent, root, created, updated);
    expectSame(created, x);
    expectSame(updated, y);
    store->retrieveObject(tree->uuid(), foundId, tag, description, type, parent, root, created,
                          updated);
    expectSame(created, x);

    // Through update: the scalar, and the elements rewritten in place.
    restored->T = Value(y, "K");
    restored->qm[5] = Value(y, "K");
    restored->qv[i] = Value(y, "kmol/s");
    restored->update(*store);
    auto updated2 = restoreTree(*store, id);
    expectSame(updated2->T.value(), y);
    expectSame(updated2->qm[5].value(), y);
    expectSame(updated2->qv[i].value(), y);
  }
}

// Many doubles drawn from the whole range (random bit patterns) as the
// elements of one vector, inserted, then replaced by an update of the same
// length and by one of another length.
TEST_F(OdbcStoreTest, RandomNumbersRoundTripBitForBit) {
  std::mt19937_64 random(20261213);
  const auto draw = [&](std::size_t n) {
    std::vector<Value> values;
    while (values.size() < n) {
      const double x = std::bit_cast<double>(random());
      if (std::isfinite(x)) values.emplace_back(x, "K");
    }
    return values;
  };
  // Finite numbers, subnormals included, come back as written.
  const auto expectAllSame = [&](const QuantityMatrix& actual, const std::vector<Value>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      expectSame(actual[i].value(), expected[i].value());
  };
  auto tree = makeTree("case", 0);
  tree->qm.value() = draw(600);
  const int id = tree->insert(*store);
  expectAllSame(restoreTree(*store, id)->qm, tree->qm.value());
  for (std::size_t n : {600, 400}) {
    SCOPED_TRACE(n);
    tree->qm.value() = draw(n);
    tree->update(*store);
    expectAllSame(restoreTree(*store, id)->qm, tree->qm.value());
  }
}

// A stored value that is no finite number (NULL; in SQLite a text, an empty
// text or a blob; an infinity or a NaN, which PostgreSQL can hold) is never
// read as a number: the read fails naming the item and its node.
TEST_F(OdbcStoreTest, NullNumbersAreNeverReadAsNumbers) {
  struct Case {
    const char* table; // Q, QVV or QMV
    const char* value; // SQL
    bool sqliteOnly;   // PostgreSQL keeps no text or blob in a number column
    bool postgresOnly; // SQLite keeps a NaN as NULL
  };
  const Case cases[] = {
      {"Q", "NULL", false, false},      {"QVV", "NULL", false, false},
      {"QMV", "NULL", false, false},    {"Q", "'nan'", true, false},
      {"Q", "'abc'", true, false},      {"Q", "''", true, false},
      {"Q", "x'0102'", true, false},    {"QVV", "'abc'", true, false},
      {"QMV", "x'0102'", true, false},  {"Q", "9e999", true, false},
      {"Q", "-9e999", true, false},     {"QVV", "9e999", true, false},
      {"Q", "'Infinity'", false, true}, {"Q", "'-Infinity'", false, true},
      {"Q", "'NaN'", false, true},      {"QVV", "'NaN'", false, true},
  };
  RawDatabase raw;
  for (const Case& c : cases) {
    if (raw.isPostgreSQL() ? c.sqliteOnly : c.postgresOnly) continue;
    SCOPED_TRACE(std::string(c.table) + " = " + c.value);
    // A failed read leaves the statement open: each case has a store of its
    // own, as each operation of a kernel has.
    store = std::make_unique<PersistencyOdbc>("persistency");
    store->purgeAll();
    auto tree = makeTree("case", 0);
    const int id = tree->insert(*store);
    const std::string table = c.table;
    const std::string where = table == "Q"     ? " WHERE TAG = 'T'"
                              : table == "QVV" ? " WHERE ID = (SELECT MIN(ID) FROM QVV)"
                                               : " WHERE ID = (SELECT MIN(ID) FROM QMV)";
    raw.exec("UPDATE " + table + " SET VALUE = " + c.value + where);
    const std::string named = table == "Q"     ? "(case:T, node " + std::to_string(id) + ")"
                              : table == "QVV" ? "(case:qv[0], node " + std::to_string(id) + ")"
                                               : "(case:qm[0], node " + std::to_string(id) + ")";
    const std::string failure = "Could not read VALUE field in " +
                                std::string(table == "Q" ? "Q" : "QVV") + " table " + named;
    const std::string message = messageOf([&] { restoreTree(*store, id); });
    EXPECT_NE(message.find("error in call to " + failure + "\n"), std::string::npos) << message;
  }

  store = std::make_unique<PersistencyOdbc>("persistency");
  raw.exec("UPDATE N SET CREATED_AT = NULL, UPDATED_AT = NULL");
  std::string uuid, tag, description, type;
  int parent, root;
  double created = -1, updated = -1;
  store->retrieveObject(0, uuid, tag, description, type, parent, root, created, updated);
  expectSame(created, 0.0);
  expectSame(updated, 0.0);
}

// A number no database can be relied on to hold is never written: a scalar
// is sanitised as always; an element keeps every finite number (even one
// that a scalar would lose) but not an infinity or a NaN.
TEST_F(OdbcStoreTest, NumbersTheDatabaseCannotHoldAreNeverWritten) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double number, scalar, insertedElement, updatedElement;
  };
  const Case cases[] = {
      {inf, 8.988465674311579e307, 8.988465674311579e307, 8.988465674311579e307},
      {-inf, -8.988465674311579e307, -8.988465674311579e307, -8.988465674311579e307},
      {nan, 0.0, 0.0, 0.0},
      {-nan, 0.0, 0.0, 0.0},
      {1e-310, 1e-310, 1e-310, 1e-310},
      {-5e-324, -5e-324, -5e-324, -5e-324},
  };
  RawDatabase raw;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    store->purgeAll();
    auto tree = makeTree("case", 0);
    tree->T = Value(c.number, "K");
    tree->qv[1] = Value(c.number, "kmol/s");
    tree->qm[2] = Value(c.number, "K");
    const int id = tree->insert(*store);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM QVV WHERE VALUE IS NULL"), 0);
    auto restored = restoreTree(*store, id);
    ASSERT_TRUE(restored);
    expectSame(restored->T.value(), c.scalar);
    expectSame(restored->qv[1].value(), c.insertedElement);
    expectSame(restored->qm[2].value(), c.insertedElement);

    // An update sanitises elements as scalars.
    restored->qv[1] = Value(c.number, "kmol/s");
    restored->qm[2] = Value(c.number, "K");
    restored->update(*store);
    auto updated = restoreTree(*store, id);
    expectSame(updated->qv[1].value(), c.updatedElement);
    expectSame(updated->qm[2].value(), c.updatedElement);
  }
}

} // namespace
