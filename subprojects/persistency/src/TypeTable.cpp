/*
 * Turns tables of node types into registrations with NodeFactory. Each row registers its type,
 * then the type's part options, then its aliases, so an alias always follows the base it names.
 * The remaining functions help to write rows: they build presets of one option or fill in an icon.
 */
#include "vurex/persistency/TypeTable.h"

Defaults presetString(const std::string& option, const std::string& value) {
  Defaults presets("", "");
  presets.setString(option, value);
  return presets;
}

Defaults presetInteger(const std::string& option, int value) {
  Defaults presets("", "");
  presets.setInteger(option, value);
  return presets;
}

// Works on its own copy of the row and returns it, so the caller's row is unchanged.
TypeRow withIcon(TypeRow row, const IconSpec& icon) {
  row.icon = icon.name;
  row.width = icon.width;
  row.height = icon.height;
  return row;
}

void registerTypeRow(const TypeRow& row) {
  NodeFactory::registerCreator(row.creator, row.name, row.description, row.category,
                               row.instantiable, row.integerOptions, row.stringOptions, {},
                               row.icon, row.width, row.height);
  // Part options are declared under the type's own name, and only when there are some; an alias
  // declares its own list under its own name.
  if (!row.partOptions.empty()) NodeFactory::declarePartOptions(row.name, row.partOptions);
  for (const AliasRow& alias : row.aliases)
    registerAliasRow(row.name, alias);
}

void registerAliasRow(const std::string& base, const AliasRow& alias) {
  NodeFactory::registerAlias(base, alias.name, alias.description, alias.presets, alias.icon,
                             alias.width, alias.height);
  if (!alias.partOptions.empty()) NodeFactory::declarePartOptions(alias.name, alias.partOptions);
}

void registerTypeTable(const std::vector<TypeRow>& table) {
  for (const TypeRow& row : table)
    registerTypeRow(row);
}
