// Whole object trees through the ODBC store: insert, restore, update,
// restore again.
#include <gtest/gtest.h>

#include <cmath>

#include "OdbcTestSupport.h"

namespace {

using Value = GenericValue<GenericActive<double>>;

// SQLite's driver returns stored doubles with 15 significant digits.
void expectNear(double actual, double expected) {
  EXPECT_NEAR(actual, expected, std::abs(expected) * 1e-14);
}

std::vector<double> numbers(const TypeVector<Value>& v) {
  std::vector<double> result;
  for (const Value& x : v.value())
    result.push_back(x.value());
  return result;
}

void expectSameValues(const OdbcTestModel& actual, const OdbcTestModel& expected) {
  SCOPED_TRACE(expected.fullTag());
  EXPECT_EQ(actual.tag(), expected.tag());
  EXPECT_EQ(actual.description(), expected.description());
  EXPECT_EQ(actual.count.value(), expected.count.value());
  EXPECT_EQ(actual.name.value(), expected.name.value());
  EXPECT_EQ(actual.note.value(), expected.note.value());
  expectNear(actual.T.value(), expected.T.value());
  expectNear(actual.P.value(), expected.P.value());
  EXPECT_EQ(actual.T.unitString(), expected.T.unitString());
  EXPECT_EQ(actual.P.input(), expected.P.input());
  EXPECT_EQ(actual.iv.value(), expected.iv.value());
  EXPECT_EQ(actual.sv.value(), expected.sv.value());
  const auto qv = numbers(actual.qv), qvExpected = numbers(expected.qv);
  ASSERT_EQ(qv.size(), qvExpected.size());
  for (std::size_t i = 0; i < qv.size(); ++i)
    expectNear(qv[i], qvExpected[i]);
  const auto qm = numbers(actual.qm), qmExpected = numbers(expected.qm);
  ASSERT_EQ(qm.size(), qmExpected.size());
  for (std::size_t i = 0; i < qm.size(); ++i)
    expectNear(qm[i], qmExpected[i]);
  ASSERT_EQ(actual.childrenCount(), expected.childrenCount());
  for (const auto& [tag, child] : expected.children())
    expectSameValues(dynamic_cast<const OdbcTestModel&>(actual.child(tag)),
                     dynamic_cast<const OdbcTestModel&>(*child));
}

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

  const int id = insertTree(*store, *tree);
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
  const int id = insertTree(*store, *tree);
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
    const int id = insertTree(*store, *tree);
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
  const int id = insertTree(*store, *tree);
  std::string uuid, tag, text, type;
  int parent, root;
  double created, updated;
  store->retrieveObject(id, uuid, tag, text, type, parent, root, created, updated);
  EXPECT_EQ(text, std::string(255, 'd'));
}

TEST_F(OdbcStoreTest, VectorUpdatesFollowTheStoredElementOrder) {
  // Element rows of one vector need not have consecutive ids: the update
  // writes element i to the i-th row in id order.
  auto tree = makeTree("case", 0);
  tree->iv.value() = {1, 2, 3};
  const int id = insertTree(*store, *tree);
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

TEST_F(OdbcStoreTest, NumbersTheDatabaseCannotHoldAreSanitised) {
  auto tree = makeTree("case", 0);
  tree->T = Value(std::numeric_limits<double>::infinity(), "K");
  tree->P = Value(std::nan(""), "Pa");
  const int id = insertTree(*store, *tree);
  auto restored = restoreTree(*store, id);
  expectNear(restored->T.value(), 8.988465674311579e307);
  EXPECT_EQ(restored->P.value(), 0.0);
}

} // namespace
