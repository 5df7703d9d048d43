#include "vurex/persistency/OriginalOptions.h"

#include <string>
#include <vector>

#include "vurex/persistency/Object.h"

namespace {
// Constant-initialised: valid before any static initialiser runs.
OriginalOptions* current = nullptr;
} // namespace

OriginalOptions::OriginalOptions(const Object& original) : original_(original), outer_(current) {
  current = this;
}

OriginalOptions::~OriginalOptions() {
  current = outer_;
}

const Object* OriginalOptions::nodeAt(const Object& made) {
  if (current == nullptr) return nullptr;
  // The tags from `made` up to its root, whose tag must be the original's.
  std::vector<const Item*> chain{&made};
  while (chain.back()->parent() != nullptr && chain.back()->parent() != chain.back())
    chain.push_back(chain.back()->parent());
  if (chain.back()->tag() != current->original_.tag()) return nullptr;
  const Node* node = &current->original_;
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    const auto child = node->children().find((*it)->tag());
    if (child == node->children().end()) return nullptr;
    node = child->second.get();
  }
  return dynamic_cast<const Object*>(node);
}
