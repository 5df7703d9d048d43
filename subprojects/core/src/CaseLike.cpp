#include "vurex/core/CaseLike.h"

#include <algorithm>
#include <string>
#include <utility>

#include "vurex/core/Model.h"
#include "vurex/persistency/Cast.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/OriginalOptions.h"
#include "vurex/utility/Error.h"

namespace Vurex::Core {

namespace {

constexpr const char* self = "Vurex::Core::firstDifference";

// Whether two tables hold items of the same tags.
template <class Table>
bool sameTags(const Table& mine, const Table& theirs) {
  return mine.size() == theirs.size() &&
         std::equal(mine.begin(), mine.end(), theirs.begin(),
                    [](const auto& a, const auto& b) { return a.first == b.first; });
}

// Whether two tables of vectors or matrices hold the same tags, each of as
// many elements.
template <class Table>
bool sameSizes(const Table& mine, const Table& theirs) {
  return sameTags(mine, theirs) &&
         std::equal(mine.begin(), mine.end(), theirs.begin(), [](const auto& a, const auto& b) {
           return a.second->value().size() == b.second->value().size();
         });
}

// The first option that `object`'s type declares and that `object` holds
// with another value than `fresh`; empty when none (or a type not
// registered).
std::string firstOtherOption(const Object& object, const Object& fresh) {
  const TypeDescriptor* declared = nullptr;
  try {
    declared = &NodeFactory::typeDescriptor(object.type());
  } catch (const Error&) {
    return {};
  }
  for (const IntegerOption& option : declared->integerOptions) {
    const auto mine = object.integers().find(option.name);
    const auto theirs = fresh.integers().find(option.name);
    if (mine != object.integers().end() && mine->second->value() != theirs->second->value())
      return option.name;
  }
  for (const StringOption& option : declared->stringOptions) {
    const auto mine = object.strings().find(option.name);
    const auto theirs = fresh.strings().find(option.name);
    if (mine != object.strings().end() && mine->second->value() != theirs->second->value())
      return option.name;
  }
  return {};
}

// Whether the two parts hold the same items, and vectors and matrices of the
// same sizes.
bool sameItems(const Object& object, const Object& fresh) {
  return sameTags(object.children(), fresh.children()) &&
         sameTags(object.quantities(), fresh.quantities()) &&
         sameTags(object.integers(), fresh.integers()) &&
         sameTags(object.strings(), fresh.strings()) &&
         sameSizes(object.quantityVectors(), fresh.quantityVectors()) &&
         sameSizes(object.quantityMatrices(), fresh.quantityMatrices());
}

} // namespace

TreeDifference firstDifference(const Object& object, const Object& fresh) {
  if (object.type() != fresh.type()) return {&object, &fresh, true, {}};
  if (!sameItems(object, fresh)) return {&object, &fresh, false, {}};
  if (std::string option = firstOtherOption(object, fresh); !option.empty())
    return {&object, &fresh, false, std::move(option)};
  for (const auto& [tag, child] : object.children()) {
    const TreeDifference found =
        firstDifference(*my_cast<const Object*>(child.get(), self),
                        *my_cast<const Object*>(fresh.children().at(tag).get(), self));
    if (found.part != nullptr) return found;
  }
  return {};
}

std::unique_ptr<Model> builtCaseLike(const Model& model) {
  const OriginalOptions options(model);
  std::unique_ptr<Node> node =
      NodeFactory::create(model.type(), model.currentDefaults(), 0, nullptr, nullptr, nullptr);
  std::unique_ptr<Model> built(my_cast<Model*>(node.get(), "Vurex::Core::builtCaseLike"));
  node.release();
  return built;
}

std::unique_ptr<Model> newCaseLike(const Model& model) {
  std::unique_ptr<Model> fresh = builtCaseLike(model);
  fresh->setup();
  return fresh;
}

} // namespace Vurex::Core
