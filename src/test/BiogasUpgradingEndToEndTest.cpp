// End to end: the biogas upgrading cases Quorin2010Fig6b and Tavesk2010Fig2
// (with its two aliases) as `rivelt types` lists them, and created,
// calculated and dumped by the kernel program against the data source
// "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace {

namespace fs = std::filesystem;
using endToEnd::Result;

constexpr int runTimeError = 163; // -93 as a parent process sees it

// The JSON line that `rivelt <command>` prints after its banner.
Json::Value listed(const std::string& command) {
  const endToEnd::ScratchDirectory scratch;
  const Result r = endToEnd::run(RIVELT_PROGRAM, {command}, scratch.path());
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> all = endToEnd::lines(r.out);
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

// The kernel's catalogue in listing order.
const std::vector<std::string> catalogue = {
    "Test",
    "Test<Membrane12Rtsc>",
    "Test<Membrane12Cstr>",
    "Test<MembraneMulti12<Membrane12Rtsc>>",
    "Test<MembraneMulti12<Membrane12Cstr>>",
    "Test2",
    "Test2<Membrane22Rtsc>",
    "Test2<Membrane22Linear>",
    "Test2<MembraneMulti22RtscCoflow>",
    "Test2<MembraneMulti22RtscCounterflow>",
    "Test2<MembraneMulti22LinearCoflow>",
    "Test2<MembraneMulti22LinearCounterflow>",
    "Ferlan2010Fig7a",
    "Ferlan2010Fig7aCounterflow",
    "Ferlan2010Fig7aLinearCounterflow",
    "Ferlan2010Fig7b",
    "Ferlan2010Fig7bLinearCounterflow",
    "Ferlan2010Fig11",
    "Quorin2010Fig6b",
    "Tavesk2010Fig2",
    "Tavesk2010Fig2FreeFlowRtsc",
    "Tavesk2010Fig2FreeFlowCstr",
    "ICE",
    "Benchmark",
    "Upgrading",
};

TEST(BiogasUpgradingListingTest, CasesAreListedInCatalogueOrder) {
  const Json::Value types = listed("types")["types"];
  ASSERT_TRUE(types.isArray());
  // The catalogue's entries close the listing, one after the other, in
  // catalogue order (those of the catalogue that are registered).
  std::vector<std::string> names;
  for (const Json::Value& type : types)
    names.push_back(type["name"].asString());
  std::vector<std::string> expected;
  for (const std::string& name : catalogue)
    if (std::find(names.begin(), names.end(), name) != names.end()) expected.push_back(name);
  ASSERT_LE(expected.size(), names.size());
  EXPECT_EQ(std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(expected.size()),
                                     names.end()),
            expected);

  struct Row {
    const char* name;
    const char* description;
    const char* icon;
    bool typeX;
  };
  const std::string tavesk =
      "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade)";
  // clang-format off
  const std::vector<Row> rows = {
      {"Quorin2010Fig6b", "Biogas upgrading Figure 6b of Quorin2010 (two-step configuration without recycle)", "Quorin2010Fig6b.svg", false},
      {"Tavesk2010Fig2", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), configurable", "Tavesk2010Fig2.svg", true},
      {"Tavesk2010Fig2FreeFlowRtsc", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), with free flow, multi-stage, RTSC membrane model", "Tavesk2010Fig2.svg", false},
      {"Tavesk2010Fig2FreeFlowCstr", "Biogas upgrading Figure2 of Tavesk2010 (two-step low-pressure-feed cascade), with free flow, multi-stage, CSTR membrane model", "Tavesk2010Fig2.svg", false},
  };
  // clang-format on
  const auto at = std::find(names.begin(), names.end(), rows.front().name);
  ASSERT_NE(at, names.end());
  auto k = static_cast<Json::ArrayIndex>(at - names.begin());
  ASSERT_LE(k + rows.size(), types.size());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Json::Value& type = types[k++];
    EXPECT_EQ(type["name"].asString(), row.name);
    EXPECT_EQ(type["description"].asString(), row.description);
    EXPECT_EQ(type["category"].asString(), "flowsheet");
    EXPECT_TRUE(type["instantiable"].asBool());
    EXPECT_EQ(type["icon"].asString(), row.icon);
    EXPECT_EQ(type["integerOptions"].size(), 0u);
    ASSERT_EQ(type["stringOptions"].size(), row.typeX ? 1u : 0u);
    if (!row.typeX) continue;
    const Json::Value& typeX = type["stringOptions"][0];
    EXPECT_EQ(typeX["name"].asString(), "typeX");
    EXPECT_EQ(typeX["description"].asString(), "the type of the multi-stage membrane model");
    EXPECT_EQ(typeX["value"].asString(), "MembraneMulti12<Membrane12Rtsc>");
    EXPECT_EQ(typeX["enumerator"].asString(), "MembraneType1");
    // The advertised value is one of the enumerator's options.
    bool offered = false;
    const Json::Value enumerators = listed("enumerators")["enumerators"];
    for (const Json::Value& e : enumerators)
      if (e["name"].asString() == "MembraneType1")
        for (const Json::Value& option : e["options"])
          offered = offered || option["name"].asString() == typeX["value"].asString();
    EXPECT_TRUE(offered);
  }
}

class BiogasUpgradingProgramTest : public testing::Test {
 protected:
  Result kernel(const std::vector<std::string>& arguments) {
    return endToEnd::run(RIVELT_PROGRAM, arguments, directory_);
  }

  endToEnd::ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.path();
};

// The lines "tag = number unit description" of one object's block in a
// text dump ("****** type = <type> TAG = <tag> << ..."), by tag.
std::map<std::string, double> numbersOf(const std::string& dump, const std::string& type,
                                        const std::string& tag) {
  std::map<std::string, double> numbers;
  const std::string header = "****** type = " + type + " TAG = " + tag + " <<";
  bool inside = false;
  for (const std::string& line : endToEnd::lines(dump)) {
    if (line.rfind("******", 0) == 0) {
      if (inside) break;
      inside = line.rfind(header, 0) == 0;
      continue;
    }
    if (!inside) continue;
    std::istringstream in(line);
    std::string name, equals;
    double number = 0.0;
    if (in >> name >> equals >> number && equals == "=") numbers[name] = number;
  }
  return numbers;
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Each case created, calculated and dumped: the commands succeed with the
// id, the calculation adds no node, and the dump holds the results.
TEST_F(BiogasUpgradingProgramTest, CasesAreCreatedCalculatedAndDumped) {
  endToEnd::StoreReader rows;
  ASSERT_TRUE(rows.connected());
  struct Row {
    const char* type;
    const char* caseType; // the class the dump names
    const char* product;  // whose CH4 purity exceeds the feed's
  };
  // clang-format off
  const Row cases[] = {
      {"Quorin2010Fig6b",            "Quorin2010Fig6b", "RETENTATES"},
      {"Tavesk2010Fig2",             "Tavesk2010Fig2",  "RETEB"},
      {"Tavesk2010Fig2FreeFlowRtsc", "Tavesk2010Fig2",  "RETEB"},
      {"Tavesk2010Fig2FreeFlowCstr", "Tavesk2010Fig2",  "RETEB"},
  };
  // clang-format on
  for (const Row& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(kernel({"purge"}).status, 0);
    const auto start = std::chrono::steady_clock::now();
    Result r = kernel({"new", c.type, "plant", "a biogas plant"});
    const auto created = std::chrono::steady_clock::now();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const long nodes = rows.count("N");
    ASSERT_GT(nodes, 0);

    r = kernel({"calculate", "0"});
    const auto calculated = std::chrono::steady_clock::now();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Vurex::User::Case::calculateSync * Computation complete with 0 errors"),
              std::string::npos);
    EXPECT_EQ(rows.count("N"), nodes);
    std::cout << c.type << ": new " << seconds(created - start) << " s, calculate "
              << seconds(calculated - created) << " s" << std::endl;

    r = kernel({"txt", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dump = endToEnd::readFile(directory_ / "0.txt");
    const std::map<std::string, double> results = numbersOf(dump, c.caseType, "plant");
    ASSERT_FALSE(results.empty()) << dump.substr(0, 2000);
    EXPECT_GT(results.at("power"), 0.0);
    EXPECT_GT(results.at("purity[1]"), 0.9);
    EXPECT_GT(results.at("recovery[1]"), 0.5);
    EXPECT_LT(results.at("recovery[1]"), 1.0);
    EXPECT_NEAR(results.at("purity[0]") + results.at("purity[1]"), 1.0, 1e-9);
    if (std::string(c.caseType) == "Quorin2010Fig6b") {
      EXPECT_NEAR(results.at("k2"), 0.21, 1e-12);
      EXPECT_NEAR(results.at("power"), results.at("powerC1") + results.at("powerC2"),
                  1e-9 * results.at("power"));
      const double a1 = numbersOf(dump, "MembraneMulti12", "MODULE1").at("A");
      const double a2 = numbersOf(dump, "MembraneMulti12", "MODULE2").at("A");
      EXPECT_NEAR(a1 + a2, 1167.0, 1e-6);
    } else {
      EXPECT_GT(results.at("specificPower"), 0.0);
      EXPECT_NEAR(numbersOf(dump, "MembraneMulti12", "GMA").at("A"), 560.0, 1e-6);
      EXPECT_NEAR(numbersOf(dump, "MembraneMulti12", "GMB").at("A"), 2240.0, 1e-6);
    }
  }
}

// A module type the case cannot hold is refused by "new" with the run-time
// error code and leaves the store as it was.
TEST_F(BiogasUpgradingProgramTest, ModuleTypesThatCannotServeAreRefused) {
  endToEnd::StoreReader rows;
  ASSERT_TRUE(rows.connected());
  ASSERT_EQ(kernel({"purge"}).status, 0);
  ASSERT_EQ(kernel({"new", "Quorin2010Fig6b", "kept", "a case that stays"}).status, 0);
  const std::string before = rows.dump();
  struct Row {
    const char* typeX;
    std::vector<std::string> message; // parts of standard error
  };
  // clang-format off
  const Row refused[] = {
      {"Tavesk2010Fig2FreeFlowCstr", {"recursive unit type Tavesk2010Fig2FreeFlowCstr"}},
      {"Tavesk2010Fig2",             {"recursive unit type Tavesk2010Fig2"}},
      {"NoSuchType",                 {"Unsupported type: type NoSuchType not found", "Called from function: Tavesk2010Fig2::Tavesk2010Fig2"}},
      {"Membrane22Rtsc",             {"Impossible to attach port feed to Vertex GMA of type Membrane22Rtsc"}},
  };
  // clang-format on
  for (const Row& row : refused) {
    SCOPED_TRACE(row.typeX);
    const Result r = kernel({"new", "Tavesk2010Fig2", "refused", "",
                             std::string(R"({"stringOptions":{"typeX":")") + row.typeX + "\"}}"});
    EXPECT_EQ(r.status, runTimeError) << r.err;
    for (const std::string& part : row.message)
      EXPECT_NE(r.err.find(part), std::string::npos) << r.err;
    EXPECT_EQ(rows.dump(), before);
  }
}

} // namespace
