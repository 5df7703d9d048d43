// Connection, transactions and the node table of the ODBC store.
#include "vurex/persistency/PersistencyOdbc.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "OdbcBlock.h"
#include "OdbcSupport.h"
#include "OdbcTableIo.h"
#include "vurex/persistency/Node.h"
#include "vurex/persistency/OdbcIniFiles.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Text.h"

using namespace OdbcSupport;

namespace {

// Every operation of the store traces one level more verbosely than its
// object's verbosity says.
constexpr int localOffset = 1;

// These texts go into errors as they stand and hold no SQL. The two about SQLEXECDIRECT differ
// only in their blanks; remove passes the second one.
const char* const execText =
    "Error in SQLEXECDIRECT(hStatement_, (SQLCHAR*)sqlcommand.c_str(), SQL_NTS) ";
const char* const execTextNoBlanks =
    "Error in SQLEXECDIRECT(hStatement_,(SQLCHAR*)sqlcommand.c_str(),SQL_NTS) ";
const char* const closeText = "Error in SQLFreeStmt(hStatement_, SQL_CLOSE) ";

// Reads an environment variable with a fallback when it is unset: getenv then returns null, from
// which a std::string may not be built. A variable set to an empty text counts as set and is
// returned empty.
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "zq";
}

// The message of a failed connection: the data source, where the driver
// manager looks it up and how to register it. Of the diagnostics only the
// SQLSTATE: a driver's text may repeat the login.
std::string connectionFailure(const std::string& dataSource, SQLHDBC connection) {
  // An SQLSTATE is five characters, and the sixth element takes the terminating NUL.
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[SQL_MAX_MESSAGE_LENGTH] = {};
  // Reads the first diagnostic record of the failed call. It has to happen before any other ODBC
  // call on this connection, because the next call replaces the records. The message text is
  // fetched but left out of the result.
  const SQLRETURN diagnosed =
      SQLGetDiagRec(SQL_HANDLE_DBC, connection, 1, state, &native, text, sizeof(text), nullptr);
  // With no record to read, the state becomes "unknown", which is not IM002 and so leads to the
  // second message below.
  const std::string sqlState =
      SQL_SUCCEEDED(diagnosed) ? reinterpret_cast<const char*>(state) : "unknown";
  const std::string files = OdbcIniFiles::user() + " or " + OdbcIniFiles::system();
  const std::string advice =
      "; scripts/setup-datasource sqlite (or postgresql) registers \"persistency\"";
  // IM002: the driver manager found no such data source.
  if (sqlState == "IM002")
    return "Error while connecting to data source \"" + dataSource + "\": not registered in " +
           files + advice;
  return "Error while connecting to data source \"" + dataSource + "\" (SQLSTATE " + sqlState +
         "), registered in " + files + advice;
}

// Only the store's own tables may be named: table names go into SQL text.
void requireKnownTable(const char* function, const std::string& table) {
  // The comparison is exact, so "IV" passes while "iv" or "IV " raises an error. Callers run this
  // before they append the name to a statement, since a table name cannot be bound as a parameter.
  if (!OdbcTables::isStoredTable(table))
    throw ErrorOdbc(function, ("unknown table " + table).c_str());
}

// The one row of N that `where` selects (its markers bound to `parameters`),
// with its ID (-1 for NULL). No row raises "Not found", a second one
// "Duplicate ID".
std::pair<int, OdbcBlock::NodeRow> oneNodeRow(const OdbcTables::Session& session,
                                              const std::string& where,
                                              OdbcTables::Parameters& parameters) {
  // Collects every match before judging the number of rows, so that a duplicate is reported rather
  // than the first row silently taken. The errors carry session.function and therefore name the
  // calling method, not this helper.
  std::vector<std::pair<int, OdbcBlock::NodeRow>> rows;
  OdbcTables::forEachNode(session, where, parameters,
                          [&](std::optional<int> id, OdbcBlock::NodeRow&& row) {
                            rows.emplace_back(id.value_or(-1), std::move(row));
                          });
  if (rows.empty()) throw ErrorOdbc(session.function, "Not found");
  if (rows.size() > 1) throw ErrorOdbc(session.function, "Duplicate ID");
  // front() yields a reference into the local vector; without the move the row and its texts would
  // be copied.
  return std::move(rows.front());
}

// Hands out the columns of `row` that retrieveObject returns besides its key.
void hand(const OdbcBlock::NodeRow& row, std::string& tag, std::string& description,
          std::string& type, int& parent, int& root, double& createdAt, double& updatedAt) {
  // The row's range is not handed out here; retrieveRange serves it. The key is left to the caller
  // too: one retrieveObject overload returns the id, the other the uuid.
  tag = row.tag;
  description = row.description;
  type = row.type;
  parent = row.parent;
  root = row.root;
  createdAt = row.createdAt;
  updatedAt = row.updatedAt;
}

} // namespace

// --- connections kept for the next store ------------------------------------------

namespace {
// The innermost ConnectionReuse of this thread.
thread_local PersistencyOdbc::ConnectionReuse* innermostReuse = nullptr;
} // namespace

// Declared in the order of allocation: released in the reverse one
// (statements, then the connection, then its environment).
struct PersistencyOdbc::ConnectionReuse::Kept {
  // A later store takes the connection over only if its own data source name equals this text
  // exactly.
  std::string dataSource;
  Dialect dialect = Dialect::Other;
  // Empty means that nobody has asked yet whether table D exists. An answer already found travels
  // with the connection, so the next store need not query for it again.
  std::optional<bool> derivedTable;
  OdbcHandle environment{SQL_HANDLE_ENV};
  OdbcHandle connection{SQL_HANDLE_DBC};
  OdbcHandle statement{SQL_HANDLE_STMT};
  // The prepared statements by their SQL text. They belong to the connection above and are of no
  // use without it, so they are handed on together with it.
  std::map<std::string, OdbcHandle> prepared;
};

// Scopes nest as a stack within one thread: the newest one serves the stores, and its destructor
// puts the outer one back. They must therefore end in the reverse order of their creation, on the
// thread that created them.
PersistencyOdbc::ConnectionReuse::ConnectionReuse() : outer_(innermostReuse) {
  innermostReuse = this;
}

PersistencyOdbc::ConnectionReuse::~ConnectionReuse() {
  innermostReuse = outer_;
  // Kept's members disconnect and release the handles.
}

// Moves the kept connection into this store and returns true, or changes nothing and returns false
// when there is no scope, nothing is kept, or it belongs to another data source. Called by the
// constructor, while the store's own handles are still empty.
bool PersistencyOdbc::takeKeptConnection() {
  ConnectionReuse* reuse = innermostReuse;
  if (reuse == nullptr || reuse->kept_ == nullptr || reuse->kept_->dataSource != dataSource_)
    return false;
  // Moving the pointer out empties the scope's slot at once. keepConnection needs it empty to hand
  // this same connection back when the store ends.
  const std::unique_ptr<ConnectionReuse::Kept> kept = std::move(reuse->kept_);
  dialect_ = kept->dialect;
  derivedTable_ = kept->derivedTable;
  hEnvironment_ = std::move(kept->environment);
  hConnection_ = std::move(kept->connection);
  hStatement_ = std::move(kept->statement);
  prepared_ = std::move(kept->prepared);
  return true;
}

// Hands the connection to the innermost scope and returns true, or returns false and leaves the
// handles with the store, whose destructor then disconnects. A scope holds one connection: of two
// stores alive at once, the first to end fills the slot and the second is closed normally, unless
// a new store has taken the kept one in between.
bool PersistencyOdbc::keepConnection() {
  ConnectionReuse* reuse = innermostReuse;
  if (reuse == nullptr || reuse->kept_ != nullptr || closed_ || transactionDepth_ != 0 ||
      !hConnection_.connected())
    return false;
  // No cursor may stay open (on SQLite an open one holds a read lock) and no
  // parameter may point at a buffer of this store.
  const auto clean = [](const OdbcHandle& statement) {
    // Anything but plain success, even success with a warning, counts as a failure here; the
    // connection is then closed instead of kept.
    return SQLFreeStmt(statement.get(), SQL_CLOSE) == SQL_SUCCESS &&
           SQLFreeStmt(statement.get(), SQL_RESET_PARAMS) == SQL_SUCCESS;
  };
  // All statements are checked before the first handle is moved. A refusal halfway through the
  // moves would leave the store with only part of its handles to release.
  if (!clean(hStatement_)) return false;
  for (const auto& [sql, statement] : prepared_)
    if (!clean(statement)) return false;
  auto kept = std::make_unique<ConnectionReuse::Kept>();
  kept->dataSource = dataSource_;
  kept->dialect = dialect_;
  kept->derivedTable = derivedTable_;
  kept->environment = std::move(hEnvironment_);
  kept->connection = std::move(hConnection_);
  kept->statement = std::move(hStatement_);
  kept->prepared = std::move(prepared_);
  // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
  prepared_.clear();
  reuse->kept_ = std::move(kept);
  return true;
}

// --- connection --------------------------------------------------------------

PersistencyOdbc::PersistencyOdbc(const std::string& dataSource) : dataSource_(dataSource) {
  // The steps below follow the order ODBC demands: environment, its version, connection handle,
  // connect, statement. A statement can only be allocated on a connected handle, and the version
  // must be set before a connection handle is allocated.
  const char* function = "PersistencyOdbc::PersistencyOdbc";
  const int v = verbosity_ + localOffset;
  // The kept connection brings its dialect, its prepared statements and the answer about table D
  // with it, so none of the steps below is needed.
  if (takeKeptConnection()) {
    VUREX_TRACE(v, 4, function, "Took over the connection of the previous store");
    return;
  }
  // On a failure the members release what was allocated (disconnecting a
  // connected handle first) as the error leaves the constructor.
  if (hEnvironment_.allocate(SQL_NULL_HANDLE) == SQL_ERROR)
    throw ErrorOdbc(function, "Unable to allocate an environment handle");
  VUREX_TRACE(v, 4, function, "Allocated hEnvironment");
  check(SQLSetEnvAttr(hEnvironment_.get(), SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0),
        function,
        "Error in SQLSetEnvAttr(hEnvironment_,SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3,0) ",
        hEnvironment_);
  VUREX_TRACE(v, 4, function, "Set hEnvironment_ to ODBC 3.0");
  SQLRETURN result = hConnection_.allocate(hEnvironment_.get());
  check(result, function, "Error in SQLAllocHandle(SQL_HANDLE_DBC, hEnvironment_, &hConnection_) ",
        hEnvironment_);
  VUREX_TRACE(v, 4, function, "Allocated hConnection");
  const std::string user = setting("PERSISTENCY_USER");
  const std::string password = setting("PERSISTENCY_PASSWORD");
  // Counted before the attempt, so a failed connect is included, while a connection taken over
  // from a previous store is not.
  ++OdbcSupport::statementCounts().connects;
  result = SQLConnect(hConnection_.get(), (SQLCHAR*)dataSource_.c_str(), SQL_NTS,
                      (SQLCHAR*)user.c_str(), SQL_NTS, (SQLCHAR*)password.c_str(), SQL_NTS);
  if (result != SQL_SUCCESS && result != SQL_SUCCESS_WITH_INFO)
    throw ErrorOdbc(function, connectionFailure(dataSource_, hConnection_.get()).c_str());
  // Set only after SQLConnect succeeded, because rollback and keepConnection use this flag to
  // decide whether there is a session to work on.
  hConnection_.setConnected(true);
  VUREX_TRACE(v, 4, function, "Connected to DB");
  check(hStatement_.allocate(hConnection_.get()), function,
        "Error in SQLAllocHandle(SQL_HANDLE_STMT, hConnection_, &hStatement_) ", hConnection_);
  VUREX_TRACE(v, 4, function, "Allocated hStatement");

  // The few statements that differ between the data sources follow the
  // database product.
  std::array<char, 64> product{};
  SQLSMALLINT length = 0;
  // If the name cannot be read, or is cut to fit the buffer (which gives success with info),
  // dialect_ keeps its initial value. lockIds and hasTable treat everything that is not PostgreSQL
  // alike, so an unrecognised product takes the same path as SQLite there.
  if (SQLGetInfo(hConnection_.get(), SQL_DBMS_NAME, product.data(), product.size(), &length) ==
      SQL_SUCCESS) {
    const std::string_view name(product.data());
    if (name == "SQLite")
      dialect_ = Dialect::SQLite;
    else if (name == "PostgreSQL")
      dialect_ = Dialect::PostgreSQL;
  }
}

PersistencyOdbc::~PersistencyOdbc() {
  // tearDown has already released everything and set closed_, so nothing is left to do.
  if (closed_) return;
  const char* function = "PersistencyOdbc::~PersistencyOdbc";
  const int v = verbosity_ + localOffset;
  // A session that had to be rolled back is not handed on: it is ended.
  const bool rolledBack = transactionDepth_ > 0;
  // rollback sets transactionDepth_ back to 0, after which keepConnection could no longer tell
  // that a transaction had been open. That is why the answer is stored in rolledBack beforehand.
  if (rolledBack) rollback();
  if (!rolledBack && keepConnection()) {
    VUREX_TRACE(v, 4, function, "Kept the connection for the next store");
    return;
  }
  // Statements go before their connection.
  prepared_.clear();
  try {
    // Each handle can be freed only after those that depend on it, and a connection only once it
    // is disconnected. check throws at the first failure, which skips the remaining steps and goes
    // to the handler below.
    check(hStatement_.free(), function, "Error in SQLFreeHandle(SQL_HANDLE_STMT,hStatement_) ",
          hStatement_);
    check(hConnection_.disconnect(), function, "Error in SQLDisconnect(hConnection_) ",
          hConnection_);
    VUREX_TRACE(v, 4, function, "Disconnected hConnection");
    check(hConnection_.free(), function, "Error in SQLFreeHandle(SQL_HANDLE_DBC,hConnection_) ",
          hConnection_);
    VUREX_TRACE(v, 4, function, "Freed hConnection");
    check(hEnvironment_.free(), function, "Error in SQLFreeHandle(SQL_HANDLE_ENV,hEnvironment_) ",
          hEnvironment_);
    VUREX_TRACE(v, 4, function, "Freed hEnvironment");
  } catch (const Error& error) {
    // A destructor must not throw; the members release what is left.
    std::cerr << error.message() << std::endl;
  }
}

void PersistencyOdbc::requireOpen(const char* function) const {
  // closed_ is set by tearDown, which frees the handles; a call that went on from here would use
  // handles that no longer exist.
  if (closed_) throw ErrorOdbc(function, "store closed");
}

// Undoes the open transaction at whatever depth it is and returns to automatic commit. The results
// of the ODBC calls are not examined: this runs while another error is being reported or the store
// is ending.
void PersistencyOdbc::rollback() {
  // The block image may hold rows read inside the transaction that is now undone.
  block_.reset();
  if (!hConnection_.connected()) return;
  if (transactionDepth_ > 0) StatementLog::transaction("ROLLBACK");
  // This must come before automatic commit is switched on, because that switch commits whatever is
  // still open.
  SQLEndTran(SQL_HANDLE_DBC, hConnection_.get(), SQL_ROLLBACK);
  SQLSetConnectAttr(hConnection_.get(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)SQL_AUTOCOMMIT_ON,
                    SQL_IS_UINTEGER);
  transactionDepth_ = 0;
}

// Ends the store early. Pending work is rolled back first, while the connection still exists, then
// the handles go from statements to environment. Setting closed_ makes requireOpen reject later
// calls and the destructor return at once.
void PersistencyOdbc::tearDown() {
  if (transactionDepth_ > 0) rollback();
  prepared_.clear();
  block_.reset();
  hStatement_.free();
  hConnection_.disconnect();
  hConnection_.free();
  hEnvironment_.free();
  closed_ = true;
}

// --- transactions --------------------------------------------------------------

void PersistencyOdbc::switchAutoCommit(SQLULEN mode, const char* function, const char* failure) {
  // Switching automatic commit off opens a transaction; on, commits it.
  StatementLog::transaction(mode == SQL_AUTOCOMMIT_OFF ? "BEGIN" : "COMMIT");
  const SQLRETURN result =
      SQLSetConnectAttr(hConnection_.get(), SQL_ATTR_AUTOCOMMIT, (SQLPOINTER)mode, SQL_IS_UINTEGER);
  if (result == SQL_SUCCESS || result == SQL_SUCCESS_WITH_INFO) return;
  VUREX_TRACE(verbosity_ + localOffset, 1, function, failure);
  // The error is built before rollback because it is given the connection handle for its
  // diagnostics, and the calls in rollback would replace them. After the rollback the depth is 0,
  // whatever it was before.
  ErrorOdbc error(function, failure, hConnection_.get(), SQL_HANDLE_DBC, result);
  rollback();
  throw error;
}

// Transactions nest by counting; only the outermost push and pop reach the database. If a caller
// has pushed once and then calls writeDerived, the depth goes 1, 2, 1 and nothing is committed
// until the caller's own pop.
void PersistencyOdbc::push_transaction() {
  const char* function = "PersistencyOdbc::push_transaction";
  requireOpen(function);
  if (transactionDepth_ == 0)
    switchAutoCommit(SQL_AUTOCOMMIT_OFF, function, "Error in starting transactions");
  // Counted only after the switch succeeded, so a failed start leaves the depth at 0.
  ++transactionDepth_;
}

int PersistencyOdbc::pop_transaction() {
  const char* function = "PersistencyOdbc::pop_transaction";
  requireOpen(function);
  // Switching automatic commit back on commits the open transaction.
  if (transactionDepth_ == 1)
    switchAutoCommit(SQL_AUTOCOMMIT_ON, function, "Error in committing transactions");
  // A pop without a matching push changes nothing and returns 0. If the commit above fails,
  // switchAutoCommit throws after rolling back and this line is not reached.
  if (transactionDepth_ > 0) --transactionDepth_;
  // The number of levels still open: 0 after the outermost pop, which has committed the work, and
  // more than 0 if an enclosing transaction has yet to do so.
  return transactionDepth_;
}

void PersistencyOdbc::lockIds() {
  const char* function = "PersistencyOdbc::lockIds";
  requireOpen(function);
  // Without an open transaction the statement would be committed at once and its lock released
  // with it, so there is nothing to gain from sending it.
  if (transactionDepth_ == 0) return;
  std::string sqlcommand;
  if (dialect_ == Dialect::PostgreSQL) {
    // Readers go on; other allocators and writers of N wait for the commit.
    sqlcommand = "LOCK TABLE N IN EXCLUSIVE MODE";
  } else {
    // A write as the transaction's first statement takes SQLite's write lock
    // at once; a second writer waits for it (busy timeout) instead of
    // reading a stale maximum id.
    sqlcommand = "UPDATE N SET RANGE = RANGE WHERE ID < 0";
  }
  VUREX_TRACE(verbosity_ + localOffset, 4, function, "sqlcommand = " << sqlcommand);
  SQLRETURN result = countedExecDirect(hStatement_.get(), (SQLCHAR*)sqlcommand.c_str(), SQL_NTS);
  // The UPDATE is meant to match no row, and ODBC 3 reports that as SQL_NO_DATA, so this result is
  // a success too. Even a matching row would keep its RANGE.
  if (result != SQL_SUCCESS && result != SQL_NO_DATA)
    throw ErrorOdbc(function, execText, hStatement_.get(), SQL_HANDLE_STMT, result);
  closeCursor(hStatement_, function, closeText);
}

// --- node table ----------------------------------------------------------------

int PersistencyOdbc::getId() {
  const char* function = "PersistencyOdbc::getId";
  requireOpen(function);
  const int v = verbosity_ + localOffset;
  // Finds the highest id taken by any node together with its range. Rows with ID 1, RANGE 4 and ID
  // 3, RANGE 1 give 5 and 4, hence 5. An empty table gives 0 through COALESCE. A caller that
  // derives new ids from the result should hold the lock of lockIds until it commits, or another
  // writer may get the same number.
  const std::string sqlcommand = "SELECT COALESCE(MAX(ID+RANGE), 0) FROM N";
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  execDirect(hStatement_, sqlcommand, function, execText);
  countedFetch(hStatement_.get());
  const int id =
      getInteger(hStatement_, 1, 0, function,
                 "Error in SQLGetData(hStatement_,1,SQL_C_LONG,&long_buffer,0,&ValueLen) ")
          .value_or(-1);
  VUREX_TRACE(v, 4, function, "The maximum ID is " << id);
  closeCursor(hStatement_, function, closeText);
  VUREX_TRACE(v, 4, function, "Freed hStatement_ parameters");
  return id;
}

// Writes one row of N and returns the id it is stored under, which is the node's own id less the
// offset: id 12 with offset 10 is stored as 2. PARENT and ROOT are shifted by the same offset, so
// the references between stored nodes still fit.
int PersistencyOdbc::insertObject(const Node& node, int offset) {
  const char* function = "PersistencyOdbc::insertObject";
  requireOpen(function);
  // The image in memory would no longer match the table after the insertion. The other methods
  // here that change N or the value tables drop it in the same way before they write.
  forgetBlock();
  OdbcTables::insertNodes(session(function), {&node}, offset);
  return node.id() - offset;
}

void PersistencyOdbc::retrieveObject(const std::string& uuid, int& id, std::string& tag,
                                     std::string& description, std::string& type, int& parent,
                                     int& root, double& createdAt, double& updatedAt) {
  const char* function = "PersistencyOdbc::retrieveObject";
  requireOpen(function);
  // The UUID is a parameter, never part of the SQL text. A longer text
  // cannot be a UUID; comparing the cut text could match one.
  OdbcTables::Parameters key;
  key.text(convertUtf8ToWide(uuid).size() > OdbcTables::uuidSize ? std::string() : uuid,
           OdbcTables::uuidSize);
  // oneNodeRow throws unless exactly one row matches, so the caller's variables are assigned only
  // on success.
  const auto [foundId, row] = oneNodeRow(session(function), "UUID = ?", key);
  id = foundId;
  hand(row, tag, description, type, parent, root, createdAt, updatedAt);
}

void PersistencyOdbc::retrieveObject(int id, std::string& uuid, std::string& tag,
                                     std::string& description, std::string& type, int& parent,
                                     int& root, double& createdAt, double& updatedAt) {
  const char* function = "PersistencyOdbc::retrieveObject";
  requireOpen(function);
  // The image is searched before its bounds are tested, because it can also hold rows outside the
  // block, such as children of nodes inside it. An id within the block but without a row does not
  // exist and raises the error without a query; other ids are read from the database.
  if (block_ != nullptr) {
    const auto row = block_->nodes.find(id);
    if (row != block_->nodes.end()) {
      uuid = row->second.uuid;
      hand(row->second, tag, description, type, parent, root, createdAt, updatedAt);
      return;
    }
    if (block_->contains(id)) throw ErrorOdbc(function, "Not found");
  }
  OdbcTables::Parameters key;
  key.integer(id);
  const auto row = oneNodeRow(session(function), "ID = ?", key).second;
  uuid = row.uuid;
  hand(row, tag, description, type, parent, root, createdAt, updatedAt);
}

// Appends the id and type of each direct child; entries already in the vector stay. A node without
// children, or an unknown id, adds nothing and raises no error.
void PersistencyOdbc::retrieveChildren(int id, std::vector<std::pair<int, std::string>>& children) {
  const char* function = "PersistencyOdbc::retrieveChildren";
  requireOpen(function);
  if (const OdbcBlock::Image* block = blockHolding(id)) {
    // Every row whose PARENT lies in the block was read, wherever it is.
    const auto found = block->children.find(id);
    // The image has no entry for a node without children, so this is a complete answer and no
    // query follows.
    if (found == block->children.end()) return;
    // This relies on every child id listed in the image having its row in nodes; at() would throw
    // std::out_of_range otherwise.
    for (const int childId : found->second)
      children.emplace_back(childId, block->nodes.at(childId).type);
    return;
  }
  OdbcTables::Parameters parent;
  parent.integer(id);
  // A root is its own parent, not its own child.
  OdbcTables::forEachNode(session(function), "PARENT = ? ORDER BY ID", parent,
                          [&](std::optional<int> childId, OdbcBlock::NodeRow&& row) {
                            if (!childId)
                              throw ErrorOdbc(function, "Could not read ID field in N table");
                            if (*childId != id) children.emplace_back(*childId, row.type);
                          });
}

int PersistencyOdbc::retrieveRange(int id) {
  const char* function = "PersistencyOdbc::retrieveRange";
  requireOpen(function);
  if (const OdbcBlock::Image* block = blockHolding(id)) {
    const auto row = block->nodes.find(id);
    // Within the block a missing row means that the node does not exist, so the database is not
    // asked.
    if (row == block->nodes.end()) throw ErrorOdbc(function, "Not found");
    return row->second.range;
  }
  const int v = verbosity_ + localOffset;
  const std::string sqlcommand = "SELECT RANGE FROM N WHERE ID = " + std::to_string(id);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  execDirect(hStatement_, sqlcommand, function, execText);
  if (countedFetch(hStatement_.get()) == SQL_NO_DATA) {
    // hStatement_ is shared by the methods of this store. A cursor left open by the throw would
    // make the next statement on it fail.
    closeCursor(hStatement_, function, closeText);
    throw ErrorOdbc(function, "Not found");
  }
  const int range =
      getInteger(hStatement_, 1, 0, function,
                 "Error in SQLGetData(hStatement_, 1, SQL_C_LONG, &range, 0, &ValueLen) ")
          .value_or(0);
  VUREX_TRACE(v, 4, function, "range = " << range);
  closeCursor(hStatement_, function, closeText);
  VUREX_TRACE(v, 4, function, "Freed hStatement_ parameters");
  return range;
}

void PersistencyOdbc::update(int id) {
  requireOpen("PersistencyOdbc::update");
  forgetBlock();
  touchNodes({id});
}

namespace {

// Runs a query that yields a single number and returns it, with 0 for NULL. The cursor stays open,
// so each caller has to close it before it uses the statement again.
int countWith(const OdbcHandle& statement, const std::string& sqlcommand, const char* function) {
  execDirect(statement, sqlcommand, function, execText);
  countedFetch(statement.get());
  return getInteger(statement, 1, 0, function,
                    "Error in SQLGetData(hStatement_,1,SQL_C_LONG,&RowCount,0,&ValueLen) ")
      .value_or(0);
}

} // namespace

int PersistencyOdbc::countRows(const std::string& table, int id) {
  const char* function = "PersistencyOdbc::countRows";
  requireOpen(function);
  requireKnownTable(function, table);
  const int v = verbosity_ + localOffset;
  std::string sqlcommand = "SELECT COUNT(*) FROM " + table;
  // An id of 0 or less counts the whole table. The filter is on ID, which in an element table is
  // the ID of the header row: countRows("IVV", 7) gives the number of elements of the vector whose
  // header has ID 7.
  if (id > 0) sqlcommand += " WHERE ID = " + std::to_string(id);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  const int count = countWith(hStatement_, sqlcommand, function);
  VUREX_TRACE(v, 4, function, "Table currently has " << count << " rows");
  closeCursor(hStatement_, function, closeText);
  VUREX_TRACE(v, 4, function, "Freed hStatement_ parameters");
  return count;
}

int PersistencyOdbc::countCID(int nid, const std::string& table) {
  const char* function = "PersistencyOdbc::countCID";
  requireOpen(function);
  requireKnownTable(function, table);
  const int v = verbosity_ + localOffset;
  std::string sqlcommand = "SELECT COUNT(*) FROM " + table;
  // Here 0 is a filter like any other and only a negative nid counts the whole table, unlike in
  // countRows. Element tables have no NID column, so they can only be counted as a whole.
  if (nid >= 0) sqlcommand += " WHERE NID = " + std::to_string(nid);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  const int count = countWith(hStatement_, sqlcommand, function);
  VUREX_TRACE(v, 4, function, "Table currently has " << count << " rows with NID = " << nid);
  closeCursor(hStatement_, function, closeText);
  VUREX_TRACE(v, 4, function, "Freed hStatement_ parameters");
  return count;
}

void PersistencyOdbc::purge(const std::string& table, int id) {
  const char* function = "PersistencyOdbc::purge";
  requireOpen(function);
  forgetBlock();
  requireKnownTable(function, table);
  const int v = verbosity_ + localOffset;
  // Stores without table D are a normal case: purgeAll names D for every store, and a DELETE on a
  // missing table would fail.
  if (table == OdbcTables::Derived::name && !hasDerivedTable()) {
    VUREX_TRACE(v, 4, function, "The store has no table D: nothing to delete");
    return;
  }
  std::string sqlcommand = "DELETE FROM " + table;
  // Only -1 empties the table. Node 5 is deleted from N by "WHERE ID = 5" and its rows in IV by
  // "WHERE NID = 5". The elements in IVV are not removed with them; they carry the header's ID, so
  // they must be deleted while the header rows can still be found.
  if (id != -1)
    sqlcommand += (table == "N" ? " WHERE ID = " : " WHERE NID = ") + std::to_string(id);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  const SQLRETURN result =
      countedExecDirect(hStatement_.get(), (SQLCHAR*)sqlcommand.c_str(), SQL_NTS);
  // ODBC 3 answers a DELETE that matches no row with SQL_NO_DATA, which is not a failure here.
  if (result == SQL_NO_DATA) {
    VUREX_TRACE(v, 4, function, "No rows deleted");
  } else if (result != SQL_SUCCESS) {
    throw ErrorOdbc(function, "Error while DELETing ");
  } else {
    SQLLEN rowCount = 0;
    check(SQLRowCount(hStatement_.get(), &rowCount), function,
          "Error in SQLRowCount(hStatement_, &RowCount) ", hStatement_);
    VUREX_TRACE(v, 4, function, "Deleted " << rowCount << " items from " << table);
  }
  closeCursor(hStatement_, function, closeText);
  VUREX_TRACE(v, 4, function, "Freed hStatement_ parameters");
}

void PersistencyOdbc::remove(int id, const std::string& table) {
  const char* function = "PersistencyOdbc::remove";
  requireOpen(function);
  forgetBlock();
  requireKnownTable(function, table);
  const int v = verbosity_ + localOffset;
  // Selects by ID in every table, whereas purge uses NID for all but N. For a vector's header
  // table the id is thus that of the header row, not of the node, and for an element table it
  // removes all elements of that vector.
  const std::string sqlcommand = "DELETE FROM " + table + " WHERE ID = " + std::to_string(id);
  VUREX_TRACE(v, 4, function, "sqlcommand = " << sqlcommand);
  execDirect(hStatement_, sqlcommand, function, execTextNoBlanks);
  closeCursor(hStatement_, function, closeText);
  VUREX_TRACE(v, 4, function, "Freed hStatement_ parameters");
}

std::optional<DerivedNumbers> PersistencyOdbc::readDerived(int id) {
  const char* function = "PersistencyOdbc::readDerived";
  requireOpen(function);
  // An empty result tells the caller that this store cannot keep derived numbers at all. The test
  // also keeps the query from naming a table that does not exist.
  if (!hasDerivedTable()) return std::nullopt;
  return OdbcTables::readDerived(session(function), id);
}

void PersistencyOdbc::writeDerived(int id, const DerivedNumbers& numbers) {
  const char* function = "PersistencyOdbc::writeDerived";
  requireOpen(function);
  // Asked before the transaction: on SQLite its first statement must be the
  // write that takes the lock (see lockIds).
  if (!hasDerivedTable()) return;
  // If a step before the pop throws, the depth stays above 0 and nothing is committed; the
  // destructor or tearDown then rolls back.
  push_transaction();
  lockIds();
  OdbcTables::writeDerived(session(function), id, numbers);
  pop_transaction();
}

void PersistencyOdbc::removeObject(int id) {
  const char* function = "PersistencyOdbc::removeObject";
  requireOpen(function);
  forgetBlock();
  const int v = verbosity_ + localOffset;
  VUREX_TRACE(v, 3, function, "Entered");
  const char* queryText = "Error in SQLEXECDIRECT(hStatement_, (SQLCHAR*)query.c_str(), SQL_NTS) ";
  // Asked before the transaction starts, for the same reason as in writeDerived: the answer may
  // need a query, and the first statement must be the write in lockIds.
  const bool withDerived = hasDerivedTable();
  push_transaction();
  // A write first: on SQLite a transaction that starts with the counts below
  // could not take the write lock later while another writer waits for it.
  lockIds();
  // Each clause is the part of a statement from FROM on, so the same text serves the count and the
  // deletion. They are worked through one at a time in the order given, and each count sees the
  // deletions made before it.
  for (const std::string& clause : OdbcTables::subtreeRows(id, withDerived)) {
    execDirect(hStatement_, "SELECT COUNT(*) " + clause, function, queryText);
    countedFetch(hStatement_.get());
    const int count =
        getInteger(hStatement_, 1, 0, function,
                   "Error in SQLGetData(hStatement_, 1, SQL_C_LONG, &RowCount, 0, &ValueLen) ")
            .value_or(0);
    // The count and the deletion use the same statement handle, so the cursor of the SELECT has to
    // be closed before the DELETE can run.
    closeCursor(hStatement_, function, closeText);
    // A DELETE that matches nothing would return SQL_NO_DATA; the count avoids sending one.
    if (count > 0) {
      const std::string query = "DELETE " + clause;
      VUREX_TRACE(v, 4, function, "Now performing query: " << query);
      execDirect(hStatement_, query, function, queryText);
      closeCursor(hStatement_, function, closeText);
    }
  }
  pop_transaction();
  VUREX_TRACE(v, 4, function, "Done");
}

// --- tables of older stores ---------------------------------------------------------

bool PersistencyOdbc::hasDerivedTable() {
  // The answer is looked up once and then kept with the connection. A table D added while the
  // store is open goes unnoticed until a new connection is made.
  if (derivedTable_) return *derivedTable_;
  derivedTable_ = hasTable(OdbcTables::Derived::name, "PersistencyOdbc::hasDerivedTable");
  // Shared by all stores of the process, so the note appears at most once, even with several data
  // sources. exchange returns the previous value, so of several threads only one prints. The flag
  // is touched only when the table is missing.
  static std::atomic<bool> noted = false;
  if (!*derivedTable_ && !noted.exchange(true))
    std::cerr << "Note: the store of data source \"" << dataSource_
              << "\" has no table D (it was made before the table existed), so a derived "
                 "number edited in the store cannot be told from one the case derived until "
                 "scripts/setup-datasource is run again on it"
              << std::endl;
  return *derivedTable_;
}

// The name is written into the SQL text on PostgreSQL, so callers must pass a fixed table name and
// not outside input.
bool PersistencyOdbc::hasTable(const char* name, const char* function) {
  if (dialect_ == Dialect::PostgreSQL) {
    // SQLTables lists the tables of every schema, but the store's statements
    // find only those on the search path, as to_regclass does (folding the
    // unquoted name to lower case as they do); it gives NULL for no table,
    // never an error.
    const int found =
        countWith(hStatement_, std::string("SELECT COUNT(to_regclass('") + name + "'))", function);
    closeCursor(hStatement_, function, closeText);
    return found > 0;
  }
  SQLFreeStmt(hStatement_.get(), SQL_RESET_PARAMS);
  // Null for catalog, schema and table name means no restriction, so all entries of type TABLE are
  // listed and compared below. Views are left out by the type.
  check(
      SQLTables(hStatement_.get(), nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)"TABLE", SQL_NTS),
      function, "Error in SQLTables(hStatement_, ..., \"TABLE\") ", hStatement_);
  // Ignores case because a driver may report the name folded. The casts are needed since
  // std::tolower is undefined for negative char values.
  const auto same = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  bool found = false;
  // The end of the list and a failed fetch both end the loop, and either way the table counts as
  // not found.
  while (!found && SQL_SUCCEEDED(countedFetch(hStatement_.get()))) {
    // Column 3 is TABLE_NAME.
    const std::optional<std::string> table =
        getText(hStatement_, 3, 1024, function, "Error in SQLGetData(hStatement_, 3, ...) ");
    // The lengths must agree as well: for the name "D" a table "d" matches, "Data" does not. A
    // NULL name is passed over.
    found = table && std::ranges::equal(*table, std::string_view(name), same);
  }
  // The loop stops at the first match, often with rows still unread, so the cursor must be closed
  // before hStatement_ is used again.
  closeCursor(hStatement_, function, closeText);
  return found;
}
