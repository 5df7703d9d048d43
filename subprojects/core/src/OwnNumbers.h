#pragma once
// The numbers of an object's own items (its quantities, vectors and
// matrices of quantities, not those of its parts), in a fixed order: taken
// before a calculation, to be put back where it failed.

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "vurex/persistency/Object.h"
#include "vurex/value/Value.h"

namespace Vurex::Core::detail {

template <class O, class Visit>
void forEachOwnNumber(O& object, Visit visit) {
  for (const auto& [tag, quantity] : object.quantities())
    visit(static_cast<Vurex::Value&>(*quantity));
  for (const auto& [tag, vector] : object.quantityVectors())
    for (Vurex::Value& element : vector->value())
      visit(element);
  for (const auto& [tag, matrix] : object.quantityMatrices())
    for (Vurex::Value& element : matrix->value())
      visit(element);
}

// How many numbers forEachOwnNumber visits.
inline std::size_t ownNumberCount(const Object& object) {
  std::size_t n = object.quantities().size();
  for (const auto& [tag, vector] : object.quantityVectors())
    n += vector->value().size();
  for (const auto& [tag, matrix] : object.quantityMatrices())
    n += matrix->value().size();
  return n;
}

// Taken for every model before each calculation: one block of the right size
// rather than a growth step per doubling.
inline std::vector<double> ownNumbers(const Object& object) {
  std::vector<double> numbers;
  numbers.reserve(ownNumberCount(object));
  forEachOwnNumber(object, [&](const Vurex::Value& v) { numbers.push_back(v.value()); });
  return numbers;
}

// Puts back numbers that ownNumbers took of the same object.
inline void restoreOwnNumbers(Object& object, const std::vector<double>& numbers) {
  std::size_t k = 0;
  forEachOwnNumber(object, [&](Vurex::Value& v) {
    if (k < numbers.size()) v.scalar() = numbers[k];
    ++k;
  });
}

// The first of the object's own numbers that is infinite, with its tag (an
// element of a vector or matrix by the vector's tag and index); false when
// there is none. (A NaN may stand for a result with no meaning, as the
// recovery of a component that is not fed.)
inline bool firstInfinite(const Object& object, std::string& tag, double& number) {
  for (const auto& [itemTag, quantity] : object.quantities())
    if (std::isinf(quantity->value())) {
      tag = itemTag;
      number = quantity->value();
      return true;
    }
  const auto search = [&](const auto& table) {
    for (const auto& [vectorTag, vector] : table)
      for (std::size_t i = 0; i < vector->value().size(); ++i)
        if (std::isinf(vector->value()[i].value())) {
          tag = vectorTag + "[" + std::to_string(i) + "]";
          number = vector->value()[i].value();
          return true;
        }
    return false;
  };
  return search(object.quantityVectors()) || search(object.quantityMatrices());
}

// The first of the object's own numbers that is NaN where `before` (what
// ownNumbers took of the same object) held a number, with its tag as
// firstInfinite gives it; false when there is none.
inline bool firstTurnedNaN(const Object& object, const std::vector<double>& before,
                           std::string& tag) {
  std::size_t k = 0;
  const auto turned = [&](double now) {
    const bool was = k < before.size() && !std::isnan(before[k]);
    ++k;
    return was && std::isnan(now);
  };
  for (const auto& [itemTag, quantity] : object.quantities())
    if (turned(quantity->value())) {
      tag = itemTag;
      return true;
    }
  const auto search = [&](const auto& table) {
    for (const auto& [vectorTag, vector] : table)
      for (std::size_t i = 0; i < vector->value().size(); ++i)
        if (turned(vector->value()[i].value())) {
          tag = vectorTag + "[" + std::to_string(i) + "]";
          return true;
        }
    return false;
  };
  return search(object.quantityVectors()) || search(object.quantityMatrices());
}

} // namespace Vurex::Core::detail
