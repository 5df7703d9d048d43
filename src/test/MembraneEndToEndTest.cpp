// End to end: a counter-current membrane cascade created as a case of its
// own, so that nothing feeds its sweep inlet, and calculated by the kernel
// program (its test build) against the data source "persistency" of the ini
// file that ODBCINI names.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vurex/test/EndToEnd.h"

namespace fs = std::filesystem;
using endToEnd::Result;
using endToEnd::run;

namespace {

constexpr int caseError = 172; // -84 as a parent process sees it

class MembraneProgramTest : public testing::Test {
 protected:
  Result kernel(const std::vector<std::string>& arguments) {
    return run(RIVELT_TEST_PROGRAM, arguments, directory_);
  }

  endToEnd::ScratchDirectory scratch_;
  const fs::path& directory_ = scratch_.path();
};

TEST_F(MembraneProgramTest, ACounterCurrentCascadeWithoutASweepInletFailsToCalculate) {
  ASSERT_EQ(kernel({"purge"}).status, 0);
  Result r = kernel({"new", "MembraneMulti22RtscCounterflow", "cascade", "a cascade alone",
                     R"({"integerOptions":{"stages":2}})"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Its setup cut the interstage permeate, at the default verbosity.
  EXPECT_NE(r.out.find("MembraneMulti22RtscCounterflow::setup  Cutting cut streams\n"),
            std::string::npos)
      << r.out;

  // The first pass wants the sweep from the inlet "in2", where nothing is.
  r = kernel({"calculate", "0"});
  EXPECT_EQ(r.status, caseError) << r.err;
  EXPECT_NE(r.err.find("Error was thrown by function: Connectivity::inlet\n"
                       "Flowsheet connectivity error: cascade the inlet is not connected\n"
                       "Called from function: MembraneMulti22RtscCounterflow::pre\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Called from function: Vurex::User::Case::calculateSync\n"),
            std::string::npos)
      << r.err;
}

} // namespace
