// End to end: the two-side membrane models as `rivelt types` lists them,
// the kernel's three membrane-type enumerators, and the linear-average
// models created and calculated by the kernel program's test build against
// the data source "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"
#include "vurex/test/ProgramListing.h"

namespace {

namespace fs = std::filesystem;
using endToEnd::Result;

// A POSIX parent receives only the low eight bits of an exit status, so -93 arrives as 256 - 93 =
// 163.
constexpr int runTimeError = 163; // -93 as a parent process sees it

// Finds the first expected row in the program's listing and compares the entries from there one
// for one. The six types must therefore stay adjacent and in this order, while other types may
// come before or after them.
TEST(LinearMembraneListingTest, TwoSideMembraneTypesInTheirOrder) {
  const Json::Value types = endToEnd::listed(RIVELT_PROGRAM, "types")["types"];
  ASSERT_TRUE(types.isArray());
  struct Row {
    const char* name;
    const char* category;
    bool stages;
    // Rows that leave this out expect no string options, because the default member initializer
    // applies.
    unsigned strings = 0; // the driving-force options of the linear stages
  };
  // clang-format off
  const Row rows[] = {
      {.name = "Membrane22Rtsc",                   .category = "unit",      .stages = false},
      {.name = "Membrane22Linear",                 .category = "unit",      .stages = false, .strings = 1},
      {.name = "MembraneMulti22RtscCoflow",        .category = "flowsheet", .stages = true},
      {.name = "MembraneMulti22RtscCounterflow",   .category = "flowsheet", .stages = true},
      {.name = "MembraneMulti22LinearCoflow",      .category = "flowsheet", .stages = true, .strings = 2},
      {.name = "MembraneMulti22LinearCounterflow", .category = "flowsheet", .stages = true, .strings = 2},
  };
  // clang-format on
  Json::ArrayIndex first = 0;
  // Without a match the loop ends with `first` equal to the list's size, and the assertion below
  // then fails because six rows no longer fit. With 40 types, a match at 34 passes (34 + 6 = 40),
  // while a missing name gives 46 and stops the test before an entry past the end is read.
  while (first < types.size() && types[first]["name"].asString() != rows[0].name)
    ++first;
  ASSERT_LE(first + std::size(rows), types.size());
  for (Json::ArrayIndex k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    const Json::Value& type = types[first + k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(type["name"].asString(), row.name);
    EXPECT_EQ(type["category"].asString(), row.category);
    // The refusal that AModelAloneIsNoCase provokes is the counterpart of this flag.
    EXPECT_FALSE(type["instantiable"].asBool());
    EXPECT_EQ(type["icon"].asString(), "Membrane22.svg");
    EXPECT_EQ(type["stringOptions"].size(), row.strings);
    // Fatal on a mismatch, since the block below reads element 0.
    ASSERT_EQ(type["integerOptions"].size(), row.stages ? 1u : 0u);
    if (row.stages) {
      const Json::Value& stages = type["integerOptions"][0];
      EXPECT_EQ(stages["name"].asString(), "stages");
      EXPECT_EQ(stages["value"].asInt(), 10);
      // The smallest and largest values accepted: a module of 200 stages
      // calculates in about a minute.
      EXPECT_EQ(stages["min"].asInt(), 2);
      EXPECT_EQ(stages["max"].asInt(), 200);
    }
  }
}

// Compares two listings of the program with each other: the descriptions come from `types`, and
// each option of an enumerator must repeat the one given there for the same name.
TEST(LinearMembraneListingTest, EnumeratorsListEveryMembraneTypeWithItsDescription) {
  const Json::Value types = endToEnd::listed(RIVELT_PROGRAM, "types")["types"];
  std::map<std::string, std::string> described;
  for (const Json::Value& type : types)
    described[type["name"].asString()] = type["description"].asString();
  struct Enumerator {
    const char* name;
    const char* description;
    std::vector<std::string> options;
  };
  // clang-format off
  const Enumerator expected[] = {
      {.name = "MembraneType1", .description = "One-inlet, two-outlets membrane module",
       .options = {"Membrane12Rtsc", "Membrane12Cstr", "MembraneMulti12<Membrane12Rtsc>", "MembraneMulti12<Membrane12Cstr>"}},
      {.name = "MembraneType2", .description = "Two-inlets, two-outlets membrane module",
       .options = {"Membrane22Rtsc", "Membrane22Linear", "MembraneMulti22RtscCoflow", "MembraneMulti22RtscCounterflow",
                   "MembraneMulti22LinearCoflow", "MembraneMulti22LinearCounterflow"}},
      {.name = "MembraneTypeCounterFlow", .description = "Counter-flow membrane module",
       .options = {"MembraneMulti22RtscCounterflow", "MembraneMulti22LinearCounterflow"}},
  };
  // clang-format on
  const Json::Value enumerators = endToEnd::listed(RIVELT_PROGRAM, "enumerators")["enumerators"];
  ASSERT_TRUE(enumerators.isArray());
  // The membrane enumerators, then those of the driving force and of the
  // drums' stream.
  ASSERT_EQ(enumerators.size(), std::size(expected) + 2);
  // `expected` has three entries, so these two are at indices 3 and 4. Only their names and places
  // are checked here.
  EXPECT_EQ(enumerators[static_cast<Json::ArrayIndex>(std::size(expected))]["name"].asString(),
            "DrivingForce");
  EXPECT_EQ(enumerators[static_cast<Json::ArrayIndex>(std::size(expected)) + 1]["name"].asString(),
            "DrumStream");
  for (Json::ArrayIndex k = 0; k < std::size(expected); ++k) {
    const Enumerator& e = expected[k];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(enumerators[k]["name"].asString(), e.name);
    EXPECT_EQ(enumerators[k]["description"].asString(), e.description);
    const Json::Value& options = enumerators[k]["options"];
    // The loop below runs over the listed options and indexes the expected ones with the same `j`,
    // so unequal sizes have to end the test first.
    ASSERT_EQ(options.size(), e.options.size());
    for (Json::ArrayIndex j = 0; j < options.size(); ++j) {
      EXPECT_EQ(options[j]["name"].asString(), e.options[j]);
      // `at` throws for a name absent from the type listing, so an option that is no listed type
      // fails the test instead of being compared with an empty text.
      EXPECT_EQ(options[j]["description"].asString(), described.at(e.options[j]));
    }
  }
  // The loop only shows that both listings agree. This pins one description to its literal text,
  // which a change made to both would otherwise slip past.
  EXPECT_EQ(described.at("MembraneMulti22LinearCounterflow"),
            "Two-feeds, two-products, linear average, counter-current, multi-stage membrane "
            "model");
}

// GoogleTest builds a new fixture for each test, so the runs within one test share a scratch
// directory and separate tests do not.
class LinearMembraneProgramTest : public testing::Test {
 protected:
  Result kernel(const std::vector<std::string>& arguments) {
    return endToEnd::run(RIVELT_TEST_PROGRAM, arguments, directory_);
  }

  endToEnd::ScratchDirectory scratch_;
  // Bound from `scratch_`, which must stay declared before it: members are initialized in the
  // order of declaration.
  const fs::path& directory_ = scratch_.path();
};

// The models are parts of cases: on their own they are refused before
// anything is stored, whatever their options.
TEST_F(LinearMembraneProgramTest, AModelAloneIsNoCase) {
  // The count at the end is compared with 0 and not with an earlier count, so it relies on this
  // purge having emptied the table.
  ASSERT_EQ(kernel({"purge"}).status, 0);
  // The 2 stages are the smallest value the listing accepts, so the refusal can't be put down to a
  // number out of range.
  const struct {
    const char* type;
    const char* descriptor;
  } rows[] = {
      {"MembraneMulti22LinearCounterflow", R"({"integerOptions":{"stages":2}})"},
      {"Membrane22Linear", R"({"integerOptions":{"nmultiReactions":0}})"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    const Result r = kernel({"new", row.type, "alone", "a model alone", row.descriptor});
    EXPECT_EQ(r.status, runTimeError) << r.err;
    // The newline belongs to the text searched for, so the message has to end its line there.
    EXPECT_NE(r.err.find(std::string("type ") + row.type +
                         " is not instantiable: it can only be created inside a case\n"),
              std::string::npos)
        << r.err;
  }
  // Read after the loop, so one count covers both refused commands.
  endToEnd::StoreReader store;
  EXPECT_EQ(store.count("N"), 0);
}

} // namespace
