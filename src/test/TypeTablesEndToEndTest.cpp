// The kernel program's type listing against the data files of the
// registered families: every type and alias, in the listing's order, with
// its description, category, icon and instantiable flag; and every alias
// without the options it presets.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vurex/test/ProgramListing.h"
#include "vurex/test/TypeTableFile.h"

namespace typetablesendtoendtest {

namespace {

// The families in the order of the kernel's start-up, each file beside the
// family's own tests.
const char* const familyFiles[] = {
    "subprojects/flowsheet/test/data/flowsheet-types.tsv",
    "subprojects/units/test/data/unit-types.tsv",
    "subprojects/streams/test/data/stream-types.tsv",
    "subprojects/phases/test/data/phase-types.tsv",
    "subprojects/units/test/data/reaction-types.tsv",
    "src/membranes/test/data/membrane-types.tsv",
    "src/cases/test/data/case-types.tsv",
};

std::vector<typetable::ListedType> expectedListing() {
  std::vector<typetable::ListedType> all;
  for (const char* file : familyFiles) {
    const std::vector<typetable::ListedType> family =
        typetable::read(std::string(RIVELT_SOURCE_DIR) + "/" + file);
    all.insert(all.end(), family.begin(), family.end());
  }
  return all;
}

std::set<std::string> optionNames(const Json::Value& type) {
  std::set<std::string> names;
  for (const char* kind : {"integerOptions", "stringOptions"}) {
    for (const Json::Value& option : type[kind])
      names.insert(option["name"].asString());
  }
  return names;
}

TEST(TypeTablesTest, TheListingIsTheFamiliesTablesInOrder) {
  const std::vector<typetable::ListedType> expected = expectedListing();
  const Json::Value types = endToEnd::listed(RIVELT_PROGRAM, "types")["types"];
  ASSERT_TRUE(types.isArray());
  ASSERT_EQ(types.size(), expected.size());
  for (Json::ArrayIndex i = 0; i < types.size(); ++i) {
    const typetable::ListedType& row = expected[i];
    const Json::Value& type = types[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(type["name"].asString(), row.name);
    EXPECT_EQ(type["description"].asString(), row.description);
    EXPECT_EQ(type["category"].asString(), row.category);
    EXPECT_EQ(type["icon"].asString(), row.icon + ".svg");
    EXPECT_EQ(type["instantiable"].asBool(), row.instantiable);
  }
}

// A type that is not instantiable lists the options it registered, and its
// alias those less the presets; an instantiable one lists what a new case
// of it reads, which never includes a preset of the alias.
TEST(TypeTablesTest, AnAliasListsItsBasesOptionsLessItsPresets) {
  const std::vector<typetable::ListedType> expected = expectedListing();
  const Json::Value types = endToEnd::listed(RIVELT_PROGRAM, "types")["types"];
  ASSERT_TRUE(types.isArray());
  std::map<std::string, Json::Value> byName;
  for (const Json::Value& type : types)
    byName[type["name"].asString()] = type;
  int aliases = 0;
  for (const typetable::ListedType& row : expected) {
    if (!row.isAlias()) continue;
    SCOPED_TRACE(row.name);
    ++aliases;
    ASSERT_EQ(byName.count(row.name), 1u);
    ASSERT_EQ(byName.count(row.base), 1u);
    ASSERT_FALSE(row.presets.empty());
    const std::set<std::string> listed = optionNames(byName[row.name]);
    std::set<std::string> open = optionNames(byName[row.base]);
    for (const auto& [option, value] : row.presets) {
      EXPECT_EQ(listed.count(option), 0u) << option;
      if (!row.instantiable) {
        EXPECT_EQ(open.erase(option), 1u) << option << " not of the base";
      }
    }
    if (!row.instantiable) {
      EXPECT_EQ(listed, open);
    }
  }
  EXPECT_GT(aliases, 0);
}

} // namespace

} // namespace typetablesendtoendtest
