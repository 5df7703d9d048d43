// The kernel program's type listing of the flowsheet and unit types, as
// `rivelt types` shows them: their options, and the value lists of those
// options, which the enumerator listing never shows. The names, order and
// descriptors of every type: TypeTablesEndToEndTest.

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"
#include "vurex/test/TypeTableFile.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace unittypelistingendtoendtest {

namespace {

namespace fs = std::filesystem;

// The one line of JSON after the credits banner (which ends with an empty
// line) that `rivelt <command>` prints, run in a directory of its own.
Json::Value listed(const std::string& command) {
  char pattern[] = "/tmp/rivelt-unit-types-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return Json::Value();
  const fs::path directory = pattern;
  const endToEnd::Result r = endToEnd::run(RIVELT_PROGRAM, {command}, directory);
  fs::remove_all(directory);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> all = endToEnd::lines(r.out);
  std::size_t i = 0;
  while (i < all.size() && !all[i].empty())
    ++i;
  Json::Value root;
  if (i + 1 >= all.size()) return root;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  const std::string& text = all[i + 1];
  reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  return root;
}

// The position of `name` in the listing (its size when absent).
Json::ArrayIndex position(const Json::Value& types, const std::string& name) {
  Json::ArrayIndex i = 0;
  while (i < types.size() && types[i]["name"].asString() != name)
    ++i;
  return i;
}

// The options of the flowsheet and unit types. (Names, order and
// descriptors: TypeTablesEndToEndTest.)
TEST(UnitTypeListingTest, OptionsAsListed) {
  const Json::Value types = listed("types")["types"];
  ASSERT_TRUE(types.isArray());
  for (const char* name :
       {"Terminator", "Decanter", "LiquidRingVacuumPump", "PressureSwingAbsorption"}) {
    SCOPED_TRACE(name);
    const Json::Value& type = types[position(types, name)];
    EXPECT_EQ(type["integerOptions"].size(), 0u);
    EXPECT_EQ(type["stringOptions"].size(), 0u);
    EXPECT_EQ(type["quantities"].size(), 0u);
  }

  // The column advertises its stage counts and its stream types.
  const Json::Value& column = types[position(types, "Column")];
  ASSERT_EQ(column["integerOptions"].size(), 2u);
  EXPECT_EQ(column["integerOptions"][0]["name"].asString(), "stages");
  EXPECT_EQ(column["integerOptions"][1]["min"].asInt(), 1);
  ASSERT_EQ(column["stringOptions"].size(), 2u);
  EXPECT_EQ(column["stringOptions"][0]["enumerator"].asString(), "streamVCEnum");
  EXPECT_EQ(column["stringOptions"][1]["enumerator"].asString(), "streamCEnum");

  // Of the unit types only the parameterised ones advertise an option.
  const std::vector<typetable::ListedType> units = typetable::read(
      std::string(RIVELT_SOURCE_DIR) + "/subprojects/units/test/data/unit-types.tsv");
  for (const typetable::ListedType& unit : units) {
    SCOPED_TRACE(unit.name);
    const Json::Value& type = types[position(types, unit.name)];
    EXPECT_EQ(type["quantities"].size(), 0u);
    const std::string& name = unit.name;
    EXPECT_EQ(type["integerOptions"].size(), name == "Separator" || name == "Divider" ? 1u : 0u);
    EXPECT_EQ(type["stringOptions"].size(),
              name == "FlashSplitter" || name == "FlashDegasser" ? 1u : 0u);
  }
  const Json::Value& separator = types[position(types, "Separator")]["integerOptions"][0];
  EXPECT_EQ(separator["name"].asString(), "nOutlets");
  EXPECT_EQ(separator["description"].asString(), "The number of outlets");
  EXPECT_EQ(separator["value"].asInt(), 2);
  EXPECT_EQ(separator["min"].asInt(), 2);
  // The largest value accepted: a hundred outlets.
  EXPECT_EQ(separator["max"].asInt(), 100);
  // The divider takes a single outlet too (it copies its inlet unscaled).
  const Json::Value& divider = types[position(types, "Divider")]["integerOptions"][0];
  EXPECT_EQ(divider["name"].asString(), "nOutlets");
  EXPECT_EQ(divider["value"].asInt(), 2);
  EXPECT_EQ(divider["min"].asInt(), 1);
  EXPECT_EQ(divider["max"].asInt(), 100);
  for (const char* flash : {"FlashSplitter", "FlashDegasser"}) {
    const Json::Value& option = types[position(types, flash)]["stringOptions"][0];
    SCOPED_TRACE(flash);
    EXPECT_EQ(option["name"].asString(), "embeddedTypeStream");
    EXPECT_EQ(option["description"].asString(), "internal flash type");
    EXPECT_EQ(option["enumerator"].asString(), "streamEnum");
  }
  EXPECT_EQ(types[position(types, "FlashSplitter")]["stringOptions"][0]["value"].asString(),
            "StreamIdealLiquidSolid");
  EXPECT_EQ(types[position(types, "FlashDegasser")]["stringOptions"][0]["value"].asString(),
            "StreamIdealLiquidVapor");
}

TEST(UnitTypeListingTest, TheOptionValueListsAreNoEnumerators) {
  const Json::Value enumerators = listed("enumerators")["enumerators"];
  ASSERT_TRUE(enumerators.isArray());
  EXPECT_GT(enumerators.size(), 0u);
  for (const Json::Value& enumerator : enumerators) {
    const std::string name = enumerator["name"].asString();
    EXPECT_NE(name, "streamEnum");
    EXPECT_NE(name, "streamVCEnum");
    EXPECT_NE(name, "streamCEnum");
  }
}

} // namespace

} // namespace unittypelistingendtoendtest
