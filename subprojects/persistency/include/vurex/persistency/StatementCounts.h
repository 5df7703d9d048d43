#pragma once
// The number of statement calls that the ODBC stores of this process sent to
// the driver manager since the process started (see PersistencyOdbc).

struct StatementCounts {
  long long prepares = 0; // SQLPrepare
  long long executes = 0; // SQLExecute of a prepared statement
  long long directs = 0;  // SQLExecDirect
  long long fetches = 0;  // SQLFetch
  long long connects = 0; // SQLConnect: a new session with the data source

  // Statements that reach the data source: executions of either kind.
  long long statements() const { return executes + directs; }
};

inline StatementCounts operator-(const StatementCounts& a, const StatementCounts& b) {
  return {a.prepares - b.prepares, a.executes - b.executes, a.directs - b.directs,
          a.fetches - b.fetches, a.connects - b.connects};
}
