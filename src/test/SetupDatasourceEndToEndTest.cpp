// End to end: scripts/setup-datasource, on data sources of its own in a
// scratch directory (ODBCINI names an ini file there): a store set up again
// keeps its rows and gets the indexes its statements need; the PostgreSQL
// form runs the server's commands where the server user may go.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace setupDatasourceTest {

namespace fs = std::filesystem;
using endToEnd::Result;
using endToEnd::writeExecutable;
using ::testing::HasSubstr;
using ::testing::Not;

const fs::path sourceDir(RIVELT_SOURCE_DIR);

class SetupDatasourceOnSqlite : public testing::Test {
 protected:
  fs::path file() const { return scratch_.path() / "store.sqlite"; }

  Result setup() {
    return endToEnd::run("/usr/bin/env",
                         {"ODBCINI=" + (scratch_.path() / "odbc.ini").string(),
                          (sourceDir / "scripts" / "setup-datasource").string(), "sqlite",
                          file().string()},
                         scratch_.path());
  }
  // The status of a command is its id or its failure code.
  Result rivelt(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"ODBCINI=" + (scratch_.path() / "odbc.ini").string(),
                                 RIVELT_PROGRAM};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return endToEnd::run("/usr/bin/env", all, scratch_.path());
  }
  std::string sqlite(const std::string& sql) {
    const Result r =
        endToEnd::run("/usr/bin/env", {"sqlite3", file().string(), sql}, scratch_.path());
    EXPECT_EQ(r.status, 0) << sql << "\n" << r.err;
    return r.out;
  }
  std::string dump() {
    std::string text;
    for (const std::string table : endToEnd::storeTables)
      text += "-- " + table + "\n" + sqlite("SELECT * FROM " + table + " ORDER BY 1, 2, 3");
    return text;
  }

  endToEnd::ScratchDirectory scratch_;
};

// A store made before its scalar tables had their (NID, TAG) indexes: every
// index of it replaced by the NID-only ones of that time. Set up again, it
// holds the same rows, and the statements that grow with the store (the
// update of a value by node and tag, the next free id) read an index instead
// of the whole table, as the query planner reports.
TEST_F(SetupDatasourceOnSqlite, AnOlderStoreSetUpAgainKeepsItsRowsAndGetsItsIndexes) {
  Result r = setup();
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& line :
       endToEnd::lines(sqlite("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                              "sql IS NOT NULL")))
    sqlite("DROP INDEX " + line);
  sqlite("CREATE INDEX I_NID ON I (NID); CREATE INDEX S_NID ON S (NID); "
         "CREATE INDEX Q_NID ON Q (NID);");
  for (const char* type : {"Test2", "Benchmark"})
    rivelt({"new", type, "older"});
  ASSERT_EQ(sqlite("SELECT COUNT(*) FROM N WHERE ID = PARENT"), "2\n");
  const std::string before = dump();
  ASSERT_THAT(before, HasSubstr("|older|"));

  r = setup();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump(), before);
  r = setup(); // a second time changes nothing either
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dump(), before);

  struct Row {
    const char* statement;
    const char* planned; // what the plan must say
  };
  const Row rows[] = {
      {"UPDATE Q SET VALUE = 1 WHERE NID = 3 AND TAG = 'T'", "(NID=? AND TAG=?)"},
      {"UPDATE I SET VALUE = 1 WHERE NID = 3 AND TAG = 'N'", "(NID=? AND TAG=?)"},
      {"UPDATE S SET VALUE = 'a' WHERE NID = 3 AND TAG = 'S'", "(NID=? AND TAG=?)"},
      {"SELECT COALESCE(MAX(ID+RANGE), 0) FROM N", "USING INDEX"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.statement);
    const std::string plan = sqlite(std::string("EXPLAIN QUERY PLAN ") + row.statement);
    EXPECT_THAT(plan, HasSubstr(row.planned));
    EXPECT_THAT(plan, Not(HasSubstr("SCAN")));
  }
}

// A store made before table D (the scripts' tables without it): every
// command works on it as on a case without a record of what it derived, with
// no ODBC error; each command that would use the record says once that the
// store has none. An edited number that the case derives from Pin is derived
// again over the edit. Set up again, the store gets D and keeps its rows, and
// a calculation records what the case derived, so the same edit is refused.
TEST_F(SetupDatasourceOnSqlite, AStoreMadeBeforeTableDKeepsWorkingAndSetUpAgainRecords) {
  ASSERT_EQ(setup().status, 0);
  sqlite("DROP TABLE D");
  const std::string note = "has no table D";
  const auto has = [](const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  };
  // The row of BiogasClean.P, which Upgrading derives from Pin.
  const std::string ofPressure =
      " WHERE TAG = 'P' AND NID = (SELECT ID FROM N WHERE TAG = 'BiogasClean' AND PARENT = 0)";
  const std::string pressure = "SELECT VALUE FROM Q" + ofPressure;
  const auto editPressure = [&] { sqlite("UPDATE Q SET VALUE = 150000" + ofPressure); };
  // "new" would record what the case derives: it says so once too.
  Result r = rivelt({"new", "Upgrading"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find(note), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(note, r.err.find(note) + 1), std::string::npos) << r.err;
  // A copy takes the first id after the case's range.
  const std::string copy = endToEnd::lines(sqlite("SELECT RANGE FROM N WHERE ID = 0")).at(0);

  struct Row {
    std::vector<std::string> arguments;
    int status;
    bool edited;      // BiogasClean.P edited in the store first
    const char* said; // on standard output
  };
  const Row rows[] = {
      {{"calculate", "0"}, 0, false, "Computation complete with 0 errors"},
      {{"calculate", "0"}, 0, true, "Computation complete with 0 errors"},
      {{"duplicate", "0"}, std::stoi(copy) % 256, false, ""},
      {{"remove", copy}, 0, false, ""},
      {{"purge"}, 0, false, "Clean up persistent storage database"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.front());
    if (row.edited) editPressure();
    r = rivelt(row.arguments);
    EXPECT_EQ(r.status, row.status) << r.err;
    EXPECT_TRUE(has(r.out, row.said)) << row.said;
    EXPECT_FALSE(has(r.err, "Error was thrown")) << r.err;
    // Once, however often the command reads or writes records.
    const std::size_t first = r.err.find(note);
    EXPECT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(note, first + 1), std::string::npos) << r.err;
    // Derived again from Pin over the edit.
    if (row.edited) {
      EXPECT_EQ(sqlite(pressure), sqlite("SELECT VALUE FROM Q WHERE NID = 0 AND TAG = 'Pin'"));
    }
  }
  for (const std::string table : endToEnd::storeTables) {
    if (table == "D") continue;
    EXPECT_EQ(sqlite("SELECT COUNT(*) FROM " + table), "0\n") << table;
  }

  ASSERT_EQ(setup().status, 0);
  ASSERT_EQ(rivelt({"new", "Upgrading"}).status, 0);
  r = rivelt({"calculate", "0"});
  EXPECT_TRUE(has(r.out, "Computation complete with 0 errors"));
  EXPECT_FALSE(has(r.err, note)) << r.err;
  EXPECT_EQ(sqlite("SELECT COUNT(*) FROM D WHERE NID = 0 AND TAG = 'BiogasClean.P'"), "1\n");
  editPressure();
  r = rivelt({"calculate", "0"});
  EXPECT_TRUE(has(r.out, "BiogasClean.P = 150000: not an input"));
  EXPECT_EQ(sqlite(pressure), "150000.0\n");
}

// The PostgreSQL form, from a checkout in a directory only its owner may
// enter: the commands it runs as the server user (stubs here, with a server
// that answers) start in a directory every user may read and enter, outside
// the checkout, so the server's programs never complain that they cannot
// change into it.
TEST(SetupDatasource, RunsTheServerUsersCommandsWhereThatUserMayGo) {
  endToEnd::ScratchDirectory scratch;
  const fs::path checkout = scratch.path() / "private" / "checkout";
  fs::create_directories(checkout / "scripts");
  fs::create_directories(checkout / "db");
  fs::copy_file(sourceDir / "scripts" / "setup-datasource",
                checkout / "scripts" / "setup-datasource");
  fs::copy_file(sourceDir / "db" / "postgresql.sql", checkout / "db" / "postgresql.sql");
  fs::permissions(scratch.path() / "private", fs::perms::owner_all);
  const fs::path stubs = scratch.path() / "stubs";
  const fs::path where = scratch.path() / "directories";
  const std::string recording = "#!/bin/sh\npwd >> " + where.string() + "\nexit 0\n";
  writeExecutable(stubs / "runuser", recording);
  writeExecutable(stubs / "sudo", recording);
  writeExecutable(stubs / "pg_isready", "#!/bin/sh\nexit 0\n");
  writeExecutable(stubs / "psql", "#!/bin/sh\nexit 0\n");

  const char* path = std::getenv("PATH");
  const Result r = endToEnd::run(
      "/usr/bin/env",
      {"PATH=" + stubs.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
       "ODBCINI=" + (scratch.path() / "odbc.ini").string(), "bash",
       (checkout / "scripts" / "setup-datasource").string(), "postgresql", "a_database"},
      scratch.path());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> directories = endToEnd::lines(endToEnd::readFile(where));
  ASSERT_FALSE(directories.empty());
  for (const std::string& directory : directories) {
    SCOPED_TRACE(directory);
    EXPECT_THAT(directory, Not(HasSubstr(scratch.path().string())));
    struct stat status {};
    ASSERT_EQ(::stat(directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & (S_IROTH | S_IXOTH), S_IROTH | S_IXOTH);
  }
}

} // namespace setupDatasourceTest
