#pragma once
// Helpers shared by the user-API operations: the store connection, the trace
// lines of the operations and the reporting of whatever they catch.

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "vurex/persistency/PersistencyOdbc.h"
#include "vurex/utility/Diagnostic.h"
#include "vurex/utility/Error.h"
#include "vurex/utility/Text.h"

namespace Vurex::User::detail {

// The data source every operation works on.
inline constexpr const char* dataSourceName = "persistency";

inline std::unique_ptr<PersistencyOdbc> openStore() {
  return std::make_unique<PersistencyOdbc>(dataSourceName);
}

// A trace line of the user API: printed when globalVerbosity >= level, with
// level + 1 asterisks ("level 0, one star").
#define VUREX_USER_TRACE(level, function, message) VUREX_TRACE(1, (level) + 1, function, message)

// A message for the terminal: its lines kept, every control character and
// malformed byte inside them escaped, since messages echo texts from outside
// (tags, names, paths) that must not drive the terminal.
inline std::string printable(std::string_view message) {
  std::string text;
  text.reserve(message.size());
  for (std::size_t start = 0; start <= message.size();) {
    const std::size_t end = std::min(message.find('\n', start), message.size());
    text += Vurex::Utility::escapeControlCharacters(message.substr(start, end - start));
    if (end == message.size()) break;
    text += '\n';
    start = end + 1;
  }
  return text;
}

// Reports the exception in flight (call only inside a catch block): the
// system's errors with `function` appended as caller, the standard library's
// and the JSON library's by their text, anything else as "unknown error".
inline void reportCurrentException(const char* function) {
  try {
    throw;
  } catch (Error& error) {
    error.appendCaller(function);
    std::cerr << printable(error.message()) << std::endl;
  } catch (const std::exception& error) {
    std::cerr << printable(error.what()) << std::endl;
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
