#pragma once
// The pieces the flash splitter and the flash degasser share: their internal
// mixed stream, made by type name and never stored, and the starting
// temperature of its first calculation.

#include "vurex/persistency/Defaults.h"
#include "vurex/persistency/Node.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/streams/Stream.h"
#include "vurex/utility/Error.h"
#include "vurex/value/Value.h"

#include <memory>
#include <string>

namespace Vurex::Units {

// A new stream of the registered type `type` with `tag`, an empty
// description and no options, outside any tree. An unknown type raises the
// factory's error, a type that is no stream ErrorDynamicCast from `caller`.
inline std::unique_ptr<Stream> makeInternalStream(const std::string& type, const std::string& tag,
                                                  const char* caller) {
  std::unique_ptr<Node> node =
      NodeFactory::create(type, Defaults(tag, ""), 0, nullptr, nullptr, nullptr);
  auto* stream = dynamic_cast<Stream*>(node.get());
  if (stream == nullptr)
    throw ErrorDynamicCast(caller, node->type().c_str(), "Stream", node->tag().c_str());
  node.release();
  return std::unique_ptr<Stream>(stream);
}

// The first outlet temperature of a drum: its own T when that was changed
// from the default 298.15 K, else the mean inlet temperature.
inline Vurex::Value startTemperature(const Vurex::Value& T, const Vurex::Value& Tavg) {
  return T.value() != 298.15 ? T : Tavg;
}

} // namespace Vurex::Units
