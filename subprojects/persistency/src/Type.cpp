/*
 * Implements the single-valued text and integer items. The constructors that take an owner first
 * build the item with that owner as its parent and then register it there, so the owner is handed
 * a complete item. Assignment replaces the held value and leaves the tag, description and
 * registration alone.
 */
#include "vurex/persistency/Type.h"

#include <ostream>

#include "vurex/persistency/Object.h"

String::String(const std::string& tag, const std::string& description, const std::string& value,
               Persistent* parent)
    : Type<std::string>(tag, description, value, parent) {}

// The owner is dereferenced to register the item, so it must not be null; the constructor above
// takes a parent and registers nothing.
String::String(Object* owner, const std::string& tag, const std::string& description,
               const std::string& value)
    : String(tag, description, value, owner) {
  owner->addString(*this);
}

String& String::operator=(const std::string& value) {
  // The argument may be a reference to this item's own text, in which case there is nothing to
  // copy.
  if (&value != &value_) {
    value_ = value;
  }
  return *this;
}

const std::string& String::type() const {
  static const std::string name = "String";
  return name;
}

std::ostream& String::print(std::ostream& out) const {
  return out << value_;
}

Integer::Integer(const std::string& tag, const std::string& description, int value,
                 Persistent* parent)
    : Type<int>(tag, description, value, parent) {}

Integer::Integer(Object* owner, const std::string& tag, const std::string& description, int value)
    : Integer(tag, description, value, owner) {
  owner->addInteger(*this);
}

Integer& Integer::operator=(int value) {
  value_ = value;
  return *this;
}

Integer& Integer::operator+=(int value) {
  value_ += value;
  return *this;
}

Integer& Integer::operator-=(int value) {
  value_ -= value;
  return *this;
}

const std::string& Integer::type() const {
  static const std::string name = "Integer";
  return name;
}

std::ostream& Integer::print(std::ostream& out) const {
  return out << value_;
}
