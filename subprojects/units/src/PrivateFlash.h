#pragma once
// The flash of a stream a unit keeps for itself (a working or a reference
// stream outside the flowsheet's tree). No case summary sees such a stream,
// so what its flash reports is recorded on the unit, named after the
// stream: a failure of the private flash is the unit's failure.

#include "vurex/core/Model.h"
#include "vurex/streams/Stream.h"

#include <string>

namespace Vurex::Units {

// Calculates `stream` (its own flash mode, at level 0) and records its
// errors and warnings of that calculation on `unit` as
// "<name>: <message>". The state of a private stream is a working state
// (a probe along a curve, an isentropic reference): the warning of a state
// that is not its phase's, or outside its model's range, stays with the
// stream.
inline void flashPrivateStream(Model& unit, Stream& stream, const std::string& name) {
  stream.resetErrors();
  stream.go(1, 0);
  for (const std::string& error : stream.errors())
    unit.addError(name + ": " + error);
  for (const std::string& warning : stream.warnings())
    if (warning != stream.phaseStateMessage() && warning != stream.modelRangeMessage())
      unit.addWarning(name + ": " + warning);
}

} // namespace Vurex::Units
