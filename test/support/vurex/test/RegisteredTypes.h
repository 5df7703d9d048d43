#pragma once
// The node factory's registrations of one family against the family's data
// file (vurex/test/TypeTableFile.h): names in order, descriptors and the presets
// of the aliases. Header only, for the test programs that link the
// persistency library.

#include "vurex/persistency/NodeFactory.h"
#include "vurex/test/TypeTableFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace typetable {

// The factory's names from the first row's on, as many as there are rows:
// a family registers in one run, test-only types come later.
inline std::vector<std::string> registeredRun(const std::vector<ListedType>& rows) {
  std::vector<std::string> names;
  if (rows.empty()) return names;
  const std::vector<TypeDescriptor>& all = NodeFactory::typeDescriptors();
  std::size_t i = 0;
  while (i < all.size() && all[i].name != rows.front().name)
    ++i;
  for (; i < all.size() && names.size() < rows.size(); ++i)
    names.push_back(all[i].name);
  return names;
}

inline std::vector<std::string> namesOf(const std::vector<ListedType>& rows) {
  std::vector<std::string> names;
  for (const ListedType& row : rows)
    names.push_back(row.name);
  return names;
}

// One row's descriptor, its icon and, for an alias, its presets (an integer
// preset compares as its decimal text).
inline void expectRegisteredAsTabled(const ListedType& row) {
  SCOPED_TRACE(row.name);
  const TypeDescriptor& d = NodeFactory::typeDescriptor(row.name);
  EXPECT_EQ(d.description, row.description);
  EXPECT_EQ(d.category, row.category);
  EXPECT_EQ(d.icon, row.icon);
  const IconInfo& icon = NodeFactory::icon(row.name);
  EXPECT_EQ(icon.name, row.icon);
  // The sizes are the decimal numbers as written, so they compare exactly.
  EXPECT_EQ(icon.width, row.width);
  EXPECT_EQ(icon.height, row.height);
  EXPECT_EQ(d.instantiable, row.instantiable);
  const Defaults& presets = NodeFactory::presets(row.name);
  for (const auto& [option, value] : row.presets) {
    SCOPED_TRACE(option);
    if (presets.hasInteger(option)) {
      EXPECT_EQ(std::to_string(presets.getInteger(option)), value);
    } else {
      ASSERT_TRUE(presets.hasString(option));
      EXPECT_EQ(presets.getString(option), value);
    }
  }
}

inline void expectRegisteredAsTabled(const std::vector<ListedType>& rows) {
  EXPECT_EQ(registeredRun(rows), namesOf(rows));
  for (const ListedType& row : rows)
    expectRegisteredAsTabled(row);
}

} // namespace typetable
