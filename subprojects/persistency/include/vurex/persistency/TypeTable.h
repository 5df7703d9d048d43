#pragma once
// A registered family as one table: each row a class with its descriptor,
// its icon and the aliases that stand for it with options preset. The
// registration enters every row and then its aliases into the node factory,
// so the table's order is the order of the type listing.

#include <string>
#include <utility>
#include <vector>

#include "vurex/persistency/Defaults.h"
#include "vurex/persistency/NodeFactory.h"
#include "vurex/persistency/TypeDescriptor.h"
#include "vurex/persistency/TypeName.h"

struct AliasRow {
  std::string name;
  std::string description;
  Defaults presets;      // the settings the alias fixes
  std::string icon = ""; // empty: the base's
  double width = 100.0;
  double height = 100.0;
  std::vector<PartOption> partOptions = {}; // NodeFactory::declarePartOptions
};

struct TypeRow {
  NodeCreator creator = nullptr; // rowFor fills these two from the class
  std::string name = "";
  std::string description;
  std::string category;
  std::string icon = ""; // empty: the category
  double width = 100.0;
  double height = 100.0;
  std::vector<IntegerOption> integerOptions = {};
  std::vector<StringOption> stringOptions = {};
  bool instantiable = false;
  std::vector<PartOption> partOptions = {}; // NodeFactory::declarePartOptions
  std::vector<AliasRow> aliases = {};
};

// The creator of class T, for a row.
template <class T>
constexpr NodeCreator creatorFor = &makeNode<T>;

// The row with the picture `icon` (a class's own, see TypeName.h).
TypeRow withIcon(TypeRow row, const IconSpec& icon);

// The row of class T: its creator and its name (T::typeName) from the class,
// the rest as `row` gives it; with `icon`, the picture that icon gives.
template <class T>
TypeRow rowFor(TypeRow row) {
  row.creator = creatorFor<T>;
  row.name = T::typeName;
  return row;
}
template <class T>
TypeRow rowFor(TypeRow row, const IconSpec& icon) {
  return withIcon(rowFor<T>(std::move(row)), icon);
}

// The presets of an alias that fixes one string or one integer option.
Defaults presetString(const std::string& option, const std::string& value);
Defaults presetInteger(const std::string& option, int value);

// Registers the row's class, then its aliases (NodeFactory's errors).
void registerTypeRow(const TypeRow& row);
void registerAliasRow(const std::string& base, const AliasRow& alias);
// Every row in order.
void registerTypeTable(const std::vector<TypeRow>& table);
