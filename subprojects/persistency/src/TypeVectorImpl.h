/*
 * Builds a vector of equal elements and guards every element access by index. The accessors that
 * are not const call the const ones, so each range check is written once.
 */
#pragma once
// Member definitions of TypeVector<T>, shared by the files that instantiate it
// (texts and integers in TypeVector.cpp, dimensioned values in Quantity.cpp).

#include <ostream>
#include <stdexcept>

#include "vurex/persistency/TypeVector.h"
#include "vurex/utility/Error.h"

template <class T>
std::vector<T> TypeVector<T>::makeVector(int count, const T& value) {
  // The check must precede the cast: -1 converted to std::size_t would become the largest size
  // there is.
  if (count < 0) {
    throw std::length_error("cannot create std::vector larger than max_size()");
  }
  return std::vector<T>(static_cast<std::size_t>(count), value);
}

template <class T>
TypeVector<T>::TypeVector(const std::string& tag, const std::string& description,
                          Persistent* parent, int count, const T& value)
    : Type<std::vector<T>>(tag, description, makeVector(count, value), parent) {}

template <class T>
T& TypeVector<T>::at(std::size_t i) {
  // Removing const is allowed because this overload is called only on an object that is not const.
  return const_cast<T&>(static_cast<const TypeVector&>(*this).at(i));
}

template <class T>
const T& TypeVector<T>::at(std::size_t i) const {
  if (i >= this->value_.size()) { // also for indices that were negative
    throw ErrorRunTime("TypeVector::at", "index is outside range: index larger than vector size");
  }
  return this->value_[i];
}

template <class T>
T& TypeVector<T>::operator[](std::size_t i) {
  return const_cast<T&>(static_cast<const TypeVector&>(*this)[i]);
}

// Unlike std::vector, the brackets are checked too: with 3 elements, index 3 throws, and so does
// -1, which converts to a huge unsigned number.
template <class T>
const T& TypeVector<T>::operator[](std::size_t i) const {
  if (i >= this->value_.size()) { // also for indices that were negative
    throw ErrorRunTime("TypeVector::operator[]",
                       "index is outside range: index larger than vector size");
  }
  return this->value_[i];
}

template <class T>
std::ostream& TypeVector<T>::print(std::ostream& out) const {
  out << "[";
  for (std::size_t i = 0; i < this->value_.size(); ++i) {
    out << (i == 0 ? "" : ", ") << "\"" << this->value_[i] << "\"";
  }
  return out << "]";
}

// Elements added by growing are value-initialised (0 for int, empty for texts), not copies of the
// constructor's fill value. Resizing can invalidate references obtained from at() or [].
template <class T>
void TypeVector<T>::resize(std::size_t n) {
  this->value_.resize(n);
}
