#pragma once
// The sensitivity study as a case operation and as the "sensitivity"
// command of the kernel program.
//
// Like every case operation it catches whatever is thrown inside it, prints
// the message on standard error and returns a status: 0, -81 when the case
// holds no model, -84 when the study failed. A study that fails keeps the
// rows of the rounds it performed before.

#include "vurex/core/SensitivityInput.h"
#include "vurex/core/SensitivityResult.h"

namespace Vurex::User {

class Case;

// The study described by `input` on the case's model; the case is not
// written back to the store. Returns the rows performed and sets `status`.
// The rows are also written to "SensitivityResults.xml" after every round.
SensitivityResult sensitivitySync(Case& theCase, const SensitivityInput& input, int& status);

// The "sensitivity" command on stored object `id`: restores the case, reads
// "SensitivityInput.xml", runs the study and writes its rows to
// "SensitivityResults.xml" (left untouched when no round ran). Returns `id`
// on success, else the negative status; a missing or malformed input file
// gives -84.
int sensitivityCommand(int id);

} // namespace Vurex::User
