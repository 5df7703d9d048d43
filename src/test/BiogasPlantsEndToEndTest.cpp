// End to end: the engine and the biogas plants as the kernel program lists,
// creates, calculates and dumps them, against the data source "persistency"
// of the ini file that ODBCINI names.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace fs = std::filesystem;
using endToEnd::lines;
using endToEnd::readFile;
using endToEnd::Result;
using endToEnd::run;
using endToEnd::StoreReader;

namespace {

// The listing comes from the kernel program itself; the commands that use
// the store run its test build, which also holds the suppressions of the
// data-source driver's own leaks for the sanitizer builds.
class BiogasProgramTest : public testing::Test {
 protected:
  Result kernel(const std::vector<std::string>& arguments) {
    return run(RIVELT_TEST_PROGRAM, arguments, directory_);
  }
  // The same, with its wall time in seconds.
  Result timed(const std::vector<std::string>& arguments, double& seconds) {
    const auto start = std::chrono::steady_clock::now();
    Result r = kernel(arguments);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
  }

  endToEnd::ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.path();
};

// The JSON line after the banner.
Json::Value jsonAfterBanner(const std::string& out) {
  const std::vector<std::string> all = lines(out);
  std::size_t i = 0;
  while (i < all.size() && !all[i].empty())
    ++i;
  Json::Value json;
  if (i + 1 >= all.size()) return json;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  const std::string& text = all[i + 1];
  reader->parse(text.data(), text.data() + text.size(), &json, &errors);
  return json;
}

// The first line of the text dump that starts with `start`.
std::string lineStarting(const std::string& dump, const std::string& start) {
  for (const std::string& line : lines(dump))
    if (line.rfind(start, 0) == 0) return line;
  return "";
}

// The number after "<tag> = " on the first line that starts so.
double numberOf(const std::string& dump, const std::string& tag) {
  const std::string line = lineStarting(dump, tag + " = ");
  if (line.empty()) return -1.0;
  return std::stod(line.substr(tag.size() + 3));
}

TEST_F(BiogasProgramTest, EngineAndPlantsCloseTheCatalogue) {
  Result r = run(RIVELT_PROGRAM, {"types"}, directory_);
  ASSERT_EQ(r.status, 0) << r.err;
  const Json::Value types = jsonAfterBanner(r.out)["types"];
  ASSERT_TRUE(types.isArray());
  ASSERT_GE(types.size(), 3u);
  struct Row {
    const char* name;
    const char* description;
    bool instantiable;
    const char* icon;
  };
  // clang-format off
  const Row rows[] = {
      {.name = "ICE",       .description = "Internal Combustion Engine",                             .instantiable = false, .icon = "ICE.svg"},
      {.name = "Benchmark", .description = "Reference biogas plant with Internal Combustion Engine", .instantiable = true,  .icon = "flowsheet.svg"},
      {.name = "Upgrading", .description = "Biogas plant with two-step upgrading",                   .instantiable = true,  .icon = "flowsheet.svg"},
  };
  // clang-format on
  const Json::ArrayIndex first = types.size() - 3;
  for (Json::ArrayIndex k = 0; k < 3; ++k) {
    const Row& row = rows[k];
    const Json::Value& type = types[first + k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(type["name"].asString(), row.name);
    EXPECT_EQ(type["description"].asString(), row.description);
    EXPECT_EQ(type["category"].asString(), "flowsheet");
    EXPECT_EQ(type["instantiable"].asBool(), row.instantiable);
    EXPECT_EQ(type["icon"].asString(), row.icon);
    EXPECT_EQ(type["integerOptions"].size(), 0u);
    EXPECT_EQ(type["stringOptions"].size(), 0u);
    EXPECT_EQ(type["quantities"].size(), 0u);
  }
}

// Each plant created, calculated and dumped; the dump holds its units and
// its results. The wall times of "new" and "calculate" are printed.
TEST_F(BiogasProgramTest, PlantsAreCreatedCalculatedAndDumped) {
  StoreReader rows;
  ASSERT_TRUE(rows.connected());
  ASSERT_EQ(kernel({"purge"}).status, 0);
  struct Plant {
    const char* type;
    std::vector<std::string> units;                      // dump headers of the stored tree
    std::vector<std::pair<std::string, double>> results; // SI, to 1e-6 relative
    std::vector<std::string> yields;                     // between 0.3 and 0.35
  };
  const double lhv = 2860527.61346;
  // clang-format off
  const Plant plants[] = {
      {.type = "Benchmark",
       .units = {"****** type = ICE TAG = ICE << DESCRIPTION Internal combustion Engine"},
       .results = {{"LHVin", lhv}},
       .yields = {"etaLhv"}},
      {.type = "Upgrading",
       .units = {"****** type = Divider TAG = TEE << DESCRIPTION Biogas divider",
                 "****** type = MembraneMulti12 TAG = GMA << DESCRIPTION Gas membrane unit A",
                 "****** type = MembraneMulti12 TAG = GMB << DESCRIPTION Gas membrane unit B",
                 "****** type = MultiCompressorIntercooled2 TAG = COMPR << DESCRIPTION Compressor",
                 "****** type = Mixer TAG = MIX << DESCRIPTION Mixer",
                 "****** type = ICE TAG = ICE << DESCRIPTION Internal combustion Engine"},
       .results = {{"LHVin", lhv}, {"A", 250.0}, {"splitToIce", 0.2},
                   // Not a number in memory, stored as 0.
                   {"recoveryMembrane[3]", 0.0}, {"recoveryTotal[4]", 0.0}},
       .yields = {}},
  };
  // clang-format on
  for (const Plant& plant : plants) {
    SCOPED_TRACE(plant.type);
    const long id = rows.count("N"); // ids run on from 0 after the purge
    const std::string tag = std::to_string(id);
    double created = 0.0;
    double solved = 0.0;
    Result r = timed({"new", plant.type}, created);
    EXPECT_EQ(r.status, id % 256) << r.err;
    const long nodes = rows.count("N");
    r = timed({"calculate", tag}, solved);
    EXPECT_EQ(r.status, id % 256) << r.err;
    EXPECT_NE(r.out.find("Computation complete with 0 errors"), std::string::npos)
        << lineStarting(r.out, "Vurex::User::Case::calculateSync * Computation");
    EXPECT_EQ(rows.count("N"), nodes) << "calculate adds no node";
    std::cout << plant.type << ": new " << created << " s, calculate " << solved << " s"
              << std::endl;
    RecordProperty(std::string(plant.type) + "_new_seconds", std::to_string(created));
    RecordProperty(std::string(plant.type) + "_calculate_seconds", std::to_string(solved));

    r = kernel({"txt", tag});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string dump = readFile(directory_ / (tag + ".txt"));
    for (const std::string& unit : plant.units)
      EXPECT_NE(dump.find(unit + "\n"), std::string::npos) << unit;
    for (const auto& [quantity, value] : plant.results)
      EXPECT_NEAR(numberOf(dump, quantity), value, 1e-6 * std::max(1.0, value)) << quantity;
    for (const std::string& yield : plant.yields) {
      EXPECT_GT(numberOf(dump, yield), 0.3) << yield;
      EXPECT_LT(numberOf(dump, yield), 0.35) << yield;
    }
  }
}

} // namespace
