#pragma once
// The own numbers of every model of a tree (a model, its parts, their parts
// ...), taken before a calculation, to be put back over a tree where the
// calculation failed; and the streams that leave a vertex, whose numbers a
// failed vertex puts back with its own.

#include <algorithm>
#include <cstddef>
#include <functional>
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
  // Takes the numbers of `model` and of all its parts, beside those taken
  // before.
  void take(Model& model) {
    std::size_t count = kept_.size();
    takeInto(model, count);
    sortIndex();
  }
  // Takes the numbers of `model` and of all its parts again, into the
  // vectors of the last take where the tree holds the same models in the
  // same order; otherwise afresh, into the storage of the last take (a
  // stream's calculation retakes a snapshot of another stream's tree).
  void retake(Model& model) {
    std::size_t next = 0;
    if (retakeInPlace(model, next) && next == kept_.size()) return;
    // Taken afresh, each part found at the place it had last time (a fresh
    // stream built where the last one was) without the checked cast.
    index_.clear();
    std::size_t count = 0;
    takeInto(model, count);
    kept_.resize(count);
    seen_.resize(count);
    sortIndex();
  }

  // Puts back the numbers of `model` and of all its parts; a part made
  // since they were taken is left as it is.
  void restore(Model& model) const {
    if (const std::vector<double>* numbers = numbersOf(model)) restoreHeld(model, *numbers);
    for (const auto& [tag, child] : model.children())
      restore(*my_cast<Model*>(child.get(), "TreeNumbers::restore"));
  }
  // Puts back the numbers of a unit that failed, and of the streams that
  // leave it: its own, and those of every unit and stream within it (a
  // composite's) with all their parts; not those of its other parts (a
  // reaction, a rating), whose state tells why it failed. The streams'
  // warnings go too (dropStreamWarnings).
  void restoreFailed(VertexBase& unit) const {
    if (const std::vector<double>* numbers = numbersOf(unit)) restoreHeld(unit, *numbers);
    for (const auto& [tag, child] : unit.children())
      if (dynamic_cast<VertexBase*>(child.get()) != nullptr ||
          dynamic_cast<EdgeBase*>(child.get()) != nullptr)
        restore(*my_cast<Model*>(child.get(), "TreeNumbers::restoreFailed"));
    for (EdgeBase* outlet : outletsOf(unit))
      restore(*outlet);
    dropStreamWarnings(unit);
  }
  // The warnings of the streams within a unit that failed and of those that
  // leave it dropped, their errors kept: a failed calculation's states are
  // no answer to judge, whether their numbers go back (its go, a
  // flowsheet's calculation) or stay until the calculation that holds the
  // unit gives them back (a sequential pass); a simultaneous answer judges
  // none of them.
  static void dropStreamWarnings(VertexBase& unit) {
    const auto drop = [](Model& model, const auto& self) -> void {
      if (dynamic_cast<EdgeBase*>(&model) != nullptr && !model.warnings().empty())
        model.restoreMessages(model.errors(), {});
      for (const auto& [tag, child] : model.children())
        self(*my_cast<Model*>(child.get(), "TreeNumbers::dropStreamWarnings"), self);
    };
    for (const auto& [tag, child] : unit.children())
      if (dynamic_cast<VertexBase*>(child.get()) != nullptr ||
          dynamic_cast<EdgeBase*>(child.get()) != nullptr)
        drop(*my_cast<Model*>(child.get(), "TreeNumbers::dropStreamWarnings"), drop);
    for (EdgeBase* outlet : outletsOf(unit))
      drop(*outlet, drop);
  }
  // Every model taken, with its numbers, in the order taken: its own
  // numbers (ownNumbers) first, then what takeHeld adds.
  const std::vector<std::pair<Model*, std::vector<double>>>& kept() const { return kept_; }

 private:
  // What a snapshot holds of a model, into `numbers`: its own numbers, then
  // the start of its next calculation beyond its items
  // (Model::takeCalculationStart). Put back together, the model's next
  // calculation starts as it would have.
  static void takeHeld(Model& model, std::vector<double>& numbers) {
    numbers.clear();
    numbers.reserve(ownNumberCount(model));
    forEachOwnNumber(model, [&](const Vurex::Value& v) { numbers.push_back(v.value()); });
    model.takeCalculationStart(numbers);
  }
  static void restoreHeld(Model& model, const std::vector<double>& numbers) {
    restoreOwnNumbers(model, numbers);
    const std::size_t own = ownNumberCount(model);
    if (own <= numbers.size())
      model.restoreCalculationStart(numbers.data() + own, numbers.size() - own);
  }
  // Takes `model` and its parts into kept_ from place `count` on, each into
  // the vector there where there is one. A part is looked up at its place
  // before that place is written: the places after `count` still hold the
  // last take's.
  void takeInto(Model& model, std::size_t& count) {
    index_.emplace_back(&model, count);
    if (count == kept_.size()) kept_.emplace_back();
    const Seen seen{static_cast<const Node*>(&model), &typeid(model)};
    if (count == seen_.size())
      seen_.push_back(seen);
    else
      seen_[count] = seen;
    auto& [owner, numbers] = kept_[count++];
    owner = &model;
    takeHeld(model, numbers);
    for (const auto& [tag, child] : model.children())
      takeInto(partAt(*child, count), count);
  }
  // Sorted by address, a model taken twice in the order taken.
  void sortIndex() {
    std::sort(index_.begin(), index_.end(), [](const IndexEntry& a, const IndexEntry& b) {
      return std::less<const Model*>()(a.first, b.first) ||
             (a.first == b.first && a.second < b.second);
    });
  }
  // The numbers of `model`'s last take, or null.
  const std::vector<double>* numbersOf(const Model& model) const {
    auto at = std::upper_bound(index_.begin(), index_.end(), &model,
                               [](const Model* key, const IndexEntry& entry) {
                                 return std::less<const Model*>()(key, entry.first);
                               });
    if (at == index_.begin() || (--at)->first != &model) return nullptr;
    return &kept_[at->second].second;
  }

  bool retakeInPlace(Model& model, std::size_t& next) {
    if (next >= kept_.size() || kept_[next].first != &model) return false;
    takeHeld(model, kept_[next++].second);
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
  // Where each model's numbers are in kept_, sorted by the model's address:
  // a vector, so that a retake of another tree reuses its storage.
  using IndexEntry = std::pair<const Model*, std::size_t>;
  std::vector<IndexEntry> index_;
  // Per model taken, the node it was found as and its class.
  struct Seen {
    const Node* node;
    const std::type_info* type;
  };
  std::vector<Seen> seen_;
};

} // namespace Vurex::Core::detail
