/*
 * Builds JSON listings of the registered types and the kernel's enumerators by joining each item's
 * own toJson() text with commas, setting status to 0 on completion.
 */
#include "vurex/user/Listings.h"

#include "vurex/persistency/NodeFactory.h"
#include "vurex/user/KernelInfo.h"

namespace Vurex::User {

std::string types(int& status) {
  std::string text = "{\"types\":[";
  bool first = true;
  for (const TypeDescriptor& descriptor : NodeFactory::typeDescriptors()) {
    if (!first) text += ',';
    first = false;
    text += NodeFactory::listedDescriptor(descriptor.name).toJson();
  }
  text += "]}";
  status = 0;
  return text;
}

std::string enumerators(int& status) {
  std::string text = "{\"enumerators\":[";
  // Without a live KernelInfo the result is {"enumerators":[]}, still with status 0.
  if (const KernelInfo* info = KernelInfo::instance()) {
    bool first = true;
    for (const Vurex::Core::Enumerator& enumerator : info->enumerators()) {
      if (!first) text += ',';
      first = false;
      text += enumerator.toJson();
    }
  }
  text += "]}";
  status = 0;
  return text;
}

} // namespace Vurex::User
