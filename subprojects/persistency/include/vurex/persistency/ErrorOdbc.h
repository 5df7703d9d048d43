#pragma once
// ErrorOdbc: the error of the ODBC store.
//
// Message (after the "Error was thrown by function: " line of every Error):
//   "Odbc database driver Error: error in call to <text>" and a line end,
// and, in the detailed form, the diagnostic records of the handle on which
// the failed call was made, each as
//   "ODBC error message: <SQLSTATE> <driver's text> <native code>"
// one after the other with no separator and no line end after the last;
// records with SQLSTATE 01004 (string data, right truncated) are skipped. A
// call that returned SQL_INVALID_HANDLE reads no record and shows the line
// "ODBC error message: Invalid handle" instead.

#include "vurex/utility/Error.h"

class ErrorOdbc : public Error {
 public:
  // Plain form, for failures that carry no driver diagnostics.
  ErrorOdbc(const char* function, const char* text);
  // Detailed form for a failed ODBC call: `handle` is an ODBC handle of type
  // `handleType` (1 environment, 2 connection, 3 statement) and `result` the
  // call's return code.
  ErrorOdbc(const char* function, const char* text, void* handle, short handleType, short result);
};
