/*
 * Provides the text and integer vectors on top of TypeVector, whose members are compiled here for
 * both element types. The constructors that take an owner build the vector with the owner as
 * parent and then register it there; the others register nothing.
 */
#include "vurex/persistency/TypeVector.h"

#include <ostream>

#include "vurex/persistency/Object.h"

#include "TypeVectorImpl.h"

// The member definitions are in TypeVectorImpl.h, so code that includes only the public header
// links against these instantiations.
template class TypeVector<std::string>;
template class TypeVector<int>;

StringVector::StringVector(const std::string& tag, const std::string& description, int count,
                           const std::string& value, Persistent* parent)
    : TypeVector<std::string>(tag, description, parent, count, value) {}

StringVector::StringVector(Object* owner, const std::string& tag, const std::string& description,
                           int count, const std::string& value)
    : StringVector(tag, description, count, value, owner) {
  owner->addStringVector(*this);
}

const std::string& StringVector::type() const {
  static const std::string name = "StringVector";
  return name;
}

IntegerVector::IntegerVector(const std::string& tag, const std::string& description, int count,
                             int value, Persistent* parent)
    : TypeVector<int>(tag, description, parent, count, value) {}

IntegerVector::IntegerVector(Object* owner, const std::string& tag, const std::string& description,
                             int count, int value)
    : IntegerVector(tag, description, count, value, owner) {
  owner->addIntegerVector(*this);
}

const std::string& IntegerVector::type() const {
  static const std::string name = "IntegerVector";
  return name;
}

// Writes the numbers without the quotes that TypeVector::print puts around each element: three
// sevens give [7, 7, 7]. An empty vector gives [].
std::ostream& IntegerVector::print(std::ostream& out) const {
  out << "[";
  for (std::size_t i = 0; i < value_.size(); ++i) {
    out << (i == 0 ? "" : ", ") << value_[i];
  }
  return out << "]";
}
