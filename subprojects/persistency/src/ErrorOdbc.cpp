/*
 * Builds the error text for a failed ODBC call: a header line with the caller's text, then either
 * a fixed line for an invalid handle or the diagnostic records read from the handle.
 */
#include "vurex/persistency/ErrorOdbc.h"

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
  if (result == SQL_INVALID_HANDLE) {
    appendLine("ODBC error message: Invalid handle");
    return;
  }
  // Diagnostic records count from 1; the first call that does not return SQL_SUCCESS ends the
  // loop.
  for (SQLSMALLINT record = 1;; ++record) {
    // Five characters of SQLSTATE and the terminating null.
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[5000] = {};
    if (SQLGetDiagRec(handleType, handle, record, state, &native, message, sizeof(message),
                      nullptr) != SQL_SUCCESS)
      break;
    if (std::strcmp(reinterpret_cast<const char*>(state), "01004") == 0) continue;
    // Records follow one another with no separator and no line end.
    appendText(std::string("ODBC error message: ") + reinterpret_cast<const char*>(state) + ' ' +
               reinterpret_cast<const char*>(message) + ' ' + std::to_string(native));
  }
}
