// The kernel program's type listing of the flowsheet and unit types, as
// `rivelt types` shows them: the flowsheet types first, then the unit types
// and their aliases with the two multi-phase reactions last, then the
// stream types; their descriptors; and the value lists of their options,
// which the enumerator listing never shows.

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

#include "../../subprojects/units/test/UnitTypeTable.h"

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

// The flowsheet types that have landed, in their order.
const char* const flowsheetTypes[] = {"Terminator",
                                      "ReboilerCrossFlow",
                                      "Decanter",
                                      "LiquidRingVacuumPump",
                                      "PressureSwingAbsorption",
                                      "Column",
                                      "ColumnSection",
                                      "RatingColumnTraySieve",
                                      "Zone",
                                      "MultiStage",
                                      "CompressionStage",
                                      "MultiCompressorIntercooled1",
                                      "MultiCompressorIntercooled2",
                                      "MultiCompressorIntercooled3"};

TEST(UnitTypeListingTest, FlowsheetTypesThenUnitTypesThenStreams) {
  const Json::Value types = listed("types")["types"];
  ASSERT_TRUE(types.isArray());
  std::vector<std::string> expected(std::begin(flowsheetTypes), std::end(flowsheetTypes));
  for (const unittypes::Entry& e : unittypes::entries)
    expected.emplace_back(e.name);
  ASSERT_GT(types.size(), expected.size());
  std::vector<std::string> names;
  for (Json::ArrayIndex i = 0; i < expected.size(); ++i)
    names.push_back(types[i]["name"].asString());
  EXPECT_EQ(names, expected);
  EXPECT_EQ(types[static_cast<Json::ArrayIndex>(expected.size())]["category"].asString(), "stream");
  // Of the types registered before the entry none is instantiable; the
  // kernel's case catalogue, registered at start-up from "Test" on, is.
  for (const Json::Value& type : types) {
    if (type["name"].asString() == "Test") break;
    EXPECT_FALSE(type["instantiable"].asBool()) << type["name"];
  }
}

TEST(UnitTypeListingTest, DescriptorsAsListed) {
  const Json::Value types = listed("types")["types"];
  ASSERT_TRUE(types.isArray());
  const Json::Value& terminator = types[0];
  EXPECT_EQ(terminator["name"].asString(), "Terminator");
  EXPECT_EQ(terminator["description"].asString(),
            "Source or sink of all streams entering a flowsheet");
  EXPECT_EQ(terminator["category"].asString(), "unit");
  EXPECT_EQ(terminator["icon"].asString(), "unit.svg");
  EXPECT_EQ(terminator["integerOptions"].size(), 0u);
  EXPECT_EQ(terminator["stringOptions"].size(), 0u);
  EXPECT_EQ(terminator["quantities"].size(), 0u);

  // The flowsheet-category composite units, with their own icons.
  struct Row {
    Json::ArrayIndex at;
    const char* description;
    const char* icon;
  };
  // clang-format off
  const Row composites[] = {
      {.at = 2, .description = "Vapor-Liquid-Liquid decanter", .icon = "Decanter.svg"},
      {.at = 3, .description = "Liquid ring vacuum pump",      .icon = "LiquidRingVacuumPump.svg"},
      {.at = 4, .description = "Pressure Swing Absorbtion",    .icon = "Column.svg"},
  };
  // clang-format on
  for (const Row& row : composites) {
    const Json::Value& type = types[row.at];
    SCOPED_TRACE(type["name"].asString());
    EXPECT_EQ(type["description"].asString(), row.description);
    EXPECT_EQ(type["category"].asString(), "flowsheet");
    EXPECT_EQ(type["icon"].asString(), row.icon);
    EXPECT_EQ(type["integerOptions"].size(), 0u);
  }

  // The column advertises its stage counts and its stream types.
  const Json::Value& column = types[5];
  EXPECT_EQ(column["name"].asString(), "Column");
  EXPECT_EQ(column["icon"].asString(), "Column.svg");
  ASSERT_EQ(column["integerOptions"].size(), 2u);
  EXPECT_EQ(column["integerOptions"][0]["name"].asString(), "stages");
  EXPECT_EQ(column["integerOptions"][1]["min"].asInt(), 1);
  ASSERT_EQ(column["stringOptions"].size(), 2u);
  EXPECT_EQ(column["stringOptions"][0]["enumerator"].asString(), "streamVCEnum");
  EXPECT_EQ(column["stringOptions"][1]["enumerator"].asString(), "streamCEnum");
  EXPECT_EQ(types[7]["icon"].asString(), "option.svg");

  const Json::ArrayIndex first = std::size(flowsheetTypes);
  for (Json::ArrayIndex k = 0; k < std::size(unittypes::entries); ++k) {
    const unittypes::Entry& e = unittypes::entries[k];
    const Json::Value& type = types[first + k];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(type["description"].asString(), e.description);
    EXPECT_EQ(type["category"].asString(), e.category);
    EXPECT_EQ(type["icon"].asString(), std::string(e.icon) + ".svg");
    EXPECT_EQ(type["quantities"].size(), 0u);
    const std::string name = e.name;
    EXPECT_EQ(type["integerOptions"].size(), name == "Separator" || name == "Divider" ? 1u : 0u);
    EXPECT_EQ(type["stringOptions"].size(),
              name == "FlashSplitter" || name == "FlashDegasser" ? 1u : 0u);
  }
  const Json::Value& separator = types[first + 2]["integerOptions"][0];
  EXPECT_EQ(separator["name"].asString(), "nOutlets");
  EXPECT_EQ(separator["description"].asString(), "The number of outlets");
  EXPECT_EQ(separator["value"].asInt(), 2);
  EXPECT_EQ(separator["min"].asInt(), 2);
  // The largest value the check accepts (it excludes 2147483647).
  EXPECT_EQ(separator["max"].asInt(), 2147483646);
  // The divider takes a single outlet too (it copies its inlet unscaled).
  const Json::Value& divider = types[first]["integerOptions"][0];
  EXPECT_EQ(divider["name"].asString(), "nOutlets");
  EXPECT_EQ(divider["value"].asInt(), 2);
  EXPECT_EQ(divider["min"].asInt(), 1);
  EXPECT_EQ(divider["max"].asInt(), 2147483646);
  for (const Json::ArrayIndex at : {first + 8, first + 16}) {
    const Json::Value& option = types[at]["stringOptions"][0];
    SCOPED_TRACE(types[at]["name"].asString());
    EXPECT_EQ(option["name"].asString(), "embeddedTypeStream");
    EXPECT_EQ(option["description"].asString(), "internal flash type");
    EXPECT_EQ(option["enumerator"].asString(), "streamEnum");
  }
  EXPECT_EQ(types[first + 8]["stringOptions"][0]["value"].asString(), "StreamIdealLiquidSolid");
  EXPECT_EQ(types[first + 16]["stringOptions"][0]["value"].asString(), "StreamIdealLiquidVapor");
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
