// End to end: a flowsheet case with a cut stream, created, stored, restored
// and calculated by the kernel program (its test build, with the flowsheet
// type of FlowsheetTestModels.cpp) against the data source "persistency" of
// the ini file that ODBCINI names.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace fs = std::filesystem;
using endToEnd::lines;
using endToEnd::readFile;
using endToEnd::Result;
using endToEnd::run;

namespace {

class FlowsheetProgramTest : public testing::Test {
 protected:
  Result kernel(const std::vector<std::string>& arguments) {
    return run(RIVELT_TEST_PROGRAM, arguments, directory_);
  }

  endToEnd::ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.path();
};

// The line of the text dump that shows `tag`.
std::string lineOf(const std::string& dump, const std::string& tag) {
  for (const std::string& line : lines(dump))
    if (line.find(tag) != std::string::npos) return line;
  return "";
}

TEST_F(FlowsheetProgramTest, ARestoredCaseRecreatesItsCuts) {
  ASSERT_EQ(kernel({"purge"}).status, 0);
  Result r = kernel({"new", "KernelTestPlant", "plant", "a plant with a cut"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  r = kernel({"txt", "0", "created"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string created = readFile(directory_ / "created.txt");
  EXPECT_NE(created.find("cutsource = S1 "), std::string::npos) << created;
  EXPECT_EQ(lineOf(created, "nCuts = "), "nCuts = 0  Cut records re-created");

  // Calculating restores the case; its calculation counts the cut records
  // whose streams name each other.
  r = kernel({"calculate", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  r = kernel({"txt", "0", "calculated"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string calculated = readFile(directory_ / "calculated.txt");
  EXPECT_EQ(lineOf(calculated, "nCuts = "), "nCuts = 1  Cut records re-created") << calculated;
}

} // namespace
