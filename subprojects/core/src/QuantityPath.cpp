/*
 * Resolves a textual path to a quantity in an object tree. The constructor walks the parts from
 * the root, then takes the last name as an element of a vector or as a single quantity, and throws
 * ErrorRunTime where a step fails. It keeps pointers into the tree, so the tree must outlive their
 * use.
 */
#include "vurex/core/QuantityPath.h"

#include <algorithm>

#include "vurex/core/InputRefusals.h"
#include "vurex/utility/Error.h"

namespace Vurex::Core {

namespace {

std::string joined(const std::string& owner, const std::string& tag) {
  return owner.empty() ? tag : owner + "." + tag;
}

} // namespace

QuantityPath::QuantityPath(Object& root, const std::string& path, const char* function) {
  // Always throws; the code after each refusal relies on not being reached.
  const auto refuse = [function](const std::string& text) {
    throw ErrorRunTime(function, text.c_str());
  };
  const auto refuseNothing = [&](const std::string& why) {
    refuse("quantity path " + path + " names nothing: " + why);
  };
  std::string dotted = path;
  // Both separators are equal: A:B.x has owner path A.B and leaf x. A path without any separator
  // leaves the root as owner.
  std::replace(dotted.begin(), dotted.end(), ':', '.');
  const std::size_t dot = dotted.rfind('.');
  if (dot != std::string::npos) ownerPath_ = dotted.substr(0, dot);
  leaf_ = dot == std::string::npos ? dotted : dotted.substr(dot + 1);

  owner_ = &root;
  // For A.B the tags are A (start 0) and B (start 2); start 4 then ends the loop. The <= makes an
  // empty last tag, as in A..x, be looked up too.
  for (std::size_t start = 0; !ownerPath_.empty() && start <= ownerPath_.size();) {
    const std::size_t end = std::min(ownerPath_.find('.', start), ownerPath_.size());
    const std::string tag = ownerPath_.substr(start, end - start);
    Object* child = nullptr;
    try {
      child = &owner_->at(tag);
    } catch (const Error&) {
      refuseNothing((start == 0 ? std::string("the case") : ownerPath_.substr(0, start - 1)) +
                    " has no part " + tag);
    }
    owner_ = child;
    start = end + 1;
  }

  if (const auto element = indexedLeaf(leaf_)) {
    const long long size = elementsOf(*owner_, element->first);
    const std::string vector = joined(ownerPath_, element->first);
    if (size == 0) refuseNothing(vector + " is not a vector of quantities");
    // Checked in the wide type, before the index is narrowed to int.
    if (element->second < 0 || element->second >= size)
      refuse("index " + std::to_string(element->second) + " out of range for " + vector +
             " (0 to " + std::to_string(size - 1) + ")");
    value_ = &owner_->Q(element->first, static_cast<int>(element->second));
    return;
  }
  if (!owner_->hasQuantity(leaf_))
    refuseNothing((ownerPath_.empty() ? std::string("the case") : ownerPath_) +
                  " has no quantity " + leaf_);
  value_ = &owner_->Q(leaf_);
}

std::string QuantityPath::vectorPath() const {
  const auto element = indexedLeaf(leaf_);
  return joined(ownerPath_, element ? element->first : leaf_);
}

} // namespace Vurex::Core
