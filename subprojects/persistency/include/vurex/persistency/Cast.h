#pragma once
// my_cast: the checked conversion of a tree node to a more derived class.
//
// Walks over children that need more than a Node convert each child with it
// and name their own operation as the caller, so a child of the wrong class
// stops the walk with an ErrorDynamicCast that names the caller, the node's
// tag and registered type, and the wanted class:
//
//   Object* object = my_cast<Object*>(child.get(), "Object::push");
//
// T is a pointer type (const or not) to a class derived from Node; the node
// pointer must not be null.

#include <string>
#include <typeinfo>

#include "vurex/persistency/Node.h"

// Throws ErrorDynamicCast(caller, node.type(), readable name of target, node.tag()).
[[noreturn]] void throwCastError(const char* caller, const Node& node,
                                 const std::type_info& target);

template <class T, class N>
T my_cast(N* node, const char* caller) {
  if (T converted = dynamic_cast<T>(node)) {
    return converted;
  }
  throwCastError(caller, *node, typeid(T));
}

template <class T, class N>
T my_cast(N* node, const std::string& caller) {
  return my_cast<T>(node, caller.c_str());
}
