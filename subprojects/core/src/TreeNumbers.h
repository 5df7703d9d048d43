#pragma once
// The own numbers of every model of a tree (a model, its parts, their parts
// ...), taken before a calculation, to be put back over a tree where the
// calculation failed; and the streams that leave a vertex, whose numbers a
// failed vertex puts back with its own.

#include <cstddef>
#include <map>
#include <typeinfo>
#include <utility>
#include <vector>

#include "vurex/core/EdgeBase.h"
#include "vurex/core/Model.h"
#include "vurex/core/VertexBase.h"
#include "vurex/persistency/Cast.h"

#include "OwnNumbers.h"

namespace Vurex::Core::detail {

// The streams beside `vertex` in its flowsheet that leave it.
inline std::vector<EdgeBase*> outletsOf(const VertexBase& vertex) {
  std::vector<EdgeBase*> outlets;
  const auto* flowsheet = dynamic_cast<const Model*>(vertex.parent());
  if (flowsheet == nullptr || flowsheet == &vertex) return outlets;
  for (const auto& [tag, child] : flowsheet->children()) {
    auto* edge = dynamic_cast<EdgeBase*>(child.get());
    if (edge != nullptr && edge->S("fromTAG") == vertex.tag()) outlets.push_back(edge);
  }
  return outlets;
}

class TreeNumbers {
 public:
  // Takes the numbers of `model` and of all its parts.
  void take(Model& model) {
    index_[&model] = kept_.size();
    kept_.emplace_back(&model, ownNumbers(model));
    seen_.push_back({static_cast<const Node*>(&model), &typeid(model)});
    for (const auto& [tag, child] : model.children())
      take(*my_cast<Model*>(child.get(), "TreeNumbers::take"));
  }
  // Takes the numbers of `model` and of all its parts again, into the
  // vectors of the last take where the tree holds the same models in the
  // same order; otherwise as take.
  void retake(Model& model) {
    std::size_t next = 0;
    if (retakeInPlace(model, next) && next == kept_.size()) return;
    kept_.clear();
    index_.clear();
    seen_.clear();
    take(model);
  }

  // Puts back the numbers of `model` and of all its parts; a part made
  // since they were taken is left as it is.
  void restore(Model& model) const {
    const auto kept = index_.find(&model);
    if (kept != index_.end()) restoreOwnNumbers(model, kept_[kept->second].second);
    for (const auto& [tag, child] : model.children())
      restore(*my_cast<Model*>(child.get(), "TreeNumbers::restore"));
  }
  // Puts back the numbers of a unit that failed, and of the streams that
  // leave it: its own, and those of every unit and stream within it (a
  // composite's) with all their parts; not those of its other parts (a
  // reaction, a rating), whose state tells why it failed.
  void restoreFailed(VertexBase& unit) const {
    if (const auto kept = index_.find(&unit); kept != index_.end())
      restoreOwnNumbers(unit, kept_[kept->second].second);
    for (const auto& [tag, child] : unit.children())
      if (dynamic_cast<VertexBase*>(child.get()) != nullptr ||
          dynamic_cast<EdgeBase*>(child.get()) != nullptr)
        restore(*my_cast<Model*>(child.get(), "TreeNumbers::restoreFailed"));
    for (EdgeBase* outlet : outletsOf(unit))
      restore(*outlet);
  }
  // Every model taken, with its numbers, in the order taken.
  const std::vector<std::pair<Model*, std::vector<double>>>& kept() const { return kept_; }

 private:
  bool retakeInPlace(Model& model, std::size_t& next) {
    if (next >= kept_.size() || kept_[next].first != &model) return false;
    std::vector<double>& numbers = kept_[next++].second;
    numbers.clear();
    forEachOwnNumber(model, [&](const Vurex::Value& v) { numbers.push_back(v.value()); });
    for (const auto& [tag, child] : model.children())
      if (!retakeInPlace(partAt(*child, next), next)) return false;
    return true;
  }
  // The model the part `node` is: the one taken at `next` where the node is
  // that very object, of the same class, without the cast's walk through
  // the class tree; else the checked cast.
  Model& partAt(Node& node, std::size_t next) const {
    if (next < seen_.size() && seen_[next].node == &node && *seen_[next].type == typeid(node))
      return *kept_[next].first;
    return *my_cast<Model*>(&node, "TreeNumbers::retake");
  }

  std::vector<std::pair<Model*, std::vector<double>>> kept_;
  std::map<const Model*, std::size_t> index_;
  // Per model taken, the node it was found as and its class.
  struct Seen {
    const Node* node;
    const std::type_info* type;
  };
  std::vector<Seen> seen_;
};

} // namespace Vurex::Core::detail
