// End to end: the capture cases Ferlan2010Fig7b, its linear alias and
// Ferlan2010Fig11 created, calculated and dumped by the kernel program (its
// test build, whose leak suppressions cover the store's drivers), against
// the data source "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CaseProgramTestSupport.h"
#include "vurex/test/EndToEnd.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace capturecasesbendtoendtest {

namespace {

namespace fs = std::filesystem;
using endToEnd::Result;
using endToEnd::StoreReader;

class CaptureCasesBProgramTest : public caseprogram::CaseProgramTest {
 protected:
  // The wall time of one command, printed for the record.
  Result timed(const std::string& what, const std::vector<std::string>& arguments) {
    double seconds = 0.0;
    Result r = CaseProgramTest::timed(arguments, seconds);
    // Flushed at once: the output buffer must not be copied into the next
    // child process.
    std::cout << what << ": " << seconds << " s" << std::endl;
    return r;
  }
};

// A stored child of the case: its tag and description.
struct StoredChild {
  const char* tag;
  const char* description;
};

struct Lifecycle {
  const char* type;
  long children;                       // stored children, terminators and cut halves included
  std::vector<StoredChild> spotChecks; // a few of them
  std::vector<std::string> results;    // lines of the text dump
};

// Every case is new, calculated once and dumped: ids, the closing note, the
// store's nodes unchanged by the calculation, the results in the dump.
TEST_F(CaptureCasesBProgramTest, NewCalculateAndDumpEachCase) {
  StoreReader rows;
  ASSERT_TRUE(rows.connected());
  // clang-format off
  const Lifecycle cases[] = {
      {.type = "Ferlan2010Fig7b", .children = 18,
       .spotChecks = {{"GM", "Gas membrane unit"}, {"TEE", "Stream Divider"}, {"V", "Pressure reduction valve"},
                      {"PERMEATESWEEP1bis", "Permeate sweep to membrane cut"}, {"RETENTATE1", "Retentate from membrane"}},
       .results = {"power = ", "powerC1 = ", "powerC2 = ", "recovery[0] = ", "recovery[1] = 0  recovery of CH4",
                   "recovery[2] = 0  recovery of H2O", "purity[1] = 0  purity of CH4", "purity[3] = "}},
      {.type = "Ferlan2010Fig7bLinearCounterflow", .children = 18,
       .spotChecks = {{"GM", "Gas membrane unit"}, {"PERMEATESWEEP1bis", "Permeate sweep to membrane cut"}},
       .results = {"power = ", "recovery[0] = ", "recovery[4] = 0  recovery of O2", "purity[0] = "}},
      {.type = "Ferlan2010Fig11", .children = 30,
       .spotChecks = {{"GM1", "Gas membrane unit 1"}, {"COND", "CO2 condenser"}, {"S04bis", "Permeate from membrane 2 cut"},
                      {"S09bis", "Permeate from membrane 3 cut"}, {"S04B", "Water condendate"}},
       .results = {"power = ", "recovery[1] = 0  recovery of CH4", "recovery[2] = ", "purity[0] = ",
                   "k1 = 0.349666666667", "k2 = 0.65", "A = 3000000 m^2",
                   "A = 1049000 m^2", "A = 1950000 m^2", "A = 1000 m^2"}},
  };
  // clang-format on
  for (const Lifecycle& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(kernel({"purge"}).status, 0);
    Result r =
        timed(std::string("new ") + c.type, {"new", c.type, "capture", "a capture case", "{}"});
    ASSERT_EQ(r.status, 0) << r.err; // the first id after purging
    EXPECT_EQ(rows.integer("SELECT COUNT(*) FROM N WHERE PARENT = 0 AND ID <> 0"), c.children);
    for (const StoredChild& child : c.spotChecks)
      EXPECT_EQ(rows.integer(std::string("SELECT COUNT(*) FROM N WHERE PARENT = 0 AND TAG = '") +
                             child.tag + "' AND DESCRIPTION = '" + child.description + "'"),
                1)
          << child.tag;
    const long nodes = rows.count("N");

    r = timed(std::string("calculate ") + c.type, {"calculate", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Vurex::User::Case::calculateSync * Computation complete with 0 errors"),
              std::string::npos)
        << r.out.substr(r.out.size() > 4000 ? r.out.size() - 4000 : 0);
    EXPECT_EQ(rows.count("N"), nodes);

    r = kernel({"txt", "0"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string dump = endToEnd::readFile(directory() / "0.txt");
    for (const std::string& line : c.results)
      EXPECT_NE(dump.find("\n" + line), std::string::npos) << line;
  }
}

} // namespace

} // namespace capturecasesbendtoendtest
