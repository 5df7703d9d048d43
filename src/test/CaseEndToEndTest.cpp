// End to end: the test beds Test and Test2 as `rivelt types` lists them,
// created, refused, calculated and exported by the kernel program, and the
// unit and module options that the test beds, the capture and the biogas
// cases refuse, against the data source "persistency" of the ini file that
// ODBCINI names.

#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../cases/test/CaseCatalogueTable.h"
#include "CaseProgramTestSupport.h"
#include "vurex/test/EndToEnd.h"
#include "vurex/test/ProgramListing.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace caseendtoendtest {

namespace {

namespace fs = std::filesystem;
using endToEnd::Result;
using endToEnd::StoreReader;

using caseprogram::runTimeError;

// The commands that use the store run the program's test build (see
// CaseProgramTestSupport.h).
Result runWithStore(const std::vector<std::string>& arguments, const fs::path& directory) {
  return endToEnd::run(RIVELT_TEST_PROGRAM, arguments, directory);
}

// A run of the program and its wall time.
struct Timed {
  Result result;
  double seconds = 0.0;
};

Timed timedRun(const std::vector<std::string>& arguments, const fs::path& directory) {
  const auto start = std::chrono::steady_clock::now();
  Timed timed{runWithStore(arguments, directory), 0.0};
  timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return timed;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The id of the newest case tagged `tag` (-1 when there is none).
long caseId(StoreReader& store, const std::string& tag) {
  return store.integer("SELECT MAX(ID) FROM N WHERE TAG='" + tag + "' AND ID=PARENT");
}

// The text export of a case, by path: "typeT", "GM.A", "FEED.Tphase.x[0]"
// hold the first word after " = " of their line; "GM#type" the type of the
// node GM.
class Export {
 public:
  explicit Export(const std::string& text) {
    std::vector<std::string> sections;
    for (const std::string& line : endToEnd::lines(text)) {
      std::istringstream words(line);
      std::string first, second, third, fourth;
      words >> first >> second >> third >> fourth;
      if (first == "***" && second == "Begin") {
        if (third.empty() || third == "String" || third == "StringVector" || third == "Quantity" ||
            third == "Integer" || third == "IntegerVector" || third == "QuantityVector")
          continue;
        sections.push_back(third);
      } else if (first == "***" && second == "End") {
        if (!sections.empty()) sections.pop_back();
      } else if (first == "******" && second == "type") {
        std::string node = prefix(sections);
        if (!node.empty()) node.pop_back();
        values_[node + "#type"] = fourth;
      } else if (second == "=" && !third.empty()) {
        values_[prefix(sections) + first] = third;
      }
    }
  }

  bool has(const std::string& path) const { return values_.count(path) != 0; }
  const std::string& text(const std::string& path) const {
    static const std::string none = "(absent)";
    const auto found = values_.find(path);
    return found == values_.end() ? none : found->second;
  }
  double number(const std::string& path) const {
    const auto found = values_.find(path);
    if (found == values_.end()) {
      ADD_FAILURE() << path << " not exported";
      return std::nan("");
    }
    return std::stod(found->second);
  }
  double number(const std::string& path, int i) const {
    return number(path + "[" + std::to_string(i) + "]");
  }

 private:
  static std::string prefix(const std::vector<std::string>& sections) {
    std::string p;
    for (const std::string& s : sections)
      p += s + ".";
    return p;
  }
  std::map<std::string, std::string> values_;
};

// `rivelt txt <id>` in `directory` and the export it wrote.
Export exported(long id, const fs::path& directory) {
  const Result r = runWithStore({"txt", std::to_string(id)}, directory);
  EXPECT_EQ(r.status, 0) << r.err;
  const fs::path file = directory / (std::to_string(id) + ".txt");
  EXPECT_TRUE(fs::exists(file));
  return Export(fs::exists(file) ? endToEnd::readFile(file) : std::string());
}

const char* const components[] = {"CO2", "CH4", "H2O", "N2", "O2"};

// ---- the catalogue's rows --------------------------------------------------------------

// Every case type and alias right after the membrane models, closing the
// listing, each with its option (descriptors: TypeTablesEndToEndTest); an
// advertised option value is one of the options of the enumerator it names.
TEST(CaseListingTest, CatalogueFollowsTheMembraneModelsAndClosesTheListing) {
  const Json::Value types = endToEnd::listed(RIVELT_PROGRAM, "types")["types"];
  ASSERT_TRUE(types.isArray());
  ASSERT_GT(types.size(), casecatalogue::count);
  const Json::ArrayIndex first = types.size() - casecatalogue::count;
  EXPECT_EQ(types[first - 1]["name"].asString(), casecatalogue::lastMembraneModel);

  std::map<std::string, std::vector<std::string>> enumeratorOptions;
  const Json::Value enumerators = endToEnd::listed(RIVELT_PROGRAM, "enumerators")["enumerators"];
  for (const Json::Value& e : enumerators)
    for (const Json::Value& option : e["options"])
      enumeratorOptions[e["name"].asString()].push_back(option["name"].asString());

  for (Json::ArrayIndex k = 0; k < casecatalogue::count; ++k) {
    const casecatalogue::Entry& row = casecatalogue::entries[k];
    const Json::Value& type = types[first + k];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(type["name"].asString(), row.name);
    EXPECT_EQ(type["instantiable"].asBool(), row.instantiable);
    EXPECT_EQ(type["quantities"].size(), 0u);
    // The type's own option comes first; the options of its parts follow.
    const Json::Value& strings = type["stringOptions"];
    if (row.option.name == nullptr) continue;
    ASSERT_GE(strings.size(), 1u);
    EXPECT_EQ(strings[0]["name"].asString(), row.option.name);
    EXPECT_EQ(strings[0]["description"].asString(), row.option.description);
    EXPECT_EQ(strings[0]["value"].asString(), row.option.value);
    EXPECT_EQ(strings[0]["enumerator"].asString(), row.option.enumerator);
    const std::vector<std::string>& options = enumeratorOptions[row.option.enumerator];
    EXPECT_NE(std::find(options.begin(), options.end(), row.option.value), options.end())
        << "the advertised value is one of its enumerator's options";
  }
}

// ---- creation and refusals -------------------------------------------------------------

class CaseStoreTest : public testing::Test {
 protected:
  endToEnd::ScratchDirectory scratch;
  StoreReader store;

  void SetUp() override { ASSERT_TRUE(store.connected()); }

  // `rivelt new` with `arguments`, checked as the program reports success;
  // the new case's id.
  long created(const std::vector<std::string>& arguments, const std::string& tag) {
    std::vector<std::string> all{"new"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const Result r = runWithStore(all, scratch.path());
    const long id = caseId(store, tag);
    EXPECT_GE(id, 0) << r.err;
    EXPECT_EQ(r.status, id % 256) << r.err;
    EXPECT_TRUE(contains(r.out, "Saved to persistent storage")) << r.out;
    return id;
  }
};

TEST_F(CaseStoreTest, NewMakesTheUnitTheOptionNames) {
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    const char* tag;
    const char* caseType;
    const char* typeT;
    const char* unitType;
    int stages = 0; // 0: a single-stage unit
  };
  // clang-format off
  const Row rows[] = {
      {.name = "the default type", .arguments = {}, .tag = "Test2<Membrane22Rtsc>", .caseType = "Test2", .typeT = "Membrane22Rtsc", .unitType = "Membrane22Rtsc"},
      {.name = "an alias", .arguments = {"Test2<Membrane22Linear>", "caseLinear"}, .tag = "caseLinear", .caseType = "Test2", .typeT = "Membrane22Linear", .unitType = "Membrane22Linear"},
      {.name = "the caller's option over the alias", .arguments = {"Test2<Membrane22Linear>", "caseCaller", "d", R"({"stringOptions":{"typeT":"Membrane22Rtsc"}})"}, .tag = "caseCaller", .caseType = "Test2", .typeT = "Membrane22Rtsc", .unitType = "Membrane22Rtsc"},
      {.name = "stages reach the cascade", .arguments = {"Test2", "caseStages", "d", R"({"stringOptions":{"typeT":"MembraneMulti22LinearCounterflow"},"integerOptions":{"stages":10}})"}, .tag = "caseStages", .caseType = "Test2", .typeT = "MembraneMulti22LinearCounterflow", .unitType = "MembraneMulti22LinearCounterflow", .stages = 10},
      {.name = "Test without an option", .arguments = {"Test", "caseTest"}, .tag = "caseTest", .caseType = "Test", .typeT = "Membrane12Rtsc", .unitType = "Membrane12Rtsc"},
      {.name = "Test with an empty option", .arguments = {"Test", "caseEmpty", "d", R"({"stringOptions":{"typeT":""}})"}, .tag = "caseEmpty", .caseType = "Test", .typeT = "Membrane12Rtsc", .unitType = "Membrane12Rtsc"},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const long id = created(row.arguments, row.tag);
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM N WHERE ID=" + std::to_string(id) +
                            " AND TYPE='" + row.caseType + "'"),
              1);
    const Export e = exported(id, scratch.path());
    EXPECT_EQ(e.text("typeT"), row.typeT);
    EXPECT_EQ(e.text("GM#type"), row.unitType);
    if (row.stages > 0) {
      EXPECT_EQ(e.number("GM.stages"), row.stages);
      EXPECT_TRUE(e.has("GM.GM" + std::to_string(row.stages) + "#type"));
    }
  }
}

// A creation option the case cannot build on ends "new" with the run-time
// error code, no signal, the error and its trail on standard error, and
// the store as it was (a stored case included).
TEST_F(CaseStoreTest, RefusedOptionsEndWithTheErrorAndStoreNothing) {
  struct Row {
    const char* name;
    const char* type;
    const char* descriptor;
    // Parts of standard error, in this order; a part of several lines
    // stands there as one block.
    std::vector<std::string> message;
  };
  const std::string recursive = "recursive unit type ";
  const std::string tavesk = "Called from function: Tavesk2010Fig2::Tavesk2010Fig2";
  const std::string fig7b = "Called from function: Ferlan2010Fig7b::Ferlan2010Fig7b\n";
  // clang-format off
  const Row rows[] = {
      {.name = "unregistered type", .type = "Test2", .descriptor = R"({"stringOptions":{"typeT":"NoSuchType"}})",
       .message = {"Unsupported type: type NoSuchType not found", "Called from function: Test2::Test2"}},
      {.name = "one-side unit in Test2", .type = "Test2", .descriptor = R"({"stringOptions":{"typeT":"Membrane12Rtsc"}})",
       .message = {"Impossible to attach port retein to Vertex GM of type Membrane12Rtsc", "Called from function: Test2::Test2"}},
      {.name = "two-side unit in Test", .type = "Test", .descriptor = R"({"stringOptions":{"typeT":"Membrane22Rtsc"}})",
       .message = {"Impossible to attach port feed to Vertex GM of type Membrane22Rtsc", "Called from function: Test::Test"}},
      {.name = "Test2 in Test2", .type = "Test2", .descriptor = R"({"stringOptions":{"typeT":"Test2"}})",
       .message = {recursive + "Test2", "Called from function: Test2::Test2"}},
      {.name = "Test2 alias in Test", .type = "Test", .descriptor = R"({"stringOptions":{"typeT":"Test2<Membrane22Linear>"}})",
       .message = {recursive + "Test2<Membrane22Linear>", "Called from function: Test::Test"}},
      {.name = "Test alias in Test2", .type = "Test2", .descriptor = R"({"stringOptions":{"typeT":"Test<Membrane12Cstr>"}})",
       .message = {recursive + "Test<Membrane12Cstr>", "Called from function: Test2::Test2"}},
      {.name = "cascade of cascades", .type = "Test", .descriptor = R"({"stringOptions":{"typeT":"MembraneMulti12","typeV":"MembraneMulti12"}})",
       .message = {recursive + "MembraneMulti12", "Called from function: Test::Test"}},
      {.name = "cascade of Test", .type = "Test", .descriptor = R"({"stringOptions":{"typeT":"MembraneMulti12","typeV":"Test"}})",
       .message = {recursive + "Test", "Called from function: Test::Test"}},
      {.name = "cascade of multi-stage units", .type = "Test", .descriptor = R"({"stringOptions":{"typeT":"MembraneMulti12","typeV":"MultiStage"}})",
       .message = {recursive + "MembraneMulti12", "Called from function: Test::Test"}},
      {.name = "one stage", .type = "Test2", .descriptor = R"({"stringOptions":{"typeT":"MembraneMulti22LinearCoflow"},"integerOptions":{"stages":1}})",
       .message = {"Integer parameter stages = 1 must be stricly greater than 1", "Called from function: Test2::Test2"}},
      {.name = "Tavesk alias in Tavesk", .type = "Tavesk2010Fig2", .descriptor = R"({"stringOptions":{"typeX":"Tavesk2010Fig2FreeFlowCstr"}})",
       .message = {recursive + "Tavesk2010Fig2FreeFlowCstr"}},
      {.name = "Tavesk in Tavesk", .type = "Tavesk2010Fig2", .descriptor = R"({"stringOptions":{"typeX":"Tavesk2010Fig2"}})",
       .message = {recursive + "Tavesk2010Fig2"}},
      {.name = "unregistered module in Tavesk", .type = "Tavesk2010Fig2", .descriptor = R"({"stringOptions":{"typeX":"NoSuchType"}})",
       .message = {"Unsupported type: type NoSuchType not found", tavesk}},
      {.name = "two-side module in Tavesk", .type = "Tavesk2010Fig2", .descriptor = R"({"stringOptions":{"typeX":"Membrane22Rtsc"}})",
       .message = {"Impossible to attach port feed to Vertex GMA of type Membrane22Rtsc"}},
      {.name = "Fig7b in Fig7b", .type = "Ferlan2010Fig7b", .descriptor = R"({"stringOptions":{"typeX":"Ferlan2010Fig7b"}})",
       .message = {"Generic Run-Time error: recursive unit type Ferlan2010Fig7b\n" + fig7b}},
      {.name = "Fig7b alias in Fig7b", .type = "Ferlan2010Fig7b", .descriptor = R"({"stringOptions":{"typeX":"Ferlan2010Fig7bLinearCounterflow"}})",
       .message = {"Generic Run-Time error: recursive unit type Ferlan2010Fig7bLinearCounterflow\n" + fig7b}},
      // The stage model the module type names, and another given beside it.
      {.name = "stage model against the module type", .type = "Tavesk2010Fig2", .descriptor = R"({"stringOptions":{"typeX":"MembraneMulti12<Membrane12Cstr>","typeV":"Membrane12Rtsc"}})",
       .message = {R"(option typeV = "Membrane12Rtsc" contradicts typeX = "MembraneMulti12<Membrane12Cstr>", which gives typeV = "Membrane12Cstr")", "Called from function: createCase_"}},
      {.name = "stage model against the case's alias", .type = "Test<MembraneMulti12<Membrane12Rtsc>>", .descriptor = R"({"stringOptions":{"typeV":"Membrane12Cstr"}})",
       .message = {R"(option typeV = "Membrane12Cstr" contradicts typeT = "MembraneMulti12<Membrane12Rtsc>", which gives typeV = "Membrane12Rtsc")"}},
      {.name = "unregistered module in Fig7b", .type = "Ferlan2010Fig7b", .descriptor = R"({"stringOptions":{"typeX":"NoSuchType"}})",
       .message = {"Object factory error: Unsupported type: type NoSuchType not found\n" + fig7b}},
      {.name = "one-side module in Fig7b", .type = "Ferlan2010Fig7b", .descriptor = R"({"stringOptions":{"typeX":"Membrane12Rtsc"}})",
       .message = {"Flowsheet connectivity error: Impossible to attach port retein to Vertex GM of type Membrane12Rtsc\n"
                   "Called from function: Connectivity::attach\n" + fig7b}},
  };
  // clang-format on
  ASSERT_EQ(runWithStore({"purge"}, scratch.path()).status, 0);
  created({"Test2", "kept", "a case that stays", "{}"}, "kept");
  const std::string before = store.dump();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Result r =
        runWithStore({"new", row.type, "refused", "d", row.descriptor}, scratch.path());
    EXPECT_EQ(r.status, runTimeError) << r.err; // also: no signal
    std::size_t at = 0;
    for (const std::string& part : row.message) {
      at = r.err.find(part, at);
      EXPECT_NE(at, std::string::npos) << part << "\nin\n" << r.err;
      if (at == std::string::npos) break;
      at += part.size();
    }
    EXPECT_EQ(store.dump(), before);
  }
}

// What a new Test2 stores (its setup's inputs, then the descriptor's
// quantities over them), and a stored case read back: no unit made again, no
// setup again (an input changed in the store is the one used).
TEST_F(CaseStoreTest, StoredInputsAreSetupsAndAStoredCaseKeepsThem) {
  const long id = created({"Test2<Membrane22Linear>", "caseStored", "d",
                           R"({"quantities":{"GM.A":99,"GM.permeance[4]":7e-10}})"},
                          "caseStored");
  const Export e = exported(id, scratch.path());
  EXPECT_EQ(e.number("GM.A"), 99.0);
  EXPECT_EQ(e.number("GM.permeance", 4), 7e-10);
  const double gpu = e.number("GM.permeance", 0) / 100.0;
  const double permeances[] = {100.0, 10.0 / 3.0, 150.0, 2.0};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(e.number("GM.permeance", i), permeances[i] * gpu, 1e-11 * permeances[i] * gpu);
  EXPECT_EQ(e.number("GM.deltaPretentate"), 50000.0);
  struct Feed {
    const char* stream;
    double P, T, ndot;
    std::vector<double> x;
  };
  // clang-format off
  const Feed feeds[] = {
      {.stream = "FEED",          .P = 650000.0, .T = 343.15, .ndot = 0.001,  .x = {0.34, 0.6, 0.058, 0.001, 0.001}},
      {.stream = "PERMEATESWEEP", .P = 120000.0, .T = 333.15, .ndot = 0.0001, .x = {1.0, 0.0, 0.0, 0.0, 0.0}},
  };
  // clang-format on
  for (const Feed& feed : feeds) {
    const std::string s = feed.stream;
    SCOPED_TRACE(s);
    EXPECT_EQ(e.number(s + ".P"), feed.P);
    EXPECT_EQ(e.number(s + ".T"), feed.T);
    EXPECT_EQ(e.text(s + ".flowoption"), "Nx");
    EXPECT_EQ(e.number(s + ".Tphase.ndot"), feed.ndot);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(e.number(s + ".Tphase.x", i), feed.x[static_cast<std::size_t>(i)]) << i;
  }
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(e.number("PERMEATESWEEP.Tphase.ndotcomps", i), i == 0 ? 0.0001 : 0.0) << i;

  // The area changed behind the program's back is the one calculated with.
  const long gm =
      store.integer("SELECT ID FROM N WHERE PARENT=" + std::to_string(id) + " AND TAG='GM'");
  ASSERT_TRUE(store.exec("UPDATE Q SET VALUE=40 WHERE NID=" + std::to_string(gm) + " AND TAG='A'"));
  const long nodes = store.count("N");
  const Result c = runWithStore({"calculate", std::to_string(id)}, scratch.path());
  EXPECT_EQ(c.status, id % 256) << c.err;
  EXPECT_EQ(store.count("N"), nodes);
  const Export after = exported(id, scratch.path());
  EXPECT_EQ(after.number("GM.A"), 40.0);
  EXPECT_EQ(after.text("typeT"), "Membrane22Linear");
  EXPECT_EQ(after.text("GM#type"), "Membrane22Linear");
}

// A feed fraction edited in the store out of [0, 1], methane's moved so that
// the composition still sums to 1 (setup only runs on creation, so the edit
// is the one calculated with), drives the retentate's
// purities out of their band: each is an error of the case, counted in the
// calculation's summary and stored with the case, as is the membrane
// transfer it bounds.
TEST_F(CaseStoreTest, PurityOutOfBandIsCountedAndStoredAsAnError) {
  struct Row {
    const char* name;
    std::map<int, double> fractions; // FEED's x[i] as edited in the store
    std::vector<std::string> errors;
  };
  const std::string negative = "negative purity for component ";
  const std::string aboveOne = "purity larger than one for component ";
  // A negative feed flow of N2 bounds the membrane's transfer: the pure CO2
  // sweep has no N2 to give back.
  const std::string bounded = "permeation of N2 exceeds its sweep in GM: module too large for its "
                              "permeation model (less area) @ GM";
  // clang-format off
  const Row rows[] = {
      {.name = "N2 below zero", .fractions = {{1, 0.651}, {3, -0.05}}, .errors = {negative + "N2", bounded}},
      {.name = "N2 so far below zero that CH4 is above one", .fractions = {{1, 1.001}, {3, -0.4}},
       .errors = {aboveOne + "CH4", negative + "N2", bounded}},
  };
  // clang-format on
  int counter = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string tag = "outOfBand" + std::to_string(++counter);
    const long id = created({"Test2<Membrane22Rtsc>", tag}, tag);
    const std::string caseNode = std::to_string(id);
    const long feedPhase = store.integer(
        "SELECT ID FROM N WHERE TAG='Tphase' AND PARENT=(SELECT ID FROM N WHERE PARENT=" +
        caseNode + " AND TAG='FEED')");
    ASSERT_GE(feedPhase, 0);
    for (const auto& [i, x] : row.fractions)
      ASSERT_TRUE(store.exec("UPDATE Q SET VALUE=" + std::to_string(x) +
                             " WHERE NID=" + std::to_string(feedPhase) + " AND TAG='x[" +
                             std::to_string(i) + "]'"));

    const Result c = runWithStore({"calculate", caseNode}, scratch.path());
    EXPECT_EQ(c.status, id % 256) << c.err;
    EXPECT_TRUE(contains(c.out, "Computation complete with " + std::to_string(row.errors.size()) +
                                    " errors"))
        << caseprogram::lineStarting(c.out, "Vurex::User::Case::calculateSync * Computation");
    const std::string storedErrors =
        "SELECT COUNT(*) FROM SVV JOIN SV ON SV.ID=SVV.VID WHERE SV.NID=" + caseNode +
        " AND SV.TAG='errors'";
    EXPECT_EQ(store.integer(storedErrors), static_cast<long>(row.errors.size()));
    for (const std::string& error : row.errors)
      EXPECT_EQ(store.integer(storedErrors + " AND SVV.VALUE='" + error + "'"), 1) << error;
  }
}

// The reference plant sizes its air through the air's mass flow: a flow
// option edited in the store of a calculated plant that derives that flow
// from others (a mole flow, component flows) is an error of the case naming
// the option, stored with it, and the program ends normally; "Mw", which
// keeps the mass flow given, calculates as "Mx" does.
TEST_F(CaseStoreTest, AirFlowOptionThatCannotSizeTheAirIsAnError) {
  struct Row {
    const char* option;
    bool refused;
  };
  const Row rows[] = {{"Nx", true}, {"Nw", true}, {"N", true}, {"M", true}, {"Mw", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.option);
    const std::string tag = std::string("air") + row.option;
    const long id = created({"Benchmark", tag}, tag);
    const std::string caseNode = std::to_string(id);
    ASSERT_EQ(runWithStore({"calculate", caseNode}, scratch.path()).status, id % 256);
    const long air =
        store.integer("SELECT ID FROM N WHERE PARENT=" + caseNode + " AND TAG='AirToICE'");
    ASSERT_TRUE(store.exec(std::string("UPDATE S SET VALUE='") + row.option +
                           "' WHERE NID=" + std::to_string(air) + " AND TAG='flowoption'"));
    const Result c = runWithStore({"calculate", caseNode}, scratch.path());
    EXPECT_EQ(c.status, id % 256) << c.err;
    EXPECT_TRUE(contains(c.out, std::string("Computation complete with ") +
                                    (row.refused ? "1 errors" : "0 errors")))
        << caseprogram::lineStarting(c.out, "Vurex::User::Case::calculateSync * Computation");
    const std::string named = std::string("AirToICE.flowoption = ") + row.option +
                              ": the air is sized through its mass flow";
    EXPECT_EQ(store.integer("SELECT COUNT(*) FROM SVV JOIN SV ON SV.ID=SVV.VID WHERE SV.NID=" +
                            caseNode + " AND SV.TAG='errors' AND SVV.VALUE LIKE '%" + named + "%'"),
              row.refused ? 1 : 0);
  }
}

// ---- every test bed, created, calculated and exported ----------------------------------

TEST_F(CaseStoreTest, EveryTestBedIsCalculatedWithBalancedResults) {
  struct Row {
    std::vector<std::string> type; // empty: the default type
    bool sweep;
  };
  // clang-format off
  const Row rows[] = {
      {.type = {},                                         .sweep = true},
      {.type = {"Test"},                                   .sweep = false},
      {.type = {"Test<Membrane12Rtsc>"},                   .sweep = false},
      {.type = {"Test<Membrane12Cstr>"},                   .sweep = false},
      {.type = {"Test<MembraneMulti12<Membrane12Rtsc>>"},  .sweep = false},
      {.type = {"Test<MembraneMulti12<Membrane12Cstr>>"},  .sweep = false},
      {.type = {"Test2"},                                  .sweep = true},
      {.type = {"Test2<Membrane22Rtsc>"},                  .sweep = true},
      {.type = {"Test2<Membrane22Linear>"},                .sweep = true},
      {.type = {"Test2<MembraneMulti22RtscCoflow>"},       .sweep = true},
      {.type = {"Test2<MembraneMulti22RtscCounterflow>"},  .sweep = true},
      {.type = {"Test2<MembraneMulti22LinearCoflow>"},     .sweep = true},
      {.type = {"Test2<MembraneMulti22LinearCounterflow>"}, .sweep = true},
  };
  // clang-format on
  int counter = 0;
  for (const Row& row : rows) {
    const std::string name = row.type.empty() ? "(default)" : row.type[0];
    SCOPED_TRACE(name);
    const std::string tag = "bed" + std::to_string(++counter);
    std::vector<std::string> arguments{"new"};
    arguments.push_back(row.type.empty() ? "Test2<Membrane22Rtsc>" : row.type[0]);
    arguments.push_back(tag);
    if (row.type.empty()) arguments = {"new"}; // the kernel's default type and tag
    const Timed made = timedRun(arguments, scratch.path());
    const long id = caseId(store, row.type.empty() ? "Test2<Membrane22Rtsc>" : tag);
    ASSERT_GE(id, 0) << made.result.err;
    EXPECT_EQ(made.result.status, id % 256) << made.result.err;
    EXPECT_TRUE(contains(made.result.out, "Saved to persistent storage"));

    const Timed calculated = timedRun({"calculate", std::to_string(id)}, scratch.path());
    EXPECT_EQ(calculated.result.status, id % 256) << calculated.result.err;
    EXPECT_TRUE(contains(calculated.result.out, "Updated results to persistent storage"));
    const bool clean = contains(calculated.result.out, "Computation complete with 0 errors");
    std::cout << "[ timing   ] " << name << ": new " << made.seconds << " s, calculate "
              << calculated.seconds << " s"
              << (clean ? "" : ", " + endToEnd::lines(calculated.result.err).front()) << std::endl;
    if (row.type.empty() || name == "Test2<Membrane22Linear>") {
      EXPECT_TRUE(clean) << calculated.result.out;
    }
    EXPECT_TRUE(fs::exists(scratch.path() / "content.xml"));
    const Export e = exported(id, scratch.path());
    if (!clean) continue;

    // Every component's flow in equals its flow out.
    const double total = e.number("FEED.Tphase.ndot");
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(components[i]);
      const double in = e.number("FEED.Tphase.ndotcomps", i) +
                        (row.sweep ? e.number("PERMEATESWEEP.Tphase.ndotcomps", i) : 0.0);
      const double out =
          e.number("RETENTATE.Tphase.ndotcomps", i) + e.number("PERMEATE.Tphase.ndotcomps", i);
      EXPECT_NEAR(in, out, 1e-6 * total);
    }
    double purities = 0.0;
    for (int i = 0; i < 5; ++i) {
      EXPECT_GE(e.number("recovery", i), 0.0);
      EXPECT_LE(e.number("recovery", i), 1.0);
      EXPECT_GE(e.number("purity", i), 0.0);
      EXPECT_LE(e.number("purity", i), 1.0);
      purities += e.number("purity", i);
    }
    EXPECT_NEAR(purities, 1.0, 1e-10);
    EXPECT_GT(e.number("purity", 1), 0.6) << "the retentate is richer in CH4";
    EXPECT_LT(e.number("purity", 0), 0.34) << "and poorer in CO2";
    if (row.sweep) {
      EXPECT_NEAR(e.number("recovery", 0),
                  e.number("RETENTATE.Tphase.ndotcomps", 0) / (0.00034 + 0.0001), 1e-10);
    }
  }
}

// ---- what the program links -----------------------------------------------------------

TEST(CaseProgramTest, FlowPatternRegistryAndIterationHistoriesAreLinked) {
  const endToEnd::ScratchDirectory scratch;
  const Result r = endToEnd::run("/usr/bin/nm", {"-C", RIVELT_PROGRAM}, scratch.path());
  // nm comes with binutils, which scripts/install-deps installs.
  ASSERT_EQ(r.status, 0) << "nm failed: " << r.err;
  for (const char* symbol : {"flowPatternFactory()", "registerFlowPatterns()",
                             "sequentialIterations()", "simultaneousIterations()"})
    EXPECT_TRUE(contains(r.out, symbol)) << symbol;
}

} // namespace

} // namespace caseendtoendtest
