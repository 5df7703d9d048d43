#pragma once
// Small helpers shared by the sources of the ODBC store: checking results,
// text parameter buffers and column reads.

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "StatementLog.h"
#include "vurex/persistency/ErrorOdbc.h"
#include "vurex/persistency/OdbcHandle.h"
#include "vurex/persistency/StatementCounts.h"

namespace OdbcSupport {

// Every statement call of the ODBC stores of this process is counted here,
// so that benchmarks and tests can see how many reach the driver.
StatementCounts& statementCounts();

inline SQLRETURN countedPrepare(SQLHSTMT statement, SQLCHAR* sql, SQLINTEGER length) {
  ++statementCounts().prepares;
  StatementLog::prepared(statement, reinterpret_cast<const char*>(sql));
  return SQLPrepare(statement, sql, length);
}
inline SQLRETURN countedExecute(SQLHSTMT statement) {
  ++statementCounts().executes;
  StatementLog::executed(statement);
  return SQLExecute(statement);
}
inline SQLRETURN countedExecDirect(SQLHSTMT statement, SQLCHAR* sql, SQLINTEGER length) {
  ++statementCounts().directs;
  StatementLog::executedDirectly(reinterpret_cast<const char*>(sql));
  return SQLExecDirect(statement, sql, length);
}
inline SQLRETURN countedFetch(SQLHSTMT statement) {
  ++statementCounts().fetches;
  return SQLFetch(statement);
}

// Raises the detailed ErrorOdbc unless the call returned SQL_SUCCESS.
inline void check(SQLRETURN result, const char* function, const char* text,
                  const OdbcHandle& handle) {
  if (result != SQL_SUCCESS) throw ErrorOdbc(function, text, handle.get(), handle.type(), result);
}

// How many leading code units of `wide` a column of `size` units keeps: at
// most `size`, one less when the cut would fall between the halves of a
// surrogate pair.
std::size_t keptUnits(std::u16string_view wide, std::size_t size);

// A zero-terminated UTF-16 parameter buffer for a column of `size` code
// units. A longer text is cut to `size` units, one less when the cut would
// fall between the halves of a surrogate pair.
class WideBuffer {
 public:
  explicit WideBuffer(std::size_t size) : units_(size + 1, 0) {}
  void set(const std::string& utf8);
  SQLWCHAR* data() { return units_.data(); }
  SQLULEN size() const { return units_.size() - 1; }

 private:
  std::vector<SQLWCHAR> units_;
};

// Binds input parameter `marker` of `statement`.
SQLRETURN bindInteger(const OdbcHandle& statement, SQLUSMALLINT marker, SQLINTEGER* value);
SQLRETURN bindBigInteger(const OdbcHandle& statement, SQLUSMALLINT marker, SQLBIGINT* value);
SQLRETURN bindDouble(const OdbcHandle& statement, SQLUSMALLINT marker, double* value);
SQLRETURN bindBit(const OdbcHandle& statement, SQLUSMALLINT marker, unsigned char* value);
SQLRETURN bindText(const OdbcHandle& statement, SQLUSMALLINT marker, WideBuffer& buffer);
// A zero-terminated text of at most `size` code units, for a column of that
// size.
SQLRETURN bindText(const OdbcHandle& statement, SQLUSMALLINT marker, SQLWCHAR* units,
                   std::size_t size);

// Column reads. Each raises the detailed ErrorOdbc with `text` when the call
// does not return SQL_SUCCESS and gives nullopt for NULL.
std::optional<int> getInteger(const OdbcHandle& statement, SQLUSMALLINT column, SQLLEN bufferLength,
                              const char* function, const char* text);
// A number column. With `exactText` the column holds the number as text
// (see exactReal) and is parsed in the "C" convention; otherwise it is read as
// SQL_C_DOUBLE. Text that is no number raises the plain ErrorOdbc with `text`.
std::optional<double> getDouble(const OdbcHandle& statement, SQLUSMALLINT column, bool exactText,
                                const char* function, const char* text);
std::optional<bool> getBit(const OdbcHandle& statement, SQLUSMALLINT column, const char* function,
                           const char* text);
// Reads a text column into a buffer of `bytes` bytes and converts it to UTF-8.
std::optional<std::string> getText(const OdbcHandle& statement, SQLUSMALLINT column,
                                   std::size_t bytes, const char* function, const char* text);

// The number in a zero-terminated text ("C" convention, the whole text);
// nullopt when the text is no number.
std::optional<double> parseDouble(const char* text);

// The select expression of a number column of a data source whose ODBC
// driver returns numbers with only 15 significant digits (SQLite's): the
// stored double as text with 21 significant digits (NULL stays NULL).
// SQLite's own formatting is off in the 17th digit for some large numbers;
// with 21 digits its error stays below half a unit in the last place of the
// double (at most 0.43 of it, for the largest numbers), so parsing the text
// gives the stored double back. Other data
// sources get the column itself. Writing needs no such care: bound
// SQL_C_DOUBLE parameters are stored bit for bit.
std::string exactReal(const std::string& column, bool exactText);

// UTF-8 of a zero-terminated UTF-16 buffer; a lone high surrogate left at the
// end by a driver that cut the text is dropped.
std::string toUtf8(const SQLWCHAR* units);

// Executes `sql` directly on `statement`. Parameter buffers live only as
// long as the operation that bound them, so every statement starts without
// bindings: none can point at a buffer that is gone.
inline void execDirect(const OdbcHandle& statement, const std::string& sql, const char* function,
                       const char* text) {
  SQLFreeStmt(statement.get(), SQL_RESET_PARAMS);
  check(countedExecDirect(statement.get(), (SQLCHAR*)sql.c_str(), SQL_NTS), function, text,
        statement);
}
inline void prepare(const OdbcHandle& statement, const std::string& sql, const char* function,
                    const char* text) {
  SQLFreeStmt(statement.get(), SQL_RESET_PARAMS);
  check(countedPrepare(statement.get(), (SQLCHAR*)sql.c_str(), SQL_NTS), function, text, statement);
}
inline void closeCursor(const OdbcHandle& statement, const char* function, const char* text) {
  check(SQLFreeStmt(statement.get(), SQL_CLOSE), function, text, statement);
}

} // namespace OdbcSupport
