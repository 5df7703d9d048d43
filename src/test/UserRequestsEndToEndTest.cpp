// End to end: what a user asks the kernel program for is what runs, or the
// request is refused with a message in the user's terms and nothing stored.
// Descriptor quantities are the ones stored and calculated, impossible
// states, unknown options and types that are only parts of cases are
// refused, a case's balance is filled after a calculation, failed exports
// leave no files, and the messages about ids and indices say what happened.
// The tests run against the data source "persistency" of the ini file that
// ODBCINI names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"
#include "vurex/test/ProgramListing.h"

namespace {

namespace fs = std::filesystem;
using endToEnd::readFile;
using endToEnd::Result;
using endToEnd::StoreReader;
using ::testing::HasSubstr;

// Exit statuses as a parent process sees them (modulo 256).
constexpr int storeError = 163; // -93
constexpr int caseError = 172;  // -84
constexpr int noModel = 175;    // -81

// The text dump by path: "GM.A" and "FEED.Tphase.mdot" hold the number of
// their line, "cmdot" one of the case itself.
class Dump {
 public:
  explicit Dump(const std::string& text) {
    std::vector<std::string> sections;
    for (const std::string& line : endToEnd::lines(text)) {
      std::istringstream words(line);
      std::string first, second, third;
      words >> first >> second >> third;
      if (first == "***" && second == "Begin") {
        if (third.empty() || third == "String" || third == "StringVector" || third == "Quantity" ||
            third == "Integer" || third == "IntegerVector" || third == "QuantityVector")
          continue;
        sections.push_back(third);
      } else if (first == "***" && second == "End") {
        if (!sections.empty()) sections.pop_back();
      } else if (second == "=" && !third.empty()) {
        std::string path;
        for (const std::string& s : sections)
          path += s + ".";
        values_.emplace(path + first, third);
      }
    }
  }
  double number(const std::string& path) const {
    const auto found = values_.find(path);
    if (found == values_.end()) {
      ADD_FAILURE() << path << " not in the dump";
      return std::nan("");
    }
    return std::stod(found->second);
  }

 private:
  std::map<std::string, std::string> values_;
};

class UserRequests : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/rivelt-requests-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    ASSERT_EQ(kernel({"purge"}).status, 0);
    ASSERT_TRUE(store_.connected());
  }
  void TearDown() override { fs::remove_all(directory_); }

  Result kernel(const std::vector<std::string>& arguments) {
    return endToEnd::run(RIVELT_TEST_PROGRAM, arguments, directory_);
  }
  // The id of the case tagged `tag` (-1 when there is none).
  long caseId(const std::string& tag) {
    const std::string where = " FROM N WHERE TAG='" + tag + "' AND ID=PARENT";
    // (The maximum of no rows reads as 0 through one of the drivers.)
    if (store_.integer("SELECT COUNT(*)" + where) != 1) return -1;
    return store_.integer("SELECT ID" + where);
  }
  Dump dumped(long id) {
    const Result r = kernel({"txt", std::to_string(id), "dump"});
    EXPECT_EQ(r.status, 0) << r.err;
    return Dump(readFile(directory_ / "dump.txt"));
  }

  fs::path directory_;
  StoreReader store_;
};

// The quantities given are those stored and calculated, not the ones that
// setting the case up would put in their place; what setup derives from a
// stream's inputs follows them.
TEST_F(UserRequests, DescriptorQuantitiesAreStoredAndCalculated) {
  struct Row {
    const char* type;
    const char* tag;
    std::string descriptor;
    std::map<std::string, double> stored;
    // The stream given a number, whose total phase must agree with its
    // inputs (none: no stream is given one).
    const char* stream = "FEED";
  };
  // clang-format off
  const Row rows[] = {
      {"Test2<Membrane22Rtsc>", "q2", R"({"quantities":{"seqTol":0.001,"GM.A":55,"FEED.T":250}})",
       {{"seqTol", 0.001}, {"GM.A", 55.0}, {"FEED.T", 250.0}}},
      {"Ferlan2010Fig7a", "fig7a", R"({"quantities":{"FEED.T":300}})", {{"FEED.T", 300.0}}},
      // A flow set after setup: the total phase is recalculated from it.
      {"Test2<Membrane22Rtsc>", "flow", R"({"quantities":{"FEED:Tphase.ndot":0.002}})",
       {{"FEED.Tphase.ndot", 0.002}}},
      // Extreme but positive states are the calculation's to judge, up to
      // the most any plant holds (1e9 Pa).
      {"Test2<Membrane22Rtsc>", "low", R"({"quantities":{"FEED.P":1e-30}})", {{"FEED.P", 1e-30}}},
      {"Test2<Membrane22Rtsc>", "high", R"({"quantities":{"FEED.P":1e9}})", {{"FEED.P", 1e9}}},
      // Differences keep their sign.
      {"Test2<Membrane22Rtsc>", "rise", R"({"quantities":{"GM.deltaPretentate":-1000}})",
       {{"GM.deltaPretentate", -1000.0}}, nullptr},
      // An element of an array of differences keeps its sign as well.
      {"Ferlan2010Fig11", "elementRise", R"({"quantities":{"C1.deltaP[1]":-500}})",
       {{"C1.deltaP[1]", -500.0}}, nullptr},
      // A feed's mole fractions, two levels down, as any other vector
      // element.
      {"Test2<Membrane22Rtsc>", "fractions",
       R"({"quantities":{"FEED.Tphase.x[0]":0.125,"FEED.Tphase.x[1]":0.25,"FEED.Tphase.x[2]":0.0625,)"
       R"("FEED.Tphase.x[3]":0.5,"FEED.Tphase.x[4]":0.0625}})",
       {{"FEED.Tphase.x[0]", 0.125}, {"FEED.Tphase.x[3]", 0.5}, {"FEED.Tphase.x[4]", 0.0625}}},
      // Numbers on the other basis than the stream's flow option: the air
      // is stated by its mass flow ("Mx"), the feed by its mole flow and
      // mole fractions ("Nx"); each number given is kept and the other basis
      // follows from it. (Benchmark sizes its air itself: no flow of it is
      // an input there.)
      {"Benchmark", "feedMass", R"({"quantities":{"BiogasClean.Tphase.mdot":0.2}})",
       {{"BiogasClean.Tphase.mdot", 0.2}}, "BiogasClean"},
      {"Upgrading", "airMoles", R"({"quantities":{"AirToICE.Tphase.ndot":0.1}})",
       {{"AirToICE.Tphase.ndot", 0.1}}, "AirToICE"},
      {"Test2<Membrane22Rtsc>", "massFractions",
       R"({"quantities":{"FEED.Tphase.w[0]":0.5,"FEED.Tphase.w[1]":0.2,"FEED.Tphase.w[2]":0.1,)"
       R"("FEED.Tphase.w[3]":0.125,"FEED.Tphase.w[4]":0.075}})",
       {{"FEED.Tphase.w[0]", 0.5}, {"FEED.Tphase.w[1]", 0.2}, {"FEED.Tphase.w[3]", 0.125}}},
  };
  // clang-format on
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tag);
    const Result r = kernel({"new", row.type, row.tag, "d", row.descriptor});
    const long id = caseId(row.tag);
    ASSERT_GE(id, 0) << r.err;
    EXPECT_EQ(r.status, id % 256) << r.err;
    const Dump created = dumped(id);
    for (const auto& [path, value] : row.stored)
      EXPECT_EQ(created.number(path), value) << path;
    if (row.stream == nullptr) continue;
    // The stream's total phase agrees with its own inputs: its mole flows
    // are its flow times its fractions, its mass flow their sum in kg, its
    // mass fractions each mass flow's share.
    const std::string phase = std::string(row.stream) + ".Tphase.";
    double mdot = 0.0;
    double mdotcomps[5];
    const double molarMass[] = {44.0095, 16.0425, 18.01528, 28.0134, 31.9988}; // kg/kmol
    for (int i = 0; i < 5; ++i) {
      const std::string k = "[" + std::to_string(i) + "]";
      EXPECT_NEAR(created.number(phase + "ndotcomps" + k),
                  created.number(phase + "ndot") * created.number(phase + "x" + k),
                  1e-10 * created.number(phase + "ndot")) // the dump's twelve digits
          << i;
      mdotcomps[i] = created.number(phase + "ndotcomps" + k) * molarMass[i];
      mdot += mdotcomps[i];
    }
    EXPECT_NEAR(created.number(phase + "mdot"), mdot, 1e-4 * mdot);
    for (int i = 0; i < 5; ++i)
      EXPECT_NEAR(created.number(phase + "w[" + std::to_string(i) + "]"), mdotcomps[i] / mdot, 1e-4)
          << i;
  }
  // The case calculated is the one asked for: its area and feed temperature
  // stay as given through the calculation.
  const long id = caseId("q2");
  const Result c = kernel({"calculate", std::to_string(id)});
  EXPECT_EQ(c.status, id % 256) << c.err;
  const Dump calculated = dumped(id);
  EXPECT_EQ(calculated.number("GM.A"), 55.0);
  EXPECT_EQ(calculated.number("FEED.T"), 250.0);
}

// Impossible states, indices past a vector's end, unknown options and types
// that are parts of cases only: refused with -93 and a message naming what
// was asked, the store unchanged.
TEST_F(UserRequests, ImpossibleRequestsAreRefusedAndStoreNothing) {
  ASSERT_EQ(kernel({"new", "KernelTestCase", "kept"}).status, 0);
  const std::string before = store_.dump();
  struct Row {
    std::vector<std::string> arguments;
    std::string message;
  };
  const auto test2 = [](const std::string& descriptor) {
    return std::vector<std::string>{"new", "Test2<Membrane22Rtsc>", "refused", "d", descriptor};
  };
  const std::vector<Row> rows = {
      {test2(R"({"quantities":{"FEED.T":-10}})"), "FEED.T = -10: a temperature must be above 0 K"},
      {test2(R"({"quantities":{"FEED.T":0}})"), "FEED.T = 0: a temperature must be above 0 K"},
      {test2(R"({"quantities":{"FEED.P":-1}})"), "FEED.P = -1: a pressure must be above 0 Pa"},
      {test2(R"({"quantities":{"FEED.P":0}})"), "FEED.P = 0: a pressure must be above 0 Pa"},
      {test2(R"({"quantities":{"FEED:Tphase.ndot":-1}})"),
       "FEED:Tphase.ndot = -1: a flow must be 0 or more"},
      {test2(R"({"quantities":{"GM.A":0}})"), "GM.A = 0: an area must be above 0 m2"},
      {test2(R"({"quantities":{"GM.A":-5}})"), "GM.A = -5: an area must be above 0 m2"},
      {test2(R"({"quantities":{"recovery[99]":1}})"),
       "index 99 out of range for recovery (0 to 4)"},
      {test2(R"({"quantities":{"GM.permeance[-100000]":1}})"),
       "index -100000 out of range for GM.permeance (0 to 4)"},
      {test2(R"({"quantities":{"FEED.Tphase.x[9]":0.5}})"),
       "index 9 out of range for FEED.Tphase.x (0 to 4)"},
      {test2(R"({"quantities":{"FEED.Tphase.y[0]":0.5}})"),
       "quantity path FEED.Tphase.y[0] names nothing: FEED.Tphase.y is not a vector of quantities"},
      {test2(R"({"quantities":{"FEED.T[0]":300}})"),
       "quantity path FEED.T[0] names nothing: FEED.T is not a vector of quantities"},
      {test2(R"({"quantities":{"FEED.Tphase.y":0.5}})"),
       "quantity path FEED.Tphase.y names nothing: FEED.Tphase has no quantity y"},
      {test2(R"({"quantities":{"FEED.Tphaze.x[0]":0.5}})"),
       "quantity path FEED.Tphaze.x[0] names nothing: FEED has no part Tphaze"},
      {test2(R"({"quantities":{"FEEDS.T":300}})"),
       "quantity path FEEDS.T names nothing: the case has no part FEEDS"},
      // Fractions that no longer sum to 1: all five given (0.3 each), or
      // 2e-9 too many.
      {test2(R"({"quantities":{"FEED.Tphase.x[0]":0.3,"FEED.Tphase.x[1]":0.3,)"
             R"("FEED.Tphase.x[2]":0.3,"FEED.Tphase.x[3]":0.3,"FEED.Tphase.x[4]":0.3}})"),
       "FEED.Tphase.x sums to 1.5: a composition must sum to 1"},
      {test2(R"({"quantities":{"FEED.Tphase.x[0]":0.1,"FEED.Tphase.x[1]":0.2,)"
             R"("FEED.Tphase.x[2]":0.3,"FEED.Tphase.x[3]":0.25,"FEED.Tphase.x[4]":0.150000002}})"),
       "FEED.Tphase.x sums to 1.000000002: a composition must sum to 1"},
      {test2(R"({"quantities":{"FEED.Tphase.w[0]":0.9}})"), "FEED.Tphase.w sums to"},
      // A typo of "stages", and "stages" where no part of the case reads it.
      {{"new", "Ferlan2010Fig7a", "refused", "d", R"({"integerOptions":{"stage":30}})"},
       "unknown option stage: no part of a Ferlan2010Fig7a reads it"},
      {test2(R"({"integerOptions":{"stages":3}})"),
       "unknown option stages: no part of a Test2<Membrane22Rtsc> reads it"},
      {test2(R"({"stringOptions":{"colour":"red"},"integerOptions":{"n":1}})"),
       "unknown options n, colour: no part of a Test2<Membrane22Rtsc> reads them"},
      // A setting the streams of the case read, which their parts choose.
      {test2(R"({"stringOptions":{"embeddedTypePhase":"PhaseIdeal<liquid>"}})"),
       "unknown option embeddedTypePhase: no part of a Test2<Membrane22Rtsc> reads it as an "
       "option"},
      // Options of linear stages where the case's stages are not linear.
      {test2(R"({"stringOptions":{"drivingForce":"outlet"}})"),
       "unknown option drivingForce: no part of a Test2<Membrane22Rtsc> reads it"},
      {{"new", "Test2<MembraneMulti22RtscCounterflow>", "refused", "d",
        R"({"stringOptions":{"sweepStageDrivingForce":"outlet"}})"},
       "unknown option sweepStageDrivingForce: no part of a Test2<MembraneMulti22RtscCounterflow> "
       "reads it"},
      // The compressors replace their stream types with their own: a type
      // given to the case reaches none of them.
      {{"new", "Ferlan2010Fig7aCounterflow", "refused", "d",
        R"({"stringOptions":{"typeV":"StreamLiquid"}})"},
       "unknown option typeV: no part of a Ferlan2010Fig7aCounterflow reads it"},
      // Options outside what `types` declares for them: a range, a type, an
      // enumerator of admitted values.
      {{"new", "Ferlan2010Fig7aCounterflow", "refused", "d", R"({"integerOptions":{"stages":-4}})"},
       "option stages = -4 is outside its range: an integer from 2 to 200"},
      {{"new", "Ferlan2010Fig7aCounterflow", "refused", "d", R"({"integerOptions":{"stages":-1}})"},
       "option stages = -1 is outside its range: an integer from 2 to 200"},
      {{"new", "Ferlan2010Fig7aCounterflow", "refused", "d",
        R"({"integerOptions":{"stages":-2147483648}})"},
       "option stages = -2147483648 is outside its range: an integer from 2 to 200"},
      {{"new", "Ferlan2010Fig7b", "refused", "d", R"({"integerOptions":{"nOutlets":-3}})"},
       "option nOutlets = -3 is outside its range: an integer from 2 to 2"},
      {{"new", "Ferlan2010Fig7aCounterflow", "refused", "d", R"({"stringOptions":{"stages":"5"}})"},
       "option stages = \"5\" is a text: stages takes an integer from 2 to 200"},
      {{"new", "Ferlan2010Fig7aCounterflow", "refused", "d",
        R"({"stringOptions":{"typeX":"MembraneMulti22RtscCoflow"}})"},
       "option typeX = \"MembraneMulti22RtscCoflow\" is not admitted: typeX takes one of "
       "MembraneMulti22RtscCounterflow, MembraneMulti22LinearCounterflow "
       "(MembraneTypeCounterFlow)"},
      {test2(R"({"integerOptions":{"typeT":3}})"),
       "option typeT = 3 is an integer: typeT takes one of Membrane22Rtsc, Membrane22Linear, "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.back());
    const Result r = kernel(row.arguments);
    EXPECT_EQ(r.status, storeError) << r.err;
    EXPECT_THAT(r.err, HasSubstr(row.message));
    EXPECT_EQ(store_.dump(), before);
  }

  // Every type the listing marks as not instantiable.
  const Json::Value types = endToEnd::listed(RIVELT_TEST_PROGRAM, "types");
  ASSERT_TRUE(types["types"].isArray());
  std::set<std::string> refused;
  for (const Json::Value& type : types["types"]) {
    if (type["instantiable"].asBool()) continue;
    const std::string name = type["name"].asString();
    SCOPED_TRACE(name);
    const Result r = kernel({"new", name, "part"});
    EXPECT_EQ(r.status, storeError) << r.err;
    EXPECT_THAT(r.err, HasSubstr("type " + name +
                                 " is not instantiable: it can only be created inside a case"));
    refused.insert(name);
  }
  for (const char* named : {"Pump", "Pipe", "HeatTransfer", "ColumnSection", "Zone"})
    EXPECT_EQ(refused.count(named), 1u) << named;
  EXPECT_EQ(store_.dump(), before);
}

// The smallest value listed for an integer option is the smallest one
// accepted: the capture case's module takes it, one below it is refused.
TEST_F(UserRequests, ListedIntegerBoundsAreTheAcceptedValues) {
  const Json::Value types = endToEnd::listed(RIVELT_TEST_PROGRAM, "types");
  ASSERT_TRUE(types["types"].isArray());
  int stages = -1;
  for (const Json::Value& type : types["types"])
    if (type["name"].asString() == "MembraneMulti12")
      for (const Json::Value& option : type["integerOptions"])
        if (option["name"].asString() == "stages") stages = option["min"].asInt();
  ASSERT_GT(stages, 0);
  const auto withStages = [](int n) {
    return R"({"integerOptions":{"stages":)" + std::to_string(n) + "}}";
  };
  const Result least = kernel({"new", "Ferlan2010Fig7a", "least", "d", withStages(stages)});
  ASSERT_GE(caseId("least"), 0) << least.err;
  EXPECT_EQ(least.status, caseId("least") % 256);
  const Result below = kernel({"new", "Ferlan2010Fig7a", "below", "d", withStages(stages - 1)});
  EXPECT_EQ(below.status, storeError);
  EXPECT_EQ(caseId("below"), -1);
}

// Every catalogue case type lists the options that its parts read, and no
// other: `new` takes all of them at their listed values, and refuses the
// options listed for the other types that this one does not read. The names
// expected follow from what each case is built of (its own type option, the
// modules' stage count, stage type and driving forces, the tee's outlet
// count, the flash drums' internal stream type).
TEST_F(UserRequests, CaseTypesListTheOptionsTheyReadAndTakeExactlyThose) {
  using Names = std::set<std::string>;
  const Names linear = {"drivingForce", "sweepStageDrivingForce"};
  const auto with = [](Names names, const Names& more) {
    names.insert(more.begin(), more.end());
    return names;
  };
  const Names cascade1 = {"stages", "typeV"};
  const Names linearCascade = with({"stages"}, linear);
  const Names drum = {"embeddedTypeStream"};
  const Names tee = {"nOutlets"};
  const std::map<std::string, Names> expected = {
      {"Test", {"typeT"}},
      {"Test<Membrane12Rtsc>", {}},
      {"Test<Membrane12Cstr>", {}},
      {"Test<MembraneMulti12<Membrane12Rtsc>>", cascade1},
      {"Test<MembraneMulti12<Membrane12Cstr>>", cascade1},
      {"Test2", {"typeT"}},
      {"Test2<Membrane22Rtsc>", {}},
      {"Test2<Membrane22Linear>", {"drivingForce"}},
      {"Test2<MembraneMulti22RtscCoflow>", {"stages"}},
      {"Test2<MembraneMulti22RtscCounterflow>", {"stages"}},
      {"Test2<MembraneMulti22LinearCoflow>", linearCascade},
      {"Test2<MembraneMulti22LinearCounterflow>", linearCascade},
      {"Ferlan2010Fig7a", with(cascade1, drum)},
      {"Ferlan2010Fig7aCounterflow", with(with(linearCascade, drum), {"typeX"})},
      {"Ferlan2010Fig7aLinearCounterflow", with(linearCascade, drum)},
      {"Ferlan2010Fig7b", with(with(with(linearCascade, drum), tee), {"typeX"})},
      {"Ferlan2010Fig7bLinearCounterflow", with(with(linearCascade, drum), tee)},
      {"Ferlan2010Fig11", with(cascade1, drum)},
      {"Quorin2010Fig6b", with(cascade1, drum)},
      {"Tavesk2010Fig2", with(with(cascade1, drum), {"typeX"})},
      {"Tavesk2010Fig2FreeFlowRtsc", with(cascade1, drum)},
      {"Tavesk2010Fig2FreeFlowCstr", with(cascade1, drum)},
      {"Benchmark", {}},
      {"Upgrading", with(with(cascade1, drum), tee)},
  };
  const Json::Value types = endToEnd::listed(RIVELT_TEST_PROGRAM, "types");
  ASSERT_TRUE(types["types"].isArray());
  std::map<std::string, Json::Value> listed;
  Names everyName = {"stagez"};
  for (const Json::Value& type : types["types"]) {
    if (expected.count(type["name"].asString()) == 0) continue;
    listed[type["name"].asString()] = type;
    for (const char* kind : {"integerOptions", "stringOptions"})
      for (const Json::Value& option : type[kind])
        everyName.insert(option["name"].asString());
  }
  ASSERT_EQ(listed.size(), expected.size());

  int row = 0;
  for (const auto& [name, names] : expected) {
    SCOPED_TRACE(name);
    const Json::Value& type = listed[name];
    Json::Value taken;
    Names listedNames;
    for (const Json::Value& option : type["integerOptions"]) {
      listedNames.insert(option["name"].asString());
      EXPECT_LE(option["min"].asInt(), option["value"].asInt());
      EXPECT_LE(option["value"].asInt(), option["max"].asInt());
      taken["integerOptions"][option["name"].asString()] = option["value"];
    }
    for (const Json::Value& option : type["stringOptions"]) {
      listedNames.insert(option["name"].asString());
      EXPECT_FALSE(option["enumerator"].asString().empty());
      taken["stringOptions"][option["name"].asString()] = option["value"];
    }
    EXPECT_EQ(listedNames, names);

    const std::string tag = "taken" + std::to_string(row);
    const Result accepted = kernel({"new", name, tag, "d", Json::FastWriter().write(taken)});
    ASSERT_GE(caseId(tag), 0) << accepted.err;
    EXPECT_EQ(accepted.status, caseId(tag) % 256);

    Json::Value others;
    std::string unread;
    for (const std::string& other : everyName) {
      // An alias's own type option is preset, and the caller's value
      // replaces the preset: not refused, not listed.
      if (names.count(other) != 0 || other == "typeT" || other == "typeX") continue;
      others["stringOptions"][other] = "x";
      unread += (unread.empty() ? "" : ", ") + other;
    }
    const std::string refusedTag = "refused" + std::to_string(row++);
    const Result refused = kernel({"new", name, refusedTag, "d", Json::FastWriter().write(others)});
    EXPECT_EQ(refused.status, storeError);
    EXPECT_THAT(refused.err, HasSubstr("unknown option"));
    EXPECT_THAT(refused.err, HasSubstr(unread + ": no part of a " + name + " reads"));
    EXPECT_EQ(caseId(refusedTag), -1);
  }
}

// The driving-force options are listed on the linear-average modules that
// read them, and every value their enumerator lists is one the modules
// accept; a value outside it is refused.
TEST_F(UserRequests, ListedDrivingForceOptionsAndTheirAcceptedValues) {
  const Json::Value types = endToEnd::listed(RIVELT_TEST_PROGRAM, "types");
  ASSERT_TRUE(types["types"].isArray());
  const std::map<std::string, std::set<std::string>> expected = {
      {"Membrane22Linear", {"drivingForce"}},
      {"MembraneMulti22LinearCoflow", {"drivingForce", "sweepStageDrivingForce"}},
      {"MembraneMulti22LinearCounterflow", {"drivingForce", "sweepStageDrivingForce"}},
      {"Membrane22Rtsc", {}},
      {"MembraneMulti22RtscCounterflow", {}},
  };
  for (const Json::Value& type : types["types"]) {
    const auto row = expected.find(type["name"].asString());
    if (row == expected.end()) continue;
    SCOPED_TRACE(row->first);
    std::set<std::string> listed;
    for (const Json::Value& option : type["stringOptions"]) {
      listed.insert(option["name"].asString());
      EXPECT_EQ(option["enumerator"].asString(), "DrivingForce");
      EXPECT_EQ(option["value"].asString(), "mean");
    }
    EXPECT_EQ(listed, row->second);
  }

  const Json::Value listed = endToEnd::listed(RIVELT_TEST_PROGRAM, "enumerators");
  std::vector<std::string> values;
  for (const Json::Value& e : listed["enumerators"])
    if (e["name"].asString() == "DrivingForce")
      for (const Json::Value& option : e["options"])
        values.push_back(option["name"].asString());
  EXPECT_EQ(values, (std::vector<std::string>{"mean", "outlet", "bounded"}));
  const auto settings = [](const std::string& value) {
    return R"({"stringOptions":{"drivingForce":")" + value + R"(","sweepStageDrivingForce":")" +
           value + R"("}})";
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    const Result r =
        kernel({"new", "Test2<MembraneMulti22LinearCounterflow>", value, "d", settings(value)});
    ASSERT_GE(caseId(value), 0) << r.err;
    EXPECT_EQ(r.status, caseId(value) % 256);
  }
  const Result refused =
      kernel({"new", "Test2<MembraneMulti22LinearCounterflow>", "inlet", "d", settings("inlet")});
  EXPECT_EQ(refused.status, storeError);
  EXPECT_THAT(refused.err, HasSubstr("string option drivingForce = inlet"));
}

// After a calculation a case's balance is its feeds minus its products.
TEST_F(UserRequests, BalanceIsFeedsMinusProducts) {
  ASSERT_EQ(kernel({"new", "Test2<Membrane22Rtsc>", "balanced"}).status, 0);
  const long id = caseId("balanced");
  ASSERT_EQ(kernel({"calculate", std::to_string(id)}).status, id % 256);
  const Dump d = dumped(id);
  const auto mass = [&](const char* stream) {
    return d.number(std::string(stream) + ".Tphase.mdot");
  };
  const double feeds = mass("FEED") + mass("PERMEATESWEEP");
  const double products = mass("PERMEATE") + mass("RETENTATE");
  EXPECT_NEAR(d.number("mdotin"), feeds, 1e-12 * feeds);
  EXPECT_NEAR(d.number("mdotout"), products, 1e-12 * feeds);
  EXPECT_NEAR(d.number("cmdot"), feeds - products, 1e-12 * feeds);
  // A converged membrane loses no mass: its balance closes.
  EXPECT_LT(std::abs(d.number("cmdot")), 1e-6 * feeds);
  for (int i = 0; i < 5; ++i) {
    const std::string k = "[" + std::to_string(i) + "]";
    const auto comp = [&](const char* stream) {
      return d.number(std::string(stream) + ".Tphase.mdotcomps" + k);
    };
    EXPECT_NEAR(d.number("mdotcomps" + k),
                comp("FEED") + comp("PERMEATESWEEP") - comp("PERMEATE") - comp("RETENTATE"),
                1e-12 * feeds)
        << i;
  }
  const auto enthalpy = [&](const char* stream) {
    return mass(stream) * d.number(std::string(stream) + ".Tphase.h");
  };
  const double duty =
      enthalpy("FEED") + enthalpy("PERMEATESWEEP") - enthalpy("PERMEATE") - enthalpy("RETENTATE");
  EXPECT_NEAR(d.number("cduty"), duty, 1e-9 * std::abs(enthalpy("FEED")) + 1e-9);
}

// An export that fails (here: the file size limit, as a full disk would)
// leaves none of its files, and a file it would replace keeps its content.
TEST_F(UserRequests, FailedExportsLeaveNoFiles) {
  ASSERT_EQ(kernel({"new", "KernelTestCase", "exported", "d", R"({"integerOptions":{"stages":9}})"})
                .status,
            0);
  fs::create_directory(directory_ / "pages");
  std::ofstream(directory_ / "old.txt") << "old content\n";
  std::ofstream(directory_ / "pages" / "0.xml") << "old page\n";
  const auto entries = [&](const fs::path& where) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(where))
      names.insert(fs::relative(entry.path(), where).string());
    return names;
  };
  const std::set<std::string> before = entries(directory_);
  struct Row {
    std::vector<std::string> arguments;
  };
  const Row rows[] = {{{"txt", "0", "x"}}, {{"txt", "0", "old"}}, {{"xml", "0", "pages"}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0] + " " + row.arguments[2]);
    // One block of 512 bytes at most per file; the signal ignored, so the
    // write fails as on a full disk instead of ending the process.
    std::vector<std::string> arguments = {"-c", R"(trap '' XFSZ; ulimit -f 1; exec "$0" "$@")",
                                          RIVELT_TEST_PROGRAM};
    arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
    const Result r = endToEnd::run("/bin/sh", arguments, directory_);
    EXPECT_EQ(r.status, caseError) << r.err;
    EXPECT_THAT(r.err, HasSubstr("can not write to"));
    EXPECT_EQ(entries(directory_), before);
    EXPECT_EQ(readFile(directory_ / "old.txt"), "old content\n");
    EXPECT_EQ(readFile(directory_ / "pages" / "0.xml"), "old page\n");
  }
  // Without the limit the same exports replace the files.
  EXPECT_EQ(kernel({"txt", "0", "old"}).status, 0);
  EXPECT_THAT(readFile(directory_ / "old.txt"), HasSubstr("TAG = exported"));
  EXPECT_EQ(kernel({"xml", "0", "pages"}).status, 0);
  EXPECT_TRUE(fs::exists(directory_ / "pages" / "toc.xml"));
  EXPECT_THAT(readFile(directory_ / "pages" / "0.xml"), HasSubstr("exported"));
}

// An export looks at its target and never opens it: a FIFO there would keep
// it waiting for a writer for ever. What is not a regular file is refused
// and left as it is.
TEST_F(UserRequests, ExportsRefuseATargetThatIsNoRegularFile) {
  ASSERT_EQ(kernel({"new", "KernelTestCase", "exported"}).status, 0);
  ASSERT_EQ(mkfifo((directory_ / "ff.txt").c_str(), 0600), 0);
  fs::create_directory(directory_ / "folder.txt");
  for (const char* target : {"ff", "folder"}) {
    SCOPED_TRACE(target);
    const Result r = endToEnd::runFor(RIVELT_TEST_PROGRAM, {"txt", "0", target}, directory_,
                                      std::chrono::seconds(60));
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, caseError) << r.err;
    EXPECT_THAT(r.err,
                HasSubstr(std::string("can not write to ") + target + ".txt: not a regular file"));
  }
  EXPECT_TRUE(fs::is_fifo(directory_ / "ff.txt"));
  EXPECT_TRUE(fs::is_empty(directory_ / "folder.txt"));
}

// A top-level member of the case descriptor that `new` does not know (a
// misspelt "quantities") is named on standard error; the case is made.
TEST_F(UserRequests, UnknownDescriptorMemberDrawsAWarning) {
  const Result r = kernel({"new", "KernelTestCase", "warned", "d",
                           R"({"quantites":{"T":350},"integerOptions":{"stages":3}})"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("Warning: the case descriptor's member \"quantites\" is none of "
                               "type, tag, description, stringOptions, integerOptions, quantities: "
                               "ignored"));
  EXPECT_EQ(caseId("warned"), 0);
}

// Ids that name nothing, told in the user's terms.
TEST_F(UserRequests, MissingIdsAreNamed) {
  // Ids 0 to 4, then 5 to 9, removed again.
  ASSERT_EQ(
      kernel({"new", "KernelTestCase", "vanishing", "d", R"({"stringOptions":{"label":"vanish"}})"})
          .status,
      0);
  ASSERT_EQ(kernel({"new", "KernelTestCase", "gone"}).status, 5);
  ASSERT_EQ(kernel({"remove", "5"}).status, 0);
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  const Row rows[] = {
      {{"remove", "99999"}, 0, "no object with id 99999\n"},
      {{"duplicate", "5"}, storeError, "no case with id 5\n"},
      {{"duplicate", "99999"}, storeError, "no case with id 99999\n"},
      {{"calculate", "99999"}, noModel, "no case with id 99999\n"},
      {{"txt", "99999"}, noModel, "no case with id 99999\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments[0] + " " + row.arguments[1]);
    const Result r = kernel(row.arguments);
    EXPECT_EQ(r.status, row.status);
    EXPECT_EQ(r.err, row.err);
  }
  // The case removed by another command while it is calculated.
  const Result r = kernel({"calculate", "0"});
  EXPECT_EQ(r.status, caseError);
  EXPECT_THAT(r.err, HasSubstr("the case was removed while it was calculated"));
  EXPECT_EQ(store_.count("N"), 0);
}

} // namespace

namespace output_targets {

// What a test puts where a command writes a file, and whether the command
// then writes it: a regular file is replaced, a link to one keeps the link
// and replaces the file it names; anything else stays as it was and is named
// on standard error.
struct Target {
  const char* what;
  void (*make)(const fs::path& at);
  bool written;
};

const std::string before = "before the command\n";

void writeBefore(const fs::path& at) {
  std::ofstream(at) << before;
}

const Target targets[] = {
    {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }, false},
    {"a directory", [](const fs::path& at) { fs::create_directory(at); }, false},
    {"a read-only file",
     [](const fs::path& at) {
       writeBefore(at);
       fs::permissions(at, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     false},
    {"a link to nothing",
     [](const fs::path& at) { fs::create_symlink(at.string() + ".named", at); }, false},
    {"a link to a regular file",
     [](const fs::path& at) {
       writeBefore(at.string() + ".named");
       fs::create_symlink(at.string() + ".named", at);
     },
     true},
};

// A file one command writes, in the directory the command runs in, and how
// the command ends when the file cannot be written: an export fails with
// -84, the files a command writes besides its result are named on standard
// error and the command still answers with the case's id (0).
struct Written {
  std::vector<std::string> command;
  const char* file;
  int failedStatus;
};

const Written files[] = {
    {{"new", "Test2", "written"}, "1.svg", 0},
    {{"calculate", "0"}, "content.xml", 0},
    {{"calculate", "0"}, "cpMisf.dot", 0},
    {{"calculate", "0"}, "start4.dot", 0},
    {{"calculate", "0"}, "tasks4.svg", 0},
    {{"txt", "0", "out"}, "out.txt", caseError},
    {{"xml", "0", "pages"}, "pages/toc.xml", caseError},
    {{"xml", "0", "pages"}, "pages/0.xml", caseError},
    {{"sensitivity", "0"}, "SensitivityResults.xml", 0},
};

const char* sensitivityInput =
    "<?xml version=\"1.0\"?>\n<sensitivity><name>area</name><type>Test2</type><id>0</id>"
    "<order>lexicographic</order><timeout>60</timeout><startinground>0</startinground>"
    "<controlled><variable start=\"1\" end=\"2\" points=\"2\" label=\"A\">GM.A</variable>"
    "</controlled><monitored><variable label=\"recovery\">recovery[0]</variable></monitored>"
    "</sensitivity>\n";

} // namespace output_targets

// Every file the program writes meets the same checks: none makes a command
// wait, none that may not be written is replaced, and `new` answers with the
// id of the case it stored whatever became of a picture.
TEST_F(UserRequests, EveryFileWrittenRefusesWhatItMayNotReplace) {
  using namespace output_targets;
  for (const Written& file : files) {
    for (const Target& target : targets) {
      SCOPED_TRACE(std::string(file.file) + " as " + target.what);
      const fs::path at = directory_ / file.file;
      ASSERT_EQ(kernel({"purge"}).status, 0);
      for (const fs::path& entry : std::vector<fs::path>(fs::directory_iterator(directory_), {}))
        fs::remove_all(entry);
      if (file.command.front() != "new") {
        ASSERT_EQ(kernel({"new", "Test2", "written"}).status, 0);
      }
      if (file.command.front() == "xml") fs::create_directory(directory_ / "pages");
      std::ofstream(directory_ / "SensitivityInput.xml") << sensitivityInput;
      target.make(at);
      const fs::file_type made = fs::symlink_status(at).type();

      const Result r =
          endToEnd::runFor(RIVELT_TEST_PROGRAM, file.command, directory_, std::chrono::seconds(60));
      ASSERT_FALSE(r.timedOut);
      EXPECT_EQ(fs::symlink_status(at).type(), made) << "the target was replaced";
      if (target.written) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(readFile(at.string() + ".named"), before);
      } else {
        EXPECT_EQ(r.status, file.failedStatus) << r.err;
        EXPECT_THAT(r.err,
                    ::testing::AnyOf(HasSubstr("can not write to " + std::string(file.file)),
                                     HasSubstr("can not write to ./" + std::string(file.file)),
                                     HasSubstr("error writing file " + std::string(file.file))));
        if (fs::is_regular_file(fs::symlink_status(at))) {
          EXPECT_EQ(readFile(at), before);
        }
      }
      if (file.command.front() == "new") {
        EXPECT_EQ(caseId("written"), 0) << "the case is stored";
      }
    }
  }
}

// A study names a quantity as `new` does, with dots between the parts of the
// case (or colons): every path that `new` takes, a part of a part among
// them (a unit's reaction), is a path a homotopy walks and a sensitivity
// study monitors.
TEST_F(UserRequests, StudiesTakeEveryPathThatNewTakes) {
  struct Row {
    const char* type;
    const char* path;   // as written in the study files
    const char* dumped; // as the text dump names it
    double start, end;
  };
  const Row rows[] = {
      {"Test2", "FEED.T", "FEED.T", 343.15, 330.0},
      {"Test2", "FEED:T", "FEED.T", 343.15, 335.0},
      {"Benchmark", "ICE.reactions[0].z", "ICE.reactions[0].z", 1.0, 0.95},
      {"Benchmark", "ICE:reactions[0].z", "ICE.reactions[0].z", 1.0, 0.97},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    ASSERT_EQ(kernel({"purge"}).status, 0);
    ASSERT_EQ(kernel({"new", row.type, "walked"}).status, 0);
    std::ofstream(directory_ / "Homotopy.xml")
        << "<homotopy><type>" << row.type << "</type><id>0</id><points>2</points><controlled>"
        << "<variable start=\"" << row.start << "\" end=\"" << row.end << "\">" << row.path
        << "</variable></controlled></homotopy>\n";
    const Result walked = kernel({"homotopy", "0"});
    EXPECT_EQ(walked.status, 0) << walked.err;
    EXPECT_DOUBLE_EQ(dumped(0).number(row.dumped), row.end);

    std::ofstream(directory_ / "SensitivityInput.xml")
        << "<?xml version=\"1.0\"?>\n<sensitivity><name>paths</name><type>" << row.type
        << "</type><id>0</id><order>lexicographic</order><timeout>600</timeout>"
        << "<startinground>0</startinground><controlled><variable start=\"" << row.end
        << "\" end=\"" << row.end << "\" points=\"1\">" << row.path
        << "</variable></controlled><monitored><variable>" << row.path
        << "</variable>"
        // The element of a vector of a part's part, the default feed's CO2.
        << (std::string(row.type) == "Test2" ? "<variable>FEED.Tphase.x[0]</variable>" : "")
        << "</monitored></sensitivity>\n";
    const Result studied = kernel({"sensitivity", "0"});
    EXPECT_EQ(studied.status, 0) << studied.err;
    const std::string results = readFile(directory_ / "SensitivityResults.xml");
    EXPECT_THAT(results, HasSubstr("<errors>0</errors>"));
    std::ostringstream monitored;
    monitored << "<monitored>\n      <variable>" << row.end << "</variable>";
    EXPECT_THAT(results, HasSubstr(monitored.str()));
    if (std::string(row.type) == "Test2") {
      EXPECT_THAT(results, HasSubstr("<variable>0.34</variable>"));
    }
  }
}

// An option value that `new` takes makes a case that calculates; every
// other value is refused by `new`, before anything is built (a count at the
// largest integer answers at once) and with what the option admits. The
// catalogue's tees are joined with two outlets, its drums calculate on the
// ideal liquid-vapour stream, and a module takes up to 200 stages.
TEST_F(UserRequests, OptionValuesThatNewTakesCalculate) {
  struct Row {
    const char* type;
    std::string descriptor;
    const char* refusal; // null: taken, and the case calculates
  };
  const char* outlets = "is outside its range: an integer from 2 to 2";
  const char* drum = "is not admitted: embeddedTypeStream takes one of StreamIdealLiquidVapor "
                     "(DrumStream)";
  const char* stages = "is outside its range: an integer from 2 to 200";
  const auto integer = [](const char* name, long long value) {
    return R"({"integerOptions":{")" + std::string(name) + "\":" + std::to_string(value) + "}}";
  };
  const auto text = [](const char* name, const char* value) {
    return R"({"stringOptions":{")" + std::string(name) + "\":\"" + value + "\"}}";
  };
  const Row rows[] = {
      {"Ferlan2010Fig7b", integer("nOutlets", 2), nullptr},
      {"Ferlan2010Fig7b", integer("nOutlets", 1), outlets},
      {"Ferlan2010Fig7b", integer("nOutlets", 3), outlets},
      {"Ferlan2010Fig7b", integer("nOutlets", 1000), outlets},
      {"Ferlan2010Fig7b", integer("nOutlets", 2147483647), outlets},
      {"Ferlan2010Fig7bLinearCounterflow", integer("nOutlets", 3), outlets},
      {"Upgrading", integer("nOutlets", 2), nullptr},
      {"Upgrading", integer("nOutlets", 1), outlets},
      {"Ferlan2010Fig7a", text("embeddedTypeStream", "StreamIdealLiquidVapor"), nullptr},
      {"Ferlan2010Fig7a", text("embeddedTypeStream", "StreamIdealSolidVapor"), drum},
      {"Upgrading", text("embeddedTypeStream", "StreamKwongRedlichSoaveLiquidVapor"), drum},
      {"Quorin2010Fig6b", text("embeddedTypeStream", "StreamNrtl1LiquidVapor"), drum},
      {"Test2<MembraneMulti22LinearCounterflow>", integer("stages", 2), nullptr},
      {"Test2<MembraneMulti22LinearCounterflow>", integer("stages", 201), stages},
      {"Test2<MembraneMulti22LinearCounterflow>", integer("stages", 100000), stages},
      {"Ferlan2010Fig7aCounterflow", integer("stages", 2147483646), stages},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.type) + " " + row.descriptor);
    ASSERT_EQ(kernel({"purge"}).status, 0);
    const Result made =
        endToEnd::runFor(RIVELT_TEST_PROGRAM, {"new", row.type, "option", "d", row.descriptor},
                         directory_, std::chrono::seconds(30));
    ASSERT_FALSE(made.timedOut);
    if (row.refusal != nullptr) {
      EXPECT_EQ(made.status, storeError);
      EXPECT_THAT(made.err, HasSubstr(row.refusal));
      EXPECT_EQ(store_.count("N"), 0);
      continue;
    }
    ASSERT_EQ(made.status, 0) << made.err;
    const Result calculated = kernel({"calculate", "0"});
    EXPECT_EQ(calculated.status, 0) << calculated.err;
    EXPECT_THAT(calculated.out, HasSubstr("Computation complete with 0 errors"));
  }
}

// The enumerators that `types` names for the options of the cases are
// those that `enumerators` lists.
TEST_F(UserRequests, EveryEnumeratorACaseOptionNamesIsListed) {
  const Json::Value types = endToEnd::listed(RIVELT_PROGRAM, "types");
  const Json::Value enumerators = endToEnd::listed(RIVELT_PROGRAM, "enumerators");
  ASSERT_TRUE(types.isMember("types") && enumerators.isMember("enumerators"));
  std::set<std::string> listed;
  for (const Json::Value& enumerator : enumerators["enumerators"])
    listed.insert(enumerator["name"].asString());
  for (const Json::Value& type : types["types"]) {
    if (type["category"].asString() != "flowsheet" || !type["instantiable"].asBool()) continue;
    for (const Json::Value& option : type["stringOptions"]) {
      SCOPED_TRACE(type["name"].asString() + " " + option["name"].asString());
      EXPECT_EQ(listed.count(option["enumerator"].asString()), 1u);
    }
  }
}
