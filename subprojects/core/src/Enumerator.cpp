/*
 * Keeps a name, a description and a list of options, which starts empty or as a copy of another
 * enumerator's.
 */
#include "vurex/core/Enumerator.h"

#include <utility>

namespace Vurex::Core {

Enumerator::Enumerator(std::string name, std::string description)
    : name_(std::move(name)), description_(std::move(description)) {}

Enumerator::Enumerator(const Vurex::Utility::EnumeratorInterface& other)
    : name_(other.name()), description_(other.description()), options_(other.begin(), other.end()) {
}

// Options stay in the order added, duplicates included.
void Enumerator::add(const Option& option) {
  options_.push_back(option);
}

} // namespace Vurex::Core
