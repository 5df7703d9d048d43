// End to end: a case read back shows what was stored, and its calculation
// says what happened. For every case of the catalogue, right after `new` and
// again after `calculate`, every quantity that the text dump prints equals
// its row in the store; the calculation, which converges, says so and
// reports no failure on the way, against the data source "persistency" of
// the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../cases/test/CaseCatalogueTable.h"
#include "CaseProgramTestSupport.h"
#include "vurex/test/EndToEnd.h"

namespace storedvaluesendtoendtest {

namespace {

using endToEnd::StoreReader;

// The quantities of a text dump by the full tag of their model, a colon and
// their tag ("Case:FEED:Tphase:H"), as the store names its nodes.
std::map<std::string, double> dumpedQuantities(const std::string& dump) {
  std::map<std::string, double> values;
  std::vector<std::string> models; // the full tags of the models being printed
  std::string current;
  bool quantities = false;
  for (const std::string& line : endToEnd::lines(dump)) {
    if (line.rfind("****** type = ", 0) == 0) {
      const std::size_t from = line.find(" TAG = ") + 7;
      const std::string tag = line.substr(from, line.find(" << ", from) - from);
      current = models.empty() ? tag : models.back() + ":" + tag;
      quantities = false;
    } else if (line.rfind("*** Begin ", 0) == 0) {
      quantities = line.rfind("*** Begin Quantity attributes", 0) == 0;
      const bool section = quantities || line.rfind("*** Begin String", 0) == 0 ||
                           line.rfind("*** Begin Integer", 0) == 0;
      if (!section) models.push_back(current);
    } else if (line.rfind("*** End ", 0) == 0) {
      current = models.back();
      models.pop_back();
      quantities = false;
    } else if (quantities) {
      const std::size_t equals = line.find(" = ");
      if (equals == std::string::npos) continue;
      std::istringstream number(line.substr(equals + 3));
      std::string text;
      number >> text;
      values[current + ":" + line.substr(0, equals)] = std::stod(text);
    }
  }
  return values;
}

// The dump prints twelve significant digits.
bool samePrinted(double printed, double stored) {
  if (std::isnan(printed) || std::isnan(stored)) return std::isnan(printed) && std::isnan(stored);
  return std::fabs(printed - stored) <= 1e-11 * std::max(std::fabs(printed), std::fabs(stored));
}

using StoredValuesTest = caseprogram::CaseProgramTest;

TEST_F(StoredValuesTest, CatalogueCasesShowTheirStoredValuesAndSayHowTheirSolveEnded) {
  StoreReader store;
  ASSERT_TRUE(store.connected());
  ASSERT_EQ(kernel({"purge"}).status, 0);
  for (const casecatalogue::Entry& entry : casecatalogue::entries) {
    if (!entry.instantiable) continue;
    SCOPED_TRACE(entry.name);
    const long id = store.count("N"); // ids run on from 0 after the purge
    ASSERT_EQ(kernel({"new", entry.name}).status, id % 256);
    const std::string rows = "SELECT N.FULLTAG || ':' || Q.TAG, Q.VALUE FROM Q JOIN N ON "
                             "N.ID = Q.NID WHERE N.ROOT = " +
                             std::to_string(id);
    for (const char* stage : {"new", "calculate"}) {
      SCOPED_TRACE(stage);
      if (std::string(stage) == "calculate") {
        const endToEnd::Result r = kernel({"calculate", std::to_string(id)});
        ASSERT_EQ(r.status, id % 256);
        EXPECT_NE(r.out.find("Computation complete with 0 errors"), std::string::npos);
        EXPECT_NE(r.out.find("Simultaneous solve converged after "), std::string::npos);
        // Sequential passes ahead of the simultaneous solve only start it.
        for (const char* misleading :
             {"local minimum", "converged fine", "sequential convergence failure"})
          EXPECT_EQ(r.out.find(misleading), std::string::npos) << misleading;
      }
      ASSERT_EQ(kernel({"txt", std::to_string(id), "dump"}).status, 0);
      const std::map<std::string, double> dumped =
          dumpedQuantities(endToEnd::readFile(directory() / "dump.txt"));
      const std::map<std::string, double> stored = store.numbers(rows);
      ASSERT_GT(dumped.size(), 100u);
      EXPECT_EQ(dumped.size(), stored.size());
      int differing = 0;
      for (const auto& [path, value] : dumped) {
        const auto row = stored.find(path);
        if (row == stored.end()) {
          ADD_FAILURE() << path << " printed, not stored";
        } else if (!samePrinted(value, row->second) && ++differing <= 5) {
          ADD_FAILURE() << path << " printed " << value << ", stored " << row->second;
        }
      }
      EXPECT_EQ(differing, 0);
    }
  }
}

} // namespace

} // namespace storedvaluesendtoendtest
