#pragma once
// Helpers shared by the user-API operations: the store connection, the trace
// lines of the operations and the reporting of whatever they catch.

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "DerivedInputs.h"
#include "vurex/core/Model.h"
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

// True only when the store answers that it holds no object of that id; a
// store that cannot be asked proves nothing. (The count of table N by id
// counts every row for ids not above 0, so for id 0 only an empty store
// proves it; no id below 0 is ever given out.)
inline bool provenMissing(int id) {
  if (id < 0) return true;
  try {
    return openStore()->countRows("N", id) == 0;
  } catch (...) {
    return false;
  }
}

inline void reportNoCase(int id) {
  std::cerr << "no case with id " << id << std::endl;
}

// Writes the calculated values of case `id` back to its rows, with the
// record of what it derived (recordDerived). When the rows
// are gone by then (another command removed the case meanwhile) the failure
// says so rather than naming the statement that found nothing to update.
inline void updateStoredCase(Model& model, int id) {
  try {
    auto store = openStore();
    // The values and the record of what the case derived, at once.
    store->push_transaction();
    model.update(*store);
    recordDerived(*store, model, id);
    store->pop_transaction();
  } catch (...) {
    if (provenMissing(id)) {
      throw ErrorRunTime("Vurex::User::updateStoredCase",
                         "the case was removed while it was calculated");
    }
    throw;
  }
}

// Reports on standard error that a handle names a part of a stored case
// rather than a case: the commands on cases work on whole cases only.
inline void reportNotACase(int id, int caseId) {
  std::cerr << "Id " << id << " is not a case: it is part of case " << caseId << std::endl;
}

} // namespace Vurex::User::detail
