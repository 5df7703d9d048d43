#pragma once
// The homotopy run as a case operation and as the "homotopy" command of the
// kernel program.
//
// Like every case operation it catches whatever is thrown inside it, prints
// the message on standard error and returns a status: 0, -81 when the case
// holds no model, -84 when the run or the store update failed.

#include "vurex/core/HomotopyInput.h"

namespace Vurex::User {

class Case;

// Walks the case's model as `input` says and writes the values it ends with
// (those of the last point that converged) back to the store. A point whose
// calculation ends with errors stops the run, which still counts as a
// success; an error raised on the way stores nothing.
int homotopySync(Case& theCase, const HomotopyInput& input);

// The "homotopy" command on stored object `id`: restores the case, reads
// "Homotopy.xml" and runs homotopySync. Returns `id` on success, else the
// negative status; a missing, unreadable or malformed input file gives -84.
int homotopyCommand(int id);

} // namespace Vurex::User
