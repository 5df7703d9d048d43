#pragma once
// Layout and representation conditions of the streams that only a broken
// program violates. They raise an error instead of ending the process, so
// that the operation that built or calculated the stream reports them like
// any other failure.

#include "vurex/utility/Error.h"

#include <string>

namespace Vurex::Streams {

// ErrorRunTime(function, "<condition> in ../subprojects/streams/src/Stream")
// unless `holds`.
inline void requireInvariant(bool holds, const char* function, const char* condition) {
  if (!holds) {
    const std::string text = std::string(condition) + " in ../subprojects/streams/src/Stream";
    throw ErrorRunTime(function, text.c_str());
  }
}

} // namespace Vurex::Streams
