#pragma once
// The flash of a stream a unit keeps for itself (a working or a reference
// stream outside the flowsheet's tree). No case summary sees such a stream,
// so what its flash reports is recorded on the unit, named after the
// stream: a failure of the private flash is the unit's failure.

#include "vurex/core/Model.h"
#include "vurex/streams/Stream.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Vurex::Units {

// Whether a message a private flash repeats is recorded again: a probe
// flashed many times along a curve says each of its messages once.
enum class Repeats { recorded, once };

// Calculates `stream` (its own flash mode, at level 0) and records its
// errors and warnings of that calculation on `unit` as
// "<name>: <message>" (with Repeats::once, those the unit holds already
// are not recorded again). The state of a private stream is a working
// state (a probe along a curve, an isentropic reference): the warning of a
// state that is not its phase's, or outside its model's range, stays with
// the stream.
inline void flashPrivateStream(Model& unit, Stream& stream, const std::string& name,
                               Repeats repeats = Repeats::recorded) {
  stream.resetErrors();
  stream.go(1, 0);
  const auto record = [&](const std::vector<std::string>& held, const std::string& message,
                          void (Model::*add)(std::string)) {
    std::string text = name + ": " + message;
    if (repeats == Repeats::once && std::find(held.begin(), held.end(), text) != held.end()) return;
    (unit.*add)(std::move(text));
  };
  for (const std::string& error : stream.errors())
    record(unit.errors(), error, &Model::addError);
  for (const std::string& warning : stream.warnings())
    if (warning != stream.phaseStateMessage() && warning != stream.modelRangeMessage())
      record(unit.warnings(), warning, &Model::addWarning);
}

} // namespace Vurex::Units
