/*
 * Gives the ODBC store tests their model trees, exact comparisons, a raw connection beside the
 * store's and control over which tables the stores see. The tree helpers register the model type
 * first, because the factory creates nodes by type name. RawDatabase allocates a statement handle
 * per query, runs it, reads the result and frees it; SQL errors are recorded as test failures, not
 * thrown. PrivateTables uses that connection to redirect or rename tables and undoes this in its
 * destructor, so it must exist before the store it is meant for connects. The fixture repairs
 * renamed tables, then opens the store and empties it.
 */
#include "OdbcTestSupport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <mutex>

#include <unistd.h>
#include <vector>

#include "vurex/utility/Text.h"

using Vurex::Value;

// Comparing bit patterns is stricter than ==: 0.0 and -0.0 count as different, while a NaN equals
// a NaN with the same bits. The 17 digits in the message are enough to tell any two doubles apart.
void expectSame(double actual, double expected) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << std::setprecision(17) << actual << " read back for " << expected;
}

// Takes vectors and matrices alike, a matrix as its flat sequence of elements. Units are dropped
// here, so callers compare the numbers alone.
static std::vector<double> numbers(const TypeVector<Value>& v) {
  std::vector<double> result;
  for (const Value& x : v.value())
    result.push_back(x.value());
  return result;
}

// Walks both trees together, one call per node, and the nested traces show the path to a mismatch.
// The sizes are asserted before the loops because the loops index both sides. A failed ASSERT
// leaves only the current call; the callers further up carry on.
void expectSameValues(const OdbcTestModel& actual, const OdbcTestModel& expected) {
  SCOPED_TRACE(expected.fullTag());
  EXPECT_EQ(actual.tag(), expected.tag());
  EXPECT_EQ(actual.description(), expected.description());
  EXPECT_EQ(actual.count.value(), expected.count.value());
  EXPECT_EQ(actual.name.value(), expected.name.value());
  EXPECT_EQ(actual.note.value(), expected.note.value());
  expectSame(actual.T.value(), expected.T.value());
  expectSame(actual.P.value(), expected.P.value());
  EXPECT_EQ(actual.T.unitString(), expected.T.unitString());
  EXPECT_EQ(actual.P.input(), expected.P.input());
  EXPECT_EQ(actual.iv.value(), expected.iv.value());
  EXPECT_EQ(actual.sv.value(), expected.sv.value());
  const auto qv = numbers(actual.qv), qvExpected = numbers(expected.qv);
  ASSERT_EQ(qv.size(), qvExpected.size());
  for (std::size_t i = 0; i < qv.size(); ++i)
    expectSame(qv[i], qvExpected[i]);
  const auto qm = numbers(actual.qm), qmExpected = numbers(expected.qm);
  ASSERT_EQ(qm.size(), qmExpected.size());
  for (std::size_t i = 0; i < qm.size(); ++i)
    expectSame(qm[i], qmExpected[i]);
  // With equal counts, finding every expected tag also rules out extra children in the actual
  // tree.
  ASSERT_EQ(actual.childrenCount(), expected.childrenCount());
  for (const auto& [tag, child] : expected.children())
    expectSameValues(dynamic_cast<const OdbcTestModel&>(actual.child(tag)),
                     dynamic_cast<const OdbcTestModel&>(*child));
}

// Several helpers and the fixture call this, so call_once keeps the type from being registered
// twice in one process.
void registerOdbcTestModel() {
  static std::once_flag once;
  std::call_once(once, [] {
    NodeFactory::registerType<OdbcTestModel>("OdbcTestModel", "model of the store tests", "unit",
                                             true);
  });
}

// Children are tagged c0, c1 and so on, which tests use to pick one. The tree has no store and id
// 0 until a test inserts it.
std::unique_ptr<OdbcTestModel> makeTree(const std::string& tag, int children) {
  registerOdbcTestModel();
  auto root =
      std::make_unique<OdbcTestModel>(Defaults(tag, "a tree"), 0, nullptr, nullptr, nullptr);
  for (int i = 0; i < children; ++i)
    root->addChild("OdbcTestModel", Defaults("c" + std::to_string(i), "a child"));
  return root;
}

// Creates the node with empty defaults, since the id and the store identify what to read. Returns
// null if the factory's node is not an OdbcTestModel.
std::unique_ptr<OdbcTestModel> restoreTree(PersistencyOdbc& store, int id) {
  registerOdbcTestModel();
  std::unique_ptr<Node> node =
      NodeFactory::create("OdbcTestModel", Defaults(), id, &store, nullptr, nullptr);
  auto* model = dynamic_cast<OdbcTestModel*>(node.get());
  if (model == nullptr) return nullptr;
  // Ownership is released only after the cast has succeeded; on the early return above, the
  // original pointer still deletes the node.
  node.release();
  return std::unique_ptr<OdbcTestModel>(model);
}

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "zq";
}

// SQL_NO_DATA counts as success because ODBC 3 returns it for an UPDATE or DELETE that matches no
// row. A failure is recorded without leaving the caller, which can then still free its handle.
void expectSuccess(SQLRETURN result, SQLSMALLINT type, SQLHANDLE handle, const std::string& what) {
  if (result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO || result == SQL_NO_DATA) return;
  std::string message;
  SQLCHAR state[6];
  SQLINTEGER native;
  SQLCHAR text[1024];
  // Diagnostic records are numbered from 1, and one failed call can leave several; their messages
  // are joined into one.
  for (SQLSMALLINT i = 1;
       SQLGetDiagRec(type, handle, i, state, &native, text, sizeof(text), nullptr) == SQL_SUCCESS;
       ++i)
    message += std::string(reinterpret_cast<char*>(text)) + "; ";
  ADD_FAILURE() << what << ": " << message;
}

} // namespace

// ODBC requires the version to be set on the environment before a connection is allocated from it.
RawDatabase::RawDatabase() {
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
  SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
  const std::string user = env("PERSISTENCY_USER"), password = env("PERSISTENCY_PASSWORD");
  expectSuccess(SQLConnect(dbc_, (SQLCHAR*)"persistency", SQL_NTS, (SQLCHAR*)user.c_str(), SQL_NTS,
                           (SQLCHAR*)password.c_str(), SQL_NTS),
                SQL_HANDLE_DBC, dbc_, "connect");
  std::array<char, 64> name{};
  SQLSMALLINT length = 0;
  // The back end's name decides later how PrivateTables hides or replaces tables.
  SQLGetInfo(dbc_, SQL_DBMS_NAME, name.data(), name.size(), &length);
  postgres_ = std::strcmp(name.data(), "PostgreSQL") == 0;
}

// Handles go in reverse order of creation: a connection must be disconnected before it is freed,
// and freed before its environment.
RawDatabase::~RawDatabase() {
  SQLDisconnect(dbc_);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
  SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

// The connection stays in ODBC's default autocommit mode, so each statement takes effect on its
// own.
void RawDatabase::exec(const std::string& sql, const std::vector<double>& numbers) {
  SQLHANDLE statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
  // Binding stores addresses that the driver reads only at execution, so this copy must keep its
  // size and stay alive until SQLExecDirect returns. Markers count from 1, so numbers[0] fills the
  // first one.
  std::vector<double> buffers = numbers;
  for (std::size_t i = 0; i < buffers.size(); ++i)
    SQLBindParameter(statement, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_DOUBLE,
                     SQL_DOUBLE, 15, 0, &buffers[i], 0, nullptr);
  expectSuccess(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT,
                statement, sql);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
}

// Returns -1 for a NULL and also when there is no row or the statement fails, so a test that
// expects -1 cannot tell these apart.
int RawDatabase::integer(const std::string& sql) {
  SQLHANDLE statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
  expectSuccess(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT,
                statement, sql);
  SQLINTEGER value = -1;
  SQLLEN indicator = 0;
  if (SQLFetch(statement) == SQL_SUCCESS)
    SQLGetData(statement, 1, SQL_C_LONG, &value, 0, &indicator);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return indicator == SQL_NULL_DATA ? -1 : value;
}

// Fetches wide characters and converts them to UTF-8 here, which keeps the result independent of
// the driver's narrow character set. NULL and a missing row both give an empty string.
std::string RawDatabase::text(const std::string& sql) {
  SQLHANDLE statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
  expectSuccess(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT,
                statement, sql);
  // Room for 2047 units and the terminator; longer texts are cut. The zero fill ends the loop
  // below at once if nothing was fetched. SQLGetData takes the size in bytes, hence the
  // multiplication.
  std::vector<SQLWCHAR> buffer(2048, 0);
  SQLLEN indicator = 0;
  if (SQLFetch(statement) == SQL_SUCCESS)
    SQLGetData(statement, 1, SQL_C_WCHAR, buffer.data(), buffer.size() * sizeof(SQLWCHAR),
               &indicator);
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  std::u16string wide;
  for (SQLWCHAR unit : buffer) {
    if (unit == 0) break;
    wide.push_back(static_cast<char16_t>(unit));
  }
  return convertWideToUtf8(wide);
}

std::vector<std::string> RawDatabase::rows(const std::string& sql) {
  SQLHANDLE statement = nullptr;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &statement);
  expectSuccess(SQLExecDirect(statement, (SQLCHAR*)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT,
                statement, sql);
  SQLSMALLINT columns = 0;
  SQLNumResultCols(statement, &columns);
  std::vector<std::string> result;
  while (SQLFetch(statement) == SQL_SUCCESS) {
    std::string row;
    // Columns count from 1 and are read in ascending order, which many drivers require of
    // SQLGetData. The values 5 and NULL become "5|NULL".
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
      std::array<char, 1024> buffer{};
      SQLLEN indicator = 0;
      SQLGetData(statement, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, buffer.data(), buffer.size(),
                 &indicator);
      row +=
          (c == 1 ? "" : "|") + (indicator == SQL_NULL_DATA ? "NULL" : std::string(buffer.data()));
    }
    result.push_back(row);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, statement);
  return result;
}

// Tests compare two of these texts to see whether anything in the store changed. The heading
// before each table keeps equal rows of different tables apart.
std::string RawDatabase::dump() {
  std::string text;
  for (const char* table : storeTables) {
    text += std::string("-- ") + table + "\n";
    // Every column; the rows sorted, whatever order the data source keeps.
    std::vector<std::string> all = rows(std::string("SELECT * FROM ") + table);
    std::sort(all.begin(), all.end());
    for (const std::string& row : all)
      text += row + "\n";
  }
  return text;
}

int RawDatabase::totalRows() {
  int total = 0;
  for (const char* table : storeTables)
    total += integer(std::string("SELECT COUNT(*) FROM ") + table);
  return total;
}

PrivateTables::PrivateTables(const std::string& missing) : missing_(missing) {
  if (raw_.isPostgreSQL()) {
    // The process id keeps parallel test runs apart. A killed process with the same id may have
    // left its schema behind, so that one is dropped first.
    schema_ = "private_tables_" + std::to_string(::getpid());
    raw_.exec("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    raw_.exec("CREATE SCHEMA " + schema_);
    // LIKE ... INCLUDING ALL copies columns, defaults and indexes but neither rows nor foreign
    // keys. The table named as missing is simply not created.
    for (const char* table : storeTables)
      if (missing_ != table)
        raw_.exec("CREATE TABLE " + schema_ + "." + table + " (LIKE public." + table +
                  " INCLUDING ALL)");
    // Affects only sessions opened from now on. The raw connection is already open, which is why
    // the statements above spell out both schemas.
    searchPath_ = std::make_unique<ScopedEnvironment>("PGOPTIONS", "-c search_path=" + schema_);
    return;
  }
  // Clears leftovers first, so that the _AWAY name is free for the rename that follows.
  putBackTablesLeftAway(raw_);
  if (!missing_.empty()) raw_.exec("ALTER TABLE " + missing_ + " RENAME TO " + missing_ + "_AWAY");
}

// Looks tables up in sqlite_master, SQLite's own catalogue, so it returns early on PostgreSQL,
// where nothing is ever renamed.
void PrivateTables::putBackTablesLeftAway(RawDatabase& raw) {
  if (raw.isPostgreSQL()) return;
  const std::string named = "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ";
  for (const std::string table : storeTables) {
    const std::string away = table + "_AWAY";
    if (raw.integer(named + "'" + away + "'") == 0) continue;
    // The set-up may have made the table again meanwhile: the copy away
    // holds only test rows.
    if (raw.integer(named + "'" + table + "'") != 0) raw.exec("DROP TABLE " + table);
    raw.exec("ALTER TABLE " + away + " RENAME TO " + table);
  }
}

// A schema name is set only on the server, so it tells which kind of change to undo. If neither
// name is set, the stores used the shared tables and there is nothing to put back.
PrivateTables::~PrivateTables() {
  if (!schema_.empty()) {
    // The search path goes before the schema, so that no new session is pointed at a schema being
    // dropped.
    searchPath_.reset();
    raw_.exec("DROP SCHEMA " + schema_ + " CASCADE");
  } else if (!missing_.empty()) {
    raw_.exec("ALTER TABLE " + missing_ + "_AWAY RENAME TO " + missing_);
  }
}

// The inner block closes the raw connection before the store opens its own. Renamed tables must be
// back by then, since purgeAll works on the store's tables.
void OdbcStoreTest::SetUp() {
  registerOdbcTestModel();
  {
    RawDatabase raw;
    PrivateTables::putBackTablesLeftAway(raw);
  }
  store = std::make_unique<PersistencyOdbc>("persistency");
  store->purgeAll();
}

#include "vurex/test/OdbcLeakSuppressions.h"
