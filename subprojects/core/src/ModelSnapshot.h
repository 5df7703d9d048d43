#pragma once
// What a study keeps of its model between calculations: every number of the
// tree as the last converged calculation left it, and the messages that go
// with those numbers.
//
// A round or point that fails leaves numbers that are no start for the next
// one: an estimate far off, a composition of a diverged stage. The next
// calculation starts from the numbers kept here instead, all of them (the
// scalar quantities, the elements of quantity vectors and matrices, the
// integers and integer vectors, such as the iteration and calculation
// counts), so that it is the calculation of a case at the last converged
// point with new inputs, retried from a new case's estimates as any
// calculation is.

#include "vurex/core/Model.h"
#include "vurex/persistency/Quantity.h"
#include "vurex/persistency/Type.h"
#include "vurex/persistency/TypeVector.h"

#include <string>
#include <utility>
#include <vector>

namespace study {

// The numbers of every item of a tree (derivatives dropped on restore).
class NumbersSnapshot {
 public:
  explicit NumbersSnapshot(Object& root) { take(root); }

  void restore() const {
    for (const auto& [value, number] : scalars_)
      value->scalar() = number;
    for (const auto& [vector, numbers] : elements_) {
      std::vector<Vurex::Value>& values = vector->value();
      for (std::size_t i = 0; i < values.size() && i < numbers.size(); ++i)
        values[i].scalar() = numbers[i];
    }
    for (const auto& [integer, number] : integers_)
      *integer = number;
    // Element by element, as the vectors of quantities: a vector that a
    // calculation grew since (one entry per equation the flowsheet built in
    // memory) keeps its size, which the structure it counts still has.
    for (const auto& [vector, numbers] : integerVectors_) {
      std::vector<int>& values = vector->value();
      for (std::size_t i = 0; i < values.size() && i < numbers.size(); ++i)
        values[i] = numbers[i];
    }
  }

 private:
  void take(Object& object) {
    for (const auto& [tag, quantity] : object.quantities())
      scalars_.emplace_back(quantity, quantity->value());
    for (const auto& [tag, vector] : object.quantityVectors())
      addElements(*vector);
    for (const auto& [tag, matrix] : object.quantityMatrices())
      addElements(*matrix);
    for (const auto& [tag, integer] : object.integers())
      integers_.emplace_back(integer, integer->value());
    for (const auto& [tag, vector] : object.integerVectors())
      integerVectors_.emplace_back(vector, vector->value());
    for (const auto& [tag, child] : object.children())
      take(*my_cast<Object*>(child.get(), "study::NumbersSnapshot"));
  }
  void addElements(TypeVector<Vurex::Value>& vector) {
    std::vector<double> numbers;
    numbers.reserve(vector.value().size());
    for (const Vurex::Value& element : vector.value())
      numbers.push_back(element.value());
    elements_.emplace_back(&vector, std::move(numbers));
  }

  std::vector<std::pair<Vurex::Value*, double>> scalars_;
  std::vector<std::pair<TypeVector<Vurex::Value>*, std::vector<double>>> elements_;
  std::vector<std::pair<Integer*, int>> integers_;
  std::vector<std::pair<IntegerVector*, std::vector<int>>> integerVectors_;
};

// The errors and warnings of every model of a tree, to be put back with the
// numbers of the same calculation.
class MessagesSnapshot {
 public:
  explicit MessagesSnapshot(Model& model) { take(model); }

  void restore() const {
    for (const Entry& entry : entries_)
      entry.model->restoreMessages(entry.errors, entry.warnings);
  }

 private:
  struct Entry {
    Model* model;
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
  };

  void take(Model& model) {
    entries_.push_back({&model, model.errors(), model.warnings()});
    for (const auto& [tag, child] : model.children())
      take(*my_cast<Model*>(child.get(), "study::MessagesSnapshot"));
  }

  std::vector<Entry> entries_;
};

// The numbers and messages of the last converged calculation.
class ConvergedState {
 public:
  explicit ConvergedState(Model& model) : model_(&model), numbers_(model), messages_(model) {}

  // The model as that calculation left it, its non-persistent state (the
  // solvers', the phases' caches) made anew from those numbers.
  void restore() const {
    numbers_.restore();
    messages_.restore();
    model_->initializeNonPersistents();
  }

 private:
  Model* model_;
  NumbersSnapshot numbers_;
  MessagesSnapshot messages_;
};

} // namespace study
