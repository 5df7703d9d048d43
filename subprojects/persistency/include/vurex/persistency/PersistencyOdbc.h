#pragma once
// PersistencyOdbc: the store on an ODBC data source (ODBC 3, through the
// driver manager).
//
// One instance is one open connection. Every operation works on the one
// reusable statement handle hStatement_ (a second, short-lived handle where a
// statement must run while a cursor is open), writes texts as UTF-16
// (SQL_C_WCHAR) cut to their column size at a code-point boundary, and
// reports a failed call as ErrorOdbc with the call's text and the handle's
// diagnostic records.
//
// The SQL is standard SQL that runs unchanged on SQLite 3.40+ and
// PostgreSQL 13+; the only differences between the two are the
// id-allocation lock, the form of batched rows (below) and the reading
// of number columns: SQLite's driver returns doubles with 15 significant
// digits only, so there they are selected as exact text and parsed by the
// store. Every double written comes back bit for bit on both.
//
// Transactions nest by a counter: automatic commit is switched off at the
// outermost push and back on (which commits) at the outermost pop. Nothing
// is ever left half-written: a store destroyed or torn down inside a
// transaction rolls it back, and a failed switch of the commit mode rolls
// back and raises.
//
// A command sends few statements. Whole subtrees are written table by table:
// one prepared statement per table and row count, each execution carrying up
// to batchRows rows (a multi-row INSERT, or an UPDATE joined to a VALUES list),
// so a table costs one round trip per batch. On PostgreSQL the rows travel
// as one array text per column instead, unnested by the server (one
// statement per table, thousands of rows an execution): a VALUES list of
// thousands of typed constants costs that server several times more to
// parse and plan than to execute. A tree restored from its top is
// read as one block (one query per table over its id range) and the nodes
// take their rows from memory. An update compares the tree with the rows as
// they were last read or written and sends only the values that differ,
// nothing at all when none does; UPDATED_AT is set on the nodes whose values
// changed. The statements prepared once stay with the connection. The
// operations on one table of one node send the same statements over the
// rows of that table alone.
//
// Opening a connection costs more than most commands' statements (on a
// server a new session and its authentication), so a program that opens
// several stores one after the other for one command keeps a
// PersistencyOdbc::ConnectionReuse for the command: see there.
//
// The login comes from the environment variables PERSISTENCY_USER and
// PERSISTENCY_PASSWORD ("zq" each when unset); it is never printed.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vurex/persistency/DerivedNumbers.h"
#include "vurex/persistency/ErrorOdbc.h"
#include "vurex/persistency/OdbcHandle.h"
#include "vurex/persistency/Persistency.h"
#include "vurex/persistency/StatementCounts.h"

namespace OdbcBlock {
class Image;
}
namespace OdbcTables {
struct Session;
}

class PersistencyOdbc : public Persistency {
 public:
  // While one lives, a store of this thread that closes cleanly (no
  // transaction open, not torn down) hands its connection and prepared
  // statements to the next store opened on the same data source instead of
  // disconnecting: what one store committed, the next one sees on the same
  // session, and a store that had to roll back disconnects as before. The
  // scope disconnects the connection left over. Scopes nest; a store that
  // outlives its scope disconnects itself.
  class ConnectionReuse {
   public:
    ConnectionReuse();
    ~ConnectionReuse();
    ConnectionReuse(const ConnectionReuse&) = delete;
    ConnectionReuse& operator=(const ConnectionReuse&) = delete;

   private:
    friend class PersistencyOdbc;
    struct Kept;
    std::unique_ptr<Kept> kept_;
    ConnectionReuse* outer_;
  };

  // Connects to data source `dataSource`; raises ErrorOdbc and releases what
  // it had allocated when any step fails.
  explicit PersistencyOdbc(const std::string& dataSource);
  // Rolls back an open transaction, then disconnects and releases the
  // handles; a failure is reported on standard error, never thrown.
  ~PersistencyOdbc() override;

  // --- transactions -------------------------------------------------------
  void push_transaction() override;
  int pop_transaction() override;

  // Serialises the writers of processes sharing the database: takes a lock
  // on table N that lasts until the outermost transaction ends (a table lock
  // on PostgreSQL, which plain reads pass; on SQLite a write, so the
  // database's write lock is held, waiting up to the data source's busy
  // timeout). Every writing transaction takes it first, so writers queue in
  // one order and none holds a read lock while waiting to write. Outside a
  // transaction it does nothing.
  void lockIds() override;

  // --- node table and id ranges -------------------------------------------
  // The table names accepted are those of the store (N, I, IV, IVV, Q, QV,
  // QVV, QM, QMV, S, SV, SVV, D); any other raises "unknown table <name>".
  // Purging D of a store without it does nothing.
  void purge(const std::string& table, int id) override;
  int countRows(const std::string& table, int id) override;
  int getId() override;
  void remove(int id, const std::string& table) override;
  int countCID(int nid, const std::string& table) override;
  int insertObject(const Node& node, int offset) override;
  void retrieveObject(const std::string& uuid, int& id, std::string& tag, std::string& description,
                      std::string& type, int& parent, int& root, double& createdAt,
                      double& updatedAt) override;
  void retrieveObject(int id, std::string& uuid, std::string& tag, std::string& description,
                      std::string& type, int& parent, int& root, double& createdAt,
                      double& updatedAt) override;
  void retrieveChildren(int id, std::vector<std::pair<int, std::string>>& children) override;
  // A NULL RANGE reads as 0 (a block that holds nothing).
  int retrieveRange(int id) override;
  // One transaction that takes the write lock first (see lockIds).
  void removeObject(int id) override;

  // --- updates of stored values -------------------------------------------
  // The node's rows are read and only the values that differ are written (a
  // vector of another length has its elements replaced). Texts holding
  // U+0000 are refused before any statement of the call runs (as by the
  // string inserts): a data source would cut them at the NUL.
  void updateVector(int nid, const StringVectorTable& table) override;
  void updateVector(int nid, const QuantityMatrixTable& table) override;
  void updateVector(int nid, const QuantityVectorTable& table) override;
  void updateVector(int nid, const IntegerVectorTable& table) override;
  // An item without a stored row fails, and any failure tears the
  // connection down (rolling back); the store is closed afterwards.
  void update(int nid, const StringTable& table) override;
  void update(int nid, const QuantityTable& table) override;
  void update(int nid, const IntegerTable& table) override;
  // Sets UPDATED_AT of node `id`; a missing row fails.
  void update(int id) override;

  // --- whole subtrees ------------------------------------------------------
  void insertNodes(const std::vector<Node*>& nodes, int offset) override;
  // Without a usable image the block of the subtree's top is read first
  // (inside the transaction, after the write lock); with one, the lock is
  // taken only when something changed, and nothing at all is sent when
  // nothing did. A value without a stored
  // row fails as a single-node update does (tearing the connection down);
  // so does any failed statement.
  void updateNodes(const std::vector<Node*>& nodes, std::shared_ptr<StoreImage>& image) override;
  // A block whose top row is missing reads nothing ahead (null): the reads
  // then go to the data source and fail there as they always did.
  std::shared_ptr<StoreImage> beginBlockRead(int id) override;

  // --- the record of what a case derived (table D) ---------------------------
  // The record of stored case `id`; none when the store holds none (a case
  // never calculated, or one written before records were kept, or a store
  // made before table D existed).
  std::optional<DerivedNumbers> readDerived(int id);
  // Replaces the record of stored case `id` by `numbers`, in a transaction
  // of its own or the caller's. A store without table D keeps no record:
  // nothing is written.
  void writeDerived(int id, const DerivedNumbers& numbers);
  void endBlockRead() override;

  // Rows per execution of a batched statement: a round trip per thousand
  // rows. The widest table (N, 10 columns) then binds 10,000 parameters, well
  // inside SQLite's limit of 32,766 (since 3.32).
  static constexpr std::size_t batchRows = 1000;
  // The statement calls of every ODBC store of the process so far.
  static const StatementCounts& statementCounts();

  bool reserved1() override { return false; }
  bool reserved2() override { return false; }
  bool reserved3() override { return false; }

  // --- insertion of value rows --------------------------------------------
  void insert(const StringVectorTable& table, int offset) override;
  void insert(const QuantityMatrixTable& table, int offset) override;
  void insert(const QuantityVectorTable& table, int offset) override;
  void insert(const IntegerVectorTable& table, int offset) override;
  void insert(const StringTable& table, int offset) override;
  void insert(const QuantityTable& table, int offset) override;
  void insert(const IntegerTable& table, int offset) override;

  // --- reading stored values ----------------------------------------------
  void read(int nid, const StringVectorTable& table) override;
  void read(int nid, const QuantityMatrixTable& table) override;
  void read(int nid, const QuantityVectorTable& table) override;
  void read(int nid, const IntegerVectorTable& table) override;
  void read(int nid, const StringTable& table) override;
  void read(int nid, const QuantityTable& table) override;
  void read(int nid, const IntegerTable& table) override;

  // --- state --------------------------------------------------------------
  // True after a failed update tore the connection down; every later call
  // raises ErrorOdbc "store closed".
  bool closed() const { return closed_; }
  int transactionDepth() const { return transactionDepth_; }

 private:
  enum class Dialect { SQLite, PostgreSQL, Other };

  // Raises "store closed" when the connection was torn down.
  void requireOpen(const char* function) const;
  // Rolls back the open transaction (if any) and returns to automatic
  // commit with depth 0; results are not examined.
  void rollback();
  // Releases everything, rolling back first; the store is closed afterwards.
  void tearDown();
  // Takes the connection kept by the innermost ConnectionReuse when it is
  // one to this data source; false when there is none to take.
  bool takeKeptConnection();
  // Hands a clean connection to the innermost ConnectionReuse that keeps
  // none yet (its cursors closed and parameters unbound); false when the
  // store must disconnect itself.
  bool keepConnection();
  // Whether the store has table D: a store made before it existed has none,
  // and keeps no records until scripts/setup-datasource adds it. Asked of
  // the data source once per connection (a catalog lookup, which cannot
  // abort a PostgreSQL transaction as a failed SELECT would); the first
  // store of the process that finds none says so on standard error.
  bool hasDerivedTable();
  // Whether the data source has table `name` where an unqualified name
  // finds it, its name matched whatever the case.
  bool hasTable(const char* name, const char* function);
  // Sets automatic commit to SQL_AUTOCOMMIT_ON or _OFF; a failure rolls back
  // and raises ErrorOdbc `failure` with the connection's records.
  void switchAutoCommit(SQLULEN mode, const char* function, const char* failure);
  // The single-node operations on one value table (see OdbcTableIo).
  template <class Item>
  void insertScalarTable(const TagTable<Item>& table, int offset);
  template <class Item>
  void insertVectorTable(const TagTable<Item>& table, int offset);
  template <class Item>
  void readScalarTable(int nid, const TagTable<Item>& table);
  template <class Item>
  void readVectorTable(int nid, const TagTable<Item>& table);
  template <class Item>
  void updateScalarTable(int nid, const TagTable<Item>& table);
  template <class Item>
  void updateVectorTable(int nid, const TagTable<Item>& table);
  // What the statements on the value tables need of this store, for
  // operation `function`.
  OdbcTables::Session session(const char* function);
  // Whether number columns are read as exact text (see exactReal in the
  // sources): SQLite's driver returns doubles with 15 significant digits.
  bool exactNumbers() const { return dialect_ == Dialect::SQLite; }
  // Whether every row has a key of the data source's own (SQLite's rowid),
  // which the block read keeps so that updates find a row in one lookup.
  bool rowKeys() const { return dialect_ == Dialect::SQLite; }

  // The statement prepared for `sql`, prepared on first use.
  const OdbcHandle& prepared(const std::string& sql, const char* function);
  // Reads block `id` (null when row `id` is missing).
  std::shared_ptr<OdbcBlock::Image> readBlock(int id);
  // Reads the rows of N of block `id` into `image`.
  void readNodeRows(int id, OdbcBlock::Image& image);
  // Makes `image` the block of the subtree whose top is `top`, reading it
  // (after taking the write lock) unless it already is; returns whether it
  // was read.
  bool imageOf(const Node& top, std::shared_ptr<StoreImage>& image);
  // Sets UPDATED_AT of the nodes `nids`; a missing row fails.
  void touchNodes(const std::vector<int>& nids);
  // The block read in progress when it holds `id`, else null.
  const OdbcBlock::Image* blockHolding(int id) const;
  // A write makes the block read in progress stale: later reads go to the
  // data source.
  void forgetBlock() { block_.reset(); }

  OdbcHandle hEnvironment_{SQL_HANDLE_ENV};
  OdbcHandle hConnection_{SQL_HANDLE_DBC};
  OdbcHandle hStatement_{SQL_HANDLE_STMT};
  std::string dataSource_;
  Dialect dialect_ = Dialect::Other;
  std::optional<bool> derivedTable_; // see hasDerivedTable; unknown until asked
  bool closed_ = false;
  // Declared after the connection: released before it.
  std::map<std::string, OdbcHandle> prepared_;
  std::shared_ptr<OdbcBlock::Image> block_;
  int blockDepth_ = 0;
};
