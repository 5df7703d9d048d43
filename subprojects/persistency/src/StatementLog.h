#pragma once
// A copy of every statement that this process sends to the data source, its
// parameter values written in as literals, appended to the file that the
// environment variable RIVELT_STATEMENT_LOG names. Replayed with the
// database's own shell (`sqlite3 FILE.sqlite < LOG`), it does the database's
// part of a command without the program: the floor to compare the program's
// time with. Off when the variable is unset or empty: each statement then
// costs one test of a flag, and nothing the store sends or reads changes.

#include <sql.h>

#include <cstddef>

namespace StatementLog {

// Whether statements are logged (read once, at the first call).
bool enabled();

// The text of a statement prepared on `statement`.
void prepared(SQLHSTMT statement, const char* sql);
// Input parameter `marker` of `statement`: a value of the C type `cType`
// (SQL_C_LONG, SQL_C_SBIGINT, SQL_C_DOUBLE, SQL_C_BIT or a zero-terminated
// SQL_C_WCHAR text) at `value`, read when the statement is executed.
void bound(SQLHSTMT statement, SQLUSMALLINT marker, SQLSMALLINT cType, const void* value);
// The prepared statement of `statement`, executed with its bound values.
void executed(SQLHSTMT statement);
// A statement executed directly.
void executedDirectly(const char* sql);
// A statement of the connection's transactions: BEGIN, COMMIT or ROLLBACK.
void transaction(const char* sql);

} // namespace StatementLog
