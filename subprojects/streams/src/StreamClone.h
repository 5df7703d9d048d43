#pragma once
// What every stream type's clone() is: a new unlinked stream of its own
// class from its current defaults, with its values copied by tag.

#include "vurex/persistency/Node.h"

#include <memory>

template <class S>
std::unique_ptr<Node> cloneStream(const S& stream) {
  auto copy = std::make_unique<S>(stream.currentDefaults(), 0, nullptr, nullptr, nullptr);
  copy->Object::operator=(stream);
  copy->registerItems();
  return copy;
}
