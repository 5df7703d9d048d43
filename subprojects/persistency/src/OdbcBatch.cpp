#include "OdbcBatch.h"

#include <algorithm>

#include "vurex/persistency/PersistencyOdbc.h"

namespace OdbcBatch {

namespace {

// Rows per execution when they travel as column arrays: the statement stays
// one short text whatever the count, so only the size of the arrays bounds it.
constexpr std::size_t arrayBatchRows = 10000;

// A statement of a batch shorter than batchRows serves the rest of one table
// and is seldom met again, yet the driver keeps a table per bound marker
// (about 200 bytes each, never shrunk while the statement lives) besides
// the compiled statement. Those of many markers are released once they have
// run, so the next table's statements reuse their memory rather than fresh
// pages; small ones stay prepared for the next tree of the same shape.
constexpr std::size_t keptMarkers = 1000;

// Executes `statement` once with the parameters `bind` binds; returns the
// number of rows it changed.
template <class Bind>
SQLLEN executeBound(const OdbcHandle& statement, Bind bind, const char* function) {
  SQLFreeStmt(statement.get(), SQL_RESET_PARAMS);
  bind(statement);
  const SQLRETURN result = countedExecute(statement.get());
  // An UPDATE that finds no row returns SQL_NO_DATA.
  SQLLEN changed = 0;
  if (result != SQL_NO_DATA) {
    check(result, function, executeText, statement);
    check(SQLRowCount(statement.get(), &changed), function,
          "Error in SQLRowCount(statement, &RowCount) ", statement);
  }
  closeCursor(statement, function, closeText);
  return changed;
}

// Executes the batch of `rows` rows (`markers` parameters) whose parameters
// `bind` binds; returns the number of rows the statement changed.
template <class Bind>
SQLLEN executeBatch(const PreparedLookup& prepared, const RowsStatement& statementText,
                    std::size_t rows, std::size_t markers, Bind bind, const char* function,
                    int verbosity) {
  const std::string sql = statementText.sql(rows);
  VUREX_TRACE(verbosity, 4, function,
              "executing " << statementText.head << "... for " << rows << " rows");
  const SQLLEN changed = executeBound(prepared(sql), bind, function);
  if (prepared.release && rows < PersistencyOdbc::batchRows && markers > keptMarkers)
    prepared.release(sql);
  return changed;
}

[[noreturn]] void missingStoredRow(const char* function) {
  throw ErrorOdbc(function,
                  (std::string(executeText) + "(a stored row to update is missing)").c_str());
}

void executeColumnArrays(const PreparedLookup& prepared, const std::string& head,
                         const std::string& tail, Parameters& parameters, std::size_t columns,
                         const char* function, int verbosity, bool everyRowMatches);

} // namespace

std::size_t rowsPerExecution(const PreparedLookup& prepared) {
  return prepared.columnArrays ? arrayBatchRows : PersistencyOdbc::batchRows;
}

void executeRows(const PreparedLookup& prepared, const RowsStatement& statement,
                 Parameters& parameters, std::size_t columns, const char* function, int verbosity,
                 bool everyRowMatches) {
  if (prepared.columnArrays) {
    executeColumnArrays(prepared, statement.head, statement.tail, parameters, columns, function,
                        verbosity, everyRowMatches);
    return;
  }
  const std::size_t rows = parameters.size() / columns;
  for (std::size_t first = 0; first < rows; first += PersistencyOdbc::batchRows) {
    const std::size_t n = std::min(PersistencyOdbc::batchRows, rows - first);
    const SQLLEN changed = executeBatch(
        prepared, statement, n, n * columns,
        [&](const OdbcHandle& h) { parameters.bind(h, first * columns, n * columns, function); },
        function, verbosity);
    if (everyRowMatches && changed < static_cast<SQLLEN>(n)) missingStoredRow(function);
  }
}

bool updateByRowKey(const PreparedLookup& prepared, const RowsStatement& byKey,
                    const RowsStatement& byContent, Parameters& parameters, std::size_t columns,
                    const char* function, int verbosity) {
  bool resent = false;
  const std::size_t rows = parameters.size() / columns;
  for (std::size_t first = 0; first < rows; first += PersistencyOdbc::batchRows) {
    const std::size_t n = std::min(PersistencyOdbc::batchRows, rows - first);
    const SQLLEN found = executeBatch(
        prepared, byKey, n, n * columns,
        [&](const OdbcHandle& h) { parameters.bind(h, first * columns, n * columns, function); },
        function, verbosity);
    if (found >= static_cast<SQLLEN>(n)) continue;
    resent = true;
    const SQLLEN changed = executeBatch(
        prepared, byContent, n, n * (columns - 1),
        [&](const OdbcHandle& h) { parameters.bindRows(h, first, n, columns, 1, function); },
        function, verbosity);
    if (changed < static_cast<SQLLEN>(n)) missingStoredRow(function);
  }
  return resent;
}

namespace {

// The statement of executeRows with its VALUES list replaced by a query over
// one array parameter per column: "... SELECT * FROM unnest(CAST(? AS
// INTEGER[]), ...) AS u(column1, ...)". The server then parses and plans a
// short statement and a few array literals instead of a list of thousands of
// typed constants, which took most of its time. Rows keep their order, so
// generated ids follow it as they follow a VALUES list.
void executeColumnArrays(const PreparedLookup& prepared, const std::string& head,
                         const std::string& tail, Parameters& parameters, std::size_t columns,
                         const char* function, int verbosity, bool everyRowMatches) {
  const std::size_t rows = parameters.size() / columns;
  if (rows == 0) return;
  const std::string values = "VALUES ";
  if (head.size() < values.size() ||
      head.compare(head.size() - values.size(), values.size(), values) != 0)
    throw ErrorOdbc(function, "a batched statement must end its head with VALUES");
  std::string sql = head.substr(0, head.size() - values.size()) + "SELECT * FROM unnest(";
  std::string names;
  for (std::size_t c = 0; c < columns; ++c) {
    sql += std::string(c == 0 ? "" : ", ") + "CAST(? AS " + parameters.arrayType(c) + ")";
    names += (c == 0 ? "column" : ", column") + std::to_string(c + 1);
  }
  sql += ") AS u(" + names + ")" + tail;
  const OdbcHandle& statement = prepared(sql);
  std::vector<std::u16string> arrays(columns);
  for (std::size_t first = 0; first < rows; first += arrayBatchRows) {
    const std::size_t n = std::min(arrayBatchRows, rows - first);
    VUREX_TRACE(verbosity, 4, function, "executing " << head << "... for " << n << " rows");
    const SQLLEN changed = executeBound(
        statement,
        [&](const OdbcHandle& h) {
          for (std::size_t c = 0; c < columns; ++c) {
            arrays[c] = parameters.arrayText(first, n, columns, c);
            const auto marker = static_cast<SQLUSMALLINT>(c + 1);
            check(bindText(h, marker, reinterpret_cast<SQLWCHAR*>(arrays[c].data()),
                           arrays[c].size()),
                  function, "Error in SQLBindParameter(statement, marker, ...) ", h);
          }
        },
        function);
    if (everyRowMatches && changed < static_cast<SQLLEN>(n)) missingStoredRow(function);
  }
}

} // namespace

} // namespace OdbcBatch
