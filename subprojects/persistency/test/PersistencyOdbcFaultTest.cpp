// Faults: failures in the middle of a write, text smuggled into SQL, and
// several kernels writing into one database at the same time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "OdbcTestSupport.h"
#include "vurex/test/ErrorMessage.h"

namespace {

// A store that fails once every row of the tree was written, inside the
// insertion's transaction.
class FailingStore : public PersistencyOdbc {
 public:
  FailingStore() : PersistencyOdbc("persistency") {}
  void insertNodes(const std::vector<Node*>& nodes, int offset) override {
    PersistencyOdbc::insertNodes(nodes, offset);
    throw ErrorOdbc("FailingStore::insertNodes", "injected failure");
  }
};

TEST_F(OdbcStoreTest, AFailedInsertLeavesNoRowsBehind) {
  auto kept = makeTree("kept", 1);
  kept->insert(*store);
  RawDatabase raw;
  const int before = raw.totalRows();
  auto tree = makeTree("lost", 2);
  {
    FailingStore failing;
    EXPECT_THAT(messageOf([&] { tree->insert(failing); }), testing::HasSubstr("injected failure"));
  }
  EXPECT_EQ(raw.totalRows(), before);
}

TEST_F(OdbcStoreTest, AFailedUpdateRollsBackAndClosesTheStore) {
  auto tree = makeTree("case", 1);
  const int id = tree->insert(*store);
  RawDatabase raw;
  raw.exec("DELETE FROM I WHERE NID = " + std::to_string(id + 1)); // the child's count row
  tree->count = 99;
  dynamic_cast<OdbcTestModel&>(tree->child("c0")).count = 98;
  const std::string message = messageOf([&] { tree->update(*store); });
  EXPECT_THAT(message, testing::HasSubstr("Error in SQLExecute(hStatement_) "));
  EXPECT_TRUE(store->closed());
  // The root's row was rewritten in the same transaction: rolled back too.
  EXPECT_EQ(raw.integer("SELECT VALUE FROM I WHERE NID = " + std::to_string(id)), 3);
  EXPECT_EQ(messageOf([&] { store->getId(); }),
            "Error was thrown by function: PersistencyOdbc::getId\n"
            "Odbc database driver Error: error in call to store closed\n");
  store.reset(); // the destructor touches none of the released handles
}

TEST_F(OdbcStoreTest, TextSmuggledIntoSqlChangesNothing) {
  auto tree = makeTree("case", 1);
  const int id = tree->insert(*store);
  RawDatabase raw;
  const int before = raw.totalRows();
  std::string uuid, tag, description, type;
  int parent, root, foundId;
  double created, updated;
  const std::string uuids[] = {"' OR '1'='1", "x'; DELETE FROM N; --",
                               tree->uuid() + "' OR 1=1 --"};
  for (const std::string& u : uuids)
    EXPECT_THAT(messageOf([&] {
                  store->retrieveObject(u, foundId, tag, description, type, parent, root, created,
                                        updated);
                }),
                testing::HasSubstr("error in call to Not found"))
        << u;

  const std::string tables[] = {"N; DELETE FROM I", "I WHERE 1=1", "n", "SVV--", ""};
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    const std::string expected = "unknown table " + table + "\n";
    EXPECT_THAT(messageOf([&] { store->purge(table, -1); }), testing::EndsWith(expected));
    EXPECT_THAT(messageOf([&] { store->countRows(table, 0); }), testing::EndsWith(expected));
    EXPECT_THAT(messageOf([&] { store->countCID(0, table); }), testing::EndsWith(expected));
    EXPECT_THAT(messageOf([&] { store->remove(id, table); }), testing::EndsWith(expected));
  }
  // Every table of the store is known.
  for (const char* table : storeTables)
    EXPECT_EQ(messageOf([&] { store->countRows(table, -1); }), "(nothing thrown)") << table;
  EXPECT_EQ(raw.totalRows(), before);
  store->retrieveObject(tree->uuid(), foundId, tag, description, type, parent, root, created,
                        updated);
  EXPECT_EQ(foundId, id);
}

// Each child process opens its own store and creates `trees` trees.
int createTrees(int trees) {
  try {
    for (int i = 0; i < trees; ++i) {
      PersistencyOdbc store("persistency");
      auto tree = makeTree("t" + std::to_string(i), 2);
      tree->insert(store);
    }
  } catch (const Error& error) {
    std::cerr << error.message() << std::endl;
    return 1;
  }
  return 0;
}

TEST_F(OdbcStoreTest, ConcurrentKernelsNeverShareAnId) {
  constexpr int processes = 2, trees = 50, nodesPerTree = 3;
  store.reset();
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(createTrees(trees));
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
  }
  RawDatabase raw;
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N"), processes * trees * nodesPerTree);
  // Every node lies in the range of its own root, and ranges do not overlap.
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N c JOIN N r ON r.ID = c.ROOT "
                        "WHERE c.ID < r.ID OR c.ID >= r.ID + r.RANGE"),
            0);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N a JOIN N b ON a.ID < b.ID AND a.ID = a.ROOT "
                        "AND b.ID = b.ROOT AND b.ID < a.ID + a.RANGE"),
            0);
  // Every value row belongs to a node of the same tree as its header.
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM I WHERE NID NOT IN (SELECT ID FROM N)"), 0);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM IVV WHERE VID NOT IN (SELECT ID FROM IV)"), 0);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM IVV"), processes * trees * nodesPerTree * 3);
}

} // namespace
