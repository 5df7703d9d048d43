#pragma once
// Helpers shared by the user-API operations: the store connection, the trace
// lines of the operations and the reporting of whatever they catch.

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"

namespace Vurex::User::detail {

// The data source every operation works on.
inline constexpr const char* dataSourceName = "persistency";

inline std::unique_ptr<PersistencyOdbc> openStore() {
  return std::make_unique<PersistencyOdbc>(dataSourceName);
}

// A trace line of the user API: printed when globalVerbosity >= level, with
// level + 1 asterisks ("level 0, one star").
#define VUREX_USER_TRACE(level, function, message) VUREX_TRACE(1, (level) + 1, function, message)

// Reports the exception in flight (call only inside a catch block): the
// system's errors with `function` appended as caller, the standard library's
// and the JSON library's by their text, anything else as "unknown error".
inline void reportCurrentException(const char* function) {
  try {
    throw;
  } catch (Error& error) {
    error.appendCaller(function);
    std::cerr << error.message() << std::endl;
  } catch (const std::exception& error) {
    std::cerr << error.what() << std::endl;
  } catch (...) {
    std::cerr << "unknown error" << std::endl;
  }
}

// Reports on standard error that a handle names a part of a stored case
// rather than a case: the commands on cases work on whole cases only.
inline void reportNotACase(int id, int caseId) {
  std::cerr << "Id " << id << " is not a case: it is part of case " << caseId << std::endl;
}

} // namespace Vurex::User::detail
