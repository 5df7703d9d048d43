// End to end: the biogas plants as the kernel program creates, calculates
// and dumps them, against the data source "persistency"
// of the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CaseProgramTestSupport.h"
#include "vurex/test/EndToEnd.h"

namespace fs = std::filesystem;
using endToEnd::lines;
using endToEnd::readFile;
using endToEnd::Result;
using endToEnd::run;
using endToEnd::StoreReader;

namespace {

using BiogasProgramTest = caseprogram::CaseProgramTest;
using caseprogram::lineStarting;
using caseprogram::numberOf;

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
    const std::string dump = readFile(directory() / (tag + ".txt"));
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
