// End to end: the Figure 7a CO2-capture cases created, calculated and
// printed by the kernel program (its test build), as a user runs them, and the membrane
// types that the counter-current case refuses to nest, against the data
// source "persistency" of the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CaseProgramTestSupport.h"
#include "vurex/test/EndToEnd.h"

// A namespace of this file's own: the test programs build as unity builds,
// and its helpers must not meet those of the other sources there.
namespace fig7acaptureendtoendtest {

namespace {

namespace fs = std::filesystem;
using endToEnd::readFile;
using endToEnd::Result;
using endToEnd::StoreReader;

using caseprogram::runTimeError;
using Fig7aCaptureProgramTest = caseprogram::CaseProgramTest;

// The direct children of the case in a text file that "txt" wrote: tag,
// then type and description. Every child opens with "*** Begin <tag> ..."
// and closes with "*** End <tag> ..."; the item sections of an object open
// with "*** Begin <kind> attributes" and have no end line.
struct StoredChild {
  std::string type;
  std::string description;
};

std::map<std::string, StoredChild> storedChildren(const std::string& text) {
  std::map<std::string, StoredChild> children;
  int depth = 0;
  const std::string header = "****** type = ";
  for (const std::string& line : endToEnd::lines(text)) {
    const bool section =
        line.size() >= 11 && line.compare(line.size() - 11, 11, " attributes") == 0;
    if (line.rfind("*** Begin ", 0) == 0 && !section) {
      ++depth;
    } else if (line.rfind("*** End ", 0) == 0) {
      --depth;
    } else if (depth == 1 && line.rfind(header, 0) == 0) {
      const std::size_t tag = line.find(" TAG = ");
      const std::size_t description = line.find(" << DESCRIPTION ");
      if (tag == std::string::npos || description == std::string::npos) continue;
      children[line.substr(tag + 7, description - tag - 7)] = StoredChild{
          line.substr(header.size(), tag - header.size()), line.substr(description + 16)};
    }
  }
  return children;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A case created, calculated and printed: "new" and "calculate" end with
// the id, "txt" with 0; "calculate" adds no node; the closing note of the
// calculation counts the expected errors; the text file holds the results. The wall
// times of "new" and "calculate" are printed.
struct CaseRun {
  const char* type;
  const char* descriptor;
  const char* module; // the class GM is stored as
  std::size_t streams;
  int errors; // that the closing note of the calculation counts
};

void expectCaseRuns(Fig7aCaptureProgramTest& test, const CaseRun& run) {
  SCOPED_TRACE(std::string(run.type) + " " + run.descriptor);
  StoreReader rows;
  ASSERT_TRUE(rows.connected());
  const long id = rows.count("N");
  auto start = std::chrono::steady_clock::now();
  Result r = test.kernel({"new", run.type, "capture", "a capture case", run.descriptor});
  const double newSeconds = secondsSince(start);
  ASSERT_EQ(r.status, id % 256) << r.err;
  EXPECT_EQ(r.err, "");
  const long nodes = rows.count("N");

  // The stored tree, read back: the three units and the streams.
  r = test.kernel({"txt", std::to_string(id)});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::map<std::string, StoredChild> children =
      storedChildren(readFile(test.directory() / (std::to_string(id) + ".txt")));
  std::size_t streams = 0;
  for (const auto& [tag, child] : children)
    streams += child.type == "StreamOne" ? 1 : 0;
  EXPECT_EQ(streams, run.streams);
  EXPECT_EQ(children.size(), run.streams + 5); // the units and the two terminators
  EXPECT_EQ(children.at("GM").type, run.module);
  EXPECT_EQ(children.at("GM").description, "Gas membrane unit");
  EXPECT_EQ(children.at("C1").type, "Compressor");
  EXPECT_EQ(children.at("C2").type, "MultiCompressorIntercooled3");
  EXPECT_EQ(children.at("PERMEATE1A").description, "Water condensate");

  start = std::chrono::steady_clock::now();
  r = test.kernel({"calculate", std::to_string(id)});
  const double calculateSeconds = secondsSince(start);
  EXPECT_EQ(r.status, id % 256) << r.err;
  EXPECT_NE(r.out.find("Computation complete with " + std::to_string(run.errors) + " errors"),
            std::string::npos);
  EXPECT_EQ(rows.count("N"), nodes);
  std::cout << run.type << " " << run.descriptor << ": new " << newSeconds << " s, calculate "
            << calculateSeconds << " s" << std::endl;

  r = test.kernel({"txt", std::to_string(id)});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string text = readFile(test.directory() / (std::to_string(id) + ".txt"));
  for (const char* result :
       {"\npowerC1 = ", "\npowerC2 = ", "\npower = ", "\nrecovery[0] = ", "\npurity[3] = "})
    EXPECT_NE(text.find(result), std::string::npos) << result;
  // Components absent from the feed: 0/0, stored as 0, whatever round-off
  // the solution leaves of them in the retentate.
  for (const char* absent :
       {"\nrecovery[1] = 0  recovery of CH4\n", "\nrecovery[2] = 0  recovery of H2O\n",
        "\nrecovery[4] = 0  recovery of O2\n"})
    EXPECT_NE(text.find(absent), std::string::npos) << absent;
}

TEST_F(Fig7aCaptureProgramTest, NewCalculateAndTxtOfTheFigure7aTypes) {
  ASSERT_EQ(kernel({"purge"}).status, 0);
  // clang-format off
  const CaseRun runs[] = {
      {.type = "Ferlan2010Fig7a",                  .descriptor = "{}",                                 .module = "MembraneMulti12",                  .streams = 6, .errors = 0},
      {.type = "Ferlan2010Fig7aCounterflow",       .descriptor = "{}",                                 .module = "MembraneMulti22LinearCounterflow", .streams = 7, .errors = 0},
      {.type = "Ferlan2010Fig7aCounterflow",       .descriptor = R"({"integerOptions":{"stages":5}})", .module = "MembraneMulti22LinearCounterflow", .streams = 7, .errors = 0},
      {.type = "Ferlan2010Fig7aLinearCounterflow", .descriptor = "{}",                                 .module = "MembraneMulti22LinearCounterflow", .streams = 7, .errors = 0},
      // The mean of inlet and outlet where the CO2-rich sweep enters: that stage is bounded
      // (the simultaneous solve still converges on it), and the module with it.
      {.type = "Ferlan2010Fig7aCounterflow",       .descriptor = R"({"stringOptions":{"sweepStageDrivingForce":"mean"}})", .module = "MembraneMulti22LinearCounterflow", .streams = 7, .errors = 2},
  };
  // clang-format on
  for (const CaseRun& run : runs)
    expectCaseRuns(*this, run);
}

// A sensitivity study of a stored default counter-current case over the
// blower's outlet pressure: it ends with the case's id, every round without
// an error, and a higher feed pressure drives more CO2 through the
// membrane, so the CO2 slip falls from round to round.
TEST_F(Fig7aCaptureProgramTest, SensitivityOverTheBlowerPressureEndsEveryRoundWithoutErrors) {
  StoreReader rows;
  ASSERT_TRUE(rows.connected());
  ASSERT_EQ(kernel({"purge"}).status, 0);
  const long id = rows.count("N");
  Result r = kernel({"new", "Ferlan2010Fig7aCounterflow", "capture", "a capture case", "{}"});
  ASSERT_EQ(r.status, id % 256) << r.err;
  {
    std::ofstream input(directory() / "SensitivityInput.xml");
    input << "<?xml version=\"1.0\"?>\n<sensitivity><name>blower</name>"
             "<type>Ferlan2010Fig7aCounterflow</type><id>"
          << id
          << "</id><order>lexicographic</order><timeout>600</timeout>"
             "<startinground>0</startinground><controlled>"
             "<variable start=\"1.08\" end=\"1.12\" points=\"3\" unit=\"bar\" "
             "label=\"C1.P\">C1.P</variable></controlled><monitored>"
             "<variable unit=\"\" label=\"slip\">recovery[0]</variable></monitored>"
             "</sensitivity>\n";
  }
  r = kernel({"sensitivity", std::to_string(id)});
  EXPECT_EQ(r.status, id % 256) << r.err;
  EXPECT_NE(r.out.find("Sensitivity::execute * Errorfree rows = 3 / 3 = 100 %\n"),
            std::string::npos);
  const std::string results = readFile(directory() / "SensitivityResults.xml");
  std::vector<double> slips;
  std::size_t at = 0;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    at = results.find("<round>" + std::to_string(round) + "</round>", at);
    ASSERT_NE(at, std::string::npos);
    const std::size_t errors = results.find("<errors>", at);
    ASSERT_NE(errors, std::string::npos);
    const std::string none = "<errors>0</errors>";
    EXPECT_EQ(results.substr(errors, none.size()), none);
    const std::size_t monitored = results.find("<monitored>", at);
    const std::size_t value = results.find("<variable>", monitored);
    ASSERT_NE(value, std::string::npos);
    slips.push_back(std::stod(results.substr(value + 10)));
  }
  EXPECT_GT(slips[0], slips[1]);
  EXPECT_GT(slips[1], slips[2]);
}

// A stored capture case made with a stage count of its own, walked by a
// homotopy to inputs where the calculation from its stored numbers fails,
// ends with the case's id and where a new case of that stage count at those
// inputs ends: the retry from a new case's estimates builds that case with
// the stored case's own stages.
TEST_F(Fig7aCaptureProgramTest, StoredCaseWithItsOwnStageCountMovedEndsLikeANewOne) {
  StoreReader rows;
  ASSERT_TRUE(rows.connected());
  ASSERT_EQ(kernel({"purge"}).status, 0);
  struct Row {
    const char* type;
    int stages;
    const char* input;
    double start, end;
  };
  const Row moves[] = {
      {"Ferlan2010Fig7aCounterflow", 7, "GM.A", 6.8e6, 1.7e6},
      {"Ferlan2010Fig7aCounterflow", 13, "GM.A", 6.8e6, 1.7e6},
      {"Ferlan2010Fig11", 6, "C1.P", 2.2e5, 4e5},
  };
  for (const Row& row : moves) {
    SCOPED_TRACE(std::string(row.type) + " with " + std::to_string(row.stages) + " stages");
    const std::string stages = R"("integerOptions":{"stages":)" + std::to_string(row.stages) + "}";
    const long id = rows.count("N");
    Result r = kernel({"new", row.type, "moved", "d", "{" + stages + "}"});
    ASSERT_EQ(r.status, id % 256) << r.err;
    r = kernel({"calculate", std::to_string(id)});
    ASSERT_EQ(r.status, id % 256) << r.err;
    std::ofstream(directory() / "Homotopy.xml")
        << "<homotopy><type>" << row.type << "</type><id>" << id
        << "</id><points>2</points><controlled><variable start=\"" << row.start << "\" end=\""
        << row.end << "\">" << row.input << "</variable></controlled></homotopy>\n";
    r = kernel({"homotopy", std::to_string(id)});
    EXPECT_EQ(r.status, id % 256) << r.err;
    EXPECT_EQ(r.err, "");

    const long fresh = rows.count("N");
    std::ostringstream descriptor;
    descriptor.precision(17);
    descriptor << "{" << stages << R"(,"quantities":{")" << row.input << "\":" << row.end << "}}";
    r = kernel({"new", row.type, "fresh", "d", descriptor.str()});
    ASSERT_EQ(r.status, fresh % 256) << r.err;
    r = kernel({"calculate", std::to_string(fresh)});
    ASSERT_EQ(r.status, fresh % 256) << r.err;
    EXPECT_NE(r.out.find("Computation complete with 0 errors"), std::string::npos);

    ASSERT_EQ(kernel({"txt", std::to_string(id), "moved"}).status, 0);
    ASSERT_EQ(kernel({"txt", std::to_string(fresh), "fresh"}).status, 0);
    const std::string moved = readFile(directory() / "moved.txt");
    const std::string made = readFile(directory() / "fresh.txt");
    for (const char* result : {"power", "recovery[0]", "purity[3]"}) {
      const double a = caseprogram::numberOf(moved, result);
      const double b = caseprogram::numberOf(made, result);
      EXPECT_GT(b, 0.0) << result;
      EXPECT_NEAR(a, b, 1e-6 * std::fabs(b)) << result;
    }
  }
}

// A case type as module: the error on standard error with its trail (a
// Figure 7b case as module is made first and refuses itself, the option
// having reached it), exit status -93 (so no signal), the store empty.
TEST_F(Fig7aCaptureProgramTest, ModulesThatWouldNestWithoutEndAreRefused) {
  StoreReader rows;
  ASSERT_TRUE(rows.connected());
  ASSERT_EQ(kernel({"purge"}).status, 0);
  const std::string counterflow =
      "Called from function: Ferlan2010Fig7aCounterflow::Ferlan2010Fig7aCounterflow\n";
  struct Row {
    const char* typeX;
    std::string trail; // lines of standard error, in a row
  };
  // clang-format off
  const Row refused[] = {
      {.typeX = "Ferlan2010Fig7aCounterflow",       .trail = "recursive unit type Ferlan2010Fig7aCounterflow\n" + counterflow},
      {.typeX = "Ferlan2010Fig7aLinearCounterflow", .trail = "recursive unit type Ferlan2010Fig7aLinearCounterflow\n" + counterflow},
      {.typeX = "Ferlan2010Fig7b",                  .trail = "recursive unit type Ferlan2010Fig7b\nCalled from function: Ferlan2010Fig7b::Ferlan2010Fig7b\n" + counterflow},
  };
  // clang-format on
  for (const Row& row : refused) {
    SCOPED_TRACE(row.typeX);
    const Result r = kernel({"new", "Ferlan2010Fig7aCounterflow", "nested", "a case in itself",
                             std::string(R"({"stringOptions":{"typeX":")") + row.typeX + R"("}})"});
    EXPECT_EQ(r.status, runTimeError);
    EXPECT_NE(r.err.find(row.trail), std::string::npos) << r.err;
    EXPECT_EQ(rows.count("N"), 0);
  }
}

} // namespace

} // namespace fig7acaptureendtoendtest
