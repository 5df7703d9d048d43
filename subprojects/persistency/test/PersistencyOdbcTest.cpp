// Connection, errors, transactions and the node table of the ODBC store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include <stdlib.h>

#include "OdbcTestSupport.h"
#include "vurex/persistency/OdbcIniFiles.h"
#include "vurex/test/ErrorMessage.h"
#include "vurex/test/ScopedEnvironment.h"
#include "vurex/utility/Diagnostic.h"

namespace {

// The user and system ini files that unixODBC's own tool reports for the
// environment of this process.
struct ReportedIniFiles {
  // Both paths stay empty when the tool cannot be started or prints no such line, so a caller must
  // check for empty before comparing.
  std::string user;
  std::string system;
};

// The tool runs in a child process that inherits this process's environment as it is at the call.
// Changes to ODBCINI, ODBCSYSINI or HOME must therefore be in place before this is called, and a
// result taken earlier does not follow later changes.
ReportedIniFiles reportedByOdbcinst() {
  ReportedIniFiles files;
  FILE* pipe = popen("odbcinst -j 2>/dev/null", "r");
  if (pipe == nullptr) return files;
  std::array<char, 4096> line{};
  // Takes the path out of one line of the tool's output. The search for the colon starts behind
  // the label, and the 2 skips the colon and the blank after it. In "USER DATA SOURCES..:
  // /tmp/user.ini" the label has 17 characters, the colon is at 19 and the path starts at 21. The
  // line must hold a colon after its label.
  const auto after = [](const std::string& text, const std::string& label) {
    std::string rest = text.substr(text.find(':', label.size()) + 2);
    // fgets keeps the line end, which would make the path differ from the one it is compared with.
    while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
      rest.pop_back();
    return rest;
  };
  while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
    const std::string text = line.data();
    // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
    if (text.rfind("USER DATA SOURCES", 0) == 0) files.user = after(text, "USER DATA SOURCES");
    if (text.rfind("SYSTEM DATA SOURCES", 0) == 0)
      files.system = after(text, "SYSTEM DATA SOURCES");
  }
  pclose(pipe);
  return files;
}

// A directory of its own below the system's temporary one, removed with
// everything in it.
class ScratchDirectory {
 public:
  // mkdtemp overwrites the six X in the string's own buffer, so pattern holds the real name
  // afterwards. path_ is set on success only; users of the class assert that it is not empty
  // before building file names on it.
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "odbc-ini-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    // The overload taking an error code keeps a failed removal from throwing out of the
    // destructor. An empty path means no directory was made, so there is nothing to remove.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Two copies would both remove the same directory, the first while the other is still using it.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The files the driver manager reads, as odbcinst reports them: with HOME
// moved or gone the user's file stays in the login's home directory.
TEST(OdbcIniFiles, AreTheOnesTheDriverManagerReports) {
  const ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  // This file is named but not created here: the test compares paths, not contents.
  const std::string userIni = scratch.path() + "/user.ini";
  using Unset = ScopedEnvironment::Unset;
  struct Row {
    const char* what;
    // Adds its changes to the caller's vector, whose lifetime then decides how long they last.
    std::function<void(std::vector<std::unique_ptr<ScopedEnvironment>>&)> set;
  };
  // The returned function runs after this call has ended, so it captures name and value by copy. A
  // reference to the parameters would dangle.
  const auto with = [](const char* name, const std::string& value) {
    return [name, value](std::vector<std::unique_ptr<ScopedEnvironment>>& scope) {
      scope.push_back(std::make_unique<ScopedEnvironment>(name, value));
    };
  };
  const auto without = [](const char* name) {
    return [name](std::vector<std::unique_ptr<ScopedEnvironment>>& scope) {
      scope.push_back(std::make_unique<ScopedEnvironment>(name, Unset{}));
    };
  };
  // Joins two setters into one, so that a row can change two variables through its single set
  // function. The setters are copied for the same reason as above.
  const auto both = [](auto first, auto second) {
    return [first, second](std::vector<std::unique_ptr<ScopedEnvironment>>& scope) {
      first(scope);
      second(scope);
    };
  };
  // The rows without ODBCSYSINI in their text leave that variable as the surrounding environment
  // has it. The last row sets ODBCINI to an empty string, which is a different case from not
  // setting it.
  const Row rows[] = {
      {"ODBCINI and ODBCSYSINI set",
       both(with("ODBCINI", userIni), with("ODBCSYSINI", scratch.path()))},
      {"no ODBCINI, HOME elsewhere", both(without("ODBCINI"), with("HOME", scratch.path()))},
      {"no ODBCINI, no HOME", both(without("ODBCINI"), without("HOME"))},
      {"ODBCINI empty", both(with("ODBCINI", ""), without("ODBCSYSINI"))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Declared inside the loop, so the changes of one row end before the next row makes its own.
    std::vector<std::unique_ptr<ScopedEnvironment>> scope;
    row.set(scope);
    // Asked after row.set, since both the tool and OdbcIniFiles have to see the changed
    // environment.
    const ReportedIniFiles reported = reportedByOdbcinst();
    // Without a reported path the comparisons below would say nothing about the driver manager,
    // for example where the tool is not installed.
    ASSERT_FALSE(reported.user.empty());
    EXPECT_EQ(OdbcIniFiles::user(), reported.user);
    EXPECT_EQ(OdbcIniFiles::system(), reported.system);
  }
}

// With no data source registered anywhere (empty user and system ini files)
// the message names the data source, the files looked in and the script
// that registers it.
TEST(PersistencyOdbcConnection, AnUnregisteredDataSourceIsNamedWithWhereItWasLookedFor) {
  const ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string userIni = scratch.path() + "/user.ini";
  // The temporary stream creates the empty file and closes it at the end of this statement, before
  // anything looks for it.
  std::ofstream(userIni).flush();
  // Both variables stay changed until the test ends. They are declared after scratch and so go
  // before it: the environment never points to a directory already removed.
  const ScopedEnvironment user("ODBCINI", userIni);
  const ScopedEnvironment system("ODBCSYSINI", scratch.path());
  const ReportedIniFiles reported = reportedByOdbcinst();
  // Proves that the driver manager follows the changed variable. If it did not, a data source
  // registered on this machine could be found and the connection would succeed.
  ASSERT_EQ(reported.user, userIni);
  const std::string expected =
      "Error was thrown by function: PersistencyOdbc::PersistencyOdbc\n"
      "Odbc database driver Error: error in call to Error while connecting to data source "
      "\"persistency\": not registered in " +
      reported.user + " or " + reported.system +
      "; scripts/setup-datasource sqlite (or postgresql) registers \"persistency\"\n";
  // The whole text is compared, line ends included, so any change to the wording of the
  // constructor's message has to be made here too.
  EXPECT_EQ(messageOf([] { PersistencyOdbc store("persistency"); }), expected);
}

// The first half uses a name that is expected to be registered nowhere. The second uses a
// registered data source with a bad login, where the message must say "registered in" and give a
// SQLSTATE.
TEST(PersistencyOdbcConnection, FailedConnectionsNameTheDataSourceAndWhereItIsRegistered) {
  const ReportedIniFiles reported = reportedByOdbcinst();
  const std::string message = messageOf([] { PersistencyOdbc store("no_such_data_source"); });
  EXPECT_THAT(message,
              testing::HasSubstr("data source \"no_such_data_source\": not registered in " +
                                 reported.user + " or " + reported.system));

  // A refused login names its data source, and never shows the password.
  // (SQLite ignores the login.)
  if (!RawDatabase().isPostgreSQL()) return;
  // Set after the RawDatabase above has connected with the usual login, so it affects just the
  // store opened below.
  const ScopedEnvironment wrongPassword("PERSISTENCY_PASSWORD", "not-the-password");
  const std::string refused = messageOf([] { PersistencyOdbc store("persistency"); });
  EXPECT_THAT(refused, testing::HasSubstr("Error while connecting to data source \"persistency\" "
                                          "(SQLSTATE "));
  EXPECT_THAT(refused,
              testing::HasSubstr("registered in " + reported.user + " or " + reported.system));
  // The driver's own text becomes part of the message, so this covers what the driver writes as
  // well as what the store adds.
  EXPECT_THAT(refused, testing::Not(testing::HasSubstr("not-the-password")));
}

TEST(ErrorOdbc, MessageForms) {
  struct Case {
    const char* what;
    ErrorOdbc error;
    const char* expected;
  };
  // The second case passes a null handle, from which no diagnostic record can be read; a fixed
  // line stands in their place. The first case uses the short constructor, whose message ends
  // after the call's text.
  const Case cases[] = {
      {"plain", ErrorOdbc("PersistencyOdbc::read", "Could not read TAG field in I table"),
       "Error was thrown by function: PersistencyOdbc::read\n"
       "Odbc database driver Error: error in call to Could not read TAG field in I table\n"},
      {"invalid handle", ErrorOdbc("PersistencyOdbc::getId", "Error in SQLFetch ", nullptr, 3, -2),
       "Error was thrown by function: PersistencyOdbc::getId\n"
       "Odbc database driver Error: error in call to Error in SQLFetch \n"
       "ODBC error message: Invalid handle\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.error.message(), c.expected) << c.what;
}

TEST(ErrorOdbc, DiagnosticRecordsEndWithoutALineEnd) {
  // A connection handle whose connect failed holds one diagnostic record.
  SQLHANDLE environment = nullptr, connection = nullptr;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment);
  // ODBC wants the version set on the environment before a connection handle is allocated from it.
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, environment, &connection);
  const SQLRETURN result = SQLConnect(connection, (SQLCHAR*)"no_such_data_source", SQL_NTS,
                                      (SQLCHAR*)"", SQL_NTS, (SQLCHAR*)"", SQL_NTS);
  // Built before the handles are freed below: the diagnostic records belong to the connection
  // handle and are gone with it.
  ErrorOdbc error("PersistencyOdbc::PersistencyOdbc", "Error in SQLConnect ", connection,
                  SQL_HANDLE_DBC, result);
  SQLFreeHandle(SQL_HANDLE_DBC, connection);
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  // The caller's line is appended straight behind the native code, which gives "specified 0Called
  // from function" in the expected text. Code that splits such a message cannot rely on a line end
  // there.
  error.appendCaller("Node::insert");
  EXPECT_EQ(error.message(),
            "Error was thrown by function: PersistencyOdbc::PersistencyOdbc\n"
            "Odbc database driver Error: error in call to Error in SQLConnect \n"
            "ODBC error message: IM002 [unixODBC][Driver Manager]Data source name not found and "
            "no default driver specified 0"
            "Called from function: Node::insert\n");
}

TEST(PersistencyOdbcConnection, DefaultVerbosityPrintsNothing) {
  // The store lives in an inner block, so what its destructor might print is captured too.
  testing::internal::CaptureStdout();
  {
    PersistencyOdbc store("persistency");
    store.getId();
    store.push_transaction();
    store.pop_transaction();
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(OdbcStoreTest, FailingStatementsCarryTheDriverDiagnostics) {
  // The detailed form: the call's text, then "ODBC error message: " with the
  // SQLSTATE, the driver's text and the native code.
  const std::regex detailed("^Error was thrown by function: (PersistencyOdbc::[a-zA-Z]+)\n"
                            "Odbc database driver Error: error in call to ([^\n]*)\n"
                            "(ODBC error message: [0-9A-Z]{5} [\\s\\S]* -?[0-9]+)$");
  // Both texts end with a blank, and the pattern's second group captures up to the line end, blank
  // included. Trimming them here would make the comparison fail.
  const char* prepareCall =
      "Error in SQLPREPARE(hStatement_, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) ";
  const char* executeCall = "Error in SQLExecute(hStatement_) ";
  struct Case {
    const char* what;
    std::function<std::string()> failure; // the message of the failure
    const char* function;
    std::vector<std::string> calls; // PostgreSQL reports a missing table only on execution
  };
  const Case cases[] = {
      {"missing table",
       [] {
         RawDatabase other; // opened before: on a server it still sees the table
         // Must come before the store below, which is to connect while QMV is missing, and after
         // other, which is to keep its view of the usual tables.
         const PrivateTables withoutQmv("QMV");
         if (other.isPostgreSQL()) {
           EXPECT_GE(other.integer("SELECT COUNT(*) FROM QMV"), 0);
         }
         PersistencyOdbc s("persistency");
         auto tree = makeTree("t", 0);
         return messageOf([&] { tree->insert(s); });
       },
       "PersistencyOdbc::insert",
       {prepareCall, executeCall}},
      {"duplicate id",
       [] {
         // Keeps the two insertions away from the tables the fixture's store uses.
         const PrivateTables own;
         PersistencyOdbc s("persistency");
         auto tree = makeTree("t", 0);
         // insertObject is called directly with the same offset twice, so both rows get the same
         // id. The first goes in; the second violates the key, which shows at execution and not
         // when the statement is prepared.
         s.insertObject(*tree, 0);
         return messageOf([&] { s.insertObject(*tree, 0); });
       },
       "PersistencyOdbc::insertObject",
       {executeCall}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string message = c.failure();
    // Keep the store's own lines, without the callers appended on the way
    // (the first follows the last record on the same line).
    const auto called = message.find("Called from function");
    // The pattern is anchored at the end and wants the native code last. With the callers' lines
    // left on, the message would end in other text and not match.
    if (called != std::string::npos) message = message.substr(0, called);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(message, match, detailed)) << message;
    EXPECT_EQ(match[1].str(), c.function);
    // Either of the listed calls will do, so one row serves a driver that reports at prepare and
    // one that reports at execution.
    EXPECT_THAT(c.calls, testing::Contains(match[2].str()));
    EXPECT_EQ(message.find("ODBC error message: 01004"), std::string::npos);
  }
}

TEST_F(OdbcStoreTest, NestedTransactionsCommitOnlyAtTheOutermostPop) {
  // A connection of its own: the store itself would see its uncommitted row and could not show
  // when the commit happens.
  RawDatabase other;
  auto tree = makeTree("t", 0);
  store->push_transaction();
  store->push_transaction();
  store->push_transaction();
  store->insertObject(*tree, 0);
  // A second connection sees the row only once the last pop committed it.
  const int expectedDepths[] = {2, 1, 0, 0};
  const int visibleAfter[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(store->pop_transaction(), expectedDepths[i]) << "pop " << i + 1;
    EXPECT_EQ(other.integer("SELECT COUNT(*) FROM N"), visibleAfter[i]) << "pop " << i + 1;
  }
}

TEST_F(OdbcStoreTest, AnOpenTransactionIsRolledBackWhenTheStoreGoes) {
  auto tree = makeTree("t", 2);
  {
    PersistencyOdbc s("persistency");
    s.push_transaction();
    tree->insert(s, 0);
    // The depth is still 1 after the insertion, so the insertion left the outer transaction open
    // and the destructor meets it uncommitted.
    EXPECT_EQ(s.transactionDepth(), 1);
  }
  RawDatabase raw;
  EXPECT_EQ(raw.totalRows(), 0);
}

TEST_F(OdbcStoreTest, GetIdIsOnePastTheHighestRange) {
  // An empty node table gives 0, so the first tree starts there. The root and its 11 children take
  // ids 0 to 11, which makes 12 the next id. The second tree has 2 nodes and takes 12 and 13,
  // which makes it 14.
  EXPECT_EQ(store->getId(), 0);
  auto tree = makeTree("root", 11);
  ASSERT_EQ(tree->range(), 12);
  EXPECT_EQ(tree->insert(*store), 0);
  EXPECT_EQ(store->getId(), 12);
  auto second = makeTree("second", 1);
  EXPECT_EQ(second->insert(*store), 12);
  EXPECT_EQ(store->getId(), 14);
}

TEST_F(OdbcStoreTest, NodeRowsReadBackByIdAndByUuid) {
  auto tree = makeTree("root", 3);
  const int id = tree->insert(*store);
  RawDatabase raw;
  struct Row {
    int id;
    std::string tag, type;
    int parent, root;
  };
  // The ids are relative to the inserted root. The root's row names itself as parent and as root,
  // which is how a top node is told from a child.
  const Row rows[] = {{0, "root", "OdbcTestModel", 0, 0},
                      {1, "c0", "OdbcTestModel", 0, 0},
                      {2, "c1", "OdbcTestModel", 0, 0},
                      {3, "c2", "OdbcTestModel", 0, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    std::string uuid, tag, description, type;
    int parent = 0, root = 0;
    double created = 0, updated = 0;
    store->retrieveObject(id + row.id, uuid, tag, description, type, parent, root, created,
                          updated);
    EXPECT_EQ(tag, row.tag);
    EXPECT_EQ(type, row.type);
    EXPECT_EQ(parent, row.parent);
    EXPECT_EQ(root, row.root);
    // The cast gives both branches the type Node&, so the reference binds to the node itself.
    const Node& node = row.id == 0 ? static_cast<Node&>(*tree) : tree->child(row.tag);
    EXPECT_EQ(uuid, node.uuid());
    EXPECT_EQ(created, node.createdAt());
    // No update has touched the tree, and a missing update time reads as 0.
    EXPECT_EQ(updated, 0.0);
    // Here, and in the RANGE query and the children list below, ids are used without adding id.
    // That holds because the tree is the first in an empty store and starts at 0.
    EXPECT_EQ(raw.text("SELECT FULLTAG FROM N WHERE ID = " + std::to_string(row.id)),
              node.fullTag());

    int byUuidId = -1;
    std::string tag2, description2, type2;
    store->retrieveObject(uuid, byUuidId, tag2, description2, type2, parent, root, created,
                          updated);
    EXPECT_EQ(byUuidId, id + row.id);
    EXPECT_EQ(tag2, row.tag);
  }
  EXPECT_EQ(raw.integer("SELECT RANGE FROM N WHERE ID = 0"), 4);

  // The entry put in beforehand shows that retrieveChildren appends and does not clear the vector.
  // The root is not listed among its own children, although its PARENT is its own id.
  std::vector<std::pair<int, std::string>> children{{99, "kept"}};
  store->retrieveChildren(id, children);
  const std::vector<std::pair<int, std::string>> expected{
      {99, "kept"}, {1, "OdbcTestModel"}, {2, "OdbcTestModel"}, {3, "OdbcTestModel"}};
  EXPECT_EQ(children, expected);

  std::string uuid, tag, description, type;
  int parent, root;
  double created, updated;
  EXPECT_THAT(messageOf([&] {
                store->retrieveObject(77, uuid, tag, description, type, parent, root, created,
                                      updated);
              }),
              testing::HasSubstr("error in call to Not found\n"));
}

// Rows written by hand, as a damaged or foreign store may hold them: NULL
// texts read empty, NULL ids -1, NULL times 0; a UUID on two rows is no
// answer.
TEST_F(OdbcStoreTest, NodeRowsWithNullsOrATwiceStoredUuidReadAsTheRowsSay) {
  RawDatabase raw;
  // Leaves the other columns NULL. Since PARENT is NULL too, this row reads as -1 for its parent,
  // not as its own parent like a root written by the store.
  raw.exec("INSERT INTO N (ID, UUID) VALUES (50, 'bare')");
  raw.exec("INSERT INTO N (ID, UUID, TAG, TYPE, PARENT, ROOT, RANGE, CREATED_AT) VALUES "
           "(51, 'child', 'c', 'Kind', 50, 50, 1, 7.5), (52, NULL, 'd', NULL, 50, 50, 1, NULL), "
           "(60, 'twice', 'a', 'Kind', 60, 60, 1, 1), (61, 'twice', 'b', 'Kind', 61, 61, 1, 1)");
  struct Row {
    int id;
    std::string uuid, tag, type;
    int parent, root;
    double created;
  };
  const Row rows[] = {{50, "bare", "", "", -1, -1, 0.0},
                      {51, "child", "c", "Kind", 50, 50, 7.5},
                      {52, "", "d", "", 50, 50, 0.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    // The variables start with values that differ from the expected ones, so a column that is NULL
    // must be written to its variable and not just skipped.
    std::string uuid = "x", tag = "x", description = "x", type = "x";
    int parent = 0, root = 0;
    double created = 1, updated = 1;
    store->retrieveObject(row.id, uuid, tag, description, type, parent, root, created, updated);
    EXPECT_EQ(std::tie(uuid, tag, description, type, parent, root, created, updated),
              std::tuple(row.uuid, row.tag, std::string(), row.type, row.parent, row.root,
                         row.created, 0.0));
    // A row whose UUID is NULL cannot be looked up by it.
    if (row.uuid.empty()) continue;
    int foundId = 0;
    store->retrieveObject(row.uuid, foundId, tag, description, type, parent, root, created,
                          updated);
    EXPECT_EQ(foundId, row.id);
    EXPECT_EQ(tag, row.tag);
  }

  std::vector<std::pair<int, std::string>> children;
  store->retrieveChildren(50, children);
  const std::vector<std::pair<int, std::string>> expected{{51, "Kind"}, {52, ""}};
  EXPECT_EQ(children, expected);

  std::string uuid, tag, description, type;
  int id, parent, root;
  double created, updated;
  EXPECT_THAT(messageOf([&] {
                store->retrieveObject("twice", id, tag, description, type, parent, root, created,
                                      updated);
              }),
              testing::HasSubstr("error in call to Duplicate ID\n"));
}

TEST_F(OdbcStoreTest, UpdateTimeIsWrittenAndReadBack) {
  auto tree = makeTree("root", 0);
  const int id = tree->insert(*store);
  // Whole seconds, cut down, so a time taken afterwards cannot be smaller. The 5 seconds allowed
  // above it leave room for a slow database.
  const double before = static_cast<double>(std::time(nullptr));
  store->update(id);
  std::string uuid, tag, description, type;
  int parent, root;
  double created, updated;
  store->retrieveObject(id, uuid, tag, description, type, parent, root, created, updated);
  EXPECT_GE(updated, before);
  EXPECT_LE(updated, before + 5);
  // No row has this id. An UPDATE that changes no row counts as a failure here, so a wrong id is
  // not passed over silently.
  EXPECT_THAT(messageOf([&] { store->update(4242); }),
              testing::HasSubstr(
                  "Error in SQLEXECDIRECT(hStatement_, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) "));
}

TEST_F(OdbcStoreTest, CountsPurgesAndRemovals) {
  auto first = makeTree("first", 2);   // ids 0..2
  auto second = makeTree("second", 1); // ids 3..4
  // The order of the two insertions gives the ids noted above: the first tree takes three, the
  // second the next two.
  first->insert(*store);
  second->insert(*store);
  // Every model writes one row into I (count) and two into S (name, note).
  struct Case {
    const char* what;
    std::function<int()> count;
    int expected;
  };
  // The two functions read an id of 0 differently: countRows takes it as the whole table and gives
  // 3 + 2 = 5 rows, while countCID takes it as node 0 and needs -1 for the whole table.
  const Case counts[] = {
      {"countRows N, all", [&] { return store->countRows("N", 0); }, 5},
      {"countRows N, id 3", [&] { return store->countRows("N", 3); }, 1},
      {"countCID I, nid 0", [&] { return store->countCID(0, "I"); }, 1},
      {"countCID S, nid 4", [&] { return store->countCID(4, "S"); }, 2},
      {"countCID I, all", [&] { return store->countCID(-1, "I"); }, 5},
  };
  for (const Case& c : counts)
    EXPECT_EQ(c.count(), c.expected) << c.what;

  store->purge("S", 4);
  EXPECT_EQ(store->countCID(4, "S"), 0);
  EXPECT_EQ(store->countCID(3, "S"), 2);
  store->purge("N", 4);
  EXPECT_EQ(store->countRows("N", 4), 0);
  store->purge("Q", 999); // nothing to delete: no error
  // remove insists on a row to delete, unlike purge: the same call repeated below is an error.
  store->remove(3, "N");
  EXPECT_EQ(store->countRows("N", 3), 0);
  EXPECT_THAT(messageOf([&] { store->remove(3, "N"); }), testing::HasSubstr("SQLEXECDIRECT"));

  // removeObject takes the whole range of the first tree and nothing else,
  // the record of what it derived among it.
  store->writeDerived(0, {{"A", 1.0}, {"B.P", 2.0}});
  // Node 3 has lost its row in N but keeps its value rows. With this record they are what
  // removeObject must leave alone.
  store->writeDerived(3, {{"A", 3.0}});
  RawDatabase raw;
  // Counted before the removal, as the number of vector elements that belong to ids from 3 on.
  // Afterwards the whole table must hold exactly this many.
  const int secondRows =
      raw.integer("SELECT COUNT(*) FROM IVV WHERE VID IN (SELECT ID FROM IV WHERE NID >= 3)");
  testing::internal::CaptureStdout();
  // The first tree has range 3, so ids 0, 1 and 2 are to go, which is why the checks below use NID
  // < 3 and ID < 3.
  store->removeObject(0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "PersistencyOdbc::removeObject *** Entered\n");
  for (const char* table : {"I", "IV", "Q", "QV", "QM", "S", "SV", "D"})
    EXPECT_EQ(raw.integer(std::string("SELECT COUNT(*) FROM ") + table + " WHERE NID < 3"), 0)
        << table;
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N WHERE ID < 3"), 0);
  EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM IVV"), secondRows);
  EXPECT_EQ(store->readDerived(3), (DerivedNumbers{{"A", 3.0}}));
  // No element row is left without its header row.
  for (const auto& [elements, key, header] :
       {std::tuple{"IVV", "VID", "IV"}, std::tuple{"SVV", "VID", "SV"},
        std::tuple{"QVV", "VID", "QV"}, std::tuple{"QMV", "MID", "QM"}})
    EXPECT_EQ(raw.integer(std::string("SELECT COUNT(*) FROM ") + elements + " WHERE " + key +
                          " NOT IN (SELECT ID FROM " + header + ")"),
              0)
        << elements;
  // removeObject must have closed any transaction it opened; otherwise later work would not be
  // committed.
  EXPECT_EQ(store->transactionDepth(), 0);

  EXPECT_EQ(store->purgeAll(), 0);
  EXPECT_EQ(raw.totalRows(), 0);
}

// The record of what a case derived reads back as written, bit for bit
// (the bits of a subnormal and of the largest doubles among them); a record
// written again replaces the last, and an empty one leaves none.
TEST_F(OdbcStoreTest, RecordOfDerivedNumbersReadsBackAsWritten) {
  auto tree = makeTree("case", 1);
  const int id = tree->insert(*store);
  // A stored case without a record gives no value, which is also how an empty record reads back
  // below.
  EXPECT_EQ(store->readDerived(id), std::nullopt);
  // The order matters: a record of one entry follows one of three, so entries left over from the
  // earlier write would show up. The empty record comes last and has to remove the one before it.
  const DerivedNumbers records[] = {
      {{"GM3.A", 1000.0}, {"k2", 0.1 + 0.2}, {"TEE.outSplit[0]", 1.0 / 3.0}},
      {{"A", 4.9e-324}, {"B", -1.7976931348623157e308}, {"C", 2.2250738585072014e-308}},
      {{"GMA.Ppermeate", 120000.0}},
      {},
  };
  for (const DerivedNumbers& record : records) {
    store->writeDerived(id, record);
    const std::optional<DerivedNumbers> read = store->readDerived(id);
    // Doubles are compared exactly, so a value passed through text with too few digits would fail,
    // as 0.1 + 0.2 would if it came back as 0.3.
    EXPECT_EQ(read.value_or(DerivedNumbers()), record);
    EXPECT_EQ(read.has_value(), !record.empty());
  }
  EXPECT_EQ(store->transactionDepth(), 0);
}

// A store made before table D (here the store's tables without it) keeps no
// records and fails nowhere: a record reads as none and is not written,
// removal and purge pass D by, inside a transaction too (where on a server a
// failed statement would abort it). It says so once, on standard error.
// With D back, a new connection keeps records again.
TEST_F(OdbcStoreTest, AStoreWithoutTableDKeepsNoRecordsAndFailsNowhere) {
  store.reset(); // its connection has seen D
  {
    // Declared before the store, so the store connects while D is missing and is closed again
    // before the private tables go.
    const PrivateTables withoutD("D");
    PersistencyOdbc s("persistency");
    auto tree = makeTree("case", 1);
    const int id = tree->insert(s);
    // The steps share one store and run in this order, since the node removed by the fourth must
    // still be there for the first three.
    const struct {
      const char* what;
      std::function<void()> step;
    } steps[] = {
        {"in a transaction",
         [&] {
           s.push_transaction();
           EXPECT_EQ(s.readDerived(id), std::nullopt);
           s.writeDerived(id, {{"A", 1.0}});
           s.pop_transaction();
         }},
        {"write",
         [&] {
           s.writeDerived(id, {{"A", 1.0}});
         }},
        {"read", [&] { EXPECT_EQ(s.readDerived(id), std::nullopt); }},
        {"remove", [&] { s.removeObject(id); }},
        {"purge", [&] { s.purgeAll(); }},
    };
    // One capture spans the five steps, because the note may appear once for the connection and
    // not once for each step.
    testing::internal::CaptureStderr();
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      EXPECT_NO_THROW(step.step());
      // A step that failed halfway could leave a transaction open and upset the steps after it.
      EXPECT_EQ(s.transactionDepth(), 0);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string note = "has no table D";
    const std::size_t first = said.find(note);
    EXPECT_NE(first, std::string::npos) << said;
    // The search goes on one character behind the first find, so a second note anywhere in the
    // output is caught.
    EXPECT_EQ(said.find(note, first + 1), std::string::npos) << said;
    RawDatabase raw;
    EXPECT_EQ(raw.integer("SELECT COUNT(*) FROM N"), 0);
  }
  // Opened after the block has ended, so it connects to the usual tables and finds D there.
  PersistencyOdbc s("persistency");
  auto tree = makeTree("case", 1);
  const int id = tree->insert(s);
  s.writeDerived(id, {{"A", 1.0}});
  EXPECT_EQ(s.readDerived(id), (DerivedNumbers{{"A", 1.0}}));
}

} // namespace
