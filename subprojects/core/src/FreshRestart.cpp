#include "vurex/core/FreshRestart.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vurex/core/EdgeBase.h"
#include "vurex/core/Model.h"
#include "vurex/core/VertexBase.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/utility/Error.h"

#include "OwnNumbers.h"

namespace {

constexpr const char* self = "calculateWithFreshRestart";

// Whether any model of the tree holds an error.
bool hasErrors(const Model& model) {
  if (!model.errors().empty()) return true;
  for (const auto& [tag, child] : model.children())
    if (hasErrors(*my_cast<const Model*>(child.get(), self))) return true;
  return false;
}

// Every number of the tree's quantities as it was before the first
// calculation, with whether it is a pure input (flagged input, not output).
class NumbersBefore {
 public:
  explicit NumbersBefore(Object& root) { collect(root); }

  // Puts back the numbers that are not estimates: the pure inputs, and
  // whatever the first calculation left as it was (a parameter, or an input
  // that the calculation also writes).
  void restoreAllButEstimates(const std::vector<bool>& estimates) const {
    for (std::size_t k = 0; k < numbers_.size(); ++k)
      if (!estimates[k]) numbers_[k].value->scalar() = numbers_[k].before;
  }
  // After the first calculation: which numbers it changed, pure inputs
  // excepted.
  std::vector<bool> estimates() const {
    std::vector<bool> changed;
    changed.reserve(numbers_.size());
    for (const Number& number : numbers_) {
      const double now = number.value->value();
      const bool same = now == number.before || (std::isnan(now) && std::isnan(number.before));
      changed.push_back(!number.pureInput && !same);
    }
    return changed;
  }

 private:
  struct Number {
    Vurex::Value* value;
    double before;
    bool pureInput;
  };

  void collect(Object& object) {
    for (const auto& [tag, quantity] : object.quantities())
      add(*quantity, quantity->input() && !quantity->output());
    for (const auto& [tag, vector] : object.quantityVectors())
      for (Vurex::Value& element : vector->value())
        add(element, vector->input() && !vector->output());
    for (const auto& [tag, matrix] : object.quantityMatrices())
      for (Vurex::Value& element : matrix->value())
        add(element, matrix->input() && !matrix->output());
    for (const auto& [tag, child] : object.children())
      collect(*my_cast<Object*>(child.get(), self));
  }
  void add(Vurex::Value& value, bool pureInput) {
    numbers_.push_back({&value, value.value(), pureInput});
  }

  std::vector<Number> numbers_;
};

// The own numbers of every part of a tree as they were before a
// calculation. After it, a part left with an infinite number gets an error
// naming it (no such number reaches the store), and a vertex
// (unit, flowsheet) or such a part that ends with errors gets its numbers
// back, a vertex with the streams it feeds (and their phases), so that no
// half-done answer stands beside its error.
class KeptNumbers {
 public:
  explicit KeptNumbers(Model& root) { collect(root); }
  void flagInfinite() const {
    for (const auto& [part, numbers] : kept_) {
      std::string tag;
      double number = 0.0;
      if (!Vurex::Core::detail::firstInfinite(*part, tag, number)) continue;
      std::ostringstream text;
      text << tag << " = " << number << ": an infinite number";
      const std::vector<std::string>& errors = part->errors();
      if (std::find(errors.begin(), errors.end(), text.str()) == errors.end())
        part->addError(text.str());
    }
  }
  void restoreFailed() const {
    for (const auto& [part, numbers] : kept_) {
      if (part->errors().empty()) continue;
      std::string tag;
      double number = 0.0;
      if (const auto* vertex = dynamic_cast<VertexBase*>(part)) {
        Vurex::Core::detail::restoreOwnNumbers(*part, numbers);
        restoreOutlets(*vertex);
      } else if (Vurex::Core::detail::firstInfinite(*part, tag, number)) {
        Vurex::Core::detail::restoreOwnNumbers(*part, numbers);
      }
    }
  }
  // After the calculation: flags, then restores.
  void settle() const {
    flagInfinite();
    restoreFailed();
  }

 private:
  void collect(Model& model) {
    kept_.emplace_back(&model, Vurex::Core::detail::ownNumbers(model));
    index_[&model] = kept_.size() - 1;
    for (const auto& [tag, child] : model.children())
      collect(*my_cast<Model*>(child.get(), self));
  }
  // The streams beside `vertex` in its flowsheet that leave it, each with
  // its parts.
  void restoreOutlets(const VertexBase& vertex) const {
    const auto* flowsheet = dynamic_cast<const Model*>(vertex.parent());
    if (flowsheet == nullptr || flowsheet == &vertex) return;
    for (const auto& [tag, child] : flowsheet->children()) {
      auto* edge = dynamic_cast<EdgeBase*>(child.get());
      if (edge != nullptr && edge->S("fromTAG") == vertex.tag()) restoreTree(*edge);
    }
  }
  void restoreTree(Model& model) const {
    const auto kept = index_.find(&model);
    if (kept != index_.end())
      Vurex::Core::detail::restoreOwnNumbers(model, kept_[kept->second].second);
    for (const auto& [tag, child] : model.children())
      restoreTree(*my_cast<Model*>(child.get(), self));
  }
  std::vector<std::pair<Model*, std::vector<double>>> kept_;
  std::map<const Model*, std::size_t> index_;
};

// Whether `fresh` has the parts of `object`, each of the same type, and the
// same quantity vectors and matrices, element for element.
bool sameTree(const Object& object, const Object& fresh) {
  if (object.type() != fresh.type()) return false;
  for (const auto& [tag, vector] : object.quantityVectors()) {
    const auto match = fresh.quantityVectors().find(tag);
    if (match == fresh.quantityVectors().end() ||
        match->second->value().size() != vector->value().size())
      return false;
  }
  for (const auto& [tag, matrix] : object.quantityMatrices()) {
    const auto match = fresh.quantityMatrices().find(tag);
    if (match == fresh.quantityMatrices().end() ||
        match->second->value().size() != matrix->value().size())
      return false;
  }
  for (const auto& [tag, child] : object.children()) {
    const auto match = fresh.children().find(tag);
    if (match == fresh.children().end()) return false;
    if (!sameTree(*my_cast<const Object*>(child.get(), self),
                  *my_cast<const Object*>(match->second.get(), self)))
      return false;
  }
  return true;
}

template <class Table, class Copy>
void forEachMatch(const Table& mine, const Table& theirs, Copy copy) {
  for (const auto& [tag, item] : mine) {
    const auto match = theirs.find(tag);
    if (match != theirs.end()) copy(*item, *match->second);
  }
}

// Every number of `object`'s tree takes the value of the same item of
// `fresh` (derivatives dropped); sameTree must hold.
void takeNumbers(Object& object, const Object& fresh) {
  forEachMatch(object.quantities(), fresh.quantities(),
               [](Quantity& mine, const Quantity& theirs) { mine.scalar() = theirs.value(); });
  const auto copyElements = [](TypeVector<Vurex::Value>& mine,
                               const TypeVector<Vurex::Value>& theirs) {
    for (std::size_t i = 0; i < mine.value().size(); ++i)
      mine.value()[i].scalar() = theirs.value()[i].value();
  };
  forEachMatch(object.quantityVectors(), fresh.quantityVectors(), copyElements);
  forEachMatch(object.quantityMatrices(), fresh.quantityMatrices(), copyElements);
  forEachMatch(object.integers(), fresh.integers(),
               [](Integer& mine, const Integer& theirs) { mine = theirs.value(); });
  for (const auto& [tag, child] : object.children())
    takeNumbers(*my_cast<Object*>(child.get(), self),
                *my_cast<const Object*>(fresh.children().at(tag).get(), self));
}

// A new case of the type and options of `model`, set up as "new" does.
std::unique_ptr<Model> newCaseLike(const Model& model) {
  std::unique_ptr<Node> node =
      NodeFactory::create(model.type(), model.currentDefaults(), 0, nullptr, nullptr, nullptr);
  std::unique_ptr<Model> fresh(my_cast<Model*>(node.get(), self));
  node.release();
  fresh->setup();
  return fresh;
}

} // namespace

void calculateWithFreshRestart(Model& model) {
  model.resetErrors();
  // A case never calculated holds a new case's estimates already: calculating
  // it again from them would repeat the same calculation.
  const bool recalculated = !model.isPristine();
  const NumbersBefore before(model);
  const KeptNumbers kept(model);
  std::exception_ptr raised;
  try {
    model.calculate(0);
    kept.flagInfinite();
    if (!hasErrors(model) || !recalculated) return kept.restoreFailed();
  } catch (const Error&) {
    if (!recalculated) {
      kept.settle();
      throw;
    }
    // The failed units' numbers stay for a moment: the estimates are what
    // the first calculation changed.
    raised = std::current_exception();
  }
  std::unique_ptr<Model> fresh;
  try {
    fresh = newCaseLike(model);
  } catch (const Error& error) {
    VUREX_TRACE(model.verbosity(), 1, self,
                "No new " << model.type() << " to start again from: " << error.message());
  }
  if (!fresh || !sameTree(model, *fresh)) {
    kept.settle();
    if (fresh)
      VUREX_TRACE(model.verbosity(), 1, self,
                  "A new " << model.type() << " differs from " << model.fullTag()
                           << ": no second calculation from its estimates");
    if (raised) std::rethrow_exception(raised);
    return;
  }
  VUREX_TRACE(model.verbosity(), 1, self,
              "The calculation of " << model.fullTag()
                                    << " failed; calculating again from the estimates of a new "
                                    << model.type());
  const std::vector<bool> estimates = before.estimates();
  takeNumbers(model, *fresh);
  before.restoreAllButEstimates(estimates);
  model.resetErrors();
  model.initializeNonPersistents();
  model.setPristineRecursive();
  const KeptNumbers estimated(model);
  try {
    model.calculate(0);
  } catch (const Error&) {
    estimated.settle();
    throw;
  }
  estimated.settle();
}
