#pragma once
// One calculation of a sensitivity round or homotopy point: quieter than a
// calculation on its own, from the numbers the case holds and once more from
// a new case's estimates when that ends with errors, as `calculate` is
// (calculateWithFreshRestart). Whatever the calculation raises is returned
// as its message, for the round or point to record as its error; nothing
// escapes.

#include <exception>
#include <string>

#include "StudyVerbosity.h"
#include "vurex/core/FreshRestart.h"
#include "vurex/core/Model.h"
#include "vurex/utility/Error.h"

namespace study {

// The message of what the calculation raised; empty when it raised nothing.
inline std::string calculateCatching(Model& model) {
  try {
    QuieterCalculation quieter(2);
    calculateWithFreshRestart(model);
  } catch (const Error& error) {
    return error.message().empty() ? std::string("calculation failed") : error.message();
  } catch (const std::exception& error) {
    return std::string("calculation failed: ") + error.what();
  }
  return {};
}

} // namespace study
