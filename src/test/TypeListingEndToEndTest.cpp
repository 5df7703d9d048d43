// The kernel program's type listing: the options of the reaction, stream and
// phase types as `rivelt types` shows them, the stream and phase types in
// one block each; the enumerator listing beside it. The names, order and
// descriptors of every type: TypeTablesEndToEndTest.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

#include "vurex/test/TypeTableFile.h"

namespace {

namespace fs = std::filesystem;

// The one line of JSON after the credits banner (which ends with an empty line).
Json::Value listing(const std::string& out) {
  // The result is a null value when the output has no JSON line, so callers test isArray() on the
  // member they need before they index it.
  const std::vector<std::string> all = endToEnd::lines(out);
  std::size_t i = 0;
  while (i < all.size() && !all[i].empty())
    ++i;
  Json::Value root;
  // Covers both an output without an empty line and one that ends with it; all[i + 1] below would
  // otherwise read past the end.
  if (i + 1 >= all.size()) return root;
  std::string errors;
  // newCharReader() hands over a raw pointer that the caller owns, hence the unique_ptr.
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  const std::string& text = all[i + 1];
  reader->parse(text.data(), text.data() + text.size(), &root, &errors);
  return root;
}

// The reaction types as their family's data file gives them.
std::vector<typetable::ListedType> reactions() {
  return typetable::read(std::string(RIVELT_SOURCE_DIR) +
                         "/subprojects/units/test/data/reaction-types.tsv");
}

// The position of `name` in the listing, or -1.
int position(const Json::Value& types, const std::string& name) {
  for (Json::ArrayIndex i = 0; i < types.size(); ++i) {
    // The whole name must match, template arguments included, and the first match wins.
    if (types[i]["name"].asString() == name) return static_cast<int>(i);
  }
  // Callers must rule out -1 before casting to Json::ArrayIndex, which is unsigned: -1 would turn
  // into a huge index.
  return -1;
}

// Of the option types only the hydrocarbon combustion lists options: its
// numbers of carbon and hydrogen atoms. (Names, order and descriptors:
// TypeTablesEndToEndTest.)
void expectNoOptionsButTheHydrocarbons(const Json::Value& type) {
  SCOPED_TRACE(type["name"].asString());
  // A missing member reads as null, whose size is 0, so these expectations hold for an empty list
  // and for an absent one alike.
  EXPECT_EQ(type["stringOptions"].size(), 0u);
  EXPECT_EQ(type["quantities"].size(), 0u);
  const bool hydrocarbon = type["name"].asString() == "ReactionOxidationHydrocarbon";
  EXPECT_EQ(type["integerOptions"].size(), hydrocarbon ? 2u : 0u);
}

TEST(TypeListingTest, OnlyTheHydrocarbonReactionListsOptions) {
  // mkdtemp overwrites the X's in place, so the pattern has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/rivelt-types-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path directory = pattern;
  const endToEnd::Result r = endToEnd::run(RIVELT_PROGRAM, {"types"}, directory);
  // Removed before the first check of the result, because a failing ASSERT leaves the test at once
  // and would leave the directory behind.
  fs::remove_all(directory);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json::Value types = listing(r.out)["types"];
  ASSERT_TRUE(types.isArray()) << r.out;

  // These two are asked for by name, so they must be listed whatever rows the data file holds.
  for (const char* name : {"MultiReaction<2>", "MultiReactionTransfer"}) {
    const int at = position(types, name);
    ASSERT_GE(at, 0) << name;
    expectNoOptionsButTheHydrocarbons(types[static_cast<Json::ArrayIndex>(at)]);
  }
  for (const typetable::ListedType& reaction : reactions()) {
    const int at = position(types, reaction.name);
    ASSERT_GE(at, 0) << reaction.name;
    expectNoOptionsButTheHydrocarbons(types[static_cast<Json::ArrayIndex>(at)]);
  }
  const Json::Value& hydrocarbon =
      types[static_cast<Json::ArrayIndex>(position(types, "ReactionOxidationHydrocarbon"))];
  // The options are taken by position, so x has to be listed before y. Their default values, 1
  // carbon and 4 hydrogen atoms, make methane.
  const Json::Value& x = hydrocarbon["integerOptions"][0];
  const Json::Value& y = hydrocarbon["integerOptions"][1];
  EXPECT_EQ(x["name"].asString(), "x");
  EXPECT_EQ(x["description"].asString(), "number of Carbon atoms");
  EXPECT_EQ(x["value"].asInt(), 1);
  // The smallest and largest values the check accepts (it excludes -1 and
  // 999).
  EXPECT_EQ(x["min"].asInt(), 0);
  EXPECT_EQ(x["max"].asInt(), 998);
  EXPECT_EQ(y["name"].asString(), "y");
  EXPECT_EQ(y["description"].asString(), "number of Hydrogen atoms");
  EXPECT_EQ(y["value"].asInt(), 4);
  EXPECT_EQ(y["min"].asInt(), 0);
  EXPECT_EQ(y["max"].asInt(), 998);
}

// The listing that `rivelt <command>` prints, run in a directory of its own.
Json::Value listed(const std::string& command) {
  char pattern[] = "/tmp/rivelt-types-XXXXXX";
  // ASSERT macros work only in functions returning void, so a failure here returns null, which the
  // callers' isArray() check turns into a failed test.
  if (mkdtemp(pattern) == nullptr) return Json::Value();
  const fs::path directory = pattern;
  const endToEnd::Result r = endToEnd::run(RIVELT_PROGRAM, {command}, directory);
  fs::remove_all(directory);
  // Only an expectation, for the same reason: after a bad exit status the output is still parsed
  // and returned.
  EXPECT_EQ(r.status, 0) << r.err;
  return listing(r.out);
}

TEST(TypeListingTest, StreamTypesThenPhaseTypesInOneBlockEach) {
  const Json::Value types = listed("types")["types"];
  ASSERT_TRUE(types.isArray());
  std::vector<std::string> streams;
  std::vector<std::string> phases;
  int firstStream = -1;
  for (Json::ArrayIndex i = 0; i < types.size(); ++i) {
    const Json::Value& type = types[i];
    const std::string category = type["category"].asString();
    // Types of other categories are skipped but keep their index, so one standing inside the block
    // shifts the later entries and fails the position check.
    if (category != "stream" && category != "phase") continue;
    SCOPED_TRACE(type["name"].asString());
    // The name is stored before the position is checked, so the counts include the current entry.
    // With the first stream at index 40, the third entry of the block must be at 40 + 3 - 1 = 42.
    if (firstStream < 0) firstStream = static_cast<int>(i);
    (category == "stream" ? streams : phases).push_back(type["name"].asString());
    // One block: streams first, the phases right after them.
    EXPECT_EQ(static_cast<int>(i),
              firstStream + static_cast<int>(streams.size() + phases.size()) - 1);
    // The position check adds both counts and so cannot tell a mixed block from an ordered one;
    // this one fails on a stream that follows a phase.
    EXPECT_TRUE(category == "phase" || phases.empty()) << "a stream after a phase";
    EXPECT_EQ(type["icon"].asString(), category + ".svg");
    EXPECT_FALSE(type["instantiable"].asBool());
    EXPECT_EQ(type["integerOptions"].size(), 0u);
    EXPECT_EQ(type["quantities"].size(), 0u);
  }
  // Without these two, a listing with no stream or no phase types would pass, as the loop would
  // have nothing to check.
  EXPECT_FALSE(streams.empty());
  EXPECT_FALSE(phases.empty());
}

// One expected string option; the fields are compared as text with the listing's members of the
// same names.
struct ListedOption {
  const char* name;
  const char* description;
  const char* value;
  const char* enumerator;
};

// The options stand in the order the listing must show them, and an empty list means that the type
// may show none.
struct OptionsRow {
  const char* type;
  std::vector<ListedOption> options;
};

TEST(TypeListingTest, StreamAndPhaseOptions) {
  // The index in the name counts from 0 while the description counts from 1, so
  // embeddedTypePhase[0] goes with phase 1.
  const ListedOption phase0Vapour = {"embeddedTypePhase[0]", "phase type for phase 1",
                                     "PhaseIdeal<vapor>", "phaseEnum"};
  const ListedOption phase0Liquid = {"embeddedTypePhase[0]", "phase type for phase 1",
                                     "PhaseIdeal<liquid>", "phaseEnum"};
  const ListedOption phase1Liquid = {"embeddedTypePhase[1]", "phase type for phase 2",
                                     "PhaseIdeal<liquid>", "phaseEnum"};
  const ListedOption anyPhase = {"typeP", "phase type", "vapor", "phaseTypeEnum"};
  // Differs from anyPhase only in its enumerator; the name, description and default value are the
  // same.
  const ListedOption fluidPhase = {"typeP", "phase type", "vapor", "phaseTypeEnum1"};
  // Every type; the other stream and phase entries are aliases.
  // clang-format off
  const OptionsRow rows[] = {
      {.type = "StreamSimpleLiquid",           .options = {}},
      {.type = "StreamSimpleSolid",            .options = {}},
      {.type = "StreamSimpleVapor",            .options = {}},
      {.type = "StreamSimpleLiquidSolid",      .options = {}},
      {.type = "StreamSimpleLiquidSolidVapor", .options = {}},
      {.type = "StreamOne",                    .options = {{"embeddedTypePhase", "type of the embedded phase", "PhaseIdeal<vapor>", "phaseEnum"}}},
      {.type = "StreamVl",                     .options = {phase0Vapour, phase1Liquid}},
      {.type = "StreamVlT",                    .options = {phase0Vapour, phase1Liquid}},
      {.type = "StreamVlTx",                   .options = {phase0Vapour, phase1Liquid}},
      {.type = "StreamLlTx",                   .options = {phase0Liquid, phase1Liquid}},
      {.type = "StreamTabularLiquidLiquid",    .options = {}},
      {.type = "StreamTabularLiquidVapor",     .options = {}},
      {.type = "StreamOneSolid",               .options = {{"embeddedTypePhase", "type of the embedded fluid phase", "PhaseIdeal<vapor>", "phaseEnum"}}},
      {.type = "StreamSolidVlT",               .options = {phase0Vapour, phase1Liquid}},
      {.type = "StreamSolidVlTx",              .options = {phase0Vapour, phase1Liquid}},
      {.type = "StreamIapwsLiquidVapor",       .options = {}},
      {.type = "PhaseSimpleTotal",             .options = {}},
      {.type = "PhaseSimple",                  .options = {anyPhase}},
      {.type = "PhaseTotal",                   .options = {}},
      {.type = "PhaseIdeal",                   .options = {anyPhase}},
      {.type = "PhaseIapws",                   .options = {fluidPhase}},
      {.type = "PhaseNrtl1",                   .options = {}},
      {.type = "PhaseNrtl2",                   .options = {}},
      {.type = "PhaseUnifac",                  .options = {}},
      {.type = "PhasePcsaft",                  .options = {fluidPhase}},
      {.type = "PhaseGerg2004",                .options = {fluidPhase}},
      {.type = "PhaseVanDerWaals",             .options = {fluidPhase}},
      {.type = "PhasePengRobinson",            .options = {fluidPhase}},
      {.type = "PhaseKwongRedlichSoave",       .options = {fluidPhase}},
  };
  // clang-format on
  const Json::Value types = listed("types")["types"];
  ASSERT_TRUE(types.isArray());
  for (const OptionsRow& row : rows) {
    SCOPED_TRACE(row.type);
    const int at = position(types, row.type);
    ASSERT_GE(at, 0);
    const Json::Value& options = types[static_cast<Json::ArrayIndex>(at)]["stringOptions"];
    // Must end the test on a mismatch, since row.options[k] below is not bounds-checked.
    ASSERT_EQ(options.size(), row.options.size());
    for (Json::ArrayIndex k = 0; k < options.size(); ++k) {
      EXPECT_EQ(options[k]["name"].asString(), row.options[k].name);
      EXPECT_EQ(options[k]["description"].asString(), row.options[k].description);
      EXPECT_EQ(options[k]["value"].asString(), row.options[k].value);
      EXPECT_EQ(options[k]["enumerator"].asString(), row.options[k].enumerator);
    }
  }
  // An alias presets every option of its base, so it lists none.
  int aliases = 0;
  for (const Json::Value& type : types) {
    const std::string name = type["name"].asString();
    const std::string category = type["category"].asString();
    // Compares contents, since name is a std::string. A stream or phase type without a row above
    // counts as an alias.
    const bool isType = std::any_of(std::begin(rows), std::end(rows),
                                    [&](const OptionsRow& row) { return name == row.type; });
    if ((category != "stream" && category != "phase") || isType) continue;
    ++aliases;
    EXPECT_EQ(type["stringOptions"].size(), 0u) << name;
  }
  // 53 entries besides the 29 rows, so 82 stream and phase entries in all. Adding an alias, or a
  // type without a row, changes the count and fails here.
  EXPECT_EQ(aliases, 35 + 18);
}

TEST(TypeListingTest, NoValueListOfTheStreamAndPhaseOptionsIsAnEnumerator) {
  const Json::Value enumerators = listed("enumerators")["enumerators"];
  ASSERT_TRUE(enumerators.isArray());
  // An empty array would let the loop below pass without comparing anything.
  EXPECT_GT(enumerators.size(), 0u);
  for (const Json::Value& enumerator : enumerators) {
    const std::string name = enumerator["name"].asString();
    // These three names are the ones the rows of the options test expect as enumerators. The
    // comparison is exact, so phaseTypeEnum1 needs its own line beside phaseTypeEnum.
    EXPECT_NE(name, "phaseEnum");
    EXPECT_NE(name, "phaseTypeEnum");
    EXPECT_NE(name, "phaseTypeEnum1");
  }
}

} // namespace
