#pragma once
// The checks "new" makes of the options it is given, in one place: for the
// "new" command, and for a stored case read back as the options it holds.

#include <string>

#include "CaseBuild.h"
#include "vurex/persistency/Defaults.h"

namespace Vurex::User::detail {

// The case of `type` made from `settings` as "new" makes it, not set up.
// Raises ErrorRunTime from `function`, naming every problem, for a count
// beyond what the type lists, an option no part reads, a value its
// declaration does not admit, and an option that contradicts the type
// another option chose for a part: typeV = "Membrane12Rtsc" beside typeX =
// "MembraneMulti12<Membrane12Cstr>", whose stages are Membrane12Cstr.
BuiltCase makeCheckedCase(const char* function, const std::string& type, const Defaults& settings);

} // namespace Vurex::User::detail
