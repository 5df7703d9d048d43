#pragma once
// Quantity paths, read one way wherever a user names a quantity (the
// quantities of `new`, the variables of sensitivity studies and homotopies):
// the parts of a case down to the quantity, separated by dots, then the
// quantity's tag, or a vector's tag and an element index in square brackets,
// at any depth ("GM.A", "FEED.Tphase.x[0]", "ICE.reactions[0].z"). The parts
// may be separated by colons as well ("FEED:Tphase.x[0]").

#include <string>

#include "vurex/persistency/Object.h"
#include "vurex/value/Value.h"

namespace Vurex::Core {

class QuantityPath {
 public:
  // The quantity `path` names below `root`. ErrorRunTime from `function`,
  // naming the path, for a path that names nothing ("quantity path
  // FEED.Tphase.y names nothing: FEED.Tphase has no quantity y") and for an
  // index past a vector's end ("index 9 out of range for FEED.Tphase.x (0 to
  // 4)").
  QuantityPath(Object& root, const std::string& path, const char* function);

  // The part that holds the quantity, and the path to it ("" for the root).
  Object& owner() const { return *owner_; }
  const std::string& ownerPath() const { return ownerPath_; }
  // The quantity's tag, with its index for an element of a vector.
  const std::string& leaf() const { return leaf_; }
  // The vector's path ("FEED.Tphase.x") or the quantity's.
  std::string vectorPath() const;
  Vurex::Value& value() const { return *value_; }

 private:
  std::string ownerPath_;
  std::string leaf_;
  Object* owner_ = nullptr;
  Vurex::Value* value_ = nullptr;
};

} // namespace Vurex::Core
