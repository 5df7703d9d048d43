#pragma once
// Named vectors: TypeVector<T> is a Type holding a vector of T with
// index-checked element access; StringVector and IntegerVector are its
// instances for texts and integers (QuantityVector, for dimensioned values,
// is in Quantity.h).

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "vurex/persistency/Type.h"

template <class T>
class TypeVector : public Type<std::vector<T>> {
 public:
  // `count` copies of `value`; a negative count throws std::length_error
  // before the item is built.
  TypeVector(const std::string& tag, const std::string& description, Persistent* parent, int count,
             const T& value);
  ~TypeVector() override = default;

  // Element i; raise ErrorRunTime "index is outside range: index larger than
  // vector size" (naming "TypeVector::at" / "TypeVector::operator[]") when
  // i >= size.
  T& at(std::size_t i);
  const T& at(std::size_t i) const;
  T& operator[](std::size_t i);
  const T& operator[](std::size_t i) const;
  std::size_t size() const { return this->value_.size(); }

  // "[", the elements each in double quotes separated by ", ", "]".
  std::ostream& print(std::ostream& out) const override;
  // Drops elements from n on, or appends default values (empty texts, zeros).
  virtual void resize(std::size_t n);

 private:
  static std::vector<T> makeVector(int count, const T& value);
};

extern template class TypeVector<std::string>;
extern template class TypeVector<int>;

class StringVector : public TypeVector<std::string> {
 public:
  StringVector(const std::string& tag, const std::string& description, int count,
               const std::string& value, Persistent* parent);
  // The declaration of a member of `owner` (table SV).
  StringVector(Object* owner, const std::string& tag, const std::string& description, int count,
               const std::string& value);
  const std::string& type() const override;
};

class IntegerVector : public TypeVector<int> {
 public:
  IntegerVector(const std::string& tag, const std::string& description, int count, int value,
                Persistent* parent);
  // The declaration of a member of `owner` (table IV).
  IntegerVector(Object* owner, const std::string& tag, const std::string& description, int count,
                int value);
  const std::string& type() const override;
  // "[1, 2, 3]": the numbers without quotes.
  std::ostream& print(std::ostream& out) const override;
};
