/*
 * Keeps the kernel's descriptive data and publishes the most recently constructed instance through
 * a file-local pointer that does not own it. Construction also registers the name and license with
 * the library registry.
 */
#include "vurex/user/KernelInfo.h"

#include <utility>

#include "vurex/utility/LibraryRegistry.h"

namespace {
// Constant-initialised, so it is valid before any static initialiser runs.
const KernelInfo* current = nullptr;
} // namespace

KernelInfo::KernelInfo(std::string name, std::string description, std::string license,
                       std::string version, std::string defaultType, std::string uuid)
    : name_(std::move(name)), description_(std::move(description)), license_(std::move(license)),
      version_(std::move(version)), apiVersion_("0.1"), defaultType_(std::move(defaultType)),
      uuid_(std::move(uuid)) {
  LibraryRegistry::add(name_, license_, 20);
  current = this;
}

KernelInfo::~KernelInfo() {
  // With A built before B, destroying A leaves B published; destroying B leaves null, not A.
  if (current == this) current = nullptr;
}

const KernelInfo* KernelInfo::instance() {
  return current;
}

void KernelInfo::addLanguage(const std::string& code) {
  languages_.push_back(code);
}

void KernelInfo::addEnumerator(const Vurex::Utility::EnumeratorInterface& enumerator) {
  enumerators_.emplace_back(enumerator);
}
