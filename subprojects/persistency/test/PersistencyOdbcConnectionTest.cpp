// Stores opened one after the other inside a PersistencyOdbc::ConnectionReuse:
// a store that ended cleanly hands its session on, one that had to roll back
// or was torn down does not, and the scope closes what it kept.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <unistd.h>

#include "OdbcTestSupport.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/ScopedEnvironment.h"

namespace {

using Vurex::Value;

long long connectsSince(const StatementCounts& start) {
  return (PersistencyOdbc::statementCounts() - start).connects;
}

struct Ending {
  const char* name;
  // Ends the use of `store` (which holds tree `id`) in some way.
  std::function<void(PersistencyOdbc& store, OdbcTestModel& tree, RawDatabase& raw)> end;
  bool handsOn;    // the next store takes over the session
  int rowsLeftInN; // rows of N once the store is gone
};

// The tree inserted first has 3 nodes.
const Ending endings[] = {
    {"after committed work", [](PersistencyOdbc&, OdbcTestModel&, RawDatabase&) {}, true, 3},
    {"inside an open transaction (rolled back)",
     [](PersistencyOdbc& store, OdbcTestModel&, RawDatabase&) {
       store.push_transaction();
       auto extra = makeTree("extra", 1);
       extra->insert(store);
     },
     false, 3},
    {"torn down by a failed update",
     [](PersistencyOdbc& store, OdbcTestModel& tree, RawDatabase& raw) {
       raw.exec("DELETE FROM Q WHERE NID = " + std::to_string(tree.id() - tree.offset()));
       tree.T = Value(300.0, "K");
       EXPECT_THAT(messageOf([&] { tree.update(store); }),
                   testing::HasSubstr("Error in SQLExecute(hStatement_) "));
       EXPECT_TRUE(store.closed());
     },
     false, 3},
};

TEST_F(OdbcStoreTest, OnlyAStoreThatEndedCleanlyHandsItsSessionOn) {
  RawDatabase raw;
  store.reset();
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const PersistencyOdbc::ConnectionReuse reuse;
    auto first = std::make_unique<PersistencyOdbc>("persistency");
    first->purgeAll();
    auto tree = makeTree("case", 2);
    const int id = tree->insert(*first);
    auto restored = restoreTree(*first, id);
    ASSERT_TRUE(restored);
    ending.end(*first, *restored, raw);
    first.reset();
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N"), ending.rowsLeftInN);

    const StatementCounts start = PersistencyOdbc::statementCounts();
    PersistencyOdbc second("persistency");
    EXPECT_EQ(connectsSince(start), ending.handsOn ? 0 : 1);
    // The next store works on whatever session it has, and sees what was
    // committed before it.
    EXPECT_EQ(second.transactionDepth(), 0);
    auto again = restoreTree(second, id);
    ASSERT_TRUE(again);
    EXPECT_EQ(second.countRows("N", -1), ending.rowsLeftInN);
    auto more = makeTree("more", 1);
    more->insert(second);
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N"), ending.rowsLeftInN + 2);
  }
}

TEST_F(OdbcStoreTest, StoresOfOneScopeConnectOnceAndPrepareEachStatementOnce) {
  store.reset();
  const StatementCounts start = PersistencyOdbc::statementCounts();
  StatementCounts afterFirst;
  {
    const PersistencyOdbc::ConnectionReuse reuse;
    {
      PersistencyOdbc first("persistency");
      makeTree("a", 2)->insert(first);
      afterFirst = PersistencyOdbc::statementCounts();
    }
    PersistencyOdbc second("persistency");
    makeTree("b", 2)->insert(second);
    const StatementCounts sent = PersistencyOdbc::statementCounts() - afterFirst;
    // The same shape of tree needs the same statements, already prepared.
    EXPECT_EQ(sent.prepares, 0);
    EXPECT_GT(sent.executes, 0);
  }
  EXPECT_EQ(connectsSince(start), 1);
  // Without a scope every store connects.
  const StatementCounts alone = PersistencyOdbc::statementCounts();
  { PersistencyOdbc first("persistency"); }
  { PersistencyOdbc second("persistency"); }
  EXPECT_EQ(connectsSince(alone), 2);
}

TEST_F(OdbcStoreTest, TheScopeClosesTheSessionItKept) {
  RawDatabase raw;
  if (!raw.isPostgreSQL()) GTEST_SKIP() << "only a server lists its sessions";
  store.reset();
  // Only the sessions this test opens are counted: they carry an application
  // name of their own (the client library reads it from the environment), so
  // sessions of other tests on the same database, opening or closing
  // meanwhile, do not change the count.
  const std::string name = "scope-test-" + std::to_string(::getpid());
  const std::string sessions =
      "SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = '" + name + "'";
  {
    const PersistencyOdbc::ConnectionReuse reuse;
    {
      const ScopedEnvironment appName("PGAPPNAME", name);
      PersistencyOdbc kept("persistency");
    }
    EXPECT_EQ(raw.integer(sessions), 1);
  }
  // The server notices a closed session at once, but lists it a moment
  // longer: wait for it to go.
  int after = raw.integer(sessions);
  for (int tries = 0; after != 0 && tries < 100; ++tries) {
    raw.exec("SELECT pg_sleep(0.01)");
    after = raw.integer(sessions);
  }
  EXPECT_EQ(after, 0);
}

} // namespace
