/*
 * Builds the message of an ODBC failure, either from a text alone or with the diagnostic records
 * the driver keeps on the handle. Those records last only until the next call on that handle, so
 * the error must be built right after the failing call.
 */
#include "vurex/persistency/OdbcError.h"

#include <sql.h>

#include <cstring>
#include <string>

namespace {

std::string header(const char* text) {
  return std::string("Odbc database driver Error: error in call to ") + text;
}

} // namespace

ErrorOdbc::ErrorOdbc(const char* function, const char* text) : Error(function) {
  appendLine(header(text));
}

ErrorOdbc::ErrorOdbc(const char* function, const char* text, void* handle, short handleType,
                     short result)
    : Error(function) {
  appendLine(header(text));
  // An invalid handle has no records to ask for.
  if (result == SQL_INVALID_HANDLE) {
    appendLine("ODBC error message: Invalid handle");
    return;
  }
  std::string records;
  // Records count from 1; any result but SQL_SUCCESS, such as SQL_NO_DATA after the last one, ends
  // the loop.
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[5000] = {};
    if (SQLGetDiagRec(handleType, handle, record, state, &native, text, sizeof(text), nullptr) !=
        SQL_SUCCESS)
      break;
    // 01004 only reports a truncated text, so it is left out.
    if (std::strcmp(reinterpret_cast<const char*>(state), "01004") == 0) continue;
    records += "ODBC error message: ";
    records += reinterpret_cast<const char*>(state);
    records += ' ';
    records += reinterpret_cast<const char*>(text);
    records += ' ';
    records += std::to_string(native);
  }
  // Error offers only whole lines, so the records end with a line end.
  if (!records.empty()) appendLine(records);
}
