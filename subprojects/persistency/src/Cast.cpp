#include "vurex/persistency/Cast.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

#include "vurex/utility/Error.h"

namespace {

// The type's name as written in source ("Object*"), or the compiler's name
// when it cannot be demangled.
std::string readableName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

} // namespace

void throwCastError(const char* caller, const Node& node, const std::type_info& target) {
  throw ErrorDynamicCast(caller, node.type().c_str(), readableName(target).c_str(),
                         node.tag().c_str());
}
