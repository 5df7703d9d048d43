#pragma once
// Named values of a model: Type<T> is an Item holding one value of type T;
// String and Integer are its two plain instances. Vectors of them are in
// TypeVector.h, quantities in Quantity.h.
//
// A class declares each of its integers and texts once, as a member
// initialised with its owner first, which registers it with the owner:
//   String option{this, "option", "pressure option", "P"};
// An item whose tag is its member's name names it once (VUREX_ITEM below):
//   String VUREX_ITEM(option, "pressure option", "P");

#include <iosfwd>
#include <string>
#include <utility>

#include "vurex/persistency/Item.h"

// The member `name` of any item class (String, Integer, their vectors,
// Quantity, QuantityVector, QuantityMatrix), registered with `this` under the
// tag "name"; the remaining arguments are the class's constructor's after
// the tag. A macro because only the preprocessor turns a member's name into
// its text. Items tagged otherwise than their member keep the full form.
#define VUREX_ITEM(name, ...)                                                                      \
  name {                                                                                           \
    this, #name, __VA_ARGS__                                                                       \
  }

class Object;

template <class T>
class Type : public Item {
 public:
  Type(const std::string& tag, const std::string& description, T value, Persistent* parent)
      : Item(tag, description, parent), value_(std::move(value)) {}
  ~Type() override = default;

  const std::string& type() const override = 0;
  virtual std::ostream& print(std::ostream& out) const = 0;

  T& value() { return value_; }
  const T& value() const { return value_; }

 protected:
  T value_;
};

class String : public Type<std::string> {
 public:
  // The declaration of a member of `owner` (table S).
  String(Object* owner, const std::string& tag, const std::string& description,
         const std::string& value);
  String(const std::string& tag, const std::string& description, const std::string& value,
         Persistent* parent);
  String& operator=(const std::string& value);

  const std::string& type() const override;
  // The text as it is, without quotes.
  std::ostream& print(std::ostream& out) const override;
};

class Integer : public Type<int> {
 public:
  // The declaration of a member of `owner` (table I).
  Integer(Object* owner, const std::string& tag, const std::string& description, int value);
  Integer(const std::string& tag, const std::string& description, int value, Persistent* parent);
  Integer& operator=(int value);
  Integer& operator+=(int value);
  Integer& operator-=(int value);

  const std::string& type() const override;
  // The number in decimal.
  std::ostream& print(std::ostream& out) const override;
};
