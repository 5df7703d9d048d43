// The kernel program's type listing: the registered reaction types, with the
// two multi-phase reactions among the unit types, as `rivelt types` shows
// them.

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace {

namespace fs = std::filesystem;

// The one line of JSON after the credits banner (which ends with an empty line).
Json::Value listing(const std::string& out) {
  const std::vector<std::string> all = endToEnd::lines(out);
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

struct Listed {
  const char* name;
  const char* description;
};

// clang-format off
const Listed multiPhaseReactions[] = {
    {"MultiReaction<2>", "2-phase reaction"},
    {"MultiReactionTransfer", "2-phase reaction with phase transfer"},
};

const Listed reactions[] = {
    {"ReactionYield", "A reaction with specified fixed conversion"},
    {"ReactionWaterGasShift", "Water Gas Shift Reaction with specified fixed conversion"},
    {"ReactionWaterGasC", "Water gas production fron C with specified fixed conversion"},
    {"ReactionOxidationEquilibriumCH4", "Reaction of combustion of methane at equilibrium"},
    {"ReactionOxidationCO", "Reaction of total combustion of CO with specified fixed conversion"},
    {"ReactionReformingCH4", "Reaction of reforming of methane with specified fixed conversion"},
    {"ReactionReformingC3H8", "Reaction of reforming of propane with specified fixed conversion"},
    {"ReactionWaterGasShiftEquilibrium", "Water Gas Shift Reaction at equilibrium"},
    {"ReactionReformingEquilibriumCH4", "Reaction of reforming of methane at equilibrium"},
    {"ReactionReformingEquilibriumC3H8", "Reaction of reforming of propane at equilibrium"},
    {"ReactionReformingC2H6", "Reaction of reforming of ethane with specified fixed conversion"},
    {"ReactionReformingEquilibriumC2H6", "Reaction of reforming of ethane at equilibrium"},
    {"ReactionOxidationMeOH", "Reaction of total combustion of methanol with specified fixed conversion"},
    {"ReactionReformingMeOH", "Reaction of reforming of methanol with specified fixed conversion"},
    {"ReactionReformingEquilibriumMeOH", "Reaction of reforming of methanol at equilibrium"},
    {"ReactionSynthesisNH3", "Reaction of synthesis of ammonia with specified fixed conversion"},
    {"ReactionSynthesisEquilibriumNH3", "Reaction of synthesis of ammonia at equilibrium"},
    {"ReactionOxidationN2", "Reaction of oxidation of nitrogen with specified fixed conversion"},
    {"ReactionOxidationEquilibriumN2", "Reaction of oxidation of nitrogen at equilibrium"},
    {"ReactionOxidationNH3", "Reaction of total combustion of ammonia with specified fixed conversion"},
    {"ReactionOxidationPhenol", "Reaction of total combustion of phenol with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon", "Parameterized reaction for the total combustion of a generic hydrocarbon"},
    {"ReactionOxidationC", "Reaction of total combustion of carbon with specified fixed conversion"},
    {"ReactionOxidationH2", "Reaction of total combustion of hydrogen with specified fixed conversion"},
    {"ReactionOxidationCH4", "Reaction of total combustion of methane with specified fixed conversion"},
    {"ReactionOxidationC2H6", "Reaction of total combustion of ethane with specified fixed conversion"},
    {"ReactionOxidationC2H4", "Reaction of total combustion of ethylene with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon<3,8>", "Reaction of total combustion of propane with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon<4,10>", "Reaction of total combustion of butane with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon<5,12>", "Reaction of total combustion of pentane with specified fixed conversion"},
    {"ReactionOxidationHydrocarbon<6,14>", "Reaction of total combustion of hexane with specified fixed conversion"},
    {"ReactionOxidationNaphthalene", "Reaction of total combustion of napthalene with specified fixed conversion"},
};
// clang-format on

// The position of `name` in the listing, or -1.
int position(const Json::Value& types, const std::string& name) {
  for (Json::ArrayIndex i = 0; i < types.size(); ++i) {
    if (types[i]["name"].asString() == name) return static_cast<int>(i);
  }
  return -1;
}

// Every entry of `expected` is listed as an option type, one after the other
// from `first` on.
template <std::size_t N>
void expectBlock(const Json::Value& types, int first, const Listed (&expected)[N]) {
  ASSERT_GE(first, 0);
  ASSERT_LE(static_cast<std::size_t>(first) + N, types.size());
  for (std::size_t k = 0; k < N; ++k) {
    const Json::Value& type =
        types[static_cast<Json::ArrayIndex>(first) + static_cast<Json::ArrayIndex>(k)];
    SCOPED_TRACE(expected[k].name);
    EXPECT_EQ(type["name"].asString(), expected[k].name);
    EXPECT_EQ(type["description"].asString(), expected[k].description);
    EXPECT_EQ(type["category"].asString(), "option");
    EXPECT_EQ(type["icon"].asString(), "option.svg");
    EXPECT_FALSE(type["instantiable"].asBool());
    EXPECT_EQ(type["stringOptions"].size(), 0u);
    EXPECT_EQ(type["quantities"].size(), 0u);
    const bool hydrocarbon = std::string(expected[k].name) == "ReactionOxidationHydrocarbon";
    EXPECT_EQ(type["integerOptions"].size(), hydrocarbon ? 2u : 0u);
  }
}

TEST(TypeListingTest, ReactionTypesAreListedInTheirPlace) {
  char pattern[] = "/tmp/rivelt-types-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path directory = pattern;
  const endToEnd::Result r = endToEnd::run(RIVELT_PROGRAM, {"types"}, directory);
  fs::remove_all(directory);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json::Value types = listing(r.out)["types"];
  ASSERT_TRUE(types.isArray()) << r.out;

  // The multi-phase reactions with the unit types, before the stream,
  // phase and reaction types.
  const int multiPhase = position(types, "MultiReaction<2>");
  expectBlock(types, multiPhase, multiPhaseReactions);
  for (const Json::Value& type : types) {
    const std::string category = type["category"].asString();
    if (category == "stream" || category == "phase") {
      EXPECT_GT(position(types, type["name"].asString()), multiPhase) << type["name"];
    }
  }

  const int first = position(types, "ReactionYield");
  EXPECT_GT(first, multiPhase + 1);
  expectBlock(types, first, reactions);
  const Json::Value& hydrocarbon = types[static_cast<Json::ArrayIndex>(first) + 21];
  const Json::Value& x = hydrocarbon["integerOptions"][0];
  const Json::Value& y = hydrocarbon["integerOptions"][1];
  EXPECT_EQ(x["name"].asString(), "x");
  EXPECT_EQ(x["description"].asString(), "number of Carbon atoms");
  EXPECT_EQ(x["value"].asInt(), 1);
  EXPECT_EQ(x["min"].asInt(), -1);
  EXPECT_EQ(x["max"].asInt(), 2147483647);
  EXPECT_EQ(y["name"].asString(), "y");
  EXPECT_EQ(y["description"].asString(), "number of Hydrogen atoms");
  EXPECT_EQ(y["value"].asInt(), 4);
  EXPECT_EQ(y["min"].asInt(), -1);
  EXPECT_EQ(y["max"].asInt(), 2147483647);
}

} // namespace
