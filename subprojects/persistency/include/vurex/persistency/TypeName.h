#pragma once
// A registered class writes its type name once, in its own declaration:
//
//   static constexpr const char* typeName = "Pump";
//   const std::string& type() const override { return typeNameOf<Pump>(); }
//
// and, where its constructor draws it with a picture of its own, that icon:
//
//   static constexpr IconSpec icon{"Pump", 80.0, 85.0};
//
// Its registration row takes both from the class (rowFor in TypeTable.h).
// Constants, so a registration may read them during static initialisation.

#include <string>

// A flowsheet picture: the icon file's stem and its size as drawn [px].
struct IconSpec {
  const char* name;
  double width;
  double height;
};

// The process-wide string of T::typeName, for T's `type()`.
template <class T>
const std::string& typeNameOf() {
  static const std::string name = T::typeName;
  return name;
}
