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
#include "TreeNumbers.h"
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

// A number of the case that a round or point turned into NaN (a recovery
// whose feed the round brought to nothing) is no answer: an error of the
// part that holds it, so that the round or point counts as failed. Numbers
// that were NaN at the last converged round or point (the recovery of a
// component never fed) stay as they are. Only a state that the study
// calculated is compared: a case read from the store holds 0 where its
// calculation left NaN.
class NotANumberWatch {
 public:
  void converged(Model& model) {
    before_.retake(model);
    taken_ = true;
  }
  void flag() const {
    if (!taken_) return;
    for (const auto& [part, numbers] : before_.kept()) {
      std::string tag;
      if (Vurex::Core::detail::firstTurnedNaN(*part, numbers, tag))
        part->addError(tag + " is not a number");
    }
  }

 private:
  Vurex::Core::detail::TreeNumbers before_;
  bool taken_ = false;
};

} // namespace study
