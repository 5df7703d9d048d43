// The kernel program's listings of the membrane models, as `rivelt types`
// and `rivelt enumerators` show them, and the model library's line in the
// credits banner.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace {

namespace fs = std::filesystem;

// What `rivelt <command>` prints, run in a directory of its own: the banner
// lines (up to the empty line) and the JSON line after them.
struct Listing {
  std::vector<std::string> banner;
  Json::Value json;
};

// Runs the program in a fresh temporary directory and splits what it prints at the first empty
// line. A directory that cannot be made, or output with nothing after that line, gives a listing
// whose json is still null, so callers check the shape before they index into it.
Listing listed(const std::string& command) {
  Listing listing;
  // mkdtemp writes the chosen name over the six X characters, so this must be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/rivelt-membrane-types-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return listing;
  const fs::path directory = pattern;
  const endToEnd::Result r = endToEnd::run(RIVELT_PROGRAM, {command}, directory);
  // The output is already held in r, so the directory can go before the checks and is removed
  // whatever the exit status was.
  fs::remove_all(directory);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> all = endToEnd::lines(r.out);
  std::size_t i = 0;
  while (i < all.size() && !all[i].empty())
    listing.banner.push_back(all[i++]);
  // i stands on the empty line, or at the end if there was none. With five banner lines the empty
  // line is at index 5 and the JSON at 6, so at least seven lines are needed.
  if (i + 1 >= all.size()) return listing;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  const std::string& text = all[i + 1];
  reader->parse(text.data(), text.data() + text.size(), &listing.json, &errors);
  return listing;
}

TEST(MembraneTypeListingTest, OneSideMembraneTypesInTheirOrder) {
  const Json::Value types = listed("types").json["types"];
  ASSERT_TRUE(types.isArray());
  struct Row {
    const char* name;
    const char* category;
    unsigned integerOptions, stringOptions;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "Membrane12Rtsc",                  .category = "unit",      .integerOptions = 0, .stringOptions = 0},
      {.name = "Membrane12Cstr",                  .category = "unit",      .integerOptions = 0, .stringOptions = 0},
      {.name = "MembraneMulti12",                 .category = "flowsheet", .integerOptions = 1, .stringOptions = 1},
      {.name = "MembraneMulti12<Membrane12Rtsc>", .category = "flowsheet", .integerOptions = 1, .stringOptions = 0},
      {.name = "MembraneMulti12<Membrane12Cstr>", .category = "flowsheet", .integerOptions = 1, .stringOptions = 0},
  };
  // clang-format on
  Json::ArrayIndex first = 0;
  // The block may start anywhere in the listing, but from its first name on the five types must be
  // adjacent and in the order of the rows.
  while (first < types.size() && types[first]["name"].asString() != rows[0].name)
    ++first;
  // If the first name is missing, first equals types.size() and the sum exceeds it, so this also
  // stops the test when the search found nothing.
  ASSERT_LE(first + std::size(rows), types.size());
  for (Json::ArrayIndex k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    const Json::Value& type = types[first + k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(type["name"].asString(), row.name);
    EXPECT_EQ(type["category"].asString(), row.category);
    // These types are listed although they cannot be created as cases of their own.
    EXPECT_FALSE(type["instantiable"].asBool());
    EXPECT_EQ(type["icon"].asString(), "Membrane12.svg");
    EXPECT_EQ(type["integerOptions"].size(), row.integerOptions);
    EXPECT_EQ(type["stringOptions"].size(), row.stringOptions);
    EXPECT_EQ(type["quantities"].size(), 0u);
    if (row.integerOptions == 1) {
      const Json::Value& stages = type["integerOptions"][0];
      EXPECT_EQ(stages["name"].asString(), "stages");
      EXPECT_EQ(stages["value"].asInt(), 10);
      // The smallest and largest values accepted: a module of 200 stages
      // calculates in about a minute.
      EXPECT_EQ(stages["min"].asInt(), 2);
      EXPECT_EQ(stages["max"].asInt(), 200);
    }
  }
  // Row 2, the plain MembraneMulti12, is the one with a string option: it selects the stage model
  // by name, while the two types with a model in angle brackets have no such option.
  const Json::Value& typeV = types[first + 2]["stringOptions"][0];
  EXPECT_EQ(typeV["name"].asString(), "typeV");
  EXPECT_EQ(typeV["value"].asString(), "Membrane12Rtsc");
  EXPECT_EQ(typeV["enumerator"].asString(), "MembraneType1");
}

TEST(MembraneTypeListingTest, ModelLibraryLineBetweenFrameworkAndKernel) {
  const std::vector<std::string> banner = listed("types").banner;
  // Gives the index of the first banner line that contains the text, or banner.size() if none
  // does.
  const auto line = [&](const std::string& text) {
    return std::find_if(banner.begin(), banner.end(),
                        [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
           banner.begin();
  };
  const auto framework = line("VUREX 1.1.271");
  const auto library = line("* Rivelt 00.01.0118 [2016/01/07 16:59:01] *");
  const auto kernel = line("*** Rivelt ***");
  // A text that was not found has the index banner.size(). With kernel proved smaller than that,
  // the two comparisons below also fail for a missing framework or library line.
  ASSERT_LT(kernel, static_cast<std::ptrdiff_t>(banner.size()));
  EXPECT_LT(framework, library);
  EXPECT_LT(library, kernel);
  // One line of rights text follows the heading.
  ASSERT_LT(library + 1, kernel);
  // rfind with position 0 can match only at the start of the line, so this is a prefix test.
  EXPECT_EQ(banner[static_cast<std::size_t>(library + 1)].rfind(" * ", 0), 0u);
}

TEST(MembraneTypeListingTest, OneSideEnumeratorListsTheRegisteredModules) {
  const Json::Value enumerators = listed("enumerators").json["enumerators"];
  ASSERT_TRUE(enumerators.isArray());
  // The enumerator is expected first in the list. Its name is the one the typeV option of
  // MembraneMulti12 refers to.
  const Json::Value& type1 = enumerators[0];
  EXPECT_EQ(type1["name"].asString(), "MembraneType1");
  struct Option {
    const char* name;
    const char* description;
  };
  // clang-format off
  const Option options[] = {
      {.name = "Membrane12Rtsc",                  .description = "Free flow, concentrated parameters RTSC membrane model"},
      {.name = "Membrane12Cstr",                  .description = "Free flow, concentrated parameters CSTR membrane model"},
      {.name = "MembraneMulti12<Membrane12Rtsc>", .description = "Free flow, multi-stage RTSC membrane model"},
      {.name = "MembraneMulti12<Membrane12Cstr>", .description = "Free flow, multi-stage CSTR membrane model"},
  };
  // clang-format on
  ASSERT_EQ(type1["options"].size(), std::size(options));
  // Options are compared by position, so a changed registration order fails here just as a changed
  // text does.
  for (Json::ArrayIndex k = 0; k < std::size(options); ++k) {
    EXPECT_EQ(type1["options"][k]["name"].asString(), options[k].name);
    EXPECT_EQ(type1["options"][k]["description"].asString(), options[k].description);
  }
}

} // namespace
