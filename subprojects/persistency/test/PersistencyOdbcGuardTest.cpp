// What the store must never keep silently wrong: texts cut at a NUL, stored
// blocks with gaps read into the wrong rows, damaged PARENT links followed
// until the stack runs out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OdbcTestSupport.h"
#include "vurex/test/ErrorMessage.h"

namespace {

using testing::HasSubstr;
using Vurex::Value;

const std::string nul(1, '\0');

TEST_F(OdbcStoreTest, TextsHoldingNulAreRefusedAndNothingIsStored) {
  const struct {
    const char* name;
    bool update; // through an update of the stored tree, else its insertion
    std::function<void(OdbcTestModel&)> apply;
    std::string item;
    // clang-format off
  } cases[] = {
      {"string inserted", false, [](OdbcTestModel& m) { m.note = "cut" + nul + "here"; }, "case:c0:note"},
      {"string vector element inserted", false, [](OdbcTestModel& m) { m.sv[1] = nul; }, "case:c0:sv"},
      {"string updated", true, [](OdbcTestModel& m) { m.note = "cut" + nul + "here"; }, "case:c0:note"},
      {"string vector element updated", true, [](OdbcTestModel& m) { m.sv[0] = "x" + nul; }, "case:c0:sv"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store = std::make_unique<PersistencyOdbc>("persistency");
    store->purgeAll();
    auto tree = makeTree("case", 1);
    tree->count = 5;
    const int id = c.update ? tree->insert(*store) : -1;
    RawDatabase raw;
    const int rows = raw.totalRows();
    auto& child = dynamic_cast<OdbcTestModel&>(tree->child("c0"));
    c.apply(child);
    tree->count = 6; // written before the refused value, in the same transaction
    const std::string message = messageOf([&] {
      if (c.update) {
        tree->update(*store);
      } else {
        tree->insert(*store);
      }
    });
    EXPECT_THAT(message, HasSubstr("the value of " + c.item +
                                   " holds the character U+0000, which the store cannot keep"));
    store.reset(); // what the transaction wrote is rolled back
    EXPECT_EQ(raw.totalRows(), rows);
    if (c.update) {
      EXPECT_EQ(raw.integer("SELECT VALUE FROM I WHERE NID = " + std::to_string(id)), 5);
    }
  }
}

// A stored case with three children whose counts are their stored ids.
int storeCaseOfThree(PersistencyOdbc& store) {
  auto tree = makeTree("case", 3);
  const int id = store.getId();
  tree->count = id;
  for (const auto& [tag, child] : tree->children()) {
    dynamic_cast<OdbcTestModel&>(*child).count = id + child->id();
  }
  EXPECT_EQ(tree->insert(store), id);
  return id;
}

TEST_F(OdbcStoreTest, GapsInABlockKeepEveryNodeOnItsOwnRows) {
  store->purgeAll();
  storeCaseOfThree(*store); // a case before, so stored and in-memory ids differ
  const int id = storeCaseOfThree(*store);
  RawDatabase raw;
  // The middle child removed behind the case's back.
  const std::string middle = std::to_string(id + 2);
  raw.exec("DELETE FROM I WHERE NID = " + middle);
  raw.exec("DELETE FROM N WHERE ID = " + middle);

  auto restored = restoreTree(*store, id);
  ASSERT_TRUE(restored);
  ASSERT_EQ(restored->childrenCount(), 2u);
  for (const char* tag : {"c0", "c2"}) {
    auto& child = dynamic_cast<OdbcTestModel&>(restored->child(tag));
    EXPECT_EQ(child.count.value(), id + (tag[1] - '0') + 1) << tag;
    child.count = child.count.value() + 1000;
  }
  EXPECT_EQ(restored->update(*store), id);
  EXPECT_EQ(raw.integer("SELECT VALUE FROM I WHERE NID = " + std::to_string(id + 1)), id + 1001);
  EXPECT_EQ(raw.integer("SELECT VALUE FROM I WHERE NID = " + std::to_string(id + 3)), id + 1003);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM I WHERE NID = " + middle), 0);

  // A child restored on its own reads and writes its own rows.
  auto alone = restoreTree(*store, id + 3);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->count.value(), id + 1003);
  alone->count = 7;
  alone->update(*store);
  EXPECT_EQ(raw.integer("SELECT VALUE FROM I WHERE NID = " + std::to_string(id + 3)), 7);
  EXPECT_EQ(raw.integer("SELECT VALUE FROM I WHERE NID = " + std::to_string(id)), id);
}

TEST_F(OdbcStoreTest, DamagedParentLinksAreErrorsNamingTheId) {
  // Ids relative to the case's stored id: the case 0, its children 1 to 3.
  struct Link {
    int row, parent;
  };
  const struct {
    const char* name;
    std::vector<Link> links; // PARENT of row set to parent
    int moved;               // row whose ID is raised by 9 (0: none)
    int restored;
    int child, parent; // the error names the child and its parent
  } cases[] = {
      {"cycle through the root", {{0, 1}}, 0, 0, 0, 1},
      {"cycle of two children", {{1, 2}, {2, 1}}, 0, 1, 2, 1},
      {"child beyond the block", {}, 3, 0, 12, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store->purgeAll();
    storeCaseOfThree(*store);
    const int id = storeCaseOfThree(*store);
    RawDatabase raw;
    for (const Link& link : c.links) {
      raw.exec("UPDATE N SET PARENT = " + std::to_string(id + link.parent) +
               " WHERE ID = " + std::to_string(id + link.row));
    }
    if (c.moved != 0) {
      raw.exec("UPDATE N SET ID = " + std::to_string(id + c.moved + 9) +
               " WHERE ID = " + std::to_string(id + c.moved));
    }
    const std::string message = messageOf([&] { restoreTree(*store, id + c.restored); });
    EXPECT_THAT(message, HasSubstr("Error was thrown by function: Node::Node\n"
                                   "Generic Run-Time error: stored object " +
                                   std::to_string(id + c.child) +
                                   " lies outside the id block of its parent " +
                                   std::to_string(id + c.parent)));
  }
}

} // namespace
